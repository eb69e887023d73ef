/*
 * Dispatches tracking events on the shared bus and checks both ends of their journey: the
 * notifications posted with their payloads, and the calls that the observing tracker then makes to
 * the video measurement, audience measurement and performance monitoring services. Tests read
 * those calls back from the shared SdkCallRecorder and failures from the captured log lines. Both
 * keep growing until cleared, so a test clears them after its preparatory events when it needs to
 * judge what comes next. The tracker has to exist before an event is dispatched, since delivery
 * happens during the dispatch call.
 */
#include "tracking/CRVNTracker.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/sdk/AudienceMeasurementClient.h"
#include "platform/sdk/PerformanceMonitor.h"
#include "platform/sdk/VideoMeasurementClient.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "TrackingBusTestSupport.h"

#include <gtest/gtest.h>

using namespace trackingtest;

namespace {

constexpr std::string_view kVideo = sdk::VideoMeasurementClient::kService;
constexpr std::string_view kAudience = sdk::AudienceMeasurementClient::kService;
constexpr std::string_view kPerformance = sdk::PerformanceMonitor::kService;

struct Received {
    std::string name;
    nlohmann::json userInfo;
    CRVNTrackableEventDispatcher::Record record;
    const void* sender = nullptr;
};

class TrackerTest : public TrackingTest {
protected:
    void SetUp() override
    {
        TrackingTest::SetUp();
        tracker = std::make_unique<CRVNTracker>(nielsen);
        sdk::SdkCallRecorder::shared().clear(); // the adapters' set-up calls
        logLines.clear();
    }

    // Every bus notification posted while the returned tokens live.
    std::vector<fnd::NotificationToken> listen(std::vector<Received>& received)
    {
        std::vector<fnd::NotificationToken> tokens;
        for (auto name : { kVIDEO_TRACKABLE_EVENT_NOTIFICATION, kERROR_TRACKABLE_EVENT_NOTIFICATION,
                 kCUSTOM_EVENT_NOTIFICATION, kLIVE_TRACKABLE_EVENT_NOTIFICATION }) {
            // The block holds a reference to the caller's vector, so that vector must outlive the
            // tokens. The tests declare received before tokens, and locals are destroyed in
            // reverse order.
            tokens.push_back(fnd::NotificationCenter::defaultCenter().addObserverForName(name, [&received](const fnd::Notification& n) {
                // The record is looked up here, inside the delivery, because its handle in
                // userInfo no longer resolves afterwards.
                received.push_back({ n.name, n.userInfo, CRVNTrackableEventDispatcher::trackDataFromUserInfo(n.userInfo), n.object });
            }));
        }
        return tokens;
    }

    CRVNTrackableEventDispatcher& bus = CRVNTrackableEventDispatcher::sharedDispatcher();
    // Declared before tracker so that it is destroyed after it; the tracker is built on this
    // object.
    CRVNNielsenTracker nielsen;
    std::unique_ptr<CRVNTracker> tracker;
};

} // namespace

TEST_F(TrackerTest, PlayerErrorPostsTheVideoEventThenTheErrorEventWithTheSameRecord)
{
    std::vector<Received> received;
    auto tokens = listen(received);
    auto error = std::make_shared<CRVNErrorTrackData>("Playback failed", episode(), nullptr);
    bus.dispatchPlayerErrorEventWithTrackData(error);

    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].name, kVIDEO_TRACKABLE_EVENT_NOTIFICATION);
    EXPECT_EQ(received[0].userInfo[kEVENT_TYPE_KEY], 15);
    EXPECT_EQ(received[1].name, kERROR_TRACKABLE_EVENT_NOTIFICATION);
    EXPECT_EQ(received[1].userInfo[kEVENT_TYPE_KEY], 0);
    // These compare shared pointers, so both notifications must lead to the very same object, not
    // to an equal copy.
    EXPECT_EQ(received[0].record, error);
    EXPECT_EQ(received[1].record, error);
    EXPECT_EQ(received[0].sender, &bus);

    // The observer acts on the error event only: one on-demand playback error.
    const auto calls = callsTo(kPerformance);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].arguments["eventType"], "vodError");
    EXPECT_EQ(calls[0].arguments["attributes"]["videoId"], "v-100");
    EXPECT_TRUE(callsTo(kVideo).empty());
}

TEST_F(TrackerTest, PayloadsCarryOnlyWhatIsGiven)
{
    std::vector<Received> received;
    auto tokens = listen(received);
    bus.dispatchLiveVideoStopEvent();
    // A custom event without a name is not posted at all, even though it has data: four dispatches
    // give the three notifications counted below.
    bus.dispatchCustomEvent(std::nullopt, std::map<std::string, std::string> { { "source", "Home" } });
    bus.dispatchCustomEvent("ShowClicked", std::nullopt);
    bus.dispatchCustomEvent("EpisodeClicked", std::map<std::string, std::string> { { "source", "Menu" } });

    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].userInfo, (nlohmann::json { { "EVENT_TYPE_KEY", 8 } }));
    EXPECT_EQ(received[1].userInfo, (nlohmann::json { { "CUSTOM_EVENT_TYPE_KEY", "ShowClicked" } }));
    EXPECT_EQ(received[2].userInfo,
        (nlohmann::json { { "CUSTOM_EVENT_TYPE_KEY", "EpisodeClicked" }, { "CUSTOM_DATA_KEY", { { "source", "Menu" } } } }));
    // The record handle means nothing once the notification has been delivered.
    EXPECT_EQ(CRVNTrackableEventDispatcher::trackDataFromUserInfo(nlohmann::json { { "TRACK_DATA_KEY", 1 } }), nullptr);
}

TEST_F(TrackerTest, AssetStartPlaysLoadsMetadataAndStartsANewAudienceAsset)
{
    auto video = episode();
    bus.dispatchVideoAssetStartEventWithTrackData(video);
    bus.dispatchVideoStartEventWithTrackData(video);

    // The asset start gives play and the first loadMetadata, and the video start adds the second.
    // On the audience side the asset start creates the tag and the start then plays the content
    // part.
    EXPECT_EQ(callNames(kVideo), (std::vector<std::string> { "play", "loadMetadata", "loadMetadata" }));
    EXPECT_EQ(callNames(kAudience), (std::vector<std::string> { "createStreamingTag", "playVideoContentPart" }));
    EXPECT_EQ(callsTo(kAudience)[1].arguments["labels"]["ns_st_cl"], "1320500");
}

TEST_F(TrackerTest, SecondPlayIsIgnoredAndKeepsTheFirstRecord)
{
    auto first = episode();
    auto second = episode();
    second->setAssetURL("https://cdn.example.com/other.m3u8");
    bus.dispatchVideoAssetStartEventWithTrackData(first);
    bus.dispatchVideoResumeEventWithTrackData(second);

    EXPECT_EQ(callNames(kVideo), (std::vector<std::string> { "play", "loadMetadata", "loadMetadata" }));
    EXPECT_EQ(nielsen.videoTrackData(), first);
}

TEST_F(TrackerTest, PlayheadIsDroppedBeforeMetadataAndAfterStop)
{
    auto video = episode();
    // The fraction shows how the position is made whole: 42.9 is cut to 42, where rounding would
    // give 43.
    video->setInterval(42.9);
    bus.dispatchVideoProgressEventWithTrackData(video); // no metadata yet
    bus.dispatchVideoAssetStartEventWithTrackData(video);
    bus.dispatchVideoProgressEventWithTrackData(video);
    bus.dispatchVideoStopEventWithTrackData(video);
    bus.dispatchVideoProgressEventWithTrackData(video);

    const auto calls = callsTo(kVideo);
    ASSERT_EQ(callNames(kVideo), (std::vector<std::string> { "play", "loadMetadata", "playheadPosition", "stop" }));
    EXPECT_EQ(calls[2].arguments["position"], 42);
}

TEST_F(TrackerTest, LiveProgressPassesTheWallClockAndLiveStartLoadsNoOnDemandMetadata)
{
    auto live = liveStream();
    bus.dispatchVideoAssetStartEventWithTrackData(live); // loads content metadata (and enables the playhead)
    sdk::SdkCallRecorder::shared().clear();
    bus.dispatchVideoStartEventWithTrackData(live);
    bus.dispatchVideoProgressEventWithTrackData(live);

    EXPECT_EQ(callNames(kVideo), (std::vector<std::string> { "playheadPosition" }));
    // The position for live is the present time in whole seconds since 1970, not the record's own
    // interval. Both sides drop the fraction before they are compared.
    EXPECT_EQ(callsTo(kVideo)[0].arguments["position"], static_cast<int64_t>(fnd::Date::now().timeIntervalSince1970()));
    EXPECT_EQ(callNames(kAudience), (std::vector<std::string> { "playVideoContentPart" }));
}

TEST_F(TrackerTest, ThirtySecondsOfBufferingStopsAndItsEndPlaysAndLoadsMetadataAgain)
{
    auto video = episode();
    bus.dispatchVideoAssetStartEventWithTrackData(video);
    sdk::SdkCallRecorder::shared().clear();

    bus.dispatchVideoBufferStartEventWithTrackData(video);
    runLoop.runFor(29.9);
    EXPECT_TRUE(callsTo(kVideo).empty());
    // If this second start restarted the timer, the stop would come only at 29.9 + 30 = 59.9 s and
    // the check after the next 0.1 s would fail.
    bus.dispatchVideoBufferStartEventWithTrackData(video); // does not restart the 30 s
    runLoop.runFor(0.1);
    EXPECT_EQ(callNames(kVideo), (std::vector<std::string> { "stop" }));
    EXPECT_TRUE(nielsen.didBufferTimedOut());

    bus.dispatchVideoProgressEventWithTrackData(video); // dropped while timed out
    bus.dispatchVideoBufferEndEventWithTrackData(video);
    // No playheadPosition stands between stop and play, which proves that the progress event was
    // dropped. Play is sent again because the time-out had stopped the session.
    EXPECT_EQ(callNames(kVideo), (std::vector<std::string> { "stop", "play", "loadMetadata" }));
    // The channel information is JSON in a string and is compared as text, so the spaces around
    // the colon matter. For this episode the channel name is the asset URL.
    EXPECT_EQ(callsTo(kVideo)[1].arguments["channelInfo"], R"({"channelName" : "https://cdn.example.com/v.m3u8"})");
    EXPECT_FALSE(nielsen.didBufferTimedOut());
    EXPECT_FALSE(nielsen.hasBufferTimeoutTimer());
}

TEST_F(TrackerTest, BufferingThatEndsWithinThirtySecondsSendsNothing)
{
    auto video = episode();
    bus.dispatchVideoAssetStartEventWithTrackData(video);
    sdk::SdkCallRecorder::shared().clear();
    bus.dispatchVideoBufferStartEventWithTrackData(video);
    runLoop.runFor(20.0);
    bus.dispatchVideoBufferEndEventWithTrackData(video);
    // Adds up to 80 s since buffering started, far beyond the 30 s mark, so a timer that survived
    // the buffer end would have sent its stop by now.
    runLoop.runFor(60.0);
    EXPECT_TRUE(callsTo(kVideo).empty());
    EXPECT_FALSE(nielsen.hasBufferTimeoutTimer());
}

TEST_F(TrackerTest, FailureInOneAdapterLeavesTheOthersServedAndIsLogged)
{
    // An air date that does not parse still lets the content's metadata go, without it.
    auto video = episode();
    video->setAirDate("not a date");
    bus.dispatchVideoAssetStartEventWithTrackData(video);
    EXPECT_EQ(callNames(kVideo), (std::vector<std::string> { "play", "loadMetadata" }));
    EXPECT_EQ(callNames(kAudience), (std::vector<std::string> { "createStreamingTag" }));

    // A missing audience value fails the content part, which the log tells, but still loads the
    // measurement metadata.
    logLines.clear();
    CRVNConfiguration::sharedConfiguration().setComScoreSTValue(std::nullopt);
    // The date is valid again, so the missing audience value is the one fault left and accounts
    // for the single log line.
    video->setAirDate("Fri, 10 Mar 2017 20:15:00 +0000");
    bus.dispatchVideoResumeEventWithTrackData(video);
    EXPECT_EQ(callNames(kVideo), (std::vector<std::string> { "play", "loadMetadata", "loadMetadata" }));
    EXPECT_EQ(callNames(kAudience), (std::vector<std::string> { "createStreamingTag" }));
    ASSERT_EQ(logLines.size(), 1u);
    // rfind with start position 0 can match only at the very beginning, so this is a starts-with
    // test that leaves the rest of the message open.
    EXPECT_EQ(logLines[0].rfind("Analytics Exception:", 0), 0u) << logLines[0];
}

TEST_F(TrackerTest, EveryHandlerLogsAFailure)
{
    auto& center = fnd::NotificationCenter::defaultCenter();
    // A text where the observer expects the event number. It is posted through the notification
    // center directly, because the dispatcher methods used here build their own payload.
    const nlohmann::json damaged = { { "EVENT_TYPE_KEY", "not a number" } };
    for (auto name : { kVIDEO_TRACKABLE_EVENT_NOTIFICATION, kAD_TRACKABLE_EVENT_NOTIFICATION, kLIVE_TRACKABLE_EVENT_NOTIFICATION,
             kMVPD_TRACKABLE_EVENT_NOTIFICATION, kERROR_TRACKABLE_EVENT_NOTIFICATION, kAPP_NAVIGATION_TRACKABLE_EVENT_NOTIFICATION }) {
        logLines.clear();
        // An exception must stay inside the handler: if it escaped into the center, the code that
        // posted the event would get it.
        EXPECT_NO_THROW(center.postNotificationName(name, &bus, damaged)) << name;
        ASSERT_EQ(logLines.size(), 1u) << name;
        EXPECT_EQ(logLines[0].rfind("Analytics Exception:", 0), 0u) << logLines[0];
    }

    // The next event is handled normally.
    logLines.clear();
    bus.dispatchAppNavigationPresentedNewScreenWithTrackData(std::make_shared<CRVNAppNavigationTrackData>(CRVNAppScreen::Home));
    // A handled event also logs one line, so the count alone does not tell success from failure;
    // the prefix does.
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_EQ(logLines[0].rfind("[Tracker trackAppNavigationEventPresentedScreen] - withTrackData: ", 0), 0u) << logLines[0];
}

TEST_F(TrackerTest, AdEventsReachBothMeasurementServices)
{
    auto video = episode();
    auto ad = midRoll(video);
    bus.dispatchVideoAssetStartEventWithTrackData(video);
    // Drops the play, loadMetadata and tag creation of the main video, so that index 0 below is
    // the first call made for the ad.
    sdk::SdkCallRecorder::shared().clear();

    bus.dispatchAdBreakStartEventWithTrackData(ad);
    bus.dispatchAdIndivStartEventWithTrackData(ad);
    bus.dispatchAdProgressEventWithTrackData(ad);
    bus.dispatchAdAppWillDismiss(ad);
    bus.dispatchAdAppWillBecomeActive(ad);
    bus.dispatchAdResumeEventWithTrackData(ad);
    bus.dispatchAdPauseEventWithTrackData(ad);

    // Seven ad events give six calls here and three to the audience service, so some events are
    // silent for one service. The lists pin the order of the calls, not which event caused which.
    EXPECT_EQ(callNames(kVideo),
        (std::vector<std::string> { "loadMetadata", "playheadPosition", "stop", "play", "loadMetadata", "stop" }));
    EXPECT_EQ(callsTo(kVideo)[0].arguments["metadata"], R"({"assetid":"ad-asset-9","type":"midroll"})");
    EXPECT_EQ(callsTo(kVideo)[1].arguments["position"], 12);
    EXPECT_EQ(callNames(kAudience), (std::vector<std::string> { "playVideoAdvertisement", "stop", "playVideoAdvertisement" }));
    const auto labels = callsTo(kAudience)[0].arguments["labels"];
    EXPECT_EQ(labels["ns_st_cl"], "90250"); // the whole break
    EXPECT_EQ(labels["ns_st_ci"], "v-100"); // the video the break belongs to
}

TEST_F(TrackerTest, ErrorsOutsidePlaybackAndLivePlaybackErrorsGoToPerformanceMonitoring)
{
    bus.dispatchNonPlayerErrorEventWithTrackData(std::make_shared<CRVNErrorTrackData>("Feed failed", 404, CRVNAppScreen::Schedule));
    bus.dispatchPlayerErrorEventWithTrackData(std::make_shared<CRVNErrorTrackData>("Stream failed", liveStream(), nullptr));
    bus.dispatchPlayerErrorEventWithTrackData(std::make_shared<CRVNErrorTrackData>("No video"));

    const auto calls = callsTo(kPerformance);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].arguments["eventType"], "appError");
    EXPECT_EQ(calls[0].arguments["attributes"],
        (nlohmann::json { { "errorExplanation", "Feed failed" }, { "errorCode", 404 }, { "errorScreen", "scheduleScreen" } }));
    EXPECT_EQ(calls[1].arguments["eventType"], "liveTVError");
    EXPECT_EQ(calls[2].arguments["eventType"], "vodError"); // no video record counts as on demand
}

TEST_F(TrackerTest, DestroyedObserverNoLongerListens)
{
    // Only the observer goes; nielsen stays alive in the fixture. An event that still reached it
    // would show up in the recorder, which SetUp left empty.
    tracker.reset();
    bus.dispatchVideoAssetStartEventWithTrackData(episode());
    EXPECT_TRUE(sdk::SdkCallRecorder::shared().calls().empty());
}
