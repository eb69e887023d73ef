// Names of the application-wide notifications, posted on the main thread without an object.
#pragma once

#include <string_view>

// The application delegate posts these as the application becomes active and resigns active.
inline constexpr std::string_view kAppDelegateDidBecomeActiveNotification = "AppDelegateDidBecomeActiveNotification";
inline constexpr std::string_view kAppDelegateWillResignActiveNotification = "AppDelegateWillResignActiveNotification";
// Posted whenever a screen asks to show or hide the status bar.
inline constexpr std::string_view kStatusBarStateChanged = "kStatusBarStateChanged";
