/*
 * Runs the telemetry tracker against a local HTTP server under a manually driven clock, and checks
 * what it queues, stores, posts and keeps. Tests track events, set the telemetry status, advance
 * the run loop by delivery intervals, then compare the queue with the request bodies the server
 * recorded. Stored state lives in the user defaults and in a journal file, so a restart is
 * simulated by dropping the tracker and building another over freshly read defaults. Events are
 * compared mostly by id, which shows that the same events, not rebuilt ones, survive failures and
 * restarts.
 */
#include "TelemetryTestSupport.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestHttpServer.h"
#include "tracking/QMTAppEvent.h"
#include "tracking/QMTDeviceEvent.h"
#include "tracking/QMTMVPDAuthEvent.h"
#include "tracking/QMTPageEvent.h"
#include "tracking/QMTSessionEvent.h"
#include "tracking/QMTelemetryTracker.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// Gives each test an empty stored queue, a server that accepts posts, and a tracker whose
// telemetry status has not been set. A test that expects a post has to enable the status itself.
class QMTelemetryTrackerTest : public TelemetryEventTest {
protected:
    void SetUp() override
    {
        // The stored queue and the journal have to be cleared before launch(), because a new
        // tracker reads back what an earlier test left there. The reply is also registered first,
        // so that no post meets an unknown route.
        TelemetryEventTest::SetUp();
        CRVNAuth::sharedAuth().setTokenExpirationDate(std::nullopt);
        auto& defaults = fnd::UserDefaults::standardUserDefaults();
        defaults.removeObjectForKey(QMTelemetryTracker::kAppEventsQueueKey);
        defaults.synchronize();
        std::filesystem::remove(QMTelemetryTracker::appEventsJournalPath());
        server.reply("POST", "/events", qmtest::TestHttpReply::json(nlohmann::json::object()));
        launch();
    }

    void TearDown() override
    {
        // The tracker goes before the defaults it was built with are reset.
        tracker.reset();
        fnd::UserDefaults::resetForTesting();
    }

    // Points the tracker at this fixture's own server. The version and environment have the same
    // values as the recording source in the base fixture.
    CRVNEnvironmentTelemetry telemetry() const
    {
        return CRVNEnvironmentTelemetry(nlohmann::json { { "analyticsInfo",
            { { "telemetry", { { "endpoint", server.url("/events") }, { "datamodel_version", "2.3" }, { "app_environment", "qa" } } } } } });
    }

    // A new launch of the application: the old tracker is gone and the defaults are read afresh.
    void launch()
    {
        // The old tracker is destroyed before the defaults are reset, and the new one is given the
        // instance that exists after the reset. What the new queue holds therefore comes from
        // storage, not from memory.
        tracker.reset();
        fnd::UserDefaults::resetForTesting();
        tracker = std::make_unique<QMTelemetryTracker>(telemetry(), fnd::UserDefaults::standardUserDefaults());
    }

    // One timer tick, and the replies of the posts it made.
    void tick()
    {
        // runFor fires the timer and runUntilIdle then lets the replies arrive. Tests that need to
        // look at a post still in flight call runFor alone. A failed ASSERT here leaves only
        // tick(), not the calling test.
        loop.runFor(QMTelemetryTracker::kDeliveryInterval);
        ASSERT_TRUE(loop.runUntilIdle());
    }

    // The list grows over the whole test and is not cleared by launch(), so indexes and counts
    // include posts made by earlier trackers.
    std::vector<qmtest::TestHttpRequest> posts() const { return server.requests(); }

    static std::vector<std::string> ids(const std::vector<std::shared_ptr<QMTEvent>>& events)
    {
        std::vector<std::string> result;
        for (const auto& event : events)
            result.push_back(event->event_id());
        return result;
    }

    // Each array element is an object whose key names the kind of event and whose value is the
    // event itself. For {"app_event": {"event_id": "x"}} the first entry's value is taken and "x"
    // is returned.
    static std::vector<std::string> ids(const nlohmann::json& body)
    {
        std::vector<std::string> result;
        for (const auto& wrapped : body)
            result.push_back(wrapped.begin()->at("event_id"));
        return result;
    }

    // Returns the outer keys in posting order, for example "device_event", "session_event",
    // "page_event".
    static std::vector<std::string> wrappers(const nlohmann::json& body)
    {
        std::vector<std::string> result;
        for (const auto& wrapped : body)
            result.push_back(wrapped.begin().key());
        return result;
    }

    // Queues three events of different kinds in a fixed order. Tracking them also sets a recent
    // last event time, so the ticks that follow shortly after do not end the session and add an
    // event of their own.
    void trackThree()
    {
        tracker->trackAppEventWithCode(QMTAppEventCodeAppLaunched, { { "description", "cold" } });
        tracker->trackPageEventWithCode(QMTPageEventCodePageView, { { "page_name", "crv:home" } });
        tracker->trackMVPDAUthEventWithCode(QMTMVPDAuthEventCodeLoginAttempt);
    }

    // Declared before the tracker, so it is destroyed after it.
    qmtest::TestHttpServer server;
    std::unique_ptr<QMTelemetryTracker> tracker;
};

// With no status set, events are held back rather than dropped. Six ticks give the timer repeated
// chances to post, and the relaunch then has to restore the same ids in the same order.
TEST_F(QMTelemetryTrackerTest, UndecidedStatusNeverPostsAndTheQueueSurvivesARestart)
{
    trackThree();
    auto queued = ids(tracker->appEventsQueue());
    for (int i = 0; i < 6; ++i)
        tick();
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(tracker->appEventsQueue().size(), 3u);

    launch();
    EXPECT_EQ(ids(tracker->appEventsQueue()), queued);
    EXPECT_EQ(tracker->appEventsQueue()[0]->toMutableDictionary().at("app_event").at("event_type"), "app_launched");
    EXPECT_TRUE(tracker->appEventsQueueHasPendingEvents());
}

TEST_F(QMTelemetryTrackerTest, EnabledStatusPostsEveryPendingEventAsOneJsonArrayAndEmptiesTheStoredQueue)
{
    trackThree();
    // The dictionaries are copied before the tick because a successful post empties the queue. The
    // later comparison is between parsed JSON values, so key order and spacing in the body do not
    // matter.
    std::vector<nlohmann::json> wire;
    for (const auto& event : tracker->appEventsQueue())
        wire.push_back(event->toMutableDictionary());
    tracker->setTelemetryStatus(QMTelemetryStatusEnabled);
    tick();

    ASSERT_EQ(posts().size(), 1u);
    auto post = posts()[0];
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.header("Content-Type"), "application/json; charset=UTF-8");
    EXPECT_EQ(post.header("Accept"), "*/*");
    EXPECT_EQ(post.header("Accept-Encoding"), "gzip,deflate");
    EXPECT_EQ(post.header("Content-Length"), std::to_string(post.body.size()));
    EXPECT_EQ(nlohmann::json::parse(post.body), nlohmann::json(wire));
    EXPECT_TRUE(tracker->appEventsQueue().empty());

    tick(); // nothing pending: no post
    EXPECT_EQ(posts().size(), 1u);
    // The relaunch shows that the stored copy was emptied too. A leftover there would be posted a
    // second time.
    launch();
    EXPECT_TRUE(tracker->appEventsQueue().empty());
}

// The same expected text is checked in the queued event and in the posted one, so the replacement
// has to be visible before any post is made.
TEST_F(QMTelemetryTrackerTest, AnErrorEventIsQueuedAndPostedWithItsSecretsReplacedAndTheRestAsGiven)
{
    struct Field {
        const char* key;
        std::string given;
        std::string sent;
    };
    // A playlist link loses its whole query, up to the next space or the "#t=5" fragment, and
    // ".M3U8" matches like ".m3u8". In a plain parameter list only the values of certain keys are
    // replaced, so brand, zipcode and user_id stay readable. The error code and stack trace pass
    // through unchanged.
    const Field fields[] = {
        { "error_code", "000-0700-603", "000-0700-603" },
        { "message", "cannot load https://cdn.example/live.m3u8?tc=1&sig=s3ss10n for now",
            "cannot load https://cdn.example/live.m3u8?REDACTED for now" },
        { "api_request", "brand=002&ak=k3y&token=t0k&zipcode=10001&user_id=u-1",
            "brand=002&ak=REDACTED&token=REDACTED&zipcode=10001&user_id=u-1" },
        { "api_response",
            R"({"uplynkData":{"sessionKey":"pbs=s3ss10n"},"channels":[{"value":"https://c.example/x.M3U8?pbs=s3ss10n&n=1#t=5"}],"video_id":"QZVT1"})",
            R"({"uplynkData":{"sessionKey":"REDACTED"},"channels":[{"value":"https://c.example/x.M3U8?REDACTED#t=5"}],"video_id":"QZVT1"})" },
        { "stacktrace", "0 quillmere 0x1f 1 quillmere 0x2e", "0 quillmere 0x1f 1 quillmere 0x2e" },
    };
    auto dictionary = nlohmann::json::object();
    for (const auto& field : fields)
        dictionary[field.key] = field.given;
    tracker->trackErrorEventWithCode(0, dictionary);
    ASSERT_EQ(tracker->appEventsQueue().size(), 1u);
    const auto queued = tracker->appEventsQueue()[0]->toMutableDictionary().at("error_event");
    tracker->setTelemetryStatus(QMTelemetryStatusEnabled);
    tick();
    ASSERT_EQ(posts().size(), 1u);
    const auto posted = nlohmann::json::parse(posts()[0].body).at(0).at("error_event");
    for (const auto& field : fields) {
        SCOPED_TRACE(field.key);
        EXPECT_EQ(queued.at(field.key), field.sent);
        EXPECT_EQ(posted.at(field.key), field.sent);
    }
    // Searching the raw body also catches a value that leaked into a field the table does not
    // list.
    EXPECT_EQ(posts()[0].body.find("s3ss10n"), std::string::npos);
    EXPECT_EQ(posts()[0].body.find("k3y"), std::string::npos);
}

// Disabling takes effect in steps: the status change alone leaves the stored queue in place, the
// next tracked event clears it and is itself dropped, and the next tick stops the timer.
TEST_F(QMTelemetryTrackerTest, DisabledStatusEmptiesTheQueueDeletesTheStoredCopyAndStopsTheTimer)
{
    trackThree();
    tracker->setTelemetryStatus(QMTelemetryStatusDisabled);
    // Still present here, which shows that the clearing below comes from the track call and not
    // from the status change.
    EXPECT_TRUE(fnd::UserDefaults::standardUserDefaults().objectForKey(QMTelemetryTracker::kAppEventsQueueKey));

    tracker->trackAppEventWithCode(QMTAppEventCodeAppForeground);
    EXPECT_TRUE(tracker->appEventsQueue().empty());
    EXPECT_FALSE(fnd::UserDefaults::standardUserDefaults().objectForKey(QMTelemetryTracker::kAppEventsQueueKey));
    EXPECT_FALSE(std::filesystem::exists(QMTelemetryTracker::appEventsJournalPath()));

    // The timer outlives the track call and is removed by its own next tick. Nothing in this
    // process starts it again, which is why the re-enabled tracker below queues without posting.
    EXPECT_TRUE(tracker->hasDeliveryTimer());
    tick();
    EXPECT_FALSE(tracker->hasDeliveryTimer());
    // A later change back to enabled queues again but sends nothing in this process.
    tracker->setTelemetryStatus(QMTelemetryStatusEnabled);
    tracker->trackAppEventWithCode(QMTAppEventCodeAppForeground);
    for (int i = 0; i < 3; ++i)
        tick();
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(tracker->appEventsQueue().size(), 1u);
    // The event queued without a timer was still stored, so the next launch finds it.
    launch();
    EXPECT_EQ(tracker->appEventsQueue().size(), 1u);
}

// A 503 reply counts as not delivered. The events must return to Pending, since one left as
// Sending would not be picked up by the next tick.
TEST_F(QMTelemetryTrackerTest, AFailedPostPutsEveryEventBackInOrderAndTheNextTickSendsThemAgain)
{
    server.reply("POST", "/events", qmtest::TestHttpReply::text("down", "text/plain", 503));
    trackThree();
    auto queued = ids(tracker->appEventsQueue());
    tracker->setTelemetryStatus(QMTelemetryStatusEnabled);
    tick();

    ASSERT_EQ(posts().size(), 1u);
    EXPECT_EQ(ids(tracker->appEventsQueue()), queued);
    for (const auto& event : tracker->appEventsQueue())
        EXPECT_EQ(event->deliveryStatus(), QMTDeliveryStatus::Pending);

    // Registering the same route again replaces the failing reply. The second post has to carry
    // the same ids in the same order.
    server.reply("POST", "/events", qmtest::TestHttpReply::json(nlohmann::json::object()));
    tick();
    ASSERT_EQ(posts().size(), 2u);
    EXPECT_EQ(ids(nlohmann::json::parse(posts()[1].body)), queued);
    EXPECT_TRUE(tracker->appEventsQueue().empty());
}

TEST_F(QMTelemetryTrackerTest, AnEventTrackedWhileAPostIsInFlightIsNotPartOfItAndStaysQueued)
{
    auto reply = qmtest::TestHttpReply::json(nlohmann::json::object());
    // The delay keeps the first post open after runFor returns, which leaves room to track another
    // event before the reply is read.
    reply.delay = std::chrono::milliseconds(100);
    server.reply("POST", "/events", reply);
    trackThree();
    auto queued = ids(tracker->appEventsQueue());
    tracker->setTelemetryStatus(QMTelemetryStatusEnabled);
    loop.runFor(QMTelemetryTracker::kDeliveryInterval);
    tracker->trackAppEventWithCode(QMTAppEventCodeAppBackground);
    // The newest event is at the back of the queue. Its id is kept so that the reply can be shown
    // to remove only the events that were in the post.
    auto late = tracker->appEventsQueue().back()->event_id();
    ASSERT_TRUE(loop.runUntilIdle());

    ASSERT_EQ(posts().size(), 1u);
    EXPECT_EQ(ids(nlohmann::json::parse(posts()[0].body)), queued);
    ASSERT_EQ(tracker->appEventsQueue().size(), 1u);
    EXPECT_EQ(tracker->appEventsQueue()[0]->event_id(), late);
    EXPECT_EQ(tracker->appEventsQueue()[0]->deliveryStatus(), QMTDeliveryStatus::Pending);
}

// Events stay in storage while their post is open and are marked Pending again when loaded. A lost
// reply therefore leads to a repeated post rather than to lost events.
TEST_F(QMTelemetryTrackerTest, APostCutShortByARestartSendsItsEventsAgainAtTheNextLaunch)
{
    auto reply = qmtest::TestHttpReply::json(nlohmann::json::object());
    reply.neverAnswers = true;
    server.reply("POST", "/events", reply);
    trackThree();
    auto queued = ids(tracker->appEventsQueue());
    tracker->setTelemetryStatus(QMTelemetryStatusEnabled);
    // Uses runFor and not tick(), because waiting for idle would mean waiting for a reply that
    // does not come.
    loop.runFor(QMTelemetryTracker::kDeliveryInterval);
    for (const auto& event : tracker->appEventsQueue())
        EXPECT_EQ(event->deliveryStatus(), QMTDeliveryStatus::Sending);

    launch();
    EXPECT_EQ(ids(tracker->appEventsQueue()), queued);
    for (const auto& event : tracker->appEventsQueue())
        EXPECT_EQ(event->deliveryStatus(), QMTDeliveryStatus::Pending);
    server.stop();
}

// The process ends right after its last post: no later turn of the run loop reads the reply, so the
// post waits for it a bounded time. A delivered batch is then not sent again at the next launch;
// a batch without a reply in time is.
TEST_F(QMTelemetryTrackerTest, TheLastPostAtTerminationIsReadBackWithinItsWait)
{
    struct Case {
        const char* name;
        bool answered;
        bool sentAgain;
    };
    // The answered case has to run first: its check for exactly one post relies on no earlier case
    // having reached the server.
    const Case cases[] = {
        { "answered", true, false },
        { "never answered", false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = qmtest::TestHttpReply::json(nlohmann::json::object());
        reply.neverAnswers = !c.answered;
        server.reply("POST", "/events", reply);
        trackThree();
        auto queued = ids(tracker->appEventsQueue());
        tracker->setTelemetryStatus(QMTelemetryStatusEnabled);
        // Without the timer, the explicit call below is the only thing that can post.
        tracker->invalidateDeliveryTimer();
        // Both choices become milliseconds. The 20 seconds are an upper limit for a reply that
        // normally comes at once, while the 50 milliseconds are meant to run out.
        tracker->sendPendingAppEventsWaitingForReply(c.answered ? std::chrono::seconds(20) : std::chrono::milliseconds(50));
        if (c.answered) { // (a post that is never answered may not have reached the server yet)
            ASSERT_EQ(posts().size(), 1u);
            EXPECT_EQ(ids(nlohmann::json::parse(posts()[0].body)), queued);
        }

        launch(); // the process ended without another turn of its run loop
        EXPECT_EQ(ids(tracker->appEventsQueue()), c.sentAgain ? queued : std::vector<std::string> {});
        tracker->setTelemetryStatus(QMTelemetryStatusDisabled);
        tracker->trackAppEventWithCode(QMTAppEventCodeAppBackground); // empties the queue for the next case
        // Also replaces the tracker whose timer was invalidated, so the next case starts with a
        // fresh one.
        launch();
    }
    server.stop();
}

// The session id changes as soon as the silence is noticed, but the new session becomes active
// only when a later post opens it. Between the two, sessionActive() is false although a new id is
// already in use.
TEST_F(QMTelemetryTrackerTest, ThirtyMinutesOfSilenceEndTheSessionAndTheNextPostOpensANewOne)
{
    tracker->setTelemetryStatus(QMTelemetryStatusEnabled);
    tracker->trackAppEventWithCode(QMTAppEventCodeAppForeground);
    auto oldSession = tracker->getCurrentSessionId();
    tick();
    ASSERT_EQ(posts().size(), 1u);

    // Every tick before the one at 30:00 after the event: still the same session.
    loop.runFor(std::chrono::milliseconds(QMTelemetryTracker::kSessionTimeoutMilliseconds - 10001));
    ASSERT_TRUE(loop.runUntilIdle());
    EXPECT_EQ(posts().size(), 1u);
    EXPECT_EQ(tracker->getCurrentSessionId(), oldSession);

    // The tick at 30:00 queues and sends session_ended with the old id.
    loop.runFor(std::chrono::milliseconds(10001));
    ASSERT_TRUE(loop.runUntilIdle());
    ASSERT_EQ(posts().size(), 2u);
    auto ended = nlohmann::json::parse(posts()[1].body);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].at("session_event").at("event_type"), "session_ended");
    // The closing event carries the id of the session it ends, even though the tracker has already
    // moved on to a new one.
    EXPECT_EQ(ended[0].at("session_event").at("session_id"), oldSession);
    EXPECT_FALSE(tracker->sessionActive());
    auto newSession = tracker->getCurrentSessionId();
    EXPECT_NE(newSession, oldSession);

    // The next post opens the new session: device event, session_started, then the event.
    tracker->trackPageEventWithCode(QMTPageEventCodePageView, { { "page_name", "crv:home" } });
    tick();
    ASSERT_EQ(posts().size(), 3u);
    auto opened = nlohmann::json::parse(posts()[2].body);
    EXPECT_EQ(wrappers(opened), (std::vector<std::string> { "device_event", "session_event", "page_event" }));
    EXPECT_EQ(opened[1].at("session_event").at("event_type"), "session_started");
    for (const auto& wrapped : opened)
        EXPECT_EQ(wrapped.begin()->at("session_id"), newSession);
    EXPECT_TRUE(tracker->sessionActive());
    EXPECT_TRUE(tracker->appEventsQueue().empty());
}

// The device event and session_started join the queue when the post is made, so after a failure
// three events wait instead of one. Equal ids in the second post show that they are reused and
// that no second pair is created.
TEST_F(QMTelemetryTrackerTest, TheOpeningEventsOfANewSessionAreSentAgainAfterAFailedPost)
{
    tracker->setTelemetryStatus(QMTelemetryStatusEnabled);
    // Puts the tracker straight into the state that follows a session timeout, without running the
    // clock for thirty minutes.
    tracker->setSessionActive(false);
    tracker->trackAppEventWithCode(QMTAppEventCodeAppForeground);
    server.reply("POST", "/events", qmtest::TestHttpReply::text("down", "text/plain", 500));
    tick();
    ASSERT_EQ(posts().size(), 1u);
    auto first = nlohmann::json::parse(posts()[0].body);
    EXPECT_EQ(wrappers(first), (std::vector<std::string> { "device_event", "session_event", "app_event" }));
    EXPECT_EQ(tracker->appEventsQueue().size(), 3u);

    server.reply("POST", "/events", qmtest::TestHttpReply::json(nlohmann::json::object()));
    tick();
    ASSERT_EQ(posts().size(), 2u);
    EXPECT_EQ(ids(nlohmann::json::parse(posts()[1].body)), ids(first));
    EXPECT_TRUE(tracker->appEventsQueue().empty());
}

TEST_F(QMTelemetryTrackerTest, EventsThatCannotBeWrittenAsJsonStayPendingAndNothingIsPosted)
{
    std::vector<std::string> lines;
    // The sink holds a reference to the local vector, so it has to be removed before the test
    // returns.
    fnd::setLogSink([&lines](std::string_view line) { lines.emplace_back(line); });
    tracker->setTelemetryStatus(QMTelemetryStatusEnabled);
    // The bytes ff and fe are not valid UTF-8, which the JSON writer refuses. One such event holds
    // back the whole batch, including the valid app event after it.
    tracker->trackPageEventWithCode(QMTPageEventCodePageView, { { "page_name", std::string("crv:\xff\xfe") } });
    tracker->trackAppEventWithCode(QMTAppEventCodeAppForeground);
    auto queued = ids(tracker->appEventsQueue());
    tick();
    tick();
    fnd::setLogSink({});

    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(ids(tracker->appEventsQueue()), queued);
    for (const auto& event : tracker->appEventsQueue())
        EXPECT_EQ(event->deliveryStatus(), QMTDeliveryStatus::Pending);
    // One line for each of the two ticks: the batch is tried again every time and is neither
    // dropped nor split.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "TELEMETRY - Couldn't send pending events because of json data error."), 2);
    // The stored form can hold the invalid bytes, so the unsendable event comes back after a
    // restart as well.
    launch();
    EXPECT_EQ(ids(tracker->appEventsQueue()), queued);
}

// A tracker that has seen no event treats the session as timed out at its first tick. The status
// is not set here, so the closing event stays in the queue where it can be examined.
TEST_F(QMTelemetryTrackerTest, TheFirstTickWithoutAnyEventCountsAsThirtyMinutesOfSilence)
{
    auto firstSession = tracker->getCurrentSessionId();
    loop.runFor(QMTelemetryTracker::kDeliveryInterval);
    ASSERT_EQ(tracker->appEventsQueue().size(), 1u);
    auto ended = std::dynamic_pointer_cast<QMTSessionEvent>(tracker->appEventsQueue()[0]);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->eventCode(), QMTSessionEventCodeSessionEnded);
    EXPECT_EQ(ended->session_id(), firstSession);
    EXPECT_NE(tracker->getCurrentSessionId(), firstSession);
    // One delivery interval is 10000 ms, so the closing event's own time now counts as the last
    // event.
    EXPECT_EQ(tracker->lastEventTime(), kClockStartMilliseconds + 10000);
}

// The flag authNExpirationSent() limits the report to one while the sign-in stays expired. It is
// cleared when an AuthN success has been delivered, and since the expiration date is still in the
// past, the following tick reports it again.
TEST_F(QMTelemetryTrackerTest, AnExpiredSignInGivesOneAuthNExpiredUntilAnAuthNSuccessIsDelivered)
{
    // Counts over every post so far. The contains() check has to come first, because reading a
    // missing key of a const JSON object with [] is undefined.
    auto countExpired = [&] {
        size_t count = 0;
        for (const auto& request : posts())
            for (const auto& wrapped : nlohmann::json::parse(request.body))
                count += wrapped.contains("mvpd_auth_event") && wrapped["mvpd_auth_event"]["event_type"] == "authN_expired";
        return count;
    };
    tracker->setTelemetryStatus(QMTelemetryStatusEnabled);
    // Gives the tracker a last event time, so that the first tick does not end the session.
    tracker->trackAppEventWithCode(QMTAppEventCodeAppForeground);
    // The date is given in seconds and lies one minute before the clock's start, so the sign-in
    // has expired from the first tick on.
    CRVNAuth::sharedAuth().setTokenExpirationDate(fnd::Date::dateWithTimeIntervalSince1970(kClockStartMilliseconds / 1000.0 - 60));
    for (int i = 0; i < 4; ++i)
        tick();
    EXPECT_EQ(countExpired(), 1u);
    EXPECT_TRUE(tracker->authNExpirationSent());

    tracker->trackMVPDAUthEventWithCode(QMTMVPDAuthEventCodeAuthNSuccess);
    tick();
    EXPECT_FALSE(tracker->authNExpirationSent());
    tick();
    EXPECT_EQ(countExpired(), 2u);
}

// An event has to be on disk by the time the track call returns, since a killed process runs no
// destructor and no later save.
TEST_F(QMTelemetryTrackerTest, AnEventTrackedByAProcessKilledRightAfterwardsIsQueuedAtTheNextLaunch)
{
    trackThree();
    auto before = ids(tracker->appEventsQueue());
    // The parent lets go of its tracker and writes the defaults out before the fork, so the child
    // starts from the same stored three events.
    tracker.reset();
    fnd::UserDefaults::standardUserDefaults().synchronize();

    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child rereads the defaults, tracks one event and kills itself with a signal that cannot
    // be caught. The _exit after it is reached only if the signal fails; it keeps the child from
    // running on into the test framework, and the parent's WIFSIGNALED check then fails.
    if (child == 0) {
        fnd::UserDefaults::resetForTesting();
        QMTelemetryTracker killed(telemetry(), fnd::UserDefaults::standardUserDefaults());
        killed.trackPageEventWithCode(QMTPageEventCodePageView, { { "page_name", "crv:killed" } });
        ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    launch();
    auto after = ids(tracker->appEventsQueue());
    ASSERT_EQ(after.size(), 4u);
    // The killed process added its event behind the earlier three without changing or reordering
    // them.
    EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + 3), before);
    EXPECT_EQ(tracker->appEventsQueue()[3]->toMutableDictionary().at("page_event").at("page_name"), "crv:killed");
}

TEST_F(QMTelemetryTrackerTest, ACutOffLastStoredEventIsSkippedAndTheRestIsKept)
{
    trackThree();
    auto queued = ids(tracker->appEventsQueue());
    tracker.reset();
    // Appends the start of a record with no closing quote and no line end, as an interrupted write
    // would leave it. The temporary stream is flushed and closed at the end of this statement,
    // before launch() reads the file.
    std::ofstream(QMTelemetryTracker::appEventsJournalPath(), std::ios::app) << R"({"$archiver": "QuillmereKeyed)";

    launch();
    EXPECT_EQ(ids(tracker->appEventsQueue()), queued);
    // The next event lands on a line of its own and is read back.
    tracker->trackAppEventWithCode(QMTAppEventCodeAppBackground);
    launch();
    // Three old events plus the new one. Had the new record been joined to the broken line, it
    // would have been unreadable too and the count would be 3.
    EXPECT_EQ(tracker->appEventsQueue().size(), 4u);
}

// The defaults key may hold the whole queue as a single archive, with no journal beside it. The
// tracker must load that form and then add new events to it.
TEST_F(QMTelemetryTrackerTest, AQueueStoredAsOneArchivedArrayIsRead)
{
    tracker.reset();
    std::vector<std::shared_ptr<QMTEvent>> events {
        std::make_shared<QMTAppEvent>(source, QMTAppEventCodeAppLaunched),
        std::make_shared<QMTSessionEvent>(source, QMTSessionEventCodeUpdated),
    };
    // Stored as Sending to show that loading resets the status in this form as well.
    events[1]->setDeliveryStatus(QMTDeliveryStatus::Sending);
    fnd::UserDefaults::standardUserDefaults().setData(fnd::KeyedArchiver::archivedDataWithRootObjects(events),
        QMTelemetryTracker::kAppEventsQueueKey);
    // Written out now because launch() discards the defaults held in memory.
    fnd::UserDefaults::standardUserDefaults().synchronize();

    launch();
    EXPECT_EQ(ids(tracker->appEventsQueue()), ids(events));
    EXPECT_EQ(tracker->appEventsQueue()[1]->deliveryStatus(), QMTDeliveryStatus::Pending);
    tracker->trackAppEventWithCode(QMTAppEventCodeAppBackground);
    launch();
    // Two events from the archived array and one tracked later are read back together.
    EXPECT_EQ(tracker->appEventsQueue().size(), 3u);
}

// Needs no fixture, as the functions are static and use neither the server nor the clock. Spaces
// and colons in a name are kept as given, so "Night Shift" is not escaped.
TEST(QMTelemetryTrackerNamesTest, PageNamesAndLinksAreBuiltAndAnAbsentArgumentGivesTheEmptyString)
{
    using T = QMTelemetryTracker;
    EXPECT_EQ(T::pageNameForGenericPage("settings"), "crv:settings");
    EXPECT_EQ(T::pageNameForLandingPageWithName("Night Shift"), "crv:show:Night Shift");
    EXPECT_EQ(T::pageNameForVideoPageWithVideoData("s1:e2"), "crv:video:s1:e2");
    EXPECT_EQ(T::deeplinkUrlForShowLandingWithId("42"), "rivozodorovud://show/42");
    EXPECT_EQ(T::deeplinkUrlForMovieWithId("7"), "rivozodorovud://movie/7");
    // The argument order is the reverse of the link's order: "v9" comes first in the call but last
    // in the link.
    EXPECT_EQ(T::deeplinkUrlForVideoWithId("v9", "s4"), "rivozodorovud://show/s4/video/v9");
    EXPECT_EQ(T::deeplinkUrlForLive(), "rivozodorovud://live");
    EXPECT_EQ(T::pageNameForGenericPage(std::nullopt), "");
    EXPECT_EQ(T::pageNameForLandingPageWithName(std::nullopt), "");
    EXPECT_EQ(T::pageNameForVideoPageWithVideoData(std::nullopt), "");
    EXPECT_EQ(T::deeplinkUrlForShowLandingWithId(std::nullopt), "");
    EXPECT_EQ(T::deeplinkUrlForMovieWithId(std::nullopt), "");
    // Both arguments are required. If either is absent the result is empty rather than a partial
    // link.
    EXPECT_EQ(T::deeplinkUrlForVideoWithId("v9", std::nullopt), "");
    EXPECT_EQ(T::deeplinkUrlForVideoWithId(std::nullopt, "s4"), "");
}

} // namespace
