/*
 * Exercises HttpSession from URL building to decoded reply, against a local server. A request goes
 * out through the transport, its body is read under size and time limits, a response decoder turns
 * it into a JSON value off the transport's thread, and the completion runs on the main loop. The
 * fixture's get and post helpers wrap this in await, which starts a request and runs the loop
 * until it has completed. Failures are told apart by error domain and code, and by whether a
 * response came with them.
 */
#include "platform/net/HttpSession.h"

#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpTransport.h"
#include "platform/net/JsonResponseDecoder.h"
#include "platform/net/RawResponseDecoder.h"
#include "platform/net/URLError.h"
#include "platform/net/XmlDictionaryResponseDecoder.h"

#include "support/NetTestCertificate.h"
#include "support/TestEnvironment.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>

using nlohmann::json;
using namespace std::chrono_literals;
using qmtest::TestHttpReply;

namespace {

class HttpSessionTest : public ::testing::Test {
protected:
    // Runs the main loop until the request's completion has run.
    net::HttpReply await(const std::function<void(net::HttpCompletion)>& start)
    {
        // Filled by the completion through a reference, so the loop must go idle before this
        // function returns.
        std::optional<net::HttpReply> result;
        start([&](net::HttpReply reply) {
            EXPECT_TRUE(fnd::isMainThread());
            result = std::move(reply);
        });
        EXPECT_TRUE(loop.runUntilIdle());
        EXPECT_TRUE(result.has_value()) << "the completion did not run";
        // When the completion didn't run the test has already failed. A default reply lets the
        // caller go on instead of dereferencing an empty optional.
        return result ? std::move(*result) : net::HttpReply {};
    }

    // The null default for parameters means none are added to the URL.
    net::HttpReply get(net::HttpSession& session, std::string_view path, const json& parameters = nullptr, const net::HttpHeaders& headers = {})
    {
        return await([&](net::HttpCompletion done) { session.get(path, parameters, std::move(done), headers); });
    }

    net::HttpReply post(net::HttpSession& session, std::string_view path, const json& parameters)
    {
        return await([&](net::HttpCompletion done) { session.post(path, parameters, std::move(done)); });
    }

    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
};

TEST_F(HttpSessionTest, ResolvesRequestPathsAgainstTheBaseURLAfterAppendingASlashToItsPath)
{
    // Answers every path, so a wrongly resolved URL still gets a reply and shows up in the path
    // comparison below instead of as an HTTP error.
    server.setFallback([](const qmtest::TestHttpRequest&) { return TestHttpReply::json({ { "ok", true } }); });
    // By the usual URL rules a base of /vp2/ws/utils/2021 would lose its last segment when a
    // relative path is resolved. The slash appended to it keeps 2021, and a base that already ends
    // in one gets no second. A path with a leading slash replaces the whole base path.
    const struct {
        std::string base;
        std::string path;
        std::string expectedPath;
    } cases[] = {
        { "/vp2/ws/utils/2021", "geo/video/geolocation", "/vp2/ws/utils/2021/geo/video/geolocation" },
        { "/vp2/ws/utils/2021/", "geo/video/geolocation", "/vp2/ws/utils/2021/geo/video/geolocation" },
        { "/vp2/ws/utils/2021", "/api/feeds/home-featured", "/api/feeds/home-featured" },
        { "", "api/search-index.json", "/api/search-index.json" },
        { "", "/api/app-settings/phone", "/api/app-settings/phone" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base + " + " + c.path);
        net::HttpSession session(server.url(c.base));
        auto reply = get(session, c.path);
        // The message after << is evaluated only when the assertion fails, so reply.error is not
        // dereferenced on a good reply.
        ASSERT_TRUE(reply.ok()) << reply.error->localizedDescription();
        EXPECT_EQ(server.requests().back().path, c.expectedPath);
        EXPECT_EQ(reply.request.url, server.url(c.expectedPath));
        EXPECT_EQ(reply.value, json({ { "ok", true } }));
    }
}

TEST_F(HttpSessionTest, PutsGetParametersIntoTheQueryAfterThePathsOwnQuery)
{
    server.reply("GET", "/watch/distributors/crvn/ipad3", TestHttpReply::json(json::array()));
    net::HttpSession session(server.url("/watch"));
    // The '&' in the value must become %26, or the server would read a new parameter after "Cable
    // ". The space becomes %20, and the query that the path brought along stays in front.
    auto reply = get(session, "distributors/crvn/ipad3?ak=KEY", { { "isp", "Cable & Co" } });
    ASSERT_TRUE(reply.ok());
    auto seen = server.lastRequest("/watch/distributors/crvn/ipad3");
    EXPECT_EQ(seen.query, "ak=KEY&isp=Cable%20%26%20Co");
    EXPECT_EQ(reply.request.url, server.url("/watch/distributors/crvn/ipad3?ak=KEY&isp=Cable%20%26%20Co"));
    EXPECT_EQ(seen.body, "");
}

TEST_F(HttpSessionTest, SendsFormAndJsonBodiesAsTheServerReadsThem)
{
    server.setFallback([](const qmtest::TestHttpRequest&) { return TestHttpReply::json({ { "ok", 1 } }); });
    net::HttpSession session(server.baseURL());
    session.setDefaultHeader("Accept", "application/json");

    // The value a=b&c holds both separators of a form body. Sent unescaped, it would reach the
    // server as two fields.
    auto formReply = post(session, "geo/video/geolocation", { { "brand", "qm" }, { "ak", "a=b&c" }, { "type", "gt" } });
    ASSERT_TRUE(formReply.ok());
    auto form = server.lastRequest("/geo/video/geolocation");
    EXPECT_EQ(form.method, "POST");
    EXPECT_EQ(form.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(form.header("Accept"), "application/json");
    auto fields = form.formFields();
    // Compared as a multimap, so the order in which the fields were sent doesn't matter.
    EXPECT_EQ(fields, (std::multimap<std::string, std::string> { { "ak", "a=b&c" }, { "brand", "qm" }, { "type", "gt" } }));
    // The reply's request carries the body as it was encoded, not the parameters as they were
    // passed in.
    EXPECT_EQ(formReply.request.body, form.body);

    // Changes the session's later requests, so the same post call now sends JSON.
    session.setRequestEncoding(net::RequestEncoding::Json);
    json payload = { { "events", { { { "name", "page_view" }, { "n", 3 } } } } };
    auto jsonReply = post(session, "/events", payload);
    ASSERT_TRUE(jsonReply.ok());
    auto sent = server.lastRequest("/events");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    // Compared after parsing, so spacing and key order in the sent text are free.
    EXPECT_EQ(json::parse(sent.body), payload);
}

TEST_F(HttpSessionTest, ReportsAnErrorStatusWithTheWholeResponse)
{
    auto page = TestHttpReply::text("{\"message\":\"boom\"}", "application/json", 500);
    page.headers.emplace_back("X-Trace", "abc");
    server.reply("GET", "/api/feeds/home-featured", page);
    net::HttpSession session(server.baseURL());

    auto reply = get(session, "/api/feeds/home-featured");
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error->domain, fnd::kURLErrorDomain);
    EXPECT_EQ(reply.error->code, net::kURLErrorBadServerResponse);
    EXPECT_EQ(reply.error->localizedDescription(), "Request failed: internal server error (500)");
    ASSERT_TRUE(reply.response.has_value());
    EXPECT_EQ(reply.statusCode(), 500);
    // The length of {"message":"boom"}: 18 bytes. The body stays available although the reply is
    // an error.
    EXPECT_EQ(reply.response->expectedContentLength, 18);
    EXPECT_EQ(reply.response->body, "{\"message\":\"boom\"}");
    // Lookup by name ignores case, while dictionary() keeps the spelling the server sent.
    EXPECT_EQ(reply.response->headers.value("x-trace"), "abc");
    EXPECT_EQ(reply.response->headers.dictionary()["X-Trace"], "abc");
    EXPECT_EQ(reply.request.url, server.url("/api/feeds/home-featured"));
}

TEST_F(HttpSessionTest, ReportsAnUndeclaredLengthAsMinusOne)
{
    auto chunked = TestHttpReply::json({ { "a", 1 } });
    chunked.chunked = true;
    server.reply("GET", "/chunked", chunked);
    net::HttpSession session(server.baseURL());
    auto reply = get(session, "/chunked");
    ASSERT_TRUE(reply.ok());
    // A chunked reply has no Content-Length, and -1 keeps that apart from a declared length of 0.
    EXPECT_EQ(reply.response->expectedContentLength, -1);
    EXPECT_EQ(reply.value, json({ { "a", 1 } }));
}

TEST_F(HttpSessionTest, ARequestThatAcceptsCompressedRepliesGetsThemDecoded)
{
    // The local server compresses JSON and text for a request that accepts gzip.
    server.reply("POST", "/events", TestHttpReply::json({ { "received", 3 } }));
    server.reply("GET", "/page", TestHttpReply::text(std::string(4096, 'x'), "text/html"));
    net::HttpSession session(server.baseURL());
    session.setRequestEncoding(net::RequestEncoding::Json);
    net::HttpHeaders headers;
    headers.set("Accept-Encoding", "gzip,deflate");

    // Goes through await directly, because the post helper has no parameter for headers.
    auto posted = await([&](net::HttpCompletion done) { session.post("/events", json::array({ 1, 2, 3 }), std::move(done), headers); });
    ASSERT_TRUE(posted.ok()) << posted.error->localizedDescription();
    EXPECT_EQ(posted.value, json({ { "received", 3 } }));
    // The header still says gzip though the body has been unpacked, so don't use it to decide
    // whether the bytes need decoding.
    EXPECT_EQ(posted.response->headers.value("Content-Encoding"), "gzip");
    EXPECT_EQ(server.lastRequest("/events").header("Accept-Encoding"), "gzip,deflate");

    // With the raw decoder the body is compared byte for byte: unpacking has to happen before any
    // decoder runs, not inside the JSON one.
    session.setResponseDecoder(std::make_shared<net::RawResponseDecoder>());
    auto page = get(session, "/page", nullptr, headers);
    ASSERT_TRUE(page.ok());
    EXPECT_EQ(page.response->body, std::string(4096, 'x'));
}

TEST_F(HttpSessionTest, RefusedConnectionFailsWithoutAResponse)
{
    // Taken while the server still runs. The session has no base URL, so the full URL is passed
    // where a path would go.
    auto url = server.url("/gone");
    server.stop();
    net::HttpSession session;
    auto reply = get(session, url);
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error->domain, fnd::kURLErrorDomain);
    EXPECT_EQ(reply.error->code, net::kURLErrorCannotConnectToHost);
    EXPECT_EQ(reply.error->userInfo[std::string(fnd::kURLErrorFailingURLStringKey)], url);
    EXPECT_FALSE(reply.response.has_value());
    // With no response the status reads 0, so callers needn't check response first.
    EXPECT_EQ(reply.statusCode(), 0);
}

TEST_F(HttpSessionTest, AServerThatNeverAnswersTimesOutWithoutAResponse)
{
    TestHttpReply silent;
    silent.neverAnswers = true;
    server.reply("GET", "/slow", silent);
    net::HttpSession session(server.baseURL());
    // The test waits this out in real time, so it is kept short.
    session.setTimeout(200ms);
    auto reply = get(session, "/slow");
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error->code, net::kURLErrorTimedOut);
    EXPECT_EQ(reply.error->localizedDescription(), "The request timed out.");
    EXPECT_FALSE(reply.response.has_value());
}

TEST_F(HttpSessionTest, AnUnknownHostFailsWithCannotFindHost)
{
    net::HttpSession session;
    // The top-level domain .invalid is reserved and never resolves, so the failure comes from the
    // name lookup and not from a refused connection.
    auto reply = get(session, "http://no-such-host.invalid/x");
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error->code, net::kURLErrorCannotFindHost);
    EXPECT_FALSE(reply.response.has_value());
}

TEST_F(HttpSessionTest, APathThatMakesNoURLFailsOnTheMainQueueWithAnEmptyRequestURL)
{
    net::HttpSession session;
    // There is no base URL to resolve against, so this text can't become a URL. The error still
    // arrives through the completion on the main loop, not during the call, and the server sees
    // nothing.
    auto reply = get(session, "not a url");
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error->code, net::kURLErrorBadURL);
    EXPECT_EQ(reply.request.url, "");
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(HttpSessionTest, JsonDecoderAcceptsItsContentTypesAndRefusesOthers)
{
    // Every row sends the same valid JSON, so the content type alone decides. A charset after the
    // type and a suffix such as +tivex are accepted.
    const struct {
        const char* contentType;
        bool accepted;
    } cases[] = {
        { "application/json", true },
        { "application/json; charset=utf-8", true },
        { "application/json+tivex", true },
        { "text/json", true },
        { "text/javascript", true },
        { "text/html", false },
        { "application/xml", false },
    };
    net::HttpSession session(server.baseURL());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contentType);
        // Registered anew in each round, so the one path answers with the row's content type.
        server.reply("GET", "/typed", TestHttpReply::text("{\"a\":1}", c.contentType));
        auto reply = get(session, "/typed");
        EXPECT_EQ(reply.ok(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(reply.value, json({ { "a", 1 } }));
        } else {
            ASSERT_TRUE(reply.error.has_value());
            EXPECT_EQ(reply.error->code, net::kURLErrorCannotDecodeContentData);
            EXPECT_EQ(reply.error->localizedDescription(), std::string("Request failed: unacceptable content-type: ") + c.contentType);
            ASSERT_TRUE(reply.response.has_value());
            // A refused type still hands over the body, so a caller can look at what the server
            // sent instead.
            EXPECT_EQ(reply.response->body, "{\"a\":1}");
        }
    }
}

TEST_F(HttpSessionTest, MalformedJsonAndFragmentsFailInTheDecodingDomainWithTheResponse)
{
    net::HttpSession session(server.baseURL());
    // Ends in the middle of the array: the type is accepted, so the failure comes from the parser
    // and has the decoding domain.
    server.reply("GET", "/bad", TestHttpReply::text("{\"a\": [1, 2", "application/json"));
    auto malformed = get(session, "/bad");
    ASSERT_FALSE(malformed.ok());
    EXPECT_EQ(malformed.error->domain, net::kResponseDecodingErrorDomain);
    EXPECT_EQ(malformed.error->code, net::kResponseDecodingMalformedJSON);
    EXPECT_EQ(malformed.error->localizedDescription(), "The reply is not valid JSON.");
    EXPECT_EQ(malformed.response->body, "{\"a\": [1, 2");

    // Valid JSON, but the top-level value is a string and not an object or array. The default
    // decoder reports that with a code of its own.
    server.reply("GET", "/fragment", TestHttpReply::text("\"just text\"", "application/json"));
    auto fragment = get(session, "/fragment");
    ASSERT_FALSE(fragment.ok());
    EXPECT_EQ(fragment.error->code, net::kResponseDecodingJSONFragment);

    session.setResponseDecoder(std::make_shared<net::JsonResponseDecoder>(/*allowsFragments=*/true));
    auto allowed = get(session, "/fragment");
    ASSERT_TRUE(allowed.ok());
    EXPECT_EQ(allowed.value, "just text");

    // An empty body reads as null even with text/html, a type the decoder refuses when there is
    // content.
    server.reply("GET", "/empty", TestHttpReply::text("", "text/html", 204));
    auto empty = get(session, "/empty");
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty.value.is_null());
}

// A reply of a few hundred kilobytes of brackets would overflow the stack of whoever copies the
// value; the decoder refuses it before any value is built. Brackets inside strings are only text.
TEST_F(HttpSessionTest, JsonNestedDeeperThanTheLimitIsRefusedAsMalformed)
{
    // Repeats open, then inner, then close: depth 2 with brackets gives [[]], and with the object
    // pieces and "1" it gives {"a":{"a":1}}.
    auto nested = [](size_t depth, std::string_view open, std::string_view close, std::string_view inner = "") {
        std::string text;
        for (size_t i = 0; i < depth; ++i)
            text += open;
        text += inner;
        for (size_t i = 0; i < depth; ++i)
            text += close;
        return text;
    };
    // Read from the decoder, so the rows at the limit and one over it follow when the limit
    // changes.
    const size_t limit = net::JsonResponseDecoder::kMaximumNestingDepth;
    struct Case {
        const char* name;
        std::string body;
        bool accepted;
    };
    // The objects need an inner value, since {"a":} would be refused as bad syntax and prove
    // nothing about depth. The last row has a depth of one: its brackets are text, and the escaped
    // quote must not end the string early, or the { behind it would count.
    const Case cases[] = {
        { "200,000 arrays", nested(200000, "[", "]"), false },
        { "one level over the limit", nested(limit + 1, "[", "]"), false },
        { "objects one level over", nested(limit + 1, "{\"a\":", "}", "1"), false },
        { "exactly the limit", nested(limit, "[", "]"), true },
        { "brackets in a string", "[\"" + std::string(1000, '[') + "\\\"{\"]", true },
    };
    net::HttpSession session(server.baseURL());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.reply("GET", "/deep", TestHttpReply::text(c.body, "application/json"));
        auto reply = get(session, "/deep");
        EXPECT_EQ(reply.ok(), c.accepted);
        if (!c.accepted) {
            ASSERT_TRUE(reply.error);
            EXPECT_EQ(reply.error->domain, net::kResponseDecodingErrorDomain);
            EXPECT_EQ(reply.error->code, net::kResponseDecodingMalformedJSON);
            // The transfer itself succeeded, so the error comes with status 200: a good status
            // alone doesn't mean there is a value.
            EXPECT_EQ(reply.statusCode(), 200);
        }
    }
}

TEST_F(HttpSessionTest, XmlDecoderReadsDictionariesAndRefusesOtherContent)
{
    net::HttpSession session(server.baseURL());
    session.setResponseDecoder(std::make_shared<net::XmlDictionaryResponseDecoder>());
    server.reply("GET", "/distributors",
        TestHttpReply::text("<distributors><distributor id=\"1\"><name>A</name></distributor></distributors>", "application/xml"));
    auto reply = get(session, "/distributors");
    ASSERT_TRUE(reply.ok()) << reply.error->localizedDescription();
    // The root's name goes under __name, the attribute id becomes _id, and a child with only text
    // becomes a string. A single distributor is an object here, not an array of one.
    EXPECT_EQ(reply.value, json({ { "__name", "distributors" }, { "distributor", { { "_id", "1" }, { "name", "A" } } } }));

    server.reply("GET", "/html", TestHttpReply::text("<html/>", "text/html"));
    EXPECT_EQ(get(session, "/html").error->code, net::kURLErrorCannotDecodeContentData);

    // The tags close in the wrong order, so this accepted type fails in the parser, with the XML
    // code.
    server.reply("GET", "/broken", TestHttpReply::text("<a><b></a>", "text/xml"));
    auto broken = get(session, "/broken");
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error->domain, net::kResponseDecodingErrorDomain);
    EXPECT_EQ(broken.error->code, net::kResponseDecodingMalformedXML);

    // As with JSON, an empty body is no error but a null value.
    server.reply("GET", "/nothing", TestHttpReply::text("", "text/xml"));
    auto nothing = get(session, "/nothing");
    ASSERT_TRUE(nothing.ok());
    EXPECT_TRUE(nothing.value.is_null());
}

TEST_F(HttpSessionTest, RawDecoderHandsOverTheBytes)
{
    net::HttpSession session(server.baseURL());
    session.setResponseDecoder(std::make_shared<net::RawResponseDecoder>());
    // The explicit length is needed because the literal starts with a zero byte: built without it,
    // the string would be empty.
    server.reply("GET", "/blob", TestHttpReply::text(std::string("\x00\xff\x10", 3), "application/octet-stream"));
    auto reply = get(session, "/blob");
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(reply.response->body, std::string("\x00\xff\x10", 3));
}

// On a manual clock a body takes none of the clock's time, however long it took to arrive, unless
// the server tells what its link took (a whole number of milliseconds, within an hour).
TEST_F(HttpSessionTest, OnAManualClockABodysTimeIsWhatTheServersLinkTellsOrNone)
{
    net::HttpSession session(server.baseURL());
    session.setResponseDecoder(std::make_shared<net::RawResponseDecoder>());
    // The rows sit on the edges of what is taken: 0 and 3600000 ms count, 3600001 is one past the
    // hour, and the twenty digits don't fit in 64 bits. A sign, a fraction or an empty text also
    // gives zero. None of them fails the request.
    const struct {
        std::optional<std::string> told;
        fnd::Duration bodyTime;
    } cases[] = {
        { std::nullopt, {} },
        { "250", 250ms },
        { "0", {} },
        { "3600000", 1h },
        { "3600001", {} },
        { "99999999999999999999", {} },
        { "-5", {} },
        { "2.5", {} },
        { "", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told.value_or("(none)"));
        // The body trickles for some 30 ms of real time.
        auto slow = TestHttpReply::text(std::string(10, 'x'));
        slow.tricklePerByte = 3ms;
        // No field and an empty field are different rows, so the field is added only when the row
        // has a value.
        if (c.told)
            slow.headers.emplace_back(std::string(net::kLinkTimeField), *c.told);
        server.reply("GET", "/segment", slow);
        const auto reply = get(session, "/segment");
        ASSERT_TRUE(reply.ok()) << reply.error->localizedDescription();
        // Compared exactly, so any real time leaking into the measurement would fail the row.
        EXPECT_EQ(reply.bodyElapsed, c.bodyTime);
    }
}

TEST_F(HttpSessionTest, ATruncatedBodyFailsAsALostConnectionWithTheResponse)
{
    auto cut = TestHttpReply::json({ { "items", std::vector<int>(200, 7) } });
    // The server declares the whole length but closes after 100 bytes. The 200 numbers alone take
    // more than that, so the body is always short.
    cut.cutAfter = 100;
    server.reply("GET", "/cut", cut);
    net::HttpSession session(server.baseURL());
    auto reply = get(session, "/cut");
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error->code, net::kURLErrorNetworkConnectionLost);
    ASSERT_TRUE(reply.response.has_value());
    EXPECT_EQ(reply.statusCode(), 200);
    // The declared length survives the cut, so a caller can tell how much was to come.
    EXPECT_EQ(reply.response->expectedContentLength, static_cast<int64_t>(cut.body.size()));
}

TEST_F(HttpSessionTest, ABodyOverTheLimitFailsInsteadOfFillingMemory)
{
    server.reply("GET", "/huge", TestHttpReply::text(std::string(300000, 'x'), "application/json"));
    auto chunked = TestHttpReply::text(std::string(300000, 'x'), "application/json");
    chunked.chunked = true;
    server.reply("GET", "/huge-chunked", chunked);
    net::HttpSession session(server.baseURL());
    session.setMaximumBodySize(100000);
    // The first path declares its 300000 bytes, the second doesn't, so the 100000 limit must hold
    // both for the header and for a running count.
    for (const char* path : { "/huge", "/huge-chunked" }) {
        SCOPED_TRACE(path);
        auto reply = get(session, path);
        ASSERT_FALSE(reply.ok());
        EXPECT_EQ(reply.error->code, net::kURLErrorDataLengthExceedsMaximum);
    }
}

// Each decoder bounds its replies below the session's own limit: a document reply a little over its
// bound fails, whether its length is declared or it never ends (cut off near the bound, not read on),
// while one at the bound and a raw reply of the same size read.
TEST_F(HttpSessionTest, DocumentRepliesAreBoundedByTheirDecoderWhateverTheSessionTakes)
{
    const size_t bound = net::kMaximumDocumentBodySize;
    // Two brackets and bound - 2 spaces make exactly bound bytes of valid JSON. The text below has
    // bound spaces, so it is two bytes over.
    const std::string atBound = "[" + std::string(bound - 2, ' ') + "]";
    const std::string overBound = "[" + std::string(bound, ' ') + "]";
    server.reply("GET", "/at", TestHttpReply::text(atBound, "application/json"));
    server.reply("GET", "/over", TestHttpReply::text(overBound, "application/json"));
    // This isn't XML, yet the expected error is the one for length: the size is checked before the
    // text is parsed.
    server.reply("GET", "/over.xml", TestHttpReply::text(overBound, "application/xml"));
    auto endless = TestHttpReply::text("", "application/json");
    endless.endless = true;
    server.reply("GET", "/endless", endless);

    struct Case {
        const char* path;
        std::shared_ptr<const net::ResponseDecoder> decoder;
        bool reads;
    };
    // /over appears with two decoders: JSON refuses it and the raw one reads it, so the bound
    // belongs to the decoder and not to the path or session. RawResponseDecoder can also be given
    // a bound, 4096 bytes here, which stops the endless body.
    const std::vector<Case> cases {
        { "/at", std::make_shared<net::JsonResponseDecoder>(), true },
        { "/over", std::make_shared<net::JsonResponseDecoder>(), false },
        { "/over.xml", std::make_shared<net::XmlDictionaryResponseDecoder>(), false },
        { "/endless", std::make_shared<net::JsonResponseDecoder>(), false },
        { "/endless", std::make_shared<net::RawResponseDecoder>(4096), false },
        { "/over", std::make_shared<net::RawResponseDecoder>(), true },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.path);
        net::HttpSession session(server.baseURL());
        session.setResponseDecoder(test.decoder);
        // The server's counter runs on across the rows, so each row compares only what was sent
        // since this point.
        const size_t sentBefore = server.endlessBytesSent();
        auto reply = get(session, test.path);
        if (test.reads) {
            EXPECT_TRUE(reply.ok()) << reply.error->localizedDescription();
            continue;
        }
        ASSERT_FALSE(reply.ok());
        EXPECT_EQ(reply.error->code, net::kURLErrorDataLengthExceedsMaximum);
        // Bytes the server had sent before the client broke off count as well, so the test allows
        // up to twice the bound and not the bound itself.
        EXPECT_LT(server.endlessBytesSent() - sentBefore, 2 * bound);
    }
}

// A decoder that, reading its reply, starts a transfer of its own and holds on until it has been
// answered (real time, as a bound on a failure only: the answer comes at once unless it waits for
// the decoding).
class WaitingDecoder : public net::ResponseDecoder {
public:
    explicit WaitingDecoder(std::string otherURL)
        : m_otherURL(std::move(otherURL))
    {
    }

    // Shared by the decoding thread and the transfer's callback. The mutex guards status, which
    // stays empty until the outcome is in.
    struct Answer {
        std::mutex mutex;
        std::condition_variable arrived;
        std::optional<int> status;
    };
    // Outlives the test should the answer come late.
    std::shared_ptr<Answer> answer = std::make_shared<Answer>();

protected:
    // The method is const but may still change *answer, since const covers only the pointer. The
    // value it returns tells whether the other request was answered within the wait, so the test
    // reads true from reply.value.
    fnd::Result<json> decodeBody(const net::HttpResponse&) const override
    {
        net::HttpRequest request;
        request.url = m_otherURL;
        // Copies the shared pointer instead of capturing this, so that a late callback doesn't
        // touch a decoder that is already gone.
        net::HttpTransport::shared().start(request, {}, [answer = answer](net::TransferOutcome outcome) {
            std::lock_guard lock(answer->mutex);
            answer->status = outcome.response ? outcome.response->statusCode : 0;
            answer->arrived.notify_all();
        });
        // Taken after start(): the callback needs the same mutex, and wait_for releases it while
        // waiting. An answer that came first is still seen, because the condition is checked
        // before the wait.
        std::unique_lock lock(answer->mutex);
        const bool answered = answer->arrived.wait_for(lock, std::chrono::seconds(10), [&] { return answer->status.has_value(); });
        return json(answered);
    }

private:
    std::string m_otherURL;
};

// A reply is decoded off the transport's thread: another request is answered while a document is
// being read (a parse of megabytes held every other request's bytes).
TEST_F(HttpSessionTest, RequestsAreAnsweredWhileAReplyIsDecoded)
{
    server.reply("GET", "/document", TestHttpReply::json({ { "items", 1 } }));
    server.reply("GET", "/other", TestHttpReply::text("{}", "application/json"));
    net::HttpSession session(server.baseURL());
    // The test keeps its own pointer, since it reads the decoder's answer after the request.
    auto decoder = std::make_shared<WaitingDecoder>(server.url("/other"));
    session.setResponseDecoder(decoder);
    auto reply = get(session, "/document");
    ASSERT_TRUE(reply.ok()) << reply.error->localizedDescription();
    EXPECT_EQ(reply.value, json(true)) << "the other request waited for the decoding";
    // Should the wait have run out, the callback may still write on its own thread, so status is
    // read under the lock.
    std::lock_guard lock(decoder->answer->mutex);
    EXPECT_EQ(decoder->answer->status, 200);
}

TEST_F(HttpSessionTest, AHundredRequestsInFlightAreAllAnsweredOnTheMainQueue)
{
    // Each reply names its own path, so a mix-up between requests would leave fewer than 100
    // different entries in the set.
    server.setFallback([](const qmtest::TestHttpRequest& request) { return TestHttpReply::json({ { "path", request.path } }); });
    net::HttpSession session(server.baseURL());
    std::set<std::string> answered;
    // Changed in the completions without a lock, which holds as long as they all run on the main
    // thread: the very thing this counts.
    int offMain = 0;
    for (int i = 0; i < 100; ++i) {
        session.get("/item/" + std::to_string(i), nullptr, [&](net::HttpReply reply) {
            offMain += fnd::isMainThread() ? 0 : 1;
            // A failure here leaves only this completion. Its path is then missing from the set,
            // and the count below fails too.
            ASSERT_TRUE(reply.ok()) << reply.error->localizedDescription();
            answered.insert(reply.value["path"].get<std::string>());
        });
    }
    EXPECT_TRUE(answered.empty()); // nothing runs until the main loop does
    ASSERT_TRUE(loop.runUntilIdle());
    EXPECT_EQ(answered.size(), 100u);
    EXPECT_EQ(offMain, 0);
    // The set would hide a request sent twice, so the server's own count is compared as well.
    EXPECT_EQ(server.requestCount(), 100u);
}

TEST_F(HttpSessionTest, CancellingARequestCompletesItOnceWithCancelled)
{
    TestHttpReply silent;
    // The request can't finish by itself, so the completion can only come from cancel().
    silent.neverAnswers = true;
    server.reply("GET", "/held", silent);
    net::HttpSession session(server.baseURL());
    int calls = 0;
    std::optional<net::HttpReply> result;
    auto task = session.get("/held", nullptr, [&](net::HttpReply reply) {
        ++calls;
        result = std::move(reply);
    });
    task.cancel();
    ASSERT_TRUE(loop.runUntilIdle());
    // Counted because result alone would hide a second call: a cancel and the transfer's own end
    // must not both complete the request.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(result->error->code, net::kURLErrorCancelled);
}

} // namespace
