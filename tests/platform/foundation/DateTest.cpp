/*
 * Checks fnd::Date's conversions between its two epochs, its link to the main loop's clock, and
 * its comparisons.
 */
#include "platform/foundation/Date.h"
#include "platform/foundation/ManualRunLoop.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(DateTest, ConvertsBetweenThe1970AndThe2001Epochs)
{
    auto reference = fnd::Date::dateWithTimeIntervalSinceReferenceDate(0);
    // The reference date is 2001-01-01 00:00 UTC, 11323 days after the 1970 epoch: 11323 * 86400 =
    // 978307200.
    EXPECT_DOUBLE_EQ(reference.timeIntervalSince1970(), 978307200.0);
    auto date = fnd::Date::dateWithTimeIntervalSince1970(1000.25);
    EXPECT_DOUBLE_EQ(date.timeIntervalSinceReferenceDate(), 1000.25 - 978307200.0);
    EXPECT_DOUBLE_EQ(fnd::Date().timeIntervalSince1970(), 0);
}

TEST(DateTest, NowIsTheMainLoopsCalendarTimeAndMovesWithTheManualClock)
{
    fnd::testing::ManualRunLoop loop;
    EXPECT_DOUBLE_EQ(fnd::Date::now().timeIntervalSince1970(), 1768478400.0); // the manual clock's start
    // Fixed when it is made, so after the clock moves 30 seconds, 60 of the 90 remain.
    auto later = fnd::Date::dateWithTimeIntervalSinceNow(90);
    loop.runFor(30s);
    EXPECT_DOUBLE_EQ(later.timeIntervalSinceNow(), 60);
    EXPECT_DOUBLE_EQ(fnd::Date::now().timeIntervalSinceDate(later), -60);
}

TEST(DateTest, ComparesByInstantAndRoundTripsThroughWallTime)
{
    auto a = fnd::Date::dateWithTimeIntervalSince1970(10);
    auto b = a.dateByAddingTimeInterval(0.5);
    EXPECT_LT(a, b);
    EXPECT_GT(b, a);
    EXPECT_EQ(a, fnd::Date::dateWithTimeIntervalSinceReferenceDate(10 - 978307200.0));
    // The half second in b must survive the trip through wall time.
    EXPECT_EQ(fnd::Date::fromWallTime(b.wallTime()), b);
}
