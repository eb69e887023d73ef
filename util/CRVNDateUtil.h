// Dates in the texts of the servers, and the expiry line of videos. Parsing always uses the
// Gregorian calendar and the "en_US_POSIX" locale, whatever the machine's locale, so that day and
// month names and digits read the same everywhere. Each parser's formatter is made once, on first
// use, and used on the main thread only.
#pragma once

#include "platform/foundation/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The text parsed with the pattern "EE, d LLL yyyy HH:mm:ss Z" ("Sun, 13 Dec 2026 16:40:51 +0000"):
// schedule items, the schedule list and the video measurement adapter.
std::optional<fnd::Date> dateValue(std::string_view text);
// The text parsed with the pattern "yyyy-MM-dd'T'HH:mm:ss.SSSZ" ("2026-12-13T16:40:51.000-0500"):
// the content server's dates.
std::optional<fnd::Date> cmsDateValue(std::string_view text);

// -1 without a date, otherwise the whole days in the Gregorian calendar from now to the date
// (negative for a date more than a day past; a part day does not count).
int64_t calculateExpirationDateForDate(const std::optional<fnd::Date>& date);

// The expiry line of a content-server date: "EXPIRES TODAY", "EXPIRES TOMORROW" or "EXPIRES IN 5 DAYS"
// by the day count of calculateExpirationDateForDate; nothing for a text that does not parse and
// for a date that has passed.
std::optional<std::string> expirationString(std::string_view text);
