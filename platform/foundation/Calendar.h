// Calendar arithmetic in the Gregorian calendar and a time zone (default TimeZone::defaultTimeZone()).
//
// Two ways to count days between dates, which differ near midnight:
// - daysFromDateToDate: whole days that have passed, as Foundation's
//   components:NSCalendarUnitDay fromDate:toDate: answers. A day is a calendar day in the zone (23 or
//   25 hours across a daylight-saving change), and a part day does not count: from Monday 12:00 to
//   Wednesday 11:00 is 1 day; backwards it is -1 (truncated toward zero). "Expires in N days" and
//   "Expires tomorrow" count this way: 36 hours ahead is 1 day.
// - calendarDaysFromDateToDate: how many midnights lie between the two dates' calendar days (start of
//   day of each, then whole days): Monday 23:00 to Tuesday 01:00 is 1.
#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/TimeZone.h"

namespace fnd {

class Calendar {
public:
    Calendar();
    explicit Calendar(TimeZone zone) : m_timeZone(std::move(zone)) {}

    const TimeZone& timeZone() const { return m_timeZone; }

    long daysFromDateToDate(const Date& from, const Date& to) const;
    long calendarDaysFromDateToDate(const Date& from, const Date& to) const;
    // 00:00 of the date's calendar day in the zone.
    Date startOfDayForDate(const Date& date) const;
    // The same wall time `years` calendar years later in the zone (29 February gives 28 February
    // in a year without it).
    Date dateByAddingYears(const Date& date, int years) const;

private:
    TimeZone m_timeZone;
};

} // namespace fnd
