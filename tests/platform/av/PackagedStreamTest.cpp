// The player against streams that libavformat's own HLS muxer packaged (tools/local_services/
// HlsPackager.h), served from 127.0.0.1 by a server that honours Range requests or one that ignores
// them: AES-128 with its key over http (the tag's IV, the sequence number as IV, keys that rotate),
// byte ranges of one file (transport stream, fragmented MP4 with its initialisation section in the
// same file), and the streams that must be refused (SAMPLE-AES, a key server that does not answer,
// a key refused or wrong, a reply short of its range). The checks read the stream time of the picture
// at the playhead, which must follow the playhead exactly from the stream's first picture.
#include "platform/av/AudioMixer.h"
#include "platform/av/Player.h"
#include "platform/av/SegmentCipher.h"
#include "platform/av/StreamRequests.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/net/URLError.h"
#include "support/TestEnvironment.h"
#include "support/TestHttpServer.h"
#include "tools/local_services/HlsPackager.h"
#include "StreamServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>

namespace {

using av::Player;
using av::PlayerItem;
using av::PlayerItemStatus;
using av::Time;
using av::URLAsset;

using Recipe = qmlocal::HlsPackagerRecipe;

std::string readWhole(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The packaged streams, made once for the whole test program: name → directory.
const std::filesystem::path& packaged(const std::string& name)
{
    static std::mutex mutex;
    static std::map<std::string, std::filesystem::path> made;
    static const std::map<std::string, Recipe> recipes = [] {
        std::map<std::string, Recipe> all;
        Recipe aes;
        aes.keyURI = "keys/k";
        aes.iv = "000102030405060708090a0b0c0d0e0f";
        all["aes-tag-iv"] = aes;
        // A new key every two segments; the muxer then gives each segment its sequence number as IV.
        aes.iv.reset();
        aes.keyEvery = 2;
        all["aes-rotating"] = aes;
        Recipe ranges;
        ranges.singleFile = true;
        all["ranges-ts"] = ranges;
        ranges.form = Recipe::Form::FragmentedMP4;
        all["ranges-fmp4"] = ranges;
        all["plain"] = Recipe {};
        Recipe alternate;
        alternate.alternateAudio = true;
        all["alt-audio"] = alternate;
        // Fragmented MP4 under AES-128 (the initialisation section too), beside the same in the clear.
        Recipe fmp4;
        fmp4.form = Recipe::Form::FragmentedMP4;
        all["plain-fmp4"] = fmp4;
        fmp4.keyURI = "keys/k";
        all["aes-fmp4"] = fmp4;
        // Sound that tells its stream time, as a rendition: of one variant, of three (a switch
        // changes the pictures, not the sound), and in encrypted fragmented MP4.
        Recipe timed;
        timed.alternateAudio = true;
        timed.timedSound = true;
        timed.seconds = 8;
        all["alt-timed"] = timed;
        timed.soundFrom = 0.5;
        all["alt-timed-late-sound"] = timed;
        timed.soundFrom = 0;
        timed.form = Recipe::Form::FragmentedMP4;
        timed.keyURI = "keys/k";
        all["alt-timed-aes-fmp4"] = timed;
        timed = Recipe {};
        timed.alternateAudio = true;
        timed.timedSound = true;
        timed.seconds = 20;
        timed.variants = 3;
        all["alt-timed-variants"] = timed;
        // The steady tone muxed with the pictures in AAC, whose frames (1,024 samples) end nowhere
        // near the one-second segments' boundaries: transport stream, fragmented MP4, and a master of
        // three muxed variants.
        Recipe muxed;
        muxed.audioCodec = qmlocal::SegmentAudioCodec::AAC;
        muxed.seconds = 8;
        all["muxed-aac-ts"] = muxed;
        muxed.form = Recipe::Form::FragmentedMP4;
        all["muxed-aac-fmp4"] = muxed;
        muxed.form = Recipe::Form::TransportStream;
        muxed.seconds = 20;
        muxed.variants = 3;
        all["muxed-aac-variants"] = muxed;
        return all;
    }();
    std::lock_guard lock(mutex);
    if (auto found = made.find(name); found != made.end())
        return found->second;
    const auto directory = qmtest::dataDirectory() / "packaged" / name;
    auto result = qmlocal::packageHls(recipes.at(name), directory);
    EXPECT_TRUE(result.ok()) << name << ": " << (result.ok() ? "" : result.error().localizedDescription());
    return made[name] = directory;
}

// Serves /<stream>/<file> from the packaged directories. Media and keys go out chunked, so that the
// server library does not cut them to a Range itself: this server answers a Range with 206 and the
// bytes asked for, unless told to ignore ranges (a 200 with the whole file).
class PackagedServer {
public:
    enum class Key { Served, NeverAnswers, Forbidden, Short, Wrong };

    PackagedServer()
    {
        m_server.setFallback([this](const qmtest::TestHttpRequest& request) { return answer(request); });
    }
    ~PackagedServer() { m_server.stop(); }

    std::string url(std::string_view path) const { return m_server.url(path); }
    void ignoreRanges() { m_ignoresRanges = true; }
    void setKey(Key key) { m_key = key; }
    // Cuts every 206 reply to half of what was asked for.
    void shortenRanges() { m_shortens = true; }
    // The playlist is served edited.
    void editPlaylist(std::function<std::string(std::string)> edit) { m_edit = std::move(edit); }
    // The file at the path is served a byte each `perByte` (a second) after the headers: a reply
    // that never ends.
    void trickle(std::string path, std::chrono::milliseconds perByte = std::chrono::seconds(1))
    {
        m_trickled = std::move(path);
        m_tricklePerByte = perByte;
    }
    // Whether the clients of `count` trickled replies go away within the limit (real time).
    bool waitForClientsGone(size_t count, std::chrono::milliseconds limit) const { return m_server.waitForClientsGone(count, limit); }
    std::vector<qmtest::TestHttpRequest> requests() const { return m_server.requests(); }
    // The media playlists (stream_<n>.m3u8) served as a live window of `length` segments from
    // `first` on, the rendition's (stream_0) from first + renditionShift: the packaged stream as a
    // live packager shows it while it makes it.
    void setLiveWindow(int first, int length, int renditionShift = 0)
    {
        m_liveLength = length;
        m_renditionShift = renditionShift;
        m_liveFirst = first;
    }
    // The stream's playlist as this server serves it.
    std::string playlistText(const std::string& stream) const
    {
        const std::string text = readWhole(packaged(stream) / "index.m3u8");
        return m_edit ? m_edit(text) : text;
    }

private:
    qmtest::TestHttpReply answer(const qmtest::TestHttpRequest& request)
    {
        static const std::regex path(R"(/([a-z0-9-]+)/([A-Za-z0-9_.]+))");
        static const std::regex key(R"(/([a-z0-9-]+)/keys/k(\d+))");
        std::smatch m;
        if (std::regex_match(request.path, m, key)) {
            const auto bytes = qmlocal::hlsPackagerKey(std::stoi(m[2].str()));
            std::string body(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            qmtest::TestHttpReply reply = qmtest::TestHttpReply::text(body, "application/octet-stream");
            reply.chunked = true;
            switch (m_key) {
            case Key::Served:
                break;
            case Key::NeverAnswers:
                reply.neverAnswers = true;
                break;
            case Key::Forbidden:
                reply = qmtest::TestHttpReply::text("forbidden", "text/plain", 403);
                break;
            case Key::Short:
                reply.body.resize(15);
                break;
            case Key::Wrong:
                reply.body[3] ^= 0x5a;
                break;
            }
            return reply;
        }
        if (!std::regex_match(request.path, m, path))
            return qmtest::TestHttpReply::text("not found", "text/plain", 404);
        const auto file = packaged(m[1].str()) / m[2].str();
        if (!std::filesystem::is_regular_file(file))
            return qmtest::TestHttpReply::text("not found", "text/plain", 404);
        std::string body = readWhole(file);
        if (file.extension() == ".m3u8" && m_liveFirst >= 0 && m[2].str().starts_with("stream_"))
            body = liveWindow(body, m_liveFirst + (m[2].str() == "stream_0.m3u8" ? m_renditionShift.load() : 0), m_liveLength);
        if (file.extension() == ".m3u8") {
            auto reply = qmtest::TestHttpReply::text(m_edit ? m_edit(body) : body, "application/vnd.apple.mpegurl");
            if (request.path == m_trickled)
                reply.tricklePerByte = m_tricklePerByte;
            return reply;
        }
        qmtest::TestHttpReply reply = qmtest::TestHttpReply::text(body, "application/octet-stream");
        reply.chunked = true;
        static const std::regex range(R"(bytes=(\d+)-(\d+))");
        const auto asked = request.header("Range");
        std::smatch r;
        if (asked && !m_ignoresRanges && std::regex_match(*asked, r, range)) {
            const size_t first = std::stoull(r[1].str());
            const size_t last = std::min<size_t>(std::stoull(r[2].str()), body.size() - 1);
            reply.status = 206;
            reply.body = body.substr(first, last + 1 - first);
            if (m_shortens)
                reply.body.resize(reply.body.size() / 2);
            reply.headers.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(body.size()));
        }
        return reply;
    }

    // The on-demand playlist's segments [first, first + length) as a live playlist.
    static std::string liveWindow(const std::string& onDemand, int first, int length)
    {
        std::string header;
        std::vector<std::string> segments(1);
        std::istringstream lines(onDemand);
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("#EXT-X-PLAYLIST-TYPE") || line.starts_with("#EXT-X-MEDIA-SEQUENCE") || line.starts_with("#EXT-X-ENDLIST"))
                continue;
            if (segments.size() == 1 && segments.back().empty() && !line.starts_with("#EXTINF") && line.starts_with("#")) {
                header += line + "\n";
                continue;
            }
            segments.back() += line + "\n";
            if (!line.empty() && line[0] != '#')
                segments.emplace_back();
        }
        segments.pop_back();
        std::string text = header + "#EXT-X-MEDIA-SEQUENCE:" + std::to_string(first) + "\n";
        for (int n = first; n < first + length && n < static_cast<int>(segments.size()); ++n)
            text += segments[static_cast<size_t>(n)];
        return text;
    }

    qmtest::TestHttpServer m_server;
    std::atomic<int> m_liveFirst = -1;
    std::atomic<int> m_liveLength = 0;
    std::atomic<int> m_renditionShift = 0;
    std::atomic<bool> m_ignoresRanges = false;
    std::atomic<bool> m_shortens = false;
    std::atomic<Key> m_key = Key::Served;
    std::function<std::string(std::string)> m_edit;
    std::string m_trickled;
    std::chrono::milliseconds m_tricklePerByte { 1000 };
};

class PackagedStreamTest : public ::testing::Test {
protected:
    std::shared_ptr<Player> load(const std::string& stream)
    {
        auto item = PlayerItem::playerItemWithAsset(URLAsset::assetWithURL(server->url("/" + stream + "/index.m3u8")));
        auto player = Player::playerWithPlayerItem(item);
        EXPECT_TRUE(loop.runUntil([&] { return item->status() != PlayerItemStatus::Unknown; }));
        EXPECT_TRUE(loop.runUntilIdle());
        return player;
    }
    void advance(double seconds) { avtest::advanceClock(loop, seconds); }
    struct Seek {
        double target;
        bool paused;
    };
    static std::string describe(const Seek& seek)
    {
        return "after the seek to " + std::to_string(seek.target) + (seek.paused ? " (paused)" : "");
    }
    // Seeks (paused first when asked), waits for the seek to finish and plays on from there.
    void seekAndPlay(Player& player, const Seek& seek)
    {
        if (seek.paused)
            player.pause();
        std::optional<bool> finished;
        player.seekToTime(Time::withSeconds(seek.target, Time::kPreferredTimescale), [&](bool done) { finished = done; });
        ASSERT_TRUE(loop.runUntil([&] { return finished.has_value(); })) << describe(seek);
        EXPECT_TRUE(*finished) << describe(seek);
        player.play();
        ASSERT_TRUE(loop.runUntilIdle());
    }
    // The requests for the stream's files (not its playlists).
    std::vector<qmtest::TestHttpRequest> mediaRequests(const std::string& stream) const
    {
        std::vector<qmtest::TestHttpRequest> found;
        for (const auto& request : server->requests()) {
            if (request.path.starts_with("/" + stream + "/") && !request.path.ends_with(".m3u8"))
                found.push_back(request);
        }
        return found;
    }
    // The error under the item's: its domain and code.
    static std::pair<std::string, long> cause(const fnd::Error& error)
    {
        const auto& underlying = error.userInfo.value(std::string(fnd::kUnderlyingErrorKey), nlohmann::json::object());
        return { underlying.value("domain", std::string()), underlying.value("code", 0L) };
    }

    fnd::testing::ManualRunLoop loop;
    std::unique_ptr<PackagedServer> server = std::make_unique<PackagedServer>();
};

// Every kind plays its pictures in step with the playhead from the first to the last second, and
// ends normally.
TEST_F(PackagedStreamTest, EncryptedAndByteRangeStreamsPlayTheirOwnPicturesToTheEnd)
{
    const struct {
        std::string stream;
        bool ignoreRanges = false;
        bool dropIVs = false; // the IVs the muxer wrote (the sequence numbers) taken out: the player's default must match
    } cases[] = {
        { "aes-tag-iv" },
        { "aes-rotating" },
        { "aes-rotating", false, true },
        { "aes-fmp4" },
        { "ranges-ts" },
        { "ranges-ts", true },
        { "ranges-fmp4" },
        { "ranges-fmp4", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stream + (c.ignoreRanges ? " (ranges ignored)" : "") + (c.dropIVs ? " (no IVs)" : ""));
        server = std::make_unique<PackagedServer>();
        if (c.ignoreRanges)
            server->ignoreRanges();
        if (c.dropIVs)
            server->editPlaylist([](std::string text) { return std::regex_replace(text, std::regex(",IV=0x[0-9a-fA-F]+"), ""); });
        auto player = load(c.stream);
        auto item = player->currentItem();
        ASSERT_EQ(item->status(), PlayerItemStatus::ReadyToPlay) << (item->error() ? item->error()->userInfo.dump() : "");
        EXPECT_NEAR(item->duration().seconds(), 4, 0.1);
        auto first = player->pictureAtCurrentTime();
        ASSERT_TRUE(first);
        const double origin = first->streamTime;
        player->play();
        for (double at : { 0.5, 1.5, 2.5, 3.5 }) {
            advance(at - player->currentSeconds());
            auto picture = player->pictureAtCurrentTime();
            ASSERT_TRUE(picture) << at;
            EXPECT_NEAR(picture->streamTime - origin, at, 1e-3) << at;
            // The picture's segment holds the pictures around the playhead, not the file's first ones.
            EXPECT_LE(picture->segment->startTime() - origin, at + 1e-3) << at;
            EXPECT_GT(picture->segment->endTime() - origin, at) << at;
        }
        advance(1);
        EXPECT_EQ(item->status(), PlayerItemStatus::ReadyToPlay);
        EXPECT_EQ(player->rate(), 0);
        EXPECT_NEAR(player->currentSeconds(), item->duration().seconds(), 1e-6);

        const auto requests = mediaRequests(c.stream);
        std::map<std::string, int> keyFetches;
        size_t rangesAsked = 0;
        for (const auto& request : requests) {
            if (request.path.find("/keys/") != std::string::npos)
                ++keyFetches[request.path];
            else if (request.header("Range"))
                ++rangesAsked;
        }
        // The IV a segment is decrypted with (the tag's, or its sequence number) must be the one it was
        // encrypted with: a wrong one spoils only the first block, which the demuxer would get over,
        // so each segment (and initialisation section) decrypted as the player does is compared with
        // the same stream packaged in the clear.
        if (c.stream.starts_with("aes")) {
            const std::string clear = c.stream == "aes-fmp4" ? "plain-fmp4" : "plain";
            auto playlist = av::HlsPlaylist::parse(server->playlistText(c.stream), server->url("/" + c.stream + "/index.m3u8"));
            ASSERT_TRUE(playlist.ok());
            auto expectDecrypted = [&](const av::HlsKey& named, const std::string& uri, const av::AESInitialisationVector& iv) {
                const auto key = qmlocal::hlsPackagerKey(std::stoi(named.uri.substr(named.uri.rfind('k') + 1)));
                const std::string file = uri.substr(uri.rfind('/') + 1);
                auto plain = av::decryptAES128(readWhole(packaged(c.stream) / file), key, iv);
                ASSERT_TRUE(plain.ok()) << file;
                EXPECT_TRUE(plain.value() == readWhole(packaged(clear) / file)) << file;
            };
            for (const auto& segment : playlist.value().segments()) {
                ASSERT_TRUE(segment.key);
                expectDecrypted(*segment.key, segment.uri, segment.iv());
                if (c.stream == "aes-fmp4") {
                    ASSERT_TRUE(segment.initKey) << "the initialisation section is encrypted too";
                    expectDecrypted(*segment.initKey, segment.initURI, segment.initIV());
                }
            }
        }
        // Each key once; a rotating one every two segments.
        if (c.stream.starts_with("aes"))
            EXPECT_EQ(keyFetches.size(), c.stream == "aes-rotating" ? 2u : 1u);
        for (const auto& [path, count] : keyFetches)
            EXPECT_EQ(count, 1) << path;
        // Byte ranges are asked for as ranges: every request of the one file carries one.
        if (c.stream.starts_with("ranges")) {
            EXPECT_EQ(rangesAsked, requests.size());
            EXPECT_GE(requests.size(), 4u);
        }
    }
}

// Streams the player must refuse, each failing its item with the error that says why, before a
// picture of it is shown.
TEST_F(PackagedStreamTest, RefusedStreamsFailWithTheirCause)
{
    av::setStreamKeyTimeout(std::chrono::milliseconds(300));
    const struct {
        std::string name;
        std::string stream;
        std::function<void(PackagedServer&)> setUp;
        std::string_view domain;
        long code;
    } cases[] = {
        { "SAMPLE-AES", "aes-tag-iv",
            [](PackagedServer& s) { s.editPlaylist([](std::string text) { return std::regex_replace(text, std::regex("METHOD=AES-128"), "METHOD=SAMPLE-AES"); }); },
            av::kHlsErrorDomain, av::kHlsErrorUnsupported },
        // A segment marked as a gap: read past, the stream would play something else than it is.
        { "EXT-X-GAP", "ranges-ts",
            [](PackagedServer& s) {
                s.editPlaylist([](std::string text) {
                    const size_t second = text.find("#EXTINF", text.find("#EXTINF") + 1);
                    return second == std::string::npos ? text : text.insert(second, "#EXT-X-GAP\n");
                });
            },
            av::kHlsErrorDomain, av::kHlsErrorUnsupported },
        { "key server silent", "aes-tag-iv", [](PackagedServer& s) { s.setKey(PackagedServer::Key::NeverAnswers); }, av::kHlsErrorDomain,
            av::kHlsErrorKeyUnavailable },
        { "key forbidden", "aes-tag-iv", [](PackagedServer& s) { s.setKey(PackagedServer::Key::Forbidden); }, av::kHlsErrorDomain, av::kHlsErrorKeyRefused },
        { "key of 15 bytes", "aes-tag-iv", [](PackagedServer& s) { s.setKey(PackagedServer::Key::Short); }, av::kHlsErrorDomain, av::kHlsErrorKeyRefused },
        { "another key", "aes-tag-iv", [](PackagedServer& s) { s.setKey(PackagedServer::Key::Wrong); }, av::kHlsErrorDomain, av::kHlsErrorKeyRefused },
        { "range cut short", "ranges-ts", [](PackagedServer& s) { s.shortenRanges(); }, av::kSegmentErrorDomain, av::kSegmentErrorShortRange },
        { "audio group missing", "alt-audio",
            [](PackagedServer& s) { s.editPlaylist([](std::string text) { return std::regex_replace(text, std::regex("AUDIO=\"([^\"]+)\"\n"), "AUDIO=\"elsewhere\"\n"); }); },
            av::kHlsErrorDomain, av::kHlsErrorRendition },
        { "audio rendition missing", "alt-audio",
            [](PackagedServer& s) { s.editPlaylist([](std::string text) { return std::regex_replace(text, std::regex("URI=\"stream_0.m3u8\""), "URI=\"gone.m3u8\""); }); },
            av::kHlsErrorDomain, av::kHlsErrorRendition },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server = std::make_unique<PackagedServer>();
        c.setUp(*server);
        auto item = PlayerItem::playerItemWithAsset(URLAsset::assetWithURL(server->url("/" + c.stream + "/index.m3u8")));
        auto player = Player::playerWithPlayerItem(item);
        player->play();
        ASSERT_TRUE(loop.runUntil([&] { return item->status() != PlayerItemStatus::Unknown; }));
        ASSERT_EQ(item->status(), PlayerItemStatus::Failed);
        ASSERT_TRUE(item->error());
        // The cause is the item's error itself (a playlist refused while the asset loads) or lies under it.
        const auto& error = *item->error();
        const auto [domain, code] = error.domain == c.domain ? std::pair(error.domain, error.code) : cause(error);
        EXPECT_EQ(domain, c.domain) << error.userInfo.dump();
        EXPECT_EQ(code, c.code) << error.userInfo.dump();
        EXPECT_FALSE(player->pictureAtCurrentTime());
        EXPECT_EQ(player->rate(), 0);
        if (c.name == "SAMPLE-AES" || c.name == "EXT-X-GAP") {
            EXPECT_NE(error.localizedDescription().find(c.name), std::string::npos) << error.localizedDescription();
            EXPECT_TRUE(mediaRequests(c.stream).empty());
        }
        player->replaceCurrentItemWithPlayerItem(nullptr);
        server.reset(); // lets a request that is never answered go
    }
    av::setStreamKeyTimeout(av::kDefaultStreamKeyTimeout);
}

// An output that takes what it is given: the player decodes sound for it.
class SilentOutput : public ui::AudioOutput {
public:
    const ui::AudioFormat& format() const override { return m_format; }
    void enqueue(const float*, size_t) override { }
    double queuedSeconds() const override { return 0; }
    void setPaused(bool) override { }
    void flush() override { }

private:
    ui::AudioFormat m_format;
};

// The sound of a variant that carries pictures alone comes from its audio group's rendition, read
// beside it and heard in step: the tone of the stream, not silence.
TEST_F(PackagedStreamTest, AnAlternateAudioRenditionIsHeardWithThePictures)
{
    av::AudioMixer::shared().setOutput(std::make_shared<SilentOutput>());
    auto player = load("alt-audio");
    auto item = player->currentItem();
    ASSERT_EQ(item->status(), PlayerItemStatus::ReadyToPlay) << (item->error() ? item->error()->userInfo.dump() : "");
    const double origin = player->pictureAtCurrentTime()->streamTime;
    player->play();
    for (double at : { 0.5, 1.5, 2.5, 3.25 }) {
        advance(at - player->currentSeconds());
        ASSERT_TRUE(player->isPlayheadMoving()) << at;
        auto picture = player->pictureAtCurrentTime();
        ASSERT_TRUE(picture);
        EXPECT_NEAR(picture->streamTime - origin, at, 1e-3);
        // The next 0.2 s of sound: the 440 Hz tone (88 periods, 176 sign changes) at its level.
        const ui::AudioFormat format;
        std::vector<float> mix(9600 * 2, 0.0f);
        player->mixSound(fnd::RunLoop::main().now(), format, mix.data(), 9600);
        float peak = 0;
        int changes = 0;
        for (size_t i = 2; i < mix.size(); i += 2) {
            peak = std::max(peak, std::abs(mix[i]));
            changes += (mix[i] > 0) != (mix[i - 2] > 0);
        }
        EXPECT_GT(peak, 0.1) << at;
        EXPECT_NEAR(changes, 176, 4) << at;
    }
    advance(1);
    EXPECT_EQ(player->rate(), 0);
    EXPECT_NEAR(player->currentSeconds(), item->duration().seconds(), 1e-6);
    std::set<std::string> rendition;
    for (const auto& request : mediaRequests("alt-audio"))
        if (request.path.starts_with("/alt-audio/stream_0_"))
            rendition.insert(request.path);
    EXPECT_EQ(rendition.size(), 4u);
    av::AudioMixer::shared().setOutput(nullptr);
}

// A rendition whose playlist never finishes (its server sends the headers, then a byte a second):
// the item does not start, rather than play its pictures in silence, and the request's time-out
// fails it as a rendition that cannot be read; the next item likewise.
TEST_F(PackagedStreamTest, ARenditionWhosePlaylistNeverFinishesFailsTheItemUnplayed)
{
    av::setStreamPlaylistTimeout(std::chrono::milliseconds(1500));
    server->trickle("/alt-audio/stream_0.m3u8");
    auto player = Player::player();
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n == 0 ? "the first item" : "the next item");
        auto item = PlayerItem::playerItemWithAsset(URLAsset::assetWithURL(server->url("/alt-audio/index.m3u8")));
        std::vector<PlayerItemStatus> statuses;
        auto watching = item->observe("status", av::ObservingOptionNew, [&] { statuses.push_back(item->status()); });
        player->replaceCurrentItemWithPlayerItem(item);
        player->play();
        ASSERT_TRUE(loop.runUntil([&] { return item->status() == PlayerItemStatus::Failed; }));
        EXPECT_EQ(statuses, std::vector { PlayerItemStatus::Failed }) << "the item was ready before its sound";
        EXPECT_EQ(player->currentSeconds(), 0);
        EXPECT_FALSE(player->isPlayheadMoving());
        ASSERT_TRUE(item->error());
        const auto [domain, code] = cause(*item->error());
        EXPECT_EQ(domain, av::kHlsErrorDomain);
        EXPECT_EQ(code, av::kHlsErrorRendition);
        const auto& rendition = item->error()->userInfo.at(std::string(fnd::kUnderlyingErrorKey));
        const auto& timedOut = rendition.at("userInfo").at(std::string(fnd::kUnderlyingErrorKey));
        EXPECT_EQ(timedOut.value("domain", std::string()), fnd::kURLErrorDomain);
        EXPECT_EQ(timedOut.value("code", 0L), net::kURLErrorTimedOut);
    }
    player->replaceCurrentItemWithPlayerItem(nullptr);
    server.reset(); // cuts the trickle off
    av::setStreamPlaylistTimeout(std::chrono::seconds(60));
}

// The viewer leaves while the default rendition's playlist hangs (its server sends the headers,
// then a byte each 50 ms): leaving ends that request at once, as every request of the item, rather
// than leave its connection open until the playlist's time-out (60 s).
TEST_F(PackagedStreamTest, LeavingAnItemEndsItsRequestsStillInFlight)
{
    server->trickle("/alt-audio/stream_0.m3u8", std::chrono::milliseconds(50));
    auto item = PlayerItem::playerItemWithAsset(URLAsset::assetWithURL(server->url("/alt-audio/index.m3u8")));
    auto player = Player::playerWithPlayerItem(item);
    player->play();
    auto asked = [&] {
        const auto requests = server->requests();
        return std::any_of(requests.begin(), requests.end(), [](const auto& request) { return request.path == "/alt-audio/stream_0.m3u8"; });
    };
    // The loop waits for the request in flight; the server is looked at between its short waits.
    for (int look = 0; look < 200 && !asked(); ++look)
        fnd::RunLoop::main().runUntil(asked, fnd::Duration::zero(), std::chrono::milliseconds(50));
    ASSERT_TRUE(asked());
    EXPECT_EQ(item->status(), PlayerItemStatus::Unknown);
    player->replaceCurrentItemWithPlayerItem(nullptr);
    EXPECT_TRUE(server->waitForClientsGone(1, std::chrono::seconds(10))) << "the rendition's playlist request is still open";
}

// Where the sound heard from the playhead on marks its next whole second (the timed sound's
// silence at the start of each second): how long after the playhead, and which second that is (by
// the pitch after the silence, modulo 8).
struct HeardMark {
    double after = 0;
    int64_t secondModulo8 = -1;
};

std::optional<HeardMark> nextMarkHeard(const Player& player)
{
    const ui::AudioFormat format;
    const auto rate = static_cast<size_t>(format.sampleRate);
    const size_t frames = rate * 14 / 10;
    std::vector<float> mix(frames * 2, 0.0f);
    player.mixSound(fnd::RunLoop::main().now(), format, mix.data(), frames);
    auto at = [&](size_t i) { return mix[2 * i]; };
    // The first quiet run of at least 30 ms after a sounding sample (one the window starts in may
    // be cut short).
    const size_t shortest = rate * 3 / 100;
    std::optional<size_t> quietFrom;
    std::optional<std::pair<size_t, size_t>> gap;
    for (size_t i = 0; i < frames && !gap; ++i) {
        if (std::abs(at(i)) >= 0.02f) {
            if (quietFrom && i - *quietFrom >= shortest)
                gap = std::pair(*quietFrom, i);
            quietFrom = i + 1;
        }
    }
    if (!gap)
        return std::nullopt;
    // Its pitch: the sign changes of the next 0.25 s.
    const size_t listen = rate / 4;
    if (gap->second + listen > frames)
        return std::nullopt;
    int changes = 0;
    for (size_t i = gap->second + 1; i < gap->second + listen; ++i)
        changes += (at(i) > 0) != (at(i - 1) > 0);
    const double pitch = changes / 2.0 / 0.25;
    HeardMark mark;
    // The middle of the silence, less half of it: smearing by the encoder moves both of its ends.
    mark.after = (static_cast<double>(gap->first + gap->second) / 2) / static_cast<double>(rate) - qmlocal::kTimedSoundGapSeconds / 2;
    for (int64_t s = 0; s < 8; ++s) {
        if (std::abs(pitch - qmlocal::timedSoundFrequency(s)) < 25)
            mark.secondModulo8 = s;
    }
    return mark;
}

// The picture at the playhead and the sound heard from it are of the same stream time (within half
// a frame): the next whole second heard, which its pitch names, comes when the picture's stream time
// says it does.
// Stream times count from `origin`, the stream time of the first picture (the muxer moves both
// streams' times on alike); the sound's first sample is the first picture's. The decoder's delay
// (481 samples of MP2) makes the sound heard 10 ms late.
void expectHeardInStep(const Player& player, double origin, const std::string& where)
{
    SCOPED_TRACE(where);
    ASSERT_TRUE(player.isPlayheadMoving());
    const auto picture = player.pictureAtCurrentTime();
    ASSERT_TRUE(picture);
    const double pictureTime = picture->streamTime - origin;
    const auto mark = nextMarkHeard(player);
    ASSERT_TRUE(mark) << "silence, or no whole second heard in the next 1.4 s";
    const auto second = std::llround(pictureTime + mark->after);
    EXPECT_EQ(mark->secondModulo8, second % 8) << "a whole second of the sound heard near stream time " << pictureTime + mark->after;
    EXPECT_NEAR(static_cast<double>(second) - mark->after, pictureTime - 0.01, 0.01) << "the sound's stream time at the playhead";
}

// Sound heard in step with the pictures while the playhead jumps: from the start, after seeks
// forward and back (while playing and while paused), in a rendition of transport stream segments,
// in one whose sound starts half a second after the pictures, and in one of encrypted fragmented
// MP4.
TEST_F(PackagedStreamTest, AlternateAudioStaysInStepThroughSeeks)
{
    av::AudioMixer::shared().setOutput(std::make_shared<SilentOutput>());
    for (const std::string stream : { "alt-timed", "alt-timed-late-sound", "alt-timed-aes-fmp4" }) {
        SCOPED_TRACE(stream);
        auto player = load(stream);
        auto item = player->currentItem();
        ASSERT_EQ(item->status(), PlayerItemStatus::ReadyToPlay) << (item->error() ? item->error()->userInfo.dump() : "");
        const double origin = player->pictureAtCurrentTime()->streamTime;
        player->play();
        advance(0.5);
        expectHeardInStep(*player, origin, "at 0.5 s");
        for (const Seek& seek : { Seek { 5.3, false }, Seek { 1.7, false }, Seek { 6.45, true }, Seek { 0.2, true }, Seek { 3.97, false } }) {
            const std::string where = describe(seek);
            seekAndPlay(*player, seek);
            advance(0.1);
            EXPECT_NEAR(player->currentSeconds(), seek.target + 0.1, 1e-6) << where;
            EXPECT_NEAR(player->pictureAtCurrentTime()->streamTime - origin, seek.target + 0.1, 1e-3) << where;
            expectHeardInStep(*player, origin, where);
        }
        player->replaceCurrentItemWithPlayerItem(nullptr);
    }
    av::AudioMixer::shared().setOutput(nullptr);
}

// A master of three picture-only variants with alternate audio: the peak bit rate cap moves
// playback to the lowest, and the sound goes on through the switch without a break, in step, and
// from where it was: of the same rendition, not read again from its start, when the variants share
// their audio group; of the lowest's own group's rendition when it has one (another playlist of the
// same sound).
TEST_F(PackagedStreamTest, AlternateAudioGoesOnThroughAVariantSwitch)
{
    av::AudioMixer::shared().setOutput(std::make_shared<SilentOutput>());
    for (const bool groupOfItsOwn : { false, true }) {
        SCOPED_TRACE(groupOfItsOwn ? "the lowest variant in a group of its own" : "one group");
        server = std::make_unique<PackagedServer>();
        if (groupOfItsOwn) {
            server->editPlaylist([](std::string text) {
                return std::regex_replace(text, std::regex("(#EXT-X-STREAM-INF:[^\n]*RESOLUTION=192x108,AUDIO=)\"group_sound\""),
                    "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"low\",NAME=\"low\",DEFAULT=YES,URI=\"stream_0.m3u8?group=low\"\n$1\"low\"");
            });
        }
        // Another stream read first measured the network: the first variant read is then the highest,
        // not the lowest that the master lists first.
        avtest::measureThroughput(loop, server->url("/plain/index.m3u8"));
        auto player = load("alt-timed-variants");
        auto item = player->currentItem();
        ASSERT_EQ(item->status(), PlayerItemStatus::ReadyToPlay) << (item->error() ? item->error()->userInfo.dump() : "");
        const auto variants = item->asset()->variants();
        ASSERT_EQ(variants.size(), 3u);
        const double origin = player->pictureAtCurrentTime()->streamTime;
        auto widthShown = [&] { return player->pictureAtCurrentTime()->segment->firstStream(av::MediaKind::Video)->width; };
        const int firstWidth = widthShown();
        ASSERT_GT(firstWidth, 192) << "the first variant read is already the lowest: there is nothing to switch down to";
        player->play();
        advance(2.5);
        expectHeardInStep(*player, origin, "before the switch");
        item->setPreferredPeakBitRate(variants.front().bandwidth);

        std::vector<int> widths;
        for (double at = 3.5; at < 19; at += 1) {
            advance(at - player->currentSeconds());
            ASSERT_NEAR(player->currentSeconds(), at, 1e-6) << "playback stalled";
            expectHeardInStep(*player, origin, "at " + std::to_string(at) + " s");
            widths.push_back(widthShown());
        }
        // The pictures went from the first variant to the lowest once, the sound never stopped.
        ASSERT_EQ(widths.back(), 192);
        const auto switched = std::find(widths.begin(), widths.end(), 192);
        EXPECT_TRUE(std::all_of(widths.begin(), switched, [&](int w) { return w == firstWidth; }));
        EXPECT_TRUE(std::all_of(switched, widths.end(), [](int w) { return w == 192; }));
        EXPECT_NE(switched, widths.begin()) << "the segments read ahead before the cap play first";
        size_t lowRenditionLoads = 0;
        std::map<std::string, int> renditionReads;
        for (const auto& request : server->requests()) {
            if (request.path == "/alt-timed-variants/stream_0.m3u8" && request.params.count("group"))
                ++lowRenditionLoads;
            else if (request.path.starts_with("/alt-timed-variants/stream_0_"))
                ++renditionReads[request.path];
        }
        EXPECT_EQ(lowRenditionLoads, groupOfItsOwn ? 1u : 0u);
        EXPECT_EQ(renditionReads.size(), 20u);
        if (!groupOfItsOwn) {
            for (const auto& [path, count] : renditionReads)
                EXPECT_EQ(count, 1) << path;
        }
        player->replaceCurrentItemWithPlayerItem(nullptr);
    }
    av::AudioMixer::shared().setOutput(nullptr);
}

// A live stream with an audio rendition (the packaged stream shown through a window of five
// segments that moves on by one every second): the sound is heard in step with the pictures while
// both playlists are reloaded, also when the rendition's window is a segment ahead of or behind
// the variant's (the two playlists are not fetched at the same instant).
TEST_F(PackagedStreamTest, AlternateAudioStaysInStepWhileALiveStreamReloads)
{
    av::AudioMixer::shared().setOutput(std::make_shared<SilentOutput>());
    // The stream time of the stream's first picture, from the stream played on demand.
    double origin = 0;
    {
        auto player = load("alt-timed-variants");
        ASSERT_TRUE(player->pictureAtCurrentTime());
        origin = player->pictureAtCurrentTime()->streamTime;
        player->replaceCurrentItemWithPlayerItem(nullptr);
    }
    for (int shift : { 0, 1, -1 }) {
        SCOPED_TRACE("the rendition's window " + std::to_string(shift) + " segments from the variant's");
        server = std::make_unique<PackagedServer>();
        int first = 1;
        server->setLiveWindow(first, 5, shift);
        auto player = load("alt-timed-variants");
        auto item = player->currentItem();
        ASSERT_EQ(item->status(), PlayerItemStatus::ReadyToPlay) << (item->error() ? item->error()->userInfo.dump() : "");
        ASSERT_TRUE(item->asset()->isLive());
        player->play();
        // The window moves a quarter of a second after each reload (the player reloads every
        // target duration from the load on), so that no reload meets a move.
        for (int second = 0; second < 8; ++second) {
            advance(0.25);
            server->setLiveWindow(++first, 5, shift);
            advance(0.25);
            expectHeardInStep(*player, origin, "after " + std::to_string(second) + ".5 s");
            advance(0.5);
        }
        size_t renditionLoads = 0;
        for (const auto& request : server->requests())
            renditionLoads += request.path == "/alt-timed-variants/stream_0.m3u8";
        EXPECT_GE(renditionLoads, 8u);
        player->replaceCurrentItemWithPlayerItem(nullptr);
    }
    av::AudioMixer::shared().setOutput(nullptr);
}

// A live rendition whose window moves on to a segment marked as a gap fails the item by name, as the
// variant's would, rather than let the pictures play on without their sound.
TEST_F(PackagedStreamTest, ALiveRenditionThatGainsAGapFailsTheItemByName)
{
    av::AudioMixer::shared().setOutput(std::make_shared<SilentOutput>());
    server = std::make_unique<PackagedServer>();
    int first = 1;
    server->setLiveWindow(first, 5, 0);
    // The server's thread reads the edit: it is set before, and the gap comes when told.
    auto gap = std::make_shared<std::atomic<bool>>(false);
    server->editPlaylist([gap](std::string text) {
        if (*gap && text.find("stream_0_") != std::string::npos)
            text.insert(text.rfind("#EXTINF"), "#EXT-X-GAP\n");
        return text;
    });
    auto player = load("alt-timed-variants");
    auto item = player->currentItem();
    ASSERT_EQ(item->status(), PlayerItemStatus::ReadyToPlay) << (item->error() ? item->error()->userInfo.dump() : "");
    player->play();
    advance(1);
    *gap = true;
    server->setLiveWindow(++first, 5, 0);
    ASSERT_TRUE(loop.runUntil([&] { return item->status() == PlayerItemStatus::Failed; }, std::chrono::seconds(60)));
    const auto& cause = item->error()->userInfo[std::string(fnd::kUnderlyingErrorKey)];
    EXPECT_EQ(cause.value("code", 0), av::kHlsErrorRendition) << cause.dump();
    EXPECT_NE(cause.dump().find("EXT-X-GAP"), std::string::npos) << cause.dump();
    EXPECT_EQ(player->rate(), 0);
    av::AudioMixer::shared().setOutput(nullptr);
}

// The 440 Hz tone in each 10 ms block of the sound the player mixes from the playhead on, fitted by
// least squares: its level, its phase on one clock for all the blocks (so that it stays put while
// the tone runs on, and moves by 2.76 rad for 10 ms skipped or heard twice), and what is left over.
struct ToneBlock {
    double amplitude = 0;
    double phase = 0;
    double residual = 0;
};

std::vector<ToneBlock> toneBlocks(const Player& player, double seconds)
{
    const ui::AudioFormat format;
    const auto channels = static_cast<size_t>(format.channels);
    const auto block = static_cast<size_t>(format.sampleRate / 100);
    const size_t count = static_cast<size_t>(std::lround(seconds * 100));
    std::vector<float> mix(count * block * channels, 0.0f);
    player.mixSound(fnd::RunLoop::main().now(), format, mix.data(), count * block);
    const double step = 2 * M_PI * 440 / format.sampleRate;
    std::vector<ToneBlock> blocks;
    for (size_t b = 0; b < count; ++b) {
        double cc = 0, ss = 0, cs = 0, xc = 0, xs = 0;
        for (size_t n = b * block; n < (b + 1) * block; ++n) {
            const double c = std::cos(step * static_cast<double>(n)), s = std::sin(step * static_cast<double>(n)), x = mix[n * channels];
            cc += c * c, ss += s * s, cs += c * s, xc += x * c, xs += x * s;
        }
        const double determinant = cc * ss - cs * cs;
        const double a = (xc * ss - xs * cs) / determinant, bs = (xs * cc - xc * cs) / determinant;
        double left = 0;
        for (size_t n = b * block; n < (b + 1) * block; ++n) {
            const double fitted = a * std::cos(step * static_cast<double>(n)) + bs * std::sin(step * static_cast<double>(n));
            left += (mix[n * channels] - fitted) * (mix[n * channels] - fitted);
        }
        blocks.push_back({ std::hypot(a, bs), std::atan2(bs, a), std::sqrt(left / static_cast<double>(block)) });
    }
    return blocks;
}

// The tone (a quarter of full scale) is heard in every 10 ms block of the next `seconds`, its phase
// running on from the first block's: no silence, no sound skipped or heard twice.
void expectToneRunsOn(const Player& player, double seconds, const std::string& where)
{
    SCOPED_TRACE(where);
    ASSERT_TRUE(player.isPlayheadMoving());
    const auto blocks = toneBlocks(player, seconds);
    ASSERT_FALSE(blocks.empty());
    int faults = 0;
    for (size_t b = 0; b < blocks.size() && faults < 3; ++b) {
        const double drift = std::remainder(blocks[b].phase - blocks.front().phase, 2 * M_PI);
        const bool good = std::abs(blocks[b].amplitude - 0.25) < 0.03 && std::abs(drift) < 0.15 && blocks[b].residual < 0.02;
        if (!good)
            ++faults;
        EXPECT_TRUE(good) << "the block " << static_cast<double>(b) / 100 << " s after the playhead (" << player.currentSeconds() + static_cast<double>(b) / 100
                          << " s): level " << blocks[b].amplitude << ", phase moved " << drift << " rad, left over " << blocks[b].residual;
    }
}

// The sound muxed with the pictures runs on across the segments' boundaries without a break or a
// repeat: from the start, after seeks forward and back (playing and paused), in transport stream
// and fragmented MP4 segments whose AAC frames straddle the boundaries.
TEST_F(PackagedStreamTest, MuxedSoundRunsOnAcrossSegmentBoundaries)
{
    av::AudioMixer::shared().setOutput(std::make_shared<SilentOutput>());
    for (const std::string stream : { "muxed-aac-ts", "muxed-aac-fmp4" }) {
        SCOPED_TRACE(stream);
        auto player = load(stream);
        auto item = player->currentItem();
        ASSERT_EQ(item->status(), PlayerItemStatus::ReadyToPlay) << (item->error() ? item->error()->userInfo.dump() : "");
        player->play();
        advance(0.3);
        expectToneRunsOn(*player, 3.4, "from 0.3 s");
        for (const Seek& seek : { Seek { 4.47, false }, Seek { 1.23, true }, Seek { 5.9, true } }) {
            seekAndPlay(*player, seek);
            advance(0.05);
            expectToneRunsOn(*player, std::min(2.5, item->duration().seconds() - player->currentSeconds() - 0.05), describe(seek));
        }
        player->replaceCurrentItemWithPlayerItem(nullptr);
    }
    av::AudioMixer::shared().setOutput(nullptr);
}

// Through a switch between muxed variants (the peak bit rate cap moves playback from the highest to
// the lowest), the sound runs on across every boundary, the one between the two variants too.
TEST_F(PackagedStreamTest, MuxedSoundRunsOnThroughAVariantSwitch)
{
    av::AudioMixer::shared().setOutput(std::make_shared<SilentOutput>());
    avtest::measureThroughput(loop, server->url("/plain/index.m3u8"));
    auto player = load("muxed-aac-variants");
    auto item = player->currentItem();
    ASSERT_EQ(item->status(), PlayerItemStatus::ReadyToPlay) << (item->error() ? item->error()->userInfo.dump() : "");
    const auto variants = item->asset()->variants();
    ASSERT_EQ(variants.size(), 3u);
    auto widthShown = [&] { return player->pictureAtCurrentTime()->segment->firstStream(av::MediaKind::Video)->width; };
    const int firstWidth = widthShown();
    ASSERT_GT(firstWidth, 192) << "the first variant read is already the lowest: there is nothing to switch down to";
    player->play();
    advance(0.5);
    item->setPreferredPeakBitRate(variants.front().bandwidth);
    std::vector<int> widths;
    // Windows of a second, each across one boundary.
    for (double at = 0.5; at < 19; at += 1) {
        advance(at - player->currentSeconds());
        ASSERT_NEAR(player->currentSeconds(), at, 1e-6) << "playback stalled";
        widths.push_back(widthShown());
        expectToneRunsOn(*player, 1, "at " + std::to_string(at) + " s");
    }
    EXPECT_EQ(widths.front(), firstWidth);
    EXPECT_EQ(widths.back(), 192) << "no switch";
    player->replaceCurrentItemWithPlayerItem(nullptr);
    av::AudioMixer::shared().setOutput(nullptr);
}

} // namespace
