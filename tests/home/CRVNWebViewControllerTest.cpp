#include "home/CRVNWebViewController.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/net/URLError.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "player_screens/CRVNRotationHandler.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <set>

namespace {

class RecordingBrowserDelegate : public CRVNWebViewControllerDelegate {
public:
    void didWebViewCloseButtonClicked() override
    {
        events.push_back("close");
        maskAtClose = CRVNRotationHandler::sharedHandler().allowedInterfaceOrientation();
        orientationAtClose = ui::Application::sharedApplication().deviceOrientation();
    }
    bool shouldRedirectURL(const net::HttpRequest& request) override
    {
        events.push_back("should " + request.url);
        return request.url.find("blocked") == std::string::npos;
    }
    void webViewControllerDidFailLoadWithError(CRVNWebViewController&, const fnd::Error& error) override
    {
        events.push_back("failed " + std::to_string(error.code));
    }
    bool answers(CRVNWebViewControllerDelegateOperation operation) const override { return answered.contains(operation); }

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
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
        ui::Application::sharedApplication().reset();
    }
    void show(fnd::UserInterfaceIdiom idiom = fnd::UserInterfaceIdiom::Phone)
    {
        fnd::Device::currentDevice().setUserInterfaceIdiom(idiom);
        window = ui::Window::create(idiom == fnd::UserInterfaceIdiom::Pad ? gfx::Rect { 0, 0, 1024, 768 } : gfx::Rect { 0, 0, 375, 667 });
        window->setRootViewController(ui::NavigationController::create(browser));
        window->makeKeyAndVisible();
        loop.runFor(0.1);
    }
    void settle()
    {
        loop.runUntil([&] { return !browser->webView()->isLoading(); });
    }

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
    EXPECT_EQ(server.requestCount(), 0u);
    show();
    settle();
    EXPECT_EQ(delegate->events, std::vector<std::string> { "should " + server.url("/help") });
    EXPECT_NE(browser->webView()->html().find("Help"), std::string::npos);

    // A refused address is not fetched, and nothing is reported.
    const auto before = server.requestCount();
    browser->loadURL(server.url("/blocked"));
    settle();
    EXPECT_EQ(server.requestCount(), before);
    EXPECT_EQ(delegate->events.back(), "should " + server.url("/blocked"));
}

TEST_F(WebViewControllerTest, ALostConnectionIsRetriedTwiceQuietlyAndOnlyOtherFailuresAreReported)
{
    browser->loadURL(server.url("/help"));
    show();
    settle();
    delegate->events.clear();
    const auto before = server.requestCount();
    const fnd::Error lost(fnd::kURLErrorDomain, net::kURLErrorNetworkConnectionLost);
    for (int failure = 0; failure < 3; ++failure) {
        browser->webViewDidFailLoadWithError(*browser->webView(), lost);
        settle();
    }
    EXPECT_EQ(server.requestCount(), before + 2);
    EXPECT_EQ(browser->retryCount(), 2);
    browser->webViewDidFailLoadWithError(*browser->webView(), fnd::Error(fnd::kURLErrorDomain, net::kURLErrorCancelled));
    browser->webViewDidFailLoadWithError(*browser->webView(), fnd::Error(kWebKitErrorDomain, kWebKitErrorFrameLoadInterrupted));
    browser->webViewDidFailLoadWithError(*browser->webView(), fnd::Error(fnd::kURLErrorDomain, net::kURLErrorTimedOut));
    const std::vector<std::string> expected { "should " + server.url("/help"), "should " + server.url("/help"), "failed " + std::to_string(net::kURLErrorTimedOut) };
    EXPECT_EQ(delegate->events, expected);

    // A new address starts the count again; a delegate that does not answer the failure hears none.
    browser->loadURL(server.url("/help"));
    EXPECT_EQ(browser->retryCount(), 0);
    settle();
    delegate->answered.clear();
    delegate->events.clear();
    browser->webViewDidFailLoadWithError(*browser->webView(), fnd::Error(fnd::kURLErrorDomain, net::kURLErrorTimedOut));
    EXPECT_TRUE(delegate->events.empty());
}

TEST_F(WebViewControllerTest, CloseStopsTurnsPhonesToPortraitThenTellsTheDelegate)
{
    for (auto idiom : { fnd::UserInterfaceIdiom::Phone, fnd::UserInterfaceIdiom::Pad }) {
        show(idiom);
        delegate->events.clear();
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
