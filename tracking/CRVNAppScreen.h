// The screens that navigation and error records name.
#pragma once

#include <cstdint>

enum class CRVNAppScreen : int64_t {
    None = 0,
    Home = 1,
    ShowLanding = 2,
    OnDemandPlayer = 3,
    LivePlayer = 4,
    Authentication = 5, // the provider picker
    Schedule = 6,
    Loading = 7,
    Menu = 8,
    Settings = 9,
    Preferences = 10,
    Help = 11,
    Feedback = 12,
    AppInfo = 13,
    PrivacyPolicy = 14,
    TermsOfUse = 15,
    AdChoices = 16,
    AboutNielsen = 17,
    EndSlate = 18,
    Search = 19,
};
