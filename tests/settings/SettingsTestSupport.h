// What the settings tests share: the page tracking the screens report, an owner beside the list
// (as a tablet menu is), and settings opened on a phone or a tablet with pages served on 127.0.0.1.
#pragma once

#include "settings/CRVNSettingsOverviewViewController.h"
#include "settings/CRVNSettingsViewController.h"

#include "config/CRVNConfiguration.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/sdk/ProductAnalyticsClient.h"
#include "platform/sdk/ProviderAuthenticationClient.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/sdk/WebAnalyticsClient.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "tests/support/AppScreenTracking.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace settingstest {

using json = nlohmann::json;

// What the settings report: app screens on the tracking bus, page events in telemetry, page views
// in web and product analytics.
class SettingsTracking : public qmtest::AppScreenTracking {
public:
    SettingsTracking() { sdk::SdkCallRecorder::shared().clear(); }
    std::vector<json> pageEvents() const
    {
        return telemetryEvents([](const json& event) { return event.contains("page_name"); });
    }
    static std::vector<std::string> webPageStates()
    {
        std::vector<std::string> states;
        for (const auto& call : sdk::SdkCallRecorder::shared().callsTo(sdk::WebAnalyticsClient::kService)) {
            if (call.call == "trackState")
                states.push_back(call.arguments.value("name", ""));
        }
        return states;
    }
    static std::vector<json> productPageViews()
    {
        std::vector<json> views;
        for (const auto& call : sdk::SdkCallRecorder::shared().callsTo(sdk::ProductAnalyticsClient::kService)) {
            if (call.call == "logEvent" && call.arguments.value("eventType", "") == "Page navigation - Page view")
                views.push_back(call.arguments.value("properties", json::object()));
        }
        return views;
    }
};

// The owner beside the list (a tablet menu), in the order it was asked.
class RecordingOwner : public CRVNSettingsViewControllerDelegate {
public:
    void didClickSettingsCloseButton() override { calls.push_back("close"); }
    void didRequestDetailsViewController(const std::shared_ptr<ui::ViewController>& page) override
    {
        calls.push_back("details");
        pages.push_back(page);
    }
    void didRequestDetailsViewControllerDismissal() override { calls.push_back("dismissal"); }
    std::vector<std::string> calls;
    std::vector<std::shared_ptr<ui::ViewController>> pages;
};

// The support document the help screen lists: two topics, the first with two questions; and the
// feedback form's one issue type with the ticket template.
inline constexpr const char* kSupportDocument = "<support><help>"
    "<issue><title>Watching videos</title><topics>"
    "<topic><title>Why sign in?</title><desc>Some videos need a provider.&lt;br&gt;Sign in  once.</desc></topic>"
    "<topic><title>No answer yet?</title></topic></topics></issue>"
    "<issue><title>Live TV</title><topics><topic><title>Which zone?</title><desc>Yours.</desc></topic></topics></issue>"
    "</help><feedback><form><select><option value=\"general\">General Feedback</option></select></form>"
    "<ticket>Issue: %ISSUE_ID%</ticket></feedback></support>";

// The measurement tracker is made once a process and keeps the opt-out address it was made with, so
// the opt-out page has one server for the whole process (never destroyed: it serves until exit).
inline qmtest::TestHttpServer& optOutPageServer()
{
    static qmtest::TestHttpServer* const server = [] {
        auto* made = new qmtest::TestHttpServer;
        made->reply("GET", "/optout", qmtest::TestHttpReply::text("<html><title>/optout</title></html>", "text/html"));
        return made;
    }();
    return *server;
}

// For a test whose page views may be the first to make the measurement tracker.
inline void useTheLocalOptOutPage()
{
    CRVNConfiguration::sharedConfiguration().setNielsenOptOutURL(optOutPageServer().url("/optout"));
}

class SettingsScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::AnimationEngine::shared().reset();
        sdk::SdkCallRecorder::shared().clear();
        sdk::ProviderAuthenticationClient::setStandInAnswers({});
        for (const char* path : { "/privacy", "/terms", "/choices", "/site" })
            server.reply("GET", path, qmtest::TestHttpReply::text(std::string("<html><title>") + path + "</title></html>", "text/html"));
        auto& configuration = CRVNConfiguration::sharedConfiguration();
        configuration.setPrivacyPolicyURL(server.url("/privacy"));
        configuration.setTermsOfUseURL(server.url("/terms"));
        configuration.setAdChoicesURL(server.url("/choices"));
        configuration.setChannelSiteURL(server.url("/site"));
        server.reply("GET", "/support", qmtest::TestHttpReply::text(kSupportDocument, "application/xml"));
        configuration.setSupportEndpointURL(server.url("/support"));
        // Before the measurement tracker is first made: it takes its client's opt-out page from here.
        configuration.setNielsenOptOutURL(optOutPageServer().url("/optout"));
    }
    void TearDown() override
    {
        window.reset();
        loop.runFor(1.0);
        ui::AnimationEngine::shared().reset();
        fnd::Device::currentDevice().reset();
        sdk::ProviderAuthenticationClient::setStandInAnswers({});
    }

    // The settings presented over a screen (no owner), or, with an owner, held by it as a tablet menu
    // holds them in its panel.
    void open(fnd::UserInterfaceIdiom idiom, std::shared_ptr<RecordingOwner> withOwner = nullptr)
    {
        fnd::Device::currentDevice().setUserInterfaceIdiom(idiom);
        window = ui::Window::create(idiom == fnd::UserInterfaceIdiom::Pad ? gfx::Rect { 0, 0, 1024, 768 } : gfx::Rect { 0, 0, 375, 667 });
        settings = std::make_shared<CRVNSettingsViewController>();
        owner = std::move(withOwner);
        if (owner) {
            settings->setSettingsDelegate(owner);
            window->setRootViewController(settings);
            window->makeKeyAndVisible();
        } else {
            window->setRootViewController(root);
            window->makeKeyAndVisible();
            root->presentViewController(settings, false);
        }
        settle();
    }

    // Runs the clock and waits for the pages in flight: a page starts loading when its screen
    // comes in and fades in after it has loaded.
    void settle(double seconds = 1.0)
    {
        loop.runFor(seconds);
        loop.runUntilIdle();
        loop.runFor(0.5);
        loop.runUntilIdle();
        if (window)
            window->layoutIfNeeded();
    }

    std::shared_ptr<ui::ViewController> top() const { return settings->topViewController(); }
    std::shared_ptr<CRVNSettingsListView> list() const { return settings->overviewViewController()->overviewController()->settingsListView(); }

    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<CRVNSettingsViewController> settings;
    std::shared_ptr<RecordingOwner> owner;
    ui::TestDriver driver;
};

} // namespace settingstest
