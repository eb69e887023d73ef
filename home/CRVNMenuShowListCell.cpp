/*
 * Draws one show title in a table row, placing it by frame arithmetic on each layout pass instead
 * of by constraints. Setting the text asks for a new layout, since the title's height comes from
 * its content.
 */
#include "home/CRVNMenuShowListCell.h"

#include "platform/graphics/Font.h"
#include "util/CRVNAppFonts.h"
#include "util/CRVNTextCase.h"

#include <algorithm>

CRVNMenuShowListCell::CRVNMenuShowListCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier))
{
    setBackgroundColor(gfx::Color::clear());
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setSeparatorInset({ 0, kSideInset, 0, kSideInset });
    m_showTitle = ui::Label::create();
    m_showTitle->setTextColor(gfx::Color::whiteColor());
    m_showTitle->setBackgroundColor(gfx::Color::clear());
    // If the font cannot be found, the label keeps the font it was created with.
    if (auto font = gfx::Font::fontWithName(CRVNAppFonts::kAvenirLTProBlack, kTitleFontSize))
        m_showTitle->setFont(*font);
}

void CRVNMenuShowListCell::setShowTitleText(const std::string& text)
{
    m_showTitle->setText(upperCasedString(text));
    if (m_showTitle->superview() != contentView())
        contentView()->addSubview(m_showTitle);
    setNeedsLayout();
}

void CRVNMenuShowListCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const auto& content = contentView();
    if (m_showTitle->superview() != content)
        content->addSubview(m_showTitle);
    const auto area = content->bounds();
    const double height = m_showTitle->intrinsicContentSize().height;
    // Measured up from the bottom: a 20-point title in a 60-point row starts at 60 - 14.5 - 20 =
    // 25.5. The width stops at 0 in rows narrower than 70.
    m_showTitle->setFrame({ kSideInset, area.height() - kTitleBottom - height, std::max(0.0, area.width() - 2 * kSideInset), height });
}
