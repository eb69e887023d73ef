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
#include "support/TestEnvironment.h"
#include "support/TestHttpServer.h"
#include "tools/local_services/HlsPackager.h"
#include "StreamServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <set>

namespace {

using av::Player;
using av::PlayerItem;
using av::PlayerItemStatus;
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
    std::vector<qmtest::TestHttpRequest> requests() const { return m_server.requests(); }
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
        if (file.extension() == ".m3u8")
            return qmtest::TestHttpReply::text(m_edit ? m_edit(body) : body, "application/vnd.apple.mpegurl");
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

    qmtest::TestHttpServer m_server;
    std::atomic<bool> m_ignoresRanges = false;
    std::atomic<bool> m_shortens = false;
    std::atomic<Key> m_key = Key::Served;
    std::function<std::string(std::string)> m_edit;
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
        // so each segment decrypted as the player does is compared with the same stream packaged
        // in the clear.
        if (c.stream.starts_with("aes")) {
            auto playlist = av::HlsPlaylist::parse(server->playlistText(c.stream), server->url("/" + c.stream + "/index.m3u8"));
            ASSERT_TRUE(playlist.ok());
            for (const auto& segment : playlist.value().segments()) {
                ASSERT_TRUE(segment.key);
                const auto key = qmlocal::hlsPackagerKey(std::stoi(segment.key->uri.substr(segment.key->uri.rfind('k') + 1)));
                const std::string file = segment.uri.substr(segment.uri.rfind('/') + 1);
                auto plain = av::decryptAES128(readWhole(packaged(c.stream) / file), key, segment.iv());
                ASSERT_TRUE(plain.ok()) << file;
                EXPECT_TRUE(plain.value() == readWhole(packaged("plain") / file)) << file;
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
        if (c.name == "SAMPLE-AES") {
            EXPECT_NE(error.localizedDescription().find("SAMPLE-AES"), std::string::npos) << error.localizedDescription();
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

} // namespace
