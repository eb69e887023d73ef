// The full-screen player of one on-demand video (episode, movie or clip). It hosts the on-demand
// controller (its phone or tablet form), which loads, lays out and plays; the screen adds the values
// a presenter sets (video id, resume position, source and start types, whether the ad service's
// show value changes), the playback-start telemetry and feedback events, the user activity of the
// video while it is shown, the presentation of what the controller asks for (the share sheet), the
// hand-over of a show chosen on the end slate to the presenter, and the cast clean-up.
// Main thread only.
#pragma once

#include "platform/ui/PublishedUserActivity.h"
#include "player_screens/CRVNPlayerViewController.h"
#include "player_screens/CRVNVideoOnDemandPlayerController.h"
#include "show/CRVNShowViewControllerDelegate.h"

#include <cstdint>
#include <memory>
#include <string>

class CRVNVideoOnDemandPlayerViewController : public CRVNPlayerViewController,
                                              public CRVNVideoOnDemandPlayerControllerDelegate,
                                              public CRVNShowViewControllerDelegate {
public:
    static constexpr std::string_view kVideoStartedEvent = "Video started";
    static constexpr std::string_view kVideoStartedWithShowEvent = "Video started - %s";
    static constexpr std::string_view kVideoCompletedEvent = "Video Completed";
    // Used when a presenter sets none.
    static constexpr std::string_view kDefaultSource = "manual";
    static constexpr std::string_view kDefaultStartType = "general click";
    // Telemetry video events of the start of playback.
    static constexpr int64_t kPlayerLoadedEvent = 1;
    static constexpr int64_t kFullScreenOnEvent = 17;

    // initWithVideoId:resumeTime: (the resume position in whole seconds; 0 plays from the start).
    explicit CRVNVideoOnDemandPlayerViewController(std::string videoId, int64_t resumeTime = 0);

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

    // The on-demand controller (phone or tablet form); none before the view loaded.
    std::shared_ptr<CRVNVideoOnDemandPlayerController> videoOnDemandController() const;

    // --- View ---
    // Builds the controller for the device, hands it the screen's values and loads it, makes this
    // screen the ad manager's current one and publishes the video's user activity.
    void viewDidLoad() override;
    // Screen tracking (navigation event, page view and product-analytics page view).
    void viewDidAppear(bool animated) override;
    // Invalidates the user activity; a dismissal also stops the end slate's countdown.
    void viewWillDisappear(bool animated) override;
    void loginDidClose() override;
    const std::shared_ptr<ui::PublishedUserActivity>& userActivity() const { return m_userActivity; }

    // --- Values of the current video's tracking record ---
    std::string getPageNameForCurrentVOD() const;
    std::string getVideoIdForCurrentVOD() const;
    std::string getAccessLevelForCurrentVOD() const;
    std::string getTelemetryModuleTitleForCurrentVOD() const;
    std::string getShowNameForCurrentVOD() const;
    std::string getShowIdForCurrentVOD() const;
    bool contentIsMovie() const;

    // --- From the controller ---
    // Presents `controller` animated; as a custom-styled modal screen with this screen as its
    // transitioning delegate when `asModal`.
    void presentViewControllerAsModal(const std::shared_ptr<ui::ViewController>& controller, bool asModal) override;
    // Telemetry events 1 and 17 and the feedback service's "Video started" events.
    void videoWillStartPlaying(const std::optional<std::string>& showTitle) override;
    void videoWillEndPlaying() override;
    // A show chosen on the end slate: the screen is dismissed and the presenter opens it; a
    // presenter that cannot open shows keeps the screen, which opens the show page over itself.
    void didSelectContent(const std::shared_ptr<QMContent>& content) override;
    bool answers(CRVNPlayerControllerDelegate::Operation operation) const override;
    using CRVNVideoOnDemandPlayerControllerDelegate::answers;

    // Phones: in a navigation controller of its own, presented over the player. Tablets: in the
    // controller's side panel, which a second request closes.
    void presentPreferencesViewController() override;
    void dismissPreferencesViewController() override;
    // Another screen took over the cast: the controller stops and cleans its session.
    void cleanCastLogic() override
    {
        if (auto player = playerController())
            player->cleanCastLogic();
    }

private:
    void trackScreen(bool withPageView);
    nlohmann::json playbackStartDictionary() const;
    std::shared_ptr<CRVNVideoTrackData> currentTrackData() const;

private:
    std::string m_videoId;
    int64_t m_resumeTime;
    std::string m_source;
    std::string m_startType;
    std::string m_amplitudeStartType;
    std::string m_telemetryStartType;
    bool m_shouldChangeFreeWheelCShow = false;
    std::shared_ptr<ui::PublishedUserActivity> m_userActivity;
};
