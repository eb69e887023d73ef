// The live player screen, as far as the screens that open the live stream need it: created
// plainly, with the presenting screen as its delegate, whether the stream starts as soon as the
// screen is shown, and the start types for the trackers. The screen hands its start types
// to its live playback session controller. Main thread only.
#pragma once

#include "player_screens/CRVNPlayerViewController.h"

#include <memory>
#include <string>

class CRVNLivePlayerViewController : public CRVNPlayerViewController {
public:
    std::string className() const override { return "CRVNLivePlayerViewController"; }

    // The live stream starts as soon as the screen is shown.
    bool playAutomatically() const { return m_playAutomatically; }
    void setPlayAutomatically(bool play) { m_playAutomatically = play; }

    const std::string& amplitudeStartType() const { return m_amplitudeStartType; }
    void setAmplitudeStartType(std::string type) { m_amplitudeStartType = std::move(type); }
    const std::string& telemetryStartType() const { return m_telemetryStartType; }
    void setTelemetryStartType(std::string type) { m_telemetryStartType = std::move(type); }

    // In a navigation controller of its own, presented over the player.
    void presentPreferencesViewController() override { presentPreferencesInNavigationController(); }
    // Another screen took over the cast: the controller stops and cleans its session.
    void cleanCastLogic() override
    {
        if (auto player = playerController())
            player->cleanCastLogic();
    }

protected:
    // Live, started at once when playAutomatically is set.
    std::shared_ptr<CRVNVideoPlayerController> makeVideoController() override
    {
        return CRVNVideoPlayerController::initWithType(CRVNVideoPlayerTypeLive);
    }
    void configureVideoController(CRVNVideoPlayerController& controller) override
    {
        CRVNPlayerViewController::configureVideoController(controller);
        if (!m_amplitudeStartType.empty())
            controller.setAmplitudeStartType(m_amplitudeStartType);
        if (!m_telemetryStartType.empty())
            controller.setTelemetryStartType(m_telemetryStartType);
    }
    void startPlayback() override
    {
        if (m_playAutomatically)
            videoController()->authenticateAndPlayLive();
    }

private:
    bool m_playAutomatically = false;
    std::string m_amplitudeStartType;
    std::string m_telemetryStartType;
};
