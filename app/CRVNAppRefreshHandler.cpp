/*
 * Measures how long the application was inactive and, past the configured time-out, replaces the
 * current screens with a new launch screen. Resigning active stores the time; becoming active
 * compares it and either resets, marks the reset as pending, or does nothing. A set
 * m_loadingSplashView doubles as the sign that a reset is running, and actions passed to
 * afterScreenReset queue up meanwhile. The reset itself is a chain of callbacks: fade in, dismiss,
 * swap the root, run the queue.
 */
#include "app/CRVNAppRefreshHandler.h"

#include "app/CRVNAppNotifications.h"
#include "app/CRVNScreenStack.h"
#include "config/CRVNConfiguration.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "player_screens/CRVNPlayerViewController.h"

CRVNAppRefreshHandler& CRVNAppRefreshHandler::sharedHandler()
{
    static CRVNAppRefreshHandler handler;
    return handler;
}

CRVNAppRefreshHandler::CRVNAppRefreshHandler()
{
    auto& center = fnd::NotificationCenter::defaultCenter();
    // Capturing `this` is safe: the shared handler lives for the process.
    m_didBecomeActive = center.addObserverForName(kAppDelegateDidBecomeActiveNotification,
        [this](const fnd::Notification&) { applicationDidBecomeActive(); });
    m_willResignActive = center.addObserverForName(kAppDelegateWillResignActiveNotification,
        [this](const fnd::Notification&) { applicationWillResignActive(); });
}

void CRVNAppRefreshHandler::resetState()
{
    // The notification observers stay subscribed, but the makers are cleared and must be installed
    // again before a reset can produce a launch screen.
    m_shouldReset = false;
    m_dateBeforeDismissingApp.reset();
    m_loadingSplashView.reset();
    m_launchScreenMaker = {};
    m_splashViewMaker = {};
    m_actionsAfterReset.clear();
}

void CRVNAppRefreshHandler::applicationWillResignActive() { m_dateBeforeDismissingApp = fnd::Date::now(); }

void CRVNAppRefreshHandler::applicationDidBecomeActive()
{
    // Has to run first: a reset sets the splash member before returning, and the test below relies
    // on that to keep the queue waiting.
    checkIfResetIsNeeded();
    // Without a reset under way, what waited for one goes on now.
    if (!m_loadingSplashView)
        runActionsAfterReset();
}

void CRVNAppRefreshHandler::afterScreenReset(std::function<void()> action)
{
    // An empty function is dropped here, since calling it later would throw
    // std::bad_function_call.
    if (!action)
        return;
    if (m_loadingSplashView || resetComesDue()) {
        m_actionsAfterReset.push_back(std::move(action));
        return;
    }
    action();
}

bool CRVNAppRefreshHandler::resetComesDue() const
{
    // The resign time is not cleared on return, so it keeps ageing while the application is in
    // use. Without this test, someone back after 10 s would appear due for a reset once 600 s had
    // passed since leaving.
    if (ui::Application::sharedApplication().applicationState() == ui::ApplicationState::Active)
        return false;
    auto elapsed = elapsedTimeSinceLastDismissal();
    return elapsed && *elapsed > CRVNConfiguration::sharedConfiguration().appAutomaticRefreshTimeout();
}

void CRVNAppRefreshHandler::runActionsAfterReset()
{
    // The queue is emptied before anything runs, so an action that calls afterScreenReset can add
    // to it without disturbing this loop.
    auto actions = std::move(m_actionsAfterReset);
    m_actionsAfterReset.clear();
    for (auto& action : actions)
        action();
}

std::optional<double> CRVNAppRefreshHandler::elapsedTimeSinceLastDismissal() const
{
    if (!m_dateBeforeDismissingApp)
        return std::nullopt;
    return fnd::Date::now().timeIntervalSinceDate(*m_dateBeforeDismissingApp);
}

void CRVNAppRefreshHandler::checkIfResetIsNeeded()
{
    // The first activation after launch has no resign to measure from: the launch screen is fresh.
    auto elapsed = elapsedTimeSinceLastDismissal();
    // Strictly greater: with a time-out of 600 s, exactly 600 s away keeps the screens.
    if (elapsed && *elapsed > CRVNConfiguration::sharedConfiguration().appAutomaticRefreshTimeout())
        attemptToReset();
}

bool CRVNAppRefreshHandler::canImediatelyReset(const std::shared_ptr<ui::ViewController>& screen)
{
    // No visible screen at all also counts as resettable, because the cast of a null pointer is
    // null.
    return !std::dynamic_pointer_cast<CRVNPlayerViewController>(screen);
}

void CRVNAppRefreshHandler::attemptToReset()
{
    auto window = applicationWindow();
    if (!window)
        return;
    if (!canImediatelyReset(visibleViewController(*window))) {
        m_shouldReset = true;
        return;
    }
    reset();
}

void CRVNAppRefreshHandler::resetIfNeeded()
{
    if (!m_shouldReset)
        return;
    m_shouldReset = false;
    reset();
}

void CRVNAppRefreshHandler::reset()
{
    auto window = applicationWindow();
    if (!window)
        return;
    auto splash = m_splashViewMaker ? m_splashViewMaker() : std::make_shared<ui::View>();
    m_loadingSplashView = splash;
    splash->setAlpha(0);
    // Turned off so that the view's automatic constraints do not conflict with those below, which
    // pin it to all four window edges.
    splash->setTranslatesAutoresizingMaskIntoConstraints(false);
    window->addSubview(splash);
    ui::LayoutConstraint::ViewMap views { { "loadingSplashView", splash } };
    window->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:|[loadingSplashView]|", 0, {}, views));
    window->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|[loadingSplashView]|", 0, {}, views));

    std::weak_ptr<ui::Window> weakWindow = window;
    ui::ViewAnimation::animateWithDuration(kSplashFadeDuration, [splash] { splash->setAlpha(1); },
        [this, weakWindow, splash](bool) {
            auto window = weakWindow.lock();
            if (!window)
                return;
            // The visible screen is looked up after the fade, as it may have changed while the
            // splash was appearing.
            dismissToRootViewControllerOnCompletion(visibleViewController(*window), [this, weakWindow, splash] {
                auto window = weakWindow.lock();
                if (!window)
                    return;
                if (m_launchScreenMaker)
                    window->setRootViewController(m_launchScreenMaker());
                else
                    fnd::logMessage("Screen reset: no launch screen to start over from");
                // Removed only after the root was swapped, so the old screens do not show through
                // in between.
                splash->removeFromSuperview();
                // Another reset may have put its own splash in the member by now, and that one
                // must stay. Clearing comes before the queue runs, so its actions do not find this
                // reset still under way.
                if (m_loadingSplashView == splash)
                    m_loadingSplashView.reset();
                // A link that came with the application's return is handed to the new launch screen.
                runActionsAfterReset();
            });
        });
}
