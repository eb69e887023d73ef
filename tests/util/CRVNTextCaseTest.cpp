/*
 * Checks that upper- and lower-casing of UTF-8 text follow the full Unicode mappings, and that a
 * broken byte or an embedded zero does not cut the conversion short.
 */
#include "util/CRVNTextCase.h"

#include <gtest/gtest.h>

TEST(CRVNTextCaseTest, CasesByUnicodeRulesWhateverTheLocale)
{
    struct Case {
        std::string_view text, upper, lower;
    };
    constexpr Case cases[] = {
        { "", "", "" },
        { "Lantern Bay", "LANTERN BAY", "lantern bay" },
        { "Expand Shows 2", "EXPAND SHOWS 2", "expand shows 2" },
        { "Café Straße", "CAFÉ STRASSE", "café straße" }, // full mappings: one letter may become two
        { "istanbul", "ISTANBUL", "istanbul" }, // no Turkish dotted capital I
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(upperCasedString(c.text), c.upper);
        EXPECT_EQ(lowerCasedString(c.text), c.lower);
    }
}

TEST(CRVNTextCaseTest, UpperCasingCoversOtherScriptsAndReplacesBrokenBytes)
{
    struct Case {
        std::string_view text, upper;
    };
    // The explicit lengths count bytes: made from a plain pointer, the view of the last text would
    // end at its zero byte. The Greek word ends in a final sigma, which shares its capital with
    // the ordinary one.
    for (const auto& c : { Case { "am\u00e9lie", "AM\u00c9LIE" }, Case { "\u03bb\u03cc\u03b3\u03bf\u03c2", "\u039b\u038c\u0393\u039f\u03a3" },
             Case { std::string_view("a\xff b", 4), "A\uFFFD B" }, Case { std::string_view("x\0y", 3), std::string_view("X\0Y", 3) } }) {
        EXPECT_EQ(upperCasedString(c.text), c.upper) << c.text;
    }
}
