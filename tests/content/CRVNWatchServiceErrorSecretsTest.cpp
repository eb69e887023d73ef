/*
 * Drives the watch service through ten failing requests against a local HTTP server and checks
 * that the session planted in the replies is missing from the error events while the rest of the
 * reply still shows. A table row couples a canned reply with the request that fetches it, the
 * expected error code and a fragment the report must keep. Reports pile up in the shared telemetry
 * tracker as the rows run; at the end the tracker is pointed at a second local server, flushed,
 * and the posted bodies are searched too. The fixture therefore saves and restores the tracker's
 * status.
 */
#include "WatchServiceTestSupport.h"

#include "config/CRVNEnvironment.h"
#include "tracking/QMTelemetryTrackerTesting.h"

#include <gtest/gtest.h>

#include <functional>

namespace errorsecrets {

using nlohmann::json;

// The viewer's playback session as the delivery service writes it into a live play URL's query
// (the whole query is the session), and the part of it a test searches for.
constexpr const char* kSessionQuery = "cid=QMLIVE01&exp=1768480000&rn=2&sig=qmsession-5ecr3t";
// The value of "sig" at the end of kSessionQuery. Change the two together: a text that no reply
// holds would let the searches for it pass without proving anything.
constexpr const char* kSessionValue = "qmsession-5ecr3t";

std::string liveURL() { return std::string("https://cdn.example/live/QMLIVE01.m3u8?") + kSessionQuery; }

// The URL ends up at channels.channel[0].assets.asset[0].value; json::array keeps both inner
// levels lists although they have one element.
json playManifestReply(const std::string& url)
{
    return { { "channels", { { "channel", json::array({ { { "assets", { { "asset", json::array({ { { "value", url } } }) } } } } }) } } } };
}

// Callers store this object under an "errors" key of their own, so the message lies at
// errors.errors[0].message.
json refusalErrors() { return { { "errors", json::array({ { { "code", 5 }, { "message", "not entitled" } } }) } }; }

// A request of the video platform client; `done` is called once whatever the outcome.
using Request = std::function<void(CRVNWatchService&, const std::function<void()>& done)>;

Request livePlayManifest()
{
    // `done` is captured by copy because the caller passes a temporary std::function that is gone
    // once the request has started, while the answer arrives later from the event loop. An
    // unexpected success ends the wait as well instead of running it out.
    return [](CRVNWatchService& service, const std::function<void()>& done) {
        service.requestEntitlementPlaymanifestAPIAuthorizationForLiveWithToken("tok", "10001", "u-1234", "5",
            [done](const std::string&) { done(); }, [done](const fnd::Error&) { done(); });
    };
}

Request onDemandPlayManifest()
{
    return [](CRVNWatchService& service, const std::function<void()>& done) {
        service.requestEntitlementPlaymanifestAPIAuthorizationForVideoId("QZVT1001", "episode", "tok", "10001", "u-1234", "5",
            [done](const std::string&) { done(); }, [done](const fnd::Error&) { done(); });
    };
}

Request authorize()
{
    return [](CRVNWatchService& service, const std::function<void()>& done) {
        service.requestEntitlementAuthorizeAPIAuthorizationForVideoId("QZVT1001", "episode", "tok", "10001", "u-1234", "5",
            [done](const std::string&) { done(); }, [done](const fnd::Error&) { done(); });
    };
}

Request assetInformation()
{
    return [](CRVNWatchService& service, const std::function<void()>& done) {
        // The session goes out with the request here and comes back in the canned reply, so the
        // report is checked against both ways in.
        service.requestAssetInfoForAssetId("A1", kSessionQuery, [done](const json&) { done(); },
            [done](const std::optional<fnd::Error>&) { done(); });
    };
}

Request videoInformation()
{
    return [](CRVNWatchService& service, const std::function<void()>& done) {
        service.requestVideoInfoForVideoId("QZVT1001", [done](const json&) { done(); }, [done](const fnd::Error&) { done(); });
    };
}

Request liveChannel()
{
    return [](CRVNWatchService& service, const std::function<void()>& done) {
        service.requestChannelOnSuccess([done](const json&) { done(); }, [done](const fnd::Error&) { done(); });
    };
}

} // namespace errorsecrets

// Every refusal of the video platform whose reply holds the viewer's session, reported as an error
// event, against a local server; then the whole queue posted to a local telemetry service.
class CRVNWatchServiceErrorSecretsTest : public WatchServiceTest {
protected:
    void SetUp() override
    {
        WatchServiceTest::SetUp();
        m_status = QMTelemetryTracker::sharedManager().telemetryStatus();
    }

    // Undoes what postEveryQueuedEvent does to the shared tracker, whose endpoint would otherwise
    // still name a server destroyed when that method returned.
    void TearDown() override
    {
        QMTelemetryTracker::sharedManager().setTelemetryStatus(m_status);
        resetSharedTelemetryTrackerForTesting(CRVNEnvironment::sharedEnvironment().telemetry());
        WatchServiceTest::TearDown();
    }

    // Every event the shared tracker holds, posted to a local telemetry service: the bodies posted.
    std::vector<std::string> postEveryQueuedEvent()
    {
        qmtest::TestHttpServer telemetry;
        telemetry.reply("POST", "/events", qmtest::TestHttpReply::json(nlohmann::json::object()));
        auto& tracker = QMTelemetryTracker::sharedManager();
        // Redirects the tracker to the local server. The test depends on the queue outliving this
        // reset, since the events to post were gathered before it.
        resetSharedTelemetryTrackerForTesting(CRVNEnvironmentTelemetry(nlohmann::json { { "analyticsInfo",
            { { "telemetry", { { "endpoint", telemetry.url("/events") }, { "datamodel_version", "2.3" }, { "app_environment", "qa" } } } } } }));
        tracker.setTelemetryStatus(QMTelemetryStatusEnabled);
        tracker.sendPendingAppEvents();
        // This wait ends at the first post; running on until idle lets further posts arrive before
        // the bodies are copied out of the server, which ends with this method.
        EXPECT_TRUE(loop.runUntil([&] { return telemetry.requestCount() > 0; })) << "nothing was posted";
        loop.runUntilIdle();
        std::vector<std::string> bodies;
        for (const auto& post : telemetry.requests())
            bodies.push_back(post.body);
        return bodies;
    }

private:
    int64_t m_status = QMTelemetryStatusUndecided;
};

TEST_F(CRVNWatchServiceErrorSecretsTest, NoRefusalSendsTheViewersSessionToTelemetry)
{
    using namespace errorsecrets;
    const std::string playManifest = std::string(kEntitlementPath) + "/playmanifest";
    const std::string authorizePath = std::string(kEntitlementPath) + "/authorize";
    const std::string videoPath = "/vp2/ws/s/contents/2015/videos/json/002/" + configuration().device() + "/lf,sf,es,mp/-1/-1/QZVT1001/-1/-1";
    const std::string channelPath = "/vp2/ws/s/contents/2016/channels/json/002/" + configuration().device() + "/json";
    // A manifest holding a play URL and a refusal at once: this is what carries the session into a
    // reply that gets reported.
    auto refusedLive = playManifestReply(liveURL());
    refusedLive["entitlement"] = { { "errors", refusalErrors() } };
    auto refusedOnDemand = playManifestReply("https://cdn.example/vod/QZVT1001.m3u8?" + std::string(kSessionQuery));
    refusedOnDemand["entitlement"] = { { "errors", refusalErrors() } };
    json refusedAuthorize { { "errors", refusalErrors() }, { "uplynkData", { { "sessionKey", kSessionQuery } } } };
    // The channel and the video below are served with 503 and 502, so the request fails by its
    // status and not by anything in these bodies.
    json channel { { "channels", { { "channel", { { "@id", "QMLIVE01" }, { "assets", { { "asset", { { "$", liveURL() } } } } } } } } } };
    json video { { "videos", { { "@count", 1 }, { "video", { { "@id", "QZVT1001" }, { "assets", { { "asset", { { "$", liveURL() } } } } } } } } } };
    // The asset information service echoing the session it was asked with.
    json refusedAsset { { "error", 1 }, { "msg", "unknown session" }, { "pbs", kSessionQuery } };

    struct Case {
        const char* name;
        std::string method;
        std::string path;
        qmtest::TestHttpReply reply;
        Request request;
        // Ends in the HTTP status when the reply came with an error status, and in 603 when only
        // the body was refused: the same refusedLive gives 000-0700-403 with status 403 and
        // 000-0700-603 without it.
        std::string errorCode;
        // What the reported reply still shows, the secret replaced.
        std::string reported;
    };
    // The closing quote in the first row's fragment proves that the whole query was replaced, with
    // nothing left after REDACTED. The list row has the URL outside its usual nesting, so
    // redaction may not rely on the shape of the document, and the "not entitled" row shows that
    // harmless text survives.
    const Case cases[] = {
        { "live play manifest refused, with its play URL", "POST", playManifest, qmtest::TestHttpReply::json(refusedLive),
            livePlayManifest(), "000-0700-603", "QMLIVE01.m3u8?REDACTED\"" },
        { "live play manifest answered with an error status", "POST", playManifest, qmtest::TestHttpReply::json(refusedLive, 403),
            livePlayManifest(), "000-0700-403", "not entitled" },
        { "live play manifest that is a list", "POST", playManifest,
            qmtest::TestHttpReply::json(json::array({ { { "value", liveURL() } } })), livePlayManifest(), "000-0700-603", "?REDACTED" },
        { "on-demand play manifest refused", "POST", playManifest, qmtest::TestHttpReply::json(refusedOnDemand),
            onDemandPlayManifest(), "000-0700-603", "QZVT1001.m3u8?REDACTED" },
        { "authorize refused, with a session key", "POST", authorizePath, qmtest::TestHttpReply::json(refusedAuthorize),
            authorize(), "000-0701-603", "\"sessionKey\":\"REDACTED\"" },
        { "authorize answered with an error status", "POST", authorizePath, qmtest::TestHttpReply::json(refusedAuthorize, 500),
            authorize(), "000-0701-500", "\"sessionKey\":\"REDACTED\"" },
        { "authorize with an empty session key and a play URL", "POST", authorizePath,
            qmtest::TestHttpReply::json({ { "uplynkData", { { "sessionKey", "" }, { "playURL", liveURL() } } } }), authorize(),
            "000-1701-603", "?REDACTED" },
        { "asset information refused", "GET", "/player/assetinfo/A1.json", qmtest::TestHttpReply::json(refusedAsset),
            assetInformation(), "000-0316-603", "\"pbs\":\"REDACTED\"" },
        { "video information answered with an error status", "GET", videoPath, qmtest::TestHttpReply::json(video, 502),
            videoInformation(), "000-0316-502", "QMLIVE01.m3u8?REDACTED" },
        { "live channel answered with an error status", "GET", channelPath, qmtest::TestHttpReply::json(channel, 503),
            liveChannel(), "000-1301-503", "QMLIVE01.m3u8?REDACTED" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must precede the request. Several rows share a path, and the reply set last is the one
        // that has to be served.
        server.reply(c.method, c.path, c.reply);
        int calls = 0;
        c.request(service(), [&calls] { ++calls; });
        ASSERT_TRUE(loop.runUntil([&] { return calls > 0; })) << "no callback was called";
        loop.runUntilIdle();
        auto reports = errorEvents();
        ASSERT_FALSE(reports.empty());
        // Reports of earlier rows are still in the queue, so the newest one belongs to this row.
        const auto& report = reports.back();
        EXPECT_EQ(report.at("error_code"), c.errorCode);
        ASSERT_TRUE(report.contains("api_response")) << report.dump();
        // get_ref throws unless the value is a string, so this also pins that the reply is
        // reported as text and not as nested JSON.
        const auto& reply = report.at("api_response").get_ref<const std::string&>();
        // The two searches need each other: an empty reply would pass the second alone. The second
        // covers the dump of the whole event, so the session is also caught in a URL or message.
        EXPECT_NE(reply.find(c.reported), std::string::npos) << reply;
        EXPECT_EQ(report.dump().find(kSessionValue), std::string::npos) << "the session in the error event";
    }

    // What is queued is what goes on the wire: every event, posted, holds no session.
    auto bodies = postEveryQueuedEvent();
    ASSERT_FALSE(bodies.empty());
    size_t errorEventsPosted = 0;
    for (const auto& body : bodies) {
        EXPECT_EQ(body.find(kSessionValue), std::string::npos) << "the session in a post";
        // A body is a list of events; contains() yields a bool, which adds 1 for an error event
        // and 0 for another kind.
        for (const auto& event : json::parse(body))
            errorEventsPosted += event.contains("error_event");
    }
    // With ten rows at least ten error events must have been posted. Fewer would mean that some
    // reports escaped the search above.
    EXPECT_GE(errorEventsPosted, std::size(cases));
}
