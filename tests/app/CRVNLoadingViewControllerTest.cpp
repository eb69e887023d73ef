#include "app/CRVNLoadingSplashView.h"
#include "app/CRVNLoadingViewController.h"
#include "app/RunnerOptions.h"
#include "config/CRVNConfiguration.h"
#include "config/CRVNEnvironment.h"
#include "content/CRVNWatchService.h"
#include "content/QMDataMediator.h"
#include "content/QMDataMediatorTesting.h"
#include "content/QMFeed.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/PropertyList.h"
#include "platform/net/ReachabilityMonitor.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "util/ImageCacheTestSupport.h"
#include "util/CRVNAlertViewManager.h"
#include "util/CRVNDownloadManager.h"
#include "util/CRVNReachabilityManager.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <future>
#include <map>
#include <mutex>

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
        bool cachedBefore;
        double handOverAt; // 0: as soon as the download ends
        std::string body = qmtest::pngBody(gfx::Color::red_());
        bool stored = true;
    };
    const auto unique = std::to_string(reinterpret_cast<uintptr_t>(this));
    const std::vector<Case> cases {
        { "no images", {}, 200, false, 3.0 },
        { "all images cached", { "/img/" + unique + "/c1.jpg", "/img/" + unique + "/c2.jpg" }, 200, true, 3.0 },
        { "one image downloaded", { "/img/" + unique + "/a.jpg" }, 200, false, 0.0 }, // as soon as it is stored
        // A refusal is an answer too: nothing is stored, and the launch goes on at once.
        { "a failing download", { "/img/" + unique + "/b.jpg" }, 404, false, 0.0, qmtest::pngBody(gfx::Color::red_()), false },
        { "a picture refused from its header", { "/img/" + unique + "/d.png" }, 200, false, 0.0, qmtest::pngClaimingSize(20000, 20000),
            false },
        { "a body that is no picture", { "/img/" + unique + "/e.png" }, 200, false, 0.0, "<html>busy</html>", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        auto& cache = CRVNDownloadManager::sharedDownloadManager();
        for (const auto& path : c.paths) {
            server.reply("GET", path, qmtest::TestHttpReply::text(c.body, "image/png", c.status));
            if (c.cachedBefore) {
                cache.downloadURL(fnd::URL::parse(server.url(path)));
                ASSERT_TRUE(loop.runUntil([&] { return cache.urlPath(fnd::URL::parse(server.url(path))).has_value(); }));
            }
        }
        const auto requestsBefore = server.requestCount();
        screen->onFeedDataAvailable(feedWithImages(c.paths));
        if (c.handOverAt == 0.0) {
            EXPECT_TRUE(loop.runUntil([&] { return screen->homeViewController() != nullptr; }, std::chrono::seconds(9)));
            EXPECT_EQ(CRVNDownloadManager::sharedDownloadManager().urlPath(fnd::URL::parse(server.url(c.paths[0]))).has_value(), c.stored);
        } else {
            loop.runFor(c.handOverAt - 0.1);
            EXPECT_FALSE(screen->homeViewController());
            loop.runFor(0.2);
        }
        ASSERT_TRUE(screen->homeViewController());
        EXPECT_EQ(screen->presentedViewController(), screen->homeViewController());
        EXPECT_FALSE(screen->isLoading());
        if (c.cachedBefore) {
            EXPECT_EQ(server.requestCount(), requestsBefore); // nothing fetched again
        }
        // A second feed (an overlapping load) hands over nothing more.
        auto home = screen->homeViewController();
        screen->onFeedDataAvailable(feedWithImages({}));
        loop.runFor(11);
        EXPECT_EQ(screen->homeViewController(), home);
        TearDown();
    }
}

TEST_F(LoadingViewControllerTest, WithTwoUncachedImagesTheHandOverWaitsForBothDownloads)
{
    const auto unique = std::to_string(reinterpret_cast<uintptr_t>(this));
    const std::string first = "/img/" + unique + "/first.png";
    const std::string second = "/img/" + unique + "/second.png";
    const auto image = qmtest::pngBody(gfx::Color::red_());
    std::promise<void> secondMayFinish;
    server.setFallback([image, second, held = secondMayFinish.get_future().share()](const qmtest::TestHttpRequest& request) {
        if (request.path == second)
            held.wait_for(std::chrono::seconds(20));
        return qmtest::TestHttpReply::text(image, "image/png");
    });
    auto& cache = CRVNDownloadManager::sharedDownloadManager();
    const auto started = loop.now();
    screen->onFeedDataAvailable(feedWithImages({ first, second }));

    // The first image is stored while the second is still on its way: no hand-over yet.
    ASSERT_TRUE(loop.runUntil([&] { return cache.urlPath(fnd::URL::parse(server.url(first))).has_value(); }, std::chrono::seconds(0)));
    EXPECT_FALSE(screen->homeViewController());
    EXPECT_EQ(cache.downloadTasks().size(), 1u);

    // The second one is stored: the hand-over comes at once, long before the 10 s timer.
    secondMayFinish.set_value();
    ASSERT_TRUE(loop.runUntil([&] { return screen->homeViewController() != nullptr; }, std::chrono::seconds(0)));
    EXPECT_TRUE(cache.urlPath(fnd::URL::parse(server.url(second))));
    EXPECT_EQ(loop.now(), started);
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

// Under the home screen the launch screen holds no picture: the splash's background and logo go
// from its views and from the named images kept, and come back when it shows again.
TEST_F(LoadingViewControllerTest, UnderTheHomeScreenTheSplashsPicturesAreLetGo)
{
    const auto splash = screen->loadingSplashView();
    ASSERT_TRUE(splash->splashBackgroundImageView()->image());
    EXPECT_EQ(splash->splashBackgroundImageView()->image()->name(), "splash-bg-phone");
    std::weak_ptr<gfx::Image> background = splash->splashBackgroundImageView()->image();
    std::weak_ptr<gfx::Image> logo = splash->splashLogoImageView()->image();
    ASSERT_FALSE(logo.expired());

    screen->onFeedDataAvailable(feedWithImages({}));
    loop.runFor(3.1);
    ASSERT_TRUE(screen->homeViewController());
    // Once the home screen's presentation has ended.
    loop.runUntil([&] { return screen->presentedViewController() == screen->homeViewController() && !screen->view()->window(); },
        std::chrono::seconds(5));
    EXPECT_FALSE(splash->splashBackgroundImageView()->image());
    EXPECT_FALSE(splash->splashLogoImageView()->image());
    EXPECT_TRUE(background.expired()); // held by nothing, the named images included
    EXPECT_TRUE(logo.expired());

    screen->dismissViewControllerAnimated(false);
    loop.runFor(1);
    ASSERT_TRUE(splash->splashBackgroundImageView()->image());
    EXPECT_EQ(splash->splashBackgroundImageView()->image()->name(), "splash-bg-phone");
    ASSERT_TRUE(splash->splashLogoImageView()->image());
    EXPECT_EQ(splash->splashLogoImageView()->image()->name(), "splash-lg-phone");
}

// The start-up load itself, against the local server: the content store, the geolocation check and
// the provider list point at it. The store reads its host once per process, so these tests run in a
// process of their own (as ctest runs every test).
//
// The featured feed and the menu are answered from scripts that may hold a reply until the test
// lets it go, so that a test decides when a load ends, whatever the machine's speed.
class StartUpLoadTest : public LoadingViewControllerTest {
protected:
    static constexpr const char* kFeaturedPath = "/api/feeds/home-featured";
    static constexpr const char* kMenuPath = "/api/app-settings/phone";

    // One answer of a path: its body, given once `until` is ready (at once when it is not valid).
    struct Answer {
        json body;
        std::shared_future<void> until;
    };
    // The answers of each path in request order; the last one answers every later request.
    struct Script {
        std::mutex mutex;
        std::map<std::string, std::deque<Answer>> answers;
    };

    void SetUp() override
    {
        const auto environment = qmtest::dataDirectory() / "environment.plist";
        auto plist = fnd::PropertyList::serialize(json { { "cmsInfo", { { "herokuApiUrl", server.baseURL() + "/" } } } });
        ASSERT_TRUE(plist.ok());
        std::ofstream(environment, std::ios::binary | std::ios::trunc) << plist.value();
        quillmere::RunnerOptions options;
        options.environmentFile = environment;
        quillmere::setCurrentRunnerOptions(options);
        // The shared content store reads its server from this environment, whatever the process
        // made before.
        CRVNEnvironment::resetSharedEnvironmentForTesting();
        resetSharedMediatorForTesting();
        ASSERT_EQ(QMDataMediator::sharedMediator().QMAPIHost(), server.baseURL() + "/");
        auto& configuration = CRVNConfiguration::sharedConfiguration();
        configuration.setMasheryCorvaneUtilsBaseURL(server.url("/utils"));
        configuration.setMasheryCorvanePartnerBaseURLV1(server.url("/partners/v1"));
        configuration.setMasheryCorvanePartnerBaseURLV2(server.url("/partners/v2"));
        CRVNWatchService::sharedService().setupRequestManagers();
        answer(kFeaturedPath, { { "id", "featured" }, { "items", json::array() } });
        answer(kMenuPath, { { "has_telemetry_events", false } });
        server.setFallback([script = m_script](const qmtest::TestHttpRequest& request) {
            Answer next;
            {
                std::lock_guard lock(script->mutex);
                auto found = script->answers.find(request.path);
                if (found == script->answers.end() || found->second.empty())
                    return qmtest::TestHttpReply::text("not found", "text/plain", 404);
                next = found->second.front();
                if (found->second.size() > 1)
                    found->second.pop_front();
            }
            if (next.until.valid())
                next.until.wait_for(std::chrono::seconds(20)); // a held answer the test never released ends with it
            return qmtest::TestHttpReply::json(next.body);
        });
        LoadingViewControllerTest::SetUp(); // unreachable: the connection alert is up, nothing loads
    }
    void TearDown() override
    {
        m_holds.clear(); // releases every held answer
        LoadingViewControllerTest::TearDown();
        quillmere::setCurrentRunnerOptions({});
        CRVNEnvironment::resetSharedEnvironmentForTesting();
        resetSharedMediatorForTesting();
    }

    // Replaces the answers of the path by this one.
    void answer(const std::string& path, json body)
    {
        std::lock_guard lock(m_script->mutex);
        m_script->answers[path] = { Answer { std::move(body), {} } };
    }
    // Adds an answer that waits until the returned promise is set (or the test ends).
    std::promise<void>& answerHeld(const std::string& path, json body, bool replacing)
    {
        auto& hold = *m_holds.emplace_back(std::make_unique<std::promise<void>>());
        std::lock_guard lock(m_script->mutex);
        auto& answers = m_script->answers[path];
        if (replacing)
            answers.clear();
        answers.push_back(Answer { std::move(body), hold.get_future().share() });
        return hold;
    }

    size_t requestsTo(std::string_view path) const
    {
        size_t count = 0;
        for (const auto& request : server.requests())
            count += request.path == path;
        return count;
    }

    // The network comes back and the viewer taps Retry on the connection alert: a load starts and
    // its menu request reaches the server (its end is the test's to check).
    void retryOnWiFi()
    {
        net::ReachabilityMonitor::setStatusOverride(Status::ReachableViaWiFi);
        ASSERT_EQ(visibleAlertTitle(), kConnectionFailureAlertTitle);
        const auto menusBefore = requestsTo(kMenuPath);
        ASSERT_TRUE(driver.chooseAlertButton("Retry"));
        ASSERT_TRUE(loop.runUntil([&] { return requestsTo(kMenuPath) > menusBefore; }, std::chrono::milliseconds(100)));
    }

    std::shared_ptr<Script> m_script = std::make_shared<Script>();
    std::vector<std::unique_ptr<std::promise<void>>> m_holds;
};

TEST_F(StartUpLoadTest, AFailedLoadClearsItsStateSoRetryCanLoadAtOnce)
{
    auto& menu = answerHeld(kMenuPath, json::array(), /*replacing=*/true); // the wrong form rejects the load
    retryOnWiFi();
    EXPECT_TRUE(screen->isLoading());
    menu.set_value();
    ASSERT_TRUE(loop.runUntilIdle());
    EXPECT_FALSE(screen->isLoading());
    EXPECT_EQ(visibleAlertTitle(), kConnectionFailureAlertTitle);
    // No time-out is left to raise the alert again later.
    const auto before = CRVNAlertViewManager::sharedManager().onRetryBlocks().size();
    loop.runFor(11);
    EXPECT_EQ(CRVNAlertViewManager::sharedManager().onRetryBlocks().size(), before);
    EXPECT_EQ(requestsTo(kFeaturedPath), 1u); // and nothing loaded again by itself
}

TEST_F(StartUpLoadTest, ALoadSlowerThanTheTimeOutRaisesTheAlertAndItsLateSuccessStillHandsOver)
{
    auto& featured = answerHeld(kFeaturedPath, { { "id", "featured" }, { "items", json::array() } }, /*replacing=*/true);
    retryOnWiFi();
    net::ReachabilityMonitor::setStatusOverride(Status::ReachableViaWWAN); // ignored while loading
    loop.runFor(9.9);
    EXPECT_TRUE(screen->isLoading());
    EXPECT_FALSE(ui::AlertView::visibleAlertView());
    loop.runFor(0.2); // the 10 s time-out
    EXPECT_FALSE(screen->isLoading());
    EXPECT_EQ(visibleAlertTitle(), kConnectionFailureAlertTitle);
    EXPECT_FALSE(screen->noConnectionAlertView()); // the launch screen is visible: the shared alert only

    loop.runFor(1.9); // 12 s after the load started, the feed arrives
    featured.set_value();
    ASSERT_TRUE(loop.runUntilIdle());
    EXPECT_EQ(requestsTo(kFeaturedPath), 1u); // neither the status change nor the time-out started another load
    loop.runFor(CRVNLoadingViewController::kHandOverWithoutDownloads - 0.1);
    EXPECT_FALSE(screen->homeViewController());
    loop.runFor(0.2);
    ASSERT_TRUE(screen->homeViewController());
    EXPECT_EQ(screen->presentedViewController(), screen->homeViewController());
    EXPECT_EQ(visibleAlertTitle(), kConnectionFailureAlertTitle); // kept until the viewer taps it
}

TEST_F(StartUpLoadTest, RetryAfterAFailedLoadStartsANewLoadAtOnce)
{
    answer(kMenuPath, json::array()); // the wrong form rejects the load
    retryOnWiFi();
    ASSERT_TRUE(loop.runUntilIdle());
    EXPECT_FALSE(screen->isLoading());
    EXPECT_EQ(requestsTo(kFeaturedPath), 1u);
    loop.runFor(1.0); // the alerts' animations settle, well inside the failed load's 10 s
    EXPECT_EQ(visibleAlertTitle(), kConnectionFailureAlertTitle);

    answer(kMenuPath, { { "has_telemetry_events", false } });
    retryOnWiFi(); // the failed load left nothing armed that would refuse it
    ASSERT_TRUE(loop.runUntilIdle());
    EXPECT_EQ(requestsTo(kFeaturedPath), 2u);
    loop.runFor(CRVNLoadingViewController::kHandOverWithoutDownloads + 0.1);
    ASSERT_TRUE(screen->homeViewController());
    EXPECT_EQ(screen->presentedViewController(), screen->homeViewController());
    // The first load's time-out was cancelled with it: nothing is raised later.
    loop.runFor(CRVNLoadingViewController::kLoadDataTimeOut);
    EXPECT_FALSE(ui::AlertView::visibleAlertView());
}

// Time-out, Retry, then the first load fails late: the failure belongs to a superseded load and
// leaves the second load running with its own time-out.
TEST_F(StartUpLoadTest, ALateFailureOfASupersededLoadLeavesTheCurrentLoadAndItsTimeOutAlone)
{
    auto& firstMenu = answerHeld(kMenuPath, json::array(), /*replacing=*/true); // fails once let go
    answerHeld(kMenuPath, { { "has_telemetry_events", false } }, /*replacing=*/false); // never let go
    retryOnWiFi();
    loop.runFor(CRVNLoadingViewController::kLoadDataTimeOut + 0.1);
    ASSERT_FALSE(screen->isLoading());
    ASSERT_EQ(visibleAlertTitle(), kConnectionFailureAlertTitle);

    retryOnWiFi(); // the second load
    const auto secondStarted = loop.now();
    ASSERT_TRUE(screen->isLoading());
    loop.runFor(1.0); // the Retry alert's dismissal settles
    ASSERT_FALSE(ui::AlertView::visibleAlertView());
    firstMenu.set_value();
    // Every exchange has ended but the second load's held menu: the late failure has been handled.
    ASSERT_TRUE(loop.runUntil([] { return fnd::RunLoop::main().pendingWorkCount() == 1; }, std::chrono::milliseconds(0)));
    EXPECT_TRUE(screen->isLoading());
    EXPECT_FALSE(ui::AlertView::visibleAlertView());

    // The second load's time-out fires 10 s after it started.
    loop.runFor(CRVNLoadingViewController::kLoadDataTimeOut - 0.1 - fnd::toSeconds(loop.now() - secondStarted));
    EXPECT_TRUE(screen->isLoading());
    loop.runFor(0.2);
    EXPECT_FALSE(screen->isLoading());
    EXPECT_EQ(visibleAlertTitle(), kConnectionFailureAlertTitle);
    EXPECT_FALSE(screen->homeViewController());
}

} // namespace
