// Media time as a rational number: a value counted in units of 1/timescale seconds. A time may be
// invalid (nothing known: made with a timescale of 0) or indefinite (a live stream's duration);
// neither has a number of seconds.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace av {

struct Time {
    int64_t value = 0;
    int32_t timescale = 0;
    bool valid = false;
    bool indefinite = false;

    static constexpr int32_t kPreferredTimescale = 1000000000;

    static constexpr Time make(int64_t value, int32_t timescale)
    {
        return timescale > 0 ? Time { value, timescale, true, false } : invalid();
    }
    // The seconds rounded to the nearest unit of the timescale; a timescale of 0 (or less), or
    // seconds that are not a finite number, give the invalid time.
    static Time withSeconds(double seconds, int32_t timescale)
    {
        if (timescale <= 0 || !std::isfinite(seconds))
            return invalid();
        double units = std::round(seconds * timescale);
        if (std::abs(units) >= 9.2e18)
            return invalid();
        return make(static_cast<int64_t>(units), timescale);
    }
    static constexpr Time zero() { return make(0, 1); }
    static constexpr Time invalid() { return Time {}; }
    static constexpr Time indefiniteTime() { return Time { 0, 0, true, true }; }

    // Valid and not indefinite: a number of seconds.
    constexpr bool isNumeric() const { return valid && !indefinite && timescale > 0; }
    // Not a number for an invalid or indefinite time.
    double seconds() const
    {
        return isNumeric() ? static_cast<double>(value) / timescale : std::numeric_limits<double>::quiet_NaN();
    }

    bool operator==(const Time&) const = default;
};

} // namespace av
