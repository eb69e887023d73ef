// A point in time, as Foundation's dates are: seconds since 1970-01-01 00:00:00 UTC held in a
// double, with no calendar or time zone attached (DateFormatter, TimeZone and Calendar add those).
// "Now" is the main run loop's calendar time, so a test on the manual clock decides what now is.
#pragma once

#include "platform/foundation/Clock.h"

#include <compare>

namespace fnd {

class Date {
public:
    // Seconds from 1970-01-01 to 2001-01-01, Foundation's reference date.
    static constexpr double kTimeIntervalBetween1970AndReferenceDate = 978307200.0;

    // 1970-01-01 00:00:00 UTC.
    Date() = default;

    static Date dateWithTimeIntervalSince1970(double seconds) { return Date(seconds); }
    static Date dateWithTimeIntervalSinceReferenceDate(double seconds)
    {
        return Date(seconds + kTimeIntervalBetween1970AndReferenceDate);
    }
    // The main run loop's calendar time (RunLoop::main().wallNow()).
    static Date now();
    static Date dateWithTimeIntervalSinceNow(double seconds);
    static Date fromWallTime(WallTime time);

    double timeIntervalSince1970() const { return m_seconds; }
    double timeIntervalSinceReferenceDate() const { return m_seconds - kTimeIntervalBetween1970AndReferenceDate; }
    // Positive when this date is later than `other`.
    double timeIntervalSinceDate(const Date& other) const { return m_seconds - other.m_seconds; }
    double timeIntervalSinceNow() const;
    Date dateByAddingTimeInterval(double seconds) const { return Date(m_seconds + seconds); }
    WallTime wallTime() const;

    auto operator<=>(const Date&) const = default;

private:
    explicit Date(double secondsSince1970) : m_seconds(secondsSince1970) {}

    double m_seconds = 0;
};

} // namespace fnd
