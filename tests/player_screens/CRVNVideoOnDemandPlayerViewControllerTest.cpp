#include "player_screens/CRVNVideoOnDemandPlayerViewController.h"

#include "platform/sdk/InAppFeedbackClient.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/ui/TextView.h"
#include "playback/CRVNFreeWheelAdManager.h"
#include "playback/CRVNVideoPlayerAssetItem.h"
#include "playback/CRVNVideoPlayerControls.h"
#include "playback/CRVNVideoPlayerMessageOverlay.h"
#include "signin/CRVNAuth.h"
#include "tests/content/WatchServiceTestSupport.h"
#include "util/CRVNErrorHandling.h"

using nlohmann::json;

namespace {

// The on-demand screen against a local video platform: it asks for the video's information when
// its view loads and starts its session controller with what comes back.
class OnDemandScreenTest : public WatchServiceTest {
protected:
    void TearDown() override
    {
        // Replies still on their way (the geolocation check) are answered while the screen is
        // alive, and whatever they present finishes its transition.
        loop.runUntilIdle();
        loop.runFor(1);
        CRVNFreeWheelAdManager::sharedManager().resetFreeWheelSection();
    }

    // Loads a screen for the video whose information is `reply` (or a failing status).
    std::shared_ptr<CRVNVideoOnDemandPlayerViewController> play(const json& reply, int status = 200, bool changeShow = true)
    {
        server.setFallback([reply, status](const qmtest::TestHttpRequest&) { return qmtest::TestHttpReply::json(reply, status); });
        auto screen = std::make_shared<CRVNVideoOnDemandPlayerViewController>("VDKA123", 30);
        screen->setShouldChangeFreeWheelCShow(changeShow);
        screen->setUserInitiated(false);
        screen->setVideoBingeCount(2);
        screen->setSource("manual");
        screen->setStartType("deeplink");
        screen->view()->setFrame({ 0, 0, 667, 375 });
        screen->view(); // loads: the controller is made and playback starts
        EXPECT_TRUE(loop.runUntil([&] {
            const auto& controller = screen->videoController();
            return controller->resource() || !controller->videoView()->messageOverlay()->isHidden();
        }));
        return screen;
    }
};

TEST_F(OnDemandScreenTest, TheReplyStartsTheControllerThatTheScreenHosts)
{
    auto screen = play(json::parse(contentFixtureText("video-info.json")));
    const auto& controller = screen->videoController();

    // The controller: on demand from the screen's resume time, its start context, the screen's controller its delegate.
    EXPECT_EQ(controller->playerType(), CRVNVideoPlayerTypeVideoOnDemand);
    EXPECT_EQ(controller->resumeTime(), 30);
    EXPECT_FALSE(controller->userInitiated());
    EXPECT_EQ(controller->videoBingeCount(), 2);
    EXPECT_EQ(controller->source(), "manual");
    EXPECT_EQ(controller->startType(), "deeplink");
    EXPECT_EQ(controller->amplitudeStartType(), "user-initiated");
    EXPECT_EQ(controller->delegate(), std::static_pointer_cast<CRVNVideoPlayerControllerDelegate>(screen->playerController()));
    EXPECT_EQ(screen->playerController()->delegate(), std::static_pointer_cast<CRVNPlayerControllerDelegate>(screen));
    // Its composite view fills the screen.
    EXPECT_EQ(controller->videoView()->superview(), screen->view());
    screen->view()->layoutIfNeeded();
    EXPECT_EQ(controller->videoView()->frame(), screen->view()->bounds());

    // The request named the video; the reply became the asset, ad id, integer duration and show value,
    // and the controller's start went on to the geolocation check.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[0].path.find("/VDKA123/"), std::string::npos) << requests[0].path;
    EXPECT_NE(requests[1].path.find("geolocation"), std::string::npos) << requests[1].path;
    ASSERT_TRUE(controller->resource());
    EXPECT_EQ(controller->resource()->item_id(), "VDKA123");
    EXPECT_EQ(controller->freewheelAdId(), "fw-cid");
    EXPECT_EQ(controller->videoDuration(), 90);
    EXPECT_EQ(controller->accessLevel(), "1");
    EXPECT_EQ(CRVNFreeWheelAdManager::sharedManager().freeWheelCShow(), "fw-show");
    EXPECT_TRUE(controller->videoView()->messageOverlay()->isHidden());
}

TEST_F(OnDemandScreenTest, TitlesFollowTheKindOfVideo)
{
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        std::string title; // the one-line title, empty for the two-line series title
        std::string series;
    };
    const std::vector<Case> cases {
        { "an episode", [](json&) {}, "", "NIGHT SHIFT" },
        { "a movie: its name", [](json& video) { video["show"]["trackcode"]["generic"]["cgenre"] = "movies"; }, "The Long Night", "" },
        { "no season: the show's title", [](json& video) { video.erase("season"); }, "Night Shift", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = json::parse(contentFixtureText("video-info.json"));
        c.change(reply["videos"]["video"]);
        auto screen = play(reply);
        const auto& controls = screen->videoController()->videoView()->playerControls();
        if (c.title.empty()) {
            ASSERT_TRUE(controls->controlSeriesLabel());
            EXPECT_EQ(controls->controlSeriesLabel()->text(), c.series);
            ASSERT_TRUE(controls->controlEpisodesLabel());
            EXPECT_NE(controls->controlEpisodesLabel()->text().find("S3 E7"), std::string::npos);
            EXPECT_FALSE(controls->controlsTitleLabel());
        } else {
            ASSERT_TRUE(controls->controlsTitleLabel());
            EXPECT_EQ(controls->controlsTitleLabel()->text(), c.title);
        }
    }
}

TEST_F(OnDemandScreenTest, AFailedRequestShowsTheCannotGetMessageAndPlaysNothing)
{
    for (int status : { 500, 200 }) {
        SCOPED_TRACE(status);
        // 200 with no video is a failure too.
        auto screen = play(json { { "videos", { { "@count", 0 } } } }, status);
        const auto& view = screen->videoController()->videoView();
        EXPECT_FALSE(screen->videoController()->resource());
        ASSERT_FALSE(view->messageOverlay()->isHidden());
        EXPECT_EQ(view->messageOverlay()->desc()->text(),
            CRVNErrorHandling::shared().getErrorMessageForError(CRVNErrorMessageTypeCannotGet).value());
    }
}

TEST_F(OnDemandScreenTest, TheShowValueIsResetOnlyWhenAskedOrUnavailable)
{
    auto& ads = CRVNFreeWheelAdManager::sharedManager();
    // A screen not asked to change the show value keeps it, unless the value was marked unavailable.
    ads.setFreeWheelCShow("kept");
    ads.setFreeWheelCShowUnavailable(false);
    server.setFallback([](const qmtest::TestHttpRequest&) { return qmtest::TestHttpReply::json(json::object(), 500); });
    auto keep = std::make_shared<CRVNVideoOnDemandPlayerViewController>("VDKA123", 0);
    keep->view();
    loop.runUntilIdle(); // playback starts once the Wi-Fi-only check let it
    EXPECT_EQ(ads.freeWheelCShow(), "kept");
    ads.setFreeWheelCShowUnavailable(true);
    auto unavailable = std::make_shared<CRVNVideoOnDemandPlayerViewController>("VDKA123", 0);
    unavailable->view();
    loop.runUntilIdle();
    EXPECT_FALSE(ads.freeWheelCShow());
    EXPECT_FALSE(ads.freeWheelCShowUnavailable());
    loop.runUntil([&] { return server.requests().size() == 2; });
}

TEST_F(OnDemandScreenTest, TheSignInOutcomeReachesTheSignInServiceAndTheFeedbackService)
{
    auto screen = play(json::parse(contentFixtureText("video-info.json")));
    auto& recorder = sdk::SdkCallRecorder::shared();
    recorder.clear();
    const auto statusBefore = CRVNAuth::sharedAuth().userAuthStatus();
    screen->setCableProvider("Comcast_SSO");
    EXPECT_EQ(CRVNAuth::sharedAuth().cableProviderId(), "Comcast_SSO");
    screen->setAuthenticationFailed();
    EXPECT_EQ(CRVNAuth::sharedAuth().userAuthStatus(), CRVNAuthStatus::AuthenticationFailed);
    screen->setUserIsAuthenticated();
    std::vector<std::string> events;
    for (const auto& call : recorder.callsTo(sdk::InAppFeedbackClient::kService))
        if (call.call == "engage")
            events.push_back(call.arguments["event"]);
    EXPECT_EQ(events, (std::vector<std::string> { "Failed to authenticate", "Authenticated" }));
    recorder.clear();
    CRVNAuth::sharedAuth().setUserAuthStatus(statusBefore);
}

} // namespace
