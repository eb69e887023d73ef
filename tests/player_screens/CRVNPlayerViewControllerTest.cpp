#include "home/CRVNHomeViewController.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "player_screens/CRVNPlayerViewController.h"
#include "player_screens/CRVNRotationHandler.h"

#include <gtest/gtest.h>

namespace {

class CountingPlayer : public CRVNPlayerViewController {
public:
    void stopPlaybackForUnwinding() override { ++stops; }
    int stops = 0;
};

} // namespace

TEST(PlayerScreenTest, UnwindingOnAPhoneTurnsBackToPortraitStopsTheVideoAndReachesHome)
{
    fnd::testing::ManualRunLoop runLoop;
    auto& application = ui::Application::sharedApplication();
    application.reset();
    fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
    auto window = ui::Window::create({ 0, 0, 375, 667 });
    auto root = std::make_shared<ui::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto home = std::make_shared<CRVNHomeViewController>();
    auto player = std::make_shared<CountingPlayer>();
    root->presentViewController(home, false);
    home->presentViewController(player, false);
    runLoop.runFor(0.1);
    CRVNRotationHandler::sharedHandler().allowAnyOrientation(); // as a playing video does
    application.setDeviceOrientation(ui::DeviceOrientation::LandscapeLeft);
    runLoop.runFor(1);
    ASSERT_NE(application.statusBarOrientation(), ui::InterfaceOrientation::Portrait);

    int reached = 0;
    dismissViewControllerToRootHomeViewControllerRecursivelyOnCompletion(player, [&](const auto& h) { reached += h == home; });
    runLoop.runFor(1);
    EXPECT_EQ(application.statusBarOrientation(), ui::InterfaceOrientation::Portrait);
    EXPECT_EQ(player->stops, 1);
    EXPECT_FALSE(player->presentingViewController());
    EXPECT_EQ(reached, 1);
    application.reset();
}

TEST(PlayerScreenTest, LeavingPlaybackAsksTheScreenToGoBackUnlessTheCallerDismissesIt)
{
    fnd::testing::ManualRunLoop runLoop;
    auto& application = ui::Application::sharedApplication();
    application.reset();
    auto window = ui::Window::create({ 0, 0, 375, 667 });
    auto root = std::make_shared<ui::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    for (bool autoDismiss : { false, true }) {
        SCOPED_TRACE(autoDismiss ? "the caller dismisses" : "the screen goes back");
        auto player = std::make_shared<CRVNPlayerViewController>();
        root->presentViewController(player, false);
        runLoop.runFor(0.5);
        ASSERT_EQ(root->presentedViewController(), player);
        EXPECT_EQ(player->controller(), player->videoController());
        player->videoController()->setShouldAutoDismiss(autoDismiss);
        player->videoController()->didBackButtonClicked();
        runLoop.runFor(1);
        EXPECT_TRUE(player->videoController()->isStopped());
        EXPECT_EQ(root->presentedViewController() == nullptr, !autoDismiss);
        if (autoDismiss) {
            root->dismissViewControllerAnimated(false);
            runLoop.runFor(0.5);
        }
    }
    application.reset();
}
