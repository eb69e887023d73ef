// Base of the player screens' controllers. It owns the playback session controller, is its
// delegate and relays what the screen must act on (sign-in screens, leaving, cast ownership,
// errors, share) to its own delegate, the player screen; it passes the sign-in outcome down to the
// session controller; it counts the reloads made after playback errors; and it hears the screen's
// rotation hooks, remembering the last landscape side. Main thread only.
#pragma once

#include "home/CRVNAnimatableController.h"
#include "player_screens/CRVNPlayerControllerDelegate.h"
#include "playback/CRVNVideoPlayerController.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ui {
class View;
}

class CRVNPlayerController : public CRVNAnimatableController, public CRVNVideoPlayerControllerDelegate {
public:
    // Reloads allowed after playback errors before the error is shown for good.
    static constexpr int kMaximumOnErrorVideoReloadAttempts = 10;

    static constexpr std::string_view kWillRotateToPortraitLogText = "Will Rotate To Portrait";
    static constexpr std::string_view kDidRotateToPortraitLogText = "Did Rotate To Portrait";
    static constexpr std::string_view kWillRotateToLandscapeLogText = "Will Rotate To Landscape";
    static constexpr std::string_view kDidRotateToLandscapeLogText = "did Rotate To Landscape";
    static constexpr std::string_view kRightLogText = "Right";
    static constexpr std::string_view kLeftLogText = "Left";

    // --- Reload counter ---
    int onErrorVideoReloadAttempts() const { return m_onErrorVideoReloadAttempts; }
    // Fewer than 10 reloads so far.
    bool shouldReloadVideo() const { return m_onErrorVideoReloadAttempts < kMaximumOnErrorVideoReloadAttempts; }
    void incrementOnErrorVideoAttempts() { ++m_onErrorVideoReloadAttempts; }
    void resetOnErrorVideoAttempts() { m_onErrorVideoReloadAttempts = 0; }

    // --- The session controller: this controller becomes its delegate ---
    const std::shared_ptr<CRVNVideoPlayerController>& videoController() const { return m_videoController; }
    void setVideoController(std::shared_ptr<CRVNVideoPlayerController> controller);

    // --- The player screen, held weakly ---
    std::shared_ptr<CRVNPlayerControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNPlayerControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    // The screen's view, which the session controller's composite view fills; held weakly.
    std::shared_ptr<ui::View> contentView() const { return m_contentView.lock(); }
    void setContentView(std::weak_ptr<ui::View> view) { m_contentView = std::move(view); }

    // The common start of a playback: takes the session controller, pins its composite view to the
    // content view and asks the screen for the Wi-Fi-only check, whose success runs `start`.
    void loadContentWithVideoController(std::shared_ptr<CRVNVideoPlayerController> controller, std::function<void()> start);

    // --- Relayed from the session controller to the screen ---
    void displayProviders(const std::vector<nlohmann::json>& providers) override;
    void navigateToURL(const std::string& url) override;
    void didBackButtonClicked() override;
    void setAsCurrentCastPlayer() override;
    void errorDidOccur() override;
    void authorizationError() override;
    void didClickShareButton(ui::Button& button) override;

    // --- Passed down to the session controller ---
    void setUserIsAuthenticated();
    void setAuthenticationFailed();
    void setCableProvider(const std::string& providerId);
    void cleanVideoPlayerController();

    // Another screen took over the cast: the session stops, cleans up and stops following the
    // receiver.
    virtual void cleanCastLogic();

    // --- Rotation hooks (the base only logs) ---
    virtual void willRotateToPortrait();
    virtual void didRotateToPortrait();
    virtual void willRotateToLandscape();
    // Logs, and keeps the device's side when it lies in landscape left (3) or right (4).
    virtual void didRotateToLandscape();
    // 3 or 4; 0 until the first landscape rotation.
    long lastLandScapeOrientation() const { return m_lastLandScapeOrientation; }

private:
    int m_onErrorVideoReloadAttempts = 0;
    std::shared_ptr<CRVNVideoPlayerController> m_videoController;
    std::weak_ptr<CRVNPlayerControllerDelegate> m_delegate;
    std::weak_ptr<ui::View> m_contentView;
    long m_lastLandScapeOrientation = 0;
};
