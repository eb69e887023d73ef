// The ad breaks of an on-demand playback on the manual clock: the pre-roll sequence, mid-rolls at
// their cue points, post-rolls, the ads-bar timer, the buffering watchdog and the ad reports to the
// tracking bus, web analytics, the performance monitor and telemetry. The ad client is a scripted
// stand-in whose slots only move when the test says so.
#include "playback/CRVNVideoPlayerController.h"

#include "ScriptedAds.h"
#include "config/CRVNEnvironment.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/sdk/AdDecisioning.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tracking/CRVNAdTrackData.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/CRVNVideoTrackData.h"
#include "tracking/QMTEvent.h"
#include "tracking/QMTelemetryTracker.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using adtest::ScriptedAd;
using adtest::ScriptedContext;
using adtest::ScriptedSlot;

// Exposes the real controller to the tests with the three outward steps cut off: starting the
// content, saving the resume time and dismissing the player are only recorded, and the base
// versions do not run. The ad logic that decides when to take those steps is still the real one.
class PlaybackController : public CRVNVideoPlayerController {
public:
    static std::shared_ptr<PlaybackController> make()
    {
        // The object is finished before initialize runs, so a virtual call made during setup
        // already reaches the overrides below.
        std::shared_ptr<PlaybackController> controller(new PlaybackController(CRVNVideoPlayerTypeVideoOnDemand));
        controller->initialize();
        controller->setupFreeWheel();
        return controller;
    }
    void onAdTimerFired(const sdk::AdSlot& slot) override
    {
        // Counts the tick, then hands it on, because the tests also rely on what the real refresh
        // does, such as noticing that the slot has moved to its next ad.
        ++refreshes;
        CRVNVideoPlayerController::onAdTimerFired(slot);
    }

    int contentStarts = 0;
    int refreshes = 0;
    int dismissals = 0;
    std::vector<double> cueSaves;

protected:
    using CRVNVideoPlayerController::CRVNVideoPlayerController;
    void playVideoIfNeeded() override { ++contentStarts; }
    // Keeps the cue time alone; the flag is dropped. A cue that is ignored must leave this list
    // empty.
    void updateResumeTimeWithCorrectionFactorAndWithIsAdPlaying(bool, double cueTime) override { cueSaves.push_back(cueTime); }
    void dismissPlayer() override { ++dismissals; }
};

using Ads = std::vector<std::shared_ptr<sdk::AdInstance>>;

// One id serves as the ad's id, its rendition's id and its file name. The 1000 bytes stay far
// below the size at which an ad is reported as too big, so these ads add no such report.
std::shared_ptr<ScriptedAd> adOf(uint64_t id, double duration = 15)
{
    return std::make_shared<ScriptedAd>(id, duration, sdk::AdRendition { id, "https://ads/" + std::to_string(id) + ".m3u8", 1000, "video/mp4" });
}

class CRVNVideoPlayerAdPlaybackTest : public ::testing::Test {
protected:
    // Application, call recorder, telemetry queue and notification center are shared by the tests
    // of one process, so each test starts by resetting them or noting where they stand.
    CRVNVideoPlayerAdPlaybackTest()
    {
        ui::Application::sharedApplication().reset();
        window = ui::Window::create({ 0, 0, 375, 667 });
        window->setRootViewController(std::make_shared<ui::ViewController>());
        window->makeKeyAndVisible();
        sdk::SdkCallRecorder::shared().clear();
        // The telemetry queue is not emptied. Its length is remembered instead, and the readers
        // below start from that index.
        firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
        auto& center = fnd::NotificationCenter::defaultCenter();
        adBus = center.addObserverForName(kAD_TRACKABLE_EVENT_NOTIFICATION, nullptr, [this](const fnd::Notification& note) {
            // Types missing from this table still add an entry to the records but not to the bus,
            // so a test can compare the bus exactly without listing them.
            static const std::map<int, std::string> names = { { 0, "break end" }, { 1, "ad start" }, { 2, "ad end" }, { 6, "break start" },
                { 7, "buffer start" }, { 8, "buffer stop" } };
            const int type = note.userInfo.is_object() ? note.userInfo.value(std::string(kEVENT_TYPE_KEY), -1) : -1;
            const auto found = names.find(type);
            // An entry is added for each ad notification, and it is null when the user info yields
            // no ad record. Check records.back() before using it.
            records.push_back(std::dynamic_pointer_cast<const CRVNAdTrackData>(CRVNTrackableEventDispatcher::trackDataFromUserInfo(note.userInfo)));
            if (found == names.end())
                return;
            bus.push_back(found->second);
            numbered.push_back(found->second + " " + (records.back() ? std::to_string(records.back()->adBreakIndex()) : "-"));
        });
        // Video events go to the same bus as the ad events, so one comparison can check how
        // content segments and ad breaks interleave.
        videoBus = center.addObserverForName(kVIDEO_TRACKABLE_EVENT_NOTIFICATION, nullptr, [this](const fnd::Notification& note) {
            // The numbers overlap with the ad table: 6 is a break start there and a video end
            // here. The two tables cannot be merged.
            static const std::map<int, std::string> names = { { 0, "asset start" }, { 6, "video end" }, { 7, "segment start" }, { 8, "segment end" } };
            const auto found = names.find(note.userInfo.is_object() ? note.userInfo.value(std::string(kEVENT_TYPE_KEY), -1) : -1);
            if (found != names.end())
                bus.push_back(found->second);
        });
    }
    ~CRVNVideoPlayerAdPlaybackTest() override { ui::AnimationEngine::shared().reset(); }

    // A start type of 0 plays the queued pre-rolls first; 1 is a resumed start, which goes
    // straight to the content. The context handed over is the one that post names as sender.
    std::shared_ptr<PlaybackController> make(int64_t startType = 0)
    {
        auto controller = PlaybackController::make();
        auto record = std::make_shared<CRVNVideoTrackData>("Pilot", "Night Shift", "QMS100", "https://cdn/v.m3u8", "QM1001", "episode",
            std::nullopt, 1200, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0, std::nullopt,
            std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "0", startType);
        controller->setVideoTrackData(record);
        controller->setFreewheelAdId("QM1001");
        controller->setAdContext(context);
        controller->addAdNotifications();
        return controller;
    }
    // Slots must be added before queuePreRolls or playMovie looks for them. The id is what the
    // notifications later carry as customId, and the order of the calls is the order in the
    // context.
    std::shared_ptr<ScriptedSlot> addSlot(std::string id, sdk::AdTimePositionClass kind, Ads ads, double position = 0)
    {
        auto slot = std::make_shared<ScriptedSlot>(std::move(id), kind, std::move(ads), position);
        context->slots.push_back(slot);
        return slot;
    }
    // Fills the controller's queue by hand, so it belongs between make and playMovie. Without it a
    // start of type 0 finds no pre-roll in the queue.
    void queuePreRolls(CRVNVideoPlayerController& controller)
    {
        for (const auto& slot : context->slotsByTimePositionClass(sdk::AdTimePositionClass::PreRoll))
            controller.temporalSlots().push_back(slot);
    }
    // The ad client's notifications, as it posts them.
    void post(std::string_view name, nlohmann::json info = nlohmann::json::object())
    {
        fnd::NotificationCenter::defaultCenter().postNotificationName(name, context.get(), std::move(info));
    }
    void renderer(std::string_view event, const std::string& slot = "")
    {
        post(sdk::kAdRendererEventNotification, { { "event", event }, { "customId", slot } });
    }
    void slotEnded(const std::string& id) { post(sdk::kAdSlotEndedNotification, { { "customId", id } }); }

    // The telemetry ad and video events sent since the test began, each as its wrapped fields.
    std::vector<nlohmann::json> telemetry(std::string_view type) const
    {
        std::vector<nlohmann::json> events;
        const auto& queue = QMTelemetryTracker::sharedManager().appEventsQueue();
        for (size_t i = firstEvent; i < queue.size(); ++i) {
            const auto dictionary = queue[i]->toMutableDictionary();
            // Each event's dictionary holds its fields under a wrapper key. Any wrapper is
            // accepted here, so ad and video events are found by event_type alone; entries that
            // are not objects are skipped.
            for (const auto& [wrapper, fields] : dictionary.items())
                if (fields.is_object() && fields.contains("event_type") && fields["event_type"] == type)
                    events.push_back(fields);
        }
        return events;
    }
    // Lists the types in the order sent, for checking a whole sequence. Unlike telemetry it takes
    // only the "ad_event" wrapper, so video events do not show up in between.
    std::vector<std::string> telemetryTypes() const
    {
        std::vector<std::string> types;
        const auto& queue = QMTelemetryTracker::sharedManager().appEventsQueue();
        for (size_t i = firstEvent; i < queue.size(); ++i) {
            const auto dictionary = queue[i]->toMutableDictionary();
            for (const auto& [wrapper, fields] : dictionary.items())
                if (wrapper == "ad_event" && fields.is_object() && fields.contains("event_type") && fields["event_type"].is_string())
                    types.push_back(fields["event_type"]);
        }
        return types;
    }
    // Values come back as JSON text, so a string keeps its quotes: Ad buffering is compared as
    // "\"Ad buffering\"". A call without the argument yields "null" rather than being left out.
    static std::vector<std::string> recorded(std::string_view service, std::string_view call, std::string_view argument)
    {
        std::vector<std::string> found;
        for (const auto& entry : sdk::SdkCallRecorder::shared().callsTo(service))
            if (entry.call == call && entry.arguments.is_object())
                found.push_back(entry.arguments.value(std::string(argument), nlohmann::json()).dump());
        return found;
    }
    static int webAnalytics(std::string_view action)
    {
        int count = 0;
        // Matches part of the name. "ad end" finds "crv:ad end" but not "crv:ad pod end", because
        // "pod" stands between the words, so ads and pods can be counted apart.
        for (const auto& name : recorded("webAnalytics", "trackAction", "name"))
            count += name.find(action) != std::string::npos;
        return count;
    }
    // The web-analytics ad reports: their name, break number and (for an ad) the ad's id.
    static std::vector<std::string> webAnalyticsAds()
    {
        std::vector<std::string> found;
        for (const auto& entry : sdk::SdkCallRecorder::shared().callsTo("webAnalytics")) {
            // The value call returns a temporary, which the const reference keeps alive for this
            // pass. Without context data it is an empty object, and the check below drops the
            // entry.
            const auto& data = entry.arguments.value("contextData", nlohmann::json::object());
            if (entry.call != "trackAction" || !data.contains("ad_break_number"))
                continue;
            std::string line = entry.arguments.value("name", "") + " " + data["ad_break_number"].dump();
            // Pod reports carry no ad id, so they read "crv:ad pod start 1", while an ad reads
            // "crv:ad start 1 id 1".
            if (data.contains("ad_id"))
                line += " id " + data["ad_id"].dump();
            found.push_back(line);
        }
        return found;
    }
    static std::vector<std::string> performanceReports() { return recorded("performanceMonitoring", "recordCustomEvent", "eventType"); }

    // Declared first, so it exists before the constructor body runs and outlives the other
    // members. Time moves only when a test calls runFor.
    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<ui::Window> window;
    // One context serves all controllers of a test, so a test that makes a second controller
    // clears the slots first if it does not want the old ones.
    std::shared_ptr<ScriptedContext> context = std::make_shared<ScriptedContext>();
    std::vector<std::string> bus;
    std::vector<std::shared_ptr<const CRVNAdTrackData>> records;
    std::vector<std::string> numbered; // the named ad events, each with its record's break number
    // The tokens come after the vectors their observers write to. Members are destroyed in reverse
    // order, so the tokens go first.
    fnd::NotificationToken adBus;
    fnd::NotificationToken videoBus;
    size_t firstEvent = 0;
};

} // namespace

// Plays two queued breaks by posting the ad client's events by hand, then compares the same run as
// seen by the bus, web analytics and telemetry, which number breaks differently.
TEST_F(CRVNVideoPlayerAdPlaybackTest, TwoPreRollSlotsPlayInTurnThenTheContent)
{
    auto first = addSlot("pre-1", sdk::AdTimePositionClass::PreRoll, { adOf(1), adOf(2, 10) });
    auto second = addSlot("pre-2", sdk::AdTimePositionClass::PreRoll, { adOf(3) });
    auto controller = make();
    queuePreRolls(*controller);
    controller->playMovie();
    EXPECT_EQ(first->plays, 1);
    EXPECT_EQ(second->plays, 0);
    EXPECT_EQ(controller->currentSlot(), first);

    renderer(sdk::kAdEventDefaultImpression, "pre-1");
    renderer(sdk::kAdEventAdEnd, "pre-1");
    // The slot moves to its second ad only here; the next impression is then reported for ad 2.
    // Posting it without this step would report ad 1 again.
    first->current = 1;
    renderer(sdk::kAdEventDefaultImpression, "pre-1");
    renderer(sdk::kAdEventAdEnd, "pre-1");
    slotEnded("pre-1");
    // The end of one slot starts the next within the same notification; the run loop is not
    // advanced in between.
    EXPECT_EQ(second->plays, 1);
    EXPECT_EQ(controller->contentStarts, 0);
    renderer(sdk::kAdEventDefaultImpression, "pre-2");
    renderer(sdk::kAdEventAdEnd, "pre-2");
    slotEnded("pre-2");

    EXPECT_EQ(controller->contentStarts, 1);
    EXPECT_FALSE(controller->currentSlot());
    // Breaks count from 1 and each end moves the number on, so after breaks 1 and 2 it stands at
    // 3.
    EXPECT_EQ(controller->currentAdBreakIndex(), 3);
    // Each slot is one break, started and ended once, each ad ended once, each report with its own
    // break's number.
    std::vector<std::string> breaks;
    // Ad starts and buffering events are left out, so the comparison covers only how breaks and ad
    // ends nest.
    for (const auto& event : numbered)
        if (event.find("break") != std::string::npos || event.starts_with("ad end"))
            breaks.push_back(event);
    EXPECT_EQ(breaks, (std::vector<std::string> { "break start 1", "ad end 1", "ad end 1", "break end 1", "break start 2", "ad end 2", "break end 2" }));
    EXPECT_EQ(bus.back(), "segment start");
    EXPECT_EQ(webAnalyticsAds(),
        (std::vector<std::string> { "crv:ad pod start 1", "crv:ad start 1 id 1", "crv:ad end 1 id 1", "crv:ad start 1 id 2", "crv:ad end 1 id 2",
            "crv:ad pod end 1", "crv:ad pod start 2", "crv:ad start 2 id 3", "crv:ad end 2 id 3", "crv:ad pod end 2" }));

    const auto pods = telemetry("ad_pod_start");
    ASSERT_EQ(pods.size(), 2u);
    // Telemetry counts pods from 0 while the bus and web analytics count from 1: break 1 is pod 0
    // and break 2 is pod 1.
    EXPECT_EQ(pods[0]["ad_pod"], 0);
    EXPECT_EQ(pods[0]["ad_count"], 2);
    EXPECT_EQ(pods[0]["group_type"], "preroll");
    EXPECT_EQ(pods[1]["ad_pod"], 1);
    const auto starts = telemetry("ad_start");
    ASSERT_EQ(starts.size(), 3u);
    // The position counts from 0 within its slot, so it goes 0, 1 for the two ads of the first
    // slot and back to 0 for the second slot.
    EXPECT_EQ(starts[0]["ad_position"], 0);
    EXPECT_EQ(starts[1]["ad_position"], 1);
    EXPECT_EQ(starts[2]["ad_position"], 0);
    EXPECT_EQ(starts[0]["mvtg_ad_transaction_id"], "t-9");
    // The complete order matters here: one beacon before each pod start, and the bitrate update
    // between an ad's start and its end.
    EXPECT_EQ(telemetryTypes(), (std::vector<std::string> { "ad_beacon", "ad_pod_start", "ad_start", "ad_bitrate_update", "ad_end", "ad_start",
                                    "ad_bitrate_update", "ad_end", "ad_pod_end", "ad_beacon", "ad_pod_start", "ad_start", "ad_bitrate_update",
                                    "ad_end", "ad_pod_end" }));
    // The second ad of the first slot and each slot end count as viewed.
    EXPECT_EQ(controller->videoTrackData()->adsViewed(), 3);
    EXPECT_EQ(context->states, (std::vector<sdk::AdVideoState> { sdk::AdVideoState::Playing }));
}

TEST_F(CRVNVideoPlayerAdPlaybackTest, MidRollsFollowTheirCuePointsAndAResumedStartSkipsThePreRolls)
{
    addSlot("pre-1", sdk::AdTimePositionClass::PreRoll, { adOf(1) });
    // The later slot is added first on purpose. Playback must follow the index in the cue and not
    // the order in which slots were added.
    auto late = addSlot("mid-b", sdk::AdTimePositionClass::MidRoll, { adOf(5) }, 600);
    auto early = addSlot("mid-a", sdk::AdTimePositionClass::MidRoll, { adOf(4) }, 300);
    auto controller = make(1);
    queuePreRolls(*controller);
    // These two lists run in parallel: index 0 is mid-b at 600 s and index 1 is mid-a at 300 s.
    // Adding to one without the other shifts the pairing.
    controller->middleSlots() = { 600, 300 };
    controller->names() = { "mid-b", "mid-a" };
    controller->playMovie();
    EXPECT_EQ(controller->contentStarts, 1);
    EXPECT_EQ(context->slots[0]->plays, 0);
    EXPECT_EQ(bus, (std::vector<std::string> { "asset start", "segment start" }));

    // Cues outside the names, or naming no slot, change nothing.
    controller->names().push_back("gone");
    // Tries an index past the end, a negative one, a string instead of a number, and 2, which is a
    // valid index but names the slot "gone" that the context lacks.
    for (const nlohmann::json& index : { nlohmann::json(7), nlohmann::json(-1), nlohmann::json("1"), nlohmann::json(2) }) {
        fnd::NotificationCenter::defaultCenter().postNotificationName(CRVNVideoPlayer::kCuePointReachedNotification, controller->videoView().get(),
            { { "customId", index } });
        EXPECT_FALSE(controller->currentSlot()) << index;
        EXPECT_FALSE(controller->videoView()->adIsPlaying()) << index;
    }
    EXPECT_FALSE(controller->adTimer());
    EXPECT_TRUE(controller->cueSaves.empty());

    bus.clear();
    // Starts from break 3 so that the checks can tell a carried number from a default: telemetry
    // must then say pod 2, and the bus and web analytics break 3.
    controller->setCurrentAdBreakIndex(3);
    fnd::NotificationCenter::defaultCenter().postNotificationName(CRVNVideoPlayer::kCuePointReachedNotification, controller->videoView().get(),
        { { "customId", 1 } });
    // Index 1 leads to the name mid-a and its cue time 300, so the early slot plays and 300 is the
    // time saved.
    EXPECT_EQ(early->plays, 1);
    EXPECT_EQ(late->plays, 0);
    EXPECT_TRUE(controller->videoView()->adIsPlaying());
    EXPECT_EQ(controller->currentAdContextType(), CRVNAdContextType::MidRoll);
    EXPECT_EQ(controller->cueSaves, (std::vector<double> { 300 }));
    EXPECT_EQ(telemetry("ad_pod_start").back()["ad_pod"], 2);
    EXPECT_EQ(telemetry("ad_pod_start").back()["group_type"], "midroll");

    // The ad client pauses the content, plays the slot and resumes the content. The ad that ended is
    // not ended again with the break, and the break's end carries its own number, not the next one's.
    post(sdk::kAdContentPauseRequestNotification);
    renderer(sdk::kAdEventDefaultImpression, "mid-a");
    renderer(sdk::kAdEventAdEnd, "mid-a");
    slotEnded("mid-a");
    post(sdk::kAdContentResumeRequestNotification);
    EXPECT_FALSE(controller->videoView()->adIsPlaying());
    EXPECT_FALSE(controller->adTimer());
    // With no ad on screen the index goes back to -1.
    EXPECT_EQ(controller->currentAdInstanceIndex(), -1);
    // The cue alone gives the buffer start and the break start. The content's segment ends only at
    // the pause request and starts again at the resume request.
    EXPECT_EQ(bus, (std::vector<std::string> { "buffer start", "break start", "segment end", "ad start", "ad end", "break end", "segment start" }));
    EXPECT_EQ(controller->currentAdBreakIndex(), 4);
    EXPECT_EQ(numbered.back(), "break end 3");
    EXPECT_EQ(webAnalyticsAds(), (std::vector<std::string> { "crv:ad pod start 3", "crv:ad start 3 id 4", "crv:ad end 3 id 4", "crv:ad pod end 3" }));

    // A break whose ad is still on screen when it ends: that ad's end comes with the break's, once.
    bus.clear();
    fnd::NotificationCenter::defaultCenter().postNotificationName(CRVNVideoPlayer::kCuePointReachedNotification, controller->videoView().get(),
        { { "customId", 0 } });
    renderer(sdk::kAdEventDefaultImpression, "mid-b");
    slotEnded("mid-b");
    // This ad end arrives after the break has already closed its ad, so it must add nothing to the
    // bus.
    renderer(sdk::kAdEventAdEnd, "mid-b");
    // No segment events appear because this part posts neither the pause nor the resume request.
    EXPECT_EQ(bus, (std::vector<std::string> { "buffer start", "break start", "ad start", "ad end", "break end" }));
}

TEST_F(CRVNVideoPlayerAdPlaybackTest, APausedViewerIsNeitherPausedAgainNorResumedByTheAds)
{
    addSlot("mid-a", sdk::AdTimePositionClass::MidRoll, { adOf(4) }, 300);
    auto controller = make(1);
    controller->names() = { "mid-a" };
    controller->middleSlots() = { 300 };
    controller->playMovie();
    // The viewer's pause comes before the cue. Both requests below must respect it, or the ads
    // would restart a video that the viewer had stopped.
    controller->videoView()->pauseVideo();
    ASSERT_TRUE(controller->videoView()->didUserPause());
    bus.clear();
    fnd::NotificationCenter::defaultCenter().postNotificationName(CRVNVideoPlayer::kCuePointReachedNotification, controller->videoView().get(),
        { { "customId", 0 } });
    post(sdk::kAdContentPauseRequestNotification);
    slotEnded("mid-a");
    post(sdk::kAdContentResumeRequestNotification);
    // The search word matches both "segment start" and "segment end", so neither half of a segment
    // change may appear.
    for (const auto& event : bus)
        EXPECT_EQ(event.find("segment"), std::string::npos) << event;
    // The resume request did nothing: the flag of the ad on screen stays as the cue set it.
    EXPECT_TRUE(controller->videoView()->adIsPlaying());
}

TEST_F(CRVNVideoPlayerAdPlaybackTest, PlaybackStartedIsSentOnceAtASlotEndAfterTheContentStarted)
{
    auto slot = addSlot("mid-a", sdk::AdTimePositionClass::MidRoll, { adOf(4) }, 300);
    auto controller = make(1);
    controller->playMovie();
    controller->setIsFirstPlay(true);
    // Before the content started: nothing.
    controller->playSlot(slot);
    slotEnded("mid-a");
    EXPECT_TRUE(telemetry("playback_started").empty());

    controller->setVideoDidStartPlaying(true);
    // The second round repeats the same slot end with the content already started. Only the
    // remembered "sent" state can keep the count at 1.
    for (int i = 0; i < 2; ++i) {
        controller->playSlot(slot);
        slotEnded("mid-a");
    }
    const auto started = telemetry("playback_started");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0]["live"], 0);
    EXPECT_EQ(started[0]["video_id"], "QM1001");
    EXPECT_TRUE(controller->playbackStartedEventSent());

    // A second report of the break's end reports nothing more.
    bus.clear();
    sdk::SdkCallRecorder::shared().clear();
    // The break was already closed by the last slot end, so calling this again checks that closing
    // it twice is harmless to the reports.
    controller->dispatchAdEndEvents();
    EXPECT_TRUE(bus.empty());
    EXPECT_EQ(webAnalytics("ad end"), 0);
    EXPECT_EQ(webAnalytics("ad pod end"), 0);
}

TEST_F(CRVNVideoPlayerAdPlaybackTest, OneAdsBarTimerRefreshesTenTimesASecondAcrossSlots)
{
    auto first = addSlot("pre-1", sdk::AdTimePositionClass::PreRoll, { adOf(1), adOf(2, 10) });
    auto second = addSlot("pre-2", sdk::AdTimePositionClass::PreRoll, { adOf(3) });
    auto controller = make(1);
    controller->playMovie();
    controller->playSlot(first);
    loop.runFor(0.5);
    // The second slot starts while the first one's timer is still running. If both kept ticking,
    // the next second would show about 20 refreshes instead of 10.
    controller->playSlot(second);
    const int before = controller->refreshes;
    loop.runFor(1.0);
    // A margin of one on each side allows for where the ticks fall within the second.
    EXPECT_GE(controller->refreshes - before, 9);
    EXPECT_LE(controller->refreshes - before, 11);

    // The refresh follows the ad on screen: a later ad counts as viewed.
    controller->playSlot(first);
    const int viewed = controller->videoTrackData()->adsViewed();
    first->current = 1;
    // At ten ticks a second, 0.15 s holds at least one refresh, which is what notices the new ad;
    // no impression is posted.
    loop.runFor(0.15);
    // The controller counts ads from 1 and the slot from 0, so the slot's current of 1 shows up as
    // 2.
    EXPECT_EQ(controller->currentAdInstanceIndex(), 2);
    EXPECT_EQ(controller->videoTrackData()->adsViewed(), viewed + 1);

    // A slot's end stops its timer.
    slotEnded("pre-1");
    EXPECT_FALSE(controller->adTimer());
    const int stopped = controller->refreshes;
    loop.runFor(1.0);
    EXPECT_EQ(controller->refreshes, stopped);
}

// Follows the content's end through two post-rolls. The delegate hears of the end and the ad
// context is released only after the last slot, since the ads still need both.
TEST_F(CRVNVideoPlayerAdPlaybackTest, EveryPostRollPlaysBeforeTheSessionEnds)
{
    auto first = addSlot("post-1", sdk::AdTimePositionClass::PostRoll, { adOf(6) });
    auto second = addSlot("post-2", sdk::AdTimePositionClass::PostRoll, { adOf(7) });
    struct Screen : CRVNVideoPlayerControllerDelegate {
        int ended = 0;
        void videoEnded() override { ++ended; }
    };
    auto screen = std::make_shared<Screen>();
    auto controller = make(1);
    controller->setDelegate(screen);
    controller->playMovie();
    // The sender is the player inside the view and not the view itself, unlike the cue point
    // notifications.
    fnd::NotificationCenter::defaultCenter().postNotificationName(CRVNVideoPlayerView::kVideoEndedNotification,
        controller->videoView()->videoPlayer().get(), nlohmann::json::object());
    EXPECT_EQ(first->plays, 1);
    EXPECT_EQ(second->plays, 0);
    EXPECT_EQ(context->states.back(), sdk::AdVideoState::Completed);
    // The content has completed: the ad client's content requests leave it alone.
    bus.clear();
    post(sdk::kAdContentPauseRequestNotification);
    slotEnded("post-1");
    post(sdk::kAdContentResumeRequestNotification);
    EXPECT_EQ(second->plays, 1);
    EXPECT_EQ(screen->ended, 0);
    EXPECT_TRUE(controller->adContext());
    // Passing from one post-roll to the next puts no named event on the bus. The single "break
    // end" below comes with the last slot, while telemetry has a pod end for both.
    EXPECT_TRUE(bus.empty());

    slotEnded("post-2");
    // Without the end slate the player closes.
    const int dismissed = CRVNEnvironment::sharedEnvironment().featureManagement().isEndslateUnlocked() ? 0 : 1;
    EXPECT_EQ(screen->ended, 1);
    EXPECT_EQ(controller->dismissals, dismissed);
    EXPECT_FALSE(controller->adContext());
    EXPECT_EQ(bus, (std::vector<std::string> { "break end" }));
    EXPECT_EQ(telemetry("ad_pod_end").size(), 2u);
    // The end names the last post-roll's break, not the one after it.
    EXPECT_EQ(controller->currentAdBreakIndex(), 3);
    EXPECT_EQ(numbered.back(), "break end 2");
    EXPECT_EQ(webAnalyticsAds().back(), "crv:ad pod end 2");

    // Without post-rolls the session ends at the content's end.
    context->slots.clear();
    auto plain = make(1);
    plain->setDelegate(screen);
    plain->playMovie();
    fnd::NotificationCenter::defaultCenter().postNotificationName(CRVNVideoPlayerView::kVideoEndedNotification,
        plain->videoView()->videoPlayer().get(), nlohmann::json::object());
    // The same delegate serves both controllers, so its count goes from 1 to 2.
    EXPECT_EQ(screen->ended, 2);
    EXPECT_EQ(plain->dismissals, dismissed);
}

TEST_F(CRVNVideoPlayerAdPlaybackTest, TheWatchdogFreezesOnlyAdsThatKeepBuffering)
{
    // The ad lasts 40 s so that the 30 s playing step further down stays within it.
    auto slot = addSlot("pre-1", sdk::AdTimePositionClass::PreRoll, { adOf(1, 40) });
    auto controller = make();

    // A slot start arms it (no stall is reported before a slot is current); 20 s of buffering
    // freezes the ads.
    controller->playSlot(slot);
    EXPECT_FALSE(controller->adIsStalling());
    // Stops just short of the limit; the next step brings the total to 20.1 s.
    loop.runFor(19.9);
    EXPECT_FALSE(controller->adsDidFreeze());
    loop.runFor(0.2);
    EXPECT_TRUE(controller->adsDidFreeze());

    // A buffering end at 19 s: clear. The slot is current now: the stall is reported.
    controller->playSlot(slot);
    EXPECT_TRUE(controller->adIsStalling());
    loop.runFor(19);
    renderer(sdk::kAdEventBufferingEnd, "pre-1");
    // Makes 24 s since the slot start, past the 20 s limit, so the flag stays clear only if the
    // buffering end really cancelled the watchdog.
    loop.runFor(5);
    EXPECT_FALSE(controller->adsDidFreeze());
    EXPECT_FALSE(controller->adIsStalling());
    // The first slot start reported no stall, so only the second one is counted, with its matching
    // end.
    EXPECT_EQ(telemetry("stalling_started").size(), 1u);
    EXPECT_EQ(telemetry("stalling_ended").size(), 1u);

    // An ad playing 30 s after its impression is not frozen.
    controller->playSlot(slot);
    renderer(sdk::kAdEventDefaultImpression, "pre-1");
    loop.runFor(30);
    EXPECT_FALSE(controller->adsDidFreeze());

    // Repeated buffering starts keep one watchdog, counted from the latest.
    renderer(sdk::kAdEventBufferingStart, "pre-1");
    loop.runFor(10);
    renderer(sdk::kAdEventBufferingStart, "pre-1");
    // By now 25 s have passed since the first buffering start but only 15 s since the second. The
    // last 5.1 s bring the second to 20.1 s.
    loop.runFor(15);
    EXPECT_FALSE(controller->adsDidFreeze());
    loop.runFor(5.1);
    EXPECT_TRUE(controller->adsDidFreeze());
}

TEST_F(CRVNVideoPlayerAdPlaybackTest, LongBufferingIsReportedToThePerformanceMonitor)
{
    auto slot = addSlot("pre-1", sdk::AdTimePositionClass::PreRoll, { adOf(1) });
    auto controller = make();
    controller->playSlot(slot);
    struct Case {
        double seconds;
        bool reported;
    };
    // Buffering of 6 s is reported and 4 s is not, so the limit lies between them. The recorder is
    // cleared in each round to keep the cases apart.
    for (const auto& [seconds, reported] : { Case { 6, true }, Case { 4, false } }) {
        sdk::SdkCallRecorder::shared().clear();
        renderer(sdk::kAdEventBufferingStart, "pre-1");
        loop.runFor(seconds);
        renderer(sdk::kAdEventBufferingEnd, "pre-1");
        EXPECT_EQ(performanceReports(), reported ? std::vector<std::string> { "\"Ad buffering\"" } : std::vector<std::string> {}) << seconds;
    }
    // The buffering end names the ad on screen.
    ASSERT_TRUE(records.back());
    EXPECT_EQ(records.back()->adId(), std::optional<std::string>("1"));
    // Instance indexes in the records count from 1, so the first ad is 1.
    EXPECT_EQ(records.back()->adInstanceIndex(), 1);
}

TEST_F(CRVNVideoPlayerAdPlaybackTest, TheAdsAssetDecidesItsSizeAndTypeReports)
{
    struct Case {
        uint64_t bytes;
        std::string mime;
        bool tooBig;
        nlohmann::json type;
        nlohmann::json format;
    };
    // The size limit is inclusive: 5242880 bytes, which is 5 × 1024 × 1024, still passes and one
    // byte more is too big. A MIME type without a slash cannot be split, so type and format both
    // stay null.
    const Case cases[] = {
        { 5242880, "video/mp4", false, "video", "mp4" },
        { 5242881, "mp4", true, nullptr, nullptr },
    };
    for (const auto& [bytes, mime, tooBig, type, format] : cases) {
        context->slots.clear();
        sdk::SdkCallRecorder::shared().clear();
        // Moves the starting index forward so that each case finds only its own ad_start event.
        firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
        auto ad = std::make_shared<ScriptedAd>(9, 15, sdk::AdRendition { 31, "https://ads/9.m3u8", bytes, mime },
            std::vector<std::string> { "https://advertiser" });
        auto slot = addSlot("pre-1", sdk::AdTimePositionClass::PreRoll, { ad });
        auto controller = make();
        controller->playSlot(slot);
        renderer(sdk::kAdEventDefaultImpression, "pre-1");
        const auto starts = telemetry("ad_start");
        ASSERT_EQ(starts.size(), 1u);
        const auto split = controller->adTelemetryValues({ "ad_type", "ad_format" });
        EXPECT_EQ(split.value("ad_type", nlohmann::json()), type) << bytes;
        EXPECT_EQ(split.value("ad_format", nlohmann::json()), format) << bytes;
        // The size is sent in units of 1000 bytes, rounded down: both cases give 5242.
        EXPECT_EQ(starts[0]["asset_size"], bytes / 1000) << bytes;
        EXPECT_EQ(starts[0]["creative_id"], "1009");
        EXPECT_EQ(starts[0]["rendition_id"], "31");
        EXPECT_EQ(starts[0]["duration"], 15);
        EXPECT_EQ(starts[0]["asset"], "https://ads/9.m3u8");
        const auto reports = performanceReports();
        // Counts one kind of report instead of comparing the list, so other performance reports do
        // not disturb the check.
        EXPECT_EQ(std::count(reports.begin(), reports.end(), "\"Ad too big\""), tooBig ? 1 : 0) << bytes;
        EXPECT_EQ(recorded("webAnalytics", "trackAction", "name").empty(), false);
    }
}

TEST(CRVNVideoPlayerAdRenditionIdTest, TheIdRunsFromTheSecondCharacterAfterTheEqualsToTheSemicolon)
{
    // In "id= 12345; w=1" the equals sign is at index 2, so reading starts at index 4 and stops
    // before the semicolon, giving 12345. Without a semicolon, as in "id=12345", the result is
    // empty.
    const std::pair<std::string, std::string> cases[] = {
        { "id= 12345; w=1", "12345" },
        { "id=12345", "" },
        { "", "" },
        { "id=", "" },
        { "id= 7;", "7" },
    };
    for (const auto& [text, id] : cases)
        EXPECT_EQ(CRVNVideoPlayerController::adRenditionIdFromDescription(text), id) << text;
    // A missing rendition gives an empty id and not an error; a present one gives its number as
    // text.
    EXPECT_EQ(CRVNVideoPlayerController::adRenditionIdFromCreativeRendition(std::nullopt), "");
    EXPECT_EQ(CRVNVideoPlayerController::adRenditionIdFromCreativeRendition(sdk::AdRendition { 4711, "u", 1, "video/mp4" }), "4711");
}

TEST_F(CRVNVideoPlayerAdPlaybackTest, AnErrorForTheAdOnScreenLeavesOutOnlyItsTelemetryEnd)
{
    auto slot = addSlot("pre-1", sdk::AdTimePositionClass::PreRoll, { adOf(1), adOf(2) });
    auto controller = make();
    controller->playSlot(slot);
    renderer(sdk::kAdEventDefaultImpression, "pre-1");
    // The error arrives after the impression, so the ad is already on screen. Its end still
    // reaches the bus and web analytics, but telemetry gets none.
    renderer(sdk::kAdEventError, "pre-1");
    bus.clear();
    sdk::SdkCallRecorder::shared().clear();
    renderer(sdk::kAdEventAdEnd, "pre-1");
    EXPECT_EQ(bus, (std::vector<std::string> { "ad end" }));
    EXPECT_EQ(webAnalytics("ad end"), 1);
    EXPECT_TRUE(telemetry("ad_end").empty());

    // The next impression clears the error: its end is reported in full, with the ad's duration.
    slot->current = 1;
    renderer(sdk::kAdEventDefaultImpression, "pre-1");
    renderer(sdk::kAdEventAdEnd, "pre-1");
    const auto ends = telemetry("ad_end");
    // Only the second ad's end is counted, because the first ad's was left out after its error.
    // The 15 is the default duration from adOf.
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0]["ad_position"], 1);
    EXPECT_EQ(ends[0]["ad_progress_position"], 15);

    // After the break's end an impression end reports nothing more to the bus.
    controller->dispatchAdEndEvents();
    bus.clear();
    // No break is open any more, so a late ad end must neither reach the bus nor mark an ad as
    // playing.
    renderer(sdk::kAdEventAdEnd, "pre-1");
    EXPECT_TRUE(bus.empty());
    EXPECT_FALSE(controller->adIsPlaying());

    // A pause of the ads reaches telemetry; the click-through view holds the timeline.
    renderer(sdk::kAdEventPause, "pre-1");
    EXPECT_EQ(telemetry("ad_pause").size(), 1u);
    post(sdk::kAdInAppViewOpenNotification);
    post(sdk::kAdInAppViewCloseNotification);
    EXPECT_EQ(context->timeline, (std::vector<std::string> { "pause", "resume" }));
}
