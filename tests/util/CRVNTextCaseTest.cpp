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
