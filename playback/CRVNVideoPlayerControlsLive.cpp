/*
 * Adds the live stream's own parts to the base controls and lays them out. The base versions of
 * loadContent and setupConstraints run first, because the container and the buttons they make are
 * what this code places and constrains. The two screen-mode methods also let the base change the
 * layout, then hide or show the back button.
 */
#include "playback/CRVNVideoPlayerControlsLive.h"

#include "util/CRVNAppFonts.h"

void CRVNVideoPlayerControlsLive::loadContent()
{
    CRVNVideoPlayerControls::loadContent();
    m_liveLabel = ui::Label::create();
    m_liveLabel->setTextColor(gfx::Color::whiteColor());
    m_liveLabel->setText("LIVE");
    if (auto font = CRVNAppFonts::livePlayerLiveWatermark())
        m_liveLabel->setFont(*font);
    m_liveLabel->setAlpha(0.5);
    controlsContainer()->addSubview(m_liveLabel);
    // The full-screen button takes the corner; the caption button stands directly to its left.
    addBottomRightView(fullScreenButton(), 0);
    addBottomRightView(closeCaptionButton(), 0);
}

void CRVNVideoPlayerControlsLive::setupConstraints()
{
    CRVNVideoPlayerControls::setupConstraints();
    using Attribute = ui::LayoutAttribute;
    using ui::LayoutConstraint;
    const auto& container = controlsContainer();
    const auto& cast = castButton();
    m_liveLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    cast->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Each constant is added to the container's edge, so insets from the right and bottom are
    // negative: -23 ends the cast button 23 points inside the right edge.
    container->addConstraints({
        LayoutConstraint::constraintWithItem(m_liveLabel, Attribute::Left, ui::LayoutRelation::Equal, container, Attribute::Left, 1, 23),
        LayoutConstraint::constraintWithItem(m_liveLabel, Attribute::Bottom, ui::LayoutRelation::Equal, container, Attribute::Bottom, 1, -25),
        LayoutConstraint::constraintWithItem(cast, Attribute::Right, ui::LayoutRelation::Equal, container, Attribute::Right, 1, -23),
        LayoutConstraint::constraintWithItem(cast, Attribute::Top, ui::LayoutRelation::Equal, container, Attribute::Top, 1, 25),
    });
}

void CRVNVideoPlayerControlsLive::setControlsToFullScreenMode()
{
    CRVNVideoPlayerControls::setControlsToFullScreenMode();
    // Null on tablets, which have no back button.
    if (const auto& back = backButton())
        back->setHidden(true);
}

void CRVNVideoPlayerControlsLive::setControlsToReduceScreenMode()
{
    CRVNVideoPlayerControls::setControlsToReduceScreenMode();
    if (const auto& back = backButton())
        back->setHidden(false);
}
