/*
 * Checks fnd::UUID from both ends: fresh identifiers are examined character by character as text,
 * and text is parsed back, with malformed input giving an empty result.
 */
#include "platform/foundation/UUID.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(UUIDTest, CreatesRandomVersion4IdentifiersInUpperCaseText)
{
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        std::string text = fnd::UUID::create().uuidString();
        SCOPED_TRACE(text);
        ASSERT_EQ(text.size(), 36u);
        for (size_t k = 0; k < text.size(); ++k) {
            if (k == 8 || k == 13 || k == 18 || k == 23)
                EXPECT_EQ(text[k], '-');
            else
                EXPECT_TRUE((text[k] >= '0' && text[k] <= '9') || (text[k] >= 'A' && text[k] <= 'F'));
        }
        EXPECT_EQ(text[14], '4'); // version
        // 8, 9, A and B are the hex digits whose top two bits are 10, from 1000 to 1011.
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos); // RFC 4122 variant
        seen.insert(text);
    }
    // The set merges equal texts, so one repeat would leave 99.
    EXPECT_EQ(seen.size(), 100u);
}

TEST(UUIDTest, ReadsItsTextBackInEitherCaseAndRefusesOtherTexts)
{
    auto uuid = fnd::UUID::create();
    EXPECT_EQ(fnd::UUID::fromString(uuid.uuidString()), uuid);

    auto lower = fnd::UUID::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(lower.has_value());
    EXPECT_EQ(lower->uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(lower->bytes()[0], 0xE6);

    // In order: empty, no hyphens, a digit short, a non-hex G, a plus where a hyphen belongs, a
    // digit too many.
    for (std::string_view bad : { "", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5", "E621E1F8-C36C-495A-93FC-0C247A3E6E5G",
             "E621E1F8+C36C-495A-93FC-0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F0" }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(fnd::UUID::fromString(bad).has_value());
    }
}
