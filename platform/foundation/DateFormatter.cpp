/*
 * Formats and parses dates through an ICU formatter that is built lazily from the pattern, locale
 * and zone. Both conversions obtain it from formatter(), which caches it, and each setter drops
 * the cache so that the next use sees the new setting. The cache is filled inside const methods,
 * so even read-only calls change the object.
 */
#include "platform/foundation/DateFormatter.h"

#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace fnd {

struct DateFormatter::Formatter {
    std::unique_ptr<icu::SimpleDateFormat> format; // null when the pattern or locale is not valid
};

DateFormatter::DateFormatter() : m_timeZone(TimeZone::defaultTimeZone()) {}

DateFormatter::DateFormatter(std::string dateFormat)
    : m_dateFormat(std::move(dateFormat))
    , m_timeZone(TimeZone::defaultTimeZone())
{
}

DateFormatter::~DateFormatter() = default;

// The cached ICU formatter is left out; the copy builds its own on first use, so the two never
// share one.
DateFormatter::DateFormatter(const DateFormatter& other)
    : m_dateFormat(other.m_dateFormat)
    , m_localeIdentifier(other.m_localeIdentifier)
    , m_timeZone(other.m_timeZone)
{
}

DateFormatter& DateFormatter::operator=(const DateFormatter& other)
{
    if (this != &other) {
        m_dateFormat = other.m_dateFormat;
        m_localeIdentifier = other.m_localeIdentifier;
        m_timeZone = other.m_timeZone;
        m_formatter.reset();
    }
    return *this;
}

DateFormatter::DateFormatter(DateFormatter&&) noexcept = default;
DateFormatter& DateFormatter::operator=(DateFormatter&&) noexcept = default;

void DateFormatter::setDateFormat(std::string dateFormat)
{
    m_dateFormat = std::move(dateFormat);
    m_formatter.reset();
}

void DateFormatter::setLocaleIdentifier(std::string identifier)
{
    m_localeIdentifier = std::move(identifier);
    m_formatter.reset();
}

void DateFormatter::setTimeZone(TimeZone zone)
{
    m_timeZone = std::move(zone);
    m_formatter.reset();
}

DateFormatter::Formatter* DateFormatter::formatter() const
{
    if (m_formatter)
        return m_formatter.get();
    // Stored before anything can fail: a failed build leaves a Formatter with a null format, so it
    // is not retried until a setting changes.
    m_formatter = std::make_unique<Formatter>();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale(m_localeIdentifier.c_str());
    auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(m_dateFormat), locale, status);
    if (U_FAILURE(status))
        return m_formatter.get();
    auto* zone = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(m_timeZone.name()));
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone, locale, status);
    if (U_FAILURE(status))
        return m_formatter.get();
    // The format takes ownership, hence release(). setLenient() has to follow, because the flag is
    // kept on the calendar in use.
    format->adoptCalendar(calendar.release());
    format->setLenient(false);
    m_formatter->format = std::move(format);
    return m_formatter.get();
}

std::string DateFormatter::stringFromDate(const Date& date) const
{
    auto* f = formatter();
    if (!f->format)
        return {};
    icu::UnicodeString out;
    // ICU counts in milliseconds, Date in seconds.
    f->format->format(date.timeIntervalSince1970() * 1000.0, out);
    std::string text;
    out.toUTF8String(text);
    return text;
}

std::optional<Date> DateFormatter::dateFromString(std::string_view text) const
{
    auto* f = formatter();
    if (!f->format || text.empty())
        return std::nullopt;
    auto input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // Parsing fills a copy, so the defaults set here do not disturb the cached format's calendar;
    // the copy keeps its zone and strictness.
    std::unique_ptr<icu::Calendar> calendar(f->format->getCalendar()->clone());
    calendar->clear();
    calendar->set(UCAL_YEAR, 2000); // fields the pattern lacks: 2000-01-01 00:00:00
    icu::ParsePosition position(0);
    f->format->parse(input, *calendar, position);
    // Catches trailing text as well: with "yyyyMMdd", "20240105x" stops at index 8 of 9 and is
    // refused.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length())
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // The strict calendar rejects impossible fields, such as 30 February, when it computes the
    // time.
    UDate when = calendar->getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return Date::dateWithTimeIntervalSince1970(when / 1000.0);
}

} // namespace fnd
