/*
 * Builds gallery, promotion, tweet, Instagram and gleamwort objects from small JSON replies and
 * checks what their accessors give back. The first tests construct an object and read it, since
 * its fields are filled by the constructor from the reply. The gleamwort tests go on to change
 * state: the kept settings object has its "url" extended in place by prepareRequestForSeason or is
 * replaced through setSettings, and gleamwortRequest then answers from whatever the settings hold
 * at that moment. Texts that make no URL end in empty optionals, not in errors.
 */
#include "content/QMGallery.h"
#include "content/QMGalleryItem.h"
#include "content/QMGleamwort.h"
#include "content/QMGleamwortItem.h"
#include "content/QMInstagram.h"
#include "content/QMParser.h"
#include "content/QMPromo.h"
#include "content/QMTweet.h"
#include "content/QMVisualAsset.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using nlohmann::json;

namespace {

// Gives the text of the settings' "url" for comparison. Missing settings are caught before the
// optional is dereferenced and get a text of their own, so a failed comparison shows them apart
// from a "url" that reads as empty.
std::string settingsURL(const QMGleamwort& gleamwort)
{
    if (!gleamwort.settings())
        return "(no settings)";
    return QMParser::NSStringConsistencyCheck(QMParser::valueForKey(*gleamwort.settings(), "url"));
}

} // namespace

TEST(QMFeedItemKindsTest, PromotionReadsItsCardAndKeepsTheDeepLinkTextWhenItIsNoURL)
{
    QMPromo promo(json::parse(R"({"id": "p1", "title": "Watch now", "description": "All new", "action_text": "GO",
        "image_url": "https://img.example.com/card.jpg", "logo_url": "not a url", "link_type": "external",
        "link_api_endpoint": "/shows/1", "deep_link": "show/12", "external_url": "https://www.example.com/x"})"));
    EXPECT_EQ(promo.contentType(), QMContentType::Promo);
    EXPECT_EQ(promo._id(), "p1");
    EXPECT_EQ(promo.title(), "Watch now");
    EXPECT_EQ(promo._description(), "All new");
    EXPECT_EQ(promo.action_text(), "GO");
    // ASSERT is needed here, not EXPECT: the next line dereferences the optional, and ASSERT
    // leaves the test when it is empty.
    ASSERT_TRUE(promo.image_url());
    EXPECT_EQ(promo.image_url()->absoluteString(), "https://img.example.com/card.jpg");
    // One unusable URL leaves its own field empty and does not disturb its neighbours; the image
    // URL of the same reply was read.
    EXPECT_FALSE(promo.logo_url());
    EXPECT_EQ(promo.link_type(), "external");
    // The endpoint is held as text, so a bare path survives here, while a URL field would drop it
    // for want of a scheme and host.
    EXPECT_EQ(promo.link_api_endpoint(), "/shows/1");
    // A text without a scheme makes no URL, while the base keeps the text as it came.
    EXPECT_FALSE(promo.deep_link());
    EXPECT_EQ(promo.deeplinkUrl(), "show/12");
    ASSERT_TRUE(promo.external_url());
    EXPECT_EQ(promo.external_url()->absoluteString(), "https://www.example.com/x");
}

TEST(QMFeedItemKindsTest, TweetAndInstagramKeepTheirPostIdAsText)
{
    // The id arrives as a number too large for 32 bits and has to come out as its plain digits,
    // with no truncation and no exponent.
    QMTweet tweet(json::parse(R"({"url_id": 861234567890, "full_url": "https://twitter.example.com/s/861234567890"})"));
    EXPECT_EQ(tweet.contentType(), QMContentType::Tweet);
    EXPECT_EQ(tweet.url_id(), "861234567890");
    ASSERT_TRUE(tweet.full_url());

    QMInstagram post(json::parse(R"({"url_id": "BXy1", "full_url": 5})"));
    EXPECT_EQ(post.contentType(), QMContentType::Instagram);
    EXPECT_EQ(post.url_id(), "BXy1");
    // A number is not turned into text first to make a URL, so the 5 leaves the field empty, while
    // a numeric "url_id" does become text.
    EXPECT_FALSE(post.full_url());
}

TEST(QMFeedItemKindsTest, GalleryReadsItsPhotosAndStartsAtTheFirst)
{
    // The count comes as the text "2" and is read as an integer. The list has a stray text in the
    // middle, which is dropped, so the photo at index 1 is the third element of the reply.
    QMGallery gallery(json::parse(R"({"title": "On set", "description": "Behind the scenes", "photos_count": "2",
        "photos": [{"caption": "One", "photo": {"v1x": "https://img.example.com/1.jpg"}}, "skipped",
                   {"caption": "Two", "photo": "https://img.example.com/2.jpg"}]})"));
    EXPECT_EQ(gallery.contentType(), QMContentType::Gallery);
    EXPECT_EQ(gallery.title(), "On set");
    EXPECT_EQ(gallery._description(), "Behind the scenes");
    EXPECT_EQ(gallery.photos_count(), 2);
    // The reply says nothing about a selection; 0 is what a newly read gallery starts with.
    EXPECT_EQ(gallery.selectedIndex(), 0);
    ASSERT_EQ(gallery.photos().size(), 2u);
    EXPECT_EQ(gallery.photos()[0]->caption(), "One");
    EXPECT_NE(gallery.photos()[0]->photo(), nullptr);
    // A photo given as text has no visual asset but keeps its caption.
    EXPECT_EQ(gallery.photos()[1]->caption(), "Two");
    EXPECT_EQ(gallery.photos()[1]->photo(), nullptr);
}

TEST(QMFeedItemKindsTest, GleamwortItemReadsItsRenamedKeys)
{
    // Two keys are easy to confuse here. "contentType" in the reply is a text, answered by
    // siContentType(), while contentType() gives the enum value of the class. The title is taken
    // from "parsedTitle" even though a plain "title" is present, and "parsedDescription" feeds
    // itemDescription() while "description" still feeds _description().
    QMGleamwortItem item(json::parse(R"({"id": "n1", "description": "base text", "embedUrl": "https://news.example.com/a",
        "metadataImageUrl": "https://img.example.com/m.jpg", "containsSpoilers": "true", "parsedDescription": "Summary",
        "contentType": "Article", "parsedTitle": "Headline", "title": "ignored", "thumbnailImageUrl": "file:/news/x.jpg",
        "url": "https://news.example.com/a?ref=1"})"));
    EXPECT_EQ(item.contentType(), QMContentType::GleamwortItem);
    EXPECT_EQ(item._id(), "n1");
    EXPECT_EQ(item._description(), "base text");
    ASSERT_TRUE(item.embedUrl());
    EXPECT_EQ(item.embedUrl()->absoluteString(), "https://news.example.com/a");
    ASSERT_TRUE(item.metadataImageUrl());
    EXPECT_TRUE(item.containsSpoilers());
    EXPECT_EQ(item.itemDescription(), "Summary");
    EXPECT_EQ(item.siContentType(), "Article");
    EXPECT_EQ(item.title(), "Headline");
    EXPECT_FALSE(item.thumbnailImageUrl()); // a scheme but no host
    ASSERT_TRUE(item.url());
}

TEST(QMFeedItemKindsTest, GleamwortKeepsSettingsOnlyWhenTheyAreAnObject)
{
    // An empty object counts as settings: what matters is the kind of the value, not whether it
    // holds keys.
    EXPECT_TRUE(QMGleamwort(json::parse(R"({"settings": {}})")).settings());
    // The key is absent, null, a text and an array around an object in turn. The array is not
    // unwrapped, and without settings there is no request either.
    for (const char* reply : { R"({})", R"({"settings": null})", R"({"settings": "url=x"})", R"({"settings": [{"url": "x"}]})" }) {
        SCOPED_TRACE(reply);
        QMGleamwort gleamwort(json::parse(reply));
        EXPECT_FALSE(gleamwort.settings());
        EXPECT_FALSE(gleamwort.gleamwortRequest());
    }
}

TEST(QMFeedItemKindsTest, PreparingForAnEpisodeAppendsSeasonAndEpisodeOnce)
{
    struct Case {
        const char* url;
        int64_t season, episode;
        const char* expected;
    };
    // Both numbers must be above zero, and neither parameter may be there yet; otherwise the URL
    // stays as it is. With "season=1" present, episode 7 is not added on its own, so a URL does
    // not end up with a mix of two episodes. The last row needs more than 32 bits for its episode,
    // hence the int64_t fields.
    const Case cases[] = {
        { "https://news.example.com/list?show=12", 2, 7, "https://news.example.com/list?show=12&season=2&episode=7" },
        // Without a query yet, the parameters start one.
        { "https://news.example.com/list", 2, 7, "https://news.example.com/list?season=2&episode=7" },
        { "https://news.example.com/list?show=12&season=1", 2, 7, "https://news.example.com/list?show=12&season=1" },
        { "https://news.example.com/list?show=12&episode=1", 2, 7, "https://news.example.com/list?show=12&episode=1" },
        { "https://news.example.com/list?show=12", 0, 7, "https://news.example.com/list?show=12" },
        { "https://news.example.com/list?show=12", 2, 0, "https://news.example.com/list?show=12" },
        { "https://news.example.com/list?show=12", -1, -1, "https://news.example.com/list?show=12" },
        { "https://news.example.com/list?show=12", 10, 123456789012, "https://news.example.com/list?show=12&season=10&episode=123456789012" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.url << " " << c.season << "x" << c.episode);
        QMGleamwort gleamwort(json { { "type", "gleamwort" }, { "settings", { { "url", c.url }, { "summary_count", 3 } } } });
        gleamwort.prepareRequestForSeason(c.season, c.episode);
        EXPECT_EQ(settingsURL(gleamwort), c.expected);
        // The other settings stay.
        EXPECT_EQ(QMParser::valueForKey(*gleamwort.settings(), "summary_count"), 3);
    }

    // A second preparation finds the parameters and changes nothing.
    QMGleamwort gleamwort(json { { "settings", { { "url", "https://news.example.com/list?show=12" } } } });
    // The first call yields "season=2&episode=7", and the second, for season 3 and episode 1,
    // leaves that standing. An object prepared once therefore keeps its episode until its settings
    // are replaced.
    gleamwort.prepareRequestForSeason(2, 7);
    gleamwort.prepareRequestForSeason(3, 1);
    EXPECT_EQ(settingsURL(gleamwort), "https://news.example.com/list?show=12&season=2&episode=7");
    // Here the first call starts the query itself, so the second has to recognise "season"
    // directly after the "?" and not just after an "&".
    QMGleamwort withoutQuery(json { { "settings", { { "url", "https://news.example.com/list" } } } });
    withoutQuery.prepareRequestForSeason(2, 7);
    withoutQuery.prepareRequestForSeason(3, 1);
    EXPECT_EQ(settingsURL(withoutQuery), "https://news.example.com/list?season=2&episode=7");
}

TEST(QMFeedItemKindsTest, PreparingWithoutAUrlTextChangesNothing)
{
    for (const char* settings : { R"({})", R"({"url": 12})", R"({"url": null})" }) {
        SCOPED_TRACE(settings);
        QMGleamwort gleamwort(json { { "settings", json::parse(settings) } });
        gleamwort.prepareRequestForSeason(2, 7);
        // Comparing the whole object shows that no "url" key was added to the empty one and that
        // 12 stayed a number instead of becoming text with parameters behind it.
        EXPECT_EQ(*gleamwort.settings(), json::parse(settings));
    }
    QMGleamwort withoutSettings;
    withoutSettings.prepareRequestForSeason(2, 7);
    EXPECT_FALSE(withoutSettings.settings());
}

TEST(QMFeedItemKindsTest, GleamwortRequestIsAGetWithTheConfiguredHeader)
{
    QMGleamwort gleamwort(json::parse(R"({"settings": {"url": "https://news.example.com/list?show=12",
        "header_key": "X-Api-Key", "header_value": "k-123"}})"));
    auto request = gleamwort.gleamwortRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "GET");
    EXPECT_EQ(request->url, "https://news.example.com/list?show=12");
    // A size of one shows that the configured pair is the sole header and nothing is added by
    // default.
    ASSERT_EQ(request->headers.size(), 1u);
    EXPECT_EQ(request->headers.value("X-Api-Key"), "k-123");

    // The request follows settings replaced later.
    gleamwort.setSettings(json { { "url", "https://news.example.com/list?page=2" } });
    request = gleamwort.gleamwortRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->url, "https://news.example.com/list?page=2");
    // setSettings replaces the object as a whole and does not merge: the new settings name no
    // header, so the earlier key is gone from the request.
    EXPECT_TRUE(request->headers.empty());

    // A header alone makes no request; the URL has to be usable too.
    gleamwort.setSettings(json { { "url", "not a url" }, { "header_key", "X" }, { "header_value", "y" } });
    EXPECT_FALSE(gleamwort.gleamwortRequest());
}
