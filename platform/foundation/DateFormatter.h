// Turns dates into text and back with a fixed pattern (ICU's date-field symbols, the ones Foundation's
// date formatter takes: "yyyyMMdd", "EE, d LLL yyyy HH:mm:ss Z", "yyyy-MM-dd'T'HH:mm:ss.SSSZ",
// "h:mma", "yyyy-MM-dd HH:mm:ss", ...), always in the Gregorian calendar, in a locale (default
// "en_US_POSIX", whose names and digits never change with the user's settings) and a time zone
// (default TimeZone::defaultTimeZone()).
//
// Parsing is strict: the whole text must match the pattern, or the answer is nothing. Fields the
// pattern lacks take their values from 2000-01-01 00:00:00 in the formatter's zone, as Foundation's
// formatter does ("h:mma" reads "9:30PM" as 2000-01-01 21:30).
//
// A formatter is not thread-safe: keep one per thread (the application's live on the main thread).
#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/TimeZone.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace fnd {

class DateFormatter {
public:
    DateFormatter();
    explicit DateFormatter(std::string dateFormat);
    ~DateFormatter();
    DateFormatter(const DateFormatter& other);
    DateFormatter& operator=(const DateFormatter& other);
    DateFormatter(DateFormatter&&) noexcept;
    DateFormatter& operator=(DateFormatter&&) noexcept;

    const std::string& dateFormat() const { return m_dateFormat; }
    void setDateFormat(std::string dateFormat);
    const std::string& localeIdentifier() const { return m_localeIdentifier; }
    void setLocaleIdentifier(std::string identifier);
    const TimeZone& timeZone() const { return m_timeZone; }
    void setTimeZone(TimeZone zone);

    // The empty string when the pattern is not valid.
    std::string stringFromDate(const Date& date) const;
    std::optional<Date> dateFromString(std::string_view text) const;

private:
    struct Formatter;
    Formatter* formatter() const; // made on first use after a change

    std::string m_dateFormat;
    std::string m_localeIdentifier = "en_US_POSIX";
    TimeZone m_timeZone;
    mutable std::unique_ptr<Formatter> m_formatter;
};

} // namespace fnd
