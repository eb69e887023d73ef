// The video view on the manual clock against the local services' HLS streams, served in the test
// process: loading, waiting plays and pauses, a second load on the same view, the peak bit rate by
// quality, failed and unplayable loads, the cached clip, and the picture on a phone and a tablet.
#include "playback/CRVNVideoPlayerView.h"

#include "platform/sdk/CastContext.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "player_screens/ChromecastManager.h"
#include "util/CRVNDownloadManager.h"

#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "platform/av/StreamServer.h"
#include "support/SnapshotTesting.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Each test gets a fresh fixture, so the counts start at zero, but within a test they add up over
// each view made there, since the observers name no sender. The tokens are declared last and
// therefore destroyed first, before the server, the counters and the loop that the callbacks could
// touch.
class CRVNVideoPlayerViewLoadingTest : public ::testing::Test {
protected:
    CRVNVideoPlayerViewLoadingTest()
    {
        m_loaded = center().addObserverForName(CRVNVideoPlayerView::kVideoLoadedNotification, [this](const fnd::Notification&) { ++loadedCount; });
        // A failure posted without an error still adds an entry, an empty optional, so the size of
        // the list is the number of failures.
        m_failed = center().addObserverForName(CRVNVideoPlayerView::kVideoErrorNotification, [this](const fnd::Notification& note) {
            errors.push_back(CRVNVideoPlayerView::errorOfNotification(note));
        });
    }

    static fnd::NotificationCenter& center() { return fnd::NotificationCenter::defaultCenter(); }
    std::string url(std::string_view path) const { return m_server.url(path); }
    // Runs until the view's item is ready (or the load failed), then until the reads settle.
    void settle(const CRVNVideoPlayerView& view)
    {
        // Errors left from an earlier load end this wait at once, and so does an earlier item that
        // is already ready. After a second load on the same view it is the idle run below that
        // carries the load through.
        EXPECT_TRUE(loop.runUntil([&] {
            return !errors.empty() || (view.playerItem() && view.playerItem()->status() != av::PlayerItemStatus::Unknown);
        }));
        EXPECT_TRUE(loop.runUntilIdle());
    }

    // Moves the clock on, waiting for the reads under way at each instant.
    void advance(double seconds)
    {
        bool reached = false;
        auto marker = loop.loop().postAfter(fnd::fromSeconds(seconds), [&] { reached = true; });
        EXPECT_TRUE(loop.runUntil([&] { return reached; }));
    }

    qmlocal::HlsStreams& streams() { return m_server.streams(); }
    std::vector<std::string> requests() const { return m_server.paths(); }

    fnd::testing::ManualRunLoop loop;
    int loadedCount = 0;
    std::vector<std::optional<fnd::Error>> errors;

private:
    avtest::StreamServer m_server;
    fnd::NotificationToken m_loaded;
    fnd::NotificationToken m_failed;
};

TEST_F(CRVNVideoPlayerViewLoadingTest, PlayWhileLoadingPlaysOnceReadyAndPauseCancelsIt)
{
    // With play alone the video is running at rate 1 once ready; with a pause after it the load
    // still completes, but the player stays at rate 0.
    const struct {
        bool pauseAfterPlay;
        CRVNVideoPlayerViewStatus status;
        float rate;
    } cases[] = { { false, CRVNVideoPlayerViewStatusPlaying, 1 }, { true, CRVNVideoPlayerViewStatusPaused, 0 } };
    for (const auto& c : cases) {
        auto view = CRVNVideoPlayerView::create();
        view->loadAsset(url("/streams/QZVT1001.m3u8?pbs=a"), 2);
        EXPECT_EQ(view->status(), CRVNVideoPlayerViewStatusLoading);
        view->play();
        if (c.pauseAfterPlay)
            view->pause();
        // The play is only remembered while the load is under way, so the status still reads
        // Loading. The pause shows at once, before there is a player to pause.
        EXPECT_EQ(view->status(), c.pauseAfterPlay ? CRVNVideoPlayerViewStatusPaused : CRVNVideoPlayerViewStatusLoading);
        settle(*view);
        EXPECT_EQ(view->status(), c.status);
        ASSERT_TRUE(view->player());
        EXPECT_EQ(view->player()->rate(), c.rate);
        EXPECT_EQ(view->playerLayerView()->playerLayer()->player(), view->player());
        EXPECT_TRUE(view->hasPlayerTimeObserver());
    }
    // One load for each of the two cases; the count is not reset between them.
    EXPECT_EQ(loadedCount, 2);
    EXPECT_TRUE(errors.empty());
}

TEST_F(CRVNVideoPlayerViewLoadingTest, SecondLoadKeepsThePlayerAndReplacesTheItem)
{
    auto view = CRVNVideoPlayerView::create();
    view->loadAsset(url("/streams/QZVT1001.m3u8?pbs=a"));
    settle(*view);
    const auto player = view->player();
    const auto firstItem = view->playerItem();
    // Only the query differs from the first URL. The item is replaced while the player object
    // stays, so whoever holds the player sees the new item as its current one.
    view->loadAsset(url("/streams/QZVT1001.m3u8?pbs=b"));
    EXPECT_EQ(view->status(), CRVNVideoPlayerViewStatusLoading);
    settle(*view);
    EXPECT_EQ(view->player(), player);
    EXPECT_NE(view->playerItem(), firstItem);
    EXPECT_EQ(player->currentItem(), view->playerItem());
    EXPECT_EQ(view->status(), CRVNVideoPlayerViewStatusReady);
    EXPECT_EQ(loadedCount, 2);
}

TEST_F(CRVNVideoPlayerViewLoadingTest, ItemGetsThePeakBitRateOfTheQuality)
{
    // Qualities 0 and 4 have no rate of their own and get the 4700000 that quality 2 has; quality
    // 3 gives 0, which in AVFoundation sets no limit.
    const struct {
        long quality;
        double peak;
    } cases[] = { { 0, 4700000 }, { 1, 1500000 }, { 3, 0 }, { 4, 4700000 } };
    for (const auto& c : cases) {
        auto view = CRVNVideoPlayerView::create();
        view->loadAsset(url("/streams/QZVT1001.m3u8?pbs=a"), c.quality);
        settle(*view);
        ASSERT_TRUE(view->playerItem());
        EXPECT_EQ(view->playerItem()->preferredPeakBitRate(), c.peak) << c.quality;
    }
}

TEST_F(CRVNVideoPlayerViewLoadingTest, FailedLoadReportsTheErrorAndStaysLoading)
{
    auto view = CRVNVideoPlayerView::create();
    view->loadAsset(url("/streams/QZVT0000.m3u8"));
    // No item ever appears here, so it is the recorded error that ends the first wait.
    settle(*view);
    ASSERT_EQ(errors.size(), 1u);
    ASSERT_TRUE(errors[0]);
    EXPECT_FALSE(errors[0]->domain.empty());
    EXPECT_EQ(view->status(), CRVNVideoPlayerViewStatusLoading);
    // No player exists after a first load that failed, so callers must expect a null player even
    // though the status still says Loading.
    EXPECT_FALSE(view->player());
    EXPECT_EQ(loadedCount, 0);
}

// A stream URL from a reply is opened only when it is http or https; any other is reported as a
// failed load (unsupported URL) without being read, and a playing item stays as it is.
TEST_F(CRVNVideoPlayerViewLoadingTest, AStreamURLOtherThanHttpOrHttpsIsReportedWithoutBeingOpened)
{
    // A real playlist with a segment the server knows, so that the file URLs below are not refused
    // just because nothing is there.
    const auto secret = std::filesystem::temp_directory_path() / "qm-view-scheme-test.m3u8";
    {
        // The inner block closes the stream, which writes the text out before any load could look
        // at the file.
        std::ofstream file(secret);
        file << "#EXTM3U\n#EXTINF:5,\n" << url("/ads/tidewater-bank-10/0.ts") << "\n#EXT-X-ENDLIST\n";
    }
    auto view = CRVNVideoPlayerView::create();
    view->loadStreamURL(url("/streams/QZVT1001.m3u8?pbs=a"), 2);
    settle(*view);
    const auto item = view->playerItem();
    ASSERT_TRUE(item);
    // Besides the foreign schemes, the list holds a scheme in capitals, a bare path with no scheme
    // at all, and an http URL whose host is empty: having the right scheme is not enough.
    for (const std::string& other : { CRVNVideoPlayerView::fileURLString(secret), std::string("FILE://localhost") + secret.string(),
             std::string("ftp://127.0.0.1/a.m3u8"), std::string("data:application/vnd.apple.mpegurl,%23EXTM3U"),
             std::string("/streams/QM1001.m3u8"), std::string("http:///streams/QM1001.m3u8") }) {
        SCOPED_TRACE(other);
        // Cleared for each case, so that exactly one error must come from this URL alone.
        errors.clear();
        view->loadStreamURL(other, 2);
        EXPECT_EQ(view->status(), CRVNVideoPlayerViewStatusLoading);
        // The earlier item is ready already, so there is no new item state to wait for; running
        // until idle also gives an unwanted load the time to replace the item.
        EXPECT_TRUE(loop.runUntilIdle());
        ASSERT_EQ(errors.size(), 1u);
        ASSERT_TRUE(errors[0]);
        EXPECT_EQ(errors[0]->domain, fnd::kURLErrorDomain);
        EXPECT_EQ(errors[0]->code, -1002);
        EXPECT_EQ(view->playerItem(), item);
    }
    // Only the first, accepted stream was loaded; none of the refused ones announced itself as
    // loaded.
    EXPECT_EQ(loadedCount, 1);
    // The scheme is compared without regard to case, so capitals neither let a file through nor
    // keep https out.
    EXPECT_TRUE(CRVNVideoPlayerView::isStreamURL("HTTPS://cdn.test/a.m3u8?pbs=1"));
    std::filesystem::remove(secret);
}

TEST_F(CRVNVideoPlayerViewLoadingTest, UnplayableAssetReportsTheViewsOwnErrorAndKeepsTheEarlierItem)
{
    auto view = CRVNVideoPlayerView::create();
    view->loadAsset(url("/streams/QZVT1001.m3u8?pbs=a"));
    settle(*view);
    const auto item = view->playerItem();
    ASSERT_TRUE(item);
    view->loadAsset(url("/streams/unplayable.m3u8?pbs=a"));
    // The first item already satisfies the ready check, so the second load runs during the wait
    // for idle.
    settle(*view);
    ASSERT_EQ(errors.size(), 1u);
    ASSERT_TRUE(errors[0]);
    // The view's own domain tells an asset that arrived but cannot be played from a request that
    // failed, which carries an error of another origin.
    EXPECT_EQ(errors[0]->domain, CRVNVideoPlayerView::kErrorDomain);
    EXPECT_EQ(errors[0]->code, 0);
    EXPECT_EQ(errors[0]->localizedDescription(), "Item cannot be played");
    EXPECT_EQ(errors[0]->userInfo.value(std::string(fnd::kLocalizedFailureReasonKey), std::string()),
        "The assets tracks were loaded, but could not be made playable.");
    // The status belongs to the failed load, not to the item: it stays at Loading although the
    // player still holds the earlier, playable item.
    EXPECT_EQ(view->status(), CRVNVideoPlayerViewStatusLoading);
    EXPECT_EQ(view->playerItem(), item);
    EXPECT_EQ(view->player()->currentItem(), item);
    EXPECT_EQ(loadedCount, 1);
}

TEST_F(CRVNVideoPlayerViewLoadingTest, TheDownloadedClipPlaysFromTheDisk)
{
    // The clip as the download manager leaves it: one transport-stream file.
    auto bytes = streams().adSegment("tidewater-bank-10", 1);
    // Two things are checked before the bytes are dereferenced below: that the call succeeded, and
    // that it gave a value.
    ASSERT_TRUE(bytes.ok() && bytes.value());
    // The space in the name makes the view turn a plain path into a valid URL; pasted behind a
    // scheme as it stands, it would not be one.
    const auto path = qmtest::dataDirectory() / "hero clip.ts";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // notification points the view at it.
    std::ofstream(path, std::ios::binary) << *bytes.value();
    auto view = CRVNVideoPlayerView::create();
    view->setLoop(true);
    view->setMuted(true);
    // This call alone loads no item. The view waits for the download manager's notification, whose
    // user info maps the remote URL to the path on disk.
    view->loadAssetAndCacheAsset(url("/clips/hero.ts"));
    center().postNotificationName(
        kDownloadManagerDownloadedItemNotification, &CRVNDownloadManager::sharedDownloadManager(), { { url("/clips/hero.ts"), path.string() } });
    view->play();
    settle(*view);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(view->status(), CRVNVideoPlayerViewStatusPlaying);
    EXPECT_NEAR(view->duration(), 4, 0.03);
    EXPECT_TRUE(view->player()->isMuted());
    advance(2);
    EXPECT_DOUBLE_EQ(view->currentTime(), 2);
    advance(3); // past its end: it starts again
    // Five seconds have passed on a clip of about four, so the looped time is near 1. A clip that
    // had stopped at its end would answer about 4.
    EXPECT_LT(view->currentTime(), 2);
    EXPECT_EQ(view->player()->rate(), 1);
}

TEST_F(CRVNVideoPlayerViewLoadingTest, PictureAtFiveSecondsOnAPhoneAndATabletMatchesItsReference)
{
    const struct {
        const char* device;
        gfx::Rect bounds;
    } cases[] = { { "phone", { 0, 0, 375, 667 } }, { "tablet", { 0, 0, 1024, 768 } } };
    for (const auto& c : cases) {
        // Read after an ad, as in the application: the 640 x 360 variant, the highest within the peak.
        av::Player::forgetThroughputEstimate();
        // The estimate is kept apart from any one player, so it is dropped and then measured from
        // this ad alone. Otherwise the variant chosen, and with it the picture, would depend on
        // what ran earlier in the process.
        avtest::measureThroughput(loop, url("/ads/tidewater-bank-10.m3u8"));
        auto window = ui::Window::create(c.bounds);
        auto view = CRVNVideoPlayerView::create();
        view->setFrame(c.bounds);
        window->addSubview(view);
        view->loadAsset(url("/streams/QZVT1001.m3u8?pbs=snapshot"), 2);
        view->play();
        settle(*view);
        advance(5);
        // An assertion, since at another time the pattern shows another frame and the comparison
        // with the reference would mean nothing.
        ASSERT_DOUBLE_EQ(view->currentTime(), 5) << c.device;
        window->layoutIfNeeded();
        const auto image = ui::ViewRenderer::imageOfView(*window, 1);
        // The 16:9 test pattern fitted into the view: black bands above and below on the phone
        // and the tablet, the picture in between.
        EXPECT_EQ(image->pixelAt(static_cast<int>(c.bounds.width() / 2), 2), gfx::Color::black()) << c.device;
        // On the phone a 375 wide picture is about 211 high, leaving bands of about 228, so row 2
        // is black and row 293 lies in the picture. On the tablet it is 576 high with bands of 96,
        // and row 344 is sampled.
        EXPECT_NE(image->pixelAt(static_cast<int>(c.bounds.width() / 2), static_cast<int>(c.bounds.height() / 2) - 40), gfx::Color::black()) << c.device;
        qmtest::expectMatchesReferenceSnapshot(*image, std::string("tests/playback/snapshots/video-view-") + c.device + ".png");
    }
}

TEST_F(CRVNVideoPlayerViewLoadingTest, ViewGoneBeforeTheAssetLoadsLoadsNothing)
{
    auto view = CRVNVideoPlayerView::create();
    view->loadAsset(url("/streams/QZVT1001.m3u8?pbs=a"));
    // Drops the test's only reference while the load is under way. Were the load to keep the view
    // alive until it finished, the loaded notification would still be counted below.
    view.reset();
    EXPECT_TRUE(loop.runUntilIdle());
    EXPECT_EQ(loadedCount, 0);
}

TEST_F(CRVNVideoPlayerViewLoadingTest, SeekWithoutAKnownDurationNeverAnswers)
{
    int answers = 0;
    auto unloaded = CRVNVideoPlayerView::create();
    // With no item there is no duration to seek within, and the completion is dropped rather than
    // called with false. A caller must not make its next step depend on an answer.
    unloaded->seekToTime(5, [&](bool, const auto&) { ++answers; });
    auto live = CRVNVideoPlayerView::create();
    live->loadAsset(url("/streams/QMLIVE01.m3u8?pbs=a"));
    // The live item does become ready, so it is the missing duration, not a missing item, that
    // leaves the seek below unanswered.
    settle(*live);
    live->seekToTime(5, [&](bool, const auto&) { ++answers; });
    EXPECT_TRUE(loop.runUntilIdle());
    EXPECT_EQ(answers, 0);

    // On demand, the seek lands exactly and answers with the view.
    auto onDemand = CRVNVideoPlayerView::create();
    onDemand->loadAsset(url("/streams/QZVT1001.m3u8?pbs=a"));
    settle(*onDemand);
    std::shared_ptr<CRVNVideoPlayerView> answered;
    onDemand->seekToTime(12.5, [&](bool finished, const auto& view) {
        EXPECT_TRUE(finished);
        // Copying the argument keeps the view it names, so that it can be compared with the view
        // that was asked once the wait is over.
        answered = view;
    });
    EXPECT_TRUE(loop.runUntil([&] { return answered != nullptr; }));
    EXPECT_EQ(answered, onDemand);
    EXPECT_DOUBLE_EQ(onDemand->currentTime(), 12.5);
}

TEST_F(CRVNVideoPlayerViewLoadingTest, ScrubOnLiveMovesNothingAndLeavesTheObserverOff)
{
    auto view = CRVNVideoPlayerView::create();
    view->loadAsset(url("/streams/QMLIVE01.m3u8?pbs=a"));
    view->play();
    settle(*view);
    const double before = view->currentTime();
    // Beginning a scrub takes the time observer off the player. On a live stream the end of the
    // scrub does not put it back, as checked below.
    view->beginScrubbing();
    EXPECT_TRUE(view->isPlaying()); // a scrub of a running video
    // A progress is a share of the duration, and a live stream has none, so half of it names no
    // position to go to.
    view->scrubWithProgress(0.5);
    view->endScrubbing();
    EXPECT_FALSE(view->hasPlayerTimeObserver());
    EXPECT_EQ(view->currentTime(), before);
    EXPECT_EQ(view->player()->rate(), 1);
}

TEST_F(CRVNVideoPlayerViewLoadingTest, ScrubWhileCastingSendsOnlyTheFinalPosition)
{
    auto view = CRVNVideoPlayerView::create();
    view->loadAsset(url("/streams/QZVT1001.m3u8?pbs=a"));
    settle(*view);
    const double duration = view->playerItemDuration().seconds();
    sdk::CastContext::shared().startSession();
    ChromecastManager::sharedManager().setCasting(true);
    // Cleared after the session has started, so that the calls recorded from here on come from the
    // scrub alone.
    sdk::SdkCallRecorder::shared().clear();
    view->beginScrubbing();
    view->scrubWithProgress(0.25);
    view->scrubWithProgress(0.5);
    EXPECT_TRUE(loop.runUntilIdle());
    // The local player is not moved while casting, even though both progress values name positions
    // well inside the video.
    EXPECT_EQ(view->currentTime(), 0);
    EXPECT_TRUE(sdk::SdkCallRecorder::shared().callsTo(sdk::CastContext::kService).empty());
    view->endScrubbing();
    // The cast state is shared by the whole process, so it is put back before the assertion below,
    // which would leave the test early on failure.
    ChromecastManager::sharedManager().setCasting(false);
    sdk::CastContext::shared().endSession();
    const auto calls = sdk::SdkCallRecorder::shared().callsTo(sdk::CastContext::kService);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().call, "seek"); // the receiver is told to seek
    // The position sent is the last progress, 0.5 of the duration; the 0.25 passed on the way
    // never reaches the receiver.
    EXPECT_DOUBLE_EQ(calls.front().arguments.at("position").get<double>(), duration * 0.5);
    // With a known duration the observer is back once the scrub ends, unlike on a live stream.
    EXPECT_TRUE(view->hasPlayerTimeObserver());
}

TEST_F(CRVNVideoPlayerViewLoadingTest, EndOfItemIsReportedUnlessLooping)
{
    for (bool looping : { false, true }) {
        int ended = 0;
        // The token lives for one pass of the loop, like the counter its callback refers to.
        auto token = center().addObserverForName(CRVNVideoPlayerView::kVideoEndedNotification, [&](const fnd::Notification&) { ++ended; });
        auto view = CRVNVideoPlayerView::create();
        view->setLoop(looping);
        view->loadAsset(url("/ads/tidewater-bank-10.m3u8"));
        view->play();
        settle(*view);
        // Half a second past the end: the looping view is then early in its second round, which
        // the check for a time below 1 relies on.
        advance(10.5);
        EXPECT_EQ(ended, looping ? 0 : 1) << looping;
        if (looping) {
            EXPECT_LT(view->currentTime(), 1);
            EXPECT_EQ(view->player()->rate(), 1);
            EXPECT_EQ(view->status(), CRVNVideoPlayerViewStatusPlaying);
        }
    }
}

// A stop reads nothing from the stream's server, at the end of the item (the controller's, before
// the next item loads) as in the middle (the viewer leaving the player): the picture stays, the view
// already answers 0 as its time, and the next play starts from the beginning (reading the first
// segment again then).
TEST_F(CRVNVideoPlayerViewLoadingTest, AStopReadsNothingUntilTheNextPlayStartsFromTheBeginning)
{
    // The stream lasts 90 s, so 91 stops it after its end and 40 in the middle.
    for (const double stopAt : { 91.0, 40.0 }) {
        SCOPED_TRACE(stopAt);
        auto window = ui::Window::create({ 0, 0, 320, 180 });
        auto view = CRVNVideoPlayerView::create();
        view->setFrame({ 0, 0, 320, 180 });
        window->addSubview(view);
        view->loadAsset(url("/streams/QZVT3011.m3u8?pbs=stop")); // 90 s: its first segments are let go by the end
        view->play();
        settle(*view);
        advance(stopAt);
        ASSERT_EQ(view->hasEnded(), stopAt > 90);
        window->layoutIfNeeded();
        const auto atStop = ui::ViewRenderer::imageOfView(*window, 1);
        // A picture that was black at the stop would match a view blanked by the stop, and the
        // comparison would prove nothing.
        EXPECT_NE(atStop->pixelAt(160, 90), gfx::Color::black());
        // Samples every third pixel both ways, 60 rows of 107, which is 6420 of the 57600 pixels.
        auto samePicture = [&](const gfx::Image& image) {
            for (int y = 0; y < 180; y += 3) {
                for (int x = 0; x < 320; x += 3) {
                    if (image.pixelAt(x, y) != atStop->pixelAt(x, y))
                        return false;
                }
            }
            return true;
        };

        EXPECT_TRUE(loop.runUntilIdle()); // the reads under way end
        // Serves twice: as the count that must not grow while stopped, and as the index from which
        // the reads of the next play begin.
        const size_t before = requests().size();
        view->stop();
        EXPECT_EQ(view->status(), CRVNVideoPlayerViewStatusStopped);
        EXPECT_EQ(view->currentTime(), 0);
        EXPECT_FALSE(view->hasEnded());
        advance(30);
        EXPECT_EQ(requests().size(), before) << requests().back();
        // The clock has moved 30 s and the time is still 0, so the view does not run on unseen
        // after a stop.
        EXPECT_EQ(view->currentTime(), 0);
        window->layoutIfNeeded();
        EXPECT_TRUE(samePicture(*ui::ViewRenderer::imageOfView(*window, 1)));

        view->play();
        advance(1);
        EXPECT_EQ(view->player()->rate(), 1);
        EXPECT_NEAR(view->currentTime(), 1, 1e-6);
        const auto after = requests();
        // Of the variant read by then (the network is fast: the top one).
        const std::string first = "/streams/QZVT3011/" + std::to_string(view->playerItem()->currentVariant()->bandwidth) + "/0.ts";
        // The search starts at the requests made after the stop, because the same segment may have
        // been read when the stream first played.
        EXPECT_NE(std::find(after.begin() + static_cast<std::ptrdiff_t>(before), after.end(), first), after.end()) << testing::PrintToString(after);
    }
}

// A load told where to start (a resume point) reads the segment that holds it first: nothing of
// the stream's start is read and thrown away. A seek there once the item is ready reads nothing
// more, and the next load starts at the stream's start again.
TEST_F(CRVNVideoPlayerViewLoadingTest, ALoadToldWhereToStartReadsTheSegmentThereFirst)
{
    auto view = CRVNVideoPlayerView::create();
    // Must come before the load it is meant for, and holds for that one load only.
    view->setStartTimeOfNextLoad(700);
    view->loadAsset(url("/streams/QZVT1001.m3u8?pbs=start"));
    settle(*view);
    EXPECT_EQ(view->currentTime(), 700);
    // Gives the file names of the segments requested from the given index on, in the order of
    // reading: a path ending in "/0.ts" gives "0.ts", and playlists are left out.
    auto segments = [&](size_t from) {
        std::vector<std::string> read;
        const auto all = requests();
        for (size_t i = from; i < all.size(); ++i) {
            if (all[i].ends_with(".ts"))
                read.push_back(all[i].substr(all[i].rfind('/') + 1));
        }
        return read;
    };
    const auto read = segments(0);
    ASSERT_FALSE(read.empty());
    // Segments are numbered from 0, so the division rounded down gives the one that covers 700 s.
    const std::string holding = std::to_string(static_cast<int>(700 / qmlocal::kHlsSegmentSeconds)) + ".ts";
    EXPECT_EQ(read.front(), holding) << testing::PrintToString(read);
    const size_t before = requests().size();
    bool sought = false;
    // Takes over the finished flag instead of just setting true, so a seek that was cut short
    // fails the wait.
    view->seekToTime(700, [&](bool finished, const auto&) { sought = finished; });
    EXPECT_TRUE(loop.runUntil([&] { return sought; }));
    EXPECT_EQ(requests().size(), before);

    const int loads = loadedCount;
    view->loadAsset(url("/streams/QZVT1001.m3u8?pbs=start-again"));
    // The fixture's own wait would be met by the earlier item, which is ready already. The loaded
    // count has to rise first, and only then does the item's state speak for the new load.
    EXPECT_TRUE(loop.runUntil([&] { return loadedCount > loads && view->playerItem()->status() != av::PlayerItemStatus::Unknown; }));
    ASSERT_FALSE(segments(before).empty());
    // The seek added no request, so the same index also marks where the second load's reads begin.
    EXPECT_EQ(segments(before).front(), "0.ts");
    EXPECT_EQ(view->currentTime(), 0);
}

TEST_F(CRVNVideoPlayerViewLoadingTest, DownloadOfAnotherURLLoadsNothing)
{
    auto view = CRVNVideoPlayerView::create();
    view->loadAssetAndCacheAsset(url("/clips/hero.mp4"));
    const void* manager = &CRVNDownloadManager::sharedDownloadManager();
    center().postNotificationName(kDownloadManagerDownloadedItemNotification, manager, { { url("/clips/other.mp4"), "/tmp/other.mp4" } });
    // The notification comes from the right sender but has no entry for this view's URL, so the
    // view goes on waiting, and while it waits it is idle rather than loading.
    EXPECT_EQ(view->status(), CRVNVideoPlayerViewStatusIdle);
    // The clip's own download loads its local copy.
    center().postNotificationName(kDownloadManagerDownloadedItemNotification, manager, { { url("/clips/hero.mp4"), "/tmp/hero clip.mp4" } });
    // The status changes while the notification is being posted. The loop is not run afterwards,
    // so it does not matter whether a file exists at that path.
    EXPECT_EQ(view->status(), CRVNVideoPlayerViewStatusLoading);
}

} // namespace
