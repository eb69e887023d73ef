#include "app/CRVNStatusBarHandler.h"
#include "home/CRVNAnimatableViewController.h"
#include "home/CRVNHomeViewController.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace {

class HomeScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::Application::sharedApplication().reset();
        CRVNStatusBarHandler::sharedHandler().hideStatusBar();
        window = ui::Window::create({ 0, 0, 375, 667 });
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        runLoop.runFor(0.1);
    }
    void TearDown() override
    {
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
        CRVNStatusBarHandler::sharedHandler().hideStatusBar();
        ui::Application::sharedApplication().reset();
    }

    fnd::testing::ManualRunLoop runLoop;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
};

} // namespace

TEST_F(HomeScreenTest, RunsItsPresentationBlockOnceWithItselfWhenShown)
{
    auto home = std::make_shared<CRVNHomeViewController>();
    std::vector<std::shared_ptr<CRVNHomeViewController>> runs;
    home->setHomePresentationOnCompleteBlock([&](const std::shared_ptr<CRVNHomeViewController>& h) { runs.push_back(h); });
    EXPECT_TRUE(runs.empty());
    root->presentViewController(home, false);
    runLoop.runFor(0.1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], home);
    EXPECT_FALSE(home->homePresentationOnCompleteBlock());

    // Shown again after a screen over it goes: the block is gone.
    auto over = std::make_shared<ui::ViewController>();
    home->presentViewController(over, false);
    runLoop.runFor(0.1);
    over->dismissViewControllerAnimated(false);
    runLoop.runFor(0.1);
    EXPECT_EQ(runs.size(), 1u);
}

TEST_F(HomeScreenTest, FullScreenScreensFollowTheStatusBarFlag)
{
    auto screen = std::make_shared<CRVNAnimatableViewController>();
    root->presentViewController(screen, false);
    runLoop.runFor(0.1);
    auto& application = ui::Application::sharedApplication();
    auto& handler = CRVNStatusBarHandler::sharedHandler();
    EXPECT_TRUE(screen->prefersStatusBarHidden());
    EXPECT_EQ(screen->preferredStatusBarStyle(), ui::StatusBarStyle::LightContent);

    handler.showStatusBar();
    runLoop.runFor(0.3);
    EXPECT_FALSE(screen->prefersStatusBarHidden());
    EXPECT_FALSE(application.isStatusBarHidden());
    handler.hideStatusBar();
    runLoop.runFor(0.3);
    EXPECT_TRUE(application.isStatusBarHidden());
}

TEST_F(HomeScreenTest, TabletsAllowOnlyLandscape)
{
    using ui::InterfaceOrientation;
    auto landscape = ui::maskForOrientation(InterfaceOrientation::LandscapeLeft) | ui::maskForOrientation(InterfaceOrientation::LandscapeRight);
    auto screen = std::make_shared<CRVNAnimatableViewController>();
    fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Pad);
    EXPECT_EQ(screen->supportedInterfaceOrientations(), landscape);
    fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
    EXPECT_TRUE(screen->supportedInterfaceOrientations() & ui::maskForOrientation(InterfaceOrientation::Portrait));
}
