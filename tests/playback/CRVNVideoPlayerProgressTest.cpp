// What the session controller reports of a playback's progress and where it saves the resume point,
// on streams of the local services and the manual clock: the heartbeat (bus progress, the 30th
// playing beat to telemetry with the stream's bit rate, ad progress), the quartiles and completion,
// the now-playing information, stalls, the resume saves and the resume on the first play.
#include "playback/CRVNVideoPlayerController.h"

#include "app/CRVNAppNotifications.h"
#include "content/CRVNVideoOnDemandResumeData.h"
#include "content/CRVNVideoOnDemandResumeDataManager.h"
#include "playback/CRVNFreeWheelAdManager.h"
#include "platform/av/NowPlayingInfoCenter.h"
#include "platform/av/Player.h"
#include "platform/av/StreamServer.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "playback/CRVNVideoPlayerView.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/CRVNVideoTrackData.h"
#include "tracking/QMTEvent.h"
#include "tracking/QMTelemetryTracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

class ProgressAd : public sdk::AdInstance {
public:
    uint64_t uniqueId() const override { return 7; }
    uint64_t creativeId() const override { return 1007; }
    double duration() const override { return 15; }
    double playheadTime() const override { return playhead; }
    const std::optional<sdk::AdRendition>& primaryCreativeRendition() const override { return m_rendition; }
    const std::vector<std::string>& clickThroughURLs() const override { return m_clicks; }
    void defaultClick() override {}
    double playhead = 0;

private:
    std::optional<sdk::AdRendition> m_rendition = sdk::AdRendition { 7, "https://ads/7.m3u8", 1000, "video/mp4" };
    std::vector<std::string> m_clicks;
};

// A mid-roll of one ad, playing.
class ProgressSlot : public sdk::AdSlot {
public:
    const std::string& customId() const override { return m_id; }
    sdk::AdTimePositionClass timePositionClass() const override { return sdk::AdTimePositionClass::MidRoll; }
    double timePosition() const override { return 300; }
    double totalDuration() const override { return 15; }
    double playheadTime() const override { return ad->playhead; }
    const std::vector<std::shared_ptr<sdk::AdInstance>>& adInstances() const override { return m_ads; }
    std::shared_ptr<sdk::AdInstance> currentAdInstance() const override { return ad; }
    void play() override {}
    void stop() override {}
    void preload() override {}
    void pause() override {}
    void resume() override {}
    std::shared_ptr<ui::View> slotBase() const override { return nullptr; }

    std::shared_ptr<ProgressAd> ad = std::make_shared<ProgressAd>();

private:
    std::string m_id = "midroll-1";
    std::vector<std::shared_ptr<sdk::AdInstance>> m_ads { ad };
};

// The catalogue's first episode (2580 s) and its short one (90 s).
struct Video {
    std::string id;
    double duration;
};
const Video kEpisode { "QZVT1001", 2580 };
const Video kShortEpisode { "QZVT3011", 90 };
const Video kLiveChannel { "QMLIVE01", 0 };

class CRVNVideoPlayerProgressTest : public ::testing::Test {
protected:
    CRVNVideoPlayerProgressTest()
    {
        ui::Application::sharedApplication().reset();
        window = ui::Window::create({ 0, 0, 375, 667 });
        window->setRootViewController(std::make_shared<ui::ViewController>());
        window->makeKeyAndVisible();
        sdk::SdkCallRecorder::shared().clear();
        av::NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(nullptr);
        firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
        for (const auto& video : { kEpisode, kShortEpisode, kLiveChannel })
            store().removeVideoResumeforVideoId(video.id);
        // The ad request waits for the show value, as in a new process: the content does not start.
        CRVNFreeWheelAdManager::sharedManager().resetFreeWheelSection();
        auto& center = fnd::NotificationCenter::defaultCenter();
        for (const auto& [name, kind] : { std::pair { kVIDEO_TRACKABLE_EVENT_NOTIFICATION, "video" }, std::pair { kAD_TRACKABLE_EVENT_NOTIFICATION, "ad" } }) {
            busObservations.push_back(center.addObserverForName(name, nullptr, [this, kind = std::string(kind)](const fnd::Notification& note) {
                bus.push_back(kind + " " + std::to_string(note.userInfo.value(std::string(kEVENT_TYPE_KEY), -1)));
            }));
        }
    }
    ~CRVNVideoPlayerProgressTest() override { ui::AnimationEngine::shared().reset(); }

    static CRVNVideoOnDemandResumeDataManager& store() { return CRVNVideoOnDemandResumeDataManager::sharedManager(); }

    std::shared_ptr<CRVNVideoPlayerController> make(long type = CRVNVideoPlayerTypeVideoOnDemand, const Video& video = kEpisode)
    {
        auto controller = CRVNVideoPlayerController::initWithType(type);
        controller->setVideoTrackData(std::make_shared<CRVNVideoTrackData>("The Keeper's Ledger", "Lantern Bay", "QMS100", "https://cdn/v.m3u8",
            video.id, "episode", std::nullopt, video.duration, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
            std::nullopt, 0.0, controller->videoTrackContextForVideoPlayerType(type), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
            std::nullopt, std::nullopt, std::nullopt, "0", int64_t { 0 }));
        return controller;
    }
    // Loads the video's stream into the controller's view (posting "videoLoaded" to the controller)
    // until its item is ready to play.
    void load(CRVNVideoPlayerController& controller, const Video& video = kEpisode, const std::string& query = "?pbs=progress", long quality = 3)
    {
        controller.videoView()->loadAsset(server.url("/streams/" + video.id + ".m3u8" + query), video.id, quality);
        ASSERT_TRUE(loop.runUntil([&] {
            const auto& item = controller.videoView()->videoPlayer()->playerItem();
            return controller.isVideoLoaded() && item && item->status() == av::PlayerItemStatus::ReadyToPlay;
        }));
    }
    // Plays on (waiting for the stream's segments as they are read) until `done` holds.
    void playUntil(const std::function<bool()>& done) { ASSERT_TRUE(loop.runUntil(done, std::chrono::minutes(10))); }
    void seek(CRVNVideoPlayerController& controller, double seconds)
    {
        bool done = false;
        controller.videoView()->videoPlayer()->seekToTime(seconds, [&](bool, const auto&) { done = true; });
        ASSERT_TRUE(loop.runUntil([&] { return done; }));
    }
    // The telemetry video and ad events sent since the test began (or since `from`), each as its
    // wrapped fields.
    std::vector<json> telemetry(std::string_view type = {}, size_t from = 0) const
    {
        std::vector<json> events;
        const auto& queue = QMTelemetryTracker::sharedManager().appEventsQueue();
        for (size_t i = std::max(firstEvent, from); i < queue.size(); ++i) {
            const auto dictionary = queue[i]->toMutableDictionary();
            for (const auto& [wrapper, fields] : dictionary.items())
                if (fields.is_object() && fields.contains("event_type") && (type.empty() || fields["event_type"] == type))
                    events.push_back(fields);
        }
        return events;
    }
    static size_t telemetryCount() { return QMTelemetryTracker::sharedManager().appEventsQueue().size(); }
    std::optional<double> storedResumeTime(const std::string& id) const
    {
        const auto record = store().resumeDataForVideoOnDemandResumeDataWithVideoId(id);
        const double time = record->resumeTime().value_or(0);
        return time > 0 || record->finishedWatching() ? std::optional<double>(time) : std::nullopt;
    }
    static json nowPlaying() { return av::NowPlayingInfoCenter::defaultCenter().nowPlayingInfo(); }

    fnd::testing::ManualRunLoop loop;
    avtest::StreamServer server;
    std::shared_ptr<ui::Window> window;
    size_t firstEvent = 0;
    std::vector<std::string> bus;
    std::vector<fnd::NotificationToken> busObservations;
};

} // namespace

TEST_F(CRVNVideoPlayerProgressTest, EveryThirtiethPlayingHeartbeatReportsProgressWithTheOwnStreamsBitRate)
{
    // The stream's one variant announces 1,999,999 b/s.
    server.setPlaylist("/streams/QZVT1001.m3u8", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1999999,RESOLUTION=640x360\nQZVT1001/2500000.m3u8\n");
    auto controller = make();
    // Another player of the application (an ad, a preview) logs its own bit rate: not this stream's.
    auto other = CRVNVideoPlayerView::create();
    other->loadAsset(server.url("/streams/QZVT3011.m3u8?pbs=other"), 3);
    ASSERT_TRUE(loop.runUntil([&] { return other->playerItem() && !other->playerItem()->accessLog().empty(); }));
    EXPECT_EQ(controller->lastBitRate(), 0);

    ASSERT_NO_FATAL_FAILURE(load(*controller));
    EXPECT_EQ(controller->lastBitRate(), 1999999.0F);
    controller->videoView()->play();
    controller->setUpNielsenTimer();
    playUntil([&] { return controller->wallClockTimeInSeconds() == 29; });
    EXPECT_TRUE(telemetry("playback_progress").empty());
    EXPECT_EQ(std::count(bus.begin(), bus.end(), "video 11"), 29); // every heartbeat with a position
    playUntil([&] { return controller->wallClockTimeInSeconds() == 30; });
    auto sent = telemetry("playback_progress");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["bitrate"], 1999);
    EXPECT_EQ(sent[0]["video_id"], "QZVT1001");
    EXPECT_EQ(sent[0]["access_level"], 0); // the event keeps it as a number
    EXPECT_EQ(sent[0]["live"], 0);
    EXPECT_NEAR(sent[0]["video_position"].get<double>(), 30, 1);
    EXPECT_NEAR(sent[0]["duration_watched"].get<double>(), 30, 1);
    EXPECT_NEAR(controller->videoTrackData()->interval(), 30, 1);

    // Before any access-log entry there is no bit rate to report; a paused view sends nothing.
    controller->setLastBitRate(0);
    playUntil([&] { return controller->wallClockTimeInSeconds() == 60; });
    sent = telemetry("playback_progress");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_FALSE(sent[1].contains("bitrate"));
    controller->videoView()->pause();
    const auto playingBeats = std::count(bus.begin(), bus.end(), "video 11");
    playUntil([&] { return controller->wallClockTimeInSeconds() == 90; });
    EXPECT_EQ(telemetry("playback_progress").size(), 2u);
    // A paused video does not move on: the bus hears no position while it stands.
    EXPECT_EQ(std::count(bus.begin(), bus.end(), "video 11"), playingBeats);

    // Dragging the scrub bar: the bus still hears the position, the count and telemetry stop.
    controller->videoView()->play();
    controller->videoView()->beginScrub();
    const auto before = std::count(bus.begin(), bus.end(), "video 11");
    playUntil([&] { return std::count(bus.begin(), bus.end(), "video 11") == before + 40; });
    EXPECT_EQ(controller->wallClockTimeInSeconds(), 90);
    EXPECT_EQ(telemetry("playback_progress").size(), 2u);

    // The clean-up stops the heartbeat.
    controller->cleanVideoPlayerController();
    const size_t beats = bus.size();
    loop.runFor(5.0);
    EXPECT_EQ(bus.size(), beats);
}

// The heartbeat's bit rate names the variant on the screen. After a switch the segments read ahead
// still come from the variant before: the bit rate changes when the playhead enters the first segment
// read from the new one (6 s segments, 12 s read ahead: at 2 s the segments up to 18 s are read).
TEST_F(CRVNVideoPlayerProgressTest, TheHeartbeatsBitRateIsTheVariantPlayedNotTheOneReadAhead)
{
    // An ad read first measured the network: the episode starts on the highest variant within the
    // peak of quality 2.
    avtest::measureThroughput(loop, server.url("/ads/tidewater-bank-10.m3u8"));
    auto controller = make();
    ASSERT_NO_FATAL_FAILURE(load(*controller, kEpisode, "?pbs=switch", 2));
    const auto engine = controller->videoView()->videoPlayer();
    const auto item = engine->playerItem();
    EXPECT_EQ(controller->lastBitRate(), 2'500'000.0F);
    // Paused heartbeats first, so that the 30th comes while the first variant is still on the screen.
    controller->setUpNielsenTimer();
    playUntil([&] { return controller->wallClockTimeInSeconds() == 20; });
    controller->videoView()->play();
    playUntil([&] { return engine->currentTime() >= 2; });
    item->setPreferredPeakBitRate(1'500'000);
    playUntil([&] { return item->currentVariant() && item->currentVariant()->bandwidth == 800'000; });
    EXPECT_EQ(controller->lastBitRate(), 2'500'000.0F);

    playUntil([&] { return controller->wallClockTimeInSeconds() == 30; });
    auto sent = telemetry("playback_progress");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_LT(sent[0]["video_position"].get<double>(), 18);
    EXPECT_EQ(sent[0]["bitrate"], 2500);

    playUntil([&] { return engine->currentTime() >= 17.9; });
    EXPECT_EQ(controller->lastBitRate(), 2'500'000.0F);
    playUntil([&] { return engine->currentTime() >= 18.1; });
    EXPECT_EQ(controller->lastBitRate(), 800'000.0F);
    playUntil([&] { return controller->wallClockTimeInSeconds() == 60; });
    sent = telemetry("playback_progress");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1]["bitrate"], 800);
    controller->cleanVideoPlayerController();
}

TEST_F(CRVNVideoPlayerProgressTest, ALoadedLiveStreamStartsTheHeartbeatAndReportsOnlyLiveProgress)
{
    auto controller = make(CRVNVideoPlayerTypeLive, kLiveChannel);
    ASSERT_NO_FATAL_FAILURE(load(*controller, kLiveChannel, "?pbs=live", 2));
    ASSERT_TRUE(controller->playerTimer()); // the 1 s observer came with the load
    playUntil([&] { return controller->wallClockTimeInSeconds() == 30; });
    const auto sent = telemetry("playback_progress_live");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["access_level"], 1);
    EXPECT_EQ(sent[0]["live"], 1);
    EXPECT_EQ(sent[0]["video_position"], 0);
    EXPECT_EQ(sent[0]["bitrate"], 2500);
    EXPECT_FALSE(sent[0].contains("video_id"));
    EXPECT_NEAR(controller->videoTrackData()->secondsInPlayback(), 30, 2);

    // No quartiles, completion, now-playing information or resume point for live.
    for (int i = 0; i < 6; ++i)
        controller->videoPeriodicUpdate();
    EXPECT_FALSE(controller->sentQuartile25());
    EXPECT_FALSE(controller->sentContentCompleted());
    EXPECT_TRUE(nowPlaying().is_null());
    controller->updateResumeTime();
    controller->updateResumeTimeWithIsAdPlaying(false);
    controller->updateResumeTimeWithCorrectionFactorAndWithIsAdPlaying(false, 300);
    controller->userDidDismissPlayerResumeLogic();
    controller->markResumeDataFinishedWatching();
    EXPECT_EQ(storedResumeTime("QMLIVE01"), std::nullopt);
}

TEST_F(CRVNVideoPlayerProgressTest, AnAdsProgressIsReportedFromItsFirstWholeSecond)
{
    auto controller = make();
    auto slot = std::make_shared<ProgressSlot>();
    controller->setCurrentSlot(slot);
    controller->setAdIsPlaying(true);
    controller->setAdTimer(fnd::Timer::scheduledTimerWithTimeInterval(0.1, true, [](fnd::Timer&) {}));
    controller->setUpNielsenTimer();
    slot->ad->playhead = 0.6;
    loop.runFor(1.5);
    EXPECT_TRUE(telemetry("ad_progress").empty());
    EXPECT_EQ(bus, std::vector<std::string> { "ad 9" });
    slot->ad->playhead = 1.0;
    loop.runFor(1.0);
    slot->ad->playhead = 2.5;
    loop.runFor(1.0);
    const auto sent = telemetry("ad_progress");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1]["ad_progress_position"], 2);
    EXPECT_EQ(sent[1]["creative_id"], "1007");
    EXPECT_TRUE(sent[1].contains("bitrate"));
    EXPECT_EQ(bus.size(), 3u);

    // The viewer drags the scrub bar: the bus goes on, the ad's telemetry stops.
    controller->videoView()->beginScrub();
    loop.runFor(1.0);
    EXPECT_EQ(telemetry("ad_progress").size(), 2u);
    EXPECT_EQ(bus.size(), 4u);
    controller->adTimer()->invalidate();
}

// An ad error reports where the content stands: after a stop that is its start, not where the
// stopped video's playhead was left.
TEST_F(CRVNVideoPlayerProgressTest, AnAdErrorReportsTheContentsPositionAndAfterAStopItsStart)
{
    auto controller = make();
    ASSERT_NO_FATAL_FAILURE(load(*controller));
    ASSERT_NO_FATAL_FAILURE(seek(*controller, 42));
    const auto reportedPosition = [&] {
        sdk::SdkCallRecorder::shared().clear();
        controller->onAdError({ std::string(sdk::kAdRendererEventNotification), nullptr, nlohmann::json::object() });
        for (const auto& call : sdk::SdkCallRecorder::shared().callsTo("webAnalytics"))
            if (call.call == "trackState" && call.arguments.value("name", "") == "crv:error")
                return call.arguments["contextData"].value("cposition", -1.0);
        return -1.0;
    };
    EXPECT_NEAR(reportedPosition(), 42, 0.5);
    controller->videoView()->videoPlayer()->stop();
    EXPECT_EQ(controller->videoView()->videoPlayer()->currentTime(), 0);
    EXPECT_EQ(reportedPosition(), 0);
}

TEST_F(CRVNVideoPlayerProgressTest, ASeekNearTheEndReportsEachQuartileOnItsOwnUpdateThenCompletion)
{
    auto controller = make(CRVNVideoPlayerTypeVideoOnDemand, kShortEpisode);
    ASSERT_NO_FATAL_FAILURE(load(*controller, kShortEpisode));
    // Only the updates below: the view's own relay of the player's time stays out.
    controller->videoView()->videoPlayer()->removePlayerTimeObserverIfNeeded();
    // What each periodic update reported: web analytics, product analytics, marketing, telemetry.
    auto reports = [&] {
        sdk::SdkCallRecorder::shared().clear();
        const size_t from = telemetryCount();
        controller->videoPeriodicUpdate();
        std::set<std::string> found;
        for (const auto& call : sdk::SdkCallRecorder::shared().calls()) {
            const std::string text = call.arguments.dump();
            for (const char* mark : { "video:25 complete", "video:50 complete", "video:75 complete", "video:100 complete", "Video 50% Complete",
                     "Video viewing - Video Complete", "\"Video complete\"" })
                if (text.find(mark) != std::string::npos)
                    found.insert(mark);
        }
        for (const auto& event : telemetry({}, from))
            found.insert(event["event_type"].get<std::string>());
        return found;
    };
    seek(*controller, 9);
    EXPECT_EQ(reports(), std::set<std::string> {});
    seek(*controller, 0.992 * kShortEpisode.duration);
    const std::vector<std::set<std::string>> expected {
        { "video:25 complete" },
        { "video:50 complete", "Video 50% Complete" },
        { "video:75 complete" },
        { "video:100 complete", "Video viewing - Video Complete", "\"Video complete\"", "playback_completed" },
        { "content_completed" },
        {},
    };
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(reports(), expected[i]) << "update " << i + 1;
    const auto completed = telemetry("playback_completed");
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0]["video_id"], "QZVT3011");
    EXPECT_EQ(completed[0]["video_position"], 89);
    EXPECT_TRUE(completed[0].contains("duration_watched"));
}

TEST_F(CRVNVideoPlayerProgressTest, PlayingContentCountsItsSecondsAndSavesTheResumePointEveryTenSeconds)
{
    auto controller = make();
    ASSERT_NO_FATAL_FAILURE(load(*controller));
    controller->videoView()->play();
    playUntil([&] { return controller->videoView()->videoPlayer()->currentTime() >= 25; });
    // Saves after 10 s and 20 s of periodic updates.
    const auto saved = storedResumeTime("QZVT1001");
    ASSERT_TRUE(saved);
    EXPECT_GT(*saved, 19.0);
    EXPECT_LT(*saved, 22.0);
    const auto& record = *controller->videoTrackData();
    EXPECT_NEAR(record.secondsInPlayback(), 25, 1.5);
    EXPECT_NEAR(record.videoContentPlayDuration(), 25, 1.5);
    EXPECT_EQ(nowPlaying()["MPNowPlayingInfoPropertyPlaybackRate"], 1.0);

    // A seek adds no play time; a break in progress holds the periodic save back.
    seek(*controller, 600);
    controller->videoPeriodicUpdate();
    EXPECT_NEAR(record.videoContentPlayDuration(), 25, 1.5);
    auto slot = std::make_shared<ProgressSlot>();
    controller->setCurrentSlot(slot);
    playUntil([&] { return controller->videoView()->videoPlayer()->currentTime() >= 615; });
    EXPECT_EQ(storedResumeTime("QZVT1001"), saved);
}

TEST_F(CRVNVideoPlayerProgressTest, StallsAreReportedOncePerStallAndNeverDuringAnAdSlot)
{
    auto controller = make();
    const struct {
        std::string step;
        std::vector<std::string> telemetry, bus;
    } steps[] = {
        { "end", {}, { "video 10" } }, // an end without a start
        { "start", { "stalling_started" }, { "video 9" } },
        { "start", {}, { "video 9" } },
        { "end", { "stalling_ended" }, { "video 10" } },
        { "inactive start", {}, { "video 9" } },
        { "slot start", {}, {} },
        { "slot end", {}, {} },
    };
    std::shared_ptr<ProgressSlot> slot;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        bus.clear();
        const size_t from = telemetryCount();
        controller->setIsPlayerControllerActive(step.step != "inactive start");
        if (step.step.starts_with("slot")) {
            slot = std::make_shared<ProgressSlot>();
            controller->setCurrentSlot(slot);
        }
        if (step.step.ends_with("start"))
            controller->didStartBuffering();
        else
            controller->didStopBuffering();
        std::vector<std::string> types;
        for (const auto& event : telemetry({}, from))
            types.push_back(event["event_type"]);
        EXPECT_EQ(types, step.telemetry);
        EXPECT_EQ(bus, step.bus);
    }
    controller->setCurrentSlot({});
    controller->setIsPlayerControllerActive(true);
    controller->didStopBuffering(); // the stall of the inactive controller was never reported
    EXPECT_TRUE(telemetry("stalling_ended", firstEvent).size() == 1u);
    const auto started = telemetry("stalling_started");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0]["video_id"], "QZVT1001");
    EXPECT_EQ(started[0]["live"], 0);
}

// The stop that ends a session rewinds the view, which empties its buffer: after the content has
// ended, and once the viewer left or the session stopped, an empty buffer is no stall.
TEST_F(CRVNVideoPlayerProgressTest, AnEmptyBufferAfterTheEndOrTheStopIsNoStall)
{
    const struct {
        const char* name;
        std::function<void(CRVNVideoPlayerController&)> end;
    } cases[] = {
        { "content ended, post-rolls playing", [](CRVNVideoPlayerController& c) { c.setCurrentAdContextType(CRVNAdContextType::PostRoll); } },
        { "session over after the post-rolls", [](CRVNVideoPlayerController& c) { c.playPostrollAdSlots(); } },
        { "viewer left", [](CRVNVideoPlayerController& c) { c.didBackButtonClicked(); } },
        { "stopped", [](CRVNVideoPlayerController& c) { c.stopVideo(); } },
        // Stopping also marks the session as in the background; coming back clears that mark, so
        // here only the stop itself tells the empty buffer from a stall.
        { "stopped, then the application becomes active again",
            [](CRVNVideoPlayerController& c) {
                c.stopVideo();
                fnd::NotificationCenter::defaultCenter().postNotificationName(kAppDelegateDidBecomeActiveNotification);
                EXPECT_FALSE(c.isOnBackground());
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto controller = make();
        c.end(*controller);
        bus.clear();
        const size_t from = telemetryCount();
        controller->didStartBuffering();
        EXPECT_TRUE(telemetry("stalling_started", from).empty());
        EXPECT_TRUE(bus.empty());
    }
}

TEST_F(CRVNVideoPlayerProgressTest, NowPlayingShowsTheVideoItsPositionAndItsEnd)
{
    auto controller = make();
    ASSERT_NO_FATAL_FAILURE(load(*controller));
    seek(*controller, 645);
    controller->updateNowPlayingInfoWithPlaybackRate(1.0F);
    const json expected = {
        { "MPMediaItemPropertyTitle", "The Keeper's Ledger" },
        { "MPNowPlayingInfoPropertyElapsedPlaybackTime", 645.0 },
        { "MPMediaItemPropertyPlaybackDuration", 2580.0 },
        { "MPNowPlayingInfoPropertyPlaybackRate", 0.0 }, // not playing
        { "MPNowPlayingInfoPropertyExternalContentIdentifier", "qzvt1001" },
        { "MPNowPlayingInfoPropertyPlaybackProgress", 0.25 },
    };
    EXPECT_EQ(nowPlaying(), expected);
    controller->videoView()->play();
    controller->updateNowPlayingInfoWithPlaybackRate(1.0F);
    EXPECT_EQ(nowPlaying()["MPNowPlayingInfoPropertyPlaybackRate"], 1.0);

    // Watched to its end: the whole duration has elapsed, whatever the playhead says.
    controller->markResumeDataFinishedWatching();
    ASSERT_TRUE(controller->resumeData());
    EXPECT_TRUE(controller->resumeData()->finishedWatching());
    controller->updateNowPlayingInfoWithPlaybackRate(1.0F);
    EXPECT_EQ(nowPlaying()["MPNowPlayingInfoPropertyElapsedPlaybackTime"], 2580.0);
    EXPECT_EQ(nowPlaying()["MPNowPlayingInfoPropertyPlaybackProgress"], 1.0);

    // A record without a duration shows no progress rather than a division by zero.
    controller->videoTrackData()->setDuration(0);
    controller->updateNowPlayingInfoWithPlaybackRate(1.0F);
    EXPECT_EQ(nowPlaying()["MPNowPlayingInfoPropertyPlaybackProgress"], 0.0);
}

TEST_F(CRVNVideoPlayerProgressTest, TheResumeSavesStoreThePositionTheCuePointOrNothing)
{
    auto controller = make();
    ASSERT_NO_FATAL_FAILURE(load(*controller));
    const struct {
        std::string save;
        double playhead;
        double cue; // the corrected save's cue time
        std::optional<double> stored;
        bool finished = false;
    } cases[] = {
        { "corrected", 299.6, 300, 310 },
        { "corrected", 305.5, 300, 310 },
        { "corrected", 123.4, 120, 130 },
        { "plain", 50, 0, 0, true }, // after the finished mark: unchanged
        { "plain", 0, 0, std::nullopt },
        { "plain", 123.25, 0, 123.25 },
        { "ad ended", 77, 0, 77 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.save + " at " + std::to_string(c.playhead));
        store().removeVideoResumeforVideoId("QZVT1001");
        controller->setResumeData(nullptr);
        if (c.finished)
            controller->markResumeDataFinishedWatching();
        seek(*controller, c.playhead);
        if (c.save == "corrected")
            controller->updateResumeTimeWithCorrectionFactorAndWithIsAdPlaying(false, c.cue);
        else if (c.save == "plain")
            controller->updateResumeTime();
        else
            controller->updateResumeTimeWithIsAdPlaying(false);
        EXPECT_EQ(storedResumeTime("QZVT1001"), c.stored);
        const auto record = store().resumeDataForVideoOnDemandResumeDataWithVideoId("QZVT1001");
        EXPECT_EQ(record->finishedWatching(), c.finished);
        if (c.stored && !c.finished) {
            EXPECT_EQ(record->totalTime(), 2580.0);
        }
        if (c.save == "corrected") {
            EXPECT_EQ(record->isAdPlaying(), false);
        }
    }
}

TEST_F(CRVNVideoPlayerProgressTest, LeavingSavesTheContentPositionOnceTheAssetLoadedAlsoDuringABreak)
{
    auto unloaded = make();
    unloaded->userDidDismissPlayerResumeLogic();
    EXPECT_EQ(storedResumeTime("QZVT1001"), std::nullopt);

    auto controller = make();
    ASSERT_NO_FATAL_FAILURE(load(*controller));
    seek(*controller, 312);
    // A local break: the content stands at its cue while the ad plays.
    auto slot = std::make_shared<ProgressSlot>();
    controller->setCurrentSlot(slot);
    controller->setAdIsPlaying(true);
    controller->userDidDismissPlayerResumeLogic();
    EXPECT_EQ(storedResumeTime("QZVT1001"), 312.0);
}

TEST_F(CRVNVideoPlayerProgressTest, TheFirstPlaySeeksToTheResumePointAndShowsThePictureOnceThere)
{
    auto saved = store().resumeDataForVideoOnDemandResumeDataWithVideoId("QZVT1001");
    saved->setResumeTime(700.0);
    saved->setTotalTime(2580.0);
    store().updateVideoOnDemandResumeData(saved);

    auto controller = make();
    ASSERT_NO_FATAL_FAILURE(load(*controller));
    const auto engine = controller->videoView()->videoPlayer();
    // As the start leaves a resumed video: muted and hidden, watched to its end last time.
    engine->setMuted(true);
    engine->hide();
    controller->setResumeData(store().resumeDataForVideoOnDemandResumeDataWithVideoId("QZVT1001"));
    controller->resumeData()->setFinishedWatching(true);
    controller->resumeFromResumePointOnFirstPlay();
    EXPECT_FALSE(controller->resumeData()->finishedWatching());
    EXPECT_TRUE(engine->muted());
    ASSERT_TRUE(loop.runUntil([&] { return !engine->muted(); }));
    EXPECT_NEAR(engine->currentTime(), 700, 0.01);
    EXPECT_FALSE(engine->playerLayerView()->isHidden());

    // Nothing can be sought in an item without a known duration: unmuted and shown at once.
    auto unseekable = make();
    const auto still = unseekable->videoView()->videoPlayer();
    still->setMuted(true);
    still->hide();
    unseekable->resumeFromResumePointOnFirstPlay();
    EXPECT_FALSE(still->muted());
    EXPECT_FALSE(still->playerLayerView()->isHidden());
    EXPECT_EQ(unseekable->resumeData()->resumeTime(), 700.0);

    // A resumed start has no pre-roll to wait for: the content's first play comes as soon as the
    // asset has loaded, before its item is ready to play, and still starts at the resume point.
    auto early = make();
    const auto earlyEngine = early->videoView()->videoPlayer();
    early->videoView()->loadAsset(server.url("/streams/QZVT1001.m3u8?pbs=progress"), "QZVT1001", 3);
    ASSERT_TRUE(loop.runUntil([&] { return early->isVideoLoaded(); }));
    ASSERT_NE(earlyEngine->playerItem()->status(), av::PlayerItemStatus::ReadyToPlay);
    earlyEngine->setMuted(true);
    earlyEngine->hide();
    early->setResumeData(store().resumeDataForVideoOnDemandResumeDataWithVideoId("QZVT1001"));
    early->videoView()->play();
    ASSERT_TRUE(loop.runUntil([&] { return !earlyEngine->muted(); }));
    EXPECT_NEAR(earlyEngine->currentTime(), 700, 0.01);
    EXPECT_FALSE(earlyEngine->playerLayerView()->isHidden());
    playUntil([&] { return earlyEngine->currentTime() >= 702; }); // and plays on from there
}
