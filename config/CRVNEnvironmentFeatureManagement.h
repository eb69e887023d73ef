// The feature flags of the environment ("featureManagement"). Each flag is the truth value of its
// key; a missing section or key reads false.
//
// isEndslateUnlocked is read from the key "isEndslateLocked" as it stands, not negated: true in the
// property list turns the end slate on (the explore button, the end-slate rows, the end slate
// itself, and a player that stays up when playback finishes).
#pragma once

#include <nlohmann/json.hpp>

class CRVNEnvironmentFeatureManagement {
public:
    CRVNEnvironmentFeatureManagement() = default;
    explicit CRVNEnvironmentFeatureManagement(const nlohmann::json& environmentDictionary);

    // "isEndslateLocked", unchanged.
    bool isEndslateUnlocked() const { return m_isEndslateUnlocked; }
    // "sslPinning": the application's own HTTP clients pin whole certificates (no chain validation).
    bool sslPinning() const { return m_sslPinning; }
    // "resumeWatchingMenu": the menu's "Resume Watching" entry and the "reloadMenu" refreshes.
    bool resumeWatchingMenu() const { return m_resumeWatchingMenu; }

private:
    bool m_isEndslateUnlocked = false;
    bool m_sslPinning = false;
    bool m_resumeWatchingMenu = false;
};
