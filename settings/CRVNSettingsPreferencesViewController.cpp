/*
 * Runs the preferences screen from loading to closing. Loading installs the back item, then has a
 * preferences controller fill the root view. Later layout passes fit the preferences view to the
 * current bounds, and each appearance is reported through three tracking channels. The back item
 * and the closure from closeRequest both end in backButtonClicked, which picks between dismissing,
 * popping and leaving the removal to the delegate.
 */
#include "settings/CRVNSettingsPreferencesViewController.h"

#include "platform/graphics/Color.h"
#include "platform/ui/NavigationController.h"
#include "settings/CRVNSettingsNavigationBar.h"
#include "tracking/CRVNAppNavigationTrackData.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/QMOmnitureTracker.h"
#include "tracking/QMTPageEvent.h"
#include "tracking/QMTelemetryTracker.h"

void CRVNSettingsPreferencesViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(gfx::Color::whiteColor());
    // The handler holds the screen weakly, so it cannot keep the screen alive, and a tap arriving
    // after it has gone does nothing.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    crvn_settings::setupNavigationBar(*this, std::string(kTitle), kBackImageName, kBackIdentifier, [weak](ui::Control&) {
        if (auto self = std::static_pointer_cast<CRVNSettingsPreferencesViewController>(weak.lock()))
            self->backButtonClicked();
    });
    m_preferencesController = std::make_shared<CRVNSettingsPreferencesController>();
    m_preferencesController->setContentView(view());
    m_preferencesController->loadContent();
    m_preferencesController->setupConstraints();
}

void CRVNSettingsPreferencesViewController::viewDidAppear(bool animated)
{
    ui::ViewController::viewDidAppear(animated);
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchAppNavigationPresentedNewScreenWithTrackData(
        std::make_shared<CRVNAppNavigationTrackData>(CRVNAppScreen::Preferences));
    QMOmnitureTracker::trackPageAppeared(std::string(kPageName));
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(QMTPageEventCodePageView,
        { { "page_name", QMTelemetryTracker::pageNameForGenericPage(std::string(kPageName)) }, { "layout_type", "settings" },
            { "module_type", std::string(kPageName) } });
}

void CRVNSettingsPreferencesViewController::viewDidLayoutSubviews()
{
    ui::ViewController::viewDidLayoutSubviews();
    // The preferences view is missing until viewDidLoad has built it, so an earlier layout pass
    // stops here.
    if (!m_preferencesController || !m_preferencesController->preferencesView())
        return;
    const auto& preferences = m_preferencesController->preferencesView();
    preferences->setFrame(view()->bounds());
    if (const auto& scroll = preferences->scrollView())
        crvn_settings::setTopContentInset(*scroll, topBelowNavigationBar());
}

void CRVNSettingsPreferencesViewController::backButtonClicked()
{
    // The closure works on its own weak copy of the delegate, not on this, because the dismissal
    // or pop can release the screen before it runs.
    std::weak_ptr<CRVNSettingsPreferencesViewControllerDelegate> delegate = m_delegate;
    auto tell = [delegate] {
        if (auto d = delegate.lock())
            d->settingsPreferencesDidClose();
    };
    auto navigation = navigationController();
    // Presented: on its own, or as the root of a navigation controller made to present it.
    const bool presented = presentingViewController()
        || (navigation && navigation->presentingViewController() && navigation->viewControllers().size() <= 1);
    if (presented) {
        auto top = navigation && navigation->presentingViewController() ? std::static_pointer_cast<ui::ViewController>(navigation)
                                                                        : shared_from_this();
        top->dismissViewControllerAnimated(true, std::move(tell));
        return;
    }
    // With two controllers on the stack and no presenter of its own, the screen is popped here,
    // and the delegate is told without waiting for the animation. With no navigation controller,
    // telling the delegate is the only step.
    if (navigation)
        navigation->popViewControllerAnimated(true);
    tell();
}

std::function<void()> CRVNSettingsPreferencesViewController::closeRequest()
{
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    return [weak] {
        if (auto self = std::static_pointer_cast<CRVNSettingsPreferencesViewController>(weak.lock()))
            self->backButtonClicked();
    };
}
