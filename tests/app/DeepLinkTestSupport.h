// The fixture of the deep-link handler's tests: the manual clock, a content store of its own on a
// local content server, a window whose root (a stand-in for the launch screen) has presented the
// home screen, the "ShowClicked" events, and a one-line picture of the screens over the home
// screen ("home > show:123 > player:456@45").
#pragma once

#include "app/CRVNDeepLinkHandler.h"
#include "app/QMPushNotificationsRequestManager.h"
#include "config/CRVNEnvironment.h"
#include "content/QMCollection.h"
#include "content/QMDataMediator.h"
#include "content/QMShow.h"
#include "content/QMVideo.h"
#include "home/CRVNHomeViewController.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sdk/ProviderAuthenticationClient.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "player_screens/CRVNLivePlayerViewController.h"
#include "player_screens/CRVNVideoOnDemandPlayerViewController.h"
#include "show/CRVNShowController.h"
#include "show/CRVNShowViewController.h"
#include "signin/CRVNAuth.h"
#include "tests/support/TestHttpServer.h"
#include "tracking/CRVNTrackableEventDispatcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace deeplinktest {

class LaunchStandIn : public ui::ViewController {
public:
    std::string className() const override { return "LaunchStandIn"; }
};

inline std::shared_ptr<QMShow> makeShow(const std::string& partnerId, const std::string& name = "Harbour Lights")
{
    return std::make_shared<QMShow>(nlohmann::json { { "id", "cms-" + partnerId }, { "partner_api_id", partnerId }, { "name", name } });
}

// A video reply of the content server's look-up API.
inline nlohmann::json videoReply(const std::string& partnerId, bool locked, bool movie = false)
{
    nlohmann::json reply { { "id", "cms-" + partnerId }, { "partner_api_id", partnerId }, { "name", "Video " + partnerId },
        { "accesslevel", locked ? "1" : "0" } };
    if (movie)
        reply["type_for_feed"] = "Movie";
    return reply;
}

class DeepLinkTest : public ::testing::Test {
protected:
    void SetUp() override { startOver(); }

    // A fresh store, window and home screen (a table of cases starts over for each case).
    void startOver()
    {
        ui::Application::sharedApplication().reset();
        sdk::SdkCallRecorder::shared().clear();
        // The home screen asks for push permission only after a video was watched to its end.
        QMPushNotificationsRequestManager::sharedManager().userDefaults()->removeObjectForKey(QMPushNotificationsRequestManager::kHasFinishedVideoKey);
        signIn(false);
        CRVNEnvironment environment(nlohmann::json { { "cmsInfo", { { "herokuApiUrl", server.baseURL() + "/" } } } });
        store = std::make_unique<QMDataMediator>(environment, fnd::UserDefaults::standardUserDefaults());
        showClicks.clear();
        customEvents = fnd::NotificationCenter::defaultCenter().addObserverForName(kCUSTOM_EVENT_NOTIFICATION,
            [this](const fnd::Notification& note) { showClicks.push_back(note.userInfo.value(kCUSTOM_DATA_KEY, nlohmann::json())); });
        home = std::make_shared<CRVNHomeViewController>();
        window = ui::Window::create({ 0, 0, 375, 667 });
        window->setRootViewController(std::make_shared<LaunchStandIn>());
        window->makeKeyAndVisible();
        window->rootViewController()->presentViewController(home, false);
        loop.runFor(0.1);
        firstRequest = server.requestCount();
    }
    void TearDown() override
    {
        // Requests the server still holds back end now, while the store they refer to is alive.
        server.stop();
        loop.runUntilIdle();
        cleanUp();
    }

    // Whether the provider-authentication stand-in finds the viewer signed in when a link checks.
    static void signIn(bool signedIn)
    {
        sdk::ProviderAuthenticationStandInAnswers answers;
        answers.authenticated = signedIn;
        sdk::ProviderAuthenticationClient::setStandInAnswers(answers);
    }

    // What one case leaves behind goes: sign-in checks still waiting are answered (nobody signed
    // in) while the store of their links is alive, and the alerts it left up are dismissed (alerts
    // queue across tests).
    void cleanUp()
    {
        signIn(false);
        CRVNAuth::sharedAuth().authenticationStatus(0, std::nullopt);
        for (int i = 0; i < 10 && ui::AlertView::visibleAlertView(); ++i) {
            ui::AlertView::visibleAlertView()->dismissWithClickedButtonIndex(0, false);
            loop.runFor(1.0);
        }
        customEvents.reset();
        ui::Application::sharedApplication().reset();
    }

    CRVNDeepLinkHandler handler() { return CRVNDeepLinkHandler(*store); }

    // Runs until the link is no longer handled, then lets the presentations' animations end.
    void settle()
    {
        EXPECT_TRUE(loop.runUntil([this] { return !store->handlingDeeplink(); }, std::chrono::seconds(60)));
        // The routes are under test, not the show pages' own loads: the viewer leaves each page
        // before its content is asked for (the test contents have no endpoint to load from).
        for (auto screen = window->rootViewController()->presentedViewController(); screen; screen = screen->presentedViewController()) {
            if (auto page = std::dynamic_pointer_cast<CRVNShowViewController>(screen); page && page->showController())
                page->showController()->setBackButtonClicked(true);
        }
        loop.runFor(2.0);
    }

    // The screens presented over the root, bottom up.
    std::string screens() const
    {
        std::string text;
        for (auto screen = window->rootViewController()->presentedViewController(); screen; screen = screen->presentedViewController()) {
            if (!text.empty())
                text += " > ";
            text += describe(*screen);
        }
        return text;
    }

    static std::string describe(const ui::ViewController& screen)
    {
        if (dynamic_cast<const CRVNHomeViewController*>(&screen))
            return "home";
        if (auto show = dynamic_cast<const CRVNShowViewController*>(&screen)) {
            const auto& content = show->content();
            if (auto s = std::dynamic_pointer_cast<QMShow>(content))
                return "show:" + s->partner_api_id();
            if (auto video = std::dynamic_pointer_cast<QMVideo>(content))
                return "show:" + video->partner_api_id();
            return "show:" + (content ? content->_id() : std::string("none"));
        }
        if (auto player = dynamic_cast<const CRVNVideoOnDemandPlayerViewController*>(&screen))
            return "player:" + player->videoId() + "@" + std::to_string(player->resumeTime());
        if (dynamic_cast<const CRVNLivePlayerViewController*>(&screen))
            return "live";
        return screen.className();
    }

    static std::string alertTitle()
    {
        auto alert = ui::AlertView::visibleAlertView();
        return alert ? alert->title() : std::string();
    }

    // The request targets (path and query, as sent) received since SetUp.
    std::vector<std::string> requestTargets() const
    {
        std::vector<std::string> targets;
        auto all = server.requests();
        for (size_t i = firstRequest; i < all.size(); ++i)
            targets.push_back(all[i].target);
        return targets;
    }

    // The reports of links' campaign parameters to product analytics.
    static size_t linkReports()
    {
        size_t count = 0;
        for (const auto& call : sdk::SdkCallRecorder::shared().calls()) {
            if (call.call == "identify" && call.arguments.dump().find("utm_source") != std::string::npos)
                ++count;
        }
        return count;
    }

    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
    std::unique_ptr<QMDataMediator> store;
    std::shared_ptr<CRVNHomeViewController> home;
    std::shared_ptr<ui::Window> window;
    std::vector<nlohmann::json> showClicks;
    fnd::NotificationToken customEvents;
    size_t firstRequest = 0;
};

} // namespace deeplinktest
