// How a session ends and follows the world, on the manual clock: the back button's reports in order,
// the dismissal while casting, resign and become active, and the loss of an audio output device.
#include "playback/CRVNVideoPlayerController.h"

#include "ScriptedAds.h"
#include "app/CRVNAppNotifications.h"
#include "platform/av/AudioSession.h"
#include "platform/av/NowPlayingInfoCenter.h"
#include "platform/av/PlayerItem.h"
#include "platform/av/StreamServer.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/ReachabilityMonitor.h"
#include "platform/sdk/CastContext.h"
#include "platform/sdk/ProductAnalyticsClient.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/AnimationEngine.h"
#include "player_screens/ChromecastManager.h"
#include "playback/CRVNVideoPlayerControls.h"
#include "playback/CRVNVideoPlayerControlsVideoOnDemand.h"
#include "playback/CRVNVideoPlayerView.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/CRVNVideoTrackData.h"
#include "tracking/QMTEvent.h"
#include "tracking/QMTelemetryTracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using adtest::ScriptedAd;
using adtest::ScriptedContext;
using adtest::ScriptedSlot;

// Drives a real video player controller through back taps, app state changes, cast connections and
// audio route changes, and checks what it reports and in which order. A controller subclass and a
// scripted delegate write marks into the fixture's log, and observers on the three tracking
// notifications add theirs. Each mark passes through the fixture's note(), which first pulls in
// the telemetry and analytics events sent since the previous mark, so events and marks form one
// sequence. A test makes a controller, optionally gives it an ad slot or a running stream,
// triggers the event, calls note("") to collect the trailing events and then compares. Time and
// queued work advance when a test runs the manual loop.
class LifecycleTest;

// A controller whose outside steps report to the test's log.
class LifecycleController : public CRVNVideoPlayerController {
public:
    // The constructor is protected, which rules out std::make_shared, so the object is created
    // with new here. The test pointer is set before initialize() runs, because an override reached
    // from there would otherwise write its mark through a null pointer.
    static std::shared_ptr<LifecycleController> make(long type, LifecycleTest* test)
    {
        std::shared_ptr<LifecycleController> controller(new LifecycleController(type));
        controller->m_test = test;
        controller->initialize();
        return controller;
    }
    // Counts channel requests, which is how the tests see that a live start was attempted. It
    // belongs to one controller, so each pass of a loop that makes a new controller starts again
    // at 0.
    int liveStarts = 0;
    // The switches to and from the cast receiver, in order. They are kept per controller and out
    // of the shared log, so a test can tell which of two living controllers still listens.
    std::vector<std::string> castSteps;

protected:
    explicit LifecycleController(long type) : CRVNVideoPlayerController(type) {}
    void updateResumeTimeWithIsAdPlaying(bool isAdPlaying) override;
    // Neither callback is run, so a live start ends at the count and no stream follows from it.
    void requestChannel(JsonReply, ErrorReply) override { ++liveStarts; }
    void switchToRemotePlayback() override { castSteps.push_back("remote"); }
    void switchToLocalPlaybackWithSession(sdk::CastSession&) override { castSteps.push_back("local"); }
    // Does nothing, so a controller does not begin playback through this path. Tests that need a
    // running stream call startPlaying().
    void playVideoIfNeeded() override {}
    // Loaded without the ad request.
    void onVideoLoaded(const fnd::Notification&) override { setIsVideoLoaded(true); }

private:
    LifecycleTest* m_test = nullptr;
};

// Stands in for the screen that owns the player. Its mark in the log shows both that the dismissal
// was passed on and where it fell among the stop reports and the resume save.
class LifecycleScreen : public CRVNVideoPlayerControllerDelegate {
public:
    explicit LifecycleScreen(LifecycleTest* test) : m_test(test) {}
    void didBackButtonClicked() override;

private:
    LifecycleTest* m_test;
};

// Holds the manual loop, the stream server and the shared log, and puts process-wide services into
// a known state before and after each test. It has to be public in note(), since the controller
// and the screen above call it from outside.
class LifecycleTest : public ::testing::Test {
public:
    // Appends the telemetry and product-analytics events sent since the last entry, then `entry`:
    // one log in the order things happened.
    void note(const std::string& entry)
    {
        // The seen counters are cursors that move forward and are not touched by log.clear(), so
        // clearing the log drops old entries without bringing them back at the next call. Within
        // one call the telemetry events are appended before the product-analytics ones, so the
        // order between these two kinds is exact only across separate calls.
        const auto& queue = QMTelemetryTracker::sharedManager().appEventsQueue();
        for (; seenEvents < queue.size(); ++seenEvents) {
            const auto dictionary = queue[seenEvents]->toMutableDictionary();
            // Each event is serialized as an object under a wrapper key, so the type is looked up
            // one level down. Entries without a string event_type are passed over.
            for (const auto& [wrapper, fields] : dictionary.items())
                if (fields.is_object() && fields.contains("event_type") && fields["event_type"].is_string())
                    log.push_back(fields["event_type"].get<std::string>());
        }
        const auto calls = sdk::SdkCallRecorder::shared().callsTo(sdk::ProductAnalyticsClient::kService);
        for (; seenProductCalls < calls.size(); ++seenProductCalls)
            if (calls[seenProductCalls].call == "logEvent")
                log.push_back(calls[seenProductCalls].arguments.value("eventType", std::string()));
        // An empty entry just collects what was sent since the last mark. Tests use it before
        // comparing the log, and before clearing it to discard the set-up's events.
        if (!entry.empty())
            log.push_back(entry);
    }
    // Returns the full fields of the events of one type sent since the test began. It reads from
    // firstEvent and ignores the log and its cursor, so log.clear() does not shorten the result,
    // and in a looping test it still holds the events of earlier passes.
    std::vector<json> telemetry(std::string_view type) const
    {
        std::vector<json> events;
        const auto& queue = QMTelemetryTracker::sharedManager().appEventsQueue();
        for (size_t i = firstEvent; i < queue.size(); ++i) {
            const auto dictionary = queue[i]->toMutableDictionary();
            for (const auto& [wrapper, fields] : dictionary.items())
                if (fields.is_object() && fields.value("event_type", json()) == type)
                    events.push_back(fields);
        }
        return events;
    }

protected:
    // The recorder is cleared, so its cursor can start at 0. The telemetry queue is shared and
    // keeps its events, so both telemetry indexes start at its present size instead.
    LifecycleTest()
    {
        sdk::SdkCallRecorder::shared().clear();
        av::AudioSession::sharedInstance().reset();
        net::ReachabilityMonitor::setStatusOverride(CRVNReachabilityStatus::ReachableViaWiFi);
        // Work left on the loop by the network override runs before the queue is measured, so
        // events it may cause do not count as the test's own.
        loop.runUntilIdle();
        firstEvent = seenEvents = QMTelemetryTracker::sharedManager().appEventsQueue().size();
        auto& center = fnd::NotificationCenter::defaultCenter();
        for (const auto& [name, kind] : { std::pair { kVIDEO_TRACKABLE_EVENT_NOTIFICATION, "video" }, std::pair { kAD_TRACKABLE_EVENT_NOTIFICATION, "ad" },
                 std::pair { kLIVE_TRACKABLE_EVENT_NOTIFICATION, "live" } }) {
            // Turns a tracking notification into an entry such as "bus video 3", made of the kind
            // and the number under the event type key, or -1 when the key is absent. Going through
            // note() places it after the events sent before the notification.
            observations.push_back(center.addObserverForName(name, nullptr, [this, kind = std::string(kind)](const fnd::Notification& n) {
                note("bus " + kind + " " + std::to_string(n.userInfo.value(std::string(kEVENT_TYPE_KEY), -1)));
            }));
        }
    }
    // The cast flag, network override, audio session, now-playing info and animations are
    // process-wide and would otherwise carry over into the next test. The animation engine is
    // reset last, since dismissing an alert still needs it.
    ~LifecycleTest() override
    {
        ChromecastManager::sharedManager().setCasting(false);
        net::ReachabilityMonitor::setStatusOverride(std::nullopt);
        // An alert a test brought up (the network's return on demand shows one) goes while the
        // animations still run: one dropped half-way in could not be dismissed any more.
        for (int i = 0; i < 10 && ui::AlertView::visibleAlertView(); ++i) {
            // Each round dismisses one alert without animation and runs a second of the clock, so
            // that an alert waiting behind it can show and be dismissed in the next round. The
            // limit of ten keeps a stuck alert from hanging the test run.
            ui::AlertView::visibleAlertView()->dismissWithClickedButtonIndex(0, false);
            loop.runFor(1.0);
        }
        av::NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(nullptr);
        av::AudioSession::sharedInstance().reset();
        ui::AnimationEngine::shared().reset();
    }

    // Builds a controller with track data, ad context, observers and delegate in place. The loaded
    // flag is set directly, so a test can take the path after a load without any stream. All
    // controllers of one test share the same ad context and screen.
    std::shared_ptr<LifecycleController> make(long type = CRVNVideoPlayerTypeVideoOnDemand, bool loaded = true)
    {
        auto controller = LifecycleController::make(type, this);
        const bool live = type == CRVNVideoPlayerTypeLive;
        controller->setVideoTrackData(std::make_shared<CRVNVideoTrackData>("The Keeper's Ledger", live ? "" : "Lantern Bay", "QMS100",
            "https://cdn/v.m3u8", live ? "QMLIVE01" : "QZVT1001", live ? "lv" : "lf", std::nullopt, 1200, std::nullopt, std::nullopt,
            std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0.0, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
            std::nullopt, std::nullopt, std::nullopt, "0", 0));
        controller->setAdContext(context);
        controller->addAdNotifications();
        controller->setDelegate(screen);
        controller->setIsVideoLoaded(loaded);
        return controller;
    }
    // Puts the controller in the middle of an ad break without an ad request: the slot joins the
    // context, is started and is then handed over as the current one. The returned slot counts its
    // stops, pauses and resumes for the test to check.
    std::shared_ptr<ScriptedSlot> playSlot(CRVNVideoPlayerController& controller)
    {
        auto slot = std::make_shared<ScriptedSlot>("pre", sdk::AdTimePositionClass::PreRoll,
            std::vector<std::shared_ptr<sdk::AdInstance>> { std::make_shared<ScriptedAd>(4, 15, sdk::AdRendition { 40, "https://ads/4.m3u8", 1000, "video/mp4" }) });
        context->slots.push_back(slot);
        slot->play();
        controller.setCurrentSlot(slot);
        return slot;
    }
    // The episode's stream loaded into the view and played for 2 s.
    void startPlaying(CRVNVideoPlayer& view)
    {
        view.videoPlayer()->loadAsset(server.url("/streams/QZVT1001.m3u8?pbs=lifecycle"), 3);
        // The asset loads on the manual loop, so the loop has to run until the item is ready
        // before play() is called.
        ASSERT_TRUE(loop.runUntil([&] {
            const auto& item = view.videoPlayer()->playerItem();
            return item && item->status() == av::PlayerItemStatus::ReadyToPlay;
        }));
        view.play();
        loop.runFor(2);
    }
    static void post(std::string_view name) { fnd::NotificationCenter::defaultCenter().postNotificationName(name, nullptr); }
    static bool locked(const CRVNVideoPlayerController& controller) { return controller.videoView()->playerControls()->lockUI(); }
    static bool pausedControls(const CRVNVideoPlayerController& controller) { return controller.videoView()->playerControls()->videoIsPaused(); }

    // Declared first, so it is constructed before the other members and destroyed after them.
    fnd::testing::ManualRunLoop loop;
    avtest::StreamServer server;
    std::shared_ptr<ScriptedContext> context = std::make_shared<ScriptedContext>();
    std::shared_ptr<LifecycleScreen> screen = std::make_shared<LifecycleScreen>(this);
    std::vector<fnd::NotificationToken> observations;
    std::vector<std::string> log;
    size_t firstEvent = 0;
    size_t seenEvents = 0;
    size_t seenProductCalls = 0;
};

// Defined down here because it needs the complete fixture type. The mark is written before the
// base method runs, so anything the save itself sends would follow it in the log.
void LifecycleController::updateResumeTimeWithIsAdPlaying(bool isAdPlaying)
{
    m_test->note("resume save");
    CRVNVideoPlayerController::updateResumeTimeWithIsAdPlaying(isAdPlaying);
}

void LifecycleScreen::didBackButtonClicked() { m_test->note("screen back"); }

// Built the same way as the observers' entries, so it can be compared with the log directly.
const std::string kStopBus = "bus video " + std::to_string(static_cast<int>(CRVNVideoTrackEventType::Stop));
const std::string kLiveStopBus = "bus live " + std::to_string(static_cast<int>(CRVNLiveTrackEventType::VideoStop));

} // namespace

TEST_F(LifecycleTest, BackDuringASlotReportsStopsSavesAndDismissesInOrder)
{
    auto controller = make();
    auto slot = playSlot(*controller);
    controller->didBackButtonClicked();
    note("");
    // The first three entries stand ahead of the stop notification because its observer collects
    // what was already sent before adding its own mark. An event sent after the notification would
    // appear further down, so the comparison fixes the whole order.
    EXPECT_EQ(log, (std::vector<std::string> { "ad_stop", "playback_stop", "Video viewing - Video End", kStopBus, "resume save", "screen back" }));
    const auto adStop = telemetry("ad_stop").at(0);
    EXPECT_EQ(adStop["mvtg_ad_transaction_id"], "t-9");
    EXPECT_EQ(adStop["video_id"], "QZVT1001");
    EXPECT_TRUE(adStop.contains("ad_progress_position"));
    const auto stop = telemetry("playback_stop").at(0);
    EXPECT_EQ(stop["live"], 0);
    EXPECT_TRUE(stop.contains("duration_watched"));
    // The clean-up stopped the slot and dropped the ads.
    EXPECT_EQ(slot->stops, 1);
    EXPECT_FALSE(controller->hasCurrentSlot());
    EXPECT_FALSE(controller->adContext());
    EXPECT_TRUE(controller->backButtonClicked());
    EXPECT_TRUE(controller->isOnBackground());
    // A second back while the player leaves (a double tap) reports nothing and dismisses nothing.
    log.clear();
    controller->didBackButtonClicked();
    note("");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(slot->stops, 1);
    // Dismissed: no notification reaches it any more.
    log.clear();
    // The test still holds the controller, so the silence comes from the dismissal and not from
    // the object being gone.
    post(kAppDelegateWillResignActiveNotification);
    note("");
    EXPECT_TRUE(log.empty());
}

// Without a load there is no playback to report. The exact comparison also rules out telemetry
// stops and the "resume save" mark, for on demand and live alike.
TEST_F(LifecycleTest, BackBeforeTheLoadOnlyStopsOnTheBusAndDismisses)
{
    for (const bool autoDismiss : { false, true }) {
        SCOPED_TRACE(autoDismiss);
        log.clear();
        // The log is cleared once per dismissal mode and not per type, so one comparison covers
        // both controllers: the on-demand entries come first, then the live ones.
        for (const long type : { CRVNVideoPlayerTypeVideoOnDemand, CRVNVideoPlayerTypeLive }) {
            auto controller = make(type, /*loaded=*/false);
            controller->setShouldAutoDismiss(autoDismiss);
            controller->didBackButtonClicked();
            EXPECT_TRUE(controller->isStopped());
        }
        note("");
        // The resume save has nothing to save before the load; the reset back home tells no screen.
        const std::vector<std::string> told { kStopBus, "screen back", kLiveStopBus, "screen back" };
        const std::vector<std::string> untold { kStopBus, kLiveStopBus };
        EXPECT_EQ(log, autoDismiss ? untold : told);
    }
}

TEST_F(LifecycleTest, BackWhileCastingMediaKeepsTheSessionAndItsCastListeners)
{
    auto& receiver = sdk::CastContext::shared().receiver();
    auto controller = make();
    // Connecting after the controller exists reaches its cast listener, which gives the "remote"
    // step checked at the end.
    receiver.connect();
    ChromecastManager::sharedManager().setCasting(true);
    // A marker: finding it still set after the back tap shows that the clean-up did not run.
    controller->setShowedRating(true);
    controller->didBackButtonClicked();
    note("");
    EXPECT_EQ(log, (std::vector<std::string> { kStopBus, "screen back" }));
    // The log is not cleared in between, so the unchanged list below proves that the second tap
    // added nothing.
    controller->didBackButtonClicked(); // a second back while leaving
    note("");
    EXPECT_EQ(log, (std::vector<std::string> { kStopBus, "screen back" }));
    EXPECT_TRUE(controller->showedRating()); // not cleaned up
    EXPECT_TRUE(controller->adContext());
    // The disconnect comes after the dismissal. The "local" step it causes is the proof that the
    // cast listener outlived the back tap.
    receiver.disconnect();
    EXPECT_EQ(controller->castSteps, (std::vector<std::string> { "remote", "local" }));

    // Without casting the listeners go with the dismissal.
    ChromecastManager::sharedManager().setCasting(false);
    // The first controller is still alive and may react to the same receiver, so only the steps of
    // this one are checked.
    auto local = make();
    local->didBackButtonClicked();
    receiver.connect();
    receiver.disconnect();
    EXPECT_TRUE(local->castSteps.empty());
}

TEST_F(LifecycleTest, OnDemandResignPausesAndMutesAndTheReturnWaitsForTheViewer)
{
    auto controller = make();
    auto view = controller->videoView();
    // A stream is really playing here, because pausing and muting can be observed only on a
    // running player.
    ASSERT_NO_FATAL_FAILURE(startPlaying(*view));
    note("");
    log.clear();
    post(kAppDelegateWillResignActiveNotification);
    note("");
    EXPECT_EQ(av::AudioSession::sharedInstance().category(), av::AVAudioSessionCategoryAmbient);
    EXPECT_FALSE(view->isPlaying());
    EXPECT_TRUE(view->videoPlayer()->muted());
    // The flag records that the video was playing when the app resigned. It does not restart
    // playback by itself: after the return the view is still not playing.
    EXPECT_TRUE(controller->videoShouldPlayWhenComingToForeground());
    EXPECT_TRUE(controller->isOnBackground());
    const auto interrupt = telemetry("playback_interrupt_start");
    ASSERT_EQ(interrupt.size(), 1u);
    EXPECT_EQ(interrupt[0]["video_id"], "QZVT1001");
    EXPECT_EQ(interrupt[0]["live"], 0);
    EXPECT_TRUE(interrupt[0].contains("video_position"));
    EXPECT_EQ(std::count(log.begin(), log.end(), "bus video " + std::to_string(static_cast<int>(CRVNVideoTrackEventType::AppWillDismiss))), 1);
    // Three seconds pass in the background to show that no timer comes back by itself. It exists
    // again after the app becomes active.
    loop.runFor(3);
    EXPECT_FALSE(controller->nielsenTimer());

    post(kAppDelegateDidBecomeActiveNotification);
    // Work that the return leaves on the loop is finished before the checks.
    loop.runUntilIdle();
    EXPECT_EQ(av::AudioSession::sharedInstance().category(), av::AVAudioSessionCategoryPlayback);
    EXPECT_FALSE(view->videoPlayer()->muted());
    EXPECT_FALSE(locked(*controller));
    EXPECT_FALSE(view->isPlaying());
    EXPECT_EQ(telemetry("playback_interrupt_end").size(), 1u);
    EXPECT_FALSE(controller->isOnBackground());
    EXPECT_TRUE(controller->nielsenTimer());
}

TEST_F(LifecycleTest, TheBackgroundsPauseShowsOnTheControlsSoTheViewersNextTapPlays)
{
    auto controller = make();
    auto view = controller->videoView();
    ASSERT_NO_FATAL_FAILURE(startPlaying(*view));
    post(kAppDelegateWillResignActiveNotification);
    post(kAppDelegateDidBecomeActiveNotification);
    loop.runUntilIdle();
    EXPECT_FALSE(view->isPlaying());
    EXPECT_TRUE(pausedControls(*controller));
    // Resign and return together give one pause event, not one for each.
    EXPECT_EQ(telemetry("playback_pause").size(), 1u);

    auto controls = std::dynamic_pointer_cast<CRVNVideoPlayerControlsVideoOnDemand>(view->playerControls());
    ASSERT_NE(controls, nullptr);
    // The handler toggles on what the controls believe. Had they missed the background's pause,
    // this first tap would ask for another pause, and the viewer would have to tap twice.
    controls->pausePlayButtonTapHandler();
    loop.runFor(1);
    EXPECT_TRUE(view->isPlaying());
    // Still one pause, now with one resume, so the tap was taken as play.
    EXPECT_EQ(telemetry("playback_pause").size(), 1u);
    EXPECT_EQ(telemetry("playback_resume").size(), 1u);
}

TEST_F(LifecycleTest, LiveResignStopsAndTheReturnStartsAnewUnlessAnErrorShows)
{
    for (const bool errorShown : { false, true }) {
        SCOPED_TRACE(errorShown);
        auto controller = make(CRVNVideoPlayerTypeLive);
        log.clear();
        post(kAppDelegateWillResignActiveNotification);
        note("");
        EXPECT_TRUE(controller->shouldStopVideo());
        EXPECT_NE(std::find(log.begin(), log.end(), kLiveStopBus), log.end());
        // The telemetry of the first pass is still in the list, so the latest event is taken
        // instead of the first.
        const auto interrupt = telemetry("playback_interrupt_start").back();
        EXPECT_EQ(interrupt["access_level"], 1);
        EXPECT_EQ(interrupt["live"], 1);

        // Set between resign and return, so it affects the return alone. With an error on screen
        // no channel is requested, yet the controls are unlocked in both passes.
        controller->setErrorIsBeingDisplayed(errorShown);
        post(kAppDelegateDidBecomeActiveNotification);
        loop.runUntilIdle();
        EXPECT_EQ(controller->liveStarts, errorShown ? 0 : 1);
        EXPECT_FALSE(locked(*controller));
    }
}

TEST_F(LifecycleTest, TheReturnWithoutANetworkPausesAndLocksTheControls)
{
    for (const long type : { CRVNVideoPlayerTypeVideoOnDemand, CRVNVideoPlayerTypeLive }) {
        SCOPED_TRACE(type);
        net::ReachabilityMonitor::setStatusOverride(CRVNReachabilityStatus::ReachableViaWiFi);
        loop.runUntilIdle();
        auto controller = make(type);
        post(kAppDelegateWillResignActiveNotification);
        // The network goes away while the app is inactive and the loop is not run in between, so
        // the return is the first step that has to deal with it.
        net::ReachabilityMonitor::setStatusOverride(CRVNReachabilityStatus::NotReachable);
        post(kAppDelegateDidBecomeActiveNotification);
        loop.runUntilIdle();
        EXPECT_TRUE(locked(*controller));
        EXPECT_EQ(pausedControls(*controller), type == CRVNVideoPlayerTypeVideoOnDemand); // live controls have no paused state
        EXPECT_EQ(controller->liveStarts, 0);
        // The check was one-shot: the network's return is left to the connection listener.
        net::ReachabilityMonitor::setStatusOverride(CRVNReachabilityStatus::ReachableViaWiFi);
        loop.runUntilIdle();
        EXPECT_EQ(controller->liveStarts, 0);
    }
}

TEST_F(LifecycleTest, AnInactiveSessionOnlySwitchesTheCategoryAndTheBackgroundFlag)
{
    auto controller = make();
    // Switched off before the log is cleared, so whatever this call reports is not mistaken for a
    // reaction to the app events that follow.
    controller->playerControllerIsActive(false);
    note("");
    log.clear();
    post(kAppDelegateWillResignActiveNotification);
    EXPECT_EQ(av::AudioSession::sharedInstance().category(), av::AVAudioSessionCategoryAmbient);
    EXPECT_TRUE(controller->isOnBackground());
    post(kAppDelegateDidBecomeActiveNotification);
    loop.runUntilIdle();
    EXPECT_EQ(av::AudioSession::sharedInstance().category(), av::AVAudioSessionCategoryPlayback);
    EXPECT_FALSE(controller->isOnBackground());
    note("");
    EXPECT_TRUE(log.empty());
}

TEST_F(LifecycleTest, ASlotDuringTheBackgroundReportsTheAdSideAndResumesWithAdResume)
{
    auto controller = make();
    playSlot(*controller);
    note("");
    log.clear();
    post(kAppDelegateWillResignActiveNotification);
    post(kAppDelegateDidBecomeActiveNotification);
    note("");
    // The first three entries belong to the resign and the last three to the return.
    // "playback_interrupt_start" follows "resume save", so it was sent after that mark; sent
    // earlier, it would have been collected ahead of it. No "bus video" entry may appear while a
    // slot is current.
    EXPECT_EQ(log, (std::vector<std::string> { "bus ad " + std::to_string(static_cast<int>(CRVNAdTrackEventType::AppWillDismiss)),
                       "resume save", "playback_interrupt_start",
                       "bus ad " + std::to_string(static_cast<int>(CRVNAdTrackEventType::AppWillBecomeActive)), "ad_resume",
                       "playback_interrupt_end" }));
}

TEST_F(LifecycleTest, AnOldDeviceGoneAwayPausesAndReplaysHalfASecondLater)
{
    // One row per situation. The last three fields are the expected outcome after half a second:
    // how often the slot resumed, whether a "playback_started" event was sent, and whether the
    // controls show a pause.
    struct Case {
        const char* name;
        long type;
        bool slot;
        av::AudioSessionRouteChangeReason reason;
        bool cleanUpInBetween;
        int slotResumes;
        bool playing;
        bool controlsPaused;
    };
    using Reason = av::AudioSessionRouteChangeReason;
    const Case cases[] = {
        { "ad slot", CRVNVideoPlayerTypeVideoOnDemand, true, Reason::OldDeviceUnavailable, false, 1, false, false },
        { "live", CRVNVideoPlayerTypeLive, false, Reason::OldDeviceUnavailable, false, 0, true, false },
        { "on demand", CRVNVideoPlayerTypeVideoOnDemand, false, Reason::OldDeviceUnavailable, false, 0, false, true },
        { "a new device", CRVNVideoPlayerTypeLive, false, Reason::NewDeviceAvailable, false, 0, false, false },
        { "live, cleaned up", CRVNVideoPlayerTypeLive, false, Reason::OldDeviceUnavailable, true, 0, false, false },
        { "ad slot, cleaned up", CRVNVideoPlayerTypeVideoOnDemand, true, Reason::OldDeviceUnavailable, true, 0, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto controller = make(c.type);
        auto slot = c.slot ? playSlot(*controller) : nullptr;
        note("");
        log.clear();
        av::AudioSession::sharedInstance().simulateRouteChange(c.reason);
        if (slot) {
            EXPECT_EQ(slot->pauses, 1);
        }
        // Stops short of the half second: nothing may have started by 0.4 s, and the further 0.1 s
        // below reaches the moment of the replay. A change to the delay has to be matched in both
        // steps.
        loop.runFor(0.4);
        note("");
        EXPECT_EQ(std::count(log.begin(), log.end(), "playback_started"), 0);
        if (c.cleanUpInBetween) {
            // Cleaning up while the replay is pending has to remove it from the queue at once. In
            // the "live, cleaned up" row the clock then passes 0.5 s and no "playback_started" is
            // sent, while the plain "live" row gets one.
            controller->cleanVideoPlayerController();
            EXPECT_EQ(controller->queuedDelayedCalls(), 0u);
        }
        loop.runFor(0.1);
        if (slot) {
            EXPECT_EQ(slot->resumes, c.slotResumes);
        }
        note("");
        EXPECT_EQ(std::count(log.begin(), log.end(), "playback_started"), c.playing ? 1 : 0); // the replay's play
        // On demand is the one row that ends with paused controls: the video is not replayed and
        // waits for the viewer.
        EXPECT_EQ(pausedControls(*controller), c.controlsPaused);
        EXPECT_EQ(controller->queuedDelayedCalls(), 0u);
    }
}
