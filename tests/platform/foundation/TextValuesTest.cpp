#include "platform/foundation/TextValues.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

TEST(TextValuesTest, ReadsTheLeadingIntegerAndSaturates)
{
    struct Case {
        std::string_view text;
        long long expected;
    };
    constexpr Case cases[] = {
        { "42", 42 },
        { "  \t\n-17abc", -17 },
        { "+8", 8 },
        { "007", 7 },
        { "3.99", 3 },
        { "1e3", 1 },
        { "", 0 },
        { "abc", 0 },
        { "- 5", 0 }, // no blank between sign and digits
        { "--5", 0 },
        { "0x1F", 0 },
        { "9223372036854775807", LLONG_MAX },
        { "9223372036854775808", LLONG_MAX },
        { "-9223372036854775808", LLONG_MIN },
        { "-99999999999999999999999", LLONG_MIN },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fnd::longLongValue(c.text), c.expected);
        EXPECT_EQ(fnd::integerValue(c.text), static_cast<long>(c.expected));
    }
    EXPECT_EQ(fnd::intValue("2147483647"), INT_MAX);
    EXPECT_EQ(fnd::intValue("2147483648"), INT_MAX);
    EXPECT_EQ(fnd::intValue("-2147483648"), INT_MIN);
    EXPECT_EQ(fnd::intValue("-2147483649"), INT_MIN);
    EXPECT_EQ(fnd::intValue(" 600 seconds"), 600);
}

TEST(TextValuesTest, ReadsTheLeadingDecimalNumber)
{
    struct Case {
        std::string_view text;
        double expected;
    };
    constexpr Case cases[] = {
        { "3.25", 3.25 },
        { "  -0.5kg", -0.5 },
        { "+.5", 0.5 },
        { "5.", 5 },
        { "1e3", 1000 },
        { "2.5E-1x", 0.25 },
        { "7e", 7 }, // an exponent without digits ends the number
        { "7e+", 7 },
        { "12,5", 12 },
        { "", 0 },
        { ".", 0 },
        { "-", 0 },
        { "abc1", 0 },
        { "inf", 0 },
        { "nan", 0 },
        { "0x10", 0 },
        { "1e-400", 0 }, // underflow
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(fnd::doubleValue(c.text), c.expected);
        EXPECT_FLOAT_EQ(fnd::floatValue(c.text), static_cast<float>(c.expected));
    }
    EXPECT_EQ(fnd::doubleValue("1e400"), HUGE_VAL);
    EXPECT_EQ(fnd::doubleValue("-1e400"), -HUGE_VAL);
    EXPECT_EQ(fnd::floatValue("1e39"), HUGE_VALF);
    EXPECT_EQ(fnd::doubleValue("0.1"), 0.1); // correctly rounded
}

TEST(TextValuesTest, ReadsTruthFromTheFirstSignificantCharacter)
{
    constexpr std::string_view truths[] = { "YES", "yes", "Y", "true", "TRUE", "t", "1", "9", "  \n1", "+0001", "-5", "0009", "00y", "10" };
    for (auto text : truths) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(fnd::boolValue(text));
    }
    constexpr std::string_view falsehoods[] = { "NO", "no", "false", "0", "000", "-0", "0.5", "", "   ", "x", "+", "+-1", "on", " - 1" };
    for (auto text : falsehoods) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(fnd::boolValue(text));
    }
}
