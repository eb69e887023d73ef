// Throws the screens away and starts over from a new launch screen when the application comes back
// after more than the configuration's appAutomaticRefreshTimeout (600 s) away. While a player screen
// is visible the reset only becomes pending; the player's back button then performs it
// (resetIfNeeded). Main thread only.
//
// The reset covers the window with the launch splash (faded in over 0.4 s), unwinds every screen to
// the window's root and makes a new launch screen the root. The launch screen and its splash view are
// made by the makers the launch code installs.
#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/NotificationCenter.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {
class View;
class ViewController;
}

class CRVNAppRefreshHandler {
public:
    static constexpr double kSplashFadeDuration = 0.4;
    using LaunchScreenMaker = std::function<std::shared_ptr<ui::ViewController>()>;
    using SplashViewMaker = std::function<std::shared_ptr<ui::View>()>;

    // Created on first use; from then on it observes the application becoming and resigning active.
    static CRVNAppRefreshHandler& sharedHandler();

    // Makers of the new launch screen and of the splash view that covers the window during a reset.
    void setLaunchScreenMaker(LaunchScreenMaker maker) { m_launchScreenMaker = std::move(maker); }
    void setSplashViewMaker(SplashViewMaker maker) { m_splashViewMaker = std::move(maker); }

    // A reset came due while a player screen was visible.
    bool shouldReset() const { return m_shouldReset; }
    // Performs the pending reset, if any.
    void resetIfNeeded();

    // Runs `action` once the screens are no longer about to be thrown away: at once, unless a reset
    // is under way (its splash covers the window) or comes due as the application becomes active
    // (it is not active and has been away for longer than the time-out). Then it runs once the
    // reset's new launch screen is the window's root, or as the application becomes active when no
    // reset starts (a player screen only makes it pending). A link that arrives with the application
    // coming back is followed this way, rather than over screens the reset throws away.
    void afterScreenReset(std::function<void()> action);

    // When the application last resigned active; none before the first resign.
    const std::optional<fnd::Date>& dateBeforeDismissingApp() const { return m_dateBeforeDismissingApp; }
    std::shared_ptr<ui::View> loadingSplashView() const { return m_loadingSplashView; }

    void applicationWillResignActive();
    void applicationDidBecomeActive();

    // Back to the state at creation (tests).
    void resetState();

private:
    CRVNAppRefreshHandler();

    void checkIfResetIsNeeded();
    // Seconds since the last resign; none before the first one.
    std::optional<double> elapsedTimeSinceLastDismissal() const;
    void attemptToReset();
    static bool canImediatelyReset(const std::shared_ptr<ui::ViewController>& screen);
    void reset();
    bool resetComesDue() const;
    void runActionsAfterReset();

    bool m_shouldReset = false;
    std::optional<fnd::Date> m_dateBeforeDismissingApp;
    std::shared_ptr<ui::View> m_loadingSplashView;
    LaunchScreenMaker m_launchScreenMaker;
    SplashViewMaker m_splashViewMaker;
    std::vector<std::function<void()>> m_actionsAfterReset;
    fnd::NotificationToken m_didBecomeActive;
    fnd::NotificationToken m_willResignActive;
};
