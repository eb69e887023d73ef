/*
 * Checks the parsing of two server date formats and the expiry lines made from such dates. Parsing
 * must give the same instant whatever the machine's locale, calendar or zone. The expiry tests
 * stop the clock at a chosen moment, write server dates at offsets from it and compare the
 * resulting lines and day counts. The fixture fixes the default time zone, which the wall-clock
 * text in the expiry test depends on.
 */
#include "util/CRVNDateUtil.h"

#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/TimeZone.h"

#include <gtest/gtest.h>

#include <unicode/uloc.h>

namespace {

// 17235 days of 86400 seconds since 1970, plus 70200 seconds for 19:30.
constexpr double kFriday10March2017_1930UTC = 1489174200;

class CRVNDateUtilTest : public ::testing::Test {
protected:
    void SetUp() override { fnd::TimeZone::setDefaultTimeZone(fnd::TimeZone::timeZoneWithName("America/New_York")); }
    void TearDown() override { fnd::TimeZone::setDefaultTimeZone(std::nullopt); }

    fnd::testing::ManualRunLoop loop;
};

TEST_F(CRVNDateUtilTest, BothParsersReadTheirPatternAndNothingElse)
{
    const auto expected = fnd::Date::dateWithTimeIntervalSince1970(kFriday10March2017_1930UTC);
    EXPECT_EQ(dateValue("Fri, 10 Mar 2017 14:30:00 -0500"), expected);
    // 14:30 at five hours behind UTC and 19:30 at UTC are the same instant, so the offset in the
    // text has to be applied.
    EXPECT_EQ(dateValue("Fri, 10 Mar 2017 19:30:00 +0000"), expected);
    EXPECT_EQ(cmsDateValue("2017-03-10T14:30:00.000-0500"), expected);
    // Milliseconds are kept; 0.25 is exact in binary, so the dates can be compared for equality.
    EXPECT_EQ(cmsDateValue("2017-03-10T19:30:00.250+0000"), expected.dateByAddingTimeInterval(0.25));

    // Each parser must refuse the other's format, a date without its time, and trailing text after
    // a complete match.
    for (const char* text : { "", "2017-03-10T14:30:00.000-0500", "Fri, 10 Mar 2017", "Fri, 10 Mar 2017 14:30:00 -0500 and more" }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(dateValue(text), std::nullopt);
    }
    for (const char* text : { "", "Fri, 10 Mar 2017 14:30:00 -0500", "2017-03-10T14:30:00-0500", "2017-03-10" }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(cmsDateValue(text), std::nullopt);
    }
}

TEST_F(CRVNDateUtilTest, ParsingIgnoresTheMachinesLocaleAndCalendar)
{
    // A Thai default locale counts years in the Buddhist era, a German one names days and months in
    // German; the servers' dates are neither.
    for (const char* locale : { "th_TH@calendar=buddhist", "de_DE", "ar_EG" }) {
        SCOPED_TRACE(locale);
        UErrorCode status = U_ZERO_ERROR;
        uloc_setDefault(locale, &status);
        ASSERT_TRUE(U_SUCCESS(status));
        EXPECT_EQ(dateValue("Fri, 10 Mar 2017 14:30:00 -0500"), fnd::Date::dateWithTimeIntervalSince1970(kFriday10March2017_1930UTC));
        EXPECT_EQ(cmsDateValue("2017-03-10T14:30:00.000-0500"), fnd::Date::dateWithTimeIntervalSince1970(kFriday10March2017_1930UTC));
    }
}

TEST_F(CRVNDateUtilTest, ExpiryLinesCountWholeDaysFromNow)
{
    // Sunday 13 December 2026, 12:00 in New York: no daylight-saving change in the days around it.
    const auto now = *fnd::DateFormatter("yyyy-MM-dd HH:mm").dateFromString("2026-12-13 12:00");
    // The code under test reads the current time itself, so the loop's clock is set to the same
    // instant the offsets are counted from.
    loop.clock().setWallNow(now.wallTime());
    fnd::DateFormatter server("yyyy-MM-dd'T'HH:mm:ss.SSSZ");
    // Writes the format cmsDateValue() reads, offset included, so the cases pass through parsing
    // as real server text does.
    auto inHours = [&](double hours) { return server.stringFromDate(now.dateByAddingTimeInterval(hours * 3600)); };

    struct Case {
        double hours;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        { 0.5, "EXPIRES TODAY" },
        { 13, "EXPIRES TODAY" }, // past midnight, yet less than a whole day
        { 23.99, "EXPIRES TODAY" },
        { 24, "EXPIRES TOMORROW" },
        { 36, "EXPIRES TOMORROW" },
        { 47.99, "EXPIRES TOMORROW" },
        { 48, "EXPIRES IN 2 DAYS" },
        { 5 * 24 + 1, "EXPIRES IN 5 DAYS" },
        { 400 * 24, "EXPIRES IN 400 DAYS" },
        // A date that has passed has no line, also within its last day.
        { -1, std::nullopt },
        { -36, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hours);
        EXPECT_EQ(expirationString(inHours(c.hours)), c.expected);
    }
    EXPECT_EQ(expirationString("next Tuesday"), std::nullopt);
    EXPECT_EQ(expirationString(""), std::nullopt);

    EXPECT_EQ(calculateExpirationDateForDate(std::nullopt), -1);
    EXPECT_EQ(calculateExpirationDateForDate(now.dateByAddingTimeInterval(36 * 3600)), 1);
    // Day counts are cut towards zero: 36 hours ago is -1.5 days and gives -1, where rounding down
    // would give -2. By the same rule an hour ago counts as 0, like today, so the count alone
    // cannot tell that a date has passed. A missing date also gives -1.
    EXPECT_EQ(calculateExpirationDateForDate(now.dateByAddingTimeInterval(-36 * 3600)), -1);
    EXPECT_EQ(calculateExpirationDateForDate(now.dateByAddingTimeInterval(-72 * 3600 - 60)), -3);
}

} // namespace
