// The interactive overlay's client, as far as the launch needs it: the reduced-ads state that the
// targeting service decides for the viewer. Main thread only.
//
// The targeting service is not part of this build yet: a refresh runs on the next turn of the main
// run loop, keeps the state it has (no reduced ads) and then calls the completion, if any.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>

class Watchwith {
public:
    using Completion = std::function<void(const nlohmann::json& reducedAdsState)>;

    static Watchwith& sharedInstance();

    // Refreshes the state in the background; the caller does not wait. An empty completion is fine.
    void updateReducedAdsState(Completion completion = {});

    // Tells the overlay page whether the native player controls are visible ("WNG.playerBuiltInControl(true);"
    // or "(false);"); without a loaded page the script runs in an empty page, without effect.
    void updateControlVisibility(bool visible);

    // The last state the targeting service gave; an empty dictionary before the first.
    const nlohmann::json& reducedAdsState() const { return m_reducedAdsState; }
    // Refreshes asked for so far.
    int updateCount() const { return m_updateCount; }

private:
    Watchwith() = default;

    nlohmann::json m_reducedAdsState = nlohmann::json::object();
    int m_updateCount = 0;
    bool m_lastControlVisibility = false;
};
