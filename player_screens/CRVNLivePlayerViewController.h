// The live player screen: the channel's live stream with today's programme beside it (the panel
// about the show on now and the day's schedule), in its phone or tablet form. From a schedule row
// the viewer watches an episode on demand (that screen opens over this one) or opens the show page
// (phones: over this screen; tablets: this screen closes and its presenter opens the page); when
// what opened from here closes, live playback starts again. Presenters create it plainly, set
// `playAutomatically` and, from deep links, the start types for the trackers. Main thread only.
#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "player_screens/CRVNLivePlayerController.h"
#include "player_screens/CRVNPlayerViewController.h"
#include "show/CRVNShowViewControllerDelegate.h"

#include <memory>
#include <string>
#include <string_view>

class CRVNLivePlayerViewController : public CRVNPlayerViewController,
                                     public CRVNLivePlayerControllerDelegate,
                                     public CRVNPlayerViewControllerDelegate,
                                     public CRVNShowViewControllerDelegate {
public:
    static constexpr std::string_view kLiveStartedEvent = "Live started";
    static constexpr std::string_view kVodStoppedEvent = "VOD stopped";

    std::string className() const override { return "CRVNLivePlayerViewController"; }

    // Live playback restarts whenever a screen opened from here closes.
    bool playAutomatically() const { return m_playAutomatically; }
    void setPlayAutomatically(bool play) { m_playAutomatically = play; }
    // Copied from playAutomatically when the view loads.
    bool videoShouldBePlaying() const { return m_videoShouldBePlaying; }

    const std::string& amplitudeStartType() const { return m_amplitudeStartType; }
    void setAmplitudeStartType(std::string type) { m_amplitudeStartType = std::move(type); }
    const std::string& telemetryStartType() const { return m_telemetryStartType; }
    void setTelemetryStartType(std::string type) { m_telemetryStartType = std::move(type); }

    // The live controller in the device's form (none before the view loaded).
    std::shared_ptr<CRVNLivePlayerController> liveController() const;

    // --- View ---
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void didBackButtonClicked() override;
    void presentPreferencesViewController() override;
    void dismissPreferencesViewController() override;
    void cleanCastLogic() override;
    void loginDidClose() override;
    // The provider picker with the providers under "mvpdsDictionaryKey" of the notification's user
    // info, opened in the live sign-in context; without a list there, nothing opens.
    void presentLoginViewController(const fnd::Notification& notification);

    // --- From the live controller ---
    void didStartPlaying() override;
    void didSelectWatchNowWithVideoId(const std::string& videoId) override;
    void didSelectWatchNowWithVideoIdAndShowId(const std::string& videoId, const std::optional<std::string>& showId) override;
    void didSelectShowWithContent(const std::shared_ptr<QMContent>& content) override;
    void didClickOnPlay() override { m_videoShouldBePlaying = true; }
    using CRVNPlayerViewController::answers;
    using CRVNLivePlayerControllerDelegate::answers;

    // --- From the screens opened here (on-demand screen, show page) ---
    void checkIfUserIsStillLoggedIn() override;
    void didSelectBackFromVODPlayer() override;
    void loadNewShowViewController(const std::shared_ptr<QMContent>& content) override { didSelectShowWithContent(content); }
    // On phones any orientation again; then live playback restarts when it should be playing.
    void rotateAndPlayIfNeeded();

    // --- Transitions: the show page on phones ---
    std::shared_ptr<ui::ViewControllerAnimatedTransitioning> animationControllerForPresentedController(
        ui::ViewController& presented, ui::ViewController& presenting, ui::ViewController& source) override;
    std::shared_ptr<ui::ViewControllerAnimatedTransitioning> animationControllerForDismissedController(ui::ViewController& dismissed) override;

private:
    // Screen view, web-analytics page and product-analytics page view; with `pageView`, the
    // telemetry page view with the schedule's load time too.
    void trackScreen(bool pageView);
    // Opens the show page over this screen (phones, and tablets without a presenter to ask).
    void presentShowPage(const std::shared_ptr<QMContent>& content, bool rotate);

    bool m_playAutomatically = false;
    bool m_videoShouldBePlaying = false;
    std::string m_amplitudeStartType;
    std::string m_telemetryStartType;
};
