/*
 * Answers time zone questions through ICU while storing nothing but the zone's name. The factory
 * functions settle on a name, either by checking it against ICU, by looking up an abbreviation or
 * by asking the host. The date queries then build a fresh ICU zone from that name on each call.
 * The one piece of changeable shared state is the default zone, which is read and replaced under a
 * mutex.
 */
#include "platform/foundation/TimeZone.h"

#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>

namespace fnd {

namespace {

// For an unknown name ICU returns its "unknown" zone, not null, so timeZoneWithName has to compare
// against that zone to reject it.
std::unique_ptr<icu::TimeZone> icuZone(const std::string& name)
{
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(name)));
}

std::string toUTF8(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

// ICU counts milliseconds since 1970 where Date gives seconds.
UDate toUDate(const Date& date) { return date.timeIntervalSince1970() * 1000.0; }

// Guards g_defaultZone. It is not recursive, so nothing called while it is held may ask for or set
// the default zone.
std::mutex g_defaultMutex;
std::optional<TimeZone> g_defaultZone;

} // namespace

std::optional<TimeZone> TimeZone::timeZoneWithName(std::string_view name)
{
    if (name.empty())
        return std::nullopt;
    std::string text(name);
    auto zone = icuZone(text);
    if (!zone || *zone == icu::TimeZone::getUnknown())
        return std::nullopt;
    return TimeZone(std::move(text));
}

std::optional<TimeZone> TimeZone::timeZoneWithAbbreviation(std::string_view abbreviation)
{
    const auto& dictionary = abbreviationDictionary();
    // The transparent comparator std::less<> lets the string_view be looked up without building a
    // string. Case matters: "est" is not found.
    auto it = dictionary.find(abbreviation);
    if (it == dictionary.end())
        return std::nullopt;
    return timeZoneWithName(it->second);
}

std::optional<TimeZone> TimeZone::timeZoneForSecondsFromGMT(long seconds)
{
    // Exactly 18 hours, 64800 seconds, is still accepted.
    if (std::labs(seconds) > 18 * 3600)
        return std::nullopt;
    if (seconds == 0)
        return gmt();
    // The sign is written separately, so the division works on the magnitude. 19800 seconds are
    // 330 minutes and give "GMT+0530"; seconds short of a whole minute are dropped, so 19859 gives
    // the same name.
    long minutes = std::labs(seconds) / 60;
    char name[16];
    std::snprintf(name, sizeof name, "GMT%c%02ld%02ld", seconds < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return timeZoneWithName(name);
}

TimeZone TimeZone::gmt() { return TimeZone("GMT"); }

TimeZone TimeZone::systemTimeZone()
{
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString id;
    if (!zone || *zone == icu::TimeZone::getUnknown())
        return gmt();
    // getID fills id and returns a reference to it, so id has to outlive the conversion.
    return TimeZone(toUTF8(zone->getID(id)));
}

TimeZone TimeZone::defaultTimeZone()
{
    std::lock_guard lock(g_defaultMutex);
    // Returns a copy, made under the lock. Without a set zone, the host is asked again on each
    // call.
    return g_defaultZone ? *g_defaultZone : systemTimeZone();
}

void TimeZone::setDefaultTimeZone(std::optional<TimeZone> zone)
{
    std::lock_guard lock(g_defaultMutex);
    g_defaultZone = std::move(zone);
}

// Built once on first use, so the reference stays valid for the life of the program. Standard and
// summer abbreviations share a zone, as EST and EDT do. Some abbreviations have several meanings
// in the world and get one here, such as IST for Asia/Kolkata. Keys are unique: of two entries
// with the same abbreviation only one would be kept.
const std::map<std::string, std::string, std::less<>>& TimeZone::abbreviationDictionary()
{
    static const std::map<std::string, std::string, std::less<>> dictionary {
        { "ADT", "America/Halifax" }, { "AKDT", "America/Juneau" }, { "AKST", "America/Juneau" },
        { "ART", "America/Argentina/Buenos_Aires" }, { "AST", "America/Halifax" }, { "BDT", "Asia/Dhaka" },
        { "BRST", "America/Sao_Paulo" }, { "BRT", "America/Sao_Paulo" }, { "BST", "Europe/London" },
        { "CAT", "Africa/Harare" }, { "CDT", "America/Chicago" }, { "CEST", "Europe/Paris" },
        { "CET", "Europe/Paris" }, { "CLST", "America/Santiago" }, { "CLT", "America/Santiago" },
        { "COT", "America/Bogota" }, { "CST", "America/Chicago" }, { "EAT", "Africa/Addis_Ababa" },
        { "EDT", "America/New_York" }, { "EEST", "Europe/Athens" }, { "EET", "Europe/Athens" },
        { "EST", "America/New_York" }, { "GMT", "GMT" }, { "GST", "Asia/Dubai" }, { "HKT", "Asia/Hong_Kong" },
        { "HST", "Pacific/Honolulu" }, { "ICT", "Asia/Bangkok" }, { "IRST", "Asia/Tehran" },
        { "IST", "Asia/Kolkata" }, { "JST", "Asia/Tokyo" }, { "KST", "Asia/Seoul" }, { "MDT", "America/Denver" },
        { "MSD", "Europe/Moscow" }, { "MSK", "Europe/Moscow" }, { "MST", "America/Denver" },
        { "NDT", "America/St_Johns" }, { "NST", "America/St_Johns" }, { "NZDT", "Pacific/Auckland" },
        { "NZST", "Pacific/Auckland" }, { "PDT", "America/Los_Angeles" }, { "PET", "America/Lima" },
        { "PHT", "Asia/Manila" }, { "PKT", "Asia/Karachi" }, { "PST", "America/Los_Angeles" },
        { "SGT", "Asia/Singapore" }, { "TRT", "Europe/Istanbul" }, { "UTC", "UTC" }, { "WAT", "Africa/Lagos" },
        { "WEST", "Europe/Lisbon" }, { "WET", "Europe/Lisbon" }, { "WIT", "Asia/Jakarta" },
    };
    return dictionary;
}

long TimeZone::secondsFromGMTForDate(const Date& date) const
{
    auto zone = icuZone(m_name);
    UErrorCode status = U_ZERO_ERROR;
    int32_t raw = 0, dst = 0;
    // With local false the date is taken as an instant in UTC, not as wall-clock time in the zone.
    zone->getOffset(toUDate(date), /*local=*/false, raw, dst, status);
    if (U_FAILURE(status))
        return 0;
    // ICU reports both parts in milliseconds. New York in summer has -18000000 + 3600000, which
    // gives -14400 seconds.
    return (raw + dst) / 1000;
}

bool TimeZone::isDaylightSavingTimeForDate(const Date& date) const
{
    auto zone = icuZone(m_name);
    UErrorCode status = U_ZERO_ERROR;
    int32_t raw = 0, dst = 0;
    zone->getOffset(toUDate(date), /*local=*/false, raw, dst, status);
    // A failed lookup counts as no daylight saving.
    return U_SUCCESS(status) && dst != 0;
}

std::string TimeZone::abbreviationForDate(const Date& date) const
{
    UErrorCode status = U_ZERO_ERROR;
    // The fixed locale keeps the short names from changing with the user's language.
    icu::SimpleDateFormat format(icu::UnicodeString("zzz"), icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status))
        return m_name;
    // The formatter takes ownership of the zone, hence release(); keeping the unique_ptr's hold
    // would free it twice.
    format.adoptTimeZone(icuZone(m_name).release());
    icu::UnicodeString out;
    format.format(toUDate(date), out);
    return toUTF8(out);
}

} // namespace fnd
