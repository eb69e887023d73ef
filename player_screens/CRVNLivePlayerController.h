// The controller of the live player screen. It owns the live playback session controller and the
// schedule list controller of today's programme (the panel about the show on now and the schedule
// table), reports the live start to the trackers, relays a schedule row's watch-now and view-show
// actions to the screen (stopping live playback first), and reloads the stream after playback errors,
// at most ten times in its life. The phone and tablet forms arrange the views and switch the player
// between full and reduced screen. Main thread only.
#pragma once

#include "player_screens/CRVNPlayerController.h"
#include "player_screens/CRVNScheduleListController.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QMContent;

// What the controller asks of the live screen; `answers` says which operations the screen handles.
class CRVNLivePlayerControllerDelegate {
public:
    enum class Operation {
        didSelectWatchNowWithVideoId,
        didSelectWatchNowWithVideoIdAndShowId,
        didSelectShowWithContent,
        didClickOnPlay,
        didStartPlaying,
    };

    virtual ~CRVNLivePlayerControllerDelegate() = default;
    virtual bool answers(Operation) const { return true; }

    virtual void didSelectWatchNowWithVideoId(const std::string& videoId) = 0;
    virtual void didSelectWatchNowWithVideoIdAndShowId(const std::string& videoId, const std::optional<std::string>& showId) = 0;
    virtual void didSelectShowWithContent(const std::shared_ptr<QMContent>& content) = 0;
    virtual void didClickOnPlay() = 0;
    virtual void didStartPlaying() = 0;
};

class CRVNLivePlayerController : public CRVNPlayerController, public CRVNScheduleListControllerDelegate {
public:
    static constexpr std::string_view kWatchingNowText = "WATCHING NOW";
    static constexpr std::string_view kGeneralClickStartType = "general click";
    static constexpr std::string_view kLivePlayerSource = "LivePlayer";
    // RGB (235, 235, 235) behind the panel and the schedule.
    static constexpr double kBackgroundWhite = 0.92157;
    static constexpr std::string_view kPlayerErrorTitle = "Player Error";

    ~CRVNLivePlayerController() override;

    // --- Set by the screen before loadContent ---
    std::shared_ptr<CRVNLivePlayerControllerDelegate> livePlayerDelegate() const { return m_livePlayerDelegate.lock(); }
    void setLivePlayerDelegate(std::weak_ptr<CRVNLivePlayerControllerDelegate> delegate) { m_livePlayerDelegate = std::move(delegate); }
    // Handed to the session controller in loadContent, then cleared; the telemetry one only
    // together with an amplitude one.
    const std::optional<std::string>& amplitudeStartType() const { return m_amplitudeStartType; }
    void setAmplitudeStartType(std::optional<std::string> type) { m_amplitudeStartType = std::move(type); }
    const std::optional<std::string>& telemetryStartType() const { return m_telemetryStartType; }
    void setTelemetryStartType(std::optional<std::string> type) { m_telemetryStartType = std::move(type); }
    // Where the schedule list finds the catalogue, the sign-in state and the watch service.
    void setScheduleListServices(CRVNScheduleListServices services) { m_scheduleServices = services; }

    const std::shared_ptr<CRVNScheduleListController>& scheduleListController() const { return m_scheduleListController; }
    // Height of the description body after layout, in points.
    double bodyHeight() const { return m_bodyHeight; }

    // Builds the session controller and the schedule list, reports the live start, asks the screen
    // for the Wi-Fi-only check (whose success starts playback) and lays the views out.
    virtual void loadContent();
    // Empty here: the phone and tablet forms place their views.
    virtual void addViewsToParentView() {}
    virtual void setupConstraints() {}

    // Starts the live entry (channel, sign-in, entitlement, stream) afresh.
    virtual void authenticateAndPlay();
    void playerControllerIsActive(bool active);
    // The schedule's load time in seconds.
    double getScheduleDataLoadTime() const;

    // --- Session controller ---
    void videoIsReady() override;
    void newShowDidStart() override;
    void reloadVideoErrorDidOccurWithError(const fnd::Error& error) override;
    // Telemetry full_screen_on / full_screen_off of the live stream.
    static void trackFullScreen(bool on);

    // An alert titled "Player Error" with the message and "OK".
    void errorDidOccurWithErrorMessage(const std::string& message, long errorCode);

    // --- Transitions ---
    // On phones, after the inherited step: the show page opening (CRVNLiveToShowAnimator) moves
    // the screen back to 0.8 and 0.4 alpha; the page closing (CRVNShowToLiveAnimator) brings it
    // forward again from 0.1 s on, and the end of the scale-up ends the transition.
    void animatorAnimateTransitionType(CRVNAnimator& animator, CRVNTransitionType type) override;

    // --- Schedule list ---
    void scheduleListDidLoad() override;
    void watchButtonClickedForScheduleVideoItemViewModel(const std::shared_ptr<CRVNScheduleVideoItemViewModel>& item) override;
    void pageButtonClickedForScheduleVideoItemViewModel(const std::shared_ptr<CRVNScheduleVideoItemViewModel>& item) override;

protected:
    // The live session controller (type 1); tests supply a recording one.
    virtual std::shared_ptr<CRVNVideoPlayerController> makeVideoController();
    // Lays the description body out and returns its height.
    double layoutDescriptionBody();
    void setBodyHeight(double height) { m_bodyHeight = height; }

private:
    // Stops live playback before another screen opens over the live screen.
    void stopForAnotherScreen();

    std::weak_ptr<CRVNLivePlayerControllerDelegate> m_livePlayerDelegate;
    std::optional<std::string> m_amplitudeStartType;
    std::optional<std::string> m_telemetryStartType;
    CRVNScheduleListServices m_scheduleServices;
    std::shared_ptr<CRVNScheduleListController> m_scheduleListController;
    double m_bodyHeight = 0;
};
