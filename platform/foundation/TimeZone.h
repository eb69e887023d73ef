// Named time zones from the system's zone database (through ICU): "America/New_York", "UTC", "GMT",
// "Europe/Paris", fixed offsets such as "GMT+0530"; and the abbreviations the platform knows
// ("EST", "PST", "BST", ...), each standing for a zone of the database with its daylight-saving
// rules, as Foundation's abbreviation dictionary maps them ("EST" is America/New_York, so it answers
// EDT offsets in summer). A TimeZone is a small value.
#pragma once

#include "platform/foundation/Date.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace fnd {

class TimeZone {
public:
    // Nothing when the zone database does not know the name.
    static std::optional<TimeZone> timeZoneWithName(std::string_view name);
    // Nothing when the abbreviation is not one of abbreviationDictionary().
    static std::optional<TimeZone> timeZoneWithAbbreviation(std::string_view abbreviation);
    // "GMT", or "GMT+hhmm"/"GMT-hhmm" for a fixed offset; nothing beyond 18 hours.
    static std::optional<TimeZone> timeZoneForSecondsFromGMT(long seconds);
    static TimeZone gmt();
    // The zone of the machine (TZ, /etc/localtime).
    static TimeZone systemTimeZone();
    // The zone that formatters and calendars start with: the system zone unless set.
    static TimeZone defaultTimeZone();
    // Tests pin the zone here; nothing goes back to the system zone.
    static void setDefaultTimeZone(std::optional<TimeZone> zone);
    // Abbreviation -> zone name.
    static const std::map<std::string, std::string, std::less<>>& abbreviationDictionary();

    const std::string& name() const { return m_name; }
    // Offset from GMT at that instant, daylight saving included.
    long secondsFromGMTForDate(const Date& date) const;
    bool isDaylightSavingTimeForDate(const Date& date) const;
    // The short name at that instant in the POSIX locale: "EST"/"EDT", "UTC", "GMT+1" for zones
    // without a common short name.
    std::string abbreviationForDate(const Date& date) const;

    long secondsFromGMT() const { return secondsFromGMTForDate(Date::now()); }
    std::string abbreviation() const { return abbreviationForDate(Date::now()); }

    bool operator==(const TimeZone&) const = default;

private:
    explicit TimeZone(std::string name) : m_name(std::move(name)) {}

    std::string m_name;
};

} // namespace fnd
