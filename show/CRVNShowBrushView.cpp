/*
 * Builds a coloured bar with optional tune-in text and sponsor row. The type passed to create
 * decides both which views are made and which constraints are added, so the two steps must get the
 * same value. For the band-only type the label and the sponsor view stay null, and later text
 * changes have no effect.
 */
#include "show/CRVNShowBrushView.h"

#include "config/CRVNConfiguration.h"
#include "platform/ui/LayoutConstraint.h"
#include "util/CRVNAppFonts.h"
#include "util/CRVNTextCase.h"

std::shared_ptr<CRVNShowBrushView> CRVNShowBrushView::create(int brushBarType, const std::optional<std::string>& tuneInText)
{
    auto bar = std::make_shared<CRVNShowBrushView>();
    // The views come first, because the constraints refer to them. Both steps work on a bar
    // already owned by a shared_ptr, which shared_from_this needs.
    bar->loadContentWithBrushBarType(brushBarType, tuneInText);
    bar->setupConstraintsWithBrushBarType(brushBarType);
    return bar;
}

void CRVNShowBrushView::loadContentWithBrushBarType(int brushBarType, const std::optional<std::string>& tuneInText)
{
    setBackgroundColor(gfx::Color::clear());
    m_brushBackgroundView = ui::View::create();
    m_brushBackgroundView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_brushBackgroundView->setBackgroundColor(bandColor());
    addSubview(m_brushBackgroundView);
    if (brushBarType == kBandOnlyType)
        return;

    m_tuneInLabel = ui::Label::create();
    m_tuneInLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_tuneInLabel->setTextAlignment(gfx::TextAlignment::Center);
    if (auto font = CRVNAppFonts::brushViewTuneInText())
        m_tuneInLabel->setFont(*font);
    m_tuneInLabel->setTextColor(gfx::Color::whiteColor());
    // Goes through the setter so that the first text is upper-cased like later ones; the label
    // must already exist, or the text would be dropped.
    setTuneInLabelText(tuneInText);

    const auto& configuration = CRVNConfiguration::sharedConfiguration();
    // The system font at the same size stands in when the named font cannot be loaded, so the
    // sponsor view is given a font either way.
    auto font = gfx::Font::fontWithName(CRVNAppFonts::kAvenirLTProBook, kSponsorFontSize).value_or(gfx::Font::systemFontOfSize(kSponsorFontSize));
    m_sponsorView = CRVNSponsorView::create(std::string(kSponsorTitle), configuration.freeWheelSectionIdShow(), font,
        configuration.freewheelSponsorSize(), gfx::Color::whiteColor(), kSponsorGap);
    m_sponsorView->setTranslatesAutoresizingMaskIntoConstraints(false);

    addSubview(m_tuneInLabel);
    addSubview(m_sponsorView);
}

void CRVNShowBrushView::setupConstraintsWithBrushBarType(int brushBarType)
{
    // The band fills the bar, whatever height the page gives it.
    const ui::LayoutConstraint::ViewMap views { { "item", m_brushBackgroundView } };
    addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|[item]|", 0, {}, views));
    addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:|[item]|", 0, {}, views));
    if (brushBarType == kBandOnlyType)
        return;
    using Attribute = ui::LayoutAttribute;
    auto self = shared_from_this();
    // Ties the same attribute of the view and the bar, so the constant is a plain offset. On a bar
    // 1000 points wide, -30 on Right ends the sponsor row at 970, and 30 on Left starts the label
    // at 30.
    auto pin = [&](const std::shared_ptr<ui::View>& view, Attribute attribute, double constant) {
        addConstraint(ui::LayoutConstraint::constraintWithItem(view, attribute, ui::LayoutRelation::Equal, self, attribute, 1, constant));
    };
    pin(m_tuneInLabel, Attribute::Left, kSideMargin);
    pin(m_tuneInLabel, Attribute::CenterY, 0);
    pin(m_sponsorView, Attribute::Right, -kSideMargin);
    pin(m_sponsorView, Attribute::CenterY, 0);
}

void CRVNShowBrushView::setTuneInLabelText(const std::optional<std::string>& text)
{
    // With no text the label is emptied rather than left showing the previous one.
    if (m_tuneInLabel)
        m_tuneInLabel->setText(text ? upperCasedString(*text) : std::string());
}
