/*
 * Checks how Set-Cookie fields become cookies, which of them a request URL gets back, and how a
 * store keeps them in a file. The first tests work on parsed values and an in-memory store, with
 * no network. The later ones run an HttpSession against a local server, or open a second store on
 * the same file to stand for a restart. Tables pair an input with its whole expected result, where
 * nullopt means a refused cookie or no Cookie header.
 */
#include "platform/net/CookieStore.h"

#include "platform/foundation/DataDirectory.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/net/HttpSession.h"

#include "support/TestEnvironment.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <fstream>

using qmtest::TestHttpReply;

namespace {

// Dereferences the parse result unchecked, so pass only text that is a valid URL.
fnd::URL url(std::string_view text) { return *fnd::URL::parse(text); }

TEST(Cookie, ReadsSetCookieFieldsForTheReplysURL)
{
    // A fixed time makes the Max-Age row exact: now plus 60 seconds.
    auto now = fnd::WallTime(std::chrono::seconds(1700000000));
    auto base = url("https://geo.example.com/vp2/ws/utils/geo");
    // The value starts after the first '=', so "ZOLT=a=b" gives "a=b". Without a Path the last
    // segment of the base path is dropped, leaving /vp2/ws/utils. The last flag is true where no
    // Domain was given. Max-Age beats Expires: the 2015 date alone would already have passed. A
    // Domain that doesn't cover the host, or is a bare "com", refuses the cookie.
    const struct {
        const char* field;
        std::optional<net::Cookie> expected;
    } cases[] = {
        { "ZOLT=a=b", net::Cookie { "ZOLT", "a=b", "geo.example.com", "/vp2/ws/utils", std::nullopt, false, false, true } },
        { "id=42; Path=/; Domain=.example.com; Secure; HttpOnly",
            net::Cookie { "id", "42", "example.com", "/", std::nullopt, true, true, false } },
        { "s=1; Max-Age=60; Expires=Wed, 21 Oct 2015 07:28:00 GMT",
            net::Cookie { "s", "1", "geo.example.com", "/vp2/ws/utils", now + std::chrono::seconds(60), false, false, true } },
        { "e=1; expires=Wed, 21-Oct-2037 07:28:00 GMT; path=/x",
            net::Cookie { "e", "1", "geo.example.com", "/x", fnd::WallTime(std::chrono::seconds(2139722880)), false, false, true } },
        { "bad; Path=/", std::nullopt },
        { "=novalue", std::nullopt },
        { "x=1; Domain=other.com", std::nullopt },
        { "x=1; Domain=com", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(net::Cookie::fromSetCookie(c.field, base, now), c.expected);
    }
}

TEST(CookieStore, HandsBackTheCookiesThatMatchARequestURL)
{
    net::CookieStore store;
    auto origin = url("https://www.example.com/shows/list");
    net::HttpHeaders headers { { "Set-Cookie", "a=1; Path=/" }, { "Set-Cookie", "b=2; Path=/shows" },
        { "Set-Cookie", "c=3; Path=/; Domain=example.com; Secure" }, { "Set-Cookie", "gone=1; Max-Age=0" } };
    store.setCookiesFromHeaders(headers, origin);

    // The longer path goes first, so b precedes a, then a and c keep the order they were set in.
    // /showsmore doesn't match the path /shows, and plain http leaves out the Secure cookie c.
    // Only c has a Domain, so only c reaches api.example.com.
    const struct {
        const char* requestURL;
        std::optional<std::string> header;
    } cases[] = {
        { "https://www.example.com/shows/42", "b=2; a=1; c=3" },
        { "https://www.example.com/", "a=1; c=3" },
        { "http://www.example.com/showsmore", "a=1" },
        { "https://api.example.com/x", "c=3" },
        { "https://example.org/", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requestURL);
        EXPECT_EQ(store.cookieHeaderForURL(url(c.requestURL)), c.header);
    }

    // Setting a again replaces its value and keeps its place before c, while Max-Age=0 removes the
    // stored b.
    store.setCookiesFromHeaders({ { "Set-Cookie", "a=changed; Path=/" }, { "Set-Cookie", "b=; Path=/shows; Max-Age=0" } }, origin);
    EXPECT_EQ(store.cookieHeaderForURL(url("https://www.example.com/shows/42")), "a=changed; c=3");
}

TEST(CookieStore, SharedStoreKeepsItsCookiesInTheDataDirectoryAcrossARestart)
{
    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
    auto setter = TestHttpReply::json({ { "user", { { "id", "u1" } } } });
    setter.headers.emplace_back("Set-Cookie", "ZOLT=user=42=x; Path=/");
    server.reply("POST", "/geo", setter);
    server.reply("POST", "/geo-again", TestHttpReply::json(nlohmann::json::object()));

    net::HttpSession session(server.baseURL());
    // An ASSERT inside this lambda leaves only the lambda, not the test, so the checks after a
    // failed post still run.
    auto post = [&](std::string_view path) {
        bool done = false;
        session.post(path, { { "type", "gt" } }, [&](net::HttpReply reply) {
            EXPECT_TRUE(reply.ok());
            done = true;
        });
        ASSERT_TRUE(loop.runUntilIdle());
        ASSERT_TRUE(done);
    };
    post("geo");
    EXPECT_FALSE(server.lastRequest("/geo").header("Cookie").has_value());
    post("geo-again");
    EXPECT_EQ(server.lastRequest("/geo-again").header("Cookie"), "ZOLT=user=42=x");

    auto file = fnd::applicationDataDirectory() / "Cookies" / "cookies.json";
    ASSERT_TRUE(std::filesystem::exists(file));
    // Reads the file while the session is still alive, so the cookie must have been written by
    // now, even though it has no expiry.
    net::CookieStore restarted(file);
    auto cookies = restarted.cookies();
    ASSERT_EQ(cookies.size(), 1u);
    EXPECT_EQ(cookies[0].name, "ZOLT");
    EXPECT_EQ(cookies[0].value, "user=42=x");
    EXPECT_EQ(restarted.cookieHeaderForURL(url(server.url("/geo"))), "ZOLT=user=42=x");
}

TEST(CookieStore, ARequestWithItsOwnCookieHeaderSendsOnlyThat)
{
    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
    server.reply("GET", "/x", TestHttpReply::json(nlohmann::json::object()));
    auto store = std::make_shared<net::CookieStore>();
    // The domain has to equal the server's host: otherwise the store would have nothing to add and
    // the test would prove nothing.
    store->setCookie(net::Cookie { "a", "1", "127.0.0.1", "/", std::nullopt, false, false, true });
    net::HttpSession session(server.baseURL());
    session.setCookieStore(store);
    session.get("x", nullptr, [](net::HttpReply) {}, { { "Cookie", "ZOLT=mine" } });
    ASSERT_TRUE(loop.runUntilIdle());
    EXPECT_EQ(server.lastRequest("/x").header("Cookie"), "ZOLT=mine");
}

TEST(CookieStore, AnUnreadableFileStartsAnEmptyStore)
{
    auto file = qmtest::dataDirectory() / "broken-cookies.json";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // store opens the file.
    std::ofstream(file) << "{ not json";
    net::CookieStore store(file);
    EXPECT_TRUE(store.cookies().empty());
    store.setCookie(net::Cookie { "a", "1", "example.com", "/", std::nullopt, false, false, true });
    // A second store on the same file finds the cookie, so the first one replaced the broken text.
    EXPECT_EQ(net::CookieStore(file).cookies().size(), 1u);
}

} // namespace
