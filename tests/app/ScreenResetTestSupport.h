// Shared pieces of the screen-reset and screen-stack tests: the manual clock, a fresh application with
// one window whose root is a stand-in launch screen, and screens to stack on it.
#pragma once

#include "app/CRVNAppRefreshHandler.h"
#include "app/CRVNStatusBarHandler.h"
#include "home/CRVNHomeViewController.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "player_screens/CRVNPlayerViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace resettest {

class LaunchScreen : public ui::ViewController {
public:
    std::string className() const override { return "LaunchScreen"; }
};

class ShowScreen : public CRVNAnimatableViewController {
public:
    std::string className() const override { return "ShowScreen"; }
};

// Counts the times its video was stopped.
class PlayerScreen : public CRVNPlayerViewController {
public:
    void stopPlaybackForUnwinding() override { ++stops; }
    int stops = 0;
};

class ScreenStackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::Application::sharedApplication().reset();
        // Fresh screens, so that a table of cases can run SetUp again.
        launch = std::make_shared<LaunchScreen>();
        home = std::make_shared<CRVNHomeViewController>();
        show = std::make_shared<ShowScreen>();
        player = std::make_shared<PlayerScreen>();
        launchScreensMade.clear();
        fnd::setLogSink([this](std::string_view line) { logLines.emplace_back(line); });
        auto& refresh = CRVNAppRefreshHandler::sharedHandler();
        refresh.resetState();
        refresh.setLaunchScreenMaker([this] {
            auto screen = std::make_shared<LaunchScreen>();
            launchScreensMade.push_back(screen);
            return screen;
        });
        refresh.setSplashViewMaker([] { return std::make_shared<ui::View>(); });
        window = ui::Window::create({ 0, 0, 375, 667 });
        window->setRootViewController(launch);
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        // A presentation still under way (the home screen's push prompt, a second after it
        // appeared) ends, so that it lets go of its screens.
        runLoop.runFor(ui::ViewController::kDefaultTransitionDuration + CRVNHomeViewController::kPushPromptDelay);
        CRVNAppRefreshHandler::sharedHandler().resetState();
        fnd::setLogSink({});
        ui::Application::sharedApplication().reset();
    }

    // Presents each screen over the previous one, without animation.
    void stack(const std::vector<std::shared_ptr<ui::ViewController>>& screens)
    {
        std::shared_ptr<ui::ViewController> presenter = launch;
        for (const auto& screen : screens) {
            presenter->presentViewController(screen, false);
            presenter = screen;
        }
        runLoop.runFor(0.1);
    }

    fnd::testing::ManualRunLoop runLoop;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<LaunchScreen> launch;
    std::shared_ptr<CRVNHomeViewController> home;
    std::shared_ptr<ShowScreen> show;
    std::shared_ptr<PlayerScreen> player;
    std::vector<std::shared_ptr<ui::ViewController>> launchScreensMade;
    std::vector<std::string> logLines;
};

} // namespace resettest
