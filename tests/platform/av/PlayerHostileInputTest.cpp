// The player against hostile or broken streams on the manual clock: each case ends in the item's
// failure (the error its users report) or plays on, within a bounded stretch of virtual time, and a
// reply that never ends is cut off at its kind's bound without the bytes being held.
#include "platform/av/Player.h"
#include "platform/av/StreamRequests.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/net/URLError.h"
#include "support/TestHttpServer.h"
#include "tools/local_services/HlsSegmentMaker.h"
#include "StreamServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using av::Player;
using av::PlayerItem;
using av::PlayerItemStatus;
using av::URLAsset;

// A media playlist of the segments (EXTINF durations as written) of one of the local ad clips.
std::string hostileMedia(const std::string& header, const std::vector<std::string>& durations, bool ends,
    const std::string& segmentPath = "/ads/tidewater-bank-10/")
{
    std::string text = "#EXTM3U\n" + header;
    for (size_t i = 0; i < durations.size(); ++i)
        text += "#EXTINF:" + durations[i] + ",\n" + segmentPath + std::to_string(i % 2) + ".ts\n";
    return text + (ends ? "#EXT-X-ENDLIST\n" : "");
}

std::string hostileMaster(const std::string& attributes)
{
    return "#EXTM3U\n#EXT-X-STREAM-INF:" + attributes + "\n/hostile/media.m3u8\n";
}

qmtest::TestHttpReply bytesReply(std::string body, const char* type = "video/mp2t")
{
    return qmtest::TestHttpReply::text(std::move(body), type);
}

qmtest::TestHttpReply endlessReply()
{
    auto reply = qmtest::TestHttpReply::text("", "application/vnd.apple.mpegurl");
    reply.endless = true;
    return reply;
}

struct HostileCase {
    const char* name;
    std::vector<std::pair<std::string, qmtest::TestHttpReply>> replies;
    std::string url = "/hostile/media.m3u8";
    bool playsOn = false; // otherwise the item fails
    // The cause under the item's error, when the case names one (domain, code).
    std::optional<std::pair<std::string, long>> cause = std::nullopt;
};

class PlayerHostileInputTest : public ::testing::Test {
protected:
    avtest::StreamServer streams;
    fnd::testing::ManualRunLoop loop;
};

TEST_F(PlayerHostileInputTest, EachHostileStreamFailsTheItemOrPlaysOnWithinBoundedTime)
{
    const std::string hls(av::kHlsErrorDomain);
    const std::string url(fnd::kURLErrorDomain);
    const std::string hostileSegments = hostileMedia("#EXT-X-TARGETDURATION:6\n", { "5", "5" }, true, "/hostile/");
    const std::vector<HostileCase> cases {
        { "a segment of 1e300 s", { { "/hostile/media.m3u8", bytesReply(hostileMedia("", { "5", "1e300" }, true)) } } },
        { "a live variant of 1e300 s",
            { { "/hostile/master.m3u8", bytesReply(hostileMaster("BANDWIDTH=800000")) },
                { "/hostile/media.m3u8", bytesReply(hostileMedia("#EXT-X-TARGETDURATION:6\n", { "1e300", "5" }, false)) } },
            "/hostile/master.m3u8" },
        { "a target duration of 1e12 s",
            { { "/hostile/media.m3u8", bytesReply(hostileMedia("#EXT-X-TARGETDURATION:1000000000000\n", { "5" }, false)) } } },
        { "a media sequence near 2^63",
            { { "/hostile/media.m3u8", bytesReply(hostileMedia("#EXT-X-MEDIA-SEQUENCE:9223372036854775806\n", { "5", "5" }, false)) } } },
        { "a bandwidth past any network",
            { { "/hostile/master.m3u8", bytesReply(hostileMaster("BANDWIDTH=99999999999999999")) },
                { "/hostile/media.m3u8", bytesReply(hostileMedia("", { "5" }, true)) } },
            "/hostile/master.m3u8" },
        { "only empty segments", { { "/hostile/media.m3u8", bytesReply(hostileMedia("", { "0", "0", "0" }, true)) } } },
        { "no segment at all, live", { { "/hostile/media.m3u8", bytesReply("#EXTM3U\n#EXT-X-TARGETDURATION:6\n") } } },
        // Cut off before its ENDLIST: it reads as a live window that never moves.
        { "a truncated playlist", { { "/hostile/media.m3u8", bytesReply(hostileMedia("#EXT-X-TARGETDURATION:5\n", { "5", "5" }, false)) } },
            "/hostile/media.m3u8", false, std::pair { hls, long(av::kHlsErrorLiveWindowStopped) } },
        { "zero-byte segments",
            { { "/hostile/media.m3u8", bytesReply(hostileSegments) }, { "/hostile/0.ts", bytesReply("") }, { "/hostile/1.ts", bytesReply("") } } },
        { "segments of noise",
            { { "/hostile/media.m3u8", bytesReply(hostileSegments) }, { "/hostile/0.ts", bytesReply(std::string(4096, '\x47')) },
                { "/hostile/1.ts", bytesReply(std::string(50000, '\0')) } } },
        { "an ftp segment", { { "/hostile/media.m3u8", bytesReply("#EXTM3U\n#EXTINF:5,\nftp://127.0.0.1/0.ts\n#EXT-X-ENDLIST\n") } } },
        { "a file segment", { { "/hostile/media.m3u8", bytesReply("#EXTM3U\n#EXTINF:5,\nfile:///etc/passwd\n#EXT-X-ENDLIST\n") } } },
        { "a master naming itself", { { "/hostile/master.m3u8", bytesReply("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nmaster.m3u8\n") } },
            "/hostile/master.m3u8" },
        { "a playlist that never ends", { { "/hostile/media.m3u8", endlessReply() } }, "/hostile/media.m3u8", false,
            std::pair { url, long(net::kURLErrorDataLengthExceedsMaximum) } },
        { "a variant playlist that never ends",
            { { "/hostile/master.m3u8", bytesReply(hostileMaster("BANDWIDTH=800000")) }, { "/hostile/media.m3u8", endlessReply() } },
            "/hostile/master.m3u8", false, std::pair { url, long(net::kURLErrorDataLengthExceedsMaximum) } },
        { "a segment that never ends",
            { { "/hostile/media.m3u8", bytesReply(hostileSegments) }, { "/hostile/0.ts", endlessReply() } }, "/hostile/media.m3u8", false,
            std::pair { url, long(net::kURLErrorDataLengthExceedsMaximum) } },
        { "an empty segment among others",
            { { "/hostile/media.m3u8", bytesReply(hostileMedia("#EXT-X-TARGETDURATION:5\n", { "0", "5", "5", "5" }, true)) } },
            "/hostile/media.m3u8", true },
    };
    constexpr double kVirtualBudget = 60;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        for (const auto& [path, reply] : test.replies)
            streams.setReply(path, reply);
        auto item = PlayerItem::playerItemWithAsset(URLAsset::assetWithURL(streams.url(test.url)));
        auto player = Player::playerWithPlayerItem(item);
        player->play();
        const auto start = loop.now();
        if (test.playsOn) {
            avtest::advanceClock(loop, 8);
            EXPECT_EQ(item->status(), PlayerItemStatus::ReadyToPlay);
            EXPECT_GT(player->currentSeconds(), 2);
            continue;
        }
        EXPECT_TRUE(loop.runUntil([&] { return item->status() == PlayerItemStatus::Failed; }, fnd::fromSeconds(kVirtualBudget)));
        EXPECT_LE(fnd::toSeconds(loop.now() - start), kVirtualBudget);
        ASSERT_TRUE(item->error());
        EXPECT_EQ(player->rate(), 0);
        if (test.cause) {
            // The cause is the error itself (a key that failed) or the one under the player's.
            const auto& error = *item->error();
            const auto underlying = error.userInfo.value(std::string(fnd::kUnderlyingErrorKey), nlohmann::json());
            const bool matches = (error.domain == test.cause->first && error.code == test.cause->second)
                || (underlying.is_object() && underlying.value("domain", "") == test.cause->first
                    && underlying.value("code", 0L) == test.cause->second);
            EXPECT_TRUE(matches) << error.domain << " " << error.code << " " << error.userInfo.dump();
        }
    }
    // The endless replies were cut off near their bounds, not read on: an asset's URL (which may name
    // a whole clip) and a segment at the media bound, a variant's playlist at the playlist bound. Each
    // of the three may also have filled the loopback's socket buffers (several MB) before the close
    // reached the server, the more so on a busy machine; one read on would be far past this.
    constexpr size_t kSentBeforeTheCloseArrives = 16 * 1024 * 1024;
    EXPECT_LT(streams.endlessBytesSent(),
        2 * av::kMaximumStreamMediaSize + av::HlsPlaylist::kMaximumSize + 3 * kSentBeforeTheCloseArrives);
}

// A live window that leaps by a huge number of segments between two reloads is followed: the
// playhead goes on from the new window's first segment.
TEST_F(PlayerHostileInputTest, ALiveWindowLeapingFarAheadIsFollowed)
{
    auto window = [](int64_t sequence) {
        return "#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXT-X-MEDIA-SEQUENCE:" + std::to_string(sequence)
            + "\n#EXTINF:6,\n/streams/QMLIVE01/2500000/1.ts\n#EXTINF:6,\n/streams/QMLIVE01/2500000/2.ts\n"
              "#EXTINF:6,\n/streams/QMLIVE01/2500000/3.ts\n";
    };
    streams.setReply("/hostile/live.m3u8", bytesReply(window(10)));
    auto item = PlayerItem::playerItemWithAsset(URLAsset::assetWithURL(streams.url("/hostile/live.m3u8")));
    auto player = Player::playerWithPlayerItem(item);
    player->play();
    avtest::advanceClock(loop, 4);
    ASSERT_EQ(item->status(), PlayerItemStatus::ReadyToPlay);
    streams.setReply("/hostile/live.m3u8", bytesReply(window(av::HlsPlaylist::kMaximumMediaSequence - 10)));
    const double before = player->currentSeconds();
    avtest::advanceClock(loop, 30);
    EXPECT_EQ(item->status(), PlayerItemStatus::ReadyToPlay);
    EXPECT_GT(player->currentSeconds(), before + 6);
    EXPECT_LT(player->currentSeconds(), 3600 + 60); // the leap counts an hour at most
}

// An MP4 whose "moov" starts with a thousand nested tracks, as a fragmented stream's initialisation
// section or served whole in place of a segment, fails the item with the segment reader's error at
// once: the reader's bounds end it (not the demuxer's seconds of work, not a time-out), and the
// initialisation section, checked as it arrives, gets none of its fragments fetched.
TEST_F(PlayerHostileInputTest, NestedTracksFailTheItemWithTheSegmentErrorAtOnce)
{
    qmlocal::SegmentRecipe recipe;
    recipe.container = qmlocal::SegmentContainer::FragmentedMP4;
    recipe.width = 64;
    recipe.height = 36;
    recipe.duration = 2;
    auto made = qmlocal::makeSegment(recipe);
    ASSERT_TRUE(made.ok());
    auto parts = qmlocal::fragmentedMP4Parts(made.value());
    ASSERT_TRUE(parts);
    const std::string playlistHead = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n";
    const struct {
        const char* name;
        std::string playlist;
        std::vector<std::pair<std::string, std::string>> files;
        std::string neverFetched;
    } cases[] = {
        { "an initialisation section",
            playlistHead + "#EXT-X-MAP:URI=\"/nested/init.mp4\"\n#EXTINF:2,\n/nested/0.m4s\n#EXTINF:2,\n/nested/1.m4s\n#EXT-X-ENDLIST\n",
            { { "/nested/init.mp4", qmlocal::withNestedBoxes(parts->initialisation, "trak", 1000) }, { "/nested/0.m4s", parts->fragments },
                { "/nested/1.m4s", parts->fragments } },
            "/nested/0.m4s" },
        { "a whole MP4 in place of a segment", playlistHead + "#EXTINF:2,\n/nested/0.ts\n#EXTINF:2,\n/nested/1.ts\n#EXT-X-ENDLIST\n",
            { { "/nested/0.ts", qmlocal::withNestedBoxes(made.value(), "trak", 1000) }, { "/nested/1.ts", made.value() } }, "/nested/1.ts" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        streams.setPlaylist("/nested/media.m3u8", c.playlist);
        for (const auto& [path, bytes] : c.files)
            streams.setReply(path, bytesReply(bytes, "video/mp4"));
        auto item = PlayerItem::playerItemWithAsset(URLAsset::assetWithURL(streams.url("/nested/media.m3u8")));
        auto player = Player::playerWithPlayerItem(item);
        player->play();
        const auto start = loop.now();
        ASSERT_TRUE(loop.runUntil([&] { return item->status() == PlayerItemStatus::Failed; }, fnd::fromSeconds(60)));
        EXPECT_LT(fnd::toSeconds(loop.now() - start), 1);
        const auto& error = *item->error();
        EXPECT_EQ(error.domain, av::AVFoundationErrorDomain);
        EXPECT_EQ(error.code, av::AVErrorUnknown);
        const auto cause = error.userInfo.value(std::string(fnd::kUnderlyingErrorKey), nlohmann::json::object());
        EXPECT_EQ(cause.value("domain", ""), av::kSegmentErrorDomain) << error.userInfo.dump();
        EXPECT_EQ(cause.value("code", 0L), av::kSegmentErrorTooComplex);
        const auto paths = streams.paths();
        EXPECT_EQ(std::count(paths.begin(), paths.end(), c.neverFetched), 0);
    }
}

} // namespace
