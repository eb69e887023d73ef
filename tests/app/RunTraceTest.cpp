/*
 * Checks the run trace by causing screen events, log lines, notifications, SDK calls, HTTP
 * exchanges and telemetry posts and comparing the resulting JSON lines as exact text. The sources
 * are not handed the trace: between start and stop it picks up what they emit, while record adds
 * an entry directly. Times are milliseconds on the manual run loop's clock, counted from start,
 * which makes them repeatable. The lines are read back from a file in one test and from the
 * entries in memory in the HTTP and telemetry tests.
 */
#include "app/RunTrace.h"

#include "config/CRVNEnvironment.h"
#include "platform/foundation/UserDefaults.h"
#include "tracking/QMTAppEvent.h"
#include "tracking/QMTelemetryTracker.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TraceEvents.h"
#include "platform/net/HttpSession.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "support/TestEnvironment.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using quillmere::RunTrace;

// A file that cannot be opened gives an empty list, so a missing trace shows up as a failed
// comparison.
std::vector<std::string> linesOf(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TEST(RunTraceTest, WritesEveryKindOfEventAsAJsonLineStampedOnTheRunLoopsClock)
{
    fnd::testing::ManualRunLoop loop;
    loop.runFor(5.0); // the trace counts from its own start
    auto path = qmtest::dataDirectory() / "trace.jsonl";
    auto trace = RunTrace::toFile(path);
    ASSERT_TRUE(trace.ok()) << trace.error().localizedDescription();
    trace.value()->start();

    fnd::emitTraceEvent("present", { { "presenter", "A" }, { "controller", "B" }, { "animated", true } });
    loop.runFor(0.25);
    fnd::logMessage("hello");
    fnd::NotificationCenter::defaultCenter().postNotificationName("SomethingHappened");
    sdk::SdkCallRecorder::shared().record("audienceMeasurement", "start", { { "c2", "123" } });
    trace.value()->record("exit", { { "status", 0 } });
    // The file is read while the trace object is still alive, so its lines must have been written
    // out by the time stop returns.
    trace.value()->stop();
    fnd::logMessage("after the trace stopped");

    // The time and the event name come first and the other fields follow in alphabetical order,
    // whatever order they were given in: presenter, controller, animated becomes animated,
    // controller, presenter. The run of 0.25 s gives 250, and the 5 s before start do not count.
    EXPECT_EQ(linesOf(path), (std::vector<std::string> {
                                 R"({"t":0,"event":"present","animated":true,"controller":"B","presenter":"A"})",
                                 R"({"t":250,"event":"log","text":"hello"})",
                                 R"({"t":250,"event":"notification","name":"SomethingHappened"})",
                                 R"({"t":250,"event":"sdk","arguments":{"c2":"123"},"call":"start","service":"audienceMeasurement"})",
                                 R"({"t":250,"event":"exit","status":0})",
                             }));
    EXPECT_EQ(trace.value()->size(), 5u);
}

TEST(RunTraceTest, HttpExchangesAreTracedWithTheirStatusAndWithoutSecrets)
{
    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
    server.reply("GET", "/feeds", qmtest::TestHttpReply::json({ { "ok", true } }));
    server.reply("POST", "/authorize", qmtest::TestHttpReply::text("no", "text/plain", 403));
    RunTrace trace;
    trace.start();

    net::HttpSession session(server.baseURL());
    bool done = false;
    (void)session.get("/feeds", { { "ak", "s3cret" }, { "brand", "002" } }, [&](net::HttpReply) { done = true; });
    ASSERT_TRUE(loop.runUntil([&] { return done; }));
    done = false;
    (void)session.post("/authorize?token=t0k&pbs=p", nullptr, [&](net::HttpReply) { done = true; });
    ASSERT_TRUE(loop.runUntil([&] { return done; }));
    // Nothing listens on port 1 of this machine: no response at all.
    net::HttpSession closed("http://127.0.0.1:1");
    done = false;
    (void)closed.get("/x", nullptr, [&](net::HttpReply) { done = true; });
    ASSERT_TRUE(loop.runUntil([&] { return done; }));
    // A download whose body stops coming after a 200 status line: the failure is in the trace.
    auto trickled = qmtest::TestHttpReply::text(std::string(1000, 'x'), "image/jpeg");
    // 1000 bytes at 50 ms each would take 50 s, far beyond the deadline of 1.5 s set below, so the
    // body is cut off after the status has arrived.
    trickled.tricklePerByte = std::chrono::milliseconds(50);
    server.reply("GET", "/slow.jpg", trickled);
    net::HttpSession images;
    images.setDownloadDeadline(std::chrono::milliseconds(1500)); // long enough for the headers on a busy machine
    done = false;
    (void)images.download(server.url("/slow.jpg"), nullptr, [&](net::DownloadResult) { done = true; });
    ASSERT_TRUE(loop.runUntil([&] { return done; }));

    std::vector<std::string> http;
    for (const auto& entry : trace.entries()) {
        if (entry.event == "http")
            http.push_back(entry.line);
    }
    // The values of ak, token and pbs are masked whether they came as parameters or inside the
    // path, and brand stays readable. A 403 is a completed exchange and has no error field;
    // without a response the status is a word instead of a number; the broken download carries
    // both 200 and an error. Time and duration are 0 because waiting for the server does not move
    // the trace's clock.
    EXPECT_EQ(http, (std::vector<std::string> {
                        R"({"t":0,"event":"http","duration":0,"method":"GET","status":200,"url":")" + server.url("/feeds?ak=REDACTED&brand=002") + "\"}",
                        R"({"t":0,"event":"http","duration":0,"method":"POST","status":403,"url":")" + server.url("/authorize?token=REDACTED&pbs=REDACTED") + "\"}",
                        R"({"t":0,"event":"http","duration":0,"error":"Could not connect to the server.","method":"GET","status":"no-response","url":"http://127.0.0.1:1/x"})",
                        R"({"t":0,"event":"http","duration":0,"error":"The request timed out.","method":"GET","status":200,"url":")" + server.url("/slow.jpg") + "\"}",
                    }));
}

TEST(RunTraceTest, AFileThatCannotBeWrittenIsAnError)
{
    // The failure comes on creation, before any start, because the parent folder does not exist
    // and is not created.
    auto trace = RunTrace::toFile(qmtest::dataDirectory() / "missing-folder" / "trace.jsonl");
    ASSERT_FALSE(trace.ok());
    EXPECT_NE(trace.error().localizedDescription().find("missing-folder"), std::string::npos);
}

TEST(RunTraceTest, TelemetryPostsAreTracedWithTheNumberOfEventsTheyCarry)
{
    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
    server.reply("POST", "/events", qmtest::TestHttpReply::json(nlohmann::json::object()));
    CRVNEnvironmentTelemetry telemetry(nlohmann::json { { "analyticsInfo",
        { { "telemetry", { { "endpoint", server.url("/events") }, { "datamodel_version", "2.3" }, { "app_environment", "qa" } } } } } });
    QMTelemetryTracker tracker(telemetry, fnd::UserDefaults::standardUserDefaults());
    RunTrace trace;
    trace.start();

    tracker.trackAppEventWithCode(QMTAppEventCodeAppLaunched, { { "description", "cold" } });
    tracker.setTelemetryStatus(QMTelemetryStatusEnabled);
    // Moves the manual clock by a whole delivery interval, 10 s as the 10000 expected below shows,
    // so a changed interval needs a changed line there. The exchange itself is completed by
    // runUntilIdle.
    loop.runFor(QMTelemetryTracker::kDeliveryInterval);
    ASSERT_TRUE(loop.runUntilIdle());
    ASSERT_EQ(server.requestCount(), 1u);

    std::vector<std::string> posts;
    for (const auto& entry : trace.entries()) {
        if (entry.event == "telemetry-post")
            posts.push_back(entry.line);
    }
    // The expected count is taken from the body the server received, so it still holds if the
    // tracker posts more than the one event tracked here.
    auto posted = nlohmann::json::parse(server.requests()[0].body);
    EXPECT_EQ(posts, (std::vector<std::string> { R"({"t":10000,"event":"telemetry-post","delivered":true,"events":)" + std::to_string(posted.size()) + "}" }));
}
