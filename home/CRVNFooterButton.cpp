/*
 * Builds an icon and a label and places them by hand on each layout, which needs the two subviews
 * that create() makes through loadContent().
 */
#include "home/CRVNFooterButton.h"

#include "platform/graphics/Font.h"
#include "util/CRVNAppFonts.h"

#include <cmath>

std::shared_ptr<CRVNFooterButton> CRVNFooterButton::create(const std::string& text, std::shared_ptr<gfx::Image> image)
{
    auto button = std::make_shared<CRVNFooterButton>();
    button->loadContent(text, std::move(image));
    return button;
}

void CRVNFooterButton::loadContent(const std::string& text, std::shared_ptr<gfx::Image> image)
{
    m_buttonLabel = ui::Label::create();
    m_buttonLabel->setBackgroundColor(gfx::Color::clear());
    m_buttonLabel->setTextColor(gfx::Color::whiteColor());
    if (auto font = gfx::Font::fontWithName(CRVNAppFonts::kUniversLTUltraCondensed, kLabelFontSize))
        m_buttonLabel->setFont(*font);
    m_buttonLabel->setText(text);
    // Fitted after the font and the text are set, since the size depends on both; layoutSubviews()
    // moves only the centre and keeps this size.
    m_buttonLabel->sizeToFit();

    m_buttonImageView = std::make_shared<ui::ImageView>(std::move(image));

    addSubview(m_buttonImageView);
    addSubview(m_buttonLabel);
}

void CRVNFooterButton::layoutSubviews()
{
    // The button's size is taken rounded up in single precision, as the icon's place is computed there.
    const float width = std::ceil(static_cast<float>(bounds().width()));
    const float height = std::ceil(static_cast<float>(bounds().height()));
    gfx::Size icon;
    if (const auto& image = m_buttonImageView->image())
        icon = image->size();
    // For a button of 100 by 80 and an icon of 24 by 24, x is 50 − 12 = 38 and y is 40 − 12 − 10 =
    // 18. The icon's centre is then (50, 30), and the label's centre (50, 50).
    const double x = std::ceil(width / 2.0 - icon.width / 2);
    const double y = std::ceil(height / 2.0 - icon.height / 2 - kIconRise);
    m_buttonImageView->setFrame({ x, y, icon.width, icon.height });
    const gfx::Point iconCentre = m_buttonImageView->center();
    m_buttonLabel->setCenter({ iconCentre.x, iconCentre.y + kLabelDrop });
}
