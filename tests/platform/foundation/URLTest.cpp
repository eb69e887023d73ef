#include "platform/foundation/URL.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ResolutionCase {
    std::string_view reference;
    std::string_view expected;
};

void expectResolutions(const fnd::URL& base, std::initializer_list<ResolutionCase> cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        auto resolved = fnd::URL::resolve(c.reference, base);
        ASSERT_TRUE(resolved.has_value());
        EXPECT_EQ(resolved->absoluteString(), c.expected);
    }
}

} // namespace

TEST(URLTest, ParsesEveryPartOfAnAbsoluteURL)
{
    auto url = fnd::URL::parse("https://me:s%40cret@Example.com:8443/a%20b/c.json?x=1&y=%2F#top");
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_EQ(url->user(), "me");
    EXPECT_EQ(url->password(), "s@cret");
    EXPECT_EQ(url->host(), "Example.com");
    EXPECT_EQ(url->port(), 8443);
    EXPECT_EQ(url->percentEncodedPath(), "/a%20b/c.json");
    EXPECT_EQ(url->path(), "/a b/c.json");
    EXPECT_EQ(url->pathComponents(), (std::vector<std::string> { "/", "a b", "c.json" }));
    EXPECT_EQ(url->lastPathComponent(), "c.json");
    EXPECT_EQ(url->pathExtension(), "json");
    EXPECT_EQ(url->query(), "x=1&y=%2F");
    EXPECT_EQ(url->fragment(), "top");
    EXPECT_EQ(url->absoluteString(), "https://me:s%40cret@Example.com:8443/a%20b/c.json?x=1&y=%2F#top");
}

TEST(URLTest, AnswersAbsentPartsAsNothingAndEmptyOnesAsEmpty)
{
    auto bare = fnd::URL::parse("http://example.com");
    ASSERT_TRUE(bare.has_value());
    EXPECT_FALSE(bare->port().has_value());
    EXPECT_FALSE(bare->user().has_value());
    EXPECT_FALSE(bare->query().has_value());
    EXPECT_FALSE(bare->fragment().has_value());
    EXPECT_EQ(bare->path(), "");
    EXPECT_TRUE(bare->pathComponents().empty());

    auto empties = fnd::URL::parse("http://example.com/dir/?#");
    ASSERT_TRUE(empties.has_value());
    EXPECT_EQ(empties->query(), "");
    EXPECT_EQ(empties->fragment(), "");
    EXPECT_EQ(empties->path(), "/dir"); // trailing "/" dropped, as Foundation does
    EXPECT_EQ(empties->pathComponents(), (std::vector<std::string> { "/", "dir" }));
    EXPECT_EQ(empties->absoluteString(), "http://example.com/dir/?#");

    auto root = fnd::URL::parse("http://example.com/");
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(root->path(), "/");
    EXPECT_EQ(root->lastPathComponent(), "/");

    auto relative = fnd::URL::parse("feed/123?x");
    ASSERT_TRUE(relative.has_value());
    EXPECT_FALSE(relative->scheme().has_value());
    EXPECT_FALSE(relative->host().has_value());
    EXPECT_EQ(relative->pathComponents(), (std::vector<std::string> { "feed", "123" }));

    auto mail = fnd::URL::parse("mailto:help@example.com");
    ASSERT_TRUE(mail.has_value());
    EXPECT_EQ(mail->scheme(), "mailto");
    EXPECT_FALSE(mail->hasAuthority());
    EXPECT_EQ(mail->path(), "help@example.com");

    auto ipv6 = fnd::URL::parse("http://[::1]:8080/x");
    ASSERT_TRUE(ipv6.has_value());
    EXPECT_EQ(ipv6->host(), "::1");
    EXPECT_EQ(ipv6->port(), 8080);
}

TEST(URLTest, RejectsTextsThatAreNoURL)
{
    constexpr std::string_view invalid[] = {
        "",
        "http://example.com/a b", // a blank, as an unescaped time-zone name would bring
        "http://example.com/caf\xC3\xA9", // non-ASCII bytes must be escaped
        "http://example.com/%zz",
        "http://example.com/100%",
        "http://example.com:99999/",
        "http://example.com:80x/",
        "http://exa mple.com/",
        "http://[::1/",
        "1http://example.com",
        ":nothing",
        "http://example.com/?a={feed_id}",
        "http://example.com/#a#b",
    };
    for (auto text : invalid) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(fnd::URL::parse(text).has_value());
    }
}

// RFC 3986 section 5.4.1.
TEST(URLTest, ResolvesTheNormalExamplesOfRFC3986)
{
    auto base = fnd::URL::parse("http://a/b/c/d;p?q");
    ASSERT_TRUE(base.has_value());
    expectResolutions(*base,
        {
            { "g:h", "g:h" },
            { "g", "http://a/b/c/g" },
            { "./g", "http://a/b/c/g" },
            { "g/", "http://a/b/c/g/" },
            { "/g", "http://a/g" },
            { "//g", "http://g" },
            { "?y", "http://a/b/c/d;p?y" },
            { "g?y", "http://a/b/c/g?y" },
            { "#s", "http://a/b/c/d;p?q#s" },
            { "g#s", "http://a/b/c/g#s" },
            { "g?y#s", "http://a/b/c/g?y#s" },
            { ";x", "http://a/b/c/;x" },
            { "g;x", "http://a/b/c/g;x" },
            { "g;x?y#s", "http://a/b/c/g;x?y#s" },
            { "", "http://a/b/c/d;p?q" },
            { ".", "http://a/b/c/" },
            { "./", "http://a/b/c/" },
            { "..", "http://a/b/" },
            { "../", "http://a/b/" },
            { "../g", "http://a/b/g" },
            { "../..", "http://a/" },
            { "../../", "http://a/" },
            { "../../g", "http://a/g" },
        });
}

// RFC 3986 section 5.4.2 (strict parser).
TEST(URLTest, ResolvesTheAbnormalExamplesOfRFC3986)
{
    auto base = fnd::URL::parse("http://a/b/c/d;p?q");
    ASSERT_TRUE(base.has_value());
    expectResolutions(*base,
        {
            { "../../../g", "http://a/g" },
            { "../../../../g", "http://a/g" },
            { "/./g", "http://a/g" },
            { "/../g", "http://a/g" },
            { "g.", "http://a/b/c/g." },
            { ".g", "http://a/b/c/.g" },
            { "g..", "http://a/b/c/g.." },
            { "..g", "http://a/b/c/..g" },
            { "./../g", "http://a/b/g" },
            { "./g/.", "http://a/b/c/g/" },
            { "g/./h", "http://a/b/c/g/h" },
            { "g/../h", "http://a/b/c/h" },
            { "g;x=1/./y", "http://a/b/c/g;x=1/y" },
            { "g;x=1/../y", "http://a/b/c/y" },
            { "g?y/./x", "http://a/b/c/g?y/./x" },
            { "g?y/../x", "http://a/b/c/g?y/../x" },
            { "g#s/./x", "http://a/b/c/g#s/./x" },
            { "g#s/../x", "http://a/b/c/g#s/../x" },
            { "http:g", "http:g" },
        });
}

TEST(URLTest, ResolvesAgainstABaseWithoutPathAndDropsTheBaseFragment)
{
    auto base = fnd::URL::parse("https://api.example.com#frag");
    ASSERT_TRUE(base.has_value());
    expectResolutions(*base, { { "feed/1", "https://api.example.com/feed/1" }, { "", "https://api.example.com" } });
    EXPECT_FALSE(fnd::URL::resolve("a b", *base).has_value());
}

TEST(URLTest, AppendsAPathComponentWithExactlyOneSlash)
{
    struct Case {
        std::string_view base, component, expected;
    };
    constexpr Case cases[] = {
        { "https://h/vp2/ws-secure/entitlement/2020", "playmanifest", "https://h/vp2/ws-secure/entitlement/2020/playmanifest" },
        { "https://h/base/", "authorize", "https://h/base/authorize" },
        { "https://h", "a b", "https://h/a%20b" },
        { "https://h/base?x=1", "50%/y", "https://h/base/50%25/y?x=1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        auto url = fnd::URL::parse(c.base);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->appendingPathComponent(c.component).absoluteString(), c.expected);
    }
}

TEST(URLEncodingTest, PercentEncodesWithFoundationsCharacterSets)
{
    using Set = fnd::URLCharacterSet;
    struct Case {
        std::string_view input;
        Set set;
        std::string_view expected;
    };
    const Case cases[] = {
        { "", Set::QueryValueAllowed, "" },
        { "abc-._~", Set::QueryValueAllowed, "abc-._~" },
        { "a b", Set::QueryValueAllowed, "a%20b" },
        { "a&b=c+d/e?", Set::QueryValueAllowed, "a%26b%3Dc%2Bd%2Fe%3F" },
        { "\xC3\xA9", Set::QueryValueAllowed, "%C3%A9" }, // UTF-8 bytes, upper-case hex
        { "a&b=c/d?e#f g", Set::QueryAllowed, "a&b=c/d?e%23f%20g" },
        { "a&b=c/d?e#f g", Set::FragmentAllowed, "a&b=c/d?e%23f%20g" },
        { "/a;b:c@d?e", Set::PathAllowed, "/a%3Bb:c@d%3Fe" },
        { "[::1]:80/x", Set::HostAllowed, "[::1]:80%2Fx" },
        { "us:er@x", Set::UserAllowed, "us%3Aer%40x" },
        { "100%", Set::QueryAllowed, "100%25" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(fnd::percentEncode(c.input, c.set), c.expected);
    }
}

TEST(URLEncodingTest, PercentDecodesAndRefusesInvalidEscapes)
{
    EXPECT_EQ(fnd::percentDecode("a%20b%2f%C3%A9"), "a b/\xC3\xA9");
    EXPECT_EQ(fnd::percentDecode("plain+text"), "plain+text");
    for (std::string_view bad : { "%", "%4", "%zz", "a%2", "%FF", "%C3" }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(fnd::percentDecode(bad).has_value());
    }
    std::string text = "x=\xE2\x82\xAC 10&y";
    EXPECT_EQ(fnd::percentDecode(fnd::percentEncode(text, fnd::URLCharacterSet::QueryValueAllowed)), text);
}

TEST(URLEncodingTest, FormEncodesAJSONObjectInSortedKeyOrder)
{
    nlohmann::json parameters = {
        { "zeta", "a b&c=d" },
        { "ak", "key123" },
        { "count", 3 },
        { "ratio", 0.5 },
        { "on", true },
        { "off", false },
        { "none", nullptr },
        { "list", { 1, "two" } },
        { "nested", { { "b", 2 }, { "a", "x" } } },
    };
    EXPECT_EQ(fnd::formEncode(parameters),
        "ak=key123&count=3&list%5B%5D=1&list%5B%5D=two&nested%5Ba%5D=x&nested%5Bb%5D=2&none=&off=0&on=1&ratio=0.5"
        "&zeta=a%20b%26c%3Dd");
    EXPECT_EQ(fnd::formEncode(nlohmann::json::object()), "");
    EXPECT_EQ(fnd::formEncode(nlohmann::json::array({ 1 })), "");
}

TEST(URLEncodingTest, ParsesAQueryIntoDecodedPairsInOrder)
{
    using Item = fnd::URLQueryItem;
    EXPECT_EQ(fnd::parseQuery("b=2&a=x%20y&&flag&empty=&eq=a=b&plus=1+1&bad=%zz"),
        (std::vector<Item> {
            { "b", "2" },
            { "a", "x y" },
            { "flag", std::nullopt },
            { "empty", "" },
            { "eq", "a=b" },
            { "plus", "1+1" },
            { "bad", "%zz" },
        }));
    EXPECT_EQ(fnd::parseQuery("q=1+1", fnd::QueryPlus::Space), (std::vector<Item> { { "q", "1 1" } }));
    EXPECT_TRUE(fnd::parseQuery("").empty());

    // What formEncode writes, parseQuery reads back.
    auto items = fnd::parseQuery(fnd::formEncode({ { "name", "a&b=c d" }, { "n", 7 } }));
    EXPECT_EQ(items, (std::vector<Item> { { "n", "7" }, { "name", "a&b=c d" } }));
}
