/*
 * Drives the in-app web browser screen against a local HTTP server on a manually advanced run
 * loop, covering loading, retries, failure reports, the progress bar, history, drawing and
 * closing. A recording delegate turns its callbacks into strings in one ordered list, so a test
 * can compare what was told and in what order. A typical test registers replies, hands over an
 * address, puts the browser in a window with show(), and calls settle() to run the loop until the
 * web view is idle. The device idiom and the application object are shared by the whole process,
 * so the fixture resets them around each test.
 */
#include "home/CRVNWebViewController.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/net/URLError.h"
#include "platform/ui/Application.h"
#include "platform/ui/DisplayInput.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "player_screens/CRVNRotationHandler.h"
#include "support/SnapshotTesting.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <set>

namespace {

// Its events read "close", "should <address>" and "failed <code>", in order of arrival. The answer
// of shouldRedirectURL also steers the browser: false keeps the address from being fetched.
class RecordingBrowserDelegate : public CRVNWebViewControllerDelegate {
public:
    void didWebViewCloseButtonClicked() override
    {
        events.push_back("close");
        // Read inside the callback, because the close test must know the state at the moment of
        // the call; reading it later could not show that the turn came first.
        maskAtClose = CRVNRotationHandler::sharedHandler().allowedInterfaceOrientation();
        orientationAtClose = ui::Application::sharedApplication().deviceOrientation();
    }
    bool shouldRedirectURL(const net::HttpRequest& request) override
    {
        events.push_back("should " + request.url);
        // An address containing "blocked" is refused: /blocked gives false, /help gives true.
        return request.url.find("blocked") == std::string::npos;
    }
    void webViewControllerDidFailLoadWithError(CRVNWebViewController&, const fnd::Error& error) override
    {
        events.push_back("failed " + std::to_string(error.code));
    }
    bool answers(CRVNWebViewControllerDelegateOperation operation) const override { return answered.contains(operation); }

    // The optional calls this delegate claims to handle. A test empties the set to check that
    // failures are then withheld. Closing is not listed, yet the close test expects that call.
    std::set<CRVNWebViewControllerDelegateOperation> answered { CRVNWebViewControllerDelegateOperation::ShouldRedirectURL,
        CRVNWebViewControllerDelegateOperation::DidFailLoadWithError };
    std::vector<std::string> events;
    uint32_t maskAtClose = 0;
    ui::DeviceOrientation orientationAtClose = ui::DeviceOrientation::Unknown;
};

class WebViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::Application::sharedApplication().reset();
        server.reply("GET", "/help", qmtest::TestHttpReply::text("<html><body>Help</body></html>", "text/html"));
        server.reply("GET", "/blocked", qmtest::TestHttpReply::text("<html><body>No</body></html>", "text/html"));
        browser->setDelegate(delegate);
    }
    void TearDown() override
    {
        // Tests that switch to the tablet would otherwise hand that idiom to the next test in the
        // process.
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
        ui::Application::sharedApplication().reset();
    }
    // Sets the idiom before the window and the browser's view come into use, so both match it. The
    // 0.1 s that pass here count in tests with timed replies.
    void show(fnd::UserInterfaceIdiom idiom = fnd::UserInterfaceIdiom::Phone)
    {
        fnd::Device::currentDevice().setUserInterfaceIdiom(idiom);
        window = ui::Window::create(idiom == fnd::UserInterfaceIdiom::Pad ? gfx::Rect { 0, 0, 1024, 768 } : gfx::Rect { 0, 0, 375, 667 });
        window->setRootViewController(ui::NavigationController::create(browser));
        window->makeKeyAndVisible();
        loop.runFor(0.1);
    }
    // Returns at once when nothing is loading, so it is called after the step that starts a load.
    void settle()
    {
        loop.runUntil([&] { return !browser->webView()->isLoading(); });
    }

    // Declared first and so destroyed last: the server, the window and the browser go while the
    // loop still exists.
    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<CRVNWebViewController> browser = CRVNWebViewController::create();
    std::shared_ptr<RecordingBrowserDelegate> delegate = std::make_shared<RecordingBrowserDelegate>();
    ui::TestDriver driver;
};

} // namespace

TEST_F(WebViewControllerTest, AnAddressGivenBeforeTheViewLoadsIsLoadedWhenItDoesAfterTheRedirectCheck)
{
    browser->loadURL(server.url("/help"));
    // The address is just kept until the view loads; a request at this point would mean the fetch
    // began too early.
    EXPECT_EQ(server.requestCount(), 0u);
    show();
    settle();
    // The whole list is compared, so a second check or a failure report would break this too.
    EXPECT_EQ(delegate->events, std::vector<std::string> { "should " + server.url("/help") });
    EXPECT_NE(browser->webView()->html().find("Help"), std::string::npos);

    // A refused address is not fetched, and nothing is reported.
    const auto before = server.requestCount();
    browser->loadURL(server.url("/blocked"));
    settle();
    EXPECT_EQ(server.requestCount(), before);
    // Shows that the delegate was asked, so the missing request comes from its refusal and not
    // from a dropped address.
    EXPECT_EQ(delegate->events.back(), "should " + server.url("/blocked"));
}

// Three connections are lost: /link, then /page twice. The first two losses each lead to a reload
// of the address given to loadURL, not of the link, and stay unreported. The third finds the count
// at 2 and goes to the delegate.
TEST_F(WebViewControllerTest, ALostConnectionReloadsTheGivenAddressTwiceThenReachesTheDelegate)
{
    // The given page answers once, then drops every connection; so does the link followed from it.
    qmtest::TestHttpReply dropped = qmtest::TestHttpReply::text(std::string(400, 'x'), "text/html");
    dropped.cutAfter = 0;
    server.setFallback([dropped, pageRequests = std::make_shared<std::atomic<int>>(0)](const qmtest::TestHttpRequest& request) {
        // The path is tested first, so /link does not use up the count. The first /page sees 0 and
        // gets the page; later ones see 1 or more and are dropped. The counter is shared, so
        // copies of the handler count together.
        if (request.path == "/page" && (*pageRequests)++ == 0)
            return qmtest::TestHttpReply::text("<html><body><a href=\"/link\">Next</a></body></html>", "text/html");
        return dropped;
    });
    browser->loadURL(server.url("/page"));
    show();
    settle();
    delegate->events.clear();

    ASSERT_TRUE(browser->webView()->tapLink("/link"));
    // Waits for the report itself, since the web view could look idle between a lost connection
    // and its reload.
    loop.runUntil([&] { return !delegate->events.empty() && delegate->events.back().starts_with("failed"); });
    settle();
    std::vector<std::string> paths;
    for (const auto& request : server.requests())
        paths.push_back(request.path);
    EXPECT_EQ(paths, (std::vector<std::string> { "/page", "/link", "/page", "/page" }));
    EXPECT_EQ(browser->retryCount(), 2);
    EXPECT_EQ(browser->currentURL(), server.url("/page"));
    EXPECT_EQ(delegate->events.back(), "failed " + std::to_string(net::kURLErrorNetworkConnectionLost));
    EXPECT_EQ(std::count_if(delegate->events.begin(), delegate->events.end(), [](const std::string& e) { return e.starts_with("failed"); }), 1);
    // The bar was refreshed after the reported failure: idle look.
    EXPECT_EQ(browser->refreshButton()->displayedImageName(), std::string(CRVNWebViewController::kReloadImageName));
    EXPECT_FLOAT_EQ(browser->webViewLoadingProgress(), 1.0f);

    // A new address starts the count again.
    browser->loadURL(server.url("/help"));
    // Checked before the loop runs: loadURL itself clears the count, not the end of the load.
    EXPECT_EQ(browser->retryCount(), 0);
    settle();
}

TEST_F(WebViewControllerTest, FailuresOtherThanALostConnection)
{
    server.reply("GET", "/missing", qmtest::TestHttpReply::text("<html><body>Gone</body></html>", "text/html", 404));
    browser->loadURL(server.url("/help"));
    show();
    settle();

    // One way to fail and its two separate outcomes: a report to the delegate and a refresh of the
    // bar.
    struct Case {
        const char* name;
        std::function<void()> fail;
        bool reported;
        bool refreshed;
    };
    // The first three call the failure callback directly on an idle browser. The last goes through
    // the server, so a 404 answer is shown to count as a failure although the connection worked.
    const std::vector<Case> cases {
        { "WebKit's interrupted frame load", [&] { browser->webViewDidFailLoadWithError(*browser->webView(), fnd::Error(kWebKitErrorDomain, kWebKitErrorFrameLoadInterrupted)); }, false, false },
        { "a cancelled load", [&] { browser->webViewDidFailLoadWithError(*browser->webView(), fnd::Error(fnd::kURLErrorDomain, net::kURLErrorCancelled)); }, false, true },
        { "a timeout", [&] { browser->webViewDidFailLoadWithError(*browser->webView(), fnd::Error(fnd::kURLErrorDomain, net::kURLErrorTimedOut)); }, true, true },
        { "a page answered 404", [&] { browser->loadURL(server.url("/missing")); settle(); }, true, true },
    };
    for (const auto& failure : cases) {
        SCOPED_TRACE(failure.name);
        delegate->events.clear();
        const auto timerBefore = browser->webViewTimer();
        failure.fail();
        // Searches for a report instead of comparing the list, because the 404 case also records
        // its "should" event.
        const bool reported = std::any_of(delegate->events.begin(), delegate->events.end(), [](const std::string& e) { return e.starts_with("failed"); });
        EXPECT_EQ(reported, failure.reported);
        // Every refresh in the idle state schedules a fresh hide timer.
        EXPECT_EQ(browser->webViewTimer() != timerBefore, failure.refreshed);
    }
    // The failed page left the page shown as it was.
    EXPECT_NE(browser->webView()->html().find("Help"), std::string::npos);

    // A delegate that does not answer the failure hears none.
    delegate->answered.clear();
    delegate->events.clear();
    // The same error was reported in the loop above, so the silence here comes from the emptied
    // set.
    browser->webViewDidFailLoadWithError(*browser->webView(), fnd::Error(fnd::kURLErrorDomain, net::kURLErrorTimedOut));
    EXPECT_TRUE(delegate->events.empty());
}

TEST_F(WebViewControllerTest, TheProgressBarAndTheStopReloadButtonFollowTheLoad)
{
    qmtest::TestHttpReply slow = qmtest::TestHttpReply::text("<html><body>Slow</body></html>", "text/html");
    // Longer than the 0.1 s that show() runs, so the load is still going when the checks after it
    // look.
    slow.delay = std::chrono::milliseconds(200);
    server.reply("GET", "/slow", slow);
    qmtest::TestHttpReply hanging;
    // Keeps a load open for as long as the test needs, so that its end cannot start a new hide
    // timer.
    hanging.neverAnswers = true;
    server.reply("GET", "/hang", hanging);
    const std::string stopImage(CRVNWebViewController::kStopImageName);
    const std::string reloadImage(CRVNWebViewController::kReloadImageName);

    browser->loadURL(server.url("/slow"));
    show();
    ASSERT_TRUE(browser->webView()->isLoading());
    const auto& bar = browser->webViewLoadingProgressBar();
    // The bar stands at 0.9 while the answer is awaited and reaches 1.0 when the load ends.
    EXPECT_FLOAT_EQ(bar->progress(), 0.9f);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(browser->refreshButton()->displayedImageName(), stopImage);
    settle();
    EXPECT_FLOAT_EQ(bar->progress(), 1.0f);
    EXPECT_EQ(browser->refreshButton()->displayedImageName(), reloadImage);
    // The two steps straddle the one-second delay: still shown at 0.99 s after the load, hidden at
    // 1.01 s.
    loop.runFor(0.99);
    EXPECT_FALSE(bar->isHidden());
    loop.runFor(0.02);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_FLOAT_EQ(bar->progress(), 0.0f);

    // A load started before the bar hides invalidates the pending timer.
    browser->loadURL(server.url("/slow"));
    settle();
    // 0.5 s here and 0.6 s below make 1.1 s since the first load ended. A timer left running would
    // fire at 1.0 s and hide the bar during the second load.
    loop.runFor(0.5);
    browser->loadURL(server.url("/hang"));
    loop.runFor(0.6);
    ASSERT_TRUE(browser->webView()->isLoading());
    EXPECT_FALSE(bar->isHidden());
    EXPECT_FLOAT_EQ(bar->progress(), 0.9f);

    // Stop/reload during a load stops it, quietly, and turns to the reload look.
    delegate->events.clear();
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("webViewControllerRefresh")) << driver.lastError();
    // Lets the work queued by the stop run first, so that a late failure report would be seen
    // below.
    loop.runUntilIdle();
    EXPECT_FALSE(browser->webView()->isLoading());
    EXPECT_EQ(browser->refreshButton()->displayedImageName(), reloadImage);
    EXPECT_TRUE(delegate->events.empty());
    // And when idle it reloads the page.
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("webViewControllerRefresh")) << driver.lastError();
    EXPECT_TRUE(browser->webView()->isLoading());
    EXPECT_EQ(browser->refreshButton()->displayedImageName(), stopImage);
    ASSERT_FALSE(delegate->events.empty());
    EXPECT_TRUE(delegate->events.back().starts_with("should ")) << delegate->events.back();
}

TEST_F(WebViewControllerTest, BackAndForwardFollowTheHistory)
{
    server.reply("GET", "/first", qmtest::TestHttpReply::text("<html><body><a href=\"/help\">Help</a></body></html>", "text/html"));
    browser->loadURL(server.url("/first"));
    show();
    settle();
    const auto& back = browser->backButton();
    const auto& forward = browser->forwardButton();
    EXPECT_FALSE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());
    // The picture changes with the enabled state: grey when there is nowhere to go, coloured
    // otherwise.
    EXPECT_EQ(back->displayedImageName(), "ui-icon-back-grey");

    ASSERT_TRUE(browser->webView()->tapLink("/help"));
    settle();
    EXPECT_TRUE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());
    EXPECT_EQ(back->displayedImageName(), "ui-icon-back-color");

    ASSERT_TRUE(driver.tapView(*back)) << driver.lastError();
    settle();
    EXPECT_EQ(browser->webView()->currentURL(), server.url("/first"));
    EXPECT_FALSE(back->isEnabled());
    EXPECT_TRUE(forward->isEnabled());
    ASSERT_TRUE(driver.tapView(*forward)) << driver.lastError();
    settle();
    EXPECT_EQ(browser->webView()->currentURL(), server.url("/help"));
    // The browser's own address follows links and history that load, not just loadURL. In the
    // lost-connection test it stays at /page, as /link never loaded.
    EXPECT_EQ(browser->currentURL(), server.url("/help"));
}

TEST_F(WebViewControllerTest, SnapshotsOfALocalPage)
{
    server.reply("GET", "/page", qmtest::TestHttpReply::text(
        "<html><body style=\"font-family: sans-serif; margin: 16px\"><h1>Quillmere</h1>"
        "<p>An outside page shown inside the application.</p><a href=\"/help\">Help</a></body></html>", "text/html"));
    for (auto [idiom, reference] : { std::pair { fnd::UserInterfaceIdiom::Phone, "tests/home/snapshots/web-browser-375x667.png" },
             std::pair { fnd::UserInterfaceIdiom::Pad, "tests/home/snapshots/web-browser-1024x768.png" } }) {
        SCOPED_TRACE(reference);
        // A new browser carries no view, history or pending timer over from the other size.
        browser = CRVNWebViewController::create();
        browser->setDelegate(delegate);
        browser->loadURL(server.url("/page"));
        show(idiom);
        settle();
        // The bar hides 1.0 s after the load: drawn while it is still full, and the animations done.
        loop.runFor(0.5);
        qmtest::expectMatchesReferenceSnapshot(*ui::ViewRenderer::imageOfView(*window, 1), reference);
    }
}

// A click of the window's pointer on a link follows the link drawn under it: the two links lie one
// over the other, each in a colour of its own, and each is clicked in the middle of where the window
// shows it.
TEST_F(WebViewControllerTest, AClickOfThePointerFollowsTheLinkDrawnUnderIt)
{
    // Both links lead to /help and differ in the query, so the final address tells which was hit.
    // Each is 40 points high, so a click 40 points off would land on the other or miss.
    server.reply("GET", "/provider", qmtest::TestHttpReply::text(
        "<html><body style=\"margin: 0\">"
        "<a href=\"/help?signin\" style=\"display: block; height: 40px; background: #ff0000\">Sign in</a>"
        "<a href=\"/help?cancel\" style=\"display: block; height: 40px; background: #0000ff\">Cancel</a>"
        "</body></html>", "text/html"));
    for (auto idiom : { fnd::UserInterfaceIdiom::Phone, fnd::UserInterfaceIdiom::Pad }) {
        for (const auto& [colour, query] : { std::pair { gfx::Color::rgba(1, 0, 0), "signin" }, std::pair { gfx::Color::rgba(0, 0, 1), "cancel" } }) {
            SCOPED_TRACE(query);
            browser = CRVNWebViewController::create();
            browser->setDelegate(delegate);
            browser->loadURL(server.url("/provider"));
            show(idiom);
            settle();
            loop.runFor(0.5);
            // Where the window shows the link: the rows of its colour at the page's left.
            auto image = ui::ViewRenderer::imageOfView(*window, 1);
            // Stays -1 if the colour is never met. Column 200 lies inside both window widths, 375
            // and 1024, and at scale 1 a pixel row is also a pointer coordinate.
            int first = -1, last = -1;
            for (int y = 0; y < image->pixelHeight(); ++y) {
                const gfx::Color seen = image->pixelAt(200, y);
                // The tolerance of 0.05 in each channel allows for rounding in drawing while
                // keeping red and blue apart.
                if (std::abs(seen.red - colour.red) < 0.05 && std::abs(seen.green - colour.green) < 0.05 && std::abs(seen.blue - colour.blue) < 0.05) {
                    first = first < 0 ? y : first;
                    last = y;
                }
            }
            ASSERT_GE(first, 0) << "the link is not drawn";
            ui::DisplayInput pointer(1);
            // Row last belongs to the link, so its lower edge is last + 1. Rows 100 to 139 give
            // 240 / 2.0 = 120, the true middle.
            const gfx::Point middle { 200, (first + last + 1) / 2.0 };
            pointer.buttonPressed(middle);
            loop.runFor(0.1);
            pointer.buttonReleased(middle);
            settle();
            EXPECT_EQ(browser->webView()->currentURL(), server.url(std::string("/help?") + query));
            // The old window goes before the next round makes its own, so one window receives the
            // pointer.
            window.reset();
            ui::Application::sharedApplication().reset();
        }
    }
}

TEST_F(WebViewControllerTest, CloseStopsTurnsPhonesToPortraitThenTellsTheDelegate)
{
    for (auto idiom : { fnd::UserInterfaceIdiom::Phone, fnd::UserInterfaceIdiom::Pad }) {
        show(idiom);
        delegate->events.clear();
        // Starts from the widest mask and a landscape device, so a portrait reading on the phone
        // can come just from closing. On the tablet both values must pass through unchanged.
        CRVNRotationHandler::sharedHandler().allowAnyOrientation();
        ui::Application::sharedApplication().setDeviceOrientation(ui::DeviceOrientation::LandscapeRight);
        ASSERT_TRUE(driver.tapViewWithText("CLOSE")) << driver.lastError();
        EXPECT_EQ(delegate->events, std::vector<std::string> { "close" });
        const bool phone = idiom == fnd::UserInterfaceIdiom::Phone;
        EXPECT_EQ(delegate->maskAtClose, phone ? ui::InterfaceOrientationMaskPortrait : ui::InterfaceOrientationMaskAllButUpsideDown);
        EXPECT_EQ(delegate->orientationAtClose, phone ? ui::DeviceOrientation::Portrait : ui::DeviceOrientation::LandscapeRight);
        EXPECT_FALSE(browser->webView()->isLoading());
    }
}
