/*
 * Builds a settings row whose title, icon and caret are created in the constructor, while the
 * title and icon are attached to the content view only later, by loadContent. setTitleText and
 * layoutSubviews both call loadContent, so whichever runs first attaches them. Placement is worked
 * out by hand from the title's own width, which is why a new text has to ask for a layout.
 */
#include "settings/CRVNAdChoicesCell.h"

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "settings/CRVNSettingsListView.h"
#include "util/CRVNAppFonts.h"

CRVNAdChoicesCell::CRVNAdChoicesCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier))
{
    setBackgroundColor(gfx::Color::clear());
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setSeparatorInset(gfx::EdgeInsets { 0, CRVNSettingsListView::kSeparatorInset, 0, CRVNSettingsListView::kSeparatorInset });
    setAccessoryView(std::make_shared<ui::ImageView>(gfx::Image::imageNamed(CRVNSettingsListView::kCaretImageName)));
    m_title = ui::Label::create();
    m_title->setBackgroundColor(gfx::Color::clear());
    if (auto font = CRVNAppFonts::settingsOverviewListItemFonts())
        m_title->setFont(*font);
    m_iconImageView = std::make_shared<ui::ImageView>(gfx::Image::imageNamed(kIconImageName));
}

void CRVNAdChoicesCell::loadContent()
{
    // The content view joins the cell once the cell is held by a shared_ptr.
    if (m_loaded)
        return;
    m_loaded = true;
    contentView()->addSubview(m_title);
    contentView()->addSubview(m_iconImageView);
}

void CRVNAdChoicesCell::setTitleText(const std::string& text)
{
    loadContent();
    m_title->setText(text);
    setNeedsLayout();
}

void CRVNAdChoicesCell::setSelected(bool selected, bool animated)
{
    ui::TableViewCell::setSelected(selected, animated);
    m_title->setTextColor(selected ? CRVNSettingsListView::accentColor() : gfx::Color::black());
}

void CRVNAdChoicesCell::layoutSubviews()
{
    // The base layout runs first because the content view's bounds are read below.
    ui::TableViewCell::layoutSubviews();
    loadContent();
    // The title from the leading margin over the full height; the icon 15 points after the
    // title's end, centred on it.
    const auto bounds = contentView()->bounds();
    // With a title 100 points wide, a 44-point row and a 20-point icon, the title spans x 15 to
    // 115 and the icon starts at x 130, y 12.
    const gfx::Size titleSize = m_title->intrinsicContentSize();
    m_title->setFrame({ kMargin, 0, titleSize.width, bounds.height() });
    const gfx::Size iconSize = m_iconImageView->intrinsicContentSize();
    m_iconImageView->setFrame({ kMargin + titleSize.width + kMargin, (bounds.height() - iconSize.height) / 2, iconSize.width, iconSize.height });
}
