/*
 * Checks how the visible screen is found and how a stack of presented screens is unwound, either
 * to the home screen or down to the root. The unwinding tests stack screens over the launch
 * screen, start the unwinding and then advance the run loop, because a dismissal ends only as loop
 * time passes. Completions count or record their calls, which tells one that ran once from one
 * that never ran.
 */
#include "ScreenResetTestSupport.h"

#include "app/CRVNScreenStack.h"
#include "platform/ui/NavigationController.h"

using namespace resettest;

TEST_F(ScreenStackTest, TheVisibleScreenFollowsPresentationsAndNavigationContainers)
{
    EXPECT_EQ(visibleViewController(*window), launch);
    auto pushed = std::make_shared<ShowScreen>();
    auto navigation = ui::NavigationController::create(show);
    stack({ home, navigation });
    navigation->pushViewController(pushed, false);
    runLoop.runFor(0.1);
    EXPECT_EQ(visibleViewController(*window), pushed);
    // The search may start below the top: from home it passes through the presented container to
    // the screen pushed last.
    EXPECT_EQ(getVisibleViewControllerFrom(home), pushed);
    EXPECT_EQ(getVisibleViewControllerFrom(nullptr), nullptr);
}

TEST_F(ScreenStackTest, UnwindingAPlayerOverAShowPageStopsTheVideoAndDismissesBothUpToHome)
{
    stack({ home, show, player });
    std::vector<std::shared_ptr<CRVNHomeViewController>> reached;
    dismissViewControllerToRootHomeViewControllerRecursivelyOnCompletion(visibleViewController(*window),
        [&](const std::shared_ptr<CRVNHomeViewController>& h) { reached.push_back(h); });
    // The video stops within the call itself, before the loop has run.
    EXPECT_EQ(player->stops, 1);
    // Screens go one at a time: at 0.31 s the player is gone but the show page still stands on
    // home, and by 0.81 s that is gone too.
    runLoop.runFor(0.31);
    EXPECT_FALSE(player->presentingViewController()); // the player goes first
    EXPECT_EQ(show->presentingViewController(), home);
    EXPECT_TRUE(reached.empty());
    runLoop.runFor(0.5);
    EXPECT_FALSE(show->presentingViewController());
    EXPECT_EQ(home->presentingViewController(), launch);
    ASSERT_EQ(reached.size(), 1u);
    EXPECT_EQ(reached[0], home);
    EXPECT_EQ(player->stops, 1);
}

TEST_F(ScreenStackTest, TheDelayedUnwindingStartsOnTheMainLoopAfterItsDelay)
{
    stack({ home, show });
    int reached = 0;
    dismissViewControllerToRootHomeViewControllerRecursivelyOnCompletion(show, [&](const auto&) { ++reached; }, 0.5);
    // At 0.4 s the 0.5 s delay is still running, so nothing has been dismissed.
    runLoop.runFor(0.4);
    EXPECT_EQ(show->presentingViewController(), home);
    runLoop.runFor(1);
    EXPECT_FALSE(show->presentingViewController());
    EXPECT_EQ(reached, 1);
}

TEST_F(ScreenStackTest, ANavigationContainerOnTopIsPoppedToItsRootBeforeItIsDismissed)
{
    auto navigation = ui::NavigationController::create(show);
    stack({ home, navigation });
    navigation->pushViewController(std::make_shared<ShowScreen>(), false);
    runLoop.runFor(0.1);
    int reached = 0;
    dismissViewControllerToRootHomeViewControllerRecursivelyOnCompletion(navigation, [&](const auto&) { ++reached; });
    // The pop is immediate; only the container's dismissal needs loop time.
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    runLoop.runFor(1);
    EXPECT_FALSE(navigation->presentingViewController());
    EXPECT_EQ(reached, 1);
}

TEST_F(ScreenStackTest, UnwindingEndsWithoutItsCompletionWhenNothingIsLeftToDismiss)
{
    // The launch screen is visible: no home screen in the window.
    int reached = 0;
    dismissViewControllerToRootHomeViewControllerRecursivelyOnCompletion(launch, [&](const auto&) { ++reached; });
    // With no home screen below it, the show page is still dismissed, but the completion is
    // dropped.
    stack({ show });
    dismissViewControllerToRootHomeViewControllerRecursivelyOnCompletion(show, [&](const auto&) { ++reached; });
    runLoop.runFor(2);
    EXPECT_FALSE(show->presentingViewController());
    EXPECT_EQ(reached, 0);
}

TEST_F(ScreenStackTest, UnwindingToTheRootStopsAtTheRootsClass)
{
    stack({ home, show });
    int reached = 0;
    dismissToRootViewControllerOnCompletion(show, [&] { ++reached; });
    runLoop.runFor(2);
    EXPECT_FALSE(home->presentingViewController());
    EXPECT_EQ(reached, 1);
    // Already at the root, the completion runs synchronously, without the loop.
    dismissToRootViewControllerOnCompletion(launch, [&] { ++reached; });
    EXPECT_EQ(reached, 2);
}
