/*
 * Tests saving objects to a versioned JSON archive and reading them back. Two sample classes write
 * their fields by key in encodeWithCoder and rebuild themselves in initWithCoder, where a null
 * result means the data was unusable. The fixture registers both classes by name, which has to
 * happen before anything is decoded. The tests then cover the round trip, the exact archive
 * layout, refusal of damaged or too deeply nested data, and conversion between number kinds.
 */
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A record with one field of every kind, a child of its own class and a list of tags.
class Episode : public fnd::Coding {
public:
    // Used both for the "$class" entry in the archive and for registration. The two must agree, or
    // the unarchiver cannot find the class for a stored record.
    static constexpr std::string_view kArchiveClassName = "ExampleEpisode";

    // The fields are optional so that a value missing from the archive stays distinct from a
    // stored 0, false or empty text.
    std::optional<int64_t> number;
    std::optional<double> rating;
    std::optional<float> duration;
    std::optional<bool> watched;
    std::optional<std::string> title;
    std::optional<std::vector<uint8_t>> thumbnail;
    std::optional<fnd::Date> airDate;
    std::optional<nlohmann::json> extra;
    std::shared_ptr<Episode> previous;

    std::string archiveClassName() const override { return std::string(kArchiveClassName); }
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override
    {
        // An unset field writes no key at all, so it comes back unset rather than as zero.
        if (number)
            coder.encodeInteger(*number, "number");
        if (rating)
            coder.encodeDouble(*rating, "rating");
        if (duration)
            coder.encodeFloat(*duration, "duration");
        if (watched)
            coder.encodeBool(*watched, "watched");
        if (title)
            coder.encodeString(*title, "title");
        if (thumbnail)
            coder.encodeData(*thumbnail, "thumbnail");
        if (airDate)
            coder.encodeDate(*airDate, "airDate");
        if (extra)
            coder.encodeJSON(*extra, "extra");
        // The pointer may be null and is passed without a check. The layout test expects no
        // "previous" key in that case, and initWithCoder depends on this: a key that is present
        // but gives no child is taken as damage.
        coder.encodeObject(previous.get(), "previous");
    }
    static std::shared_ptr<Episode> initWithCoder(const fnd::KeyedUnarchiver& coder)
    {
        auto episode = std::make_shared<Episode>();
        // A missing or unconvertible value leaves its field empty without failing the record. Only
        // the child below is treated more strictly.
        episode->number = coder.decodeIntegerForKey("number");
        episode->rating = coder.decodeDoubleForKey("rating");
        episode->duration = coder.decodeFloatForKey("duration");
        episode->watched = coder.decodeBoolForKey("watched");
        episode->title = coder.decodeStringForKey("title");
        episode->thumbnail = coder.decodeDataForKey("thumbnail");
        episode->airDate = coder.decodeDateForKey("airDate");
        episode->extra = coder.decodeJSONForKey("extra");
        // decodeObjectOfClassForKey gives null for a damaged child, and without this check that
        // would look the same as a record that never had one.
        if (coder.containsValueForKey("previous")) {
            episode->previous = coder.decodeObjectOfClassForKey<Episode>("previous");
            if (!episode->previous)
                return nullptr; // a damaged child makes the record unusable
        }
        return episode;
    }
};

// The strict counterpart of Episode: both fields are required, so a show without a readable name
// or list is refused as a whole. It also serves as a registered class of the wrong type in the
// tests that ask for an Episode.
class Show : public fnd::Coding {
public:
    std::string name;
    std::vector<std::shared_ptr<Episode>> episodes;

    std::string archiveClassName() const override { return "ExampleShow"; }
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override
    {
        coder.encodeString(name, "name");
        coder.encodeObjects(episodes, "episodes");
    }
    static std::shared_ptr<Show> initWithCoder(const fnd::KeyedUnarchiver& coder)
    {
        auto name = coder.decodeStringForKey("name");
        auto episodes = coder.decodeArrayOfObjectsOfClassForKey<Episode>("episodes");
        if (!name || !episodes)
            return nullptr;
        auto show = std::make_shared<Show>();
        show->name = *name;
        show->episodes = *episodes;
        return show;
    }
};

class KeyedArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs before each test, so the same names are registered repeatedly within one run;
        // registering must stay repeatable.
        fnd::KeyedUnarchiver::registerClass<Episode>(Episode::kArchiveClassName);
        fnd::KeyedUnarchiver::registerClass<Show>("ExampleShow");
    }
    // Copies exactly the characters of the view, with no terminating zero, into the byte vector
    // the unarchiver reads.
    static std::vector<uint8_t> bytes(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }
};

TEST_F(KeyedArchiveTest, EveryKindOfValueAndNestedObjectsSurviveARoundTrip)
{
    auto first = std::make_shared<Episode>();
    first->number = 1;
    first->title = "Pilot";
    auto second = std::make_shared<Episode>();
    // Needs more than 32 bits, so a narrowing anywhere on the way would show.
    second->number = -9000000000;
    // 4.25 and 1320.5 are exact in binary, so the checks below can demand equality without a
    // tolerance.
    second->rating = 4.25;
    second->duration = 1320.5f;
    // False must come back as a stored false, not as an unset field.
    second->watched = false;
    second->title = "Caf\xC3\xA9 \"quoted\"";
    second->thumbnail = std::vector<uint8_t> { 0, 0xFF, 0x10 };
    second->airDate = fnd::Date::dateWithTimeIntervalSince1970(1234567890.5);
    // JSON has no date type of its own, so a date placed inside free-form JSON checks that such a
    // value survives too.
    second->extra = nlohmann::json { { "tags", { "a", { { "nested", true } } } }, { "when", fnd::PropertyList::makeDate(*second->airDate) } };
    // The first episode is now reachable twice, as a list entry and as the child of the second.
    // The checks compare its values, not whether both paths lead to one object.
    second->previous = first;
    Show show;
    show.name = "Example";
    show.episodes = { first, second };

    auto data = fnd::KeyedArchiver::archivedDataWithRootObject(show);
    auto back = fnd::KeyedUnarchiver::unarchivedObjectOfClass<Show>(data);

    // ASSERT rather than EXPECT, because the lines below dereference the result.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, "Example");
    ASSERT_EQ(back->episodes.size(), 2u);
    EXPECT_EQ(back->episodes[0]->number, 1);
    EXPECT_EQ(back->episodes[0]->title, "Pilot");
    EXPECT_FALSE(back->episodes[0]->rating);
    EXPECT_FALSE(back->episodes[0]->previous);
    const auto& e = *back->episodes[1];
    EXPECT_EQ(e.number, -9000000000);
    EXPECT_EQ(e.rating, 4.25);
    EXPECT_EQ(e.duration, 1320.5f);
    EXPECT_EQ(e.watched, false);
    EXPECT_EQ(e.title, second->title);
    EXPECT_EQ(e.thumbnail, second->thumbnail);
    EXPECT_EQ(e.airDate, second->airDate);
    EXPECT_EQ(e.extra, second->extra);
    ASSERT_TRUE(e.previous);
    EXPECT_EQ(e.previous->title, "Pilot");

    // An array of objects as the root.
    auto list = fnd::KeyedUnarchiver::unarchivedArrayOfObjectsOfClass<Episode>(
        fnd::KeyedArchiver::archivedDataWithRootObjects(show.episodes));
    // The same episodes also work without a Show around them, provided the array calls are used on
    // both sides.
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[1]->previous->number, 1);
}

TEST_F(KeyedArchiveTest, ArchiveIsTheDocumentedVersionedJSON)
{
    Episode episode;
    episode.number = 3;
    episode.thumbnail = std::vector<uint8_t> { 'h', 'i' };
    auto data = fnd::KeyedArchiver::archivedDataWithRootObject(episode);
    // Both sides are parsed before comparing, so key order and spacing do not matter. The bytes of
    // "hi" are stored as base64 "aGk=", wrapped in "$data" to tell them from plain text, and the
    // unset fields leave no trace.
    EXPECT_EQ(nlohmann::json::parse(data), nlohmann::json::parse(R"({
        "$archiver": "QuillmereKeyedArchiver", "$version": 1,
        "$root": {"$class": "ExampleEpisode", "$values": {"number": 3, "thumbnail": {"$data": "aGk="}}}
    })"));
}

TEST_F(KeyedArchiveTest, BadDataAnswersNothing)
{
    const std::string valid = R"({"$archiver": "QuillmereKeyedArchiver", "$version": 1, "$root": {"$class": "ExampleEpisode", "$values": {"number": 1}}})";
    // Proves the starting text is readable, so the refusals below come from what each case changes
    // and not from a mistake in the common part.
    ASSERT_TRUE(fnd::KeyedUnarchiver::unarchivedObjectOfClass<Episode>(bytes(valid)));
    // The cases go from the outside in: text that is not JSON or is cut in half, a wrong archiver
    // name, a version that is 2 or the string "1", a missing root, and faults in the record.
    // ExampleShow is registered, but it is not the class asked for. In the "previous" case the key
    // is present without a usable child, so initWithCoder itself gives up.
    const std::string cases[] = {
        "",
        "not an archive",
        valid.substr(0, valid.size() / 2),
        "[1, 2]",
        R"({"$archiver": "SomeOtherArchiver", "$version": 1, "$root": {"$class": "ExampleEpisode", "$values": {}}})",
        R"({"$archiver": "QuillmereKeyedArchiver", "$version": 2, "$root": {"$class": "ExampleEpisode", "$values": {}}})",
        R"({"$archiver": "QuillmereKeyedArchiver", "$version": "1", "$root": {"$class": "ExampleEpisode", "$values": {}}})",
        R"({"$archiver": "QuillmereKeyedArchiver", "$version": 1})",
        R"({"$archiver": "QuillmereKeyedArchiver", "$version": 1, "$root": {"$class": "UnregisteredClass", "$values": {}}})",
        R"({"$archiver": "QuillmereKeyedArchiver", "$version": 1, "$root": {"$class": "ExampleShow", "$values": {"name": "x", "episodes": []}}})",
        R"({"$archiver": "QuillmereKeyedArchiver", "$version": 1, "$root": {"$class": 5, "$values": {}}})",
        R"({"$archiver": "QuillmereKeyedArchiver", "$version": 1, "$root": {"$class": "ExampleEpisode", "$values": []}})",
        R"({"$archiver": "QuillmereKeyedArchiver", "$version": 1, "$root": {"$class": "ExampleEpisode", "$values": {"previous": "not an object"}}})",
        "\xFF\xFE garbage",
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c);
        // Refusal means an empty result. An exception from the unarchiver would fail the test.
        EXPECT_FALSE(fnd::KeyedUnarchiver::unarchivedObjectOfClass<Episode>(bytes(c)));
        EXPECT_FALSE(fnd::KeyedUnarchiver::unarchivedArrayOfObjectsOfClass<Episode>(bytes(c)));
    }

    // One unusable entry spoils the whole array.
    auto mixed = R"({"$archiver": "QuillmereKeyedArchiver", "$version": 1, "$root": [
        {"$class": "ExampleEpisode", "$values": {}}, {"$class": "ExampleShow", "$values": {"name": "x", "episodes": []}}]})";
    // The first entry would be readable by itself; the second is a registered class, but not an
    // Episode.
    EXPECT_FALSE(fnd::KeyedUnarchiver::unarchivedArrayOfObjectsOfClass<Episode>(bytes(mixed)));
}

TEST_F(KeyedArchiveTest, NestingTooDeepIsRefusedRatherThanExhaustingTheStack)
{
    std::string text = R"({"$archiver": "QuillmereKeyedArchiver", "$version": 1, "$root": )";
    // Deep enough that decoding with one level of recursion per child would risk running out of
    // stack.
    const int depth = 100000;
    for (int i = 0; i < depth; ++i)
        text += R"({"$class": "ExampleEpisode", "$values": {"previous": )";
    text += R"({"$class": "ExampleEpisode", "$values": {}})";
    // Each level opened two braces, one for the record and one for its "$values", so each needs
    // two to close. The text is therefore well-formed JSON, and only its depth can be the reason
    // for refusal.
    for (int i = 0; i < depth; ++i)
        text += "}}";
    text += "}";
    EXPECT_FALSE(fnd::KeyedUnarchiver::unarchivedObjectOfClass<Episode>(bytes(text)));
}

TEST_F(KeyedArchiveTest, NumbersConvertAmongIntegerRealAndBooleanButNothingElseDoes)
{
    // Stores one value under four keys that are read as integer, real, boolean and text, so each
    // case shows four conversions at once. Going through dump() makes the value pass through real
    // archive text.
    auto decode = [&](const nlohmann::json& value) {
        nlohmann::json archive { { "$archiver", "QuillmereKeyedArchiver" }, { "$version", 1 },
            { "$root", { { "$class", "ExampleEpisode" }, { "$values", { { "number", value }, { "rating", value }, { "watched", value }, { "title", value } } } } } };
        auto text = archive.dump();
        return fnd::KeyedUnarchiver::unarchivedObjectOfClass<Episode>(bytes(text));
    };
    struct Case {
        const char* name;
        nlohmann::json value;
        std::optional<int64_t> number;
        std::optional<double> rating;
        std::optional<bool> watched;
        std::optional<std::string> title;
    };
    // Reals lose their fraction towards zero, so -2.75 gives -2. A number that does not fit
    // int64_t, such as 1e30, gives no integer instead of a clamped one, yet still reads as a real
    // and as true. The text "12" is not parsed as a number, and null gives nothing for any of the
    // four.
    const Case cases[] = {
        { "integer", 7, 7, 7.0, true, std::nullopt },
        { "zero", 0, 0, 0.0, false, std::nullopt },
        { "real", -2.75, -2, -2.75, true, std::nullopt },
        { "boolean", true, 1, 1.0, true, std::nullopt },
        { "real out of integer range", 1e30, std::nullopt, 1e30, true, std::nullopt },
        { "unsigned out of range", 18446744073709551615ULL, std::nullopt, 18446744073709551615.0, true, std::nullopt },
        { "text", "12", std::nullopt, std::nullopt, std::nullopt, "12" },
        { "null", nullptr, std::nullopt, std::nullopt, std::nullopt, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto episode = decode(c.value);
        // The record itself must decode even when none of its fields could be converted.
        ASSERT_TRUE(episode);
        EXPECT_EQ(episode->number, c.number);
        EXPECT_EQ(episode->rating, c.rating);
        EXPECT_EQ(episode->watched, c.watched);
        EXPECT_EQ(episode->title, c.title);
        EXPECT_FALSE(episode->thumbnail);
    }
}

} // namespace
