/*
 * Shows one title and its description as two wrapping labels, stacked in an inset container.
 * setTitleString fills the cell and lays it out at once; sizeThatFits tells the height that text
 * needs. sizeThatFits and layoutSubviews share the same insets and gap and must change together,
 * or the description is cut off or left with spare room.
 */
#include "settings/CRVNSettingsFAQListCellView.h"

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/ParagraphStyle.h"

#include <algorithm>

namespace {

constexpr std::string_view kFontName = "FranklinGothicLTPro-Bk";

gfx::AttributedString styled(const std::string& text, double size)
{
    gfx::TextAttributes attributes;
    attributes.font = gfx::Font::fontWithName(kFontName, size);
    gfx::ParagraphStyle style;
    style.lineSpacing = CRVNSettingsFAQListCellView::kLineSpacing;
    attributes.paragraphStyle = style;
    return gfx::AttributedString(text, attributes);
}

} // namespace

CRVNSettingsFAQListCellView::CRVNSettingsFAQListCellView(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier))
{
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    m_container = ui::View::create();
    m_titleLabel = ui::Label::create();
    m_titleLabel->setNumberOfLines(0);
    m_descriptionLabel = ui::Label::create();
    m_descriptionLabel->setNumberOfLines(0);
}

void CRVNSettingsFAQListCellView::loadContent()
{
    // The content view joins the cell once the cell is held by a shared_ptr.
    if (m_loaded)
        return;
    // Reused cells come through setTitleString again; the flag keeps the views from being added
    // twice.
    m_loaded = true;
    m_container->addSubview(m_titleLabel);
    m_container->addSubview(m_descriptionLabel);
    contentView()->addSubview(m_container);
}

void CRVNSettingsFAQListCellView::setTitleString(const std::string& title, const std::string& description)
{
    loadContent();
    m_titleLabel->setAttributedText(styled(title, 22));
    m_descriptionLabel->setAttributedText(styled(description, 14));
    setNeedsLayout();
    layoutIfNeeded();
}

gfx::Size CRVNSettingsFAQListCellView::sizeThatFits(gfx::Size size) const
{
    // A width smaller than both insets gives 0 instead of a negative value.
    const double width = std::max(0.0, size.width - 2 * kSideInset);
    // The height of 1e6 is in effect no limit, so each label reports its full wrapped height.
    const double height = kTopInset + m_titleLabel->sizeThatFits({ width, 1e6 }).height + kGap
        + m_descriptionLabel->sizeThatFits({ width, 1e6 }).height + kBottomInset;
    return { size.width, height };
}

void CRVNSettingsFAQListCellView::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const gfx::Rect bounds = contentView()->bounds();
    const double width = std::max(0.0, bounds.size.width - 2 * kSideInset);
    m_container->setFrame({ kSideInset, 0, width, bounds.size.height });
    const double titleHeight = m_titleLabel->sizeThatFits({ width, 1e6 }).height;
    m_titleLabel->setFrame({ 0, kTopInset, width, titleHeight });
    const double answerTop = kTopInset + titleHeight + kGap;
    // The description takes what is left: in a cell sized by sizeThatFits, with a title 50 high
    // and a description needing 40, that is exactly 40. In a shorter cell it shrinks, down to 0.
    m_descriptionLabel->setFrame({ 0, answerTop, width, std::max(0.0, bounds.size.height - answerTop - kBottomInset) });
}
