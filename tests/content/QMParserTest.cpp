/*
 * Pins down how loosely typed JSON becomes values and content objects. The single-value checks
 * come first; they accept several kinds of value and answer with an empty or zero result for kinds
 * they cannot read. The factories follow: one picks the class from a wrapper's "type" and reads
 * the object in "content", another picks by "type" and reads the same object, and the list
 * factories leave out whatever does not resolve. The last two tests bound the input by nesting
 * depth and by identifier length.
 */
#include "content/QMParser.h"

#include "content/QMCollection.h"
#include "content/QMEpisode.h"
#include "content/QMFeed.h"
#include "content/QMFeedItem.h"
#include "content/QMGallery.h"
#include "content/QMGalleryItem.h"
#include "content/QMGleamwort.h"
#include "content/QMMovie.h"
#include "content/QMPromo.h"
#include "content/QMShow.h"
#include "content/QMTweet.h"
#include "content/QMVideo.h"
#include "content/QMVisualAsset.h"
#include "platform/foundation/FieldBounds.h"
#include "platform/foundation/Log.h"

#include <gtest/gtest.h>

#include <limits>

using nlohmann::json;

namespace {

// Turns a table's JSON text into a value. Texts need their own quotation marks inside the literal:
// "12" is a number, while R"("12")" would be a text. Malformed text throws, so a mistyped row
// fails the test and does not pass as null.
json parse(const char* text)
{
    return json::parse(text);
}

} // namespace

TEST(QMParserTest, StringCheckGivesTextOfStringsNumbersAndBooleansAndEmptyOtherwise)
{
    // Booleans read as "1" and "0", not as words, and 3.0 loses its fraction and gives "3". Null,
    // arrays and objects give the same empty text as "", so a caller cannot tell them from an
    // empty string afterwards.
    struct Case {
        const char* json;
        const char* expected;
    } cases[] = {
        { R"("Quillmere")", "Quillmere" },
        { R"("")", "" },
        { "12", "12" },
        { "-7", "-7" },
        { "3.5", "3.5" },
        { "3.0", "3" },
        { "true", "1" },
        { "false", "0" },
        { "null", "" },
        { "[1, 2]", "" },
        { R"({"a": 1})", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(QMParser::NSStringConsistencyCheck(parse(c.json)), c.expected);
    }
}

TEST(QMParserTest, IntegerCheckReadsTheIntegerPartOfEveryKindOfValue)
{
    // Fractions are cut towards zero, so -3.9 gives -3 and not -4. Text is read from its first
    // digits after leading spaces and stops at what is no digit: "7 seasons" gives 7, "abc" gives
    // 0. Values out of range are clamped to the nearest limit. The last row is 2^64 - 1, which the
    // JSON library stores as unsigned; a plain cast to int64_t would make it -1.
    struct Case {
        const char* json;
        int64_t expected;
    } cases[] = {
        { "7", 7 },
        { "3.9", 3 },
        { "-3.9", -3 },
        { R"("7 seasons")", 7 },
        { R"("  42")", 42 },
        { R"("-5")", -5 },
        { R"("abc")", 0 },
        { R"("")", 0 },
        { "true", 1 },
        { "false", 0 },
        { "null", 0 },
        { "[3]", 0 },
        { R"({"n": 3})", 0 },
        { "1e300", std::numeric_limits<int64_t>::max() },
        { "-1e300", std::numeric_limits<int64_t>::min() },
        { "18446744073709551615", std::numeric_limits<int64_t>::max() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(QMParser::NSIntegerConsistencyCheck(parse(c.json)), c.expected);
    }
}

TEST(QMParserTest, FloatCheckReadsNumbersNumericTextAndBooleans)
{
    // Text is read as a number where it is one, and a container gives 0 even when it holds a
    // number.
    struct Case {
        const char* json;
        float expected;
    } cases[] = {
        { "1320.5", 1320.5f },
        { "60", 60.0f },
        { R"("2700.25")", 2700.25f },
        { R"("abc")", 0.0f },
        { "true", 1.0f },
        { "null", 0.0f },
        { "[1.5]", 0.0f },
        { R"({"d": 1.5})", 0.0f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_FLOAT_EQ(QMParser::floatConsistencyCheck(parse(c.json)), c.expected);
    }
    // Too large a number becomes infinity here, where the integer check clamps. It stands outside
    // the table because EXPECT_FLOAT_EQ tolerates a few units in the last place and would also
    // accept the largest finite float.
    EXPECT_EQ(QMParser::floatConsistencyCheck(parse("1e300")), std::numeric_limits<float>::infinity());
}

TEST(QMParserTest, BooleanCheckFollowsTheTruthReadingOfEachKind)
{
    // Numbers are true when they are not zero. That includes 0.5, which the integer check would
    // cut to 0, so this check cannot be built on that one. For text, "  T" shows that leading
    // spaces are passed over and case does not matter, and "9" that a digit other than 1 counts as
    // well. Arrays and objects are false whatever they contain.
    struct Case {
        const char* json;
        bool expected;
    } cases[] = {
        { "true", true },
        { "false", false },
        { "2", true },
        { "0", false },
        { "0.5", true },
        { R"("yes")", true },
        { R"("YES")", true },
        { R"("true")", true },
        { R"("  T")", true },
        { R"("1")", true },
        { R"("9")", true },
        { R"("no")", false },
        { R"("false")", false },
        { R"("0")", false },
        { R"("")", false },
        { "null", false },
        { "[true]", false },
        { R"({"b": true})", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(QMParser::booleanConsistencyCheck(parse(c.json)), c.expected);
    }
}

TEST(QMParserTest, URLCheckKeepsOnlyTextsWithSchemeAndHost)
{
    struct Case {
        const char* json;
        std::optional<std::string> expected;
    } cases[] = {
        { R"("https://img.example.com/a.jpg")", "https://img.example.com/a.jpg" },
        { R"("https://img.example.com/my image.jpg")", "https://img.example.com/my%20image.jpg" },
        { R"("https://img.example.com/caf\u00e9.jpg")", "https://img.example.com/caf%C3%A9.jpg" },
        // An escape that is already there is not escaped twice.
        { R"("https://img.example.com/my%20image.jpg")", "https://img.example.com/my%20image.jpg" },
        { R"("https://img.example.com/a.jpg?w=1&h=2")", "https://img.example.com/a.jpg?w=1&h=2" },
        { R"("/images/a.jpg")", std::nullopt },
        { R"("img.example.com/a.jpg")", std::nullopt },
        // Telephone and mail addresses name no host and still count; other host-less URLs do not.
        { R"("mailto:someone@example.com")", "mailto:someone@example.com" },
        { R"("tel:+1-555-0100")", "tel:+1-555-0100" },
        { R"("TEL:5550100")", "TEL:5550100" },
        { R"("tel:555 0100")", "tel:555%200100" },
        { R"("tel:")", std::nullopt },
        { R"("file:///etc/passwd")", std::nullopt },
        { "\"javascript:alert(1)\"", std::nullopt },
        { R"("rivozodorovud:show")", std::nullopt },
        { R"("")", std::nullopt },
        { "42", std::nullopt },
        { "null", std::nullopt },
        { R"(["https://img.example.com/a.jpg"])", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto url = QMParser::NSURLConsistencyCheck(parse(c.json));
        // Both sides must agree on whether there is a URL before either is dereferenced; the
        // ASSERT stops a mismatch from reaching *c.expected while it is empty.
        ASSERT_EQ(url.has_value(), c.expected.has_value());
        if (url) {
            EXPECT_EQ(url->absoluteString(), *c.expected);
        }
    }
}

TEST(QMParserTest, ArrayFactoriesSkipNonObjectsAndKeepOrder)
{
    // Four of the six elements are no objects, the empty array among them, so "b" moves from index
    // 5 to index 1.
    auto videos = QMParser::parseVideosFromArray(parse(R"([{"id": "a"}, "x", null, 3, [], {"id": "b"}])"));
    ASSERT_EQ(videos.size(), 2u);
    EXPECT_EQ(videos[0]->_id(), "a");
    EXPECT_EQ(videos[1]->_id(), "b");

    // A lone object is not treated as a list of one, and a text that looks like an array is not
    // parsed again.
    for (const char* notAnArray : { R"({"id": "a"})", "null", R"("[]")", "12" }) {
        SCOPED_TRACE(notAnArray);
        EXPECT_TRUE(QMParser::parseVideosFromArray(parse(notAnArray)).empty());
        EXPECT_TRUE(QMParser::parseShowsFromArray(parse(notAnArray)).empty());
        EXPECT_TRUE(QMParser::parseContentItemsFromArray(parse(notAnArray)).empty());
        EXPECT_TRUE(QMParser::parseSocialItemsFromArray(parse(notAnArray)).empty());
    }

    auto movies = QMParser::parseMoviesFromArray(parse(R"([{"id": "m1"}, {"id": "m2"}])"));
    ASSERT_EQ(movies.size(), 2u);
    // These objects carry no "type"; the factory that was called decides the class.
    EXPECT_EQ(movies[1]->contentType(), QMContentType::Movie);
}

TEST(QMParserTest, ContentFactoryPicksTheClassFromTheWrappersType)
{
    // An expected nullopt means that the factory gives null. Only the promotion is matched without
    // regard to case; the other names must be spelled exactly. "Video" is not among the names
    // known here, although videos have a list factory of their own.
    struct Case {
        const char* type;
        std::optional<QMContentType> expected;
    } cases[] = {
        { "Show", QMContentType::Show },
        { "Movie", QMContentType::Movie },
        { "Collection", QMContentType::Collection },
        { "Episode", QMContentType::Episode },
        { "promo", QMContentType::Promo },
        { "Promo", QMContentType::Promo },
        { "PROMO", QMContentType::Promo },
        { "show", std::nullopt },
        { "movie", std::nullopt },
        { "Video", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        json wrapper = { { "type", c.type }, { "content", { { "id", "c1" } } } };
        auto item = QMParser::parseContentFromDictionary(wrapper);
        // Checks null against the expectation first, so that the block below dereferences both or
        // neither.
        ASSERT_EQ(item != nullptr, c.expected.has_value());
        if (item) {
            EXPECT_EQ(item->contentType(), *c.expected);
            // The wrapper has no id of its own here, so "c1" can only come from the inner object.
            EXPECT_EQ(item->_id(), "c1");
        }
    }
}

TEST(QMParserTest, ContentFactoryRefusesWrappersOfTheWrongShape)
{
    // Both halves are required: "type" must be a text and "content" an object. An array around a
    // valid object, an array in place of the wrapper and a null reply are refused alike, with a
    // null result and no exception.
    for (const char* text : {
             R"({"type": "Show", "content": [{"id": "c1"}]})",
             R"({"type": "Show", "content": "c1"})",
             R"({"type": "Show"})",
             R"({"content": {"id": "c1"}})",
             R"({"type": 9, "content": {"id": "c1"}})",
             R"(["Show", {"id": "c1"}])",
             "null",
         }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(QMParser::parseContentFromDictionary(parse(text)), nullptr);
    }
}

TEST(QMParserTest, ContentFactoryCopiesTheWrappersFeatureImageAndLabelOnlyWhenWellTyped)
{
    // Label and image are set on the wrapper as well as, for the label, inside the content. The
    // wrapper's "NEW" wins over "inner", so it has to be applied after the inner object has been
    // read.
    auto item = QMParser::parseContentFromDictionary(parse(R"({
        "type": "Movie", "content": {"id": "m1", "display_label": "inner"},
        "feature_image": {"v1x": "https://img.example.com/f.jpg"}, "display_label": "NEW"})"));
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->featureImage(), nullptr);
    EXPECT_EQ(item->featureImage()->small()->absoluteString(), "https://img.example.com/f.jpg");
    EXPECT_EQ(item->displayLabel(), "NEW");

    // Wrongly typed extras are ignored and do not cost the item itself. The label 5 is not
    // converted to "5" as the string check would do.
    auto wrongTypes = QMParser::parseContentFromDictionary(parse(R"({
        "type": "Movie", "content": {"id": "m1"}, "feature_image": "https://img.example.com/f.jpg", "display_label": 5})"));
    ASSERT_NE(wrongTypes, nullptr);
    EXPECT_EQ(wrongTypes->featureImage(), nullptr);
    EXPECT_EQ(wrongTypes->displayLabel(), "");
}

TEST(QMParserTest, SocialFactoryComparesTypesExactlyAndReadsTheWholeObject)
{
    // The promotion must be lower case here, so "Promo" is refused although the content factory
    // accepts it. Code that moves an entry from one factory to the other has to mind this.
    struct Case {
        const char* type;
        std::optional<QMContentType> expected;
    } cases[] = {
        { "promo", QMContentType::Promo },
        { "tweet", QMContentType::Tweet },
        { "instagram", QMContentType::Instagram },
        { "gallery", QMContentType::Gallery },
        { "gleamwort", QMContentType::Gleamwort },
        { "Tweet", std::nullopt },
        { "Promo", std::nullopt },
        { "video", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // There is no "content" around the fields; id and the rest sit beside "type", which is why
        // the whole object is read.
        json social = { { "type", c.type }, { "id", "s1" }, { "url_id", 123 } };
        auto item = QMParser::parseSocialContentFromDictionary(social);
        ASSERT_EQ(item != nullptr, c.expected.has_value());
        if (item) {
            EXPECT_EQ(item->contentType(), *c.expected);
            EXPECT_EQ(item->_id(), "s1");
        }
    }
    // The factory hands back a common base, so the tweet's own field needs a cast. The dynamic one
    // gives null for any other class, which the next line catches.
    auto tweet = std::dynamic_pointer_cast<QMTweet>(QMParser::parseSocialContentFromDictionary(parse(R"({"type": "tweet", "url_id": 123})")));
    ASSERT_NE(tweet, nullptr);
    EXPECT_EQ(tweet->url_id(), "123");
    EXPECT_EQ(QMParser::parseSocialContentFromDictionary(parse(R"({"type": null, "id": "s1"})")), nullptr);
}

TEST(QMParserTest, ListFactoriesLeaveOutEntriesThatDoNotResolve)
{
    // Three of the five entries drop out for different reasons: a lower-case "show", a text
    // instead of a wrapper, and a null content. A null from the single-item factory is left out of
    // the list and not stored in it.
    auto items = QMParser::parseContentItemsFromArray(parse(R"([
        {"type": "Show", "content": {"id": "s"}},
        {"type": "show", "content": {"id": "lower"}},
        "Movie",
        {"type": "Movie", "content": null},
        {"type": "promo", "content": {"id": "p"}}])"));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->_id(), "s");
    EXPECT_EQ(items[1]->_id(), "p");

    auto social = QMParser::parseSocialItemsFromArray(parse(R"([
        {"type": "tweet", "id": "t"}, {"type": "Tweet", "id": "T"}, 7, {"type": "gallery", "id": "g"}])"));
    ASSERT_EQ(social.size(), 2u);
    EXPECT_EQ(social[0]->_id(), "t");
    EXPECT_EQ(social[1]->_id(), "g");
}

TEST(QMParserTest, FeedEntriesFallBackToAPlainContentItemReadFromTheEntry)
{
    // An entry that is an object is kept whatever its type, unlike in the content list above;
    // "skipped" alone is lost, leaving three items.
    auto feeds = QMParser::parseFeedsFromArray(parse(R"([{"id": "featured", "item_count": "3", "items": [
        {"id": "e1", "type": "PROMO", "content": {"id": "p1", "title": "Watch"}},
        {"id": "e2", "type": "Bonus", "content": {"id": "x"}, "name": "Entry two"},
        {"id": "e3", "type": "Show", "content": "not an object"},
        "skipped"]}])"));
    ASSERT_EQ(feeds.size(), 1u);
    const auto& feed = *feeds[0];
    EXPECT_EQ(feed._id(), "featured");
    EXPECT_EQ(feed.item_count(), 3);
    ASSERT_EQ(feed.feedItems().size(), 3u);
    EXPECT_EQ(feed.feedItems()[0]->content()->contentType(), QMContentType::Promo);
    EXPECT_EQ(feed.feedItems()[0]->content()->_id(), "p1");
    EXPECT_EQ(feed.feedItems()[1]->content()->contentType(), QMContentType::Other);
    // The entry's "content" is a proper object with the id "x", yet an unknown type means it is
    // passed over and the entry's own fields are read.
    EXPECT_EQ(feed.feedItems()[1]->content()->_id(), "e2");
    EXPECT_EQ(feed.feedItems()[1]->content()->name(), "Entry two");
    // A known type does not help when the content is a text; the result is a plain item, not a
    // show.
    EXPECT_EQ(feed.feedItems()[2]->content()->contentType(), QMContentType::Other);
    EXPECT_EQ(feed.contentArray().size(), 3u);
}

TEST(QMParserTest, GalleryPhotoWithAStringPhotoKeepsItsCaption)
{
    auto items = QMParser::parseGalleryItemsFromArray(parse(R"([{"caption": "Set", "photo": "https://img.example.com/p.jpg"}])"));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->caption(), "Set");
    // A text is not taken for a visual asset, but the missing picture does not cost the gallery
    // item.
    EXPECT_EQ(items[0]->photo(), nullptr);
}

TEST(QMParserTest, DeeplyNestedRepliesStopAtTheNestingLimitInsteadOfExhaustingTheStack)
{
    // 20000 collections, each the only item of the one above.
    std::string text;
    constexpr int kDepth = 20000;
    // One round opens an object, an array and an entry object, so the text nests about 60000 JSON
    // levels deep. The "{}" is the innermost collection, and the second loop closes the same three
    // brackets for each round.
    for (int i = 0; i < kDepth; ++i)
        text += R"({"item_count": 1, "items": [{"type": "Collection", "content": )";
    text += "{}";
    for (int i = 0; i < kDepth; ++i)
        text += "}]}";
    // With exceptions off, a text that fails to parse comes back as a discarded value. Ruling that
    // out shows that the text is valid and that the depth seen below is cut by the content
    // classes, not by the JSON parser.
    auto value = json::parse(text, nullptr, /*allow_exceptions=*/false);
    ASSERT_FALSE(value.is_discarded());

    QMCollection collection(value);
    int depth = 0;
    // Walks down by pointer into objects that the outermost collection owns. The static_cast
    // relies on the text above, where the entries have the type "Collection". The outermost counts
    // as depth 0, so depth is the number of collections found below it.
    const QMCollection* level = &collection;
    while (!level->items().empty()) {
        level = static_cast<const QMCollection*>(level->items().front().get());
        ++depth;
    }
    // The lower bound keeps the limit from being set so tight that real content is cut; the upper
    // one is the limit itself. The test leaves open where exactly between the two the reading
    // stops.
    EXPECT_GE(depth, 16);
    EXPECT_LE(depth, QMParser::kMaxNestingDepth);

    // Ordinary nesting is untouched: a movie inside a collection inside a collection.
    auto shallow = QMParser::parseContentFromDictionary(json::parse(R"({"type": "Collection", "content": {"items": [
        {"type": "Collection", "content": {"items": [{"type": "Movie", "content": {"id": "m", "movies_collection": {"id": "mc"}}}]}}]}})"));
    ASSERT_NE(shallow, nullptr);
    // at() throws on an empty list, so a level lost to the limit fails the test and is not read
    // out of bounds.
    const auto& inner = static_cast<const QMCollection&>(*shallow).items().at(0);
    const auto& movie = static_cast<const QMMovie&>(*static_cast<const QMCollection&>(*inner).items().at(0));
    EXPECT_EQ(movie._id(), "m");
    // The movie's own collection is one more level beneath the two collections and must still be
    // read.
    ASSERT_NE(movie.moviesCollection(), nullptr);
}

// An identifier of megabytes is none: the item carrying it is refused as malformed, whichever
// factory reads it, and the log says why; its neighbours and an identifier of the largest size allowed
// are read.
TEST(QMParserTest, ItemsWithAnIdentifierLongerThanAnyAreRefusedAsMalformed)
{
    std::vector<std::string> log;
    // The sink writes into the local vector by reference, so log has to be declared before it and
    // has to live as long as the sink is set.
    fnd::setLogSink([&log](std::string_view line) { log.emplace_back(line); });
    // 8 << 20 is 8 * 1048576 = 8388608 bytes, the number the log message is expected to name at
    // the end.
    const std::string huge(8 << 20, '7');
    // Exactly as long as permitted, so the bound is inclusive: this one is read.
    const std::string largest(fnd::kMaximumIdentifierLength, '7');

    // Of the four videos, the second fails on "id" and the third on "partner_api_id", so both keys
    // are held to the limit; the first and the last remain.
    auto videos = QMParser::parseVideosFromArray(json::array({ { { "id", "a" } }, { { "id", huge } }, { { "partner_api_id", huge } },
        { { "id", largest } } }));
    ASSERT_EQ(videos.size(), 2u);
    EXPECT_EQ(videos[0]->_id(), "a");
    EXPECT_EQ(videos[1]->_id(), largest);

    // The long id sits once inside the content and once on the wrapper. The second wrapper is
    // refused although its inner object is fine, so of the three only the last gives an item.
    auto items = QMParser::parseContentItemsFromArray(json::array({ { { "type", "Show" }, { "content", { { "id", huge } } } },
        { { "type", "Show" }, { "id", huge }, { "content", { { "id", "s" } } } }, { { "type", "Show" }, { "content", { { "id", "s" } } } } }));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->_id(), "s");
    // The social factory and the template for a single object apply the same limit; the one gives
    // an empty list, the other an empty result.
    EXPECT_TRUE(QMParser::parseSocialItemsFromArray(json::array({ { { "type", "tweet" }, { "id", huge } } })).empty());
    EXPECT_FALSE(QMParser::objectFromValue<QMVisualAsset>(json { { "id", huge } }));
    // Takes the sink off again, since it refers to the local vector; from here on the collected
    // lines are only read.
    fnd::setLogSink({});

    ASSERT_FALSE(log.empty());
    // The first line logged belongs to the first refusal, the video with the long "id", because
    // the videos are parsed first. The wording is matched literally, so a change to the message
    // has to be made here too, and a failure prints the line that was actually logged.
    EXPECT_NE(log[0].find("Content item refused as malformed: its \"id\" has 8388608 bytes, more than the 1024 an identifier may have"),
        std::string::npos)
        << log[0];
}
