/*
 * Checks how a finished HTTP request becomes telemetry, and that secrets are removed on the way.
 * Most tests register an answer on a local test server, fetch it with send(), pass the reply to a
 * QMTRequestReport and read the tracker's queue through events(). The order in the queue matters:
 * a failed request queues its error event before the API event, while a reply of the wrong form
 * queues the API event first. The redaction tests need neither server nor tracker, as they call
 * static functions on texts and JSON values.
 */
#include "TelemetryTestSupport.h"

#include "content/QMDataMediator.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpSession.h"
#include "tests/support/TestHttpServer.h"
#include "tracking/QMTApiEvent.h"
#include "tracking/QMTErrorEvent.h"
#include "tracking/QMTRequestReport.h"
#include "tracking/QMTelemetryTracker.h"

#include <filesystem>
#include <memory>

namespace {

// Gives each test its own server, session, tracker and mediator, so routes and speed samples don't
// carry over. What does outlive a test is on disk or in the user defaults, and SetUp clears that.
class QMTRequestReportTest : public TelemetryEventTest {
protected:
    void SetUp() override
    {
        TelemetryEventTest::SetUp();
        auto& defaults = fnd::UserDefaults::standardUserDefaults();
        // The stored queue and the journal file both go before the tracker is created, so that
        // events left by an earlier test can't upset the exact queue sizes checked below. Removing
        // a journal that doesn't exist is no error.
        defaults.removeObjectForKey(QMTelemetryTracker::kAppEventsQueueKey);
        defaults.synchronize();
        std::filesystem::remove(QMTelemetryTracker::appEventsJournalPath());
        tracker = std::make_unique<QMTelemetryTracker>(CRVNEnvironmentTelemetry(), fnd::UserDefaults::standardUserDefaults());
        mediator.removeAllDownloadSpeedCalculations();
    }

    // Turns the asynchronous request into a blocking call by running the event loop until the
    // callback has delivered a reply. The default null parameters stand for a request without a
    // body. If no reply comes, the expectation fails and an empty reply is returned.
    net::HttpReply send(std::string_view method, const std::string& url, const nlohmann::json& parameters = nullptr)
    {
        std::optional<net::HttpReply> result;
        // The callback writes to a local variable by reference, which is why the loop is run here
        // and not left to the caller.
        http.request(method, url, parameters, [&](net::HttpReply reply) { result = std::move(reply); });
        EXPECT_TRUE(loop.runUntil([&] { return result.has_value(); }));
        return result ? std::move(*result) : net::HttpReply {};
    }

    // The queued events as (wrapper key, inner dictionary, error kind).
    std::vector<std::pair<std::string, nlohmann::json>> events() const
    {
        std::vector<std::pair<std::string, nlohmann::json>> result;
        for (const auto& event : tracker->appEventsQueue()) {
            auto wrapped = event->toMutableDictionary();
            // Relies on an event's dictionary having a single wrapper key: {"api_event": {...}}
            // becomes the pair of "api_event" and the inner object. The pairs keep the order of
            // the queue.
            result.emplace_back(wrapped.begin().key(), wrapped.begin().value());
        }
        return result;
    }

    qmtest::TestHttpServer server;
    net::HttpSession http;
    std::unique_ptr<QMTelemetryTracker> tracker;
    QMDataMediator mediator;
};

TEST_F(QMTRequestReportTest, ARequestWithoutAnyResponseReportsCause403StatusAndSizeZero)
{
    // The second argument becomes the middle of the error code, as in "000-0310-403". The two
    // kinds that follow are for different failures: the first types a failed request, the second a
    // reply in the wrong form.
    QMTRequestReport menu("contents", "0310", QMTErrorEventCodeApiError, QMTErrorEventCodePageError, true);
    auto url = server.url("/menu");
    // Stopped only after the URL is built, so the request goes to an address where nothing answers
    // and ends with an error but no response.
    server.stop();
    auto reply = send("GET", url);
    ASSERT_FALSE(reply.ok());
    ASSERT_FALSE(reply.response);
    menu.reportFailure(reply, *tracker);

    auto queued = events();
    // Asserted, not just expected, because the lines below index the queue.
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].first, "error_event");
    EXPECT_EQ(queued[0].second.at("error_code"), "000-0310-403");
    EXPECT_EQ(queued[0].second.at("event_type"), "api_error");
    EXPECT_EQ(queued[0].second.at("message"), reply.error->localizedDescription());
    // A GET has no body: the event leaves "api_request" out, and there was no reply to copy.
    EXPECT_FALSE(queued[0].second.contains("api_request"));
    EXPECT_FALSE(queued[0].second.contains("api_response"));
    EXPECT_EQ(queued[1].first, "api_event");
    // With no response there is no status to report, so 403 stands in for it both here and at the
    // end of the error code.
    EXPECT_EQ(queued[1].second.at("response_status"), "403");
    EXPECT_EQ(queued[1].second.at("response_size"), 0);
    EXPECT_EQ(queued[1].second.at("request_url"), url);
    // In the API event "error_code" holds the error's description, not the numbered code that the
    // error event carries under the same key.
    EXPECT_EQ(queued[1].second.at("error_code"), reply.error->localizedDescription());
}

// A reply that came with no text: its dictionary says "no response", which the error event then
// leaves out as it does a reply never received.
TEST_F(QMTRequestReportTest, AnAnswerWithoutTextIsReportedAsNoResponse)
{
    server.reply("GET", "/empty", qmtest::TestHttpReply::text("", "text/plain", 500));
    QMTRequestReport menu("contents", "0310", QMTErrorEventCodeApiError, QMTErrorEventCodePageError, true);
    auto reply = send("GET", server.url("/empty"));
    ASSERT_TRUE(reply.response);
    // errorEvent gives the dictionary before the event is built from it, so the placeholder is
    // still visible here and gone from the queued event below.
    EXPECT_EQ(menu.errorEvent(reply, QMTRequestReport::statusCause(reply), "failed").at("api_response"), "no response");
    menu.reportFailure(reply, *tracker);
    auto queued = events();
    ASSERT_EQ(queued.size(), 2u);
    // A response did arrive, if an empty one, so the cause is its own status 500 and not the 403
    // used when there is none.
    EXPECT_EQ(queued[0].second.at("error_code"), "000-0310-500");
    EXPECT_FALSE(queued[0].second.contains("api_response"));
}

TEST_F(QMTRequestReportTest, A404ForAShowReportsTheThreeDigitSectionThenTheApiEvent)
{
    QMTRequestReport show("contents", "000", QMTErrorEventCodeApiError, QMTErrorEventCodePageError, true);
    // No route is registered for this path, so the server gives its own 404 with the text "not
    // found". Those 9 characters are the "response_size" expected below.
    auto reply = send("GET", server.url("/shows/42"));
    ASSERT_EQ(reply.statusCode(), 404);
    show.reportFailure(reply, *tracker);

    auto queued = events();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].second.at("error_code"), "000-000-404");
    // The queue holds events by their base type, so the cast is needed to reach the numeric code.
    EXPECT_EQ(std::dynamic_pointer_cast<QMTErrorEvent>(tracker->appEventsQueue()[0])->eventCode(), QMTErrorEventCodeApiError);
    EXPECT_EQ(queued[0].second.at("api_response"), "not found");
    EXPECT_EQ(queued[1].second.at("response_status"), "404");
    EXPECT_EQ(queued[1].second.at("error_code"), reply.error->localizedDescription());
    EXPECT_EQ(queued[1].second.at("response_size"), 9);
}

TEST_F(QMTRequestReportTest, ASuccessAlwaysReportsStatus200AndSamplesTheDownloadSpeed)
{
    server.reply("GET", "/created", qmtest::TestHttpReply::json({ { "a", 1 } }, 201));
    server.reply("GET", "/empty", qmtest::TestHttpReply::text("", "application/json", 204));
    // A report may have no kind for replies in the wrong form; nullopt takes that place here, and
    // only reportSuccess is called on it.
    QMTRequestReport feed("contents", "0200", QMTErrorEventCodeApiError, std::nullopt, true);
    for (auto path : { "/created", "/empty" }) {
        SCOPED_TRACE(path);
        auto reply = send("GET", server.url(path));
        ASSERT_TRUE(reply.ok());
        feed.reportSuccess(reply, *tracker, mediator);
        // Takes the last event because the queue still holds the one from the round before.
        auto api = events().back();
        EXPECT_EQ(api.first, "api_event");
        // The servers' 201 and 204 are both sent as "200": the API event records that the request
        // succeeded, not which success it was.
        EXPECT_EQ(api.second.at("response_status"), "200");
        EXPECT_EQ(api.second.at("service_type"), "contents");
        EXPECT_EQ(api.second.at("response_duration"), QMTRequestReport::durationMilliseconds(reply));
        EXPECT_FALSE(api.second.contains("error_code"));
    }
    // One sample for each success, including the 204 without a body.
    EXPECT_EQ(mediator.downloadSpeedCalculations().size(), 2u);

    // A request that took no time hands over no sample; an undeclared length gives a negative one.
    net::HttpReply instant;
    // Built by hand so that time and length are exact. Its elapsed time is still zero, and a speed
    // can't be worked out from that.
    instant.response = net::HttpResponse {};
    instant.response->expectedContentLength = 1000;
    EXPECT_FALSE(QMTRequestReport::downloadSpeedSample(instant));
    instant.elapsed = std::chrono::milliseconds(500);
    // The speed is in bits per second: 1000 bytes are 8000 bits, and over half a second that makes
    // 16000. With the length -1 below, the same sum falls below zero and is still returned.
    EXPECT_DOUBLE_EQ(*QMTRequestReport::downloadSpeedSample(instant), 16000.0);
    instant.response->expectedContentLength = -1;
    EXPECT_LT(*QMTRequestReport::downloadSpeedSample(instant), 0);
}

TEST_F(QMTRequestReportTest, AReplyInTheWrongFormReportsTheApiEventBeforeThe603Error)
{
    // An array is valid JSON, so the request itself succeeds; it is only the caller, expecting an
    // object, who finds the form wrong.
    server.reply("GET", "/menu", qmtest::TestHttpReply::json(nlohmann::json::array({ 1, 2 })));
    QMTRequestReport menu("contents", "0310", QMTErrorEventCodeApiError, QMTErrorEventCodePageError, true);
    auto reply = send("GET", server.url("/menu"));
    ASSERT_TRUE(reply.ok());
    // Success is reported before the form is checked, as the HTTP exchange did work. That is why
    // the API event says "200" and comes ahead of the error event.
    menu.reportSuccess(reply, *tracker, mediator);
    ASSERT_FALSE(reply.value.is_object());
    menu.reportWrongForm(reply, *tracker);

    auto queued = events();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].first, "api_event");
    EXPECT_EQ(queued[0].second.at("response_status"), "200");
    EXPECT_EQ(queued[1].first, "error_event");
    EXPECT_EQ(queued[1].second.at("error_code"), "000-0310-603");
    EXPECT_EQ(queued[1].second.at("message"), "invalid format");
    // The report's second kind is used here, whereas a failed request would have given
    // "api_error".
    EXPECT_EQ(queued[1].second.at("event_type"), "page_error");
    EXPECT_EQ(queued[1].second.at("api_response"), "[1,2]");
    auto trace = queued[1].second.at("stacktrace").get<std::string>();
    EXPECT_FALSE(trace.empty());
    // The stack trace has to fit on one line, so its frames can't be separated by line breaks.
    EXPECT_EQ(trace.find('\n'), std::string::npos);
}

TEST_F(QMTRequestReportTest, RepliesOf512KiBOrMoreAreLeftOutAlsoWhenTheirLengthIsNotDeclared)
{
    struct Case {
        const char* name;
        size_t size;
        bool chunked;
        bool reported;
    };
    // The limit is 512 * 1024 = 524,288 bytes and is itself excluded: 524,287 is still copied into
    // the event. The chunked rows declare no length, so the limit has to be applied to the text
    // actually received.
    const Case cases[] = {
        { "declared 524,288", 524288, false, false },
        { "declared 524,287", 524287, false, true },
        { "undeclared 524,288", 524288, true, false },
        { "undeclared small", 10, true, true },
    };
    QMTRequestReport show("contents", "000", QMTErrorEventCodeApiError, QMTErrorEventCodePageError, true);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto reply = qmtest::TestHttpReply::text(std::string(row.size, 'x'), "text/plain", 500);
        reply.chunked = row.chunked;
        // Registers the same path again in each round, so each request gets the current row's
        // reply.
        server.reply("GET", "/big", reply);
        auto sent = send("GET", server.url("/big"));
        ASSERT_TRUE(sent.response);
        auto error = show.errorEvent(sent, QMTRequestReport::statusCause(sent), "failed");
        EXPECT_EQ(error.contains("api_response"), row.reported);
        // Size means the declared length, so a chunked reply counts as 0 even when its 10
        // characters were received and reported.
        EXPECT_EQ(QMTRequestReport::responseSize(sent), row.chunked ? 0 : static_cast<int64_t>(row.size));
    }
}

TEST_F(QMTRequestReportTest, SecretsAreRedactedFromUrlsBodiesRepliesAndMessages)
{
    // The test plants three secrets, each on its own path into the events: "pbs" in the reply,
    // "ak" in the URL and "token" in the request body.
    server.reply("POST", "/authorize", qmtest::TestHttpReply::text(R"({"pbs": "s3ss10n", "x": 1})", "text/plain", 500));
    QMTRequestReport authorize("entitlement", "0701", QMTErrorEventCodeVideoError, QMTErrorEventCodeVideoError, true);
    auto reply = send("POST", server.url("/authorize?ak=abcdefghijklmnopqrstuvwx&brand=002"),
        { { "token", "pr0v1der" }, { "zip", "10001" } });
    authorize.reportFailure(reply, *tracker);

    auto queued = events();
    ASSERT_EQ(queued.size(), 2u);
    // Both events are joined into one text, so a secret is found in whichever field it turns up.
    auto text = nlohmann::json::array({ queued[0].second, queued[1].second }).dump();
    for (auto secret : { "abcdefghijklmnopqrstuvwx", "pr0v1der", "s3ss10n" })
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    EXPECT_EQ(queued[1].second.at("request_url"), server.url("/authorize?ak=REDACTED&brand=002"));
    EXPECT_NE(queued[0].second.at("api_request").get<std::string>().find("REDACTED"), std::string::npos);
    // The zip code must survive: the body is redacted value by value, not dropped as a whole.
    EXPECT_NE(queued[0].second.at("api_request").get<std::string>().find("10001"), std::string::npos);

}

TEST(QMTRequestReportRedactionTest, SecretValuesAreReplacedWhereverTheyStandAndEmptyOnesStay)
{
    // Each row is a text and the exact result, so what must stay is checked as strictly as what
    // must go. In "monkey=keep;key=2#f" the first "key" is only the end of a longer name and keeps
    // its value; the second follows a ";" and so starts a field, whose value "2" ends at the "#".
    // In JSON a bare value such as 5 or true is replaced by a quoted "REDACTED", which keeps the
    // text valid JSON.
    const struct {
        std::string text, redacted;
    } cases[] = {
        // Query and form fields; names that only end like a secret's stay.
        { "brand=002&ak=k3y&token=t0k&pbs=p&mvpd_token=keep", "brand=002&ak=REDACTED&token=REDACTED&pbs=REDACTED&mvpd_token=keep" },
        { "http://h/targeting/ID?key=s3cret&monkey=keep;key=2#f", "http://h/targeting/ID?key=REDACTED&monkey=keep;key=REDACTED#f" },
        { "https://cdn.example/a.mp4?sig=keep&sessionKey=k", "https://cdn.example/a.mp4?sig=keep&sessionKey=REDACTED" },
        // Names in any case.
        { "https://h/a?AK=k3y&Token=t0k&SESSIONKEY=s&PBS=p", "https://h/a?AK=REDACTED&Token=REDACTED&SESSIONKEY=REDACTED&PBS=REDACTED" },
        { R"({"SessionKey": "s", "TOKEN": 5, "Key":true})", R"({"SessionKey": "REDACTED", "TOKEN": "REDACTED", "Key":"REDACTED"})" },
        // JSON members: strings with escapes, bare values; a string inside is redacted whole.
        { R"({"key":"s3\"cret","x":1})", R"({"key":"REDACTED","x":1})" },
        { R"({"uplynkData": {"sessionKey": "pbs=s3ss10n&x=1"}})", R"({"uplynkData": {"sessionKey": "REDACTED"}})" },
        { R"({"pbs" : 12345})", R"({"pbs" : "REDACTED"})" },
        // Only a value that is there is a secret: a signed-out request still shows as one.
        { "https://h/a?token=&ak=&brand=002", "https://h/a?token=&ak=&brand=002" },
        { R"({"token": "", "key": null, "ak":""})", R"({"token": "", "key": null, "ak":""})" },
        { "https://cdn/live.m3u8? and https://cdn/live.m3u8?#t=1", "https://cdn/live.m3u8? and https://cdn/live.m3u8?#t=1" },
        // A stream URL's query is the session whatever its fields; the URL before it and its fragment stay.
        { R"(see https://cdn.example/live/a.m3u8?tc=1&sig=s3ss10n#t=2 and {"value":"x.M3U8?exp=1&sig=z"})",
            R"(see https://cdn.example/live/a.m3u8?REDACTED#t=2 and {"value":"x.M3U8?REDACTED"})" },
        // "&" escaped in JSON text: the stream's query goes on, a field starts after it.
        { R"({"url":"https://cdn/live.m3u8?tc=1\u0026pbs=s3ss10n\u0026sig=z","n":1})", R"({"url":"https://cdn/live.m3u8?REDACTED","n":1})" },
        { R"({"url":"https://h/p?x=1\u0026token=t0k\u0026y=2"})", R"({"url":"https://h/p?x=1\u0026token=REDACTED\u0026y=2"})" },
        // A URL percent-encoded in another's query: its own fields and its stream query, up to the outer "&".
        { "https://h/p?next=https%3A%2F%2Fcdn%2Flive.m3u8%3Fpbs%3Ds3ss10n%26sig%3Dz&brand=002",
            "https://h/p?next=https%3A%2F%2Fcdn%2Flive.m3u8%3FREDACTED&brand=002" },
        { "https://h/p?next=https%3A%2F%2Fh%2Fq%3fak%3Dk3y%26Token%3dt0k%26x%3D1&y=2",
            "https://h/p?next=https%3A%2F%2Fh%2Fq%3fak%3DREDACTED%26Token%3dREDACTED%26x%3D1&y=2" },
        // Percent-encoded twice or more (a URL in a query of a URL in a query): fields after an "&"
        // encoded as deep as their "=", values up to such an "&"; one encoded deeper is the value's.
        { "https://h/p?next=https%253A%252F%252Fh%252Fq%253Fx%253D1%2526token%253Dt0k%2526y%253D2&z=3",
            "https://h/p?next=https%253A%252F%252Fh%252Fq%253Fx%253D1%2526token%253DREDACTED%2526y%253D2&z=3" },
        { "a?u=x%252526TOKEN%25253Dt0k%252526b%25253D1%2526ak%253Dk%26c", "a?u=x%252526TOKEN%25253DREDACTED%252526b%25253D1%2526ak%253DREDACTED%26c" },
        { "h%3Fak%3Dk3y%2526more%26x%3D1", "h%3Fak%3DREDACTED%26x%3D1" },
        { "next=https%253A%252F%252Fcdn%252Flive.m3u8%253Fpbs%253Ds3ss10n%2526sig%253Dz&brand=002",
            "next=https%253A%252F%252Fcdn%252Flive.m3u8%253FREDACTED&brand=002" },
        { "x%2526token%253D&y%25%26key%253", "x%2526token%253D&y%25%26key%253" },
        // Nothing to replace.
        { "", "" },
        { "token", "token" },
        { R"("key")", R"("key")" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // For the encoded rows, count the "25"s after each "%". In "h%3Fak%3Dk3y%2526more%26x%3D1"
        // the "=" after "ak" has none, so "%2526", with one, belongs to the value and goes with
        // it, while "%26" ends it and "x" stays. In "x%2526token%253D&y%25%26key%253" the token is
        // empty and "%253" is only the start of an encoded "=", so nothing changes.
        EXPECT_EQ(QMTRequestReport::redactSecrets(c.text), c.redacted);
    }

    // A dictionary's members by name, in any case, when they hold something.
    const auto value = QMTRequestReport::redactedValue(
        { { "Token", "t0k" }, { "ak", "" }, { "pbs", nullptr }, { "inner", { { "KEY", 1 }, { "url", "a?sessionkey=s" } } } });
    // The walk goes into nested objects. "KEY" held the number 1 and now holds a text, while "url"
    // is no secret name, so its string is searched like any other text and only the session key
    // inside it is replaced.
    EXPECT_EQ(value, nlohmann::json({ { "Token", "REDACTED" }, { "ak", "" }, { "pbs", nullptr },
                         { "inner", { { "KEY", "REDACTED" }, { "url", "a?sessionkey=REDACTED" } } } }));
}

// Keys and stream queries of tens of thousands of characters, and texts of a megabyte, are redacted
// in one pass (a regular expression's matcher recursed once a character and overflowed the stack).
TEST(QMTRequestReportRedactionTest, LongKeysAndMegabyteTextsAreRedactedWhole)
{
    const std::string key(30000, 'k');
    const std::string megabyte(1 << 20, 'x');
    // The long value stands in turn in a JSON string, a stream query and a plain field. The last
    // row has no secret at all and must come back unchanged.
    const struct {
        std::string text, redacted;
    } cases[] = {
        { R"({"uplynkData":{"sessionKey":"pbs=)" + key + R"("}})", R"({"uplynkData":{"sessionKey":"REDACTED"}})" },
        { "https://cdn/live.m3u8?pbs=" + key + "#t", "https://cdn/live.m3u8?REDACTED#t" },
        { "GET https://h/a?token=" + key + " failed", "GET https://h/a?token=REDACTED failed" },
        { "https://cdn/live.m3u8?pbs=" + megabyte, "https://cdn/live.m3u8?REDACTED" },
        { R"({"key":")" + megabyte + R"("})", R"({"key":"REDACTED"})" },
        { megabyte, megabyte },
    };
    for (const auto& c : cases) {
        // Traces the size, as the text itself could put a megabyte into the message.
        SCOPED_TRACE(c.text.size());
        EXPECT_EQ(QMTRequestReport::redactSecrets(c.text), c.redacted);
    }
    // A megabyte of short fields, each replaced.
    std::string fields, redacted;
    // Each round adds 12 characters, which makes over 87,000 secrets. The input and the expected
    // text grow in the same loop, so they hold the same number of fields.
    while (fields.size() < (1u << 20)) {
        fields += "&token=t&x=1";
        redacted += "&token=REDACTED&x=1";
    }
    EXPECT_EQ(QMTRequestReport::redactSecrets(fields), redacted);
    // A megabyte of "%2525..." that never becomes an encoded "&" or "=", and a megabyte of fields
    // after "&"s encoded deep: each "25" looked at a bounded number of times.
    std::string percents = "token%";
    // The run of "25"s follows a secret's name directly, so it looks like the start of an encoded
    // "=" right up to the end of the text. As none ever comes, nothing is replaced.
    while (percents.size() < (1u << 20))
        percents += "25";
    EXPECT_EQ(QMTRequestReport::redactSecrets(percents), percents);
    std::string deep, deepRedacted;
    while (deep.size() < (1u << 20)) {
        // In each round the value "t" ends at the next "%252526", and the field "x" after it keeps
        // its 1. The "=" here has one "25" more than the "&" before the name, and the field still
        // counts as a secret.
        deep += "%252526token%2525253Dt%252526x%2525253D1";
        deepRedacted += "%252526token%2525253DREDACTED%252526x%2525253D1";
    }
    EXPECT_EQ(QMTRequestReport::redactSecrets(deep), deepRedacted);
    // A megabyte of names that never become members: each looked at once more.
    std::string names;
    // A quoted "key" is a member only if a colon follows. Here the spaces lead to a comma, so each
    // name has to be followed up and then left as it was.
    while (names.size() < (1u << 20))
        names += "\"key\"      ,";
    EXPECT_EQ(QMTRequestReport::redactSecrets(names), names);
}

TEST_F(QMTRequestReportTest, TheRebuiltErrorKeepsDomainCodeAndUserInfoAndAddsTheCustomMessage)
{
    server.reply("GET", "/feeds", qmtest::TestHttpReply::text("broken", "text/plain", 500));
    auto reply = send("GET", server.url("/feeds?ak=k3y"));
    // Asserted because the error is dereferenced on the next line; the 500 is what makes the reply
    // carry one.
    ASSERT_TRUE(reply.error);
    auto rebuilt = QMTRequestReport::rebuiltError(*reply.error, reply);
    EXPECT_EQ(rebuilt.domain, reply.error->domain);
    EXPECT_EQ(rebuilt.code, reply.error->code);
    // Only the original entries are compared, so the rebuilt error may hold more, as it does with
    // the custom message.
    for (const auto& [key, value] : reply.error->userInfo.items())
        EXPECT_EQ(rebuilt.userInfo.at(key), value) << key;
    // The message joins the request's URL and the reply's text. The URL was sent with its "ak"
    // value and must appear here redacted, since this text leaves with the error.
    EXPECT_EQ(rebuilt.userInfo.at("NewRelicErrorCustomMessage"),
        "Error on operation: " + server.url("/feeds?ak=REDACTED") + " with response:broken");
}

} // namespace
