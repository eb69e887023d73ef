#include "app/CRVNLoadingSplashView.h"
#include "app/CRVNLoadingViewController.h"
#include "content/QMFeed.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/net/ReachabilityMonitor.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "tests/support/TestHttpServer.h"
#include "util/CRVNAlertViewManager.h"
#include "util/CRVNDownloadManager.h"
#include "util/CRVNReachabilityManager.h"

#include <gtest/gtest.h>

using nlohmann::json;
using Status = net::ReachabilityStatus;

namespace {

class LoadingViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::Application::sharedApplication().reset();
        CRVNAlertViewManager::sharedManager().cleanCancelAndRetryBlocks();
        // Unreachable at start, so that no start-up load goes out.
        net::ReachabilityMonitor::setStatusOverride(Status::NotReachable);
        screen = std::make_shared<CRVNLoadingViewController>();
        window = ui::Window::create({ 0, 0, 375, 667 });
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        loop.runUntilIdle();
    }
    void TearDown() override
    {
        CRVNReachabilityManager::sharedManager().removeReachabilityStatusChangeBlockWithKey(kLoadingControllerReachabilityKey);
        net::ReachabilityMonitor::setStatusOverride(std::nullopt);
        // Alerts queue across tests: dismiss what this one left up.
        for (int i = 0; i < 10 && ui::AlertView::visibleAlertView(); ++i) {
            ui::AlertView::visibleAlertView()->dismissWithClickedButtonIndex(0, false);
            loop.runFor(1.0);
        }
        CRVNAlertViewManager::sharedManager().cleanCancelAndRetryBlocks();
        ui::Application::sharedApplication().reset();
    }

    void changeStatus(Status status)
    {
        net::ReachabilityMonitor::setStatusOverride(status);
        loop.runUntilIdle();
    }

    // A featured feed whose items show the given feature-image paths on the local server.
    std::shared_ptr<QMFeed> feedWithImages(const std::vector<std::string>& paths)
    {
        json items = json::array();
        for (const auto& path : paths)
            items.push_back({ { "id", path }, { "type", "PROMO" }, { "content", { { "id", path } } },
                { "feature_image", { { "v1x", server.url(path) } } } });
        items.push_back({ { "id", "plain" }, { "type", "PROMO" }, { "content", { { "id", "plain" } } } }); // no image
        return std::make_shared<QMFeed>(json { { "id", "featured" }, { "items", items } });
    }

    std::string visibleAlertTitle() const
    {
        auto alert = ui::AlertView::visibleAlertView();
        return alert ? alert->title() : std::string();
    }

    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
    std::shared_ptr<CRVNLoadingViewController> screen;
    std::shared_ptr<ui::Window> window;
    ui::TestDriver driver;
};

TEST_F(LoadingViewControllerTest, UnreachableAtStartOffersTheConnectionAlertAndLoadsNothing)
{
    ASSERT_TRUE(screen->loadingSplashView());
    EXPECT_EQ(screen->loadingSplashView()->superview(), screen->view());
    EXPECT_EQ(visibleAlertTitle(), kConnectionFailureAlertTitle);
    EXPECT_FALSE(screen->isLoading());
    EXPECT_FALSE(screen->noConnectionAlertView()); // the launch screen is visible: the shared alert only
    EXPECT_FALSE(CRVNReachabilityManager::sharedManager().onStatusChangeBlocks().contains(kLoadingControllerReachabilityKey));
}

TEST_F(LoadingViewControllerTest, TheHandOverWaitsForTheFeatureImageDownloads)
{
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        int status; // the image server's answer
        double handOverAt;
    };
    const auto unique = std::to_string(reinterpret_cast<uintptr_t>(this));
    const std::vector<Case> cases {
        { "no images", {}, 200, 3.0 },
        { "one image downloaded", { "/img/" + unique + "/a.jpg" }, 200, 0.0 }, // as soon as it is stored
        { "a failing download", { "/img/" + unique + "/b.jpg" }, 404, 10.0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (const auto& path : c.paths)
            server.reply("GET", path, qmtest::TestHttpReply::text("image", "image/jpeg", c.status));
        screen->onFeedDataAvailable(feedWithImages(c.paths));
        if (c.handOverAt == 0.0) {
            EXPECT_TRUE(loop.runUntil([&] { return screen->homeViewController() != nullptr; }, std::chrono::seconds(9)));
            EXPECT_TRUE(CRVNDownloadManager::sharedDownloadManager().urlPath(fnd::URL::parse(server.url(c.paths[0]))));
        } else {
            loop.runFor(c.handOverAt - 0.1);
            EXPECT_FALSE(screen->homeViewController());
            loop.runFor(0.2);
        }
        ASSERT_TRUE(screen->homeViewController());
        EXPECT_EQ(screen->presentedViewController(), screen->homeViewController());
        EXPECT_FALSE(screen->isLoading());
        // A second feed (an overlapping load) hands over nothing more.
        auto home = screen->homeViewController();
        screen->onFeedDataAvailable(feedWithImages({}));
        loop.runFor(11);
        EXPECT_EQ(screen->homeViewController(), home);
        TearDown();
    }
}

TEST_F(LoadingViewControllerTest, AfterTheHandOverOnlyTheFirstLossOfConnectionIsReported)
{
    loop.runFor(2.0);
    ASSERT_EQ(visibleAlertTitle(), kConnectionFailureAlertTitle);
    ASSERT_TRUE(driver.chooseAlertButton("Cancel"));
    loop.runFor(2.0);
    // The deep link kept during launch: a later one replaces the earlier, and the home screen runs it once.
    std::vector<std::string> presented;
    screen->setHomePresentationOnCompleteBlock([&](const std::shared_ptr<CRVNHomeViewController>&) { presented.push_back("first"); });
    screen->setHomePresentationOnCompleteBlock([&](const std::shared_ptr<CRVNHomeViewController>&) { presented.push_back("second"); });
    screen->onFeedDataAvailable(feedWithImages({}));
    loop.runFor(3.1);
    ASSERT_TRUE(screen->homeViewController());
    EXPECT_EQ(presented, (std::vector<std::string> { "second" }));

    // Cancel on the start-up connection alert registered the handler again.
    ASSERT_TRUE(CRVNReachabilityManager::sharedManager().onStatusChangeBlocks().contains(kLoadingControllerReachabilityKey));
    changeStatus(Status::ReachableViaWiFi);
    EXPECT_FALSE(screen->isLoading()); // nothing loads after the hand-over
    changeStatus(Status::NotReachable);
    ASSERT_TRUE(screen->noConnectionAlertView());
    EXPECT_EQ(visibleAlertTitle(), CRVNLoadingViewController::kNoConnectionTitle);
    EXPECT_EQ(screen->noConnectionAlertView()->message(), CRVNLoadingViewController::kNoConnectionMessage);
    EXPECT_FALSE(CRVNReachabilityManager::sharedManager().onStatusChangeBlocks().contains(kLoadingControllerReachabilityKey));
    ASSERT_TRUE(driver.chooseAlertButton("OK"));
    loop.runFor(2.0);

    // Back and forth again: nothing more is shown.
    changeStatus(Status::ReachableViaWiFi);
    changeStatus(Status::NotReachable);
    EXPECT_FALSE(ui::AlertView::visibleAlertView());

    // A held plain alert is dismissed by a reachable status, and no second one is made while held.
    auto held = screen->noConnectionAlertView();
    screen->statusDidChange(Status::NotReachable);
    EXPECT_EQ(screen->noConnectionAlertView(), held);
    screen->statusDidChange(Status::ReachableViaWWAN);
    EXPECT_FALSE(screen->noConnectionAlertView());
}

TEST_F(LoadingViewControllerTest, AFailedLoadClearsItsStateSoRetryCanLoadAtOnce)
{
    screen->onLoadFailure(fnd::Error("invalidResponse", 1, json { { "NewRelicErrorCustomMessage", "bad menu" } }));
    EXPECT_FALSE(screen->isLoading());
    EXPECT_EQ(visibleAlertTitle(), kConnectionFailureAlertTitle);
    // No time-out is left to raise the alert again later.
    const auto before = CRVNAlertViewManager::sharedManager().onRetryBlocks().size();
    loop.runFor(11);
    EXPECT_EQ(CRVNAlertViewManager::sharedManager().onRetryBlocks().size(), before);
}

} // namespace

TEST(LoadingSplashViewTest, FillsItsViewWithTheArtworkAndAFixedSizeLogo)
{
    auto splash = CRVNLoadingSplashView::create();
    splash->setFrame({ 0, 0, 375, 667 });
    splash->layoutIfNeeded();
    EXPECT_EQ(splash->splashBackgroundImageView()->frame(), gfx::Rect(0, 0, 375, 667));
    const auto logo = splash->splashLogoImageView()->frame();
    EXPECT_DOUBLE_EQ(logo.size.width, CRVNLoadingSplashView::kLogoWidth);
    EXPECT_DOUBLE_EQ(logo.size.height, CRVNLoadingSplashView::kLogoHeight);
    // Frames land on whole points.
    EXPECT_NEAR(logo.origin.x + logo.size.width / 2, 375.0 / 2, 1.0);
    EXPECT_NEAR(logo.origin.y + logo.size.height / 2, 667.0 / 2 * CRVNLoadingSplashView::kPhoneLogoCenterMultiplier, 1.0);
}
