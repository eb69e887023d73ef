/*
 * Pins down how field values are kept within size limits. Identifiers are recognised by their
 * field name and reported when overlong, while other text is shortened with a closing mark. The
 * last test applies both limits through a nested JSON value.
 */
#include "platform/foundation/FieldBounds.h"

#include <gtest/gtest.h>

#include <string>

TEST(FieldBoundsTest, IdentifiersOfAnyNameAreBoundAndTheOverlongOneIsNamed)
{
    for (const char* name : { "id", "@id", "_id", "uuid", "ID", "custom_id", "video_id", "partner_api_id", "videoId", "GUID", "cid", "fwid", "@tmsid" })
        EXPECT_TRUE(fnd::isIdentifierName(name)) << name;
    // The ending alone does not decide: "valid" and "paid" are refused although "cid" and "fwid"
    // count.
    for (const char* name : { "title", "valid", "paid", "idle", "identity", "api_request", "" })
        EXPECT_FALSE(fnd::isIdentifierName(name)) << name;

    const std::string longest(fnd::kMaximumIdentifierLength, 'i');
    const std::string tooLong(8 << 20, 'i');
    // Nothing is reported here: the identifier is exactly at the limit, which is still allowed,
    // the long text is no identifier, and a number has no length to check.
    EXPECT_FALSE(fnd::oversizedIdentifier({ { "@id", longest }, { "title", tooLong }, { "custom_id", 12 } }));
    // An object inside is read as an item of its own, with its own check.
    EXPECT_FALSE(fnd::oversizedIdentifier({ { "id", "a" }, { "show", { { "@id", tooLong } } } }));
    // A bare string has no field name, so it cannot count as an identifier.
    EXPECT_FALSE(fnd::oversizedIdentifier(tooLong));
    EXPECT_EQ(fnd::oversizedIdentifier({ { "name", "x" }, { "@id", tooLong } }),
        "its \"@id\" has 8388608 bytes, more than the 1024 an identifier may have");
}

TEST(FieldBoundsTest, ATextIsCutAtACharacterWithAMarkWithinItsBound)
{
    EXPECT_EQ(fnd::boundedText("short", 5), "short");
    // The mark itself takes three bytes, so a bound of 6 leaves room for "abc".
    EXPECT_EQ(fnd::boundedText("abcdefgh", 6), "abc\xE2\x80\xA6");
    // "é" is two bytes: the cut never parts them.
    EXPECT_EQ(fnd::boundedText("ab\xC3\xA9\xC3\xA9xyz", 6), "ab\xE2\x80\xA6");
    // Seven less the mark leaves four bytes, enough for "ab" and one whole "é". With 6 only three
    // were left, which would have split it.
    EXPECT_EQ(fnd::boundedText("ab\xC3\xA9\xC3\xA9xyz", 7), "ab\xC3\xA9\xE2\x80\xA6");
    // Two bytes cannot hold even the mark, so nothing remains.
    EXPECT_EQ(fnd::boundedText("abcdef", 2), "");

    const std::string huge(8 << 20, 'x');
    const nlohmann::json value = { { "video_id", huge }, { "api_request", huge }, { "count", 3 },
        { "inner", { { "show_id", huge }, { "list", { huge } } } } };
    const auto bounded = fnd::boundedFieldValue("", value);
    EXPECT_EQ(bounded["video_id"].get<std::string>().size(), fnd::kMaximumIdentifierLength);
    EXPECT_EQ(bounded["api_request"].get<std::string>().size(), fnd::kMaximumReportedTextLength);
    EXPECT_EQ(bounded["count"], 3);
    // The limit follows the innermost field name at each level, and entries of "list" get the text
    // limit.
    EXPECT_EQ(bounded["inner"]["show_id"].get<std::string>().size(), fnd::kMaximumIdentifierLength);
    EXPECT_EQ(bounded["inner"]["list"][0].get<std::string>().size(), fnd::kMaximumReportedTextLength);
    EXPECT_EQ(fnd::boundedFieldValue("video_id", "abc"), "abc");
}
