// Base of the full-screen player screens. When its view loads the screen builds its controller
// (CRVNPlayerController, kept in `controller`), which owns the playback session controller and
// relays to the screen what the screen must act on. What every player screen shares lives here:
//
// - the audio category: playback while the screen is shown, ambient (the rest of the
//   application's) once it disappears;
// - the TV-provider sign-in screens when the session asks for them: the provider grid (0.4 s later,
//   on phones once portrait was forced) or the provider's page;
// - the Wi-Fi-only check before any playback: on a cellular network while cellular streaming is
//   off, a prompt offers the preferences screen or leaving;
// - leaving (back): a pending application reset instead, else the dismissal; the presenter hears
//   checkIfUserIsStillLoggedIn and the live or on-demand back only when the player itself went
//   (a first back while the sign-in screens are up only closes them, and their close repeats it);
// - rotation hooks for the controller, the cast ownership, the feedback-service events of the
//   sign-in outcome and of playback errors, and the unwinding to the home screen.
// Main thread only.
#pragma once

#include "app/CRVNScreenStack.h"
#include "home/CRVNAnimatableViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ViewControllerTransitioning.h"
#include "player_screens/CRVNPlayerController.h"
#include "player_screens/CRVNPlayerControllerDelegate.h"
#include "player_screens/CRVNPlayerViewControllerDelegate.h"
#include "settings/CRVNSettingsPreferencesViewController.h"
#include "signin/CRVNAuthControllerDelegate.h"
#include "signin/CRVNLoginViewControllerDelegate.h"

#include <functional>
#include <memory>
#include <string_view>

class CRVNLoginViewController;

class CRVNPlayerViewController : public CRVNAnimatableViewController,
                                 public ui::ViewControllerTransitioningDelegate,
                                 public CRVNSettingsPreferencesViewControllerDelegate,
                                 public ui::AlertViewDelegate,
                                 public CRVNPlayerControllerDelegate,
                                 public CRVNAuthControllerDelegate,
                                 public CRVNLoginViewControllerDelegate {
public:
    static constexpr std::string_view kAuthenticatedEvent = "Authenticated";
    static constexpr std::string_view kAuthenticationFailedEvent = "Failed to authenticate";
    static constexpr std::string_view kPlaybackErrorEvent = "Playback Error";
    static constexpr std::string_view kAuthorizationErrorEvent = "Authorization Error";
    static constexpr std::string_view kNavigateToURLLogText = "navigateToURL";
    static constexpr std::string_view kWifiOnlyMessage = "Streaming is currently set to Wi-Fi only. Would you like to enable streaming "
                                                         "over cellular networks? This may cause you to exceed your data plan.";
    static constexpr std::string_view kWifiOnlyNoButton = "No";
    static constexpr std::string_view kWifiOnlyYesButton = "Yes";
    // PREFERENCE_QUALITY_STREAM_CELLULAR when streaming over cellular networks is off.
    static constexpr int64_t kCellularStreamingOff = 4;
    // From the request to the provider grid (on phones, from the forced portrait).
    static constexpr double kProviderPickerDelay = 0.4;

    std::string className() const override { return "CRVNPlayerViewController"; }

    // --- Fields ---
    // Set by the live screen when it begins its back action: which back the presenter hears.
    bool isLivePlayer() const { return m_isLivePlayer; }
    void setIsLivePlayer(bool value) { m_isLivePlayer = value; }
    // Set once a back request has dismissed what the screen presented: a later loginDidClose leaves.
    bool needsGoBack() const { return m_needsGoBack; }
    // The presenter, held weakly; may be none.
    std::shared_ptr<CRVNPlayerViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNPlayerViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::shared_ptr<CRVNLoginViewController>& loginViewController() const { return m_loginViewController; }
    const std::shared_ptr<CRVNSettingsPreferencesViewController>& preferencesViewController() const { return m_preferencesViewController; }
    const std::function<void()>& connectionSuccessBlock() const { return m_connectionSuccessBlock; }

    // The screen's controller (`controller` as a player controller); none before the view loaded.
    std::shared_ptr<CRVNPlayerController> playerController() const;
    // Its session controller; loads the view first when needed.
    std::shared_ptr<CRVNVideoPlayerController> videoController();

    // The start context handed to the session controller when the screen loads.
    bool userInitiated() const { return m_userInitiated; }
    void setUserInitiated(bool value) { m_userInitiated = value; }
    int videoBingeCount() const { return m_videoBingeCount; }
    void setVideoBingeCount(int value) { m_videoBingeCount = value; }

    // --- View ---
    // Builds the controller with the screen's view and the screen as delegate, and has it load
    // the content: the session controller, then the Wi-Fi-only check, whose success starts playback.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // After the inherited step: the controller's will-rotate hook at once, its did-rotate hook when
    // the change is over (width < height is portrait; anything else, a square too, landscape).
    void viewWillTransitionToSize(gfx::Size size, ui::ViewControllerTransitionCoordinator& coordinator) override;
    static void checkCGSize(gfx::Size size, const std::function<void()>& ifPortrait, const std::function<void()>& ifLandscape);

    // --- Sign-in screens ---
    void displayProviders(const std::vector<nlohmann::json>& providers) override;
    void navigateToURL(const std::string& url) override;
    void presentLoginViewControllerWithMVPDs(const std::vector<nlohmann::json>& providers);
    void loginDidClose() override;
    void setCableProvider(const std::string& providerId) override;
    void setUserIsAuthenticated() override;
    void setAuthenticationFailed() override;

    // --- Wi-Fi-only check and preferences ---
    void checkAllowedConnectionAvailableWithSuccess(std::function<void()> success) override;
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, long buttonIndex) override;
    void displayPreferences();
    // Empty here; the concrete screens show and hide the preferences screen their way.
    virtual void presentPreferencesViewController() {}
    virtual void dismissPreferencesViewController() {}
    void settingsPreferencesDidClose() override;

    // --- Leaving ---
    void didBackButtonClicked() override;
    // On phones portrait only and turned to portrait, the session cleaned up, then the shared
    // unwinding step (which stops the session through stopPlaybackForUnwinding).
    void dismissViewControllerToRootHomeViewControllerRecursivelyOnCompletion(CRVNHomeCompletion completion);
    // The session stops and reports without asking the screen to go back: the unwinding dismisses it.
    virtual void stopPlaybackForUnwinding();

    // --- Cast and errors ---
    void setAsCurrentViewController() override;
    // Another screen took over the cast playback this screen owned (ChromecastManager): the
    // concrete screens hand it to their controllers. Nothing here.
    virtual void cleanCastLogic() {}
    void errorDidOccur() override;
    void authorizationError() override;
    bool answers(CRVNPlayerControllerDelegate::Operation operation) const override;

protected:
    // The controller this kind of screen uses; a plain player controller here.
    virtual std::shared_ptr<CRVNPlayerController> makePlayerController();
    // The session controller this kind of screen plays with; an on-demand one by default.
    virtual std::shared_ptr<CRVNVideoPlayerController> makeVideoController();
    // Hands the start context to the session controller before playback starts.
    virtual void configureVideoController(CRVNVideoPlayerController& controller);
    // Starts playback once the Wi-Fi-only check let it.
    virtual void startPlayback() {}
    // The concrete screens' way of showing the preferences screen: the root of a navigation
    // controller of its own, presented modally and animated (it dismisses itself).
    void presentPreferencesInNavigationController();

private:
    // On phones: portrait only, and the device turned to portrait.
    static void forcePortraitOnPhones();
    void presentLogin(const std::shared_ptr<CRVNLoginViewController>& login, std::function<void()> completion);

    bool m_isLivePlayer = false;
    bool m_needsGoBack = false;
    std::weak_ptr<CRVNPlayerViewControllerDelegate> m_delegate;
    std::shared_ptr<CRVNLoginViewController> m_loginViewController;
    std::shared_ptr<CRVNSettingsPreferencesViewController> m_preferencesViewController;
    std::function<void()> m_connectionSuccessBlock;
    bool m_userInitiated = true;
    int m_videoBingeCount = 0;
};
