/*
 * Reads feeds, menus and their rows from JSON and checks how they nest, then covers search results
 * and the archive of recent searches. A feed turns the objects in its "items" into feed items, and
 * a feed item wraps one content object, chosen by the entry's "type" or else read from the entry
 * itself. A menu does the same with categories and their rows, without choosing by type. List
 * elements that are no objects are dropped, so positions count what remains, and a record built
 * from something other than an object is left empty.
 */
#include "content/QMAppFeeds.h"
#include "content/QMContent.h"
#include "content/QMFeed.h"
#include "content/QMFeedItem.h"
#include "content/QMMenu.h"
#include "content/QMMenuCategory.h"
#include "content/QMMenuItem.h"
#include "content/QMRecentSearch.h"
#include "content/QMSearchResults.h"

#include <gtest/gtest.h>

#include <string>

using nlohmann::json;

TEST(QMFeedMenuSearchTest, FeedEntryTypesDecideTheWrappedContent)
{
    QMFeed feed(json::parse(R"({"migration": "7", "id": "featured", "name": "Featured", "api_endpoint": "/feeds/featured",
        "item_count": 4, "items": [
        {"id": "e1", "type": "PROMO", "display_label": "NEW", "content": {"id": "p1", "title": "Watch"},
         "feature_image": {"v1x": "https://img.example.com/f.jpg"}, "feature_video": "https://video.example.com/f.mp4"},
        {"id": "e2", "type": "Show", "content": "not an object", "name": "Fallback"},
        {"id": "e3", "type": "show", "content": {"id": "s"}},
        {"id": "e4", "type": "Movie", "content": {"id": "m"}}]})"));
    // Feeds hold the migration as text, whereas the menu further down reads "12" as the integer
    // 12; the two accessors cannot be swapped for each other.
    EXPECT_EQ(feed.migration(), "7");
    EXPECT_EQ(feed.name(), "Featured");
    EXPECT_EQ(feed.api_endpoint(), "/feeds/featured");
    ASSERT_EQ(feed.feedItems().size(), 4u);

    const auto& promo = *feed.feedItems()[0];
    EXPECT_EQ(promo.type(), "PROMO");
    EXPECT_EQ(promo.displayLabel(), "NEW");
    EXPECT_NE(promo.featureImage(), nullptr);
    ASSERT_TRUE(promo.featureVideo());
    EXPECT_EQ(promo.content()->contentType(), QMContentType::Promo);
    // The label and the image stand on the entry, not inside its "content", so finding them here
    // shows that they are passed on to the wrapped object.
    EXPECT_EQ(promo.content()->displayLabel(), "NEW");
    EXPECT_NE(promo.content()->featureImage(), nullptr);

    // The id tells which JSON object was read: "e2" and "e3" belong to the entries themselves, "m"
    // to the object inside "content".
    struct Case { size_t index; QMContentType type; const char* id; };
    const Case cases[] = {
        { 1, QMContentType::Other, "e2" }, // a "content" that is no object: the entry itself
        { 2, QMContentType::Other, "e3" }, // "Show" is matched exactly
        { 3, QMContentType::Movie, "m" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const auto& content = feed.feedItems()[c.index]->content();
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->contentType(), c.type);
        EXPECT_EQ(content->_id(), c.id);
    }
    // One content object per entry in the entries' order, so index 3 is the movie.
    auto contents = feed.contentArray();
    ASSERT_EQ(contents.size(), 4u);
    EXPECT_EQ(contents[3]->_id(), "m");
}

TEST(QMFeedMenuSearchTest, RecordsGivenNoObjectStayEmpty)
{
    // Null, an array and a text stand for replies of the wrong kind. Lookups such as value() throw
    // on these in nlohmann::json, so the constructors have to check the kind before reading
    // fields.
    for (const json& notAnObject : { json(), json::array({ 1 }), json("feeds") }) {
        SCOPED_TRACE(notAnObject.dump());
        QMFeed feed(notAnObject);
        EXPECT_EQ(feed._id(), "");
        EXPECT_TRUE(feed.feedItems().empty());
        QMFeedItem item(notAnObject);
        // The fallback to the entry itself needs an object to read from. Without one the content
        // is null, so code that walks from an item to its content must expect that.
        EXPECT_EQ(item.content(), nullptr);
        QMAppFeeds appFeeds(notAnObject);
        EXPECT_TRUE(appFeeds.feeds().empty());
        QMMenu menu(notAnObject);
        EXPECT_EQ(menu.build_number(), 0);
        EXPECT_TRUE(menu.menuCategories().empty());
        QMMenuCategory category(notAnObject);
        EXPECT_FALSE(category.linkUrl());
        EXPECT_TRUE(category.menuItems().empty());
    }
}

TEST(QMFeedMenuSearchTest, AppFeedsAnswerTheFirstThreeFeedsByPosition)
{
    // Positions are counted after the stray text has been dropped: "featured" is third in the
    // reply but second in feeds(). With two feeds left, the movies accessor has nothing to point
    // at and gives null.
    QMAppFeeds appFeeds(json::parse(R"({"migration": 3, "feeds": [{"id": "shows"}, "skipped", {"id": "featured"}]})"));
    EXPECT_EQ(appFeeds.migration(), "3");
    ASSERT_EQ(appFeeds.feeds().size(), 2u);
    ASSERT_NE(appFeeds.showsFeed(), nullptr);
    EXPECT_EQ(appFeeds.showsFeed()->_id(), "shows");
    ASSERT_NE(appFeeds.featuredFeed(), nullptr);
    EXPECT_EQ(appFeeds.featuredFeed()->_id(), "featured");
    EXPECT_EQ(appFeeds.moviesFeed(), nullptr);
    // With no feeds at all the accessor still answers null and does not index into an empty list.
    EXPECT_EQ(QMAppFeeds().showsFeed(), nullptr);
}

TEST(QMFeedMenuSearchTest, MenuBuildNumberComesFromTheMobileEntry)
{
    struct Case { const char* reply; int64_t buildNumber; };
    // The number is taken from "ios_mobile" inside an object, as text or as a number. Anything
    // else gives 0: another platform's entry is not used instead, a bare 42 is not accepted, and
    // an array around the object is not searched.
    const Case cases[] = {
        { R"({"build_number": {"ios_mobile": "42"}})", 42 },
        { R"({"build_number": {"ios_mobile": 43, "android": 99}})", 43 },
        { R"({"build_number": {"android": 99}})", 0 },
        { R"({"build_number": 42})", 0 },
        { R"({"build_number": [{"ios_mobile": 42}]})", 0 },
        { R"({})", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(QMMenu(json::parse(c.reply)).build_number(), c.buildNumber);
    }
}

TEST(QMFeedMenuSearchTest, MenuReadsItsCategoriesAndTheirRows)
{
    // The reply mixes the forms a flag may take, the text "true" and the number 0, and puts things
    // that are no rows into both list levels, so "Live" is third in the reply but index 1 in the
    // menu.
    QMMenu menu(json::parse(R"({"migration": "12", "menu_items": [
        {"display_label": "Shows", "link_type": "Shows", "expandable": "true", "expanded": 0,
         "link_url": "https://cms.example.com/shows", "deep_link": "rivozodorovud://shows",
         "items": [{"id": "1", "link_type": "Show", "partner_api_id": "SHOW1", "name": "Night Shift",
                    "link_url": "/shows/1", "deep_link": "rivozodorovud://show/1"}, 5, {"id": "2"}]},
        "not a row",
        {"display_label": "Live", "link_type": "Live", "items": null, "link_url": "/live"}]})"));
    EXPECT_EQ(menu.migration(), 12);
    ASSERT_EQ(menu.menuCategories().size(), 2u);

    const auto& shows = *menu.menuCategories()[0];
    EXPECT_EQ(shows.displayLabel(), "Shows");
    EXPECT_TRUE(shows.expandable());
    EXPECT_FALSE(shows.expanded());
    ASSERT_TRUE(shows.linkUrl());
    EXPECT_EQ(shows.linkUrl()->absoluteString(), "https://cms.example.com/shows");
    EXPECT_EQ(shows.deepLink(), "rivozodorovud://shows");
    ASSERT_EQ(shows.menuItems().size(), 2u);
    const auto& row = *shows.menuItems()[0];
    EXPECT_EQ(row._id(), "1");
    EXPECT_EQ(row.linkType(), "Show");
    EXPECT_EQ(row.partnerApiId(), "SHOW1");
    EXPECT_EQ(row.name(), "Night Shift");
    // A row keeps its link as text, so a bare path is fine here, unlike the category's link, which
    // has to be a full URL.
    EXPECT_EQ(row.linkUrl(), "/shows/1");
    EXPECT_EQ(row.deepLink(), "rivozodorovud://show/1");
    EXPECT_EQ(shows.menuItems()[1]->_id(), "2");

    const auto& live = *menu.menuCategories()[1];
    EXPECT_EQ(live.linkType(), "Live");
    EXPECT_TRUE(live.menuItems().empty()); // "items": null
    EXPECT_FALSE(live.linkUrl()); // a path is no URL for the category
}

TEST(QMFeedMenuSearchTest, ApplicationRowsCarryOnlyTheirLabelAndLinkType)
{
    QMMenu menu(json::parse(R"({"menu_items": [{"display_label": "Shows"}]})"));
    // Rows can be added through the returned list itself. It has to be a reference to the menu's
    // own vector: the iterator from one call is used on the vector from another, and the size
    // checked next counts the inserted row.
    menu.menuCategories().insert(menu.menuCategories().begin(), std::make_shared<QMMenuCategory>("Resume Watching", "ResumeWatching"));
    ASSERT_EQ(menu.menuCategories().size(), 2u);
    const auto& resume = *menu.menuCategories()[0];
    EXPECT_EQ(resume.displayLabel(), "Resume Watching");
    EXPECT_EQ(resume.linkType(), "ResumeWatching");
    EXPECT_FALSE(resume.expandable());
    EXPECT_TRUE(resume.menuItems().empty());
    EXPECT_FALSE(resume.linkUrl());
    EXPECT_EQ(resume.deepLink(), "");

    // Absent arguments become empty texts, so readers of a category need not tell missing from
    // empty.
    QMMenuCategory missing(std::nullopt, std::nullopt);
    EXPECT_EQ(missing.displayLabel(), "");
    EXPECT_EQ(missing.linkType(), "");
}

TEST(QMFeedMenuSearchTest, SearchResultsKeepTheirNameAndItems)
{
    auto show = std::make_shared<QMContent>(json { { "id", "s1" } });
    QMSearchResults results("Shows", { show });
    EXPECT_EQ(results.name(), "Shows");
    ASSERT_EQ(results.results().size(), 1u);
    // This compares pointers: the results share the very object they were given and hold no copy
    // of it.
    EXPECT_EQ(results.results()[0], show);
}

TEST(QMFeedMenuSearchTest, RecentSearchesSurviveAnArchiveRoundTrip)
{
    // The second name brings UTF-8 bytes and quotation marks, which the archive must escape and
    // restore, and an empty id, which must come back empty. The space after \xA9 also ends the hex
    // escape.
    std::vector<std::shared_ptr<QMRecentSearch>> searches {
        std::make_shared<QMRecentSearch>("Night Shift", "SHOW1"),
        std::make_shared<QMRecentSearch>("Caf\xC3\xA9 \"Noir\"", ""),
    };
    auto data = fnd::KeyedArchiver::archivedDataWithRootObjects(searches);
    auto restored = fnd::KeyedUnarchiver::unarchivedArrayOfObjectsOfClass<QMRecentSearch>(data);
    ASSERT_TRUE(restored);
    ASSERT_EQ(restored->size(), 2u);
    EXPECT_EQ((*restored)[0]->name(), "Night Shift");
    EXPECT_EQ((*restored)[0]->partner_api_id(), "SHOW1");
    EXPECT_EQ((*restored)[1]->name(), "Caf\xC3\xA9 \"Noir\"");
    EXPECT_EQ((*restored)[1]->partner_api_id(), "");

    // The archive names the two fields by their keys.
    auto archive = json::parse(std::string(data.begin(), data.end()));
    // These key names are a stored format. Renaming one would make existing archives decode with
    // empty fields, as the next test shows for a key that is missing. Indexing a non-const json
    // with an absent key yields null, so a mismatch here fails the comparison and does not throw.
    EXPECT_EQ(archive["$root"][0]["$values"]["kQMRecentSearchName"], "Night Shift");
    EXPECT_EQ(archive["$root"][0]["$values"]["kQMRecentSearchPartnerApiId"], "SHOW1");
}

TEST(QMFeedMenuSearchTest, RecentSearchWithMissingKeysDecodesWithEmptyFields)
{
    // The root is a single object this time, hence the call for one object and not for an array.
    // The name is the number 12, which is not converted to "12" as the parser's string check would
    // do; it decodes as empty, just like the absent id.
    auto text = std::string(R"({"$archiver": "QuillmereKeyedArchiver", "$version": 1, "$root": {"$class": "QMRecentSearch",
        "$values": {"kQMRecentSearchName": 12}}})");
    auto search = fnd::KeyedUnarchiver::unarchivedObjectOfClass<QMRecentSearch>({ text.begin(), text.end() });
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->name(), "");
    EXPECT_EQ(search->partner_api_id(), "");
}
