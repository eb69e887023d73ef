/*
 * Checks how image URLs get their resize and output-quality tags. The tests build URLs from
 * literals, pass them through the free functions and compare the resulting text. The quality value
 * depends on a process-wide Wi-Fi callback, so the fixture removes it around each test and a test
 * that needs a connection installs its own.
 */
#include "util/CRVNAkamai.h"

#include <gtest/gtest.h>

namespace {

fnd::URL url(const char* text)
{
    // The parse result is dereferenced unchecked, so the text must be a valid URL.
    return *fnd::URL::parse(text);
}

std::string text(const std::optional<fnd::URL>& url)
{
    // A missing URL becomes readable text, so a failed expectation prints it instead of
    // dereferencing an empty optional.
    return url ? url->absoluteString() : "(none)";
}

class CRVNAkamaiTest : public ::testing::Test {
protected:
    // No Wi-Fi test from an earlier test of the process (the reachability manager installs one).
    void SetUp() override { setAkamaiReachableViaWiFiTest(nullptr); }
    // The callback outlives the test that set it unless it is removed here.
    void TearDown() override { setAkamaiReachableViaWiFiTest(nullptr); }
};

} // namespace

TEST_F(CRVNAkamaiTest, SeparatorIsAQuestionMarkOrAnAmpersandAfterAnExistingQuery)
{
    EXPECT_EQ(text(addAkamaiURLSeparatorAndDelimiterIfNeeded(url("https://img.example.com/a.jpg"))), "https://img.example.com/a.jpg?");
    EXPECT_EQ(text(addAkamaiURLSeparatorAndDelimiterIfNeeded(url("https://img.example.com/a.jpg?v=2"))), "https://img.example.com/a.jpg?v=2&");
}

TEST_F(CRVNAkamaiTest, SizeTagWritesWholePixelsOrAStar)
{
    // Fractions are cut off, not rounded: 640.9 gives 640px. A value beyond the int range is held
    // at 2147483647, because converting such a double directly to int is undefined.
    struct Case {
        std::optional<double> width;
        std::optional<double> height;
        const char* expected;
    } cases[] = {
        { 640, std::nullopt, "640px:*" },
        { 640.9, 360.2, "640px:360px" },
        { std::nullopt, 360, "*:360px" },
        { std::nullopt, std::nullopt, "*:*" },
        { 1e12, std::nullopt, "2147483647px:*" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(valueForAkamaiSizeTagWithWidth(c.width, c.height), c.expected);
    }
    EXPECT_EQ(stringByAppendingAkamaiPixelValueForNumber("w=", 12.5), "w=12px");
    EXPECT_EQ(stringByAppendingAkamaiPixelValueForNumber("w=", std::nullopt), "w=*");
}

TEST_F(CRVNAkamaiTest, TagsFollowTheQueryAndTheConnection)
{
    struct Case {
        const char* url;
        bool onWiFi;
        const char* expected;
    } cases[] = {
        { "https://img.example.com/a.jpg", true, "https://img.example.com/a.jpg?resize=640px:*&output-quality=90" },
        { "https://img.example.com/a.jpg", false, "https://img.example.com/a.jpg?resize=640px:*&output-quality=70" },
        { "https://img.example.com/a.jpg?v=2", true, "https://img.example.com/a.jpg?v=2&resize=640px:*&output-quality=90" },
        { "https://img.example.com/a.jpg?v=2", false, "https://img.example.com/a.jpg?v=2&resize=640px:*&output-quality=70" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.url) + (c.onWiFi ? " on Wi-Fi" : " on cellular"));
        // The flag is copied into the callback, which therefore keeps no reference to the loop's
        // row.
        setAkamaiReachableViaWiFiTest([onWiFi = c.onWiFi] { return onWiFi; });
        // The size tag goes on first, so the quality tag always meets an existing query and joins
        // with "&", even where the URL started without one and the size tag had to add the "?".
        auto sized = URLWithAppendedAkamaiSizeTagWithWidth(url(c.url), 640, std::nullopt);
        ASSERT_TRUE(sized);
        EXPECT_EQ(text(URLWithAppendedAkamaiQualityTag(*sized)), c.expected);
    }
}

TEST_F(CRVNAkamaiTest, WithoutAWiFiTestTheConnectionCountsAsCellular)
{
    EXPECT_EQ(text(URLWithAppendedAkamaiQualityTag(url("https://img.example.com/a.jpg"))), "https://img.example.com/a.jpg?output-quality=70");
}
