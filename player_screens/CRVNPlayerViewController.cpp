/*
 * Builds the playback controller when the view loads, then acts as its delegate: requests for
 * sign-in, the connection check and leaving come back here. Playback starts only through a
 * callback that passes the connection check, either directly or parked in m_connectionSuccessBlock
 * until the preferences screen closes. Sign-in and leaving are tied by m_needsGoBack, which lets a
 * closing sign-in screen finish a back that began while it was up. Work that runs later holds the
 * screen or its controller weakly and does nothing once that is gone.
 */
#include "player_screens/CRVNPlayerViewController.h"

#include "app/CRVNAppRefreshHandler.h"
#include "app/CRVNStatusBarHandler.h"
#include "config/CRVNPreferences.h"
#include "platform/av/AudioSession.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/sdk/InAppFeedbackClient.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "player_screens/CRVNRotationHandler.h"
#include "player_screens/CRVNVideoOnDemandPlayerControllerVariants.h"
#include "player_screens/ChromecastManager.h"
#include "signin/CRVNLoginViewController.h"
#include "util/CRVNDeviceUtil.h"
#include "util/CRVNReachabilityManager.h"

namespace {

// The screen must already be owned by a shared_ptr, so this cannot be used from a constructor.
// Callbacks keep the weak result so that a pending timer or network report does not hold a closed
// screen alive.
std::weak_ptr<CRVNPlayerViewController> weakScreen(CRVNPlayerViewController& screen)
{
    return std::static_pointer_cast<CRVNPlayerViewController>(screen.shared_from_this());
}

} // namespace

// Null before viewDidLoad has set a controller, and also when the controller is of another kind;
// callers check for it.
std::shared_ptr<CRVNPlayerController> CRVNPlayerViewController::playerController() const
{
    return std::dynamic_pointer_cast<CRVNPlayerController>(controller());
}

std::shared_ptr<CRVNVideoPlayerController> CRVNPlayerViewController::videoController()
{
    // Loading the view runs viewDidLoad, so a first call here can set off the whole start
    // sequence, connection check included.
    loadViewIfNeeded();
    auto player = playerController();
    return player ? player->videoController() : nullptr;
}

std::shared_ptr<CRVNPlayerController> CRVNPlayerViewController::makePlayerController()
{
    return std::make_shared<CRVNPlayerController>();
}

std::shared_ptr<CRVNVideoPlayerController> CRVNPlayerViewController::makeVideoController()
{
    return CRVNVideoPlayerController::init();
}

// Runs before the content is loaded, so the session already has both values when playback starts.
// Later changes to the screen's fields do not reach it from here.
void CRVNPlayerViewController::configureVideoController(CRVNVideoPlayerController& controller)
{
    controller.setUserInitiated(m_userInitiated);
    controller.setVideoBingeCount(m_videoBingeCount);
}

void CRVNPlayerViewController::viewDidLoad()
{
    CRVNAnimatableViewController::viewDidLoad();
    auto player = makePlayerController();
    // The view, the delegate and the controller field are all set before loading starts, because
    // loading calls back into this screen for the connection check, and those paths look the
    // controller up through playerController().
    player->setContentView(view());
    auto self = weakScreen(*this);
    player->setDelegate(std::static_pointer_cast<CRVNPlayerControllerDelegate>(self.lock()));
    setController(player);
    auto session = makeVideoController();
    configureVideoController(*session);
    player->loadContentWithVideoController(std::move(session), [self] {
        if (auto screen = self.lock())
            screen->startPlayback();
    });
}

// The result of the category change is dropped: if it fails, the screen still appears.
void CRVNPlayerViewController::viewWillAppear(bool animated)
{
    CRVNAnimatableViewController::viewWillAppear(animated);
    (void)av::AudioSession::sharedInstance().setCategory(av::AVAudioSessionCategoryPlayback);
}

void CRVNPlayerViewController::viewWillDisappear(bool animated)
{
    CRVNAnimatableViewController::viewWillDisappear(animated);
    (void)av::AudioSession::sharedInstance().setCategory(av::AVAudioSessionCategoryAmbient);
}

// Runs exactly one of the two callbacks before returning, which is why callers may pass lambdas
// that capture by reference. For example, 375 by 667 runs ifPortrait, while 667 by 375 and 500 by
// 500 run ifLandscape.
void CRVNPlayerViewController::checkCGSize(gfx::Size size, const std::function<void()>& ifPortrait, const std::function<void()>& ifLandscape)
{
    if (size.width < size.height)
        ifPortrait();
    else
        ifLandscape();
}

void CRVNPlayerViewController::viewWillTransitionToSize(gfx::Size size, ui::ViewControllerTransitionCoordinator& coordinator)
{
    CRVNAnimatableViewController::viewWillTransitionToSize(size, coordinator);
    // Held weakly because the completion below may run after the controller is gone.
    std::weak_ptr<CRVNPlayerController> weakPlayer = playerController();
    checkCGSize(size,
        [&] {
            if (auto player = weakPlayer.lock())
                player->willRotateToPortrait();
        },
        [&] {
            if (auto player = weakPlayer.lock())
                player->willRotateToLandscape();
        });
    // Nothing is animated; only the completion matters. It copies the weak pointer and the size,
    // since this call's locals no longer exist by then.
    coordinator.animateAlongsideTransition([] {}, [weakPlayer, size] {
        checkCGSize(size,
            [&] {
                if (auto player = weakPlayer.lock())
                    player->didRotateToPortrait();
            },
            [&] {
                if (auto player = weakPlayer.lock())
                    player->didRotateToLandscape();
            });
    });
}

void CRVNPlayerViewController::forcePortraitOnPhones()
{
    if (isIPadDevice())
        return;
    // The allowed orientations are narrowed before the turn is forced, so a controller asked
    // during the turn already answers portrait.
    auto& rotation = CRVNRotationHandler::sharedHandler();
    rotation.allowOnlyPortraitOrientation();
    rotation.forceRotationToPortrait();
}

// --- Sign-in screens ---

void CRVNPlayerViewController::presentLogin(const std::shared_ptr<CRVNLoginViewController>& login, std::function<void()> completion)
{
    auto self = shared_from_this();
    login->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    login->setTransitioningDelegate(std::dynamic_pointer_cast<ui::ViewControllerTransitioningDelegate>(self));
    login->setLoginDelegate(std::dynamic_pointer_cast<CRVNLoginViewControllerDelegate>(self));
    presentViewController(login, true, std::move(completion));
}

void CRVNPlayerViewController::displayProviders(const std::vector<nlohmann::json>& providers)
{
    // No provider to choose from: nothing to show.
    if (providers.empty())
        return;
    forcePortraitOnPhones();
    auto self = weakScreen(*this);
    // The list is copied into the task, as the caller's vector may be gone when the delay ends.
    fnd::RunLoop::main().postAfter(fnd::fromSeconds(kProviderPickerDelay), [self, providers] {
        if (auto screen = self.lock())
            screen->presentLoginViewControllerWithMVPDs(providers);
    });
}

// Makes a new sign-in screen each time and keeps it, so that a later navigateToURL can open the
// provider's page in the same screen.
void CRVNPlayerViewController::presentLoginViewControllerWithMVPDs(const std::vector<nlohmann::json>& providers)
{
    m_loginViewController = CRVNLoginViewController::initWithMVPDs(providers);
    presentLogin(m_loginViewController, {});
}

// Handles three cases: a sign-in screen already showing loads the address in place, one that is
// held but not showing is presented again, and with none held a new one is made.
void CRVNPlayerViewController::navigateToURL(const std::string& url)
{
    fnd::logMessage(kNavigateToURLLogText);
    if (!m_loginViewController)
        m_loginViewController = CRVNLoginViewController::init();
    // Never null from here on, so the comparison below cannot match merely because nothing is
    // presented.
    auto login = m_loginViewController;
    if (presentedViewController() == login) {
        login->setUrl(url);
        return;
    }
    // The address is set only once the presentation has completed; the lambda keeps the sign-in
    // screen alive until then.
    presentLogin(login, [login, url] { login->setUrl(url); });
}

void CRVNPlayerViewController::loginDidClose()
{
    // Undoes the portrait lock that displayProviders put on phones.
    if (!isIPadDevice()) {
        // The phone's on-demand player goes back to landscape; any other player follows the device.
        if (auto phone = std::dynamic_pointer_cast<CRVNVideoOnDemandPlayerControllerPhone>(playerController()))
            phone->rotateScreen();
        else
            CRVNRotationHandler::sharedHandler().allowAnyOrientation();
    }
    // Example: back is pressed with the sign-in screen up, so that dismissal removes only the
    // sign-in screen and sets m_needsGoBack. When the close is reported here, the second back
    // finds nothing presented, dismisses the player and tells the presenter.
    if (m_needsGoBack)
        didBackButtonClicked();
}

void CRVNPlayerViewController::setCableProvider(const std::string& providerId)
{
    if (auto player = playerController())
        player->setCableProvider(providerId);
}

// The feedback event is sent even when there is no player controller to inform.
void CRVNPlayerViewController::setUserIsAuthenticated()
{
    if (auto player = playerController())
        player->setUserIsAuthenticated();
    sdk::InAppFeedbackClient::shared().engage(kAuthenticatedEvent);
}

void CRVNPlayerViewController::setAuthenticationFailed()
{
    if (auto player = playerController())
        player->setAuthenticationFailed();
    sdk::InAppFeedbackClient::shared().engage(kAuthenticationFailedEvent);
}

// --- Wi-Fi-only check and preferences ---

void CRVNPlayerViewController::checkAllowedConnectionAvailableWithSuccess(std::function<void()> success)
{
    auto& reachability = CRVNReachabilityManager::sharedManager();
    reachability.restartMonitoring();
    // The block does its work on the first status reported and then removes itself, so each
    // request is answered once.
    auto self = weakScreen(*this);
    reachability.addReachabilityStatusChangeBlock(
        [self, success = std::move(success)](CRVNReachabilityStatus) {
            // Both captures are copied to locals before the block is removed, since removing it
            // may destroy this lambda together with what it captured.
            auto screen = self.lock();
            auto block = success;
            auto& manager = CRVNReachabilityManager::sharedManager();
            manager.removeReachabilityStatusChangeBlockWithKey(PlayerViewControllerReachabilityKey);
            const auto cellular = CRVNPreferences::sharedPreferences().qualityForKey(PREFERENCE_QUALITY_STREAM_CELLULAR);
            // Both conditions are needed for the prompt. Wi-Fi with the preference at 4, cellular
            // with any other value, and no connection at all go straight to the block.
            if (manager.isReachableViaWWAN() && cellular == kCellularStreamingOff) {
                if (!screen)
                    return;
                // Parked until settingsPreferencesDidClose runs it; answering No leaves the player
                // without running it.
                screen->m_connectionSuccessBlock = std::move(block);
                auto alert = ui::AlertView::create("", std::string(kWifiOnlyMessage),
                    std::static_pointer_cast<ui::AlertViewDelegate>(screen), std::string(kWifiOnlyNoButton), { std::string(kWifiOnlyYesButton) });
                alert->show();
                return;
            }
            if (block)
                block();
        },
        PlayerViewControllerReachabilityKey);
}

// Index 0 is taken as the No button; any other index opens the preferences.
void CRVNPlayerViewController::alertViewClickedButtonAtIndex(ui::AlertView&, long buttonIndex)
{
    if (buttonIndex == 0)
        didBackButtonClicked();
    else
        displayPreferences();
}

void CRVNPlayerViewController::displayPreferences()
{
    // Created before presenting, because presentPreferencesInNavigationController shows whatever
    // this field holds and does nothing when it is null.
    m_preferencesViewController = std::make_shared<CRVNSettingsPreferencesViewController>();
    m_preferencesViewController->setDelegate(std::dynamic_pointer_cast<CRVNSettingsPreferencesViewControllerDelegate>(shared_from_this()));
    presentPreferencesViewController();
}

void CRVNPlayerViewController::presentPreferencesInNavigationController()
{
    if (m_preferencesViewController)
        presentViewController(ui::NavigationController::create(m_preferencesViewController), true);
}

void CRVNPlayerViewController::settingsPreferencesDidClose()
{
    dismissPreferencesViewController();
    // The preference is read again rather than assumed changed: still 4 means the user kept
    // cellular streaming off, so the player is left. Any other value lets the parked start go on.
    if (CRVNPreferences::sharedPreferences().qualityForKey(PREFERENCE_QUALITY_STREAM_CELLULAR) == kCellularStreamingOff) {
        didBackButtonClicked();
        return;
    }
    // Runs once: a second close finds nothing to start.
    if (auto block = std::exchange(m_connectionSuccessBlock, {}))
        block();
}

// --- Leaving ---

void CRVNPlayerViewController::didBackButtonClicked()
{
    // While the player presents or dismisses a screen (the sign-in screens closing) a dismissal is
    // refused: the back runs again once that transition has ended, when it can take the player away.
    if (auto coordinator = transitionCoordinator()) {
        auto self = weakScreen(*this);
        // The repeated call begins again at the coordinator check, so it waits once more if
        // another transition has started meanwhile.
        coordinator->animateAlongsideTransition({}, [self] {
            fnd::RunLoop::main().post([self] {
                if (auto screen = self.lock())
                    screen->didBackButtonClicked();
            });
        });
        return;
    }
    forcePortraitOnPhones();
    auto& refresh = CRVNAppRefreshHandler::sharedHandler();
    // A pending reset replaces the dismissal entirely: the presenter is not told and m_needsGoBack
    // stays as it was.
    if (refresh.shouldReset()) {
        refresh.resetIfNeeded();
        return;
    }
    // A screen presented over the player (the sign-in screens) is what this dismissal removes:
    // the presenter hears of it only when the player itself goes.
    const bool dismissesPlayer = presentedViewController() == nullptr;
    auto self = weakScreen(*this);
    dismissViewControllerAnimated(true, [self, dismissesPlayer] {
        auto screen = self.lock();
        if (!screen || !dismissesPlayer)
            return;
        auto presenter = screen->delegate();
        if (!presenter)
            return;
        using Operation = CRVNPlayerViewControllerDelegate::Operation;
        // The sign-in check comes before the back report, and each is sent only if the presenter
        // answers it.
        if (presenter->answers(Operation::checkIfUserIsStillLoggedIn))
            presenter->checkIfUserIsStillLoggedIn();
        if (screen->m_isLivePlayer) {
            if (presenter->answers(Operation::didSelectBackFromLivePlayer))
                presenter->didSelectBackFromLivePlayer();
        } else if (presenter->answers(Operation::didSelectBackFromVODPlayer)) {
            presenter->didSelectBackFromVODPlayer();
        }
    });
    CRVNStatusBarHandler::sharedHandler().hideStatusBar();
    // Set on every dismissal, the player's own included, and not cleared again by this class.
    m_needsGoBack = true;
}

void CRVNPlayerViewController::dismissViewControllerToRootHomeViewControllerRecursivelyOnCompletion(CRVNHomeCompletion completion)
{
    forcePortraitOnPhones();
    if (auto player = playerController())
        player->cleanVideoPlayerController();
    dismissViewControllerToRootHomeViewControllerStep(shared_from_this(), std::move(completion));
}

void CRVNPlayerViewController::stopPlaybackForUnwinding()
{
    // Goes through playerController() because the screen's own videoController() would load the
    // view, and so start a session merely to stop it.
    auto player = playerController();
    if (!player || !player->videoController())
        return;
    const auto& session = player->videoController();
    // Must come before the back call, which is the call it is meant to affect.
    session->setShouldAutoDismiss(true);
    session->didBackButtonClicked();
}

// --- Cast and errors ---

void CRVNPlayerViewController::setAsCurrentViewController()
{
    ChromecastManager::sharedManager().setCurrentCastPlayerController(std::static_pointer_cast<CRVNPlayerViewController>(shared_from_this()));
}

void CRVNPlayerViewController::errorDidOccur()
{
    sdk::InAppFeedbackClient::shared().engage(kPlaybackErrorEvent);
}

void CRVNPlayerViewController::authorizationError()
{
    sdk::InAppFeedbackClient::shared().engage(kAuthorizationErrorEvent);
}

// Narrows the inherited default, which answers everything. A derived screen that handles sharing
// or content selection has to extend this too, or its controller will not send them.
bool CRVNPlayerViewController::answers(CRVNPlayerControllerDelegate::Operation operation) const
{
    using Operation = CRVNPlayerControllerDelegate::Operation;
    return operation == Operation::errorDidOccur || operation == Operation::authorizationError;
}
