// The stream-quality choices the viewer keeps for Wi-Fi and cellular connections (CRVNPreferences).
// The values are stored as integers in the user defaults; 0 means the choice was never made.
#pragma once

#include <cstdint>

enum class CRVNStreamQuality : int64_t {
    NotSet = 0,
    Low = 1,
    Medium = 2,
    High = 3,
    // Cellular only: no streaming over a cellular connection (Wi-Fi only).
    WiFiOnly = 4,
};
