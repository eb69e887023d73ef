/*
 * Runs the settings web page, the measurement opt-out page and the screen that hosts either of
 * them against a local HTTP server and a hand-stepped run loop. The first tests put a content
 * controller straight into a bare view. The later ones push the whole screen onto a navigation
 * controller and look at titles, insets, tracking, alerts and the way back. Network replies,
 * animations and deferred calls move on only when a test runs the loop, so the checks before and
 * after each run show what happens at once and what happens later. SDK calls are read back from a
 * shared recorder, which must be cleared before the calls of interest.
 */
#include "settings/CRVNSettingsWebviewController.h"
#include "settings/CRVNSettingsWebviewViewController.h"
#include "tracking/CRVNNielsenWebviewController.h"

#include "platform/foundation/ManualRunLoop.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/sdk/VideoMeasurementClient.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "tests/support/TestHttpServer.h"

#include "SettingsTestSupport.h"
#include "platform/net/URLError.h"
#include "platform/ui/AlertView.h"
#include "util/CRVNAlertViewManager.h"

#include <gtest/gtest.h>

namespace {

// The three links cover the close address, a command for the measurement client and an ordinary
// relative address. The div adds 632 to the body's default left margin of 8, so the content
// measures 640, exactly twice the 320 wide content view.
constexpr std::string_view kPage = "<html><head><title>Measurement</title></head><body>"
                                   "<a href=\"nielsen://close\">Close</a>"
                                   "<a href=\"nielsenappsdk://1\">Opt out</a>"
                                   "<a href=\"/more\">More</a>"
                                   "<div style=\"width: 632px; height: 10px\"></div></body></html>"; // 640 wide with the left margin

// Each test gets its own server, run loop and content view. Members are destroyed in reverse
// order, so the loop outlives the server and the view.
class SettingsWebviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The animation engine and the call recorder are shared by the whole process, so what an
        // earlier test left in them would show up in the lookups and call counts here.
        ui::AnimationEngine::shared().reset();
        sdk::SdkCallRecorder::shared().clear();
        // The measurement pages may be the first to make the measurement tracker, which keeps the
        // opt-out page it was made with.
        settingstest::useTheLocalOptOutPage();
        // Only /page and /more get a reply. The tests use /missing, which has none, as the load
        // that fails.
        server.reply("GET", "/page", qmtest::TestHttpReply::text(std::string(kPage), "text/html"));
        server.reply("GET", "/more", qmtest::TestHttpReply::text("<html><title>More</title></html>", "text/html"));
        // The width matters: 320 against the page's 640 gives the zoom scale of 0.5 checked below.
        contentView->setFrame({ 0, 0, 320, 480 });
    }

    void TearDown() override { ui::AnimationEngine::shared().reset(); }

    // Works for both content controllers because they share the constructor and the setup calls.
    // The content view is set first, and the layout pass at the end gives the web view its frame.
    // The run loop is not turned here, so the caller gets the page before its load has finished
    // and must run the loop to see the result.
    template<typename Page>
    std::shared_ptr<Page> open(const std::string& url)
    {
        auto page = std::make_shared<Page>(url);
        page->setContentView(contentView);
        page->loadContent();
        page->setupConstraints();
        contentView->layoutIfNeeded();
        return page;
    }

    // Collects the addresses offered to the measurement client from the shared recorder, leaving
    // out its other calls. The tests read back() as the latest offer, so the recorded order has to
    // be kept.
    std::vector<std::string> optOutCalls() const
    {
        std::vector<std::string> urls;
        for (const auto& call : sdk::SdkCallRecorder::shared().callsTo(sdk::VideoMeasurementClient::kService)) {
            if (call.call == "userOptOut")
                urls.push_back(call.arguments["url"]);
        }
        return urls;
    }

    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
    std::shared_ptr<ui::View> contentView = ui::View::create();
};

// Counts the close requests, so a test can tell a late call from a missing or repeated one.
class RecordingCloser : public CRVNNielsenWebviewControllerDelegate {
public:
    void closeNielsenWebview() override { ++closes; }
    int closes = 0;
};

// A delegate that does not answer the close request.
class SilentDelegate : public CRVNNielsenWebviewControllerDelegate { };

TEST_F(SettingsWebviewTest, ThePageFillsTheContentViewStaysHiddenUntilLoadedThenFadesInAtFitToWidth)
{
    auto page = open<CRVNSettingsWebviewController>(server.url("/page"));
    auto webview = page->webview();
    ASSERT_TRUE(webview);
    EXPECT_EQ(webview->superview(), contentView);
    EXPECT_EQ(webview->frame(), gfx::Rect(0, 0, 320, 480));
    EXPECT_TRUE(webview->scalesPageToFit());
    EXPECT_EQ(webview->delegate(), page);
    // The loop has not run yet, so this is the state before any reply: in place and laid out, but
    // transparent.
    EXPECT_EQ(webview->alpha(), 0);

    // Finishes the load without playing the fade to its end, which is why the animation can still
    // be found below.
    ASSERT_TRUE(loop.runUntilIdle());
    EXPECT_EQ(webview->scrollView()->contentSize().width, 640); // the page's own width
    EXPECT_EQ(webview->pageTitle(), "Measurement");
    const auto& scroll = *webview->scrollView();
    // The fit is view width over content width, 320 / 640 = 0.5. Minimum, maximum and current
    // scale are all equal, so the page cannot be zoomed away from it.
    EXPECT_DOUBLE_EQ(scroll.minimumZoomScale(), 0.5);
    EXPECT_DOUBLE_EQ(scroll.maximumZoomScale(), 0.5);
    EXPECT_DOUBLE_EQ(scroll.zoomScale(), 0.5);

    auto fade = ui::AnimationEngine::shared().animationForKey(webview.get(), CRVNSettingsWebviewController::kWebViewFadeAnimationKey);
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade, page->webViewFadeAnimation());
    EXPECT_DOUBLE_EQ(page->webViewFadeAnimation()->duration(), 0.15);
    // Runs the clock for exactly the fade's duration, so the alpha must have reached its end value
    // and not merely be close to it.
    loop.runFor(0.15);
    EXPECT_DOUBLE_EQ(webview->alpha(), 1.0);
}

TEST_F(SettingsWebviewTest, AFailedLoadLeavesThePageTransparent)
{
    auto page = open<CRVNSettingsWebviewController>(server.url("/missing"));
    ASSERT_TRUE(loop.runUntilIdle());
    // One second is far longer than the 0.15 second fade, so a fade started by mistake would have
    // made the page visible by now.
    loop.runFor(1.0);
    EXPECT_EQ(page->webview()->alpha(), 0);
    EXPECT_FALSE(ui::AnimationEngine::shared().animationForKey(page->webview().get(),
        CRVNSettingsWebviewController::kWebViewFadeAnimationKey));
}

TEST_F(SettingsWebviewTest, TheOptOutPageHandsEveryAddressToTheMeasurementClientAndClosesOnItsCloseAddress)
{
    auto page = open<CRVNNielsenWebviewController>(server.url("/page"));
    auto closer = std::make_shared<RecordingCloser>();
    page->setDelegate(closer);
    ASSERT_TRUE(loop.runUntilIdle());
    auto webview = page->webview();
    EXPECT_EQ(webview->delegate(), page);
    // The page's own first address goes to the client as well, not just the links tapped later.
    // The client does not take it, so it loads.
    EXPECT_EQ(optOutCalls(), (std::vector<std::string> { server.url("/page") }));

    // A command the client takes is not loaded.
    ASSERT_TRUE(webview->tapLink("nielsenappsdk://1"));
    EXPECT_FALSE(webview->isLoading());
    EXPECT_EQ(optOutCalls().back(), "nielsenappsdk://1");

    // The close address is neither loaded nor offered to the client; the delegate hears of it on
    // the next turn of the run loop.
    ASSERT_TRUE(webview->tapLink("nielsen://close"));
    // Checked before the loop turns: the tap has been refused as a load, yet the delegate has
    // heard nothing.
    EXPECT_FALSE(webview->isLoading());
    EXPECT_EQ(closer->closes, 0);
    // Zero seconds lets work that is already due run without moving the clock on, which is enough
    // for the deferred close.
    loop.runFor(0.0);
    EXPECT_EQ(closer->closes, 1);
    // Still two, the page and the command, which shows that the close address was kept from the
    // client.
    EXPECT_EQ(optOutCalls().size(), 2u);

    // Any other address is loaded when the client does not take it.
    ASSERT_TRUE(webview->tapLink("/more"));
    ASSERT_TRUE(loop.runUntilIdle());
    EXPECT_EQ(webview->pageTitle(), "More");
    // The link is written as /more, but the client is offered the full address, resolved against
    // the page.
    EXPECT_EQ(optOutCalls().back(), server.url("/more"));

    // A delegate without the close operation, or none, makes the close request do nothing.
    auto silent = std::make_shared<SilentDelegate>();
    page->setDelegate(silent);
    // Called directly, so it does not depend on a link or a turn of the loop. The silent delegate
    // overrides nothing and gets the base class's close.
    page->closeWebView();
    page->setDelegate({});
    page->closeWebView();
    EXPECT_EQ(closer->closes, 1);
}

TEST_F(SettingsWebviewTest, TheMeasurementScreenUsesTheOptOutPageAndItsCloseGoesBackLikeTheBackItem)
{
    // The two rows take different ways back, the bar's back item and the page's close address, and
    // must end on the same root screen.
    struct Case {
        const char* name;
        bool isNielsen;
        bool closeThroughPage;
    };
    const Case cases[] = {
        { "back item", false, false },
        { "opt-out page close", true, true },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto root = std::make_shared<ui::ViewController>();
        auto navigation = ui::NavigationController::create(root);
        auto window = ui::Window::create();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();

        auto screen = std::make_shared<CRVNSettingsWebviewViewController>(server.url("/page"), "ABOUT NIELSEN MEASUREMENTS");
        // Set before the push, because the content controller looked up after the push must
        // already be of the matching kind.
        screen->setIsNielsen(row.isNielsen);
        navigation->pushViewController(screen, false);
        ASSERT_EQ(navigation->topViewController(), screen);
        EXPECT_EQ(screen->navigationItem().title(), "ABOUT NIELSEN MEASUREMENTS");
        ASSERT_TRUE(screen->navigationItem().rightBarButtonItem());
        EXPECT_GE(screen->navigationItem().rightBarButtonItem()->customView()->bounds().width(),
            CRVNSettingsWebviewViewController::kTitleBalanceExtraWidth);

        // The cast gives null for the plain settings page, so the comparison below checks both
        // rows: an opt-out page where one is wanted and none where it is not.
        auto page = std::dynamic_pointer_cast<CRVNNielsenWebviewController>(screen->settingsWebviewController());
        EXPECT_EQ(page != nullptr, row.isNielsen);
        EXPECT_EQ(screen->settingsWebviewController()->url(), server.url("/page"));
        EXPECT_EQ(screen->settingsWebviewController()->contentView(), screen->view());

        if (row.closeThroughPage) {
            // The screen is itself the delegate of its opt-out page, so a close request from the
            // page reaches the code that leaves the screen.
            EXPECT_EQ(page->delegate(), screen);
            net::HttpRequest close;
            close.url = "nielsen://close";
            // Asks the page directly, as the web view would for a tapped link. False means the
            // address is not to be loaded; the close follows on the next turn of the loop.
            EXPECT_FALSE(page->webViewShouldStartLoadWithRequest(*page->webview(), close, ui::WebViewNavigationType::LinkClicked));
            loop.runFor(0.0);
        } else {
            ui::TestDriver driver;
            ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("settings-back")) << driver.lastError();
        }
        // Gives the pop time to finish before the top screen is read.
        loop.runFor(0.5);
        EXPECT_EQ(navigation->topViewController(), root);
        // Lets go of this row's page and screen and drains the loop while the window and the
        // navigation controller still exist, so nothing pending runs into the next row.
        page.reset();
        screen.reset();
        loop.runUntilIdle();
    }
}

// Pushed under the settings bar, the page starts below the bar, and so does every page it goes to;
// it scrolls under the bar from there.
TEST_F(SettingsWebviewTest, APushedPageStartsBelowTheBarItScrollsUnder)
{
    auto navigation = ui::NavigationController::create(std::make_shared<ui::ViewController>());
    auto window = ui::Window::create();
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    auto screen = std::make_shared<CRVNSettingsWebviewViewController>(server.url("/page"), "PRIVACY POLICY");
    navigation->pushViewController(screen, false);
    window->layoutIfNeeded();
    ASSERT_TRUE(loop.runUntilIdle());
    auto webview = screen->settingsWebviewController()->webview();
    const auto& scroll = *webview->scrollView();
    EXPECT_EQ(webview->frame(), screen->view()->bounds()); // the web view still fills the screen
    // The bar's room is made by the scroll view's inset and not by a smaller frame. At an offset
    // of minus the bar's height, the top of the content sits just under the bar.
    EXPECT_DOUBLE_EQ(scroll.contentInset().top, ui::NavigationBar::kHeight);
    EXPECT_DOUBLE_EQ(scroll.contentOffset().y, -ui::NavigationBar::kHeight);

    net::HttpRequest more;
    more.url = server.url("/more");
    // A second load in the same web view, to show that the start position is set for each page and
    // not only for the first.
    webview->loadRequest(more);
    ASSERT_TRUE(loop.runUntilIdle());
    EXPECT_EQ(webview->pageTitle(), "More");
    EXPECT_DOUBLE_EQ(scroll.contentOffset().y, -ui::NavigationBar::kHeight);
}

// Each page names itself by the first match: the measurement page by isNielsen whatever its
// address, then the legal pages by their whole addresses; the tracking bus hears every page's
// screen code, web analytics and telemetry only the settings pages'.
TEST_F(SettingsWebviewTest, EachPageIdentifiesItselfAndOnlyTheSettingsPagesReportAPageView)
{
    auto& configuration = CRVNConfiguration::sharedConfiguration();
    // The legal pages are recognized by comparing addresses with the configuration, so these must
    // be set before any page is identified. The server's address is known only at run time.
    configuration.setPrivacyPolicyURL(server.url("/privacy"));
    configuration.setTermsOfUseURL(server.url("/terms"));
    configuration.setAdChoicesURL(server.url("/choices"));
    for (const char* path : { "/privacy", "/terms", "/choices", "/site" })
        server.reply("GET", path, qmtest::TestHttpReply::text("<html><title>page</title></html>", "text/html"));
    struct Case {
        bool isNielsen;
        const char* path;
        const char* module; // nothing: no settings page
        int screen;
    };
    // The first two rows share an address: with isNielsen it is aboutNielsen, 17, and without it
    // privacyPolicy, 14. The last row shows that a query added to a known address stops the match.
    const Case cases[] = {
        { true, "/privacy", "aboutNielsen", 17 },
        { false, "/privacy", "privacyPolicy", 14 },
        { false, "/terms", "termsOfUse", 15 },
        { false, "/choices", "adChoices", 16 },
        { false, "/site", nullptr, 0 },
        { false, "/privacy?again", nullptr, 0 }, // whole addresses only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.isNielsen ? " (measurement page)" : ""));
        const auto page = CRVNSettingsWebviewViewController::identifyPage(c.isNielsen, server.url(c.path));
        // A missing module name is turned into an empty string on both sides, so one comparison
        // serves the rows with and without a module.
        EXPECT_EQ(page.moduleName ? std::string(*page.moduleName) : "", c.module ? c.module : "");
        EXPECT_EQ(static_cast<int>(page.appScreen), c.screen);

        auto navigation = ui::NavigationController::create(std::make_shared<ui::ViewController>());
        auto window = ui::Window::create();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        sdk::SdkCallRecorder::shared().clear();
        // Made after the window is shown and before the screen is pushed, so the screen codes it
        // gathers belong to this row's page.
        settingstest::SettingsTracking tracking;
        auto screen = std::make_shared<CRVNSettingsWebviewViewController>(server.url(c.path), "TITLE");
        screen->setIsNielsen(c.isNielsen);
        navigation->pushViewController(screen, false);
        loop.runUntilIdle();
        loop.runFor(0.5);
        // Exactly one code for each row, including the 0 of a page that matches nothing.
        EXPECT_EQ(tracking.screens, std::vector<int> { c.screen });
        const auto events = tracking.pageEvents();
        const auto states = settingstest::SettingsTracking::webPageStates();
        if (!c.module) {
            EXPECT_TRUE(events.empty());
            EXPECT_TRUE(states.empty());
        } else {
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0]["event_type"], "page_view");
            EXPECT_EQ(events[0]["page_name"], QMTelemetryTracker::pageNameForGenericPage(std::string(c.module)));
            EXPECT_EQ(events[0]["site_section_level2"], "crv:settings");
            // The third level is the second with the module added, for example
            // crv:settings:termsOfUse.
            EXPECT_EQ(events[0]["site_section_level3"], std::string("crv:settings:") + c.module);
            ASSERT_EQ(states.size(), 1u);
            EXPECT_NE(states[0].find(c.module), std::string::npos) << states[0];
        }
        EXPECT_TRUE(settingstest::SettingsTracking::productPageViews().empty());
        // The row's screen and window go before the next row starts, and the loop runs on so that
        // their remaining work cannot be counted there.
        screen.reset();
        window.reset();
        loop.runUntilIdle();
        loop.runFor(0.5);
    }
}

// A page that fails to load asks, with the shared connection-failure alert, to try again or go back:
// Retry loads the page afresh, Cancel leaves the screen. A cancelled load is no failure.
TEST_F(SettingsWebviewTest, AFailedPageOffersRetryAndCancelAndACancelledLoadIsNoFailure)
{
    auto navigation = ui::NavigationController::create(std::make_shared<ui::ViewController>());
    auto window = ui::Window::create();
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    ui::TestDriver driver;

    // The server has no reply for /later yet, so the first load fails and brings up the alert.
    auto screen = std::make_shared<CRVNSettingsWebviewViewController>(server.url("/later"), "TERMS OF USE");
    navigation->pushViewController(screen, false);
    loop.runUntilIdle();
    loop.runFor(0.5);
    auto alert = ui::AlertView::visibleAlertView();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), kConnectionFailureAlertTitle);
    EXPECT_EQ(screen->settingsWebviewController()->webview()->alpha(), 0);

    // The reply is added while the alert is up, so Retry can succeed only by asking the server
    // again.
    server.reply("GET", "/later", qmtest::TestHttpReply::text("<html><title>Later</title></html>", "text/html"));
    ASSERT_TRUE(driver.chooseAlertButton("Retry")) << driver.lastError();
    loop.runUntilIdle();
    loop.runFor(1.0);
    EXPECT_FALSE(ui::AlertView::visibleAlertView());
    EXPECT_EQ(screen->settingsWebviewController()->webview()->pageTitle(), "Later");
    EXPECT_EQ(screen->settingsWebviewController()->webview()->alpha(), 1);
    EXPECT_EQ(navigation->topViewController(), screen);

    // Pushed on top of the screen that has just recovered, so Cancel must lead back to that screen
    // and not to the root.
    auto failing = std::make_shared<CRVNSettingsWebviewViewController>(server.url("/missing"), "AD CHOICES");
    navigation->pushViewController(failing, false);
    loop.runUntilIdle();
    loop.runFor(0.5);
    ASSERT_TRUE(ui::AlertView::visibleAlertView());
    ASSERT_TRUE(driver.chooseAlertButton("Cancel")) << driver.lastError();
    loop.runUntilIdle();
    loop.runFor(1.0);
    EXPECT_EQ(navigation->topViewController(), screen);

    // The content controller tells its handler of failures, but not of cancelled loads.
    int failures = 0;
    auto page = screen->settingsWebviewController();
    page->setLoadFailureHandler([&](const fnd::Error&) { ++failures; });
    // The errors are handed straight to the delegate method, so no server is involved. The
    // cancelled one leaves the count at 0 and the timeout brings it to 1.
    page->webViewDidFailLoadWithError(*page->webview(), fnd::Error(fnd::kURLErrorDomain, net::kURLErrorCancelled));
    EXPECT_EQ(failures, 0);
    page->webViewDidFailLoadWithError(*page->webview(), fnd::Error(fnd::kURLErrorDomain, net::kURLErrorTimedOut));
    EXPECT_EQ(failures, 1);
}

} // namespace
