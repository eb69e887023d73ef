// The viewer's two stream-quality choices, kept as integers in the standard user defaults under
// PREFERENCE_QUALITY_STREAM_WIFI (1 low, 2 medium, 3 high) and PREFERENCE_QUALITY_STREAM_CELLULAR
// (the same, or 4 for Wi-Fi only); 0 or no value means never set (CRVNStreamQuality). The object
// holds nothing itself; a written choice goes to disk at once, so it survives a crash right after.
// Used on the main thread.
#pragma once

#include "config/CRVNStreamQuality.h"

#include <cstdint>
#include <string_view>

inline constexpr std::string_view PREFERENCE_QUALITY_STREAM_WIFI = "PREFERENCE_QUALITY_STREAM_WIFI";
inline constexpr std::string_view PREFERENCE_QUALITY_STREAM_CELLULAR = "PREFERENCE_QUALITY_STREAM_CELLULAR";

class CRVNPreferences {
public:
    static CRVNPreferences& sharedPreferences();

    CRVNPreferences() = default;

    // The integer stored under the key in the standard user defaults; 0 when there is none.
    int64_t qualityForKey(std::string_view key) const;
    // Stores the integer under the key and writes the standard user defaults to disk at once.
    void setQuality(int64_t quality, std::string_view key);
};
