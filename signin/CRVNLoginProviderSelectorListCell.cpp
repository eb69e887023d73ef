/*
 * Shows a row's text in one label that the constructor makes but does not attach. Both
 * setTitleText() and layoutSubviews() check the label's superview first, so it ends up in the
 * content view whichever runs first and isn't added again on reuse.
 */
#include "signin/CRVNLoginProviderSelectorListCell.h"

#include "util/CRVNAppFonts.h"

#include <algorithm>

CRVNLoginProviderSelectorListCell::CRVNLoginProviderSelectorListCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier))
{
    setBackgroundColor(gfx::Color::clear());
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setSeparatorInset({ 0, kInset, 0, kInset });
    m_showTitle = ui::Label::create();
    m_showTitle->setTextColor(gfx::Color::black());
    m_showTitle->setBackgroundColor(gfx::Color::clear());
    if (auto font = CRVNAppFonts::fontWithName(CRVNAppFonts::kFlamaSemicondensedBasic, 19, 19))
        m_showTitle->setFont(*font);
}

void CRVNLoginProviderSelectorListCell::setTitleText(const std::string& text)
{
    m_showTitle->setText(text);
    if (m_showTitle->superview() != contentView())
        contentView()->addSubview(m_showTitle);
    setNeedsLayout();
}

void CRVNLoginProviderSelectorListCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const auto& content = contentView();
    if (m_showTitle->superview() != content)
        content->addSubview(m_showTitle);
    const auto area = content->bounds();
    // Only the leading side is inset: a 320-pt row gives a 305-pt label that reaches the far edge.
    // Rows narrower than the inset get width 0.
    m_showTitle->setFrame({ kInset, 0, std::max(0.0, area.width() - kInset), area.height() });
}
