// The on-demand player screen, as far as the screens that open a video need it: the video id and
// resume position it is made with, where the start came from (source, start types for the
// trackers), whether the ad service's show id changes for this video, and the presenting screen as
// its delegate. Playback starts when the screen loads and the Wi-Fi-only check lets it: the video's
// information, then its asset.
// Main thread only.
#pragma once

#include "player_screens/CRVNPlayerViewController.h"

#include <cstdint>
#include <memory>
#include <string>

class CRVNVideoOnDemandPlayerViewController : public CRVNPlayerViewController {
public:
    // initWithVideoId:resumeTime: (the resume position in whole seconds).
    CRVNVideoOnDemandPlayerViewController(std::string videoId, int64_t resumeTime);

    std::string className() const override { return "CRVNVideoOnDemandPlayerViewController"; }

    const std::string& videoId() const { return m_videoId; }
    int64_t resumeTime() const { return m_resumeTime; }

    // Where the start came from ("manual", ...).
    const std::string& source() const { return m_source; }
    void setSource(std::string source) { m_source = std::move(source); }
    // The start type reported to the trackers ("deeplink", ...).
    const std::string& startType() const { return m_startType; }
    void setStartType(std::string type) { m_startType = std::move(type); }
    const std::string& amplitudeStartType() const { return m_amplitudeStartType; }
    void setAmplitudeStartType(std::string type) { m_amplitudeStartType = std::move(type); }
    const std::string& telemetryStartType() const { return m_telemetryStartType; }
    void setTelemetryStartType(std::string type) { m_telemetryStartType = std::move(type); }
    // The ad service's show id is changed for this video.
    bool shouldChangeFreeWheelCShow() const { return m_shouldChangeFreeWheelCShow; }
    void setShouldChangeFreeWheelCShow(bool change) { m_shouldChangeFreeWheelCShow = change; }

    // In a navigation controller of its own, presented over the player.
    void presentPreferencesViewController() override { presentPreferencesInNavigationController(); }
    // Another screen took over the cast: the controller stops and cleans its session.
    void cleanCastLogic() override
    {
        if (auto player = playerController())
            player->cleanCastLogic();
    }

protected:
    // On demand, from the screen's resume position.
    std::shared_ptr<CRVNVideoPlayerController> makeVideoController() override;
    void configureVideoController(CRVNVideoPlayerController& controller) override;
    // Resets the ad service's show value when asked to or when it was marked unavailable, asks for
    // the video's information, hands the reply's show value to the ad service, then plays the
    // asset with its titles (a movie by its name, an episode by series, name, episode and season,
    // anything else by its show's title); a failed request shows the "cannot get" message in the
    // player.
    void startPlayback() override;
    void changeFreeWheelCShowIfNeeded();

private:
    std::string m_videoId;
    int64_t m_resumeTime;
    std::string m_source;
    std::string m_startType;
    std::string m_amplitudeStartType;
    std::string m_telemetryStartType;
    bool m_shouldChangeFreeWheelCShow = false;
};
