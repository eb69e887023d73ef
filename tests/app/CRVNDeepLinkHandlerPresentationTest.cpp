#include "DeepLinkTestSupport.h"

#include "app/CRVNLoadingViewController.h"
#include "content/QMFeed.h"
#include "platform/net/ReachabilityMonitor.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/View.h"
#include "util/CRVNAlertViewManager.h"
#include "util/CRVNReachabilityManager.h"

using namespace deeplinktest;
using nlohmann::json;

namespace {

class DeepLinkPresentationTest : public DeepLinkTest {
protected:
    bool open(std::string_view link, bool skipDelay = true)
    {
        auto linkHandler = handler();
        linkHandler.setSkipDelay(skipDelay);
        return linkHandler.handleURL(fnd::URL::parse(link), window);
    }

    // The real launch screen as the root, held before its start-up load (the network is down);
    // none when its connection alert did not show.
    std::shared_ptr<CRVNLoadingViewController> showLaunchScreenBeforeItsLoad()
    {
        ui::Application::sharedApplication().reset();
        CRVNAlertViewManager::sharedManager().cleanCancelAndRetryBlocks();
        net::ReachabilityMonitor::setStatusOverride(net::ReachabilityStatus::NotReachable);
        auto launch = std::make_shared<CRVNLoadingViewController>();
        window = ui::Window::create({ 0, 0, 375, 667 });
        window->setRootViewController(launch);
        window->makeKeyAndVisible();
        loop.runFor(1.0);
        if (!ui::AlertView::visibleAlertView()) // the connection alert of the unreachable start
            return nullptr;
        ui::AlertView::visibleAlertView()->dismissWithClickedButtonIndex(0, false);
        loop.runFor(1.0);
        return launch;
    }
    void endLaunchScreen()
    {
        CRVNReachabilityManager::sharedManager().removeReachabilityStatusChangeBlockWithKey(kLoadingControllerReachabilityKey);
        net::ReachabilityMonitor::setStatusOverride(std::nullopt);
        CRVNAlertViewManager::sharedManager().cleanCancelAndRetryBlocks();
    }

    const std::string episodePath = "/api/shows/123/episodes/456";
    const char* episodeLink = "rivozodorovud://show/123/video/456?resumeTime=45";
};

const json kShowClicked123 = { { "source", "Promo" }, { "show_name", "Harbour Lights" }, { "show_id", "123" } };

} // namespace

TEST_F(DeepLinkPresentationTest, AnEpisodeWhoseLookUpFailsOpensTheShowPageOfItsShow)
{
    server.reply("GET", episodePath, qmtest::TestHttpReply::text("gone", "text/plain", 404));
    server.reply("GET", "/api/shows/123", qmtest::TestHttpReply::json({ { "partner_api_id", "123" }, { "name", "Harbour Lights" } }));
    ASSERT_TRUE(open(episodeLink));
    settle();
    // The store lacks the show: it is asked for it.
    EXPECT_EQ(requestTargets(), (std::vector<std::string> { episodePath, "/api/shows/123" }));
    EXPECT_EQ(screens(), "home > show:123");
    EXPECT_EQ(store->currentSelectedContent()->name(), "Harbour Lights");
    EXPECT_EQ(showClicks, (std::vector<json> { kShowClicked123 }));
}

TEST_F(DeepLinkPresentationTest, ALockedVideoPlaysOnlyForASignedInViewer)
{
    // What the sign-in check finds: the provider service's answer, or a sign-in that the viewer
    // gave up while the check waited.
    enum class Check { SignedOut, SignedIn, SignInFailedMeanwhile };
    struct Case {
        const char* name;
        bool movie;
        Check check;
        const char* screens;
        size_t showClicks;
    };
    const Case cases[] = {
        { "episode, signed out", false, Check::SignedOut, "home > show:123", 1 },
        { "episode, sign-in failed", false, Check::SignInFailedMeanwhile, "home > show:123", 1 },
        { "episode, signed in", false, Check::SignedIn, "home > show:123 > player:456@45", 1 },
        { "movie, signed out", true, Check::SignedOut, "home > show:456", 0 }, // its landing page
        { "movie, signed in", true, Check::SignedIn, "home > show:456 > player:456@45", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        store->setMoviesAndShowsArray({ makeShow("123") });
        server.reply("GET", episodePath, qmtest::TestHttpReply::json(videoReply("456", /*locked=*/true, c.movie)));
        if (c.check == Check::SignInFailedMeanwhile) {
            sdk::ProviderAuthenticationStandInAnswers silent;
            silent.neverAnswers = true;
            sdk::ProviderAuthenticationClient::setStandInAnswers(silent);
        } else {
            signIn(c.check == Check::SignedIn);
        }
        // The home screen has asked the provider service already: wait for the link's own check.
        const size_t providerCallsBefore = sdk::SdkCallRecorder::shared().callsTo(sdk::ProviderAuthenticationClient::kService).size();
        ASSERT_TRUE(open(episodeLink));
        if (c.check == Check::SignInFailedMeanwhile) {
            ASSERT_TRUE(loop.runUntil([providerCallsBefore] {
                return sdk::SdkCallRecorder::shared().callsTo(sdk::ProviderAuthenticationClient::kService).size() > providerCallsBefore;
            },
                std::chrono::seconds(10)));
            CRVNAuth::sharedAuth().setAuthenticationFailed();
        }
        settle();
        EXPECT_EQ(screens(), c.screens);
        EXPECT_EQ(showClicks.size(), c.showClicks);
        // The player, when there is one, is presented once, set up as a deep link starts it.
        auto top = window->rootViewController()->topPresentedViewController();
        if (auto player = std::dynamic_pointer_cast<CRVNVideoOnDemandPlayerViewController>(top)) {
            auto showPage = std::dynamic_pointer_cast<CRVNShowViewController>(player->presentingViewController());
            ASSERT_TRUE(showPage);
            EXPECT_EQ(player->delegate(), showPage);
            EXPECT_EQ(player->transitioningDelegate(), showPage);
            EXPECT_EQ(showPage->delegate(), home);
            EXPECT_EQ(player->source(), "manual");
            EXPECT_EQ(player->startType(), "deeplink");
            EXPECT_EQ(player->amplitudeStartType(), "deeplink");
            EXPECT_EQ(player->telemetryStartType(), "deeplink");
            EXPECT_TRUE(player->shouldChangeFreeWheelCShow());
            EXPECT_EQ(player->modalPresentationStyle(), ui::ModalPresentationStyle::Custom);
        }
        cleanUp();
    }
}

TEST_F(DeepLinkPresentationTest, ALinkDuringLaunchIsPresentedOnceTheHomeScreenIsShown)
{
    auto launch = showLaunchScreenBeforeItsLoad();
    ASSERT_TRUE(launch);

    store->setMoviesAndShowsArray({ makeShow("123") });
    ASSERT_TRUE(open("rivozodorovud://show/123", /*skipDelay=*/false));
    // Kept by the launch screen, past any delay and past the handling time-out.
    loop.runFor(CRVNDeepLinkHandler::kHandlingTimeOut + 5);
    EXPECT_FALSE(launch->presentedViewController());
    EXPECT_TRUE(store->handlingDeeplink());
    EXPECT_EQ(alertTitle(), "");

    launch->onFeedDataAvailable(std::make_shared<QMFeed>(json { { "id", "featured" }, { "items", json::array() } }));
    loop.runFor(CRVNLoadingViewController::kHandOverWithoutDownloads + 0.1); // the hand-over to the home screen
    auto shownHome = launch->homeViewController();
    ASSERT_TRUE(shownHome);
    loop.runFor(0.5); // the show page's presentation, without the 0.8 s wait
    ASSERT_TRUE(shownHome->presentedViewController());
    EXPECT_EQ(describe(*shownHome->presentedViewController()), "show:123");
    EXPECT_FALSE(store->handlingDeeplink());
    endLaunchScreen();
}

// A screen reset during launch throws the launch screen away with the link it kept: the guard is
// freed, so later links are not refused for good.
TEST_F(DeepLinkPresentationTest, ALinkKeptByALaunchScreenThatGoesAwayFreesTheGuard)
{
    auto launch = showLaunchScreenBeforeItsLoad();
    ASSERT_TRUE(launch);
    store->setMoviesAndShowsArray({ makeShow("123") });
    ASSERT_TRUE(open("rivozodorovud://show/123", /*skipDelay=*/false));
    loop.runFor(1.0);
    ASSERT_TRUE(store->handlingDeeplink());

    window->setRootViewController(std::make_shared<ui::ViewController>());
    std::weak_ptr<CRVNLoadingViewController> gone = launch;
    launch.reset();
    loop.runFor(1.0);
    ASSERT_TRUE(gone.expired());
    EXPECT_FALSE(store->handlingDeeplink());
    EXPECT_EQ(alertTitle(), "");
    endLaunchScreen();
}

TEST_F(DeepLinkPresentationTest, TheFailureAlertFreesTheGuard)
{
    server.reply("GET", "/api/movies/7", qmtest::TestHttpReply::text("gone", "text/plain", 404));
    ASSERT_TRUE(open("rivozodorovud://movie/7"));
    settle();
    EXPECT_EQ(alertTitle(), "Unable to deep link");
    auto alert = ui::AlertView::visibleAlertView();
    EXPECT_EQ(alert->message(), "No matching content for deep linking.");
    EXPECT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "OK");
    EXPECT_EQ(screens(), "home");
    // The next link goes through while the alert is still up.
    EXPECT_TRUE(open("rivozodorovud://live"));
    settle();
    EXPECT_EQ(screens(), "home > live");
}

TEST_F(DeepLinkPresentationTest, ContentTheStoreCannotFindEndsInTheFailureAlert)
{
    struct Case {
        const char* link;
        bool dynamic;
    };
    const Case cases[] = {
        { "rivozodorovud://show/404", false }, // a show request that fails
        { "rivozodorovud://show/notashow", false }, // a reply that is no dictionary
        { "rivozodorovud://show/404/video/456", false }, // the episode is found, its show is not
        { "rivozodorovud://collection/404", false },
        { "rivozodorovud://collection/404/video/v1", false },
        { "https://links.example/episode/456?type=episode&showId=404", true },
        { "https://links.example/episode/456?type=episode&showId=", true }, // an empty id asks nothing
        { "https://links.example/movie/404?type=movie", true },
        { "https://links.example/collection/404?type=collection", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        startOver();
        server.reply("GET", "/api/shows/notashow", qmtest::TestHttpReply::json(json::array({ 1, 2 })));
        server.reply("GET", "/api/shows/404/episodes/456", qmtest::TestHttpReply::json(videoReply("456", /*locked=*/false)));
        auto linkHandler = handler();
        linkHandler.setSkipDelay(true);
        auto link = fnd::URL::parse(c.link);
        ASSERT_TRUE(c.dynamic ? linkHandler.handleDynamicUrl(link, window) : linkHandler.handleURL(link, window));
        settle();
        EXPECT_EQ(alertTitle(), "Unable to deep link");
        EXPECT_EQ(screens(), "home");
        EXPECT_TRUE(showClicks.empty());
        cleanUp();
    }
}

TEST_F(DeepLinkPresentationTest, IdsArePercentEncodedInTheLookUpPath)
{
    server.reply("GET", "/api/shows/a/b/episodes/c?d", qmtest::TestHttpReply::text("gone", "text/plain", 404));
    ASSERT_TRUE(open("rivozodorovud://show/a%2Fb/video/c%3Fd"));
    settle();
    auto targets = requestTargets();
    ASSERT_FALSE(targets.empty());
    EXPECT_EQ(targets[0], "/api/shows/a%2Fb/episodes/c%3Fd");
    // The episode look-up failed: the show page of "a/b" is asked for, encoded the same way.
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[1], "/api/shows/a%2Fb");
}

TEST_F(DeepLinkPresentationTest, AnInAppLinkPresentsAtOnceAndAMenuLinkAfterTheDelay)
{
    store->setMoviesAndShowsArray({ makeShow("123") });
    ASSERT_TRUE(open("rivozodorovud://show/123", /*skipDelay=*/true));
    loop.runFor(0.35); // the next turn, then the 0.3 s presentation
    EXPECT_EQ(screens(), "home > show:123");
    loop.runFor(0.15); // on a phone the page's own entrance ends the presentation
    home->dismissViewControllerAnimated(false);
    loop.runFor(2); // and the home screen's return ends the dismissal

    ASSERT_TRUE(open("rivozodorovud://show/123", /*skipDelay=*/false));
    loop.runFor(0.75);
    EXPECT_EQ(screens(), "home");
    EXPECT_TRUE(store->handlingDeeplink());
    loop.runFor(0.1);
    EXPECT_FALSE(store->handlingDeeplink()); // the presentation began
    loop.runFor(0.4);
    EXPECT_EQ(screens(), "home > show:123");
    EXPECT_EQ(showClicks, (std::vector<json> { kShowClicked123, kShowClicked123 }));
}

// A link that arrives as the viewer answers an alert (the push prompt's "Not now") starts from what
// shows once the alert has gone: the home screen, not the alert that was up when the link came.
TEST_F(DeepLinkPresentationTest, ALinkRightAfterAnAlertIsAnsweredOpensOnceTheAlertHasGone)
{
    for (double wait : { 0.0, 0.3, 0.9 }) {
        SCOPED_TRACE(wait);
        startOver();
        store->setMoviesAndShowsArray({ makeShow("123") });
        auto alert = ui::AlertController::alertControllerWithTitle("Want notifications?", "", ui::AlertControllerStyle::Alert);
        alert->addAction(ui::AlertAction::actionWithTitle("Not now", ui::AlertActionStyle::Cancel, [](ui::AlertAction&) {}));
        home->presentViewController(alert, true);
        loop.runFor(1.0);
        ui::TestDriver driver;
        ASSERT_TRUE(driver.chooseAlertButton("Not now")) << driver.lastError();
        loop.runFor(wait);
        ASSERT_TRUE(open("rivozodorovud://show/123", /*skipDelay=*/false));
        loop.runFor(3.0);
        EXPECT_EQ(screens(), "home > show:123");
        EXPECT_FALSE(store->handlingDeeplink());
        EXPECT_NE(alertTitle(), "Unable to deep link");
        settle();
    }
}

TEST_F(DeepLinkPresentationTest, ALinkOverAPlayerUnwindsItFirst)
{
    store->setMoviesAndShowsArray({ makeShow("123") });
    server.reply("GET", episodePath, qmtest::TestHttpReply::json(videoReply("456", false)));
    ASSERT_TRUE(open(episodeLink));
    settle();
    ASSERT_EQ(screens(), "home > show:123 > player:456@45");
    auto player = std::dynamic_pointer_cast<CRVNVideoOnDemandPlayerViewController>(
        home->presentedViewController()->presentedViewController());
    ASSERT_TRUE(player && player->playerController());
    const auto session = player->playerController()->videoController();
    ASSERT_TRUE(session);
    ASSERT_FALSE(session->isStopped());
    ASSERT_TRUE(open("rivozodorovud://live"));
    settle();
    EXPECT_EQ(screens(), "home > live");
    // The unwinding stopped the episode's session as the unwinding's own (not as the viewer's back,
    // which would have the screen go back by itself).
    EXPECT_TRUE(session->isStopped());
    EXPECT_TRUE(session->backButtonClicked());
    EXPECT_TRUE(session->shouldAutoDismiss());
    // The live player covers the home screen, whose view is hidden behind it.
    auto live = std::dynamic_pointer_cast<CRVNLivePlayerViewController>(home->presentedViewController());
    ASSERT_TRUE(live);
    EXPECT_TRUE(home->view()->isHidden());
    EXPECT_TRUE(live->playAutomatically());
    EXPECT_EQ(live->delegate(), home);
    EXPECT_EQ(live->transitioningDelegate(), home);
    EXPECT_EQ(live->amplitudeStartType(), "deeplink");
    EXPECT_EQ(live->telemetryStartType(), "deeplink");
}

TEST_F(DeepLinkPresentationTest, ALookUpThatNeverAnswersIsEndedByTheTimeOut)
{
    server.reply("GET", episodePath, [] {
        auto reply = qmtest::TestHttpReply::json(videoReply("456", false));
        reply.neverAnswers = true;
        return reply;
    }());
    store->setMoviesAndShowsArray({ makeShow("123") });
    ASSERT_TRUE(open(episodeLink));
    loop.runFor(CRVNDeepLinkHandler::kHandlingTimeOut - 1);
    EXPECT_TRUE(store->handlingDeeplink());
    EXPECT_EQ(alertTitle(), "");
    loop.runFor(1.5);
    EXPECT_FALSE(store->handlingDeeplink());
    EXPECT_EQ(alertTitle(), "Unable to deep link");
    EXPECT_TRUE(open("rivozodorovud://live"));
    settle();
    EXPECT_EQ(screens(), "home > live");
}

TEST_F(DeepLinkPresentationTest, ASignInCheckThatNeverAnswersIsEndedByTheTimeOutAndALateAnswerIsDropped)
{
    server.reply("GET", episodePath, qmtest::TestHttpReply::json(videoReply("456", /*locked=*/true)));
    store->setMoviesAndShowsArray({ makeShow("123") });
    // The provider-authentication service never answers: the status stays unsettled.
    sdk::ProviderAuthenticationStandInAnswers silent;
    silent.neverAnswers = true;
    sdk::ProviderAuthenticationClient::setStandInAnswers(silent);
    ASSERT_TRUE(open(episodeLink));
    ASSERT_TRUE(loop.runUntil([&] { return !store->handlingDeeplink(); }, std::chrono::seconds(31)));
    EXPECT_EQ(alertTitle(), "Unable to deep link");
    EXPECT_EQ(requestTargets(), (std::vector<std::string> { episodePath }));

    // A later link is handled; the late answer of the first one presents nothing.
    ASSERT_TRUE(open("rivozodorovud://show/123"));
    CRVNAuth::sharedAuth().authenticationStatus(1, std::nullopt); // the provider service answers at last: signed in
    settle();
    EXPECT_EQ(screens(), "home > show:123");
    EXPECT_EQ(showClicks.size(), 1u);
}
