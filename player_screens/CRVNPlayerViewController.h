// Base of the full-screen player screens, as far as the application shell needs it: its playback
// session controller (`controller`, the same as `videoController`), its back button that performs a
// pending reset instead of its usual dismissal, the unwinding to the home screen that returns to
// portrait on phones and stops the video before the shared unwinding step, and the clean-up hook of
// a screen that loses the cast playback. It relays the sign-in screens' outcome to its controller,
// telling the in-app feedback service "Authenticated" or "Failed to authenticate".
#pragma once

#include "app/CRVNScreenStack.h"
#include "home/CRVNAnimatableViewController.h"
#include "playback/CRVNVideoPlayerController.h"
#include "signin/CRVNAuthControllerDelegate.h"

#include <memory>

class CRVNPlayerViewController : public CRVNAnimatableViewController,
                                 public CRVNVideoPlayerControllerDelegate,
                                 public CRVNAuthControllerDelegate {
public:
    static constexpr std::string_view kAuthenticatedEvent = "Authenticated";
    static constexpr std::string_view kAuthenticationFailedEvent = "Failed to authenticate";

    std::string className() const override { return "CRVNPlayerViewController"; }

    // The sign-in screens' outcome, passed on to the controller.
    void setCableProvider(const std::string& providerId) override;
    void setUserIsAuthenticated() override;
    void setAuthenticationFailed() override;

    // The playback session controller, made on first use with this screen as its delegate; a
    // concrete screen may put its own in place.
    const std::shared_ptr<CRVNVideoPlayerController>& videoController();
    void setVideoController(std::shared_ptr<CRVNVideoPlayerController> controller);
    const std::shared_ptr<CRVNVideoPlayerController>& controller() { return videoController(); }

    // The back button: the pending reset when there is one, else the screen is dismissed.
    // It is also the controller's request to go back when playback is left.
    void didBackButtonClicked() override;

    // The start context handed to the controller when the screen loads.
    bool userInitiated() const { return m_userInitiated; }
    void setUserInitiated(bool value) { m_userInitiated = value; }
    int videoBingeCount() const { return m_videoBingeCount; }
    void setVideoBingeCount(int value) { m_videoBingeCount = value; }

    // Makes the controller, hands it the start context, pins its composite view to the screen's
    // view and starts playback.
    void viewDidLoad() override;

    void dismissViewControllerToRootHomeViewControllerRecursivelyOnCompletion(CRVNHomeCompletion completion);

    // Stops the video and lets its controller go away on its own: the controller leaves playback
    // without asking the screen to go back, since the unwinding dismisses it.
    virtual void stopPlaybackForUnwinding();

    // Another screen took over the cast playback this screen owned (ChromecastManager): the concrete
    // screens stop and clean their session controller. Nothing here.
    virtual void cleanCastLogic() {}

protected:
    // The controller this kind of screen plays with; an on-demand one by default.
    virtual std::shared_ptr<CRVNVideoPlayerController> makeVideoController();
    // Hands the start context to the controller before playback starts.
    virtual void configureVideoController(CRVNVideoPlayerController& controller);
    // Starts playback once the composite view is in place.
    virtual void startPlayback() {}

private:
    std::shared_ptr<CRVNVideoPlayerController> m_videoController;
    bool m_userInitiated = true;
    int m_videoBingeCount = 0;
};
