#include "util/CRVNDateUtil.h"

#include "platform/foundation/Calendar.h"
#include "platform/foundation/DateFormatter.h"

namespace {

fnd::DateFormatter makeFormatter(std::string pattern)
{
    fnd::DateFormatter formatter(std::move(pattern));
    formatter.setLocaleIdentifier("en_US_POSIX");
    return formatter;
}

} // namespace

std::optional<fnd::Date> dateValue(std::string_view text)
{
    static const fnd::DateFormatter formatter = makeFormatter("EE, d LLL yyyy HH:mm:ss Z");
    return formatter.dateFromString(text);
}

std::optional<fnd::Date> cmsDateValue(std::string_view text)
{
    static const fnd::DateFormatter formatter = makeFormatter("yyyy-MM-dd'T'HH:mm:ss.SSSZ");
    return formatter.dateFromString(text);
}

int64_t calculateExpirationDateForDate(const std::optional<fnd::Date>& date)
{
    if (!date)
        return -1;
    return fnd::Calendar().daysFromDateToDate(fnd::Date::now(), *date);
}

std::optional<std::string> expirationString(std::string_view text)
{
    auto date = cmsDateValue(text);
    // Whole days count toward zero, so a date a few hours past would count 0 ("today"): a date
    // that has passed gets no line at all.
    if (!date || *date < fnd::Date::now())
        return std::nullopt;
    int64_t days = calculateExpirationDateForDate(date);
    if (days == 0)
        return "EXPIRES TODAY";
    if (days == 1)
        return "EXPIRES TOMORROW";
    return "EXPIRES IN " + std::to_string(days) + " DAYS";
}
