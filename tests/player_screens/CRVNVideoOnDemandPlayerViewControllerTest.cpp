/*
 * Runs the on-demand player screen against a local server with canned replies and checks what
 * reaches its session controller, the shared managers and the recorded SDK calls. The fixture's
 * play() installs a reply, builds a screen, loads its view and turns the loop until a resource or
 * an error message appears. Tests that need no video information serve a 500 and build the screen
 * themselves, so its record stays empty. Ad manager, resume store, telemetry queue, rotation
 * handler and call recorder are shared singletons that outlive a test, so tests take a baseline or
 * clear before acting and undo what would leak into the next one.
 */
#include "player_screens/CRVNVideoOnDemandPlayerViewController.h"

#include "content/CRVNVideoOnDemandResumeData.h"
#include "content/CRVNVideoOnDemandResumeDataManager.h"
#include "content/QMDataMediator.h"
#include "content/QMMovie.h"
#include "content/QMShow.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/sdk/InAppFeedbackClient.h"
#include "platform/sdk/ProductAnalyticsClient.h"
#include "platform/sdk/WebAnalyticsClient.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/QMOmnitureTracker.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "show/CRVNShowViewController.h"
#include "tracking/QMTelemetryTracker.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/ui/TextView.h"
#include "playback/CRVNFreeWheelAdManager.h"
#include "playback/CRVNVideoPlayerAssetItem.h"
#include "playback/CRVNVideoPlayerControls.h"
#include "playback/CRVNVideoPlayerMessageOverlay.h"
#include "player_screens/CRVNRotationHandler.h"
#include "player_screens/QMVideoOnDemandEndslateCell.h"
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
        // The show value lives in a shared manager, so it has to go before the next test. It is
        // reset after the loop has run, because a reply handled there could still write to the
        // manager.
        CRVNFreeWheelAdManager::sharedManager().resetFreeWheelSection();
    }

    // Loads a screen for the video whose information is `reply` (or a failing status).
    std::shared_ptr<CRVNVideoOnDemandPlayerViewController> play(const json& reply, int status = 200, bool changeShow = true)
    {
        // The server keeps this handler after play() returns, so the reply and status are captured
        // by copy; a reference would dangle.
        server.setFallback([reply, status](const qmtest::TestHttpRequest&) { return qmtest::TestHttpReply::json(reply, status); });
        auto screen = std::make_shared<CRVNVideoOnDemandPlayerViewController>("VDKA123", 30);
        // These values are set before the view is first asked for, because loading it makes the
        // controller and starts playback. The false and the 2 differ on purpose from what the
        // first test expects of the controller (true and 1): a value merely copied across would
        // show up there.
        screen->setShouldChangeFreeWheelCShow(changeShow);
        screen->setUserInitiated(false);
        screen->setVideoBingeCount(2);
        screen->setSource("manual");
        screen->setStartType("deeplink");
        screen->view()->setFrame({ 0, 0, 667, 375 });
        screen->view(); // loads: the controller is made and playback starts
        // Either outcome ends the wait: a resource when the reply holds a video, a visible message
        // when the request fails. Waiting for the resource alone would run into the timeout in the
        // failure test. A timeout is recorded by EXPECT, and the screen is still returned.
        EXPECT_TRUE(loop.runUntil([&] {
            const auto& controller = screen->videoController();
            return controller->resource() || !controller->videoView()->messageOverlay()->isHidden();
        }));
        return screen;
    }
};

// Follows one good reply from the screen's settings through the requests to the controller, the
// asset and the ad manager.
TEST_F(OnDemandScreenTest, TheReplyStartsTheControllerThatTheScreenHosts)
{
    auto screen = play(json::parse(contentFixtureText("video-info.json")));
    const auto& controller = screen->videoController();

    // The controller: on demand from the screen's resume time, its start context (the first video,
    // which the viewer chose), the screen's controller its delegate.
    EXPECT_EQ(controller->playerType(), CRVNVideoPlayerTypeVideoOnDemand);
    // The 30 is the second constructor argument in play().
    EXPECT_EQ(controller->resumeTime(), 30);
    EXPECT_TRUE(controller->userInitiated());
    EXPECT_EQ(controller->videoBingeCount(), 1);
    EXPECT_EQ(controller->source(), "manual");
    EXPECT_EQ(controller->startType(), "deeplink");
    EXPECT_EQ(controller->amplitudeStartType(), "user-initiated");
    // The casts bring both sides to the same pointer type, so the comparison is about identity:
    // the screen's player controller listens to the session controller, and the screen listens to
    // the player controller.
    EXPECT_EQ(controller->delegate(), std::static_pointer_cast<CRVNVideoPlayerControllerDelegate>(screen->playerController()));
    EXPECT_EQ(screen->playerController()->delegate(), std::static_pointer_cast<CRVNPlayerControllerDelegate>(screen));
    // Its composite view fills the screen.
    EXPECT_EQ(controller->videoView()->superview(), screen->view());
    // Frames are only settled by a layout pass, so one is forced before the frame is compared with
    // the bounds.
    screen->view()->layoutIfNeeded();
    EXPECT_EQ(controller->videoView()->frame(), screen->view()->bounds());

    // The request named the video; the reply became the asset, ad id, integer duration and show value,
    // and the controller's start went on to the geolocation check (whose request may still be on
    // its way to the server).
    EXPECT_TRUE(loop.runUntil([&] { return server.requests().size() >= 2; }));
    const auto requests = server.requests();
    // An ASSERT, since the next lines index both entries. It also pins the order: video
    // information first, geolocation second.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[0].path.find("/VDKA123/"), std::string::npos) << requests[0].path;
    EXPECT_NE(requests[1].path.find("geolocation"), std::string::npos) << requests[1].path;
    ASSERT_TRUE(controller->resource());
    EXPECT_EQ(controller->resource()->item_id(), "VDKA123");
    EXPECT_EQ(controller->freewheelAdId(), "fw-cid");
    EXPECT_EQ(controller->videoDuration(), 90);
    EXPECT_EQ(controller->accessLevel(), "1");
    // play() asks for a change of show value by default, so the one in the reply has replaced
    // whatever the manager held.
    EXPECT_EQ(CRVNFreeWheelAdManager::sharedManager().freeWheelCShow(), "fw-show");
    EXPECT_TRUE(controller->videoView()->messageOverlay()->isHidden());
}

// Each case changes at most one field of the same episode reply and looks at which labels the
// controls then have. An episode gets the series and episode labels, the other two a single title
// label.
TEST_F(OnDemandScreenTest, TitlesFollowTheKindOfVideo)
{
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        std::string title; // the one-line title, empty for the two-line series title
        std::string series;
    };
    // The movie case only changes the genre and keeps the season, so it shows that the genre
    // decides by itself. The last case keeps the episode's genre and drops the season, which is
    // enough to fall back to the show's title.
    const std::vector<Case> cases {
        { "an episode", [](json&) {}, "", "NIGHT SHIFT" },
        { "a movie: its name", [](json& video) { video["show"]["trackcode"]["generic"]["cgenre"] = "movies"; }, "The Long Night", "" },
        { "no season: the show's title", [](json& video) { video.erase("season"); }, "Night Shift", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Parsed afresh for every case, because the change edits the reply in place and an earlier
        // edit would otherwise carry over.
        auto reply = json::parse(contentFixtureText("video-info.json"));
        c.change(reply["videos"]["video"]);
        auto screen = play(reply);
        const auto& controls = screen->videoController()->videoView()->playerControls();
        // An empty title selects the two-line check. There the one-line label must be absent too,
        // so the two layouts are never shown together for an episode.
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
    // Both rounds send the same body without a video. With 500 the status makes it a failure, with
    // 200 only the content does, and the viewer must see the same message for both.
    for (int status : { 500, 200 }) {
        SCOPED_TRACE(status);
        // 200 with no video is a failure too.
        auto screen = play(json { { "videos", { { "@count", 0 } } } }, status);
        const auto& view = screen->videoController()->videoView();
        EXPECT_FALSE(screen->videoController()->resource());
        ASSERT_FALSE(view->messageOverlay()->isHidden());
        // The expected text comes from the error handler itself, so rewording the message doesn't
        // break the test. A missing message would make value() throw instead of comparing equal to
        // nothing.
        EXPECT_EQ(view->messageOverlay()->desc()->text(),
            CRVNErrorHandling::shared().getErrorMessageForError(CRVNErrorMessageTypeCannotGet).value());
    }
}

// Neither screen here calls setShouldChangeFreeWheelCShow, so both run with the default, and only
// the unavailable flag differs between them.
TEST_F(OnDemandScreenTest, TheShowValueIsResetOnlyWhenAskedOrUnavailable)
{
    auto& ads = CRVNFreeWheelAdManager::sharedManager();
    // A screen not asked to change the show value keeps it, unless the value was marked unavailable.
    ads.setFreeWheelCShow("kept");
    // The flag is shared state, so the first half sets it explicitly instead of relying on what
    // ran before.
    ads.setFreeWheelCShowUnavailable(false);
    // A failing reply carries no show value, so what the manager holds afterwards is the result of
    // starting playback alone.
    server.setFallback([](const qmtest::TestHttpRequest&) { return qmtest::TestHttpReply::json(json::object(), 500); });
    auto keep = std::make_shared<CRVNVideoOnDemandPlayerViewController>("VDKA123", 0);
    keep->view();
    loop.runUntilIdle(); // playback starts once the Wi-Fi-only check let it
    EXPECT_EQ(ads.freeWheelCShow(), "kept");
    // The value is still "kept" at this point. Only the flag is new, and starting the second
    // screen must clear both the value and the flag, so that one mark causes one reset.
    ads.setFreeWheelCShowUnavailable(true);
    auto unavailable = std::make_shared<CRVNVideoOnDemandPlayerViewController>("VDKA123", 0);
    unavailable->view();
    loop.runUntilIdle();
    EXPECT_FALSE(ads.freeWheelCShow());
    EXPECT_FALSE(ads.freeWheelCShowUnavailable());
    // One request per screen is expected; the loop turns until both have arrived, while the
    // screens are still alive.
    loop.runUntil([&] { return server.requests().size() == 2; });
}

// Drives the sign-in results through the screen and checks both receivers: the sign-in service's
// state and the events engaged on the feedback service.
TEST_F(OnDemandScreenTest, TheSignInOutcomeReachesTheSignInServiceAndTheFeedbackService)
{
    auto screen = play(json::parse(contentFixtureText("video-info.json")));
    auto& recorder = sdk::SdkCallRecorder::shared();
    // Loading the screen may have recorded calls of its own; clearing here leaves only those made
    // by the sign-in methods.
    recorder.clear();
    // The sign-in service is shared, so its status is kept and put back at the end; otherwise
    // later tests would start with the outcome set here.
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
    // Comparing the whole list checks the order and also that setting the provider engaged no
    // event.
    EXPECT_EQ(events, (std::vector<std::string> { "Failed to authenticate", "Authenticated" }));
    recorder.clear();
    CRVNAuth::sharedAuth().setUserAuthStatus(statusBefore);
}

// Engaged feedback-service events since the recorder was cleared.
std::vector<std::string> engagedEvents()
{
    // Other calls to the service are skipped, so a caller can compare the complete list and notice
    // an extra event as well as a missing one.
    std::vector<std::string> events;
    for (const auto& call : sdk::SdkCallRecorder::shared().callsTo(sdk::InAppFeedbackClient::kService))
        if (call.call == "engage")
            events.push_back(call.arguments["event"]);
    return events;
}

// Checks the two sources of a playback event: identity and access level come from the current
// record, which is empty here, while the position comes from the resume store.
TEST_F(OnDemandScreenTest, PlaybackStartIsReportedFromTheCurrentRecordAndTheResumeStore)
{
    server.setFallback([](const qmtest::TestHttpRequest&) { return qmtest::TestHttpReply::json(json::object(), 500); });
    auto screen = std::make_shared<CRVNVideoOnDemandPlayerViewController>("QM1001");
    screen->view();
    // Before the video's information: empty record values.
    EXPECT_EQ(screen->getVideoIdForCurrentVOD(), "");
    EXPECT_EQ(screen->getAccessLevelForCurrentVOD(), "0");
    // With every part empty only the separators remain: "video:" for the show, then a colon each
    // before id, season and episode, and a dash before the title, which gives four colons and the
    // dash.
    EXPECT_EQ(screen->getPageNameForCurrentVOD(), "video::::-");

    auto& resume = CRVNVideoOnDemandResumeDataManager::sharedManager();
    // Stored under the id the screen was opened with. The events below carry position 125 next to
    // an empty video_id, so the lookup can't be going through the empty record.
    resume.updateVideoOnDemandResumeData(std::make_shared<CRVNVideoOnDemandResumeData>("QM1001", 125, 600));
    sdk::SdkCallRecorder::shared().clear();
    // The telemetry queue is shared and may already hold events, so new ones are counted and
    // indexed from this size.
    const auto first = QMTelemetryTracker::sharedManager().appEventsQueue().size();
    screen->videoWillStartPlaying(std::string("Lantern Bay"));
    screen->videoWillEndPlaying();
    const auto& queue = QMTelemetryTracker::sharedManager().appEventsQueue();
    // Both events come from the start of playback; the end adds none to this queue, as the later
    // rounds show, where a start alone also adds two. The ASSERT guards the indexing in the loop.
    ASSERT_EQ(queue.size(), first + 2);
    for (size_t i = first; i < queue.size(); ++i) {
        const auto event = queue[i]->toMutableDictionary()["video_event"];
        SCOPED_TRACE(event.dump());
        EXPECT_EQ(event.value("event_type", ""), i == first ? "player_loaded" : "full_screen_on");
        // The fallbacks "?" and -1 are values that are never expected, so a missing key fails the
        // check instead of passing as an empty or zero value.
        EXPECT_EQ(event.value("video_id", "?"), "");
        EXPECT_EQ(event.value("access_level", -1), 0); // sent as a number
        EXPECT_EQ(event.value("video_position", -1), 125);
        EXPECT_EQ(event.value("live", -1), 0);
    }
    // A show name adds a second, more specific start event; without a name, as in the next call,
    // only the general one is engaged.
    EXPECT_EQ(engagedEvents(), (std::vector<std::string> { "Video started", "Video started - Lantern Bay", "Video Completed" }));
    sdk::SdkCallRecorder::shared().clear();
    screen->videoWillStartPlaying(std::nullopt);
    EXPECT_EQ(engagedEvents(), (std::vector<std::string> { "Video started" }));

    // After an end-slate choice the screen plays another video: its start carries that video's
    // resume point (none here, then one), not the position of the video the screen opened with.
    auto player = screen->videoOnDemandController();
    ASSERT_TRUE(player);
    player->setVideoId("QM1002");
    // In the first round nothing is stored for QM1002, so the position must be 0 and not the 125
    // still stored for QM1001. In the second round 40 is saved first and must be picked up at the
    // next start.
    for (const int64_t saved : { 0, 40 }) {
        SCOPED_TRACE(saved);
        if (saved)
            resume.updateVideoOnDemandResumeData(std::make_shared<CRVNVideoOnDemandResumeData>("QM1002", saved, 600));
        // The queue is held by reference and keeps growing, so every round takes its own baseline.
        const auto before = queue.size();
        screen->videoWillStartPlaying(std::nullopt);
        ASSERT_EQ(queue.size(), before + 2);
        for (size_t i = before; i < queue.size(); ++i)
            EXPECT_EQ(queue[i]->toMutableDictionary()["video_event"].value("video_position", -1), saved);
    }
    // The resume store is shared too; both entries are removed so that no later test resumes from
    // them.
    resume.removeVideoResumeforVideoId("QM1002");
    resume.removeVideoResumeforVideoId("QM1001");
}

// Needs no video information: the activity is built from the id the screen was given, and it is
// there as soon as the view has loaded, even though the request fails.
TEST_F(OnDemandScreenTest, TheVideoIsPublishedAsTheCurrentActivityWhileTheScreenIsShown)
{
    server.setFallback([](const qmtest::TestHttpRequest&) { return qmtest::TestHttpReply::json(json::object(), 500); });
    auto screen = std::make_shared<CRVNVideoOnDemandPlayerViewController>("QM1001");
    screen->view();
    const auto& activity = screen->userActivity();
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->activityType(), "com.quillmere.app.player");
    // The identifier is the lower-case form of the id passed in as "QM1001".
    EXPECT_EQ(activity->externalMediaContentIdentifier(), "qm1001");
    EXPECT_EQ(ui::PublishedUserActivity::currentActivity(), activity);
    // Called directly, without presenting the screen. It has to do two things: invalidate the
    // activity and withdraw it as the current one.
    screen->viewWillDisappear(false);
    EXPECT_FALSE(activity->isValid());
    EXPECT_FALSE(ui::PublishedUserActivity::currentActivity());
}

// The screen's appearance reports the page to the navigation dispatcher, web analytics (under the
// page name of the loaded video) and product analytics; the close of the sign-in screens reports it
// again without a product-analytics page view.
TEST_F(OnDemandScreenTest, AppearingAndTheSignInClosingReportTheScreenUnderTheVideosPageName)
{
    auto screen = play(json::parse(contentFixtureText("video-info.json")));
    const std::string pageName = screen->getPageNameForCurrentVOD();
    // The fixture's episode gives lower-case id "vdka123", season 3 and episode 7. Show and
    // episode titles go through the tracker's own conversion, so the test doesn't depend on its
    // details.
    EXPECT_EQ(pageName, "video:" + QMOmnitureTracker::stringForContent("Night Shift") + ":vdka123:3:7-" + QMOmnitureTracker::stringForContent("The Long Night"));
    int dispatched = 0;
    auto token = fnd::NotificationCenter::defaultCenter().addObserverForName(kAPP_NAVIGATION_TRACKABLE_EVENT_NOTIFICATION, [&](const fnd::Notification&) { ++dispatched; });
    struct Case {
        const char* name;
        std::function<void()> report;
        int pageViews;
    };
    // The two paths differ only in the expected product-analytics page views: 1 for appearing, 0
    // for the sign-in closing.
    const std::vector<Case> cases {
        { "appearing", [&] { screen->viewDidAppear(false); }, 1 },
        { "the sign-in closing", [&] { screen->loginDidClose(); }, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter and the recorder start from zero for each case, so loading the screen and
        // the previous case don't count.
        dispatched = 0;
        sdk::SdkCallRecorder::shared().clear();
        c.report();
        EXPECT_EQ(dispatched, 1);
        int states = 0;
        // The comparison adds 1 for each matching call. Searching the whole argument dump for the
        // page name avoids tying the test to the key it is sent under.
        for (const auto& call : sdk::SdkCallRecorder::shared().callsTo(sdk::WebAnalyticsClient::kService))
            states += call.call == "trackState" && call.arguments.dump().find(pageName) != std::string::npos;
        EXPECT_EQ(states, 1);
        int pageViews = 0;
        // The defaults let calls without properties or without a page name count as no match
        // instead of throwing.
        for (const auto& call : sdk::SdkCallRecorder::shared().callsTo(sdk::ProductAnalyticsClient::kService))
            pageViews += call.call == "logEvent" && call.arguments.value("properties", json::object()).value("Page Name", "") == "VODPlayer";
        EXPECT_EQ(pageViews, c.pageViews);
    }
}

// Backing out of the sign-in screens (they had turned the phone to portrait) turns the phone's
// on-demand player back to landscape, on the side it last had.
TEST_F(OnDemandScreenTest, TheSignInClosingTurnsThePhonePlayerBackToLandscape)
{
    // Set before the screen is built, so that everything it decides by device kind sees a phone.
    fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
    auto screen = play(json::parse(contentFixtureText("video-info.json")));
    auto& rotation = CRVNRotationHandler::sharedHandler();
    // Recreates what the sign-in screens leave behind: portrait is both the only allowed
    // orientation and the current one. Without this the landscape checks could pass with nothing
    // having been turned.
    rotation.allowOnlyPortraitOrientation();
    rotation.forceRotationToPortrait();
    screen->loginDidClose();
    // Two separate effects are checked: the orientations allowed from now on, and the actual turn
    // of the device.
    EXPECT_EQ(rotation.allowedInterfaceOrientation(), ui::InterfaceOrientationMaskLandscape);
    EXPECT_EQ(ui::Application::sharedApplication().deviceOrientation(), ui::DeviceOrientation::LandscapeLeft);
    // The handler is shared, so the landscape restriction is lifted for the tests that follow.
    rotation.allowAnyOrientation();
}

TEST_F(OnDemandScreenTest, CleaningUpAfterCastingStopsTheSessionController)
{
    auto screen = play(json::parse(contentFixtureText("video-info.json")));
    const auto& controller = screen->videoController();
    // Shows that the flag is not already set after loading, so the change below is due to
    // cleanCastLogic.
    ASSERT_FALSE(controller->shouldStopVideo());
    screen->cleanCastLogic();
    EXPECT_TRUE(controller->shouldStopVideo());
    EXPECT_TRUE(controller->isOnBackground());
}

// A presenter that answers only some of the player's reports.
class Presenter : public CRVNPlayerViewControllerDelegate {
public:
    explicit Presenter(bool opensShows) : opensShows(opensShows) {}
    // With opensShows it answers every operation; without it only didSelectShowWithContent is
    // refused. The screen can therefore learn beforehand whether a chosen show would be opened.
    bool answers(Operation operation) const override { return opensShows || operation != Operation::didSelectShowWithContent; }
    // Only records the show, so the test can check that it was handed over exactly once.
    void didSelectShowWithContent(const std::shared_ptr<QMContent>& content) override { shown.push_back(content); }
    bool opensShows;
    std::vector<std::shared_ptr<QMContent>> shown;
};

// Runs the same choice with both kinds of presenter. One that opens shows gets the show after the
// screen has gone; otherwise the screen presents the show page itself.
TEST_F(OnDemandScreenTest, AShowChosenOnTheEndSlateIsOpenedByThePresenterOrOverTheScreen)
{
    server.setFallback([](const qmtest::TestHttpRequest&) { return qmtest::TestHttpReply::json(json::object(), 500); });
    auto window = ui::Window::create({ 0, 0, 667, 375 });
    auto root = std::make_shared<ui::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto show = std::make_shared<QMShow>();
    show->setName("Lantern Bay");
    for (bool opensShows : { true, false }) {
        SCOPED_TRACE(opensShows);
        auto presenter = std::make_shared<Presenter>(opensShows);
        auto screen = std::make_shared<CRVNVideoOnDemandPlayerViewController>("QM1001");
        screen->setDelegate(presenter);
        root->presentViewController(screen, false);
        // Gives the presentation time to finish before a choice is made that may dismiss the
        // screen again.
        loop.runFor(1);
        screen->didSelectContent(show);
        loop.runFor(1);
        if (opensShows) {
            EXPECT_FALSE(screen->presentingViewController());
            EXPECT_EQ(presenter->shown, (std::vector<std::shared_ptr<QMContent>> { show }));
        } else {
            // Nobody would open it once the screen is gone: the screen stays and shows the page.
            EXPECT_EQ(screen->presentingViewController(), root);
            auto page = std::dynamic_pointer_cast<CRVNShowViewController>(screen->presentedViewController());
            ASSERT_TRUE(page);
            // The screen is the page's delegate, so what the page reports comes back to the screen
            // that presented it.
            EXPECT_EQ(page->delegate(), std::static_pointer_cast<CRVNShowViewControllerDelegate>(screen));
            EXPECT_EQ(QMDataMediator::sharedMediator().currentSelectedContent(), show);
            // Undone from the top down: first the page over the screen, then the screen over the
            // root.
            screen->dismissViewControllerAnimated(false);
            root->dismissViewControllerAnimated(false);
            loop.runFor(1);
        }
    }
    // The mediator is shared and still holds the show chosen here; it is emptied for the next
    // test.
    QMDataMediator::sharedMediator().setCurrentSelectedContent(nullptr);
}

// Starts a countdown on the end slate and takes the screen away in three ways. Afterwards the
// countdown must have stopped and both the screen and its player controller must be freed.
TEST_F(OnDemandScreenTest, LeavingTheScreenStopsTheEndSlateCountdownAndReleasesItsController)
{
    server.setFallback([](const qmtest::TestHttpRequest&) { return qmtest::TestHttpReply::json(json::object(), 500); });
    auto window = ui::Window::create({ 0, 0, 667, 375 });
    auto root = std::make_shared<ui::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto show = std::make_shared<QMShow>();
    show->setName("Lantern Bay");
    show->setPartner_api_id("QMS100");
    auto movie = std::make_shared<QMMovie>();
    movie->setName("Harbour Lights");
    movie->setPartner_api_id("QMM200");
    QMDataMediator::sharedMediator().setCurrentSelectedContent(show);

    const struct {
        const char* name;
        bool covered; // a screen of its own lies over the player when the presenter dismisses both
        bool animated;
    } cases[] = {
        { "dismissed on top", false, true },
        { "dismissed on top at once", false, false },
        { "dismissed under a screen it presented", true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = std::make_shared<CRVNVideoOnDemandPlayerViewController>("QM1001");
        root->presentViewController(screen, false);
        loop.runFor(1);
        auto player = screen->videoOnDemandController();
        ASSERT_TRUE(player);
        player->setEndslateCollections({ show }, { movie });
        // The row's cell exists only once the collection has reloaded and been laid out. Without
        // these two steps the lookup below could find no cell to watch.
        player->collectionView()->reloadData();
        screen->view()->layoutIfNeeded();
        player->startNextVideoCountdown();
        // The test keeps its own reference to the cell, so it can still ask about the countdown
        // after the controller that showed it has been released.
        auto row = std::dynamic_pointer_cast<QMVideoOnDemandEndslateCell>(player->collectionView()->cellForItemAtIndexPath({ 0, 0 }));
        ASSERT_TRUE(row);
        ASSERT_TRUE(row->isCountingDown());
        if (c.covered) {
            screen->presentViewController(std::make_shared<ui::ViewController>(), false);
            loop.runFor(1);
            EXPECT_TRUE(row->isCountingDown()) << "a screen only covered keeps its countdown";
        }

        root->dismissViewControllerAnimated(c.animated);
        loop.runFor(1);
        ASSERT_FALSE(root->presentedViewController());
        // On top, the dismissal itself stops it; a covered screen never hears of its dismissal and
        // stops it when the presenter lets go of it.
        if (!c.covered) {
            EXPECT_FALSE(row->isCountingDown());
        }
        // Weak references are taken first, then the test's own strong ones are dropped. If either
        // object is still alive after the loop has run, something else holds it, such as a running
        // countdown.
        std::weak_ptr<CRVNVideoOnDemandPlayerController> weakPlayer = player;
        std::weak_ptr<CRVNVideoOnDemandPlayerViewController> weakScreen = screen;
        player.reset();
        screen.reset();
        loop.runUntilIdle();
        EXPECT_TRUE(weakScreen.expired());
        EXPECT_TRUE(weakPlayer.expired());
        EXPECT_FALSE(row->isCountingDown());
        // Nothing chooses a video later.
        loop.runFor(40);
        EXPECT_FALSE(row->isCountingDown());
    }
    QMDataMediator::sharedMediator().setCurrentSelectedContent(nullptr);
}

// Presents a plain controller from the screen once normally and once as modal, and checks that
// only the second gets the custom style and a transitioning delegate.
TEST_F(OnDemandScreenTest, ScreensPresentedAsModalUseTheCustomStyleAndTheDefaultAnimation)
{
    server.setFallback([](const qmtest::TestHttpRequest&) { return qmtest::TestHttpReply::json(json::object(), 500); });
    auto window = ui::Window::create({ 0, 0, 667, 375 });
    auto root = std::make_shared<ui::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto screen = std::make_shared<CRVNVideoOnDemandPlayerViewController>("QM1001");
    root->presentViewController(screen, false);
    loop.runFor(1);
    for (bool asModal : { false, true }) {
        SCOPED_TRACE(asModal);
        auto presented = std::make_shared<ui::ViewController>();
        screen->presentViewControllerAsModal(presented, asModal);
        loop.runFor(1);
        EXPECT_EQ(screen->presentedViewController(), presented);
        // Comparing with asModal checks both directions in one line: custom style when asked for,
        // and not when it wasn't.
        EXPECT_EQ(presented->modalPresentationStyle() == ui::ModalPresentationStyle::Custom, asModal);
        EXPECT_EQ(presented->transitioningDelegate() != nullptr, asModal);
        // Returning no animation controller leaves the transition to the system's default, even
        // though the modal case has a transitioning delegate.
        EXPECT_FALSE(screen->animationControllerForPresentedController(*presented, *screen, *screen));
        // The screen must be free again before the next round presents another controller from it.
        screen->dismissViewControllerAnimated(false);
        loop.runFor(1);
    }
}

} // namespace
