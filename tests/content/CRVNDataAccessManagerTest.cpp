/*
 * Runs CRVNDataAccessManager against a local HTTP server and checks the request it sends, the
 * value or error its promise settles with, and the telemetry events it queues. The server's reply
 * is chosen first, then a request is made and the manual run loop is driven until the promise
 * settles; only then are requests and events inspected. The first fixture points the content
 * address at the server before it creates the manager. The second turns certificate pinning on
 * through the shared environment, serves with a test certificate and puts the shared configuration
 * back afterwards.
 */
#include "WatchServiceTestSupport.h"

#include "app/RunnerOptions.h"
#include "config/CRVNEnvironment.h"
#include "content/CRVNDataAccessManager.h"
#include "platform/foundation/Bundle.h"
#include "tests/support/NetTestCertificate.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

// A fulfilled promise fills value and a rejected one fills error. Both stay empty if the promise
// never settles, so tests assert the one they need before they dereference it.
struct Settled {
    std::optional<json> value;
    std::optional<fnd::Error> error;
};

// The content API and the partner service on the local server.
class CRVNDataAccessManagerTest : public WatchServiceTest {
protected:
    void SetUp() override
    {
        WatchServiceTest::SetUp();
        CRVNConfiguration::sharedConfiguration().setCorvaneAPIBaseURL(server.url("/api/v2"));
        // Created only after the address is set, so the manager cannot have picked up an earlier
        // one from the shared configuration.
        manager = std::make_unique<CRVNDataAccessManager>();
    }

    // Turns a promise into a plain result: the handlers store the outcome, finally marks the end
    // in both cases, and the loop runs until that mark is seen. The handlers refer to locals of
    // this function, which is why it waits here before returning.
    Settled settle(const fnd::Promise<json>& promise)
    {
        Settled settled;
        bool done = false;
        promise.then([&](const json& value) { settled.value = value; })
            .catchError([&](const fnd::Error& error) { settled.error = error; })
            .finally([&] { done = true; });
        // An EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a
        // value. If the wait fails, the caller gets a Settled with both fields empty.
        EXPECT_TRUE(loop.runUntil([&] { return done; }));
        return settled;
    }

    // Held by pointer so that it can be made at the end of SetUp and not together with the
    // fixture, when the address is not yet set.
    std::unique_ptr<CRVNDataAccessManager> manager;
};

} // namespace

TEST_F(CRVNDataAccessManagerTest, TheScheduleAsksForXmlWithTheEncodedTimeZoneAndAnswersItsDictionary)
{
    server.setFallback([](const qmtest::TestHttpRequest&) { return qmtest::TestHttpReply::text(contentFixtureText("schedule-one.xml"), "application/xml"); });
    auto settled = settle(manager->requestScheduleForCurrentDayWithTimeZone("America/New_York"));
    ASSERT_TRUE(settled.value);
    // The XML reply arrives as a dictionary: the root element's name stands under "__name", and an
    // attribute such as id gets a leading underscore.
    EXPECT_EQ(settled.value->at("__name"), "schedule");
    EXPECT_EQ(settled.value->at("video").at("_id"), "V100");

    auto request = server.requests().back();
    EXPECT_EQ(request.header("Accept"), "application/xml");
    // Checks only the start of the path. What stands between this prefix and the time zone is left
    // open, so the test does not fix that part.
    EXPECT_EQ(request.target.rfind(std::string(kPartnersV2Path) + "/schedule/crvn/", 0), 0u);
    // The slash of "America/New_York" must travel as %2F; left as it is, it would split the zone
    // into two path segments.
    EXPECT_NE(request.target.find("/America%2FNew_York?ak="), std::string::npos) << request.target;

    auto queued = events();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].first, "api_event");
    EXPECT_EQ(queued[0].second.at("service_type"), "schedule");
    EXPECT_EQ(queued[0].second.at("response_status"), "200");
    EXPECT_TRUE(QMDataMediator::sharedMediator().downloadSpeedCalculations().empty());
}

TEST_F(CRVNDataAccessManagerTest, AFailedScheduleRejectsWithTheRebuiltErrorAfterBothReports)
{
    server.setFallback([](const qmtest::TestHttpRequest&) { return qmtest::TestHttpReply::text("schedule down", "text/plain", 500); });
    auto settled = settle(manager->requestScheduleForCurrentDayWithTimeZone("EST"));
    ASSERT_TRUE(settled.error);
    EXPECT_EQ(settled.error->domain, fnd::kURLErrorDomain);
    // The message is put together from the operation's address and the reply's body, "schedule
    // down" here. The value of the ak parameter is replaced by REDACTED, so the key does not end
    // up in error reports.
    auto custom = settled.error->userInfo.at("NewRelicErrorCustomMessage").get<std::string>();
    EXPECT_EQ(custom.rfind("Error on operation: " + server.url(kPartnersV2Path) + "/schedule/crvn/", 0), 0u) << custom;
    EXPECT_NE(custom.find("ak=REDACTED with response:schedule down"), std::string::npos) << custom;

    auto queued = events();
    // A failure queues two events where a success queues one: first the error, then the ordinary
    // event with the status. The last part of the error code follows the reply, so status 500
    // gives 000-0313-500.
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].second.at("error_code"), "000-0313-500");
    EXPECT_EQ(queued[0].second.at("event_type"), "api_error");
    EXPECT_EQ(queued[1].second.at("service_type"), "schedule");
    EXPECT_EQ(queued[1].second.at("response_status"), "500");

    server.stop();
    auto unanswered = settle(manager->requestScheduleForCurrentDayWithTimeZone("EST"));
    ASSERT_TRUE(unanswered.error);
    // The first failure left events 0 and 1 in the queue, so index 2 is the first event of the
    // second request. No status came back this time, and the code ends in 403.
    EXPECT_EQ(events()[2].second.at("error_code"), "000-0313-403");
}

TEST_F(CRVNDataAccessManagerTest, TheContentRequestsGetTheirPathsRelativeToTheContentApi)
{
    server.setFallback([](const qmtest::TestHttpRequest&) { return qmtest::TestHttpReply::json(json { { "feed", "ok" } }); });
    // The request is kept as a function and sent inside the loop, so the last entries of the
    // server's list and of the event queue belong to the case being checked.
    struct Case {
        const char* name;
        std::function<fnd::Promise<json>()> request;
        std::string target;
    };
    // In the second case the slash becomes %2F, the question mark %3F and the equals sign %3D. The
    // id "../menu?x=1" thus stays one segment below feed/ and starts no query.
    const Case cases[] = {
        { "feed 12", [&] { return manager->requestFeedDataWithId("12"); }, "/api/v2/feed/12" },
        { "an id that would climb the path", [&] { return manager->requestFeedDataWithId("../menu?x=1"); }, "/api/v2/feed/..%2Fmenu%3Fx%3D1" },
        { "placement", [&] { return manager->requestFeedPlacement(); }, "/api/v2/placement?client_id=iOS-v2&placement_ids=featured,shows" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto settled = settle(c.request());
        ASSERT_TRUE(settled.value);
        EXPECT_EQ(*settled.value, (json { { "feed", "ok" } }));
        EXPECT_EQ(server.requests().back().target, c.target);
        EXPECT_EQ(events().back().second.at("service_type"), "contents");
    }

    // A bare value is a reply too; a failure reports section 0200.
    server.setFallback([](const qmtest::TestHttpRequest& request) {
        return request.path == "/api/v2/feed/7" ? qmtest::TestHttpReply::text("true", "application/json")
                                                : qmtest::TestHttpReply::text("", "text/plain", 502);
    });
    // The value is an optional, so a rejected promise fails this comparison as well; no separate
    // check for presence is needed.
    EXPECT_EQ(settle(manager->requestFeedDataWithId("7")).value, json(true));
    auto failed = settle(manager->requestFeedDataWithId("8"));
    ASSERT_TRUE(failed.error);
    EXPECT_TRUE(failed.error->userInfo.contains("NewRelicErrorCustomMessage"));
    auto queued = events();
    // The error event comes before the request's ordinary event, so after a failure it is the last
    // but one in the queue.
    EXPECT_EQ(queued[queued.size() - 2].second.at("error_code"), "000-0200-502");
    EXPECT_TRUE(QMDataMediator::sharedMediator().downloadSpeedCalculations().empty());
}

namespace {

// The shared environment is read from a file that turns pinning on for the test; the default
// environment, the main bundle's resources and the partner service's address come back after it.
class CRVNDataAccessManagerPinningTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        quillmere::RunnerOptions options;
        options.environmentFile = std::filesystem::path(QM_TEST_DATA_DIR) / "config" / "environment-full.plist";
        quillmere::setCurrentRunnerOptions(options);
        // Naming the file is not enough: an environment read by an earlier test would stay in use,
        // so it is dropped here and the next use reads the file with pinning on.
        CRVNEnvironment::resetSharedEnvironmentForTesting();
    }
    void TearDown() override
    {
        quillmere::setCurrentRunnerOptions({});
        CRVNEnvironment::resetSharedEnvironmentForTesting();
        fnd::Bundle::setMainBundleResourcePath(m_resourcePath);
        CRVNConfiguration::sharedConfiguration().setMasheryCorvanePartnerBaseURLV2(m_partnerBaseURLV2);
        CRVNConfiguration::sharedConfiguration().setCorvaneAPIBaseURL(m_contentBaseURL);
    }

private:
    // These members are initialised when the fixture is constructed, before SetUp and the test
    // body run, so they hold the settings that TearDown has to put back.
    const std::filesystem::path m_resourcePath = fnd::Bundle::mainBundle().resourcePath();
    const std::string m_partnerBaseURLV2 = CRVNConfiguration::sharedConfiguration().masheryCorvanePartnerBaseURLV2();
    const std::optional<std::string> m_contentBaseURL = CRVNConfiguration::sharedConfiguration().corvaneAPIBaseURL();
};

} // namespace

// Both of the manager's clients, the content server's and the schedule's, trust only a certificate
// the application carries.
TEST_F(CRVNDataAccessManagerPinningTest, WithPinningOnOnlyACarriedCertificateIsTrusted)
{
    // Without pinning the refusals below could not be expected, so the test stops here if the
    // fixture file no longer turns it on.
    ASSERT_TRUE(CRVNEnvironment::sharedEnvironment().featureManagement().sslPinning());

    fnd::testing::ManualRunLoop loop;
    qmtest::NetTestCertificate certificate;
    // A second certificate that the server does not use. Carrying it shows that having some
    // certificate is not enough; it has to match.
    qmtest::NetTestCertificate other;
    qmtest::TestHttpServer server(certificate);
    server.setFallback([](const qmtest::TestHttpRequest& request) {
        // Tells the two clients apart by path: the content address starts with /api/, and whatever
        // else arrives is answered as a schedule.
        if (request.path.find("/api/") == 0)
            return qmtest::TestHttpReply::json(json { { "items", json::array() } });
        return qmtest::TestHttpReply::text("<schedule/>", "application/xml");
    });
    CRVNConfiguration::sharedConfiguration().setMasheryCorvanePartnerBaseURLV2(server.url("/watch/apis/partners/v2"));
    CRVNConfiguration::sharedConfiguration().setCorvaneAPIBaseURL(server.url("/api/"));

    auto resources = qmtest::dataDirectory() / "resources";
    // An ofstream does not create directories, so the folder has to exist before the first
    // certificate is written.
    std::filesystem::create_directories(resources / "certificates");
    fnd::Bundle::setMainBundleResourcePath(resources);
    // Replaces the one carried certificate: the same file is truncated and rewritten, in binary
    // mode because DER is not text. The temporary stream closes at the end of the statement, so
    // the file is complete before a manager is created.
    auto carry = [&](const qmtest::NetTestCertificate& carried) {
        std::ofstream(resources / "certificates" / "service.cer", std::ios::binary | std::ios::trunc) << carried.der();
    };
    using Request = std::function<fnd::Promise<json>(CRVNDataAccessManager&)>;
    struct Client {
        const char* name;
        Request request;
        const char* refusalCode; // the telemetry error of the refused certificate
    };
    const Client clients[] = {
        { "content server", [](CRVNDataAccessManager& manager) { return manager.requestFeedPlacement(); }, "000-0200-403" },
        { "schedule", [](CRVNDataAccessManager& manager) { return manager.requestScheduleForCurrentDayWithTimeZone("EST"); }, "000-0313-403" },
    };
    for (const auto& client : clients) {
        SCOPED_TRACE(client.name);
        const Request& request = client.request;
        auto settle = [&](CRVNDataAccessManager& manager) {
            std::optional<bool> fulfilled;
            // The optional has three states: empty while waiting, then true or false. value_or
            // keeps a true that the first handler has already stored and turns an empty value into
            // false.
            request(manager).then([&](const json&) { fulfilled = true; }).catchError([&](const fnd::Error&) { fulfilled = fulfilled.value_or(false); });
            EXPECT_TRUE(loop.runUntil([&] { return fulfilled.has_value(); }));
            return fulfilled.value_or(false);
        };
        // The tracker is shared by the process and may hold earlier events, so the present size
        // marks where this client's events will begin.
        auto firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
        carry(other);
        // The certificate is in place before the manager is built, and a new manager is made after
        // each change, so none goes on working with what an earlier file held.
        CRVNDataAccessManager untrusting;
        EXPECT_FALSE(settle(untrusting));
        // Guards the index on the next line, which would lie past the end if the refusal had
        // queued nothing.
        ASSERT_GT(QMTelemetryTracker::sharedManager().appEventsQueue().size(), firstEvent);
        auto failure = QMTelemetryTracker::sharedManager().appEventsQueue()[firstEvent]->toMutableDictionary();
        EXPECT_EQ(failure.at("error_event").at("error_code"), client.refusalCode);

        // Only the carried file changes between the two halves. The same request to the same
        // server now succeeds, which ties the refusal above to the certificate.
        carry(certificate);
        CRVNDataAccessManager trusting;
        EXPECT_TRUE(settle(trusting));
    }
}
