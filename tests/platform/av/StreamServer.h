// The local services' HLS streams served by a test of its own (cpp-httplib on 127.0.0.1), with paths
// that can be held back or failed: what the AV engine's tests play.
#pragma once

#include "platform/av/Player.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/RunLoop.h"
#include "support/TestHttpServer.h"
#include "tools/local_services/HlsStreams.h"
#include "tools/local_services/SampleCatalogue.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace avtest {

// The local services' streams on a server of the test's own, which can hold back a path until
// released, or fail it.
class StreamServer {
public:
    StreamServer()
    {
        auto catalogue = qmlocal::SampleCatalogue::load(qmlocal::SampleCatalogue::defaultDirectory(),
            qmlocal::CatalogueOrigins { m_server.baseURL(), m_server.baseURL(), m_server.baseURL() });
        EXPECT_TRUE(catalogue.ok());
        m_catalogue = std::make_unique<qmlocal::SampleCatalogue>(std::move(catalogue).value());
        m_streams = std::make_unique<qmlocal::HlsStreams>(*m_catalogue);
        m_server.setFallback([this](const qmtest::TestHttpRequest& request) { return answer(request); });
    }
    ~StreamServer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_held.clear();
            m_stopping = true;
        }
        m_released.notify_all();
        m_server.stop();
    }

    std::string url(std::string_view pathAndQuery) const { return m_server.url(pathAndQuery); }
    void hold(const std::string& path)
    {
        std::lock_guard lock(m_mutex);
        m_held.insert(path);
    }
    void release(const std::string& path)
    {
        {
            std::lock_guard lock(m_mutex);
            m_held.erase(path);
        }
        m_released.notify_all();
    }
    void fail(const std::string& path)
    {
        std::lock_guard lock(m_mutex);
        m_failing.insert(path);
    }
    // Answers the path with this playlist from now on (the test's own live windows).
    void setPlaylist(const std::string& path, std::string text)
    {
        setReply(path, qmtest::TestHttpReply::text(std::move(text), "application/vnd.apple.mpegurl"));
    }
    // Answers the path with this reply from now on.
    void setReply(const std::string& path, qmtest::TestHttpReply reply)
    {
        std::lock_guard lock(m_mutex);
        m_replies[path] = std::move(reply);
    }
    size_t endlessBytesSent() const { return m_server.endlessBytesSent(); }
    bool isHolding(const std::string& path) const
    {
        std::lock_guard lock(m_mutex);
        return m_holding.count(path) > 0;
    }
    qmlocal::HlsStreams& streams() { return *m_streams; }
    std::vector<std::string> paths() const
    {
        std::vector<std::string> paths;
        for (const auto& request : m_server.requests())
            paths.push_back(request.path);
        return paths;
    }

private:
    qmtest::TestHttpReply answer(const qmtest::TestHttpRequest& request)
    {
        {
            std::unique_lock lock(m_mutex);
            if (m_held.count(request.path)) {
                m_holding.insert(request.path);
                fnd::RunLoop::main().post([] {}); // wakes a loop waiting for this
                m_released.wait(lock, [&] { return !m_held.count(request.path) || m_stopping; });
                m_holding.erase(request.path);
            }
            if (m_failing.count(request.path))
                return qmtest::TestHttpReply::text("failed", "text/plain", 500);
            if (auto own = m_replies.find(request.path); own != m_replies.end())
                return own->second;
        }
        static const std::regex master(R"(/streams/([^/]+)\.m3u8)");
        static const std::regex media(R"(/streams/([^/]+)/(\d+)\.m3u8)");
        static const std::regex segment(R"(/streams/([^/]+)/(\d+)/(\d+)\.ts)");
        static const std::regex adMedia(R"(/ads/([^/]+)\.m3u8)");
        static const std::regex adSegment(R"(/ads/([^/]+)/(\d+)\.ts)");
        static const std::regex previewClip(R"(/clips/([^/]+)\.(ts|mp4))");
        static const std::regex initialisation(R"(/streams/([^/]+)/(\d+)/init\.mp4)");
        static const std::regex fragment(R"(/streams/([^/]+)/(\d+)/(\d+)\.m4s)");
        auto param = [&](const char* name) {
            auto found = request.params.find(name);
            return found == request.params.end() ? std::string() : found->second;
        };
        std::smatch m;
        std::optional<std::string> playlist;
        if (std::regex_match(request.path, m, master))
            playlist = m_streams->masterPlaylist(m[1].str(), param("pbs"));
        else if (std::regex_match(request.path, m, media))
            playlist = m_streams->mediaPlaylist(m[1].str(), std::stoll(m[2].str()), param("pbs"));
        else if (std::regex_match(request.path, m, adMedia))
            playlist = m_streams->adPlaylist(m[1].str());
        if (playlist)
            return qmtest::TestHttpReply::text(*playlist, "application/vnd.apple.mpegurl");
        fnd::Result<qmlocal::SegmentBytes> bytes = fnd::Error("test", 404);
        if (std::regex_match(request.path, m, segment))
            bytes = m_streams->segment(m[1].str(), std::stoll(m[2].str()), std::stoll(m[3].str()));
        else if (std::regex_match(request.path, m, adSegment))
            bytes = m_streams->adSegment(m[1].str(), std::stoll(m[2].str()));
        else if (std::regex_match(request.path, m, previewClip))
            bytes = m_streams->previewClip(m[1].str(), m[2].str() == "mp4" ? qmlocal::SegmentContainer::MP4 : qmlocal::SegmentContainer::TransportStream);
        else if (std::regex_match(request.path, m, initialisation))
            bytes = m_streams->initialisationSection(m[1].str(), std::stoll(m[2].str()));
        else if (std::regex_match(request.path, m, fragment))
            bytes = m_streams->fragmentedSegment(m[1].str(), std::stoll(m[2].str()), std::stoll(m[3].str()));
        if (bytes.ok() && bytes.value())
            return qmtest::TestHttpReply::text(*bytes.value(), request.path.ends_with(".ts") ? "video/mp2t" : "video/mp4");
        return qmtest::TestHttpReply::text("not found", "text/plain", 404);
    }

    qmtest::TestHttpServer m_server;
    std::unique_ptr<qmlocal::SampleCatalogue> m_catalogue;
    std::unique_ptr<qmlocal::HlsStreams> m_streams;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    std::set<std::string> m_held;
    std::set<std::string> m_holding;
    std::set<std::string> m_failing;
    std::map<std::string, qmtest::TestHttpReply> m_replies;
    bool m_stopping = false;
};

// Moves the clock on, waiting for the reads under way at each instant as a virtual-time run does (each
// wait at most `readBudget` of real time).
inline void advanceClock(fnd::testing::ManualRunLoop& loop, double seconds, fnd::Duration readBudget = std::chrono::seconds(20))
{
    bool reached = false;
    auto marker = loop.loop().postAfter(fnd::fromSeconds(seconds), [&] { reached = true; });
    EXPECT_TRUE(loop.loop().runUntil([&] { return reached; }, std::chrono::hours(1), readBudget));
}

// Reads the first segment of the stream at the URL (an ad clip, say) with a player of its own, as the
// application reads its clips and ads before a video: the process then has a throughput estimate,
// and an item's first variant is the highest that the local network (fast) carries within its peak.
inline void measureThroughput(fnd::testing::ManualRunLoop& loop, const std::string& url)
{
    auto player = av::Player::playerWithPlayerItem(av::PlayerItem::playerItemWithAsset(av::URLAsset::assetWithURL(url)));
    EXPECT_TRUE(loop.runUntil([] { return av::Player::lastThroughputEstimate().has_value(); }));
    EXPECT_TRUE(loop.runUntilIdle());
}

} // namespace avtest
