/*
 * Plays the app going inactive and coming back by posting the two app-delegate notifications with
 * run-loop time between them, then checks what happens to the stack of screens. An absence of more
 * than 600 s brings a splash in over the window, after which the presented screens go and a new
 * launch screen becomes the root. With a player on top the reset stays pending in the shared
 * refresh handler until the player's back button starts it. The last test covers the status bar
 * handler's notifications instead.
 */
#include "ScreenResetTestSupport.h"

#include "app/CRVNAppNotifications.h"
#include "app/CRVNScreenStack.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ViewAnimation.h"

using namespace resettest;

namespace {

class ScreenResetTest : public ScreenStackTest {
protected:
    // Returns right at the activation, without running the loop again. A reset has then only
    // begun, with its splash still at alpha 0, so a test must run the loop further to see the
    // outcome.
    void awayFor(double seconds)
    {
        auto& center = fnd::NotificationCenter::defaultCenter();
        center.postNotificationName(kAppDelegateWillResignActiveNotification);
        runLoop.runFor(seconds);
        center.postNotificationName(kAppDelegateDidBecomeActiveNotification);
    }

    bool splashInWindow() const
    {
        for (const auto& subview : window->subviews())
            if (subview == CRVNAppRefreshHandler::sharedHandler().loadingSplashView())
                return true;
        return false;
    }
};

} // namespace

namespace {

// Counts whatever a player screen tells its presenter.
class HeardBackCounter : public CRVNPlayerViewControllerDelegate {
public:
    // The three callbacks share one count, so a single check for zero rules them all out.
    void checkIfUserIsStillLoggedIn() override { ++heard; }
    void didSelectBackFromLivePlayer() override { ++heard; }
    void didSelectBackFromVODPlayer() override { ++heard; }
    int heard = 0;
};

} // namespace

TEST_F(ScreenResetTest, ResetsOnlyAfterMoreThanTheTimeoutAway)
{
    struct Case {
        double away;
        bool resets;
    };
    // The limit itself is not enough: exactly 600 s away keeps the screens, 600.5 s resets them.
    for (auto c : { Case { 600, false }, Case { 600.5, true }, Case { 5, false } }) {
        SCOPED_TRACE(c.away);
        // Each case needs fresh screens and an empty launchScreensMade: the 5 s case expects 0
        // right after the 600.5 s case made one.
        SetUp();
        stack({ home });
        awayFor(c.away);
        runLoop.runFor(2);
        EXPECT_EQ(launchScreensMade.size(), c.resets ? 1u : 0u);
        EXPECT_EQ(window->rootViewController() != launch, c.resets);
        EXPECT_EQ(home->presentingViewController() == nullptr, c.resets);
        TearDown();
    }
}

TEST_F(ScreenResetTest, TheFirstActivationWithoutAResignLeavesTheLaunchScreen)
{
    // Far more than 600 s, so a reset here would mean that time was counted without any resign.
    runLoop.runFor(10000);
    fnd::NotificationCenter::defaultCenter().postNotificationName(kAppDelegateDidBecomeActiveNotification);
    runLoop.runFor(2);
    EXPECT_TRUE(launchScreensMade.empty());
    EXPECT_EQ(window->rootViewController(), launch);
}

TEST_F(ScreenResetTest, TheSplashFadesInOverTheWindowThenEveryScreenGoesAndANewLaunchScreenIsTheRoot)
{
    stack({ home, show });
    awayFor(601);
    // Holding the splash here lets its superview be checked after the handler has let go of it.
    auto splash = CRVNAppRefreshHandler::sharedHandler().loadingSplashView();
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splashInWindow());
    EXPECT_DOUBLE_EQ(ui::ViewAnimation::presentationAlpha(*splash), 0);
    runLoop.runFor(0.2);
    EXPECT_EQ(splash->frame(), window->bounds());
    EXPECT_EQ(show->presentingViewController(), home); // nothing goes before the splash is in
    // 0.2 + 0.21 s puts this 0.41 s after the activation, by when the fade must be complete.
    runLoop.runFor(0.21);
    EXPECT_DOUBLE_EQ(ui::ViewAnimation::presentationAlpha(*splash), 1);
    runLoop.runFor(1);
    EXPECT_FALSE(show->presentingViewController());
    EXPECT_FALSE(home->presentingViewController());
    ASSERT_EQ(launchScreensMade.size(), 1u);
    EXPECT_EQ(window->rootViewController(), launchScreensMade[0]);
    EXPECT_FALSE(splash->superview());
    EXPECT_FALSE(CRVNAppRefreshHandler::sharedHandler().loadingSplashView());
}

TEST_F(ScreenResetTest, APlayerOnTopKeepsTheResetPendingUntilItsBackButton)
{
    stack({ home, show, player });
    awayFor(700);
    runLoop.runFor(2);
    EXPECT_TRUE(CRVNAppRefreshHandler::sharedHandler().shouldReset());
    EXPECT_FALSE(CRVNAppRefreshHandler::sharedHandler().loadingSplashView());
    EXPECT_EQ(player->presentingViewController(), show);

    awayFor(700); // a second long absence keeps it pending
    runLoop.runFor(2);
    EXPECT_TRUE(CRVNAppRefreshHandler::sharedHandler().shouldReset());
    EXPECT_TRUE(launchScreensMade.empty());

    auto presenter = std::make_shared<HeardBackCounter>();
    player->setDelegate(presenter);
    // The click uses up the pending reset at once: the flag is down and the splash is in the
    // window before the loop runs again.
    player->didBackButtonClicked();
    EXPECT_FALSE(CRVNAppRefreshHandler::sharedHandler().shouldReset());
    EXPECT_FALSE(player->needsGoBack()); // the reset instead of the dismissal
    EXPECT_TRUE(splashInWindow());
    runLoop.runFor(3);
    ASSERT_EQ(launchScreensMade.size(), 1u);
    EXPECT_EQ(window->rootViewController(), launchScreensMade[0]);
    EXPECT_FALSE(player->presentingViewController());
    EXPECT_FALSE(show->presentingViewController());
    EXPECT_FALSE(home->presentingViewController());
    EXPECT_EQ(presenter->heard, 0); // the reset tells the presenter nothing
}

TEST_F(ScreenResetTest, WithoutAPendingResetTheBackButtonDismissesOnlyThePlayer)
{
    // No absence comes first, so nothing is pending and home must stay presented over the launch
    // screen.
    stack({ home, player });
    player->didBackButtonClicked();
    runLoop.runFor(1);
    EXPECT_FALSE(player->presentingViewController());
    EXPECT_EQ(home->presentingViewController(), launch);
    EXPECT_TRUE(launchScreensMade.empty());
}

TEST_F(ScreenResetTest, EveryResignMovesTheStartOfTheAbsence)
{
    stack({ home });
    awayFor(500);
    awayFor(500); // 1000 s since the first resign, 500 s since the last
    runLoop.runFor(2);
    EXPECT_TRUE(launchScreensMade.empty());
}

TEST_F(ScreenResetTest, ShowingOrHidingTheStatusBarPostsEveryTime)
{
    int posts = 0;
    auto token = fnd::NotificationCenter::defaultCenter().addObserverForName(kStatusBarStateChanged,
        [&](const fnd::Notification&) { ++posts; });
    auto& handler = CRVNStatusBarHandler::sharedHandler();
    handler.showStatusBar();
    handler.showStatusBar();
    EXPECT_TRUE(handler.isStatusBarOn());
    // The second show posts although the bar is already on. The loop never runs here, so the count
    // also relies on observers being called during the post.
    EXPECT_EQ(posts, 2);
    handler.hideStatusBar();
    EXPECT_FALSE(handler.isStatusBarOn());
    EXPECT_EQ(posts, 3);
}
