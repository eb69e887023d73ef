// The player on the manual clock against the local services' HLS streams, served in the test
// process: time that follows the loop's clock, buffering while a segment is held back, variants
// by peak bit rate, seeks, time observers, live reloads and their timed metadata, the end of an
// item, failures, the picture of the layer and its closed captions, and stream queries kept out of
// the trace.
#include "platform/av/AudioSession.h"
#include "platform/av/FrameDecoder.h"
#include "platform/av/FrameQueue.h"
#include "platform/av/NowPlayingInfoCenter.h"
#include "platform/av/Player.h"
#include "platform/av/PlayerLayer.h"
#include "platform/av/SegmentReader.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TraceEvents.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/sdk/VideoMeasurementClient.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/Damage.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenDisplay.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/foundation/URL.h"
#include "support/TestEnvironment.h"
#include "support/TestHttpServer.h"
#include "tools/local_services/HlsStreams.h"
#include "tools/local_services/SampleCatalogue.h"
#include "StreamServer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <functional>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <map>
#include <set>

namespace {

using av::Player;
using av::PlayerItem;
using av::PlayerItemStatus;
using av::Time;
using av::URLAsset;

class PlayerTest : public ::testing::Test {
protected:
    // A player with the stream at the path, once its item is ready (or failed) and, unless told
    // otherwise, what it reads ahead is read.
    std::shared_ptr<Player> load(std::string_view path, double peak = 4700000, bool settle = true)
    {
        auto item = PlayerItem::playerItemWithAsset(URLAsset::assetWithURL(streams.url(path)));
        item->setPreferredPeakBitRate(peak);
        auto player = Player::playerWithPlayerItem(item);
        EXPECT_TRUE(loop.runUntil([&] { return item->status() != PlayerItemStatus::Unknown; }));
        if (item->error())
            ADD_FAILURE() << path << " failed: " << item->error()->userInfo.dump();
        if (settle) {
            EXPECT_TRUE(loop.runUntilIdle());
        }
        return player;
    }
    void advance(double seconds) { avtest::advanceClock(loop, seconds); }
    // A layer of 320 x 180 points in a view of its size, showing the stream's captioned pictures.
    struct CaptionedView {
        std::shared_ptr<ui::View> view = ui::View::create({ 0, 0, 320, 180 });
        std::shared_ptr<av::PlayerLayer> layer = std::make_shared<av::PlayerLayer>();
        std::shared_ptr<Player> player;
        // The rows shown, "row:text;" each.
        std::string captionText() const
        {
            std::string text;
            for (const auto& row : layer->closedCaptions().rows())
                text += std::to_string(row.row) + ":" + row.text + ";";
            return text;
        }
    };
    CaptionedView captionedView()
    {
        CaptionedView made;
        made.layer->setFrame({ 0, 0, 320, 180 });
        made.view->layer().addSublayer(made.layer);
        made.player = load("/streams/QZVT1001.m3u8?pbs=a", 1500000);
        made.layer->setPlayer(made.player);
        return made;
    }
    // Seeks the view's player there, and draws the view.
    gfx::ImagePtr showAt(const CaptionedView& shown, double seconds)
    {
        shown.player->seekToTime(Time::make(std::llround(seconds * 1000), 1000));
        EXPECT_TRUE(loop.runUntilIdle());
        return ui::ViewRenderer::imageOfView(*shown.view, 2);
    }

    avtest::StreamServer streams;
    fnd::testing::ManualRunLoop loop;
};

TEST(TimeTest, SecondsAtATimescale)
{
    EXPECT_EQ(Time::withSeconds(1.0 / 60, 1000000000).value, 16666667);
    EXPECT_EQ(Time::withSeconds(12.3456, 1000), Time::make(12346, 1000));
    EXPECT_FALSE(Time::withSeconds(3, 0).valid); // no timescale: nothing known
    EXPECT_TRUE(std::isnan(Time::indefiniteTime().seconds()));
    EXPECT_FALSE(Time::indefiniteTime().isNumeric());
    EXPECT_DOUBLE_EQ(Time::make(2535, 1000).seconds(), 2.535);
}

TEST_F(PlayerTest, AssetLoadsItsPlaylistsOrFailsWithTheClientsError)
{
    struct Case {
        const char* path;
        av::KeyValueStatus status;
        bool live;
        Time duration;
    };
    const Case cases[] {
        { "/streams/QZVT1001.m3u8?pbs=a", av::KeyValueStatus::Loaded, false, Time::make(2580000, 1000) },
        { "/streams/QMLIVE01.m3u8?pbs=a", av::KeyValueStatus::Loaded, true, Time::indefiniteTime() },
        { "/ads/tidewater-bank-10.m3u8", av::KeyValueStatus::Loaded, false, Time::make(10000, 1000) },
        { "/streams/QZVT0000.m3u8", av::KeyValueStatus::Failed, false, Time::invalid() },
    };
    for (const auto& test : cases) {
        auto asset = URLAsset::assetWithURL(streams.url(test.path));
        bool done = false;
        asset->loadValuesAsynchronously({ "tracks", "playable" }, [&] { done = true; });
        ASSERT_TRUE(loop.runUntil([&] { return done; })) << test.path;
        fnd::Error error;
        EXPECT_EQ(asset->statusOfValueForKey("playable", &error), test.status) << test.path;
        EXPECT_EQ(asset->isPlayable(), test.status == av::KeyValueStatus::Loaded) << test.path;
        EXPECT_EQ(asset->isLive(), test.live) << test.path;
        EXPECT_EQ(asset->duration(), test.duration) << test.path;
        if (test.status == av::KeyValueStatus::Failed) {
            EXPECT_EQ(error.domain, fnd::kURLErrorDomain) << test.path;
            EXPECT_EQ(asset->statusOfValueForKey("tracks", &error), av::KeyValueStatus::Failed);
        }
    }
}

TEST_F(PlayerTest, TimeFollowsTheLoopClockWhilePlaying)
{
    auto player = load("/streams/QZVT1001.m3u8?pbs=a");
    auto item = player->currentItem();
    ASSERT_EQ(item->status(), PlayerItemStatus::ReadyToPlay);
    EXPECT_FALSE(item->isPlaybackBufferEmpty());
    EXPECT_TRUE(item->isPlaybackLikelyToKeepUp());
    EXPECT_EQ(item->duration(), Time::make(2580000, 1000));

    std::vector<float> rates;
    auto rateObservation = player->observe("rate", av::ObservingOptionNew | av::ObservingOptionInitial, [&] { rates.push_back(player->rate()); });
    player->play();
    loop.runFor(10);
    player->pause();
    loop.runFor(5);
    EXPECT_DOUBLE_EQ(player->currentTime().seconds(), 10.0);
    EXPECT_EQ(player->currentTime().timescale, Time::kPreferredTimescale);
    EXPECT_EQ(rates, (std::vector<float> { 0, 1, 0 }));
}

TEST_F(PlayerTest, AHeldSegmentStopsTimeAtItsStartUntilItIsRead)
{
    const std::string held = "/streams/QZVT1001/800000/2.ts"; // of the first variant listed
    streams.hold(held);
    auto player = load("/streams/QZVT1001.m3u8?pbs=a", 4700000, false);
    auto item = player->currentItem();
    ASSERT_TRUE(loop.runUntil([&] { return streams.isHolding(held); }));
    std::vector<std::string> changes;
    auto empty = item->observe("playbackBufferEmpty", av::ObservingOptionNew, [&] { changes.push_back(item->isPlaybackBufferEmpty() ? "empty" : "filled"); });

    player->play();
    loop.runFor(20);
    EXPECT_DOUBLE_EQ(player->currentSeconds(), 12.0);
    EXPECT_TRUE(item->isPlaybackBufferEmpty());
    EXPECT_FALSE(item->isPlaybackLikelyToKeepUp());
    EXPECT_EQ(player->rate(), 1); // still asked to play

    streams.release(held);
    ASSERT_TRUE(loop.runUntil([&] { return !item->isPlaybackBufferEmpty(); }));
    loop.runFor(2);
    EXPECT_DOUBLE_EQ(player->currentSeconds(), 14.0);
    EXPECT_TRUE(item->isPlaybackLikelyToKeepUp());
    EXPECT_EQ(changes, (std::vector<std::string> { "empty", "filled" }));
}

// The first variant read, counted in the requests each item makes: the first one the master lists
// that the peak allows (the lowest when it allows none), and no other variant's segment; once an
// earlier item measured the (fast) network, the highest within the peak. The master here lists the
// middle variant first, whose media playlist the asset already read, so no other one is fetched.
TEST_F(PlayerTest, TheFirstVariantIsTheFirstListedOrWhatTheLastEstimateAffordsWithinThePeak)
{
    std::string master = "#EXTM3U\n";
    for (int64_t bandwidth : { 2500000, 800000, 6000000 })
        master += "#EXT-X-STREAM-INF:BANDWIDTH=" + std::to_string(bandwidth) + "\n/streams/QZVT2001/" + std::to_string(bandwidth) + ".m3u8\n";
    streams.setPlaylist("/own/ordered.m3u8", master);
    const struct {
        bool measured;
        double peak;
        int64_t bandwidth;
    } cases[] {
        { false, 0, 2500000 },
        { false, 1500000, 800000 },
        { false, 100, 800000 },
        { true, 0, 6000000 },
        { true, 4700000, 2500000 },
        { true, 1500000, 800000 },
        { true, 100, 800000 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "measured " << c.measured << ", peak " << c.peak);
        Player::forgetThroughputEstimate();
        if (c.measured)
            avtest::measureThroughput(loop, streams.url("/ads/tidewater-bank-10.m3u8"));
        const size_t before = streams.paths().size();
        std::vector<double> logged;
        auto token = fnd::NotificationCenter::defaultCenter().addObserverForName(av::AVPlayerItemNewAccessLogEntryNotification, [&](const fnd::Notification& n) {
            logged.push_back(static_cast<const PlayerItem*>(n.object)->accessLog().back().indicatedBitrate);
        });
        auto player = load("/own/ordered.m3u8", c.peak);
        auto item = player->currentItem();
        ASSERT_TRUE(item->currentVariant());
        EXPECT_EQ(item->currentVariant()->bandwidth, c.bandwidth);
        ASSERT_TRUE(loop.runUntil([&] { return !logged.empty(); }));
        EXPECT_EQ(logged, std::vector<double> { double(c.bandwidth) });
        std::map<std::string, int> requests;
        const auto paths = streams.paths();
        for (size_t i = before; i < paths.size(); ++i)
            ++requests[paths[i]];
        const std::string chosen = "/streams/QZVT2001/" + std::to_string(c.bandwidth);
        EXPECT_EQ(requests["/streams/QZVT2001/2500000.m3u8"], 1); // the asset's, the first listed
        EXPECT_EQ(requests[chosen + ".m3u8"], 1);
        EXPECT_EQ(requests[chosen + "/0.ts"], 1);
        for (const auto& [path, count] : requests) {
            if (path.ends_with(".ts"))
                EXPECT_TRUE(path.starts_with(chosen + "/")) << path;
        }
    }
    EXPECT_EQ(PlayerItem::variantForPeakBitRate({}, 0), std::nullopt);
}

TEST_F(PlayerTest, ANewerSeekEndsTheOlderOne)
{
    auto player = load("/streams/QZVT1001.m3u8?pbs=a");
    std::vector<std::pair<bool, double>> completions;
    player->seekToTime(Time::make(30, 1), Time::zero(), Time::zero(), [&](bool finished) { completions.push_back({ finished, player->currentSeconds() }); });
    player->seekToTime(Time::make(40, 1), Time::zero(), Time::zero(), [&](bool finished) { completions.push_back({ finished, player->currentSeconds() }); });
    EXPECT_DOUBLE_EQ(player->currentSeconds(), 40);
    ASSERT_TRUE(loop.runUntil([&] { return completions.size() == 2; }));
    EXPECT_EQ(completions, (std::vector<std::pair<bool, double>> { { false, 40 }, { true, 40 } }));
    // Playing on from there.
    player->play();
    advance(3);
    EXPECT_DOUBLE_EQ(player->currentSeconds(), 43);
}

TEST_F(PlayerTest, PeriodicObserversTickWhilePlayingAndBoundariesOnce)
{
    auto player = load("/streams/QZVT1001.m3u8?pbs=a");
    int ticks = 0;
    int boundaries = 0;
    auto periodic = player->addPeriodicTimeObserverForInterval(Time::withSeconds(0.016666666666666666, 1000000000), [&](Time) { ++ticks; });
    auto boundary = player->addBoundaryTimeObserverForTimes({ Time::make(5, 1) }, [&] { ++boundaries; });
    player->play(); // a call at play, then one each 1/60 s of play
    loop.runFor(10);
    EXPECT_EQ(ticks, 600);
    EXPECT_EQ(boundaries, 1);
    player->pause(); // one call at pause
    loop.runFor(5);
    EXPECT_EQ(ticks, 601);
    player->removeTimeObserver(periodic);
    player->play();
    loop.runFor(1);
    EXPECT_EQ(ticks, 601);
    EXPECT_EQ(boundaries, 1);
}

TEST_F(PlayerTest, LiveReloadsAndHandsOverTheTagOfEachSegment)
{
    auto run = [&](const std::string& session) {
        Player::forgetThroughputEstimate(); // both start on the first variant, as a new process does
        auto player = load("/streams/QMLIVE01.m3u8?pbs=" + session);
        auto item = player->currentItem();
        EXPECT_EQ(item->duration(), Time::indefiniteTime());
        std::vector<std::string> seen;
        auto observation = player->observe("currentItem.timedMetadata", av::ObservingOptionNew | av::ObservingOptionInitial, [&] {
            std::string tag;
            for (const auto& metadata : player->currentItem()->timedMetadata())
                tag += metadata.key + ":" + (metadata.key == "TXXX" ? metadata.value : metadata.extraAttributes.value("info", "")) + " ";
            seen.push_back(tag);
        });
        double start = player->currentSeconds();
        player->play();
        advance(40);
        EXPECT_NEAR(player->currentSeconds() - start, 40, 1e-6);
        EXPECT_FALSE(item->isPlaybackBufferEmpty());
        return seen;
    };
    auto first = run("live-a");
    auto second = run("live-b");
    EXPECT_EQ(first, second);
    // The tag of the segment played first (the third-last of the window the asset read: the first
    // variant's playlist is not fetched again), then those of the six segments that start within
    // 40 s of play.
    ASSERT_EQ(first.size(), 7u);
    EXPECT_EQ(first.front(), "TXXX:QZVT3001_3 PRIV:" + std::string(sdk::VideoMeasurementClient::kID3Owner) + " ");
    const std::string owner(sdk::VideoMeasurementClient::kID3Owner);
    for (const auto& tag : first)
        EXPECT_TRUE(std::regex_match(tag, std::regex("TXXX:[A-Za-z0-9-]+_\\d+ PRIV:" + owner + " "))) << tag;
}

// A live media playlist (no master) of the live channel's segments first to last.
std::string liveWindow(int64_t first, int64_t last)
{
    std::string text = "#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXT-X-MEDIA-SEQUENCE:" + std::to_string(first) + "\n";
    for (int64_t n = first; n <= last; ++n)
        text += "#EXTINF:6.0,\n/streams/QMLIVE01/2500000/" + std::to_string(n) + ".ts\n";
    return text;
}

TEST_F(PlayerTest, ALiveWindowThatStopsStallsAndOneThatJumpsIsFollowed)
{
    streams.setPlaylist("/own/live.m3u8", liveWindow(10, 15));
    auto player = load("/own/live.m3u8");
    auto item = player->currentItem();
    ASSERT_EQ(item->status(), PlayerItemStatus::ReadyToPlay);
    EXPECT_DOUBLE_EQ(player->currentSeconds(), 18); // the third-last segment of six
    player->play();
    // The window never moves: playback stalls at its end, 18 s later, and reloads go on.
    advance(25);
    EXPECT_DOUBLE_EQ(player->currentSeconds(), 36);
    EXPECT_TRUE(item->isPlaybackBufferEmpty());
    // It moves on by five segments at once: the player follows the new ones in order.
    streams.setPlaylist("/own/live.m3u8", liveWindow(15, 20));
    advance(6);
    EXPECT_FALSE(item->isPlaybackBufferEmpty());
    EXPECT_GT(player->currentSeconds(), 36);
    auto requested = streams.paths();
    EXPECT_NE(std::find(requested.begin(), requested.end(), "/streams/QMLIVE01/2500000/16.ts"), requested.end());
    EXPECT_EQ(player->rate(), 1);
}

// An on-demand media playlist of the first episode's first six segments (0 .. 36 s).
std::string onDemandPlaylist(const std::string& startTag)
{
    std::string text = "#EXTM3U\n#EXT-X-TARGETDURATION:6\n" + startTag;
    for (int n = 0; n < 6; ++n)
        text += "#EXTINF:6.0,\n/streams/QZVT1001/800000/" + std::to_string(n) + ".ts\n";
    return text + "#EXT-X-ENDLIST\n";
}

// Where playback starts, and so the first segment read: a seek made before the item is read, else
// the item's start (a resume point), else the stream's EXT-X-START (the media playlist's, else the
// master's; from the end of a live window when negative; on the offset itself when precise, else
// on its segment's start), else the first segment (on demand) or the third-last (live).
TEST_F(PlayerTest, PlaybackStartsWhereTheSeekTheItemOrTheStreamAsks)
{
    streams.setPlaylist("/own/vod.m3u8", onDemandPlaylist(""));
    streams.setPlaylist("/own/vod-start.m3u8", onDemandPlaylist("#EXT-X-START:TIME-OFFSET=14\n"));
    streams.setPlaylist("/own/vod-precise.m3u8", onDemandPlaylist("#EXT-X-START:TIME-OFFSET=14,PRECISE=YES\n"));
    streams.setPlaylist("/own/master-start.m3u8", "#EXTM3U\n#EXT-X-START:TIME-OFFSET=-9,PRECISE=YES\n#EXT-X-STREAM-INF:BANDWIDTH=800000\n/own/vod.m3u8\n");
    streams.setPlaylist("/own/live.m3u8", liveWindow(10, 15));
    streams.setPlaylist("/own/live-start.m3u8", "#EXTM3U\n#EXT-X-START:TIME-OFFSET=-25" + liveWindow(10, 15).substr(std::string("#EXTM3U").size()));
    streams.setPlaylist("/own/live-precise.m3u8", "#EXTM3U\n#EXT-X-START:TIME-OFFSET=-25,PRECISE=YES" + liveWindow(10, 15).substr(std::string("#EXTM3U").size()));
    const struct {
        std::string path;
        std::optional<double> itemStart;
        std::optional<double> seek;
        double start;
        std::string firstRead;
    } cases[] = {
        { "/own/vod.m3u8", {}, {}, 0, "/streams/QZVT1001/800000/0.ts" },
        { "/own/vod-start.m3u8", {}, {}, 12, "/streams/QZVT1001/800000/2.ts" },
        { "/own/vod-precise.m3u8", {}, {}, 14, "/streams/QZVT1001/800000/2.ts" },
        { "/own/master-start.m3u8", {}, {}, 27, "/streams/QZVT1001/800000/4.ts" },
        { "/own/vod-start.m3u8", 31, {}, 31, "/streams/QZVT1001/800000/5.ts" },
        { "/own/vod-start.m3u8", 31, 20, 20, "/streams/QZVT1001/800000/3.ts" },
        { "/own/vod.m3u8", -5, {}, 0, "/streams/QZVT1001/800000/0.ts" }, // brought into the item
        { "/own/live.m3u8", {}, {}, 18, "/streams/QMLIVE01/2500000/13.ts" },
        { "/own/live-start.m3u8", {}, {}, 6, "/streams/QMLIVE01/2500000/11.ts" },
        { "/own/live-precise.m3u8", {}, {}, 11, "/streams/QMLIVE01/2500000/11.ts" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.itemStart.value_or(-1)) + " " + std::to_string(c.seek.value_or(-1)));
        const size_t before = streams.paths().size();
        auto item = PlayerItem::playerItemWithAsset(URLAsset::assetWithURL(streams.url(c.path)));
        item->setStartSeconds(c.itemStart);
        auto player = Player::playerWithPlayerItem(item);
        if (c.seek)
            player->seekToTime(Time::withSeconds(*c.seek, 1000));
        ASSERT_TRUE(loop.runUntil([&] { return item->status() != PlayerItemStatus::Unknown; }));
        ASSERT_EQ(item->status(), PlayerItemStatus::ReadyToPlay);
        EXPECT_DOUBLE_EQ(player->currentSeconds(), c.start);
        // A segment the item before had on its way when it was left reaches the server late
        // (leaving cancels it, but the request may already be sent): this item's reads are those
        // after its own playlist.
        std::vector<std::string> read;
        const auto paths = streams.paths();
        size_t from = before;
        while (from < paths.size() && paths[from] != c.path)
            ++from;
        for (size_t i = from; i < paths.size(); ++i) {
            if (paths[i].ends_with(".ts"))
                read.push_back(paths[i]);
        }
        ASSERT_FALSE(read.empty());
        EXPECT_EQ(read.front(), c.firstRead) << testing::PrintToString(read);
        player->replaceCurrentItemWithPlayerItem(nullptr);
        EXPECT_TRUE(loop.runUntilIdle());
    }
}

// A live window that moves on to a segment marked as a gap fails the item with the reader's cause,
// naming the tag, rather than play on past it.
TEST_F(PlayerTest, ALiveWindowThatGainsAGapFailsTheItemByName)
{
    streams.setPlaylist("/own/live-gap.m3u8", liveWindow(10, 15));
    auto player = load("/own/live-gap.m3u8");
    auto item = player->currentItem();
    player->play();
    std::string gap = liveWindow(11, 16);
    gap.insert(gap.rfind("#EXTINF"), "#EXT-X-GAP\n");
    streams.setPlaylist("/own/live-gap.m3u8", gap);
    ASSERT_TRUE(loop.runUntil([&] { return item->status() == PlayerItemStatus::Failed; })) << testing::PrintToString(streams.paths());
    EXPECT_LT(player->currentSeconds(), 36); // at the next reload, before the segments before the gap were played out
    const auto& cause = item->error()->userInfo[std::string(fnd::kUnderlyingErrorKey)];
    EXPECT_EQ(cause.value("domain", ""), av::kHlsErrorDomain);
    EXPECT_EQ(cause.value("code", 0), av::kHlsErrorUnsupported);
    EXPECT_NE(cause.dump().find("EXT-X-GAP"), std::string::npos) << cause.dump();
    EXPECT_EQ(player->rate(), 0);
}

TEST_F(PlayerTest, AnOnDemandItemEndsOnce)
{
    auto player = load("/ads/tidewater-bank-10.m3u8");
    auto item = player->currentItem();
    ASSERT_EQ(item->status(), PlayerItemStatus::ReadyToPlay);
    EXPECT_EQ(item->currentVariant()->bandwidth, 0); // a media playlist without a master
    int ended = 0;
    auto token = fnd::NotificationCenter::defaultCenter().addObserverForName(av::AVPlayerItemDidPlayToEndTimeNotification, item.get(),
        [&](const fnd::Notification&) { ++ended; });
    player->play();
    advance(15);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(player->rate(), 0);
    EXPECT_DOUBLE_EQ(player->currentSeconds(), 10);
    EXPECT_FALSE(item->isPlaybackBufferEmpty());
    player->play(); // at the end: nothing more to play
    advance(2);
    EXPECT_EQ(ended, 1);
}

TEST_F(PlayerTest, FailuresFailTheItemWithTheirCode)
{
    // A segment that cannot be read once playing.
    streams.fail("/streams/QZVT1002/800000/3.ts"); // of the first variant listed
    auto player = load("/streams/QZVT1002.m3u8?pbs=f");
    auto item = player->currentItem();
    std::vector<PlayerItemStatus> statuses;
    auto observation = item->observe("status", av::ObservingOptionNew, [&] { statuses.push_back(item->status()); });
    player->play();
    advance(10);
    EXPECT_EQ(item->status(), PlayerItemStatus::Failed);
    ASSERT_TRUE(item->error());
    EXPECT_EQ(item->error()->domain, av::AVFoundationErrorDomain);
    EXPECT_EQ(item->error()->code, av::AVErrorUnknown);
    EXPECT_EQ(player->rate(), 0);
    EXPECT_EQ(statuses, std::vector<PlayerItemStatus> { PlayerItemStatus::Failed });

    // The media services going away.
    auto other = load("/streams/QZVT1003.m3u8?pbs=f");
    Player::resetMediaServices();
    EXPECT_EQ(other->currentItem()->status(), PlayerItemStatus::Failed);
    EXPECT_EQ(other->currentItem()->error()->code, av::AVErrorMediaServicesWereReset);
    EXPECT_EQ(item->error()->code, av::AVErrorUnknown); // an item already failed keeps its error
}

TEST_F(PlayerTest, TheLayerShowsTheFrameAtThePlayheadWhenRendered)
{
    auto view = ui::View::create({ 0, 0, 160, 120 });
    auto layer = std::make_shared<av::PlayerLayer>();
    layer->setFrame({ 0, 0, 160, 120 });
    view->layer().addSublayer(layer);
    auto black = ui::ViewRenderer::imageOfView(*view, 1);
    EXPECT_EQ(black->pixelAt(80, 60), gfx::Color::black());

    auto player = load("/streams/QZVT1001.m3u8?pbs=a", 1500000);
    layer->setPlayer(player);
    player->seekToTime(Time::make(3, 1));
    ASSERT_TRUE(loop.runUntilIdle());
    auto at3 = ui::ViewRenderer::imageOfView(*view, 1);
    player->seekToTime(Time::make(13, 1));
    ASSERT_TRUE(loop.runUntilIdle());
    auto at13 = ui::ViewRenderer::imageOfView(*view, 1);
    // A 16:9 picture fitted into 4:3: black above and below, pictures that differ inside.
    EXPECT_EQ(at3->pixelAt(80, 2), gfx::Color::black());
    int differing = 0;
    for (int y = 20; y < 100; y += 2) {
        for (int x = 0; x < 160; x += 2)
            differing += at3->pixelAt(x, y) != at13->pixelAt(x, y);
    }
    EXPECT_GT(differing, 20);
    EXPECT_NE(at3->pixelAt(80, 60), gfx::Color::black());
}

// Drawn at another size than the stream's pictures (much smaller, a little smaller, or larger), the
// layer has them decoded at the size they land on, in the same place and looking the same; drawn at
// their size, they keep it.
TEST_F(PlayerTest, ALayerDrawnAtAnotherSizeGetsItsPicturesDecodedAtTheDrawnSize)
{
    auto player = load("/streams/QZVT1001.m3u8?pbs=a", 1500000);
    player->seekToTime(Time::make(3, 1));
    ASSERT_TRUE(loop.runUntilIdle());
    av::PlayerLayer fresh;
    fresh.setPlayer(player);
    auto own = fresh.currentFrame();
    ASSERT_TRUE(own);
    const int width = own->pixelWidth(), height = own->pixelHeight();

    auto layerDrawnAt = [&](double pointWidth) {
        auto view = ui::View::create({ 0, 0, pointWidth, pointWidth * height / width });
        auto layer = std::make_shared<av::PlayerLayer>();
        layer->setFrame(view->bounds());
        layer->setPlayer(player);
        view->layer().addSublayer(layer);
        auto drawn = ui::ViewRenderer::imageOfView(*view, 2);
        return std::pair { layer, drawn };
    };
    for (const double factor : { 0.5, 0.9, 1.3 }) {
        SCOPED_TRACE(factor);
        const double pointWidth = width * factor / 2, pointHeight = pointWidth * height / width;
        auto [layer, drawn] = layerDrawnAt(pointWidth); // at scale 2
        ASSERT_TRUE(layer->currentFrame());
        EXPECT_EQ(layer->currentFrame()->pixelWidth(), std::lround(pointWidth * 2));
        EXPECT_EQ(layer->currentFrame()->pixelHeight(), std::lround(pointHeight * 2));
        // The same picture as the one of the stream's size drawn scaled.
        gfx::ImageContext reference({ pointWidth, pointHeight }, true, 2);
        reference.context().drawImage(*own, { 0, 0, pointWidth, pointHeight });
        auto expected = reference.takeImage();
        double difference = 0;
        int samples = 0;
        for (int y = 2; y < drawn->pixelHeight() - 2; y += 3) {
            for (int x = 2; x < drawn->pixelWidth() - 2; x += 3) {
                const gfx::Color a = drawn->pixelAt(x, y), b = expected->pixelAt(x, y);
                difference += std::fabs(a.red - b.red) + std::fabs(a.green - b.green) + std::fabs(a.blue - b.blue);
                ++samples;
            }
        }
        EXPECT_LT(difference / (3 * samples), 0.04);
    }

    auto [whole, wholeDrawn] = layerDrawnAt(width / 2.0); // the stream's pixels at scale 2
    ASSERT_TRUE(whole->currentFrame());
    EXPECT_EQ(whole->currentFrame()->pixelWidth(), width);
    EXPECT_EQ(whole->currentFrame()->pixelHeight(), height);
}

TEST_F(PlayerTest, TheLayerDrawsTheStreamsCaptionsOverThePictureWhileTheFlagIsOn)
{
    const auto shown = captionedView();
    const auto& [view, layer, player] = shown;
    auto showAt = [&](double seconds) { return this->showAt(shown, seconds); };
    auto captionText = [&] { return shown.captionText(); };

    // The captions are decoded with the pictures shown, whether drawn or not.
    auto off = showAt(18.6);
    EXPECT_EQ(captionText(), "14:Segment 3 \u2022 00:18;");
    player->setClosedCaptionDisplayEnabled(true);
    auto on = ui::ViewRenderer::imageOfView(*view, 2);
    // The bottom row of the caption grid (the middle 80% of the picture): a black box with white
    // text over the picture's dark band, from the grid's left edge.
    const gfx::Rect row = av::ClosedCaptionTrack::gridRect({ 0, 0, 320, 180 });
    const int top = static_cast<int>((row.y() + row.height() * 14 / 15) * 2);
    int black = 0, white = 0, changed = 0;
    for (int y = top + 2; y < top + 16; ++y) {
        for (int x = static_cast<int>(row.x() * 2) + 2; x < 220; ++x) {
            const gfx::Color pixel = on->pixelAt(x, y);
            black += pixel == gfx::Color::black();
            white += pixel.red > 0.9 && pixel.green > 0.9 && pixel.blue > 0.9;
            changed += pixel != off->pixelAt(x, y);
        }
    }
    EXPECT_GT(black, 300);
    EXPECT_GT(white, 60);
    EXPECT_GT(changed, 500);
    // Above the caption the picture is untouched; turned off, nothing is drawn.
    EXPECT_EQ(on->pixelAt(100, 100), off->pixelAt(100, 100));
    player->setClosedCaptionDisplayEnabled(false);
    auto offAgain = ui::ViewRenderer::imageOfView(*view, 2);
    EXPECT_EQ(offAgain->pixelAt(80, top + 8), off->pixelAt(80, top + 8));

    // Back in the stream: the captions start again from what is shown there (a pop-on caption
    // shows once it is complete, within half a second of its segment's start).
    showAt(6.2);
    EXPECT_EQ(captionText(), "");
    showAt(7.5);
    EXPECT_EQ(captionText(), "14:Segment 1 \u2022 00:06;");
    // On through the next segment, frame by frame.
    player->play();
    for (int i = 0; i < 60; ++i) {
        advance(0.1);
        ui::ViewRenderer::imageOfView(*view, 1);
    }
    EXPECT_EQ(captionText(), "14:Segment 2 \u2022 00:12;");
    const uint64_t revision = layer->closedCaptions().revision();
    advance(1);
    ui::ViewRenderer::imageOfView(*view, 1);
    EXPECT_EQ(layer->closedCaptions().revision(), revision) << "the caption sent again at a key frame changes nothing";
}

// After a seek forward while paused nothing of the caption before it stays: turned on there, the
// captions show what the stream says at the new place (nothing until its pop-on caption is complete,
// within half a second of its segment's start), drawn or not. So after a stretch played undrawn.
TEST_F(PlayerTest, CaptionsTurnedOnAfterASeekWhilePausedAreThoseOfTheNewPlace)
{
    const auto shown = captionedView();
    const auto& [view, layer, player] = shown;
    auto showAt = [&](double seconds) { return this->showAt(shown, seconds); };
    auto captionText = [&] { return shown.captionText(); };
    const gfx::Rect row = av::ClosedCaptionTrack::gridRect({ 0, 0, 320, 180 });
    const int top = static_cast<int>((row.y() + row.height() * 14 / 15) * 2);
    auto captionDrawn = [&](const gfx::ImagePtr& image) {
        int black = 0;
        for (int y = top + 2; y < top + 16; ++y) {
            for (int x = static_cast<int>(row.x() * 2) + 2; x < 220; ++x)
                black += image->pixelAt(x, y) == gfx::Color::black();
        }
        return black > 300;
    };

    showAt(7.5);
    ASSERT_EQ(captionText(), "14:Segment 1 \u2022 00:06;");
    player->pause();
    for (const double target : { 12.2, 25.1 }) {
        SCOPED_TRACE(target);
        player->setClosedCaptionDisplayEnabled(false);
        showAt(target);
        EXPECT_EQ(captionText(), "");
        player->setClosedCaptionDisplayEnabled(true);
        EXPECT_FALSE(captionDrawn(ui::ViewRenderer::imageOfView(*view, 2)));
    }
    // Once the new place's caption is complete, it shows.
    EXPECT_TRUE(captionDrawn(showAt(25.8)));
    EXPECT_EQ(captionText(), "14:Segment 4 \u2022 00:24;");

    // Played on without being drawn (the player out of sight) into the next segment: drawn again
    // there, nothing of the caption before stays either.
    player->play();
    advance(4.4);
    EXPECT_FALSE(captionDrawn(ui::ViewRenderer::imageOfView(*view, 2)));
    EXPECT_EQ(captionText(), "");
}

TEST_F(PlayerTest, VariantsWhoseCodecsTheEngineLacksAreLeftOut)
{
    const struct {
        const char* codecs; // of the variant of 800000
        bool kept;
    } cases[] = {
        { "", true }, // nothing said: taken as playable
        { "avc1.4d401f,mp4a.40.2", true },
        { "mp4a.40.2", true }, // sound only
        { "hvc1.2.4.L123.B0, ec-3", true },
        { "avc1.4d401f,ac-4.02.01.01", false }, // one codec it lacks is enough
        { "mhm1.0x0D", false },
        { "wvtt", false }, // text alone is nothing to play
    };
    for (const auto& c : cases) {
        std::string inf = "#EXT-X-STREAM-INF:BANDWIDTH=800000";
        if (*c.codecs)
            inf += std::string(",CODECS=\"") + c.codecs + "\"";
        streams.setPlaylist("/own/master.m3u8",
            "#EXTM3U\n" + inf + "\n/streams/QZVT1001/800000.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=2500000,CODECS=\"ac-4.02.01.01\"\n/streams/QZVT1001/2500000.m3u8\n");
        auto asset = URLAsset::assetWithURL(streams.url("/own/master.m3u8"));
        bool done = false;
        asset->loadValuesAsynchronously({ "tracks", "playable" }, [&] { done = true; });
        ASSERT_TRUE(loop.runUntil([&] { return done; })) << c.codecs;
        EXPECT_EQ(asset->statusOfValueForKey("tracks"), av::KeyValueStatus::Loaded) << c.codecs;
        EXPECT_EQ(asset->isPlayable(), c.kept) << c.codecs;
        EXPECT_EQ(asset->variants().size(), c.kept ? 1u : 0u) << c.codecs;
        if (c.kept) {
            EXPECT_EQ(asset->mediaPlaylistURL(), streams.url("/streams/QZVT1001/800000.m3u8")) << c.codecs;
        }
    }

    // The local stream that loads and cannot be played: its item fails.
    auto item = PlayerItem::playerItemWithAsset(URLAsset::assetWithURL(streams.url("/streams/unplayable.m3u8?pbs=u")));
    auto player = Player::playerWithPlayerItem(item);
    ASSERT_TRUE(loop.runUntil([&] { return item->status() != PlayerItemStatus::Unknown; }));
    EXPECT_EQ(item->asset()->statusOfValueForKey("playable"), av::KeyValueStatus::Loaded);
    EXPECT_FALSE(item->asset()->isPlayable());
    EXPECT_EQ(item->status(), PlayerItemStatus::Failed);
    EXPECT_EQ(item->error()->code, av::AVErrorUnknown);
}

TEST_F(PlayerTest, ASoundOnlyStreamPlaysOnAnEmptyPicture)
{
    auto view = ui::View::create({ 0, 0, 160, 90 });
    auto layer = std::make_shared<av::PlayerLayer>();
    layer->setFrame({ 0, 0, 160, 90 });
    view->layer().addSublayer(layer);
    auto player = load("/streams/QZVT1001/96000.m3u8");
    layer->setPlayer(player);
    auto item = player->currentItem();
    ASSERT_EQ(item->status(), PlayerItemStatus::ReadyToPlay);
    EXPECT_EQ(item->duration(), Time::make(2580000, 1000));
    player->play();
    advance(10);
    EXPECT_DOUBLE_EQ(player->currentTime().seconds(), 10.0);
    EXPECT_TRUE(item->isPlaybackLikelyToKeepUp());
    ASSERT_TRUE(player->pictureAtCurrentTime()); // sound is under the playhead, and no picture
    auto image = ui::ViewRenderer::imageOfView(*view, 1);
    for (auto [x, y] : { std::pair { 80, 45 }, std::pair { 5, 5 }, std::pair { 150, 80 } })
        EXPECT_EQ(image->pixelAt(x, y), gfx::Color::black()) << x << "," << y;
}

// Writes the local services' segments of an ad to a folder, with a media playlist naming them
// relatively; answers the folder.
std::filesystem::path writeStreamFiles()
{
    auto catalogue = qmlocal::SampleCatalogue::load(qmlocal::SampleCatalogue::defaultDirectory(), { "http://images.test", "http://vp.test", "http://web.test" });
    EXPECT_TRUE(catalogue.ok());
    qmlocal::HlsStreams streams(catalogue.value());
    const auto folder = qmtest::dataDirectory() / "cached clips";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "ad.m3u8") << streams.adPlaylist("tidewater-bank-10").value_or("");
    for (int n : { 0, 1 }) {
        auto bytes = streams.adSegment("tidewater-bank-10", n);
        EXPECT_TRUE(bytes.ok() && bytes.value());
        std::filesystem::create_directories(folder / "tidewater-bank-10");
        std::ofstream(folder / "tidewater-bank-10" / (std::to_string(n) + ".ts"), std::ios::binary) << *bytes.value();
    }
    return folder;
}

std::string fileURL(const std::filesystem::path& path) { return "file://" + fnd::percentEncode(path.string(), fnd::URLCharacterSet::PathAllowed); }

TEST_F(PlayerTest, FilesOnDiskPlayAsAPlaylistOrAsOneClip)
{
    const auto folder = writeStreamFiles();
    std::filesystem::copy_file(folder / "tidewater-bank-10" / "1.ts", folder / "clip one.ts");
    // The clip lasts as long as what it holds: its sound runs a few milliseconds past its last picture.
    const struct {
        std::string url;
        double duration;
    } cases[] = { { fileURL(folder / "ad.m3u8"), 10 }, { fileURL(folder / "clip one.ts"), 4 } };
    for (const auto& c : cases) {
        auto item = PlayerItem::playerItemWithAsset(URLAsset::assetWithURL(c.url));
        auto player = Player::playerWithPlayerItem(item);
        ASSERT_TRUE(loop.runUntil([&] { return item->status() != PlayerItemStatus::Unknown; })) << c.url;
        ASSERT_EQ(item->status(), PlayerItemStatus::ReadyToPlay) << c.url << " " << (item->error() ? item->error()->userInfo.dump() : "");
        EXPECT_NEAR(item->duration().seconds(), c.duration, 0.03) << c.url;
        EXPECT_EQ(item->duration().timescale, 1000);
        int ended = 0;
        auto token = fnd::NotificationCenter::defaultCenter().addObserverForName(av::AVPlayerItemDidPlayToEndTimeNotification, item.get(),
            [&](const fnd::Notification&) { ++ended; });
        player->play();
        advance(2);
        EXPECT_DOUBLE_EQ(player->currentSeconds(), 2) << c.url;
        EXPECT_FALSE(item->isPlaybackBufferEmpty()) << c.url;
        advance(c.duration);
        EXPECT_EQ(ended, 1) << c.url;
    }
}

// Containers other than the transport stream: a preview clip as an MP4, and an on-demand stream of
// fragmented MP4 segments behind EXT-X-MAP (its initialisation section read once), each plays with
// its pictures, as its transport-stream twin does.
TEST_F(PlayerTest, AnMP4ClipAndAFragmentedMP4StreamPlayWithTheirPictures)
{
    const struct {
        std::string path;
        double duration;
    } cases[] = { { "/clips/copper-and-thistle-preview.mp4", qmlocal::kPreviewClipSeconds }, { "/streams/QZVT1004.m3u8?pbs=fmp4", 2580 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto player = load(c.path);
        auto item = player->currentItem();
        ASSERT_EQ(item->status(), PlayerItemStatus::ReadyToPlay);
        EXPECT_NEAR(item->duration().seconds(), c.duration, 0.05);
        player->play();
        advance(3.5);
        EXPECT_NEAR(player->currentSeconds(), 3.5, 1e-6);
        auto picture = player->pictureAtCurrentTime();
        ASSERT_TRUE(picture);
        ASSERT_TRUE(picture->segment->firstStream(av::MediaKind::Video));
        EXPECT_GT(picture->segment->firstStream(av::MediaKind::Video)->width, 0);
        EXPECT_NEAR(picture->streamTime - picture->segment->timelineStart(), 3.5, 1e-6);
    }
    // Past the first segment: the next fragment follows the one initialisation section of its
    // variant (which variant the measured throughput chose does not matter here).
    advance(6);
    const std::string prefix = "/streams/QZVT1004/";
    std::set<std::string> variants;
    bool second = false;
    for (const auto& path : streams.paths()) {
        if (path.starts_with(prefix) && path.ends_with(".m4s")) {
            variants.insert(path.substr(prefix.size(), path.find('/', prefix.size()) - prefix.size()));
            second = second || path.ends_with("/1.m4s");
        }
    }
    EXPECT_TRUE(second);
    const auto paths = streams.paths();
    ASSERT_FALSE(variants.empty()) << testing::PrintToString(paths);
    for (const auto& variant : variants)
        EXPECT_EQ(std::count(paths.begin(), paths.end(), prefix + variant + "/init.mp4"), 1) << variant;
}

TEST_F(PlayerTest, FilesThatCannotBeReadAndNetworkPlaylistsNamingFilesFailTheirKeys)
{
    const auto folder = writeStreamFiles();
    streams.setPlaylist("/own/reaches-into-the-disk.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXTINF:6,\n" + fileURL(folder / "tidewater-bank-10" / "0.ts")
            + "\n#EXT-X-ENDLIST\n");
    std::ofstream(folder / "no stream.ts") << "neither a playlist nor a transport stream";
    const struct {
        std::string url;
        std::string domain;
        long code;
    } cases[] = {
        { fileURL(folder / "missing.m3u8"), std::string(fnd::kURLErrorDomain), -1100 },
        { fileURL(folder), std::string(fnd::kURLErrorDomain), -1101 },
        { fileURL(folder / "no stream.ts"), std::string(av::kHlsErrorDomain), av::kHlsErrorNotAPlaylist },
        { streams.url("/own/reaches-into-the-disk.m3u8"), std::string(av::kHlsErrorDomain), av::kHlsErrorBadURI },
        { "file://elsewhere.test" + fileURL(folder / "ad.m3u8").substr(7), std::string(fnd::kURLErrorDomain), -1000 },
    };
    for (const auto& c : cases) {
        auto asset = URLAsset::assetWithURL(c.url);
        bool done = false;
        asset->loadValuesAsynchronously({ "tracks", "playable" }, [&] { done = true; });
        ASSERT_TRUE(loop.runUntil([&] { return done; })) << c.url;
        fnd::Error error;
        EXPECT_EQ(asset->statusOfValueForKey("tracks", &error), av::KeyValueStatus::Failed) << c.url;
        EXPECT_EQ(error.domain, c.domain) << c.url;
        EXPECT_EQ(error.code, c.code) << c.url;
    }
    // A playlist on the disk may name segments on the network.
    std::ofstream(folder / "remote.m3u8") << "#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXTINF:6,\n" + streams.url("/ads/tidewater-bank-10/0.ts") + "\n#EXT-X-ENDLIST\n";
    auto player = Player::playerWithPlayerItem(PlayerItem::playerItemWithAsset(URLAsset::assetWithURL(fileURL(folder / "remote.m3u8"))));
    ASSERT_TRUE(loop.runUntil([&] { return player->currentItem()->status() != PlayerItemStatus::Unknown; }));
    EXPECT_EQ(player->currentItem()->status(), PlayerItemStatus::ReadyToPlay);
}

TEST_F(PlayerTest, APlayingLayerOnScreenAnimatesAndDecodesItsFramesInOrder)
{
    auto player = load("/streams/QZVT1001.m3u8?pbs=a", 1500000);
    auto layer = std::make_shared<av::PlayerLayer>();
    layer->setFrame({ 0, 0, 160, 90 });
    layer->setPlayer(player);
    auto view = ui::View::create({ 0, 0, 160, 90 });
    view->layer().addSublayer(layer);
    player->play();
    ASSERT_TRUE(loop.runUntilIdle());
    // Known to every display; animating only once it is in a shown window.
    auto announced = ui::FrameSource::announcedSources();
    EXPECT_NE(std::find(announced.begin(), announced.end(), std::static_pointer_cast<ui::FrameSource>(layer)), announced.end());
    EXPECT_FALSE(layer->isAnimating());
    auto window = ui::Window::create({ 0, 0, 320, 240 });
    window->addSubview(view);
    window->makeKeyAndVisible();
    EXPECT_TRUE(layer->isAnimating());
    view->setHidden(true);
    EXPECT_FALSE(layer->isAnimating());
    view->setHidden(false);

    // Two seconds of a 60 Hz window: each frame shows the picture due at the playhead, as the
    // decoder makes it from the key frame before it (the pictures differ from one to the next: the
    // time code moves), and the frames take about one packet each (not a key-frame interval each).
    auto samePicture = [](const gfx::Image& a, const gfx::Image& b) {
        for (int y = 0; y < a.pixelHeight(); y += 7) {
            for (int x = 0; x < a.pixelWidth(); x += 7) {
                if (a.pixelAt(x, y) != b.pixelAt(x, y))
                    return false;
            }
        }
        return a.pixelWidth() == b.pixelWidth() && a.pixelHeight() == b.pixelHeight();
    };
    const auto decodedBefore = layer->packetsDecoded();
    for (int frame = 0; frame < 120; ++frame) {
        advance(1.0 / 60);
        layer->prepareFrame(loop.loop().now());
        if (frame % 9 == 0) {
            SCOPED_TRACE(player->currentSeconds());
            const auto picture = player->pictureAtCurrentTime();
            ASSERT_TRUE(picture);
            auto decoder = av::FrameDecoder::create(*picture->segment->firstStream(av::MediaKind::Video));
            ASSERT_TRUE(decoder.ok());
            auto due = decoder.value()->frameAtTime(*picture->segment, picture->streamTime);
            ASSERT_TRUE(due.ok());
            auto shown = layer->currentFrame();
            ASSERT_TRUE(shown);
            EXPECT_TRUE(samePicture(*shown, *due.value().image));
            // The picture next changes when the playhead reaches the next frame of 25 a second.
            auto next = layer->nextChange();
            ASSERT_TRUE(next);
            EXPECT_GE(*next, loop.loop().now());
            EXPECT_LE(fnd::toSeconds(*next - loop.loop().now()), 0.04 + 1e-6);
        }
    }
    EXPECT_LE(layer->packetsDecoded() - decodedBefore, 2 * 25 + 25 + 2u);
    player->pause();
    EXPECT_FALSE(layer->isAnimating());
    EXPECT_FALSE(layer->nextChange());
}

// A playing layer under an opaque full-screen view is not drawn, so it decodes no picture and
// asks for no frames, while its player's clock and time events go on; uncovered, it shows again.
TEST_F(PlayerTest, ALayerUnderAnOpaqueScreenDecodesNoPictureWhileItsPlayerGoesOn)
{
    auto player = load("/streams/QZVT1001.m3u8?pbs=a", 1500000);
    auto window = ui::Window::create({ 0, 0, 320, 240 });
    auto view = ui::View::create({ 0, 0, 320, 240 });
    auto layer = std::make_shared<av::PlayerLayer>();
    layer->setFrame({ 0, 0, 320, 180 });
    layer->setPlayer(player);
    view->layer().addSublayer(layer);
    window->addSubview(view);
    auto screen = ui::View::create({ 0, 0, 320, 240 });
    screen->setBackgroundColor(gfx::Color::whiteColor());
    window->addSubview(screen);
    window->makeKeyAndVisible();
    int ticks = 0;
    auto token = player->addPeriodicTimeObserverForInterval(av::Time::withSeconds(0.5, 600), [&](av::Time) { ++ticks; });
    player->play();
    ASSERT_TRUE(loop.runUntilIdle());

    // Two seconds of frames as a display draws them: prepared, then rendered.
    auto frames = [&](int count) {
        for (int frame = 0; frame < count; ++frame) {
            advance(1.0 / 60);
            layer->prepareFrame(loop.loop().now());
            ui::ViewRenderer::imageOfView(*window, 1);
        }
    };
    const double start = player->currentSeconds();
    frames(120);
    EXPECT_EQ(layer->packetsDecoded(), 0u);
    EXPECT_FALSE(layer->isAnimating());
    EXPECT_NEAR(player->currentSeconds() - start, 2, 0.1);
    EXPECT_GE(ticks, 4);

    screen->setHidden(true);
    frames(30);
    EXPECT_GT(layer->packetsDecoded(), 0u);
    EXPECT_TRUE(layer->isAnimating());
    EXPECT_TRUE(layer->isDecoding());

    // Covered again: after a second undrawn its decoding worker goes, and it decodes nothing more.
    screen->setHidden(false);
    frames(30);
    EXPECT_TRUE(layer->isDecoding());
    frames(31);
    EXPECT_FALSE(layer->isDecoding());
    const auto decoded = layer->packetsDecoded();
    frames(60);
    EXPECT_EQ(layer->packetsDecoded(), decoded);
    EXPECT_NEAR(player->currentSeconds() - start, 4.5, 0.1);
    player->removeTimeObserver(token);
}

// In the desktop window (SDL's dummy driver): a playing layer under an opaque screen makes the
// window draw no frame at all, decodes nothing and asks for no frames, while its player's clock
// and time events go on; uncovered, it shows the picture at the playhead at the stream's rate.
TEST_F(PlayerTest, InTheWindowALayerUnderAnOpaqueScreenMakesNoFramesWhileItsPlayerGoesOn)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ui::Application::sharedApplication().reset();
    ui::Screen::mainScreen().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Phone);
    ui::Screen::mainScreen().setScale(2);
    auto player = load("/streams/QZVT1001.m3u8?pbs=a", 1500000);
    auto window = ui::Window::create();
    auto root = std::make_shared<ui::ViewController>();
    window->setRootViewController(root);
    auto layer = std::make_shared<av::PlayerLayer>();
    layer->setFrame({ 0, 0, 375, 211 });
    layer->setPlayer(player);
    auto home = ui::View::create({ 0, 0, 375, 667 });
    home->layer().addSublayer(layer);
    root->view()->addSubview(home);
    auto page = ui::View::create({ 0, 0, 375, 667 });
    page->setBackgroundColor(gfx::Color::whiteColor());
    root->view()->addSubview(page);
    window->makeKeyAndVisible();
    auto opened = ui::ScreenDisplay::open("Test", 1.0);
    ASSERT_TRUE(opened.ok()) << opened.error().localizedDescription();
    auto display = std::move(opened).value();
    int ticks = 0;
    auto token = player->addPeriodicTimeObserverForInterval(av::Time::withSeconds(0.5, 600), [&](av::Time) { ++ticks; });
    player->play();
    advance(0.2);

    const auto drawn = display->framesDrawn();
    const double start = player->currentSeconds();
    advance(3);
    EXPECT_EQ(display->framesDrawn(), drawn);
    EXPECT_EQ(layer->packetsDecoded(), 0u);
    EXPECT_FALSE(layer->isAnimating());
    EXPECT_NEAR(player->currentSeconds() - start, 3, 0.1);
    EXPECT_GE(ticks, 6);

    loop.loop().post([&] { page->setHidden(true); });
    advance(0.03);
    auto shown = display->presentedImage();
    auto whole = ui::ViewRenderer::imageOfView(*window, 1);
    for (auto [x, y] : { std::pair { 100, 60 }, { 187, 105 }, { 300, 150 } })
        EXPECT_EQ(shown->pixelAt(x, y), whole->pixelAt(x, y)) << x << "," << y;
    EXPECT_GT(layer->packetsDecoded(), 0u);
    const auto uncovered = display->framesDrawn();
    advance(2);
    EXPECT_TRUE(layer->isAnimating());
    EXPECT_NEAR(static_cast<double>(display->framesDrawn() - uncovered), 50, 3);
    player->removeTimeObserver(token);
    player->pause();
}

// Playing in a window, with the clock stepped to a microsecond before the next picture's time (within
// half a tick of the stream's clock: where a display's clock, rounded to nanoseconds, lands) and then
// between pictures: before each frame the layer marks itself for drawing exactly when the screen
// drawn whole shows another picture, and at the picture's time that is the picture due, so a frame
// drawn from the damage shows what the screen drawn whole shows.
TEST_F(PlayerTest, APlayingLayerMarksItselfForEachPictureTheScreenDrawnWholeShows)
{
    // The damage is tracked as a display tracks it.
    struct Tracking {
        Tracking() { ui::Damage::setTracking(true); }
        ~Tracking() { ui::Damage::setTracking(false); }
    } tracking;
    auto player = load("/streams/QZVT1001.m3u8?pbs=a", 1500000);
    auto window = ui::Window::create({ 0, 0, 320, 180 });
    auto layer = std::make_shared<av::PlayerLayer>();
    layer->setFrame({ 0, 0, 320, 180 });
    layer->setPlayer(player);
    window->layer().addSublayer(layer);
    window->makeKeyAndVisible();
    player->play();
    ASSERT_TRUE(loop.runUntilIdle());
    ui::ViewRenderer::imageOfView(*window, 1);
    gfx::ImagePtr shown = layer->currentFrame();
    // The time of the first picture after the playhead, from the segment's own packets.
    auto nextPictureIn = [&]() -> std::optional<double> {
        const auto picture = player->pictureAtCurrentTime();
        const av::StreamInfo* video = picture ? picture->segment->firstStream(av::MediaKind::Video) : nullptr;
        std::optional<double> next;
        for (const auto& packet : video ? picture->segment->packets() : std::vector<av::Packet>()) {
            if (packet.streamIndex == video->index && packet.time > picture->streamTime + av::FrameQueue::kHalfTick)
                next = std::min(packet.time, next.value_or(packet.time));
        }
        return next ? std::optional(*next - picture->streamTime) : std::nullopt;
    };
    for (int picture = 0; picture < 60; ++picture) {
        SCOPED_TRACE(player->currentSeconds());
        const auto ahead = nextPictureIn();
        ASSERT_TRUE(ahead);
        for (const double step : { *ahead - 1e-6, 0.02 }) {
            advance(step);
            ui::Damage::take();
            layer->prepareFrame(loop.loop().now());
            const bool marked = !ui::Damage::take().rects.empty();
            ui::ViewRenderer::imageOfView(*window, 1);
            const auto drawn = layer->currentFrame();
            ASSERT_TRUE(drawn);
            EXPECT_EQ(marked, drawn != shown) << "a microsecond before the picture: " << (step != 0.02);
            EXPECT_EQ(drawn != shown, step != 0.02); // at the picture's time the picture is due
            shown = drawn;
        }
    }
    player->pause();
}

// On the manual clock the picture drawn is the one a decode from the key frame shows at the
// playhead, however far ahead the decoding worker got: through play at the display's rate, after
// jumps forward (within the reach followed frame by frame and past it) and back, and at once after
// the layer is drawn at a size that has its pictures decoded smaller (the worker had made pictures
// ahead at the size before). The picture expected is the decoder's own, of the segment served for
// the playhead's time, at that time on the stream's clock (the layer's code is not asked).
TEST_F(PlayerTest, TheFrameDrawnIsTheOneDueAtThePlayheadWhateverTheWorkerMadeAhead)
{
    constexpr int64_t kVariant = 800000; // the one under the peak bit rate asked for: 320 x 180
    auto player = load("/streams/QZVT1001.m3u8?pbs=a", 1500000);
    auto layer = std::make_shared<av::PlayerLayer>();
    layer->setPlayer(player);
    auto view = ui::View::create({ 0, 0, 320, 180 });
    layer->setFrame(view->bounds());
    view->layer().addSublayer(layer);
    auto segmentAt = [&](int64_t index) {
        auto bytes = streams.streams().segment("QZVT1001", kVariant, index);
        EXPECT_TRUE(bytes.ok() && bytes.value());
        auto read = av::SegmentReader::read(*bytes.value());
        EXPECT_TRUE(read.ok());
        return std::make_shared<const av::SegmentReader>(std::move(read).value());
    };
    // The served segment at the playhead, each placed on the item's time by its own first packet.
    auto expectedNow = [&](std::pair<int, int> size) -> gfx::ImagePtr {
        const double playhead = player->currentSeconds();
        const auto index = static_cast<int64_t>(std::floor(playhead / qmlocal::kHlsSegmentSeconds + 1e-6));
        auto segment = segmentAt(index);
        const double streamTime = segment->timelineStart() + playhead - static_cast<double>(index) * qmlocal::kHlsSegmentSeconds;
        const av::StreamInfo* video = segment->firstStream(av::MediaKind::Video);
        if (!video)
            return nullptr;
        auto decoder = av::FrameDecoder::create(*video);
        if (!decoder.ok())
            return nullptr;
        decoder.value()->setOutputSize(size);
        auto frame = decoder.value()->frameAtTime(*segment, streamTime);
        return frame.ok() ? frame.value().image : nullptr;
    };
    auto samePicture = [](const gfx::Image& a, const gfx::Image& b) {
        if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight())
            return false;
        for (int y = 0; y < a.pixelHeight(); y += 5) {
            for (int x = 0; x < a.pixelWidth(); x += 5) {
                if (a.pixelAt(x, y) != b.pixelAt(x, y))
                    return false;
            }
        }
        return true;
    };
    auto checkShown = [&] {
        SCOPED_TRACE(player->currentSeconds());
        auto shown = layer->currentFrame();
        ASSERT_TRUE(shown);
        auto expected = expectedNow({ shown->pixelWidth(), shown->pixelHeight() });
        ASSERT_TRUE(expected);
        EXPECT_TRUE(samePicture(*shown, *expected));
    };
    player->play();
    ASSERT_TRUE(loop.runUntilIdle());
    ASSERT_NO_FATAL_FAILURE(checkShown());
    EXPECT_TRUE(layer->isDecoding());
    for (int frame = 0; frame < 40; ++frame) {
        advance(1.0 / 60);
        ASSERT_NO_FATAL_FAILURE(checkShown());
    }
    struct Jump {
        double to;
        const char* what;
    };
    for (const Jump& jump : { Jump { 0.6, "within the reach" }, Jump { 3.0, "past it" }, Jump { -2.5, "back" } }) {
        SCOPED_TRACE(jump.what);
        player->seekToTime(av::Time::withSeconds(player->currentSeconds() + jump.to, 90000));
        ASSERT_TRUE(loop.runUntilIdle());
        ASSERT_NO_FATAL_FAILURE(checkShown());
        for (int frame = 0; frame < 10; ++frame) {
            advance(1.0 / 60);
            ASSERT_NO_FATAL_FAILURE(checkShown());
        }
    }

    // Drawn at a quarter of the stream's width: the picture drawn is at that size from the first
    // frame on, the one due at the playhead.
    auto own = layer->currentFrame();
    ASSERT_TRUE(own);
    const int width = own->pixelWidth(), height = own->pixelHeight();
    auto small = ui::View::create({ 0, 0, width / 4.0, height / 4.0 });
    layer->setFrame(small->bounds());
    small->layer().addSublayer(layer);
    for (int frame = 0; frame < 10; ++frame) {
        advance(1.0 / 60);
        ui::ViewRenderer::imageOfView(*small, 1);
        auto shown = layer->currentFrame();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->pixelWidth(), width / 4);
        EXPECT_EQ(shown->pixelHeight(), height / 4);
        ASSERT_NO_FATAL_FAILURE(checkShown());
    }

    // Across a segment's end: the next segment's first pictures are decoded before the playhead
    // gets there (a decoder started at the boundary leaves pictures out on a real clock), and the
    // frames shown are still the ones due; a seek lets the worker ahead go.
    const double boundary = qmlocal::kHlsSegmentSeconds;
    player->seekToTime(av::Time::withSeconds(boundary - 1, 90000));
    ASSERT_TRUE(loop.runUntilIdle());
    ASSERT_NO_FATAL_FAILURE(checkShown());
    EXPECT_FALSE(layer->decodesNextSegment()) << "a second before the segment's end";
    bool decodedAhead = false;
    while (player->currentSeconds() < boundary + 0.5) {
        advance(1.0 / 60);
        ASSERT_NO_FATAL_FAILURE(checkShown());
        decodedAhead = decodedAhead || (player->currentSeconds() < boundary - 1e-3 && layer->decodesNextSegment());
    }
    EXPECT_TRUE(decodedAhead);
    EXPECT_TRUE(layer->isDecoding());
    EXPECT_FALSE(layer->decodesNextSegment()) << "the worker ahead goes on as the one for the segment shown";
    player->seekToTime(av::Time::withSeconds(2 * boundary - 0.2, 90000));
    ASSERT_TRUE(loop.runUntilIdle());
    ASSERT_NO_FATAL_FAILURE(checkShown());
    EXPECT_TRUE(layer->decodesNextSegment());
    player->seekToTime(av::Time::withSeconds(1, 90000));
    ASSERT_TRUE(loop.runUntilIdle());
    ASSERT_NO_FATAL_FAILURE(checkShown());
    EXPECT_FALSE(layer->decodesNextSegment());
}

// The decoding worker goes with the pictures it made ahead when the player's item goes or another
// takes its place, and when the layer gets another player; the next drawing decodes the new item.
TEST_F(PlayerTest, TheDecodingWorkerGoesWithItsPicturesWhenTheItemGoesOrIsReplaced)
{
    auto player = load("/streams/QZVT1001.m3u8?pbs=a", 1500000);
    auto layer = std::make_shared<av::PlayerLayer>();
    layer->setFrame({ 0, 0, 160, 90 });
    player->play();
    ASSERT_TRUE(loop.runUntilIdle());
    // Shown, with the worker decoding ahead of it.
    auto decodeAhead = [&]() -> std::weak_ptr<gfx::Image> {
        auto shown = layer->currentFrame();
        EXPECT_TRUE(shown);
        EXPECT_TRUE(layer->isDecoding());
        return shown;
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        bool showsAgain;
    };
    const std::vector<Case> cases {
        { "the item replaced", [&] { player->replaceCurrentItemWithPlayerItem(av::PlayerItem::playerItemWithAsset(URLAsset::assetWithURL(streams.url("/streams/QZVT1002.m3u8?pbs=b")))); }, true },
        { "another player", [&] { layer->setPlayer(load("/streams/QZVT1003.m3u8?pbs=c", 1500000)); }, true },
        { "the item gone", [&] { layer->player()->replaceCurrentItemWithPlayerItem(nullptr); }, false },
    };
    layer->setPlayer(player);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto shown = decodeAhead();
        c.change();
        ASSERT_TRUE(loop.runUntilIdle());
        EXPECT_FALSE(layer->isDecoding());
        EXPECT_EQ(layer->picturesHeld(), 0u);
        EXPECT_TRUE(shown.expired()) << "the picture shown before is still held";
        layer->player()->play();
        ASSERT_TRUE(loop.runUntilIdle());
        EXPECT_EQ(layer->currentFrame() != nullptr, c.showsAgain);
        EXPECT_EQ(layer->isDecoding(), c.showsAgain);
    }
}

TEST_F(PlayerTest, StreamQueriesStayOutOfTheTrace)
{
    std::vector<std::string> lines;
    std::mutex mutex;
    fnd::setTraceEventSink([&](std::string_view event, const nlohmann::json& payload) {
        std::lock_guard lock(mutex);
        lines.push_back(std::string(event) + " " + payload.dump());
    });
    auto player = load("/streams/QZVT1001.m3u8?qmsession-abc");
    player->play();
    loop.runFor(1);
    fnd::setTraceEventSink({});
    std::lock_guard lock(mutex);
    bool sawMaster = false;
    for (const auto& line : lines) {
        EXPECT_EQ(line.find("qmsession-abc"), std::string::npos) << line;
        sawMaster = sawMaster || line.find("QZVT1001.m3u8?REDACTED") != std::string::npos;
    }
    EXPECT_TRUE(sawMaster);
    EXPECT_NE(std::find_if(lines.begin(), lines.end(), [](const std::string& line) { return line.rfind("player {\"time\":0.0,\"variant\":800000,\"what\":\"ready\"}", 0) == 0; }), lines.end());
}

TEST(AudioSessionTest, SimulatedRouteChangesAndInterruptionsCarryTheirKeys)
{
    auto& session = av::AudioSession::sharedInstance();
    std::vector<std::string> posted;
    auto token = fnd::NotificationCenter::defaultCenter().addObserverForName("", &session, [&](const fnd::Notification& n) {
        posted.push_back(n.name + " " + n.userInfo.dump());
    });
    session.simulateRouteChange(av::AudioSessionRouteChangeReason::OldDeviceUnavailable);
    session.simulateInterruption(av::AudioSessionInterruptionType::Began);
    EXPECT_EQ(posted, (std::vector<std::string> { "AVAudioSessionRouteChangeNotification {\"AVAudioSessionRouteChangeReasonKey\":2}",
                          "AVAudioSessionInterruptionNotification {\"AVAudioSessionInterruptionTypeKey\":1}" }));

    // The centre is shared by the whole process: start from nothing playing, whatever ran before.
    av::NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(nullptr);
    std::vector<nlohmann::json> recorded;
    sdk::SdkCallRecorder::shared().setSink([&](const sdk::SdkCall& call) {
        if (call.service == "nowPlaying")
            recorded.push_back(call.arguments);
    });
    av::NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo({ { av::MPMediaItemPropertyTitle, "Pilot" }, { av::MPNowPlayingInfoPropertyPlaybackRate, 1.0 } });
    sdk::SdkCallRecorder::shared().setSink({});
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0]["info"]["MPMediaItemPropertyTitle"], "Pilot");
    EXPECT_EQ(av::NowPlayingInfoCenter::defaultCenter().nowPlayingInfo()["MPNowPlayingInfoPropertyPlaybackRate"], 1.0);
}

// Players refresh the now-playing information many times a second: the record keeps a change
// only when it shows something else than the last one kept, to the whole second of elapsed time.
TEST(NowPlayingInfoCenterTest, RefreshesWithinTheSameSecondAreRecordedOnce)
{
    std::vector<double> recorded;
    sdk::SdkCallRecorder::shared().setSink([&](const sdk::SdkCall& call) {
        const auto& info = call.arguments["info"];
        if (call.service == "nowPlaying")
            recorded.push_back(info.is_object() ? info.value(std::string(av::MPNowPlayingInfoPropertyElapsedPlaybackTime), -1.0) : -1.0);
    });
    auto& center = av::NowPlayingInfoCenter::defaultCenter();
    auto show = [&center](double elapsed, float rate) {
        center.setNowPlayingInfo({ { std::string(av::MPMediaItemPropertyTitle), "Pilot" },
            { std::string(av::MPNowPlayingInfoPropertyElapsedPlaybackTime), elapsed },
            { std::string(av::MPNowPlayingInfoPropertyPlaybackRate), rate },
            { std::string(av::MPNowPlayingInfoPropertyPlaybackProgress), elapsed / 100 } });
    };
    for (const double elapsed : { 10.0, 10.2, 10.9, 11.0, 11.5 })
        show(elapsed, 1.0F);
    show(11.6, 0.0F); // paused: something else to show
    center.setNowPlayingInfo(nullptr);
    sdk::SdkCallRecorder::shared().setSink({});
    EXPECT_EQ(recorded, (std::vector<double> { 10.0, 11.0, 11.6, -1.0 }));
    EXPECT_TRUE(center.nowPlayingInfo().is_null());
}

} // namespace
