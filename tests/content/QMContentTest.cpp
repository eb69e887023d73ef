/*
 * Builds the content models directly from JSON and checks how they read it, without a server or a
 * run loop. Fields go through tolerant readers: a number may stand for text and text for a number,
 * and a value of the wrong kind reads as missing instead of throwing. The derived answers rest on
 * those fields, such as whether content is locked, how many episodes a show has and how a duration
 * is written. Many tests are tables of inputs, so a new edge case is usually one more row.
 */
#include "content/QMCollection.h"
#include "content/QMContent.h"
#include "content/QMEpisode.h"
#include "content/QMGleamwort.h"
#include "content/QMMenuItem.h"
#include "content/QMMovie.h"
#include "content/QMParser.h"
#include "content/QMPromo.h"
#include "content/QMSeason.h"
#include "content/QMShow.h"
#include "content/QMVideo.h"
#include "content/QMVisualAsset.h"
#include "content/SeasonItem_.h"

#include <gtest/gtest.h>

using nlohmann::json;

// Sets the meaning of "missing" for the base class: text reads as "", an image is a null pointer
// and a list is empty. Callers must therefore check an image before using it, but can use text and
// lists directly.
TEST(QMContentTest, EmptyObjectGivesEmptyFieldsAndNoImages)
{
    QMContent content(json::object());
    EXPECT_EQ(content._id(), "");
    EXPECT_EQ(content.name(), "");
    EXPECT_EQ(content._description(), "");
    EXPECT_EQ(content.deeplinkUrl(), "");
    EXPECT_EQ(content.poster_phone(), nullptr);
    EXPECT_EQ(content.thumbnail(), nullptr);
    EXPECT_TRUE(content.socialItems().empty());
    EXPECT_EQ(content.featureImage(), nullptr);
    EXPECT_EQ(content.displayLabel(), "");
    EXPECT_EQ(content.contentType(), QMContentType::Other);
}

TEST(QMContentTest, AnEmptyDescriptionIsGivenAMissingOneIsNot)
{
    struct Case {
        const char* json;
        bool given;
        const char* text;
    };
    // The text alone can't tell the first three rows from the fourth, since all four read as "";
    // hasDescription does. A null or a list counts as not given, while the number 17 counts as
    // given and reads as "17".
    const Case cases[] {
        { R"({})", false, "" },
        { R"({"description": null})", false, "" },
        { R"({"description": ["not", "text"]})", false, "" },
        { R"({"description": ""})", true, "" },
        { R"({"description": "About the bay"})", true, "About the bay" },
        { R"({"description": 17})", true, "17" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // The kinds that read more of the reply keep the base's reading.
        for (const auto& content : { std::make_shared<QMContent>(json::parse(c.json)), std::static_pointer_cast<QMContent>(std::make_shared<QMVideo>(json::parse(c.json))) }) {
            EXPECT_EQ(content->hasDescription(), c.given);
            EXPECT_EQ(content->_description(), c.text);
        }
    }
    // The setter follows the same rule as the reader: setting an empty text still counts as giving
    // a description.
    QMContent set;
    set.set_description("");
    EXPECT_TRUE(set.hasDescription());
}

TEST(QMContentTest, BaseFieldsAreReadThroughTheValueChecks)
{
    // Mixes usable and unusable values in one object: a numeric id, a null, a list where text
    // belongs, and an image given once as an object and once as a plain string. One bad field must
    // not disturb the reading of its neighbours.
    QMContent content(json::parse(R"({
        "id": 1234, "migration": null, "name": "Night Shift", "api_endpoint": "/shows/night-shift",
        "description": ["not", "text"], "tunein": "Tuesdays 9/8c", "deep_link": "rivozodorovud://show/12",
        "poster_phone_image": {"v2x": "https://img.example.com/p@2x.jpg"}, "poster_tablet_image": "https://img.example.com/t.jpg",
        "thumbnail": {}, "social_feed": [{"type": "tweet", "url_id": "99"}, {"type": "unknown"}],
        "display_label": "ignored here"})"));
    EXPECT_EQ(content._id(), "1234");
    EXPECT_EQ(content.migration(), "");
    EXPECT_EQ(content.name(), "Night Shift");
    EXPECT_EQ(content.api_endpoint(), "/shows/night-shift");
    EXPECT_EQ(content._description(), "");
    EXPECT_EQ(content.tuneIn(), "Tuesdays 9/8c");
    EXPECT_EQ(content.deeplinkUrl(), "rivozodorovud://show/12");
    ASSERT_NE(content.poster_phone(), nullptr);
    // The image object has just a v2x address, and medium() answers with it.
    EXPECT_EQ(content.poster_phone()->medium()->absoluteString(), "https://img.example.com/p@2x.jpg");
    // A plain string is not accepted as an image, even though it is a valid address. An empty
    // object is accepted and gives an image without an address, so a non-null image does not
    // promise a URL.
    EXPECT_EQ(content.poster_tablet(), nullptr);
    ASSERT_NE(content.thumbnail(), nullptr);
    EXPECT_FALSE(content.thumbnail()->imageURL());
    // The entry of unknown type is left out of the list, not kept as a null or a plain item, so
    // indexes here need not match those of the reply.
    ASSERT_EQ(content.socialItems().size(), 1u);
    EXPECT_EQ(content.socialItems()[0]->contentType(), QMContentType::Tweet);
    EXPECT_EQ(content.displayLabel(), "");
}

TEST(QMContentTest, ContentTypeIsDecidedByTheExactClass)
{
    // Derives from QMShow without adding anything. A check by dynamic_cast would call it a Show;
    // the expected Other shows that contentType compares the exact class, so a new subclass is not
    // given its parent's type.
    class CustomShow : public QMShow { };
    EXPECT_EQ(QMContent().contentType(), QMContentType::Other);
    EXPECT_EQ(QMShow().contentType(), QMContentType::Show);
    EXPECT_EQ(QMVideo().contentType(), QMContentType::Video);
    EXPECT_EQ(QMMovie().contentType(), QMContentType::Movie);
    EXPECT_EQ(QMEpisode().contentType(), QMContentType::Episode);
    EXPECT_EQ(QMCollection().contentType(), QMContentType::Collection);
    EXPECT_EQ(QMPromo().contentType(), QMContentType::Promo);
    EXPECT_EQ(CustomShow().contentType(), QMContentType::Other);
}

TEST(QMContentTest, AccessLevelIsLockedOnlyWhenItReadsExactlyOne)
{
    struct Case {
        const char* json;
        const char* accessLevel;
        // The level is turned into text and compared with "1". The number 1 and true both become
        // "1" and lock the content, whereas "01" and " 1" do not, although they would equal 1 if
        // they were parsed as numbers.
        bool locked;
    } cases[] = {
        { R"({"accesslevel": "1"})", "1", true },
        { R"({"accesslevel": 1})", "1", true },
        { R"({"accesslevel": "01"})", "01", false },
        { R"({"accesslevel": " 1"})", " 1", false },
        { R"({"accesslevel": "0"})", "0", false },
        { R"({"accesslevel": true})", "1", true },
        { R"({})", "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        QMVideo video(json::parse(c.json));
        EXPECT_EQ(video.accessLevel(), c.accessLevel);
        EXPECT_EQ(video.hasLockedContent(), c.locked);
        // Movies and episodes must give the same answer as videos for the same JSON, so each row
        // runs through the three classes.
        QMMovie movie(json::parse(c.json));
        EXPECT_EQ(movie.hasLockedContent(), c.locked);
        QMEpisode episode(json::parse(c.json));
        EXPECT_EQ(episode.hasLockedContent(), c.locked);
    }
}

TEST(QMContentTest, VideoReadsItsFieldsAndDefaultsToAFullAdLoad)
{
    // Numbers arrive in several forms: "4" is read as 4, 2.0 as 2 and "1320.5" as 1320.5. In the
    // other direction, the numeric description 17 is read as text.
    QMVideo video(json::parse(R"({
        "id": "v1", "num": "4", "season_num": 2.0, "description": 17, "url": "https://video.example.com/v1.m3u8",
        "duration": "1320.5", "tags": "drama", "tvrating": "TV-14", "availdate": "2017-05-01T00:00:00.000-0400",
        "airdate": "2017-04-30T21:00:00.000-0400", "expdate": "", "partner_api_id": "QZVT000123",
        "type_for_feed": "Movie", "genre": "Comedy", "cbp": "x"})"));
    EXPECT_EQ(video.num(), 4);
    EXPECT_EQ(video.season_num(), 2);
    EXPECT_EQ(video._description(), "17");
    ASSERT_TRUE(video.url());
    EXPECT_EQ(video.url()->absoluteString(), "https://video.example.com/v1.m3u8");
    EXPECT_FLOAT_EQ(video.duration(), 1320.5f);
    EXPECT_EQ(video.tvRating(), "TV-14");
    EXPECT_EQ(video.availDate(), "2017-05-01T00:00:00.000-0400");
    EXPECT_EQ(video.partner_api_id(), "QZVT000123");
    EXPECT_EQ(video.type_for_feed(), "Movie");
    EXPECT_TRUE(video.fullAdLoad());

    struct Case {
        const char* json;
        // A missing key and a null key differ here: without the key the ad load is full, but once
        // the key is present its value decides, and null reads as false. The text "false" also
        // reads as false, so the test is not simply for non-empty text.
        bool fullAdLoad;
    } cases[] = {
        { R"({})", true },
        { R"({"full_ad_load_required": null})", false },
        { R"({"full_ad_load_required": "false"})", false },
        { R"({"full_ad_load_required": false})", false },
        { R"({"full_ad_load_required": "true"})", true },
        { R"({"full_ad_load_required": 1})", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(QMVideo(json::parse(c.json)).fullAdLoad(), c.fullAdLoad);
    }
}

TEST(QMContentTest, FormattedDurationShowsWholeHoursAndMinutes)
{
    struct Case {
        float seconds;
        const char* expected;
    } cases[] = {
        { 0, "" },
        { 59, "" },
        { 60, " 1m" },
        { 2700, " 45m" },
        { 3599, " 59m" },
        { 3600, "1h" },
        { 5400, "1h 30m" },
        { 7260.9f, "2h 1m" },
        { -120, "" },
        { 1e30f, "596523h 14m" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        QMVideo video;
        video.setDuration(c.seconds);
        EXPECT_EQ(video.formatedDurationString(), c.expected);
    }
}

TEST(QMContentTest, ShowCountsEpisodesAcrossSeasonsInReplyOrder)
{
    // The second season has no episodes_count and the entry between the two seasons is not an
    // object. That makes the counts below depend on the episodes actually listed and on the bad
    // entry being skipped.
    QMShow show(json::parse(R"({
        "id": "s1", "partner_api_id": "SHOW1", "accesslevel": "0", "genre": "Drama", "tunein": "Fridays",
        "seasons": [
            {"num": 1, "episodes_count": "3", "episodes": [{"id": "a"}, {"id": "b", "accesslevel": "1"}, {"id": "c"}]},
            "not a season",
            {"num": 2, "episodes": [{"id": "d"}, {"id": "e"}]}],
        "shortform": {"videos": [{"id": "clip"}]},
        "promoted_video": {"id": "promo-video"}})"));
    EXPECT_EQ(show.partner_api_id(), "SHOW1");
    EXPECT_EQ(show.tuneIn(), "Fridays");
    ASSERT_EQ(show.seasons().size(), 2u);
    EXPECT_EQ(show.seasons()[0]->episodes_count(), 3);
    // Three episodes in the first season plus two in the second. The count the server sends is
    // read separately, by episodes_count on the season.
    EXPECT_EQ(show.numberOfEpisodes(), 5);
    EXPECT_EQ(show.lockedEpisodes(), 1);
    // The show's own level is "0", so the lock comes from episode b. A show counts as locked when
    // one of its episodes is.
    EXPECT_TRUE(show.hasLockedContent());
    std::vector<std::string> ids;
    for (const auto& episode : show.filteredEpisodesArray())
        ids.push_back(episode->_id());
    EXPECT_EQ(ids, (std::vector<std::string> { "a", "b", "c", "d", "e" }));
    ASSERT_TRUE(show.shortformVideos());
    ASSERT_EQ(show.shortformVideos()->size(), 1u);
    ASSERT_NE(show.promoted_video(), nullptr);
    EXPECT_EQ(show.promoted_video()->_id(), "promo-video");

    // Both containers have the wrong shape: shortform is a bare list instead of an object with
    // videos, and seasons is an object instead of a list. The first gives no value at all, the
    // second an empty list.
    QMShow arrayShortform(json::parse(R"({"shortform": [{"id": "clip"}], "seasons": {"num": 1}})"));
    EXPECT_FALSE(arrayShortform.shortformVideos());
    EXPECT_TRUE(arrayShortform.seasons().empty());
    EXPECT_FALSE(arrayShortform.hasLockedContent());
}

TEST(QMContentTest, CollectionCountsLockedItemsByTheirOwnAccessLevel)
{
    // The show is open itself but has two locked episodes, and the promo has level "1". Neither
    // counts as a locked item, so the collection looks at an item's own level and leaves promos
    // out.
    json collectionJson = json::parse(R"({"item_count": 2, "accesslevel": "0", "is_movies_collection": "yes", "items": [
        {"type": "Show", "content": {"id": "s", "accesslevel": "0",
            "seasons": [{"episodes": [{"accesslevel": "1"}, {"accesslevel": "1"}]}]}},
        {"type": "promo", "content": {"id": "p", "accesslevel": "1"}}]})");
    QMCollection collection(collectionJson);
    EXPECT_TRUE(collection.is_movies_collection());
    EXPECT_EQ(collection.item_count(), 2);
    ASSERT_EQ(collection.items().size(), 2u);
    EXPECT_EQ(collection.numberOfLockedItems(), 0);
    EXPECT_FALSE(collection.hasLockedContent());

    // Four more items, of which the movie, the episode and the nested collection read exactly "1".
    // The show's "01" does not, so the count goes from 0 to 3 and not to 4.
    collectionJson["items"].push_back({ { "type", "Movie" }, { "content", { { "accesslevel", "1" } } } });
    collectionJson["items"].push_back({ { "type", "Episode" }, { "content", { { "accesslevel", 1 } } } });
    collectionJson["items"].push_back({ { "type", "Collection" }, { "content", { { "accesslevel", "1" } } } });
    collectionJson["items"].push_back({ { "type", "Show" }, { "content", { { "accesslevel", "01" } } } });
    QMCollection withLocked(collectionJson);
    EXPECT_EQ(withLocked.numberOfLockedItems(), 3);
    EXPECT_TRUE(withLocked.hasLockedContent());
}

TEST(QMContentTest, EpisodeCarriesItsVideoAndShowFromTheSameObject)
{
    // There is no separate video object in the reply. The episode's own JSON is read a second time
    // as a video, which is why both have the id e1, and why playback data such as partner_api_id
    // is found on the video.
    QMEpisode episode(json::parse(R"({"id": "e1", "name": "Pilot", "num": 1, "partner_api_id": "QZVT1",
        "show": {"id": "s1", "name": "Night Shift"}})"));
    ASSERT_NE(episode.video(), nullptr);
    EXPECT_EQ(episode.video()->_id(), "e1");
    EXPECT_EQ(episode.video()->partner_api_id(), "QZVT1");
    EXPECT_EQ(episode.video()->num(), 1);
    ASSERT_NE(episode.show(), nullptr);
    EXPECT_EQ(episode.show()->name(), "Night Shift");

    // A show given by its id as text is not an object, so the episode has no show and callers must
    // expect null.
    QMEpisode withoutShow(json::parse(R"({"id": "e2", "show": "s1"})"));
    EXPECT_EQ(withoutShow.show(), nullptr);
}

TEST(QMContentTest, MovieReadsItsCollection)
{
    // The nested object becomes a full collection with its own flag. With a list in its place,
    // even an empty one, the movie has no collection.
    QMMovie movie(json::parse(R"({"id": "m", "movies_collection": {"id": "mc", "is_movies_collection": true}})"));
    ASSERT_NE(movie.moviesCollection(), nullptr);
    EXPECT_TRUE(movie.moviesCollection()->is_movies_collection());
    EXPECT_EQ(QMMovie(json::parse(R"({"movies_collection": []})")).moviesCollection(), nullptr);
}

TEST(QMContentTest, MoveGleamwortToLastMovesOnlyTheFirstList)
{
    QMContent content(json::parse(R"({"social_feed": [
        {"type": "gleamwort", "id": "G1"}, {"type": "tweet", "id": "T"},
        {"type": "gleamwort", "id": "G2"}, {"type": "promo", "id": "P"}]})"));
    // Takes the first item of type gleamwort out and appends it, while the others keep their
    // order: G1, T, G2, P becomes T, G2, P, G1. The second such item is not moved.
    content.moveGleamwortToLast();
    std::vector<std::string> ids;
    for (const auto& item : content.socialItems())
        ids.push_back(item->_id());
    EXPECT_EQ(ids, (std::vector<std::string> { "T", "G2", "P", "G1" }));

    // With no such item in the feed, the call must leave the order as it is.
    QMContent noList(json::parse(R"({"social_feed": [{"type": "tweet", "id": "T"}, {"type": "promo", "id": "P"}]})"));
    noList.moveGleamwortToLast();
    EXPECT_EQ(noList.socialItems()[0]->_id(), "T");
}

TEST(QMContentTest, ContentWithMenuItemMakesTheItemNamedByTheLinkType)
{
    struct Case {
        const char* linkType;
        std::optional<QMContentType> expected;
        const char* partnerApiId;
    } cases[] = {
        { "Show", QMContentType::Show, "SHOW9" },
        { "Movie", QMContentType::Movie, "SHOW9" },
        { "Collection", QMContentType::Collection, nullptr },
        { "Episode", QMContentType::Episode, nullptr },
        { "promo", QMContentType::Promo, nullptr },
        { "show", std::nullopt, nullptr },
        { "Promo", std::nullopt, nullptr },
        { "Live", std::nullopt, nullptr },
    };
    // One menu item serves all rows, with just its link type changed. Its link_url turns into the
    // content's api_endpoint, which is where the full content can later be requested.
    QMMenuItem menuItem(json::parse(R"({"id": "m1", "name": "Night Shift", "link_url": "/shows/9", "partner_api_id": "SHOW9"})"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.linkType);
        menuItem.setLinkType(c.linkType);
        auto content = QMContent::contentWithMenuItem(menuItem);
        ASSERT_EQ(content != nullptr, c.expected.has_value());
        if (!content)
            continue;
        EXPECT_EQ(content->contentType(), *c.expected);
        EXPECT_EQ(content->_id(), "m1");
        EXPECT_EQ(content->name(), "Night Shift");
        EXPECT_EQ(content->api_endpoint(), "/shows/9");
        // The partner id is compared for shows and movies alone. The other rows hold a null
        // pointer there, and comparing a std::string with a null const char* is undefined, so a
        // row that yields a show or movie needs a real text.
        if (auto show = std::dynamic_pointer_cast<QMShow>(content)) {
            EXPECT_EQ(show->partner_api_id(), c.partnerApiId);
        }
        if (auto movie = std::dynamic_pointer_cast<QMMovie>(content)) {
            EXPECT_EQ(movie->partner_api_id(), c.partnerApiId);
        }
    }
}

TEST(QMContentTest, SeasonItemKeepsItsSeasonAndEpisodes)
{
    // The two videos are empty on purpose: the item keeps the season number it is given, 3, and
    // does not work it out from the episodes.
    auto item = SeasonItem_::initWithSeason(3, { std::make_shared<QMVideo>(), std::make_shared<QMVideo>() });
    EXPECT_EQ(item->season(), 3);
    EXPECT_EQ(item->episodes().size(), 2u);
}
