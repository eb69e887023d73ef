#include "DeepLinkTestSupport.h"

using namespace deeplinktest;
using nlohmann::json;

namespace {

class DeepLinkRoutesTest : public DeepLinkTest {
};

std::optional<fnd::URL> url(std::string_view text)
{
    auto parsed = fnd::URL::parse(text);
    EXPECT_TRUE(parsed) << text;
    return parsed;
}

} // namespace

TEST_F(DeepLinkRoutesTest, EachLinkTakesTheRouteOfItsHostOrType)
{
    struct Case {
        const char* link;
        bool dynamic;
        bool taken;
        const char* screens; // over the root once the link is handled
        std::vector<std::string> requests;
        bool alert = false;
    };
    const std::vector<Case> cases {
        // Custom scheme, by host. The store holds show 123.
        { "rivozodorovud://show/123/video/456?resumeTime=45", false, true, "home > show:123 > player:456@45",
            { "/api/shows/123/episodes/456" } },
        { "rivozodorovud://show/555/video/456", false, true, "home > show:555 > player:456@0", // a show the store lacks
            { "/api/shows/555/episodes/456", "/api/shows/555" } },
        { "rivozodorovud://show/123?resumeTime=45", false, true, "home > show:123", {} }, // no video: no resume
        { "rivozodorovud://show/123/clip/456", false, true, "home > show:123", {} }, // only "video" names a video
        { "rivozodorovud://collection/c1/video/v9?resumeTime=30", false, true, "home > player:v9@0", { "/api/collections/c1" } },
        { "rivozodorovud://collection/c1", false, true, "home > show:c1", { "/api/collections/c1" } },
        { "rivozodorovud://movie/7?resumeTime=12", false, true, "home > show:7 > player:7@12", { "/api/movies/7" } },
        { "rivozodorovud://movie", false, true, "home", {}, true }, // the empty id asks nothing and fails
        { "rivozodorovud://live", false, true, "home > live", {} },
        { "rivozodorovud://shows/anything?x=1", false, true, "home", {} },
        { "rivozodorovud://settings", false, false, "home", {} },
        { "rivozodorovud://Show/123", false, false, "home", {} }, // hosts compare exactly
        { "rivozodorovud:/show/123", false, false, "home", {} }, // no host
        // Dynamic links, by "type"; the id is the path's second segment.
        { "https://links.example/show/123?type=show", true, true, "home > show:123", {} },
        { "https://links.example/show?type=show", true, true, "home", {} }, // one segment: home
        { "https://links.example/episode/456?type=episode", true, true, "home", {} }, // no showId: home
        { "https://links.example/episode/456?type=episode&showId=123", true, true, "home > show:123 > player:456@0", {} },
        { "https://links.example/?type=live-east", true, true, "home > live", {} },
        { "https://links.example/whatever?type=live-west", true, true, "home > live", {} },
        { "https://links.example/movie/7?type=movie", true, true, "home > show:7", { "/api/movies/7" } }, // landing page only
        { "https://links.example/collection/c1?type=collection", true, true, "home > show:c1", { "/api/collections/c1" } },
        { "https://links.example/?type=home", true, true, "home", {} },
        { "https://links.example/show/123?type=podcast", true, true, "home", {} },
        { "https://links.example/show/123", true, true, "home", {} },
    };
    server.reply("GET", "/api/shows/123/episodes/456", qmtest::TestHttpReply::json(videoReply("456", /*locked=*/false)));
    server.reply("GET", "/api/shows/555/episodes/456", qmtest::TestHttpReply::json(videoReply("456", /*locked=*/false)));
    server.reply("GET", "/api/shows/555", qmtest::TestHttpReply::json({ { "partner_api_id", "555" }, { "name", "Low Tide" } }));
    server.reply("GET", "/api/collections/c1", qmtest::TestHttpReply::json({ { "id", "c1" }, { "name", "Summer Nights" } }));
    server.reply("GET", "/api/movies/7", qmtest::TestHttpReply::json(videoReply("7", /*locked=*/false, /*movie=*/true)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        startOver();
        store->setMoviesAndShowsArray({ makeShow("123") });
        auto linkHandler = handler();
        linkHandler.setSkipDelay(true);
        const bool taken = c.dynamic ? linkHandler.handleDynamicUrl(url(c.link), window) : linkHandler.handleURL(url(c.link), window);
        EXPECT_EQ(taken, c.taken);
        settle();
        EXPECT_EQ(screens(), c.screens);
        EXPECT_EQ(requestTargets(), c.requests);
        // The live screen starts its stream at once; with no video platform here its channel
        // request fails and the player's own connection alert may come up: only the link's counts.
        const auto alert = alertTitle();
        EXPECT_EQ(alert == "Unable to deep link", c.alert) << alert;
        if (!c.alert && screens().find("live") == std::string::npos) {
            EXPECT_EQ(alert, "");
        }
        EXPECT_FALSE(store->handlingDeeplink());
        cleanUp();
    }
}

TEST_F(DeepLinkRoutesTest, ARefusedHostFreesTheGuardForTheNextLink)
{
    auto linkHandler = handler();
    EXPECT_FALSE(linkHandler.handleURL(url("rivozodorovud://settings?utm_source=mail"), window));
    EXPECT_FALSE(store->handlingDeeplink());
    EXPECT_TRUE(linkHandler.handleURL(url("rivozodorovud://live"), window));
    EXPECT_TRUE(store->handlingDeeplink());
    settle();
    EXPECT_EQ(screens(), "home > live");
}

TEST_F(DeepLinkRoutesTest, ALinkWhileAnotherIsHandledIsRefusedAndNotReported)
{
    // The episode look-up of the first link does not answer yet.
    server.reply("GET", "/api/shows/123/episodes/456", [] {
        auto reply = qmtest::TestHttpReply::json(videoReply("456", false));
        reply.neverAnswers = true;
        return reply;
    }());
    store->setMoviesAndShowsArray({ makeShow("123") });
    auto first = handler();
    ASSERT_TRUE(first.handleURL(url("rivozodorovud://show/123/video/456?utm_source=first"), window));
    EXPECT_EQ(linkReports(), 1u);
    loop.runFor(0.5);

    // Another handler, as the home screen makes one for each in-app link.
    auto second = handler();
    second.setSkipDelay(true);
    EXPECT_FALSE(second.handleURL(url("rivozodorovud://live?utm_source=second"), window));
    EXPECT_FALSE(second.handleDynamicUrl(url("https://links.example/?type=live-east&utm_source=third"), window));
    EXPECT_FALSE(second.handleURL(std::nullopt, window));
    EXPECT_EQ(linkReports(), 1u);
    loop.runFor(5.0);
    EXPECT_EQ(screens(), "home");
    EXPECT_TRUE(store->handlingDeeplink());
}

TEST_F(DeepLinkRoutesTest, TheQueryIsSplitIntoPairsWithoutDecoding)
{
    using Pairs = std::map<std::string, std::string>;
    struct Case {
        const char* link;
        std::optional<Pairs> pairs;
    };
    const Case cases[] = {
        { "rivozodorovud://show/1?a=1&b&c=2=3", Pairs { { "a", "1" }, { "c", "2" } } },
        { "rivozodorovud://show/1?utm_source=spring%20sale&x=%2F", Pairs { { "utm_source", "spring%20sale" }, { "x", "%2F" } } },
        { "rivozodorovud://show/1?a=1&a=2&e=", Pairs { { "a", "2" }, { "e", "" } } }, // a later key wins; an empty value counts
        { "rivozodorovud://show/1?flag", std::nullopt }, // no pair
        { "rivozodorovud://show/1?", std::nullopt },
        { "rivozodorovud://show/1", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(CRVNDeepLinkHandler::queryDictionaryForURL(*url(c.link)), c.pairs);
    }
    EXPECT_EQ(CRVNDeepLinkHandler::pathComponentsForString("/a//b/"), (std::vector<std::string> { "a", "b" }));
    EXPECT_TRUE(CRVNDeepLinkHandler::pathComponentsForString("//").empty());
}

TEST_F(DeepLinkRoutesTest, TheHomeRouteUnwindsToTheHomeScreenAfterItsDelay)
{
    home->presentViewController(std::make_shared<CRVNShowViewController>(makeShow("9")), false);
    loop.runFor(0.1);
    auto linkHandler = handler(); // as the menu makes it: with the delay
    ASSERT_TRUE(linkHandler.handleDynamicUrl(url("https://links.example/?type=home"), window));
    loop.runFor(0.7);
    EXPECT_EQ(screens(), "home > show:9");
    loop.runFor(0.5); // 0.8 s and the dismissal's 0.3 s
    EXPECT_EQ(screens(), "home");
    EXPECT_FALSE(store->handlingDeeplink());
}
