/*
 * Drives the sign-in screens over a recording presenter and checks how they open, move between
 * pages and close. presentLogin makes a fresh presenter and login for an attempt, shows them in a
 * window and runs the manual clock. The tests then call the login's handlers directly and compare
 * its screen stack, the presenter's heard list and the queued telemetry. The Apple SSO flag, the
 * telemetry queue and the SDK recorder are shared singletons, so the fixture puts the flag back
 * and clears the recorder, while telemetry checks read the newest events or those past a
 * remembered index.
 */
#include "home/CRVNWebViewController.h"
#include "platform/foundation/Error.h"
#include "platform/sdk/ProductAnalyticsClient.h"
#include "platform/sdk/ProviderAuthenticationClient.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/sdk/WebAnalyticsClient.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TestDriver.h"
#include "signin/CRVNAuthControllerDelegate.h"
#include "signin/CRVNLoginViewController.h"
#include "tests/signin/ProviderPickerTestSupport.h"
#include "tests/support/AppScreenTracking.h"
#include "tests/support/TestHttpServer.h"
#include "tracking/QMTEvent.h"
#include "tracking/QMTPageEvent.h"
#include "tracking/QMTelemetryTracker.h"

#include <gtest/gtest.h>

namespace {

// The newest telemetry event: its type and its whole text.
std::string lastTelemetryEvent()
{
    const auto& queue = QMTelemetryTracker::sharedManager().appEventsQueue();
    if (queue.empty())
        return "none";
    // The event's fields sit one level down, as the value of the outer dictionary's first entry.
    const auto event = queue.back()->toMutableDictionary().begin().value();
    // The type comes first, followed by one space, because lastTelemetryEventType cuts the text at
    // the first space.
    return event.value("event_type", "?") + " " + event.dump();
}

// For a text such as "click {...}" this gives "click". With an empty queue the text is "none",
// which has no space, so find gives npos and substr returns the whole word.
std::string lastTelemetryEventType()
{
    const auto text = lastTelemetryEvent();
    return text.substr(0, text.find(' '));
}

// The screen that presents the sign-in screens. Each thing it hears is written with what was true
// then: the newest telemetry event and whether the sign-in screens were being dismissed.
class RecordingPresenter : public ui::ViewController, public CRVNAuthControllerDelegate, public CRVNLoginViewControllerDelegate {
public:
    void setCableProvider(const std::string& providerId) override { note("setCableProvider " + providerId); }
    void setUserIsAuthenticated() override { note("setUserIsAuthenticated"); }
    void setAuthenticationFailed() override { note("setAuthenticationFailed"); }
    void loginDidClose() override { note("loginDidClose"); }

    // Called synchronously from each delegate method, so the telemetry type and the dismissal
    // state are those of that very moment. A typical entry is "loginDidClose after page_exit,
    // dismissing"; this is how the tests check the order of events and callbacks together.
    void note(const std::string& what)
    {
        auto shown = login.lock();
        heard.push_back(what + " after " + lastTelemetryEventType() + (shown && shown->isBeingDismissed() ? ", dismissing" : ""));
    }

    std::vector<std::string> heard;
    // Weak, so the recorder does not itself keep the login alive; once it is gone, note simply
    // leaves out the dismissal part.
    std::weak_ptr<CRVNLoginViewController> login;
};

class LoginNavigationTest : public pickertest::PickerTest {
protected:
    void SetUp() override
    {
        pickertest::PickerTest::SetUp();
        // The flag lives in a singleton and decides which screen an attempt starts on, so each
        // test begins with it off.
        CRVNAuth::sharedAuth().setUsingAppleSSO(false);
        // Calls recorded by earlier tests would otherwise be counted among the page views that a
        // test compares exactly.
        sdk::SdkCallRecorder::shared().clear();
        for (const char* path : { "/sign-in", "/one", "/two" })
            server.reply("GET", path, qmtest::TestHttpReply::text("<html><body><a href=\"/done\">Sign in</a></body></html>", "text/html"));
    }
    void TearDown() override
    {
        CRVNAuth::sharedAuth().setUsingAppleSSO(false);
        pickertest::PickerTest::TearDown();
    }

    // The sign-in screens presented over the presenter on the device; `withProviders` as the
    // player screens make them for the picker, else plainly as for a lone sign-in page.
    std::shared_ptr<CRVNLoginViewController> presentLogin(fnd::UserInterfaceIdiom idiom = fnd::UserInterfaceIdiom::Phone, bool withProviders = true)
    {
        // A new presenter for each call means heard starts empty, so a test that presents several
        // times in a loop never sees entries of the previous round.
        presenter = std::make_shared<RecordingPresenter>();
        show(idiom, presenter);
        auto login = withProviders
            ? CRVNLoginViewController::initWithMVPDs({ { { "identifier", "Harbourline" }, { "displayName", "Harbourline Cable" } } })
            : CRVNLoginViewController::init();
        login->setLoginDelegate(std::static_pointer_cast<CRVNLoginViewControllerDelegate>(presenter));
        // Set before presenting, so that anything heard during the presentation can already ask
        // the login whether it is being dismissed.
        presenter->login = login;
        presenter->presentViewController(login, false);
        // Lets the presentation settle and the appearance be reported before a test acts;
        // page_view events queued here are the starting point for later checks.
        loop.runFor(0.5);
        return login;
    }

    static net::HttpRequest requestFor(const std::string& url)
    {
        net::HttpRequest request;
        request.url = url;
        return request;
    }

    // A sign-in page of the provider's site.
    std::string page(const std::string& path = "/sign-in") { return server.url(path); }

    qmtest::TestHttpServer server;
    std::shared_ptr<RecordingPresenter> presenter;
    ui::TestDriver driver;
};

TEST_F(LoginNavigationTest, EachAppearanceReportsThePickerPageToEveryTracker)
{
    // Has to exist before presentLogin, since it records only what is posted after its observer is
    // added.
    qmtest::AppScreenTracking tracking;
    auto login = presentLogin();
    // The tracking bus: one navigation record of the authentication screen.
    EXPECT_EQ(tracking.screens, std::vector<int> { static_cast<int>(CRVNAppScreen::Authentication) });
    EXPECT_EQ(lastTelemetryEventType(), QMTPageEvent::eventTypeForCode(QMTPageEventCodePageView).value_or("?"));
    const auto event = lastTelemetryEvent();
    for (const std::string& expected : { "\"page_name\":\"" + QMTelemetryTracker::pageNameForGenericPage(std::string("mvpdpicker")) + "\"",
             std::string("crv:mvpdpicker") })
        EXPECT_NE(event.find(expected), std::string::npos) << expected << " in " << event;
    const auto web = sdk::SdkCallRecorder::shared().callsTo(sdk::WebAnalyticsClient::kService);
    ASSERT_FALSE(web.empty());
    EXPECT_NE(web.back().arguments.dump().find("mvpdpicker"), std::string::npos) << web.back().arguments.dump();
    // Only logEvent calls with the page view type are kept, and their properties are compared as a
    // whole list. A second page view or an extra property would therefore fail the test, while
    // other product analytics calls are ignored.
    std::vector<nlohmann::json> productPageViews;
    for (const auto& call : sdk::SdkCallRecorder::shared().callsTo(sdk::ProductAnalyticsClient::kService)) {
        if (call.call == "logEvent" && call.arguments.value("eventType", "") == "Page navigation - Page view")
            productPageViews.push_back(call.arguments.value("properties", nlohmann::json::object()));
    }
    EXPECT_EQ(productPageViews, std::vector<nlohmann::json> { (nlohmann::json { { "Page Name", "Authentication" } }) });
    EXPECT_TRUE(presenter->heard.empty());
}

TEST_F(LoginNavigationTest, OnlyTheExactRedirectAddressEndsTheAttemptSignedIn)
{
    const std::string redirect(sdk::ProviderAuthenticationClient::kRedirectURL);
    // Near misses of the redirect address: a query, a fragment and a trailing slash added, and an
    // ordinary page. For these shouldRedirectURL must return true, so the page load goes on and
    // the presenter hears nothing.
    for (const std::string& near : { redirect + "?x", redirect + "#f", redirect + "/", std::string(page()) }) {
        auto login = presentLogin();
        login->setUrl(page());
        EXPECT_TRUE(login->shouldRedirectURL(requestFor(near))) << near;
        EXPECT_TRUE(presenter->heard.empty()) << near;
    }

    auto login = presentLogin();
    login->setUrl(page());
    // False stops the page load, because the redirect address marks the end of the attempt and is
    // not a page to show.
    EXPECT_FALSE(login->shouldRedirectURL(requestFor(redirect)));
    // The order matters here: page_exit is queued and the dismissal begun before either callback,
    // and the presenter hears of the close before it hears of the sign-in.
    const std::vector<std::string> expected { "loginDidClose after page_exit, dismissing", "setUserIsAuthenticated after page_exit, dismissing" };
    EXPECT_EQ(presenter->heard, expected);
    // Time for the dismissal to finish, so that a late second callback would show up in the count
    // below.
    loop.runFor(1);
    EXPECT_FALSE(login->presentingViewController());
    EXPECT_EQ(presenter->heard.size(), 2u); // the dismissal does not tell the delegate again
}

TEST_F(LoginNavigationTest, EveryWayOutWithoutTheRedirectFailsTheAttemptThenCloses)
{
    // The failure is reported while the click is still the newest event and before the dismissal
    // starts; the close follows once page_exit is queued and the screens are going away.
    const std::vector<std::string> afterClick { "setAuthenticationFailed after click", "loginDidClose after page_exit, dismissing" };
    struct Case {
        const char* name;
        bool appleSSO;
        bool withProviders;
        std::function<void(CRVNLoginViewController&)> leave;
        std::vector<std::string> expected;
    };
    // In the second case Apple SSO makes the list the root, so Back has nothing to pop and ends
    // the attempt. The third has no click event, so its failure is noted after the page_view
    // instead.
    const std::vector<Case> cases {
        { "close on the grid", false, true, [](CRVNLoginViewController& login) { login.didCloseButtonClicked(); }, afterClick },
        { "back on a root list", true, true, [](CRVNLoginViewController& login) { login.didBackButtonClicked(); }, afterClick },
        { "close on a lone sign-in page", false, false,
            [this](CRVNLoginViewController& login) {
                login.setUrl(page());
                login.didWebViewCloseButtonClicked();
            },
            { "setAuthenticationFailed after page_view", "loginDidClose after page_exit, dismissing" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before presentLogin, which is where the flag is read and switched off again.
        CRVNAuth::sharedAuth().setUsingAppleSSO(c.appleSSO);
        auto login = presentLogin(fnd::UserInterfaceIdiom::Phone, c.withProviders);
        // The handlers tell the presenter before they return, so heard is compared without running
        // the loop first.
        c.leave(*login);
        EXPECT_EQ(presenter->heard, c.expected);
        // Picks out the cases that are expected to queue a click; the lone page has none to look
        // for.
        if (c.expected == afterClick) {
            // The click event just before the page_exit is the close button's.
            const auto& queue = QMTelemetryTracker::sharedManager().appEventsQueue();
            // Protects the index below: size() - 2 on a queue of fewer than two events would wrap
            // round to a huge number.
            ASSERT_GE(queue.size(), 2u);
            const auto click = queue[queue.size() - 2]->toMutableDictionary().dump();
            EXPECT_NE(click.find("\"close\""), std::string::npos) << click;
        }
        loop.runFor(1);
        EXPECT_FALSE(login->presentingViewController());
    }
}

// Covers the opposite of the closing cases: with the picker still beneath, both Back and the
// page's close button return to it without failing or closing the attempt.
TEST_F(LoginNavigationTest, StepsBackAboveAPickerOnlyPop)
{
    auto login = presentLogin();
    login->didMoreProvidersClicked();
    loop.runFor(0.5);
    // Two screens: the grid and the provider list pushed over it. The navigation bar is hidden on
    // the grid and shown on the list, where it is checked again after the way back.
    ASSERT_EQ(login->viewControllers().size(), 2u);
    EXPECT_EQ(login->topViewController(), login->listViewController());
    EXPECT_FALSE(login->isNavigationBarHidden());
    login->didBackButtonClicked();
    loop.runFor(0.5);
    EXPECT_EQ(login->viewControllers().size(), 1u);
    EXPECT_TRUE(login->isNavigationBarHidden());

    login->didProviderClicked("Harbourline");
    loop.runFor(0.5);
    ASSERT_EQ(login->viewControllers().size(), 2u);
    login->didWebViewCloseButtonClicked();
    loop.runFor(0.5);
    EXPECT_EQ(login->viewControllers().size(), 1u);
    // The provider choice is the only thing heard; the list, the Back step and the closed page add
    // no entry. It reads "after click" because a choice on the grid queues a click event.
    EXPECT_EQ(presenter->heard, std::vector<std::string> { "setCableProvider Harbourline after click" });
    EXPECT_EQ(login->presentingViewController(), presenter);
}

TEST_F(LoginNavigationTest, AppleSSOGivesOneListRootAndTheNextAttemptStartsOnTheGrid)
{
    CRVNAuth::sharedAuth().setUsingAppleSSO(true);
    auto first = presentLogin();
    // Presenting uses the flag up. That is why the second attempt below, which does not touch the
    // flag, starts on the grid again.
    EXPECT_FALSE(CRVNAuth::sharedAuth().usingAppleSSO());
    ASSERT_EQ(first->viewControllers().size(), 1u);
    EXPECT_EQ(first->topViewController(), first->listViewController());
    EXPECT_FALSE(first->providerSelectorViewController());
    EXPECT_FALSE(first->isNavigationBarHidden());

    auto second = presentLogin();
    ASSERT_EQ(second->viewControllers().size(), 1u);
    EXPECT_EQ(second->topViewController(), second->providerSelectorViewController());
    EXPECT_TRUE(second->isNavigationBarHidden());
}

TEST_F(LoginNavigationTest, AChosenProviderGetsAnEmptyPageScreenThatEverySignInPageLoadsInto)
{
    auto login = presentLogin();
    login->didMoreProvidersClicked();
    loop.runFor(0.5);
    // Taken after the "more providers" click, so that click lies before this index and the loop
    // below sees only events caused by the choice itself.
    const size_t eventsBeforeTheChoice = QMTelemetryTracker::sharedManager().appEventsQueue().size();
    login->didListItemSelected("Harbourline");
    loop.runFor(0.5);
    // From the list: no click event, and the list stays beneath the page.
    EXPECT_EQ(presenter->heard, std::vector<std::string> { "setCableProvider Harbourline after click" }); // "more providers"
    const auto& queue = QMTelemetryTracker::sharedManager().appEventsQueue();
    for (size_t i = eventsBeforeTheChoice; i < queue.size(); ++i) {
        const auto event = queue[i]->toMutableDictionary().begin().value();
        EXPECT_NE(event.value("event_type", ""), QMTPageEvent::eventTypeForCode(QMTPageEventCodeClick).value_or("?")) << event.dump();
    }
    // Grid, list and page, in that order from the bottom.
    ASSERT_EQ(login->viewControllers().size(), 3u);
    auto browser = login->authViewController();
    ASSERT_TRUE(browser);
    EXPECT_EQ(login->topViewController(), browser);
    // The page screen is pushed as soon as a provider is chosen, before any address is known;
    // setUrl fills it later.
    EXPECT_FALSE(browser->url());
    EXPECT_FALSE(login->isNavigationBarHidden());

    login->setUrl(page("/one"));
    login->setUrl(page("/two"));
    // The second address replaces the first in the same screen. Pushing another one would make the
    // stack four deep and leave an old page under Back.
    EXPECT_EQ(login->authViewController(), browser);
    EXPECT_EQ(login->viewControllers().size(), 3u);
    EXPECT_EQ(browser->url(), page("/two"));
    EXPECT_EQ(login->url(), page("/two"));
}

TEST_F(LoginNavigationTest, ASignInPageWithNoProviderChosenIsTheOnlyScreen)
{
    // Both ways of making the login must end alike: without a chosen provider the page takes the
    // root's place, even where a grid was there before.
    for (bool withProviders : { true, false }) {
        SCOPED_TRACE(withProviders ? "made for the picker" : "made plainly");
        auto login = presentLogin(fnd::UserInterfaceIdiom::Phone, withProviders);
        login->setUrl(page());
        loop.runFor(0.5);
        ASSERT_EQ(login->viewControllers().size(), 1u);
        EXPECT_EQ(login->topViewController(), login->authViewController());
        EXPECT_EQ(login->authViewController()->url(), page());
    }
}

TEST_F(LoginNavigationTest, ALoadFailureAsksToRetryWhichGoesBackToThePicker)
{
    struct Case {
        const char* name;
        bool providerChosen;
    };
    // The second case is also made with providers, but setUrl without a choice replaces the grid,
    // so Retry has no picker to return to.
    for (const auto& c : { Case { "above the grid", true }, Case { "a lone page", false } }) {
        SCOPED_TRACE(c.name);
        auto login = presentLogin();
        if (c.providerChosen) {
            login->didProviderClicked("Harbourline");
            loop.runFor(0.5);
        }
        login->setUrl(page());
        loop.runFor(0.5);
        auto browser = login->authViewController();
        // The callback is called by hand, so the failure does not depend on the server or on a
        // real load.
        login->webViewControllerDidFailLoadWithError(*browser, fnd::Error("NSURLErrorDomain", -1001));
        loop.runFor(0.5);
        auto alert = ui::AlertView::visibleAlertView();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert, login->errorAlert());
        EXPECT_EQ(alert->title(), "Sign-in Error");
        EXPECT_EQ(alert->message(), "Sign-in not successful. Please try again.");
        EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "Cancel");
        EXPECT_EQ(alert->buttonTitleAtIndex(1), "Retry");
        ASSERT_TRUE(driver.tapViewWithText("Retry")) << driver.lastError();
        loop.runFor(0.5);
        EXPECT_EQ(login->viewControllers().size(), 1u);
        // Above the grid the stack goes from two screens to one and the page is gone, so both
        // sides are false. For the lone page the same browser stays on top, so both are true.
        EXPECT_EQ(login->topViewController() == browser, !c.providerChosen);
        EXPECT_EQ(login->presentingViewController(), presenter);
        // The failure itself reaches nobody.
        EXPECT_EQ(presenter->heard.size(), c.providerChosen ? 1u : 0u);
    }
}

TEST_F(LoginNavigationTest, TurnsWithTheDeviceOnlyOnTablets)
{
    for (auto idiom : { fnd::UserInterfaceIdiom::Phone, fnd::UserInterfaceIdiom::Pad }) {
        auto login = presentLogin(idiom);
        // The idiom is set on the shared device by show, before the login is made; the fixture's
        // TearDown sets it back to Phone.
        EXPECT_EQ(login->shouldAutorotate(), idiom == fnd::UserInterfaceIdiom::Pad);
    }
}

} // namespace
