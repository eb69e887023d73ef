/*
 * Builds the bar's fixed views and its two buttons once, then changes which buttons sit in the
 * container each time the bar is refilled. The list of shown buttons drives the layout: addButtons
 * reads it, puts each button in the container and ties it to the central stroke, keeping those
 * links so that the next fill can take them off again. The buttons themselves are reused, so their
 * tap recognisers are attached a single time. A tap runs through a weak pointer to the bar and
 * from there to the delegate.
 */
#include "player_screens/CRVNScheduleDescriptionButtons.h"

#include "platform/graphics/Image.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "player_screens/CRVNScheduleLayout.h"

std::shared_ptr<CRVNScheduleDescriptionButtons> CRVNScheduleDescriptionButtons::create()
{
    auto bar = std::make_shared<CRVNScheduleDescriptionButtons>();
    // Runs after make_shared because loadContent calls shared_from_this, which needs an owning
    // pointer to exist already.
    bar->loadContent();
    return bar;
}

void CRVNScheduleDescriptionButtons::loadContent()
{
    setTranslatesAutoresizingMaskIntoConstraints(false);
    m_topSeparator = std::make_shared<ui::ImageView>(gfx::Image::imageNamed("live-player-separator"));
    m_topSeparator->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_verticalStroke = ui::View::create();
    m_verticalStroke->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_verticalStroke->setBackgroundColor(gfx::Color::rgb255(225, 225, 225));
    m_buttonsContainer = ui::View::create();
    m_buttonsContainer->setTranslatesAutoresizingMaskIntoConstraints(false);

    m_watchNowButton = CRVNLivePlayerDescriptionButton::create("Watch Now", gfx::Image::imageNamed("ui_icon_play_medium_circle-color"));
    m_watchNowButton->setAccessibilityIdentifier("schedule-watch-now");
    m_pageButton = CRVNLivePlayerDescriptionButton::create("", gfx::Image::imageNamed("ui-icon-info-small"));
    m_pageButton->setAccessibilityIdentifier("schedule-page-button");
    // The tap closures hold the bar weakly: the bar owns the buttons, so a strong pointer kept by
    // a button's recogniser would stop the bar from ever being freed.
    std::weak_ptr<CRVNScheduleDescriptionButtons> weak = std::static_pointer_cast<CRVNScheduleDescriptionButtons>(shared_from_this());
    const auto tapCalling = [weak](void (CRVNScheduleDescriptionButtons::*action)()) {
        auto tap = std::make_shared<ui::TapGestureRecognizer>([weak, action](ui::GestureRecognizer&) {
            if (auto self = weak.lock())
                ((*self).*action)();
        });
        tap->setCancelsTouchesInView(true);
        return tap;
    };
    m_watchNowButton->addGestureRecognizer(tapCalling(&CRVNScheduleDescriptionButtons::watchNowButtonClicked));
    m_pageButton->addGestureRecognizer(tapCalling(&CRVNScheduleDescriptionButtons::pageButtonClicked));

    m_buttons = { m_watchNowButton, m_pageButton };
    addSubview(m_topSeparator);
    addSubview(m_buttonsContainer);
    // The stroke joins the container before addButtons runs, since the buttons' side links refer
    // to it.
    m_buttonsContainer->addSubview(m_verticalStroke);
    addButtons();
}

void CRVNScheduleDescriptionButtons::setupConstraints()
{
    using A = ui::LayoutAttribute;
    auto self = shared_from_this();
    // The buttons are left out here because their links change with each fill. With the stroke
    // centred, a 375 pt wide bar has it from 187 to 188, which leaves 187 pt on either side.
    addConstraints({
        scheduleConstraint(m_topSeparator, A::Top, self, A::Top),
        scheduleConstraint(m_topSeparator, A::Left, self, A::Left, kSeparatorInset),
        scheduleConstraint(m_topSeparator, A::Right, self, A::Right, -kSeparatorInset),
        scheduleConstraint(m_buttonsContainer, A::Top, self, A::Top),
        scheduleConstraint(m_buttonsContainer, A::Bottom, self, A::Bottom),
        scheduleConstraint(m_buttonsContainer, A::Left, self, A::Left),
        scheduleConstraint(m_buttonsContainer, A::Right, self, A::Right),
        scheduleSize(m_verticalStroke, A::Width, kStrokeWidth),
        scheduleSize(m_verticalStroke, A::Height, kStrokeHeight),
        scheduleConstraint(m_verticalStroke, A::CenterX, m_buttonsContainer, A::CenterX),
        scheduleConstraint(m_verticalStroke, A::CenterY, m_buttonsContainer, A::CenterY),
    });
}

void CRVNScheduleDescriptionButtons::addButtonswithWatchNowButton(bool watchNow, const std::optional<std::string>& pageText)
{
    // The exchange empties the list while handing over the old links, so addButtons collects only
    // new ones and doesn't add stale links again.
    m_buttonsContainer->removeConstraints(std::exchange(m_placement, {}));
    for (const auto& button : m_buttons)
        button->removeFromSuperview();
    m_buttons.clear();
    if (watchNow)
        m_buttons.push_back(m_watchNowButton);
    // The presence of a text decides, not its content: an empty string still shows the page
    // button. The watch button is pushed first, which puts it on the left when both are shown.
    if (pageText) {
        m_pageButton->buttonLabel()->setText(*pageText);
        m_buttons.push_back(m_pageButton);
    }
    addButtons();
    // The label changed while out of the bar's tree, where its layout did not hear of it: told
    // again now that it is back, so that its new width counts.
    if (pageText)
        m_pageButton->buttonLabel()->invalidateIntrinsicContentSize();
}

void CRVNScheduleDescriptionButtons::addButtons()
{
    using A = ui::LayoutAttribute;
    const auto& container = m_buttonsContainer;
    for (const auto& button : m_buttons) {
        container->addSubview(button);
        m_placement.push_back(scheduleConstraint(button, A::Height, container, A::Height));
        m_placement.push_back(scheduleConstraint(button, A::CenterY, container, A::CenterY));
    }
    // An empty list matches neither branch, so no button is placed and the stroke stays as it was,
    // shown or hidden.
    if (m_buttons.size() == 2) {
        m_placement.push_back(scheduleConstraint(m_buttons[0], A::Left, container, A::Left));
        m_placement.push_back(scheduleConstraint(m_buttons[0], A::Right, m_verticalStroke, A::Left));
        m_placement.push_back(scheduleConstraint(m_buttons[1], A::Left, m_verticalStroke, A::Right));
        m_placement.push_back(scheduleConstraint(m_buttons[1], A::Right, container, A::Right));
        m_verticalStroke->setHidden(false);
        for (const auto& button : m_buttons)
            button->alignToTheCenter();
    } else if (m_buttons.size() == 1) {
        // The lone button still ends at the stroke: a hidden view keeps its place in the layout,
        // so the button fills just the left half.
        m_placement.push_back(scheduleConstraint(m_buttons[0], A::Left, container, A::Left));
        m_placement.push_back(scheduleConstraint(m_buttons[0], A::Right, m_verticalStroke, A::Left));
        m_verticalStroke->setHidden(true);
        m_buttons[0]->alignToLeft();
    }
    container->addConstraints(m_placement);
}

void CRVNScheduleDescriptionButtons::watchNowButtonClicked()
{
    // Locking gives a strong pointer for the length of the call; with no delegate, or one already
    // freed, the tap does nothing.
    if (auto delegate = m_delegate.lock())
        delegate->didClickOnWatchNowButton();
}

void CRVNScheduleDescriptionButtons::pageButtonClicked()
{
    if (auto delegate = m_delegate.lock())
        delegate->didClickOnPageButton();
}
