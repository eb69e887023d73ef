/*
 * Makes a finished bar in three ordered steps: create stores the title, loadContent builds the
 * blur and the label from it, and setupConstraints ties both to the bar. The constraints come last
 * because they name the two subviews.
 */
#include "show/CRVNShowNavigationBar.h"

#include "platform/ui/LayoutConstraint.h"
#include "util/CRVNAppFonts.h"
#include "util/CRVNTextCase.h"

std::shared_ptr<CRVNShowNavigationBar> CRVNShowNavigationBar::create(std::string title)
{
    auto bar = std::make_shared<CRVNShowNavigationBar>();
    bar->m_title = std::move(title);
    bar->loadContent();
    bar->setupConstraints();
    return bar;
}

void CRVNShowNavigationBar::loadContent()
{
    m_backgroundView = ui::VisualEffectView::create(ui::BlurEffectStyle::Dark);
    m_backgroundView->setTranslatesAutoresizingMaskIntoConstraints(false);

    m_titleLabel = ui::Label::create();
    m_titleLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    // A missing font leaves the label with the one it already has.
    if (auto font = gfx::Font::fontWithName(CRVNAppFonts::kAvenirLTProBlack, kTitleFontSize))
        m_titleLabel->setFont(*font);
    m_titleLabel->setTextColor(gfx::Color::whiteColor());
    m_titleLabel->setTextAlignment(gfx::TextAlignment::Center);
    // Only the label gets capitals; m_title keeps the case it was given.
    m_titleLabel->setText(upperCasedString(m_title));

    addSubview(m_backgroundView);
    addSubview(m_titleLabel);
}

void CRVNShowNavigationBar::setupConstraints()
{
    const ui::LayoutConstraint::ViewMap views { { "backgroundView", m_backgroundView } };
    // Pinning the background to both edges at a fixed height makes the bar itself 65 points tall.
    addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:|[backgroundView(height)]|", 0, { { "height", kBarHeight } }, views));
    addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|[backgroundView]|", 0, {}, views));
    using Attribute = ui::LayoutAttribute;
    auto self = shared_from_this();
    auto pin = [&](Attribute attribute, double multiplier, double constant) {
        addConstraint(ui::LayoutConstraint::constraintWithItem(m_titleLabel, attribute, ui::LayoutRelation::Equal, self, attribute, multiplier, constant));
    };
    pin(Attribute::CenterX, 1, 0);
    pin(Attribute::CenterY, 1, kTitleCenterOffset);
    // The width is a share of the bar's: on a bar 400 points wide the title gets 280.
    pin(Attribute::Width, kTitleWidthRatio, 0);
}
