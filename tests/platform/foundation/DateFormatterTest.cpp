/*
 * Checks date formatting and parsing, time zone lookup and day counting against fixed instants in
 * seconds since 1970. Many cases sit around New York's change to daylight saving on 12 March 2017,
 * where a wrong offset shows as an hour's error. The table tests build their formatters through
 * formatter(), which sets the zone explicitly so that the machine's own zone has no effect. Two
 * tests change the process-wide default zone and clear it again with std::nullopt, because later
 * tests read it.
 */
#include "platform/foundation/Calendar.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/TimeZone.h"

#include <gtest/gtest.h>

namespace {

fnd::TimeZone newYork() { return *fnd::TimeZone::timeZoneWithName("America/New_York"); }

// The zone must be a name that timeZoneWithName knows, because the result is dereferenced without
// a check.
fnd::DateFormatter formatter(std::string pattern, std::string zone = "America/New_York")
{
    fnd::DateFormatter f(std::move(pattern));
    f.setTimeZone(*fnd::TimeZone::timeZoneWithName(zone));
    return f;
}

fnd::Date at(double secondsSince1970) { return fnd::Date::dateWithTimeIntervalSince1970(secondsSince1970); }

// This is 19:30:00 UTC; five hours less gives 14:30 in New York.
constexpr double kFriday10March2017_1430EST = 1489174200;
constexpr double kLastSecondOfEST = 1489301999; // 2017-03-12 01:59:59 EST; the next second is 03:00:00 EDT
// In UTC this is already 01:05:09 on 5 July, so ignoring the zone would give the wrong day as well
// as the wrong hour.
constexpr double kIndependenceDayEvening = 1499216709; // 2017-07-04 21:05:09 EDT

} // namespace

TEST(DateFormatterTest, FormatsTheApplicationsPatternsInAFixedZone)
{
    struct Case {
        const char* pattern;
        double date;
        const char* expected;
    };
    // HH counts 24 hours and hh counts 12, so the same evening prints as 21 or 09. YY is the
    // week-based year in Unicode patterns: it agrees with the calendar year in March but can
    // differ around New Year. The added 0.25 is exact in a double and prints as .250.
    const Case cases[] = {
        { "yyyyMMdd", kFriday10March2017_1430EST, "20170310" },
        { "EE, d LLL yyyy HH:mm:ss Z", kFriday10March2017_1430EST, "Fri, 10 Mar 2017 14:30:00 -0500" },
        { "EE, d LLL yyyy HH:mm:ss Z", kIndependenceDayEvening, "Tue, 4 Jul 2017 21:05:09 -0400" },
        { "yyyy-MM-dd'T'HH:mm:ss.SSSZ", kFriday10March2017_1430EST + 0.25, "2017-03-10T14:30:00.250-0500" },
        { "h:mma", kFriday10March2017_1430EST, "2:30PM" },
        { "h:mma", kIndependenceDayEvening, "9:05PM" },
        { "yyyy-MM-dd HH:mm:ss", kIndependenceDayEvening, "2017-07-04 21:05:09" },
        { "yyyy-MM-dd hh:mm:ss", kIndependenceDayEvening, "2017-07-04 09:05:09" },
        { "MM/dd/YY", kFriday10March2017_1430EST, "03/10/17" },
        { "zzz", kFriday10March2017_1430EST, "EST" },
        // The daylight-saving change: the clock jumps from 01:59:59 EST to 03:00:00 EDT.
        { "yyyy-MM-dd HH:mm:ss zzz", kLastSecondOfEST, "2017-03-12 01:59:59 EST" },
        { "yyyy-MM-dd HH:mm:ss zzz", kLastSecondOfEST + 1, "2017-03-12 03:00:00 EDT" },
        { "yyyy-MM-dd'T'HH:mm:ss.SSSZ", kLastSecondOfEST + 1, "2017-03-12T03:00:00.000-0400" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(formatter(c.pattern).stringFromDate(at(c.date)), c.expected);
    }
}

TEST(DateFormatterTest, ParsesTheApplicationsPatterns)
{
    struct Case {
        const char* pattern;
        const char* text;
        double expected;
    };
    // An offset in the text wins over the formatter's zone: 14:30 -0500 and 19:30 +0000 are the
    // same instant, and Z also takes the form -05:00. For the pattern without a date, 1 January
    // 2000 begins at 946684800 UTC; 9:30PM EST is 26.5 hours later, and 946684800 + 95400 =
    // 946780200.
    const Case cases[] = {
        { "EE, d LLL yyyy HH:mm:ss Z", "Fri, 10 Mar 2017 14:30:00 -0500", kFriday10March2017_1430EST },
        { "EE, d LLL yyyy HH:mm:ss Z", "Fri, 10 Mar 2017 19:30:00 +0000", kFriday10March2017_1430EST },
        { "yyyy-MM-dd'T'HH:mm:ss.SSSZ", "2017-03-10T19:30:00.250+0000", kFriday10March2017_1430EST + 0.25 },
        { "yyyy-MM-dd'T'HH:mm:ss.SSSZ", "2017-03-10T14:30:00.000-05:00", kFriday10March2017_1430EST },
        { "yyyy-MM-dd HH:mm:ss", "2017-07-04 21:05:09", kIndependenceDayEvening }, // zone of the formatter
        { "yyyyMMdd", "20170312", 1489294800 }, // midnight EST
        // Local times either side of the spring-forward gap take the offset in force then.
        { "yyyy-MM-dd HH:mm:ss", "2017-03-12 01:59:59", kLastSecondOfEST },
        { "yyyy-MM-dd HH:mm:ss", "2017-03-12 03:00:00", kLastSecondOfEST + 1 },
        // No date in the pattern: 1 January 2000.
        { "h:mma", "9:30PM", 946780200 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.text);
        auto date = formatter(c.pattern).dateFromString(c.text);
        // An ASSERT, because the next line dereferences the date; a failure here also skips the
        // remaining cases.
        ASSERT_TRUE(date);
        EXPECT_DOUBLE_EQ(date->timeIntervalSince1970(), c.expected);
    }
}

TEST(DateFormatterTest, TextThatDoesNotMatchThePatternAnswersNothing)
{
    struct Case {
        const char* pattern;
        const char* text;
    };
    // The pattern must cover the whole text, so a missing zone, a missing AM/PM or trailing words
    // all fail. Fields out of range are refused, not carried over: 30 February does not become 2
    // March. The bytes \xff\xfe are not valid UTF-8 and must also give nothing.
    const Case cases[] = {
        { "EE, d LLL yyyy HH:mm:ss Z", "" },
        { "EE, d LLL yyyy HH:mm:ss Z", "2017-03-10T14:30:00.000-0500" },
        { "EE, d LLL yyyy HH:mm:ss Z", "Fri, 10 Mar 2017 14:30:00" }, // no zone
        { "EE, d LLL yyyy HH:mm:ss Z", "Fri, 10 Mar 2017 14:30:00 -0500 trailing" },
        { "yyyy-MM-dd'T'HH:mm:ss.SSSZ", "2017-03-10" },
        { "yyyy-MM-dd'T'HH:mm:ss.SSSZ", "2017-13-10T14:30:00.000-0500" }, // month 13
        { "yyyy-MM-dd HH:mm:ss", "2017-02-30 10:00:00" }, // no 30 February
        { "yyyy-MM-dd HH:mm:ss", "2017-03-10 25:00:00" },
        { "yyyyMMdd", "not a date" },
        { "yyyyMMdd", "\xff\xfe" },
        { "h:mma", "9:30" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.text);
        EXPECT_FALSE(formatter(c.pattern).dateFromString(c.text));
    }
}

TEST(DateFormatterTest, FormattedTextParsesBackToTheSameInstantInEveryZone)
{
    const char* zones[] = { "America/New_York", "UTC", "Asia/Kolkata", "Australia/Lord_Howe" };
    // The fractions are exact in binary and fit the three digits of SSS, so nothing is lost in the
    // text. The repeated 01:30 in November is told apart by the offset in the text, -0400 for the
    // first one. The last date is before 1970: in UTC it is 30 December 1969 23:59:59.500, so its
    // fraction must be counted up from the second below.
    const double dates[] = { kFriday10March2017_1430EST + 0.125, kLastSecondOfEST, kLastSecondOfEST + 1,
        1509859800 /* 2017-11-05 01:30 EDT, before the hour repeats */, 0, -86400.5 };
    for (const char* zone : zones) {
        auto f = formatter("yyyy-MM-dd'T'HH:mm:ss.SSSZ", zone);
        for (double date : dates) {
            SCOPED_TRACE(std::string(zone) + " " + std::to_string(date));
            auto text = f.stringFromDate(at(date));
            auto back = f.dateFromString(text);
            ASSERT_TRUE(back) << text;
            EXPECT_DOUBLE_EQ(back->timeIntervalSince1970(), date) << text;
        }
    }
}

TEST(DateFormatterTest, UsesThePOSIXLocaleAndTheDefaultZoneUnlessToldOtherwise)
{
    fnd::TimeZone::setDefaultTimeZone(fnd::TimeZone::timeZoneWithName("Asia/Tokyo"));
    fnd::DateFormatter f("EE d LLLL yyyy HH:mm");
    // Cleared before the formatter is used: f still answers Asia/Tokyo below, so it took the
    // default zone when it was constructed. There 19:30 UTC on Friday is 04:30 on Saturday.
    fnd::TimeZone::setDefaultTimeZone(std::nullopt);
    EXPECT_EQ(f.localeIdentifier(), "en_US_POSIX");
    EXPECT_EQ(f.timeZone().name(), "Asia/Tokyo");
    EXPECT_EQ(f.stringFromDate(at(kFriday10March2017_1430EST)), "Sat 11 March 2017 04:30");
    // The pattern is not set again, so a change of locale alone must reach the next formatting.
    f.setLocaleIdentifier("fr_FR");
    EXPECT_EQ(f.stringFromDate(at(kFriday10March2017_1430EST)), "sam. 11 mars 2017 04:30");
    f.setDateFormat("GGGG yyyy"); // always the Gregorian calendar, whatever the locale
    // The identifier asks for the Japanese calendar, in which 2017 would be Heisei 29; only its
    // language may show in the result.
    f.setLocaleIdentifier("ja_JP@calendar=japanese");
    EXPECT_EQ(f.stringFromDate(at(kFriday10March2017_1430EST)), "西暦 2017");
}

TEST(TimeZoneTest, FindsZonesByNameAndByAbbreviation)
{
    EXPECT_EQ(fnd::TimeZone::timeZoneWithName("UTC")->name(), "UTC");
    EXPECT_EQ(fnd::TimeZone::timeZoneWithName("GMT")->secondsFromGMTForDate(at(0)), 0);
    // An unknown or empty name gives nothing; it does not fall back to a zone such as GMT.
    EXPECT_FALSE(fnd::TimeZone::timeZoneWithName("Mars/Olympus_Mons"));
    EXPECT_FALSE(fnd::TimeZone::timeZoneWithName(""));
    EXPECT_FALSE(fnd::TimeZone::timeZoneWithAbbreviation("XYZ"));

    // "EST" is New York with its daylight-saving rules, as the platform maps it.
    auto est = fnd::TimeZone::timeZoneWithAbbreviation("EST");
    ASSERT_TRUE(est);
    EXPECT_EQ(est->name(), "America/New_York");
    EXPECT_EQ(est->secondsFromGMTForDate(at(kFriday10March2017_1430EST)), -5 * 3600);
    EXPECT_EQ(est->secondsFromGMTForDate(at(kIndependenceDayEvening)), -4 * 3600);
    EXPECT_EQ(est->abbreviationForDate(at(kIndependenceDayEvening)), "EDT");
    EXPECT_TRUE(est->isDaylightSavingTimeForDate(at(kLastSecondOfEST + 1)));
    EXPECT_FALSE(est->isDaylightSavingTimeForDate(at(kLastSecondOfEST)));
    EXPECT_EQ(fnd::TimeZone::timeZoneWithAbbreviation("PST")->name(), "America/Los_Angeles");
    EXPECT_EQ(fnd::TimeZone::timeZoneWithAbbreviation("PST")->abbreviationForDate(at(kFriday10March2017_1430EST)), "PST");

    auto plusFiveThirty = fnd::TimeZone::timeZoneForSecondsFromGMT(5 * 3600 + 1800);
    ASSERT_TRUE(plusFiveThirty);
    EXPECT_EQ(plusFiveThirty->secondsFromGMTForDate(at(0)), 19800);
    // Offsets have a limit; this shows only that 19 hours lies beyond it.
    EXPECT_FALSE(fnd::TimeZone::timeZoneForSecondsFromGMT(19 * 3600));
}

TEST(TimeZoneTest, TheDefaultZoneIsTheSystemZoneUntilSet)
{
    // Holds only while no earlier test of the process has left a default zone set.
    EXPECT_EQ(fnd::TimeZone::defaultTimeZone(), fnd::TimeZone::systemTimeZone());
    fnd::TimeZone::setDefaultTimeZone(newYork());
    EXPECT_EQ(fnd::TimeZone::defaultTimeZone(), newYork());
    // A Calendar made without a zone takes the default one.
    EXPECT_EQ(fnd::Calendar().timeZone(), newYork());
    fnd::TimeZone::setDefaultTimeZone(std::nullopt);
    EXPECT_EQ(fnd::TimeZone::defaultTimeZone(), fnd::TimeZone::systemTimeZone());
}

TEST(CalendarTest, CountsWholeDaysThatHavePassed)
{
    fnd::testing::ManualRunLoop loop; // now: 2026-01-15 12:00 UTC
    fnd::Calendar calendar(*fnd::TimeZone::timeZoneWithName("UTC"));
    auto now = fnd::Date::now();
    struct Case {
        double hoursAhead;
        long days;
    };
    // Part days are dropped towards zero in both directions: 36 hours is 1 day and -36 hours is
    // -1, where rounding down would give -2.
    const Case cases[] = {
        { 0, 0 }, { 11.9, 0 }, { 23.99, 0 }, { 24, 1 }, { 36, 1 }, { 5 * 24 + 1, 5 },
        { -1, 0 }, { -24, -1 }, { -36, -1 }, { -49, -2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hoursAhead);
        EXPECT_EQ(calendar.daysFromDateToDate(now, now.dateByAddingTimeInterval(c.hoursAhead * 3600)), c.days);
    }
}

TEST(CalendarTest, ADayAcrossADaylightSavingChangeIsACalendarDay)
{
    fnd::Calendar calendar(newYork());
    auto saturdayNoon = at(1489251600); // 2017-03-11 12:00 EST
    auto sundayNoon = at(1489334400); // 2017-03-12 12:00 EDT: only 23 hours later
    EXPECT_DOUBLE_EQ(sundayNoon.timeIntervalSinceDate(saturdayNoon), 23 * 3600);
    // Only 82800 seconds have passed, so dividing by 86400 would give 0. What counts is reaching
    // the same local time on the next date; one second before noon is still 0.
    EXPECT_EQ(calendar.daysFromDateToDate(saturdayNoon, sundayNoon), 1);
    EXPECT_EQ(calendar.daysFromDateToDate(saturdayNoon, sundayNoon.dateByAddingTimeInterval(-1)), 0);
    EXPECT_EQ(calendar.daysFromDateToDate(sundayNoon, saturdayNoon), -1);
}

TEST(CalendarTest, CalendarDaysCountMidnightsBetweenTheDates)
{
    fnd::Calendar calendar(newYork());
    auto saturdayLate = at(1489291200); // 2017-03-11 23:00 EST
    auto sundayEarly = at(1489298400); // 2017-03-12 01:00 EST
    // The dates are two hours apart, so no whole day has passed, but one midnight lies between
    // them.
    EXPECT_EQ(calendar.daysFromDateToDate(saturdayLate, sundayEarly), 0);
    EXPECT_EQ(calendar.calendarDaysFromDateToDate(saturdayLate, sundayEarly), 1);
    EXPECT_EQ(calendar.calendarDaysFromDateToDate(sundayEarly, saturdayLate), -1);
    EXPECT_EQ(calendar.startOfDayForDate(sundayEarly), at(1489294800)); // 2017-03-12 00:00 EST
    // Noon is only 11 hours after this midnight, because the clock skipped an hour; taking 12
    // hours off would land on the day before.
    EXPECT_EQ(calendar.startOfDayForDate(at(1489334400)), at(1489294800)); // noon EDT, same day
}
