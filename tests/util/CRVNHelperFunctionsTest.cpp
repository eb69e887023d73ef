/*
 * Checks small helpers through tables of inputs and exact results: time strings, upper casing,
 * scroll direction, image side ratios and decimal rounding. The rounding tests go from the shared
 * utility's six-decimal rounding, through the settings it holds, to the static function that takes
 * a rounding behaviour directly. Edge inputs get as much room as ordinary ones: negative times,
 * broken UTF-8, zero sides, NaN and infinity.
 */
#include "util/CRVNFloatingPointUtil.h"
#include "util/CRVNHelperFunctions.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

TEST(CRVNHelperFunctionsTest, TimeStringsShowHoursOnlyFromAnHourOn)
{
    struct Case {
        int32_t seconds;
        const char* expected;
    };
    // Hours appear once the quotient by 3600 is not zero: 3599 gives "59:59" and 3600 gives
    // "1:00:00". Minutes and seconds are padded to two characters, hours are not. For -3661 the
    // quotients are -1, -1 and -1, and the sign already fills the second character, hence
    // "-1:-1:-1". INT32_MAX is 596523 hours with 847 seconds left, which is 14:07.
    const Case cases[] = {
        { 0, "00:00" },
        { 59, "00:59" },
        { 60, "01:00" },
        { 61, "01:01" },
        { 3599, "59:59" },
        { 3600, "1:00:00" },
        { 3661, "1:01:01" },
        { 36000, "10:00:00" },
        { 359999, "99:59:59" },
        // Negative times keep the sign in every field: the fields are truncated quotients.
        { -59, "00:-59" },
        { -61, "-1:-1" },
        { -3599, "-59:-59" },
        { -3600, "-1:00:00" },
        { -3661, "-1:-1:-1" },
        { INT32_MAX, "596523:14:07" },
        { INT32_MIN, "-596523:-14:-8" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(timeStringFromSeconds(c.seconds), c.expected);
    }
}

TEST(CRVNHelperFunctionsTest, UpperCasingFollowsUnicodeAndReplacesBrokenBytes)
{
    struct Case {
        std::string_view text, upper;
    };
    // The last two views are given explicit lengths, because a view made from a bare literal ends
    // at the first NUL and "x\0y" would shrink to "x". The results may differ in length from the
    // input: the sharp s becomes two letters, and the single byte 0xFF becomes U+FFFD, three bytes
    // in UTF-8.
    for (const auto& c : { Case { "", "" }, Case { "Harbour Lights s2", "HARBOUR LIGHTS S2" }, Case { "am\u00e9lie", "AM\u00c9LIE" },
             Case { "stra\u00dfe", "STRASSE" }, Case { "\u03bb\u03cc\u03b3\u03bf\u03c2", "\u039b\u038c\u0393\u039f\u03a3" },
             Case { std::string_view("a\xff b", 4), "A\uFFFD B" }, Case { std::string_view("x\0y", 3), std::string_view("X\0Y", 3) } }) {
        EXPECT_EQ(upperCased(c.text), c.upper) << c.text;
    }
}

TEST(CRVNHelperFunctionsTest, ScrollingTowardLargerOrEqualOffsetsIsDirectionTwo)
{
    // The first argument is the old offset and the second the new one, going by the results: 10 to
    // 10.5 gives 2, 10.5 to 10 gives 3. Equal offsets count as 2, so there is no separate answer
    // for standing still.
    EXPECT_EQ(scrollDirectionFromPositions(10, 10), 2);
    EXPECT_EQ(scrollDirectionFromPositions(10, 10.5), 2);
    EXPECT_EQ(scrollDirectionFromPositions(-5, 0), 2);
    EXPECT_EQ(scrollDirectionFromPositions(10.5, 10), 3);
    EXPECT_EQ(scrollDirectionFromPositions(0, -0.001), 3);
}

TEST(CRVNHelperFunctionsTest, RatiosFallBackWithoutAnImageOrForAZeroSide)
{
    auto wide = gfx::Image::imageWithColor(gfx::Color::black(), { 640, 360 });
    // A zero height makes width/height undefined, so that ratio falls back to the caller's value,
    // while height/width is an ordinary 0/640 = 0. The thin image is the mirror case. The fallback
    // thus depends on the divisor being zero, not on either side being zero.
    auto flat = gfx::Image::imageWithColor(gfx::Color::black(), { 640, 0 });
    auto thin = gfx::Image::imageWithColor(gfx::Color::black(), { 0, 360 });
    EXPECT_DOUBLE_EQ(widthToHeightRatio(wide, 1), 640.0 / 360.0);
    EXPECT_DOUBLE_EQ(heightToWidthRatio(wide, 1), 360.0 / 640.0);
    EXPECT_EQ(widthToHeightRatio(nullptr, 0.75), 0.75);
    EXPECT_EQ(heightToWidthRatio(nullptr, 0.75), 0.75);
    EXPECT_EQ(widthToHeightRatio(flat, 1.5), 1.5);
    EXPECT_EQ(heightToWidthRatio(flat, 1.5), 0.0);
    EXPECT_EQ(heightToWidthRatio(thin, 1.5), 1.5);
    EXPECT_EQ(widthToHeightRatio(thin, 1.5), 0.0);
}

TEST(CRVNFloatingPointUtilTest, NumbersAreRoundedDownAtTheSixthDecimalOfTheirShortestText)
{
    struct Case {
        double value;
        double expected;
    };
    // Rounding works on the shortest decimal text, not on the binary value. A double near 0.123456
    // need not equal it exactly, and flooring the raw value could lose a step in the last digit.
    // Values already within six decimals, such as 1.5 or 1e20, come back unchanged. For negative
    // values flooring grows the magnitude: -0.9999999 goes to -1.
    const Case cases[] = {
        { 0.1234567, 0.123456 },
        { 0.1 + 0.2, 0.3 }, // 0.30000000000000004 prints longer than six decimals
        { 123.456789999, 123.456789 },
        { 1.5, 1.5 },
        { 0.123456, 0.123456 },
        { 0.0000009, 0 },
        { 1e20, 1e20 },
        { 1.25e-300, 0 },
        { 0, 0 },
        // Round down is toward negative infinity.
        { -0.1234567, -0.123457 },
        { -0.0000001, -0.000001 },
        { -2.5, -2.5 },
        { 0.9999999, 0.999999 },
        { -0.9999999, -1 },
    };
    const auto& utility = CRVNFloatingPointUtil::sharedUtility();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(utility.normalizeByRoundingDownFloatingPoint(c.value), c.expected);
    }
    // NaN compares unequal to itself, so it cannot be a row of the table, which uses EXPECT_EQ.
    EXPECT_TRUE(std::isnan(utility.normalizeByRoundingDownFloatingPoint(std::nan(""))));
    EXPECT_EQ(utility.normalizeByRoundingDownFloatingPoint(-INFINITY), -INFINITY);
}

TEST(CRVNFloatingPointUtilTest, TheSharedBehavioursAreSixDigitRoundDownAndAnUnsetRoundUp)
{
    const auto& utility = CRVNFloatingPointUtil::sharedUtility();
    const auto& behavior = utility.sixDigitRoundDown();
    EXPECT_EQ(behavior.roundingMode, CRVNDecimalRoundingBehavior::Mode::Down);
    EXPECT_EQ(behavior.scale, 6);
    EXPECT_FALSE(behavior.raiseOnExactness);
    EXPECT_FALSE(behavior.raiseOnOverflow);
    EXPECT_FALSE(behavior.raiseOnUnderflow);
    EXPECT_TRUE(behavior.raiseOnDivideByZero);
    // Converts to false, which means that no round-up behaviour is set on the shared utility.
    EXPECT_FALSE(utility.roundUpToClosesInteger());
}

TEST(CRVNFloatingPointUtilTest, EachRoundingModeDecidesTheLastKeptDigit)
{
    using Mode = CRVNDecimalRoundingBehavior::Mode;
    struct Case {
        Mode mode;
        int scale;
        double value;
        double expected;
    };
    // The modes differ on halves and signs. Plain takes halves away from zero (-1.5 to -2), Down
    // goes to the lower number (-1.5 to -2), and Up goes to the higher one (-1.5 to -1). Bankers
    // sends an exact half to the even neighbour, 2.5 to 2 and 3.5 to 4, but 2.51 is no tie and
    // goes to 3. Up at scale 2 carries through the digits: 9.991 to 10.
    const Case cases[] = {
        { Mode::Plain, 0, 1.5, 2 },
        { Mode::Plain, 0, -1.5, -2 },
        { Mode::Plain, 1, 1.24, 1.2 },
        { Mode::Down, 0, 1.5, 1 },
        { Mode::Down, 0, -1.5, -2 },
        { Mode::Up, 0, 1.2, 2 },
        { Mode::Up, 0, -1.5, -1 },
        { Mode::Up, 2, 9.991, 10 },
        { Mode::Bankers, 0, 2.5, 2 },
        { Mode::Bankers, 0, 3.5, 4 },
        { Mode::Bankers, 0, 2.51, 3 },
        { Mode::Bankers, 0, -2.5, -2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.mode)) + " " + std::to_string(c.value));
        // A fresh behaviour for each row, so nothing set for one row carries into the next; the
        // raise flags keep their defaults.
        CRVNDecimalRoundingBehavior behavior;
        behavior.roundingMode = c.mode;
        behavior.scale = c.scale;
        EXPECT_EQ(CRVNFloatingPointUtil::roundingDecimal(c.value, behavior), c.expected);
    }
}

} // namespace
