/*
 * Does date arithmetic by handing each question to a new ICU Gregorian calendar set to the
 * object's zone. Dates go in as milliseconds since 1970 and come back as seconds. ICU calls do
 * nothing once their status holds a failure, so one check after the last call covers the whole
 * chain; on failure a count is 0 and a date comes back unchanged.
 */
#include "platform/foundation/Calendar.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <cmath>
#include <memory>

namespace fnd {

namespace {

// The ICU calendar takes ownership of the zone, so it is not deleted here. Null means that the
// calendar could not be made.
std::unique_ptr<icu::GregorianCalendar> makeCalendar(const TimeZone& zone)
{
    UErrorCode status = U_ZERO_ERROR;
    auto* icuZone = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.name()));
    auto calendar = std::make_unique<icu::GregorianCalendar>(icuZone, icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status))
        return nullptr;
    return calendar;
}

UDate toUDate(const Date& date) { return date.timeIntervalSince1970() * 1000.0; }

} // namespace

Calendar::Calendar() : m_timeZone(TimeZone::defaultTimeZone()) {}

long Calendar::daysFromDateToDate(const Date& from, const Date& to) const
{
    auto calendar = makeCalendar(m_timeZone);
    if (!calendar)
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(toUDate(from), status);
    // fieldDifference() also moves the calendar towards `to`, which is harmless as the calendar is
    // local to this call.
    int32_t days = calendar->fieldDifference(toUDate(to), UCAL_DATE, status);
    return U_SUCCESS(status) ? days : 0;
}

long Calendar::calendarDaysFromDateToDate(const Date& from, const Date& to) const
{
    // With both ends at the start of their days, the part days that the other count drops are
    // gone: Tuesday 01:00 back to Monday 23:00 gives -1 here and 0 there.
    return daysFromDateToDate(startOfDayForDate(from), startOfDayForDate(to));
}

Date Calendar::startOfDayForDate(const Date& date) const
{
    auto calendar = makeCalendar(m_timeZone);
    if (!calendar)
        return date;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(toUDate(date), status);
    int32_t year = calendar->get(UCAL_YEAR, status);
    int32_t era = calendar->get(UCAL_ERA, status);
    int32_t month = calendar->get(UCAL_MONTH, status);
    int32_t day = calendar->get(UCAL_DATE, status);
    // Clears the milliseconds too, which the set() with six values leaves alone. It also resets
    // the era, so that is put back, as the year is counted within its era. The month goes back as
    // it was read, in ICU's count from 0.
    calendar->clear();
    calendar->set(UCAL_ERA, era);
    calendar->set(year, month, day, 0, 0, 0);
    // A zone that skips midnight (a daylight-saving change at 00:00) starts the day at the first
    // instant that exists; ICU's lenient resolution moves a missing local time forward.
    UDate start = calendar->getTime(status);
    if (U_FAILURE(status))
        return date;
    return Date::dateWithTimeIntervalSince1970(start / 1000.0);
}

Date Calendar::dateByAddingYears(const Date& date, int years) const
{
    auto calendar = makeCalendar(m_timeZone);
    if (!calendar)
        return date;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(toUDate(date), status);
    calendar->add(UCAL_YEAR, years, status);
    UDate later = calendar->getTime(status);
    if (U_FAILURE(status))
        return date;
    return Date::dateWithTimeIntervalSince1970(later / 1000.0);
}

} // namespace fnd
