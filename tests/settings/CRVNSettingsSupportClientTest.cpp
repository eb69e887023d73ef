/*
 * Runs the support client against a test HTTP server and checks, for each kind of reply, the
 * outcome, the document handed on and the telemetry events left behind. A request goes through
 * run(), which pumps a manual run loop until the completion fires; events() then reads the part of
 * the shared telemetry queue added since a remembered index. Configuration and queue are shared
 * objects, so the fixture sets its server's addresses and takes that index before each test. The
 * tests at the end call the client's static readers directly, with no server involved.
 */
#include "settings/CRVNSettingsSupportClient.h"

#include "config/CRVNConfiguration.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/net/XmlDictionaryParser.h"
#include "tests/support/TestHttpServer.h"
#include "tracking/QMTelemetryTracker.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using json = nlohmann::json;
using Client = CRVNSettingsSupportClient;
using Outcome = Client::Outcome;

// Complete for both kinds of document: a titled issue with a topic for help, and an option plus a
// ticket for feedback.
const char* const kBothParts = "<support><help><issue><title>A</title><topics><topic><title>q</title><desc>d</desc></topic></topics></issue></help>"
                               "<feedback><form><select><option value=\"v\">t</option></select></form><ticket>T %EMAIL%</ticket></feedback></support>";
// Serves two cases: unusable as a help document, usable as a feedback document, which shows that
// the request decides what must be present.
const char* const kFeedbackOnly = "<support><feedback><form><select><option value=\"v\">t</option></select></form><ticket>T</ticket></feedback></support>";
const char* const kOptionsNoTicket = "<support><help><issue><title>A</title><topics><topic><title>q</title></topic></topics></issue></help>"
                                     "<feedback><form><select><option value=\"v\">t</option></select></form></feedback></support>";

class SupportClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
        CRVNConfiguration::sharedConfiguration().setSupportEndpointURL(server.url("/support/doc"));
        CRVNConfiguration::sharedConfiguration().setSupportPostTicketURL(server.url("/support/ticket"));
    }

    // Makes one asynchronous request look synchronous. The fields go only with a ticket. If the
    // completion never comes, the expectation fails and a Failed outcome with a null document is
    // returned, so an empty optional is not read.
    std::pair<Outcome, json> run(Client::Request request, const json& fields = nullptr)
    {
        std::optional<std::pair<Outcome, json>> result;
        auto completion = [&](Outcome outcome, const json& document) { result.emplace(outcome, document); };
        if (request == Client::Request::Ticket)
            Client::postTicket(fields, completion);
        else
            Client::fetchDocument(request, completion);
        EXPECT_TRUE(loop.runUntil([&] { return result.has_value(); }));
        return result.value_or(std::pair<Outcome, json> { Outcome::Failed, nullptr });
    }

    // The telemetry events since the test began: (wrapper key, inner dictionary).
    std::vector<std::pair<std::string, json>> events() const
    {
        std::vector<std::pair<std::string, json>> result;
        const auto& queue = QMTelemetryTracker::sharedManager().appEventsQueue();
        for (size_t i = firstEvent; i < queue.size(); ++i) {
            // Takes the first entry of the outer dictionary: its key is the event kind and its
            // value the event's own fields.
            auto wrapped = queue[i]->toMutableDictionary();
            result.emplace_back(wrapped.begin().key(), wrapped.begin().value());
        }
        return result;
    }

    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
    // Index in the shared queue where the events of interest start. The queue is not emptied here,
    // so moving this forward is what separates one request's events from those before it.
    size_t firstEvent = 0;
};

TEST_F(SupportClientTest, RepliesAreReportedAndJudgedByTheRequestsOwnDocumentKind)
{
    struct Case {
        const char* name;
        qmtest::TestHttpReply reply;
        Client::Request request;
        Outcome outcome;
        // The event kinds in order, with the error code of the error event.
        std::vector<std::string> kinds;
        std::string errorCode;
        std::string apiStatus;
    };
    // The last group of an error code is the HTTP status for a Failed reply, as in 000-0309-404,
    // and 603 for one that arrived but can't be used; the middle group follows the request: 0309
    // help, 0306 feedback, 0307 ticket. A Failed reply logs the error event first, an unusable one
    // the api event first. The HTML page is Failed despite its 200, whereas an empty XML body is
    // InvalidFormat.
    const std::vector<Case> cases {
        { "no help part", qmtest::TestHttpReply::text(kFeedbackOnly, "application/xml"), Client::Request::HelpDocument, Outcome::InvalidFormat,
            { "api_event", "error_event" }, "000-0309-603", "200" },
        { "feedback fills from the same", qmtest::TestHttpReply::text(kFeedbackOnly, "text/xml"), Client::Request::FeedbackDocument, Outcome::Usable,
            { "api_event" }, "", "200" },
        { "options without a ticket", qmtest::TestHttpReply::text(kOptionsNoTicket, "application/xml"), Client::Request::FeedbackDocument,
            Outcome::InvalidFormat, { "api_event", "error_event" }, "000-0306-603", "200" },
        { "empty body", qmtest::TestHttpReply::text("", "application/xml"), Client::Request::HelpDocument, Outcome::InvalidFormat,
            { "api_event", "error_event" }, "000-0309-603", "200" },
        { "not found", qmtest::TestHttpReply::text(kBothParts, "application/xml", 404), Client::Request::HelpDocument, Outcome::Failed,
            { "error_event", "api_event" }, "000-0309-404", "404" },
        { "an HTML page", qmtest::TestHttpReply::text("<html></html>", "text/html"), Client::Request::HelpDocument, Outcome::Failed,
            { "error_event", "api_event" }, "000-0309-200", "200" },
        { "help", qmtest::TestHttpReply::text(kBothParts, "application/xml"), Client::Request::HelpDocument, Outcome::Usable, { "api_event" }, "",
            "200" },
        { "ticket created", qmtest::TestHttpReply::text("<r><response status=\"201\">ok</response></r>", "application/xml"), Client::Request::Ticket,
            Outcome::Usable, { "api_event" }, "", "200" },
        { "ticket reply without status", qmtest::TestHttpReply::text("<r><response>ok</response></r>", "application/xml"), Client::Request::Ticket,
            Outcome::InvalidFormat, { "api_event", "error_event" }, "000-0307-603", "200" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
        server.reply("GET", "/support/doc", test.reply);
        server.reply("POST", "/support/ticket", test.reply);
        auto [outcome, document] = run(test.request, json { { "ticket", "t" }, { "brand", "b" }, { "device", "d" } });
        EXPECT_EQ(outcome, test.outcome);
        EXPECT_EQ(document.is_null(), outcome != Outcome::Usable);
        auto got = events();
        std::vector<std::string> kinds;
        for (const auto& [kind, event] : got) {
            kinds.push_back(kind);
            if (kind == "error_event") {
                EXPECT_EQ(event.at("error_code"), test.errorCode);
                EXPECT_EQ(event.at("event_type"), outcome == Outcome::Failed ? "api_error" : "page_error");
                if (outcome == Outcome::InvalidFormat) {
                    EXPECT_EQ(event.at("message"), "invalid format");
                }
            } else {
                EXPECT_EQ(event.at("service_type"), "config");
                EXPECT_EQ(event.at("response_status"), test.apiStatus);
                EXPECT_EQ(event.contains("error_code"), outcome == Outcome::Failed);
            }
        }
        EXPECT_EQ(kinds, test.kinds);
    }
    auto ticket = server.lastRequest("/support/ticket").formFields();
    // Comparing multimaps also notices a field sent twice. The extra parentheses keep the macro
    // from splitting its arguments at the comma inside the template.
    EXPECT_EQ((std::multimap<std::string, std::string>(ticket)),
        (std::multimap<std::string, std::string> { { "brand", "b" }, { "device", "d" }, { "ticket", "t" } }));
}

TEST_F(SupportClientTest, NoServerEndsIn403)
{
    // The configured address stays, but nothing answers there. The client itself then reports 403
    // as the status, with the error event first and no reply text attached.
    server.stop();
    auto [outcome, document] = run(Client::Request::FeedbackDocument);
    EXPECT_EQ(outcome, Outcome::Failed);
    auto got = events();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].second.at("error_code"), "000-0306-403");
    EXPECT_FALSE(got[0].second.contains("api_response"));
    EXPECT_EQ(got[1].second.at("response_status"), "403");
}

TEST_F(SupportClientTest, LargeRepliesAreNotCopiedIntoTheErrorEvent)
{
    // Well-formed XML of 524307 characters, 524288 blanks and 19 of tags, without a help part: it
    // ends in 603 like a small one, yet the error event leaves the text out.
    std::string padded = std::string("<support>") + std::string(524288, ' ') + "</support>";
    server.reply("GET", "/support/doc", qmtest::TestHttpReply::text(padded, "application/xml"));
    run(Client::Request::HelpDocument);
    auto got = events();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].second.at("error_code"), "000-0309-603");
    EXPECT_FALSE(got[1].second.contains("api_response"));

    // Skips the events of the large reply, so index 1 is again the error event. The 27-character
    // reply that follows is small enough to be copied whole.
    firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
    server.reply("GET", "/support/doc", qmtest::TestHttpReply::text("<support><x>1</x></support>", "application/xml"));
    run(Client::Request::HelpDocument);
    got = events();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].second.at("api_response"), "<support><x>1</x></support>");
}

json parsed(std::string_view xml)
{
    auto document = net::XmlDictionaryParser::parse(xml);
    EXPECT_TRUE(document.ok());
    return document.ok() ? document.value() : json(nullptr);
}

TEST(SupportDocumentReaders, SingleEntriesReadAsListsOfOneAndIncompleteEntriesAreSkipped)
{
    auto one = parsed("<s><help><issue><title>Only</title><topics><topic><title>q</title></topic></topics></issue></help></s>");
    auto topics = Client::helpTopics(one);
    ASSERT_EQ(topics.size(), 1u);
    EXPECT_EQ(topics[0].title, "Only");
    ASSERT_EQ(topics[0].questions.size(), 1u);
    EXPECT_EQ(topics[0].questions[0].at("title"), "q");

    auto mixed = parsed("<s><help>"
                        "<issue><title>Same</title><topics><topic><title>first</title></topic></topics></issue>"
                        "<issue><topics><topic><title>untitled</title></topic></topics></issue>"
                        "<issue><title>Empty</title></issue>"
                        "<issue><title>Same</title><topics><topic><title>second a</title></topic><topic><title>second b</title></topic></topics></issue>"
                        "</help></s>");
    // Four issues go in and two come out: the one without a title and the one without topics are
    // dropped.
    topics = Client::helpTopics(mixed);
    ASSERT_EQ(topics.size(), 2u);
    // Alike titles stay two topics, each with its own questions.
    EXPECT_EQ(topics[0].title, "Same");
    EXPECT_EQ(topics[0].questions.size(), 1u);
    EXPECT_EQ(topics[1].title, "Same");
    EXPECT_EQ(topics[1].questions.size(), 2u);

    auto options = parsed("<s><feedback><form><select><option value=\"a\">A</option><option>no value</option><option value=\"c\"/>"
                          "</select></form></feedback></s>");
    // An option needs both a value and a text, so just the first of the three is kept.
    auto types = Client::issueTypes(options);
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(types[0].value, "a");
    EXPECT_EQ(types[0].text, "A");
    EXPECT_EQ(Client::issueTypes(parsed("<s><feedback><form><select><option value=\"x\">X</option></select></form></feedback></s>")).size(), 1u);
}

TEST(SupportDocumentReaders, AnswersBreakAtBrAndCollapseRunsOfBlanks)
{
    // A break becomes one newline and a run of blanks shrinks to one blank. Two breaks in a row
    // stay two newlines, blanks beside a break are kept, and the ends are not trimmed: two leading
    // blanks become one, not none.
    const std::vector<std::pair<std::string, std::string>> cases {
        { "a<br>b  c", "a\nb c" },
        { "one two", "one two" },
        { "x   y<br><br>z", "x y\n\nz" },
        { "  lead", " lead" },
        { "end   ", "end " },
        { "", "" },
        { "a <br> b", "a \n b" },
    };
    for (const auto& [answer, shown] : cases)
        EXPECT_EQ(Client::normalisedAnswer(answer), shown) << answer;
}

} // namespace
