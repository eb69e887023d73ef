/*
 * Runs the home screen: it presents the screen that fits what the viewer picks, chooses the
 * transitions, passes sign-in results on and reports page views. viewDidLoad() builds a home
 * controller inside this view and becomes its delegate, so picks and menu changes come back here
 * as calls. m_currentTopView and m_currentScreen are set together and tell the trackers which page
 * is up, so they must be right before a tracking call. Some presented screens hide the home view
 * once they are up; a dismissal or the next appearance shows it again.
 */
#include "home/CRVNHomeViewController.h"

#include "app/CRVNAppNotifications.h"
#include "app/CRVNDeepLinkHandler.h"
#include "app/QMPushNotificationsRequestManager.h"
#include "content/CRVNVideoOnDemandResumeDataManager.h"
#include "content/QMDataMediator.h"
#include "content/QMPromo.h"
#include "home/CRVNHomeToShowAnimator.h"
#include "home/CRVNShowToHomeAnimator.h"
#include "home/ResumeWatchingAnimator.h"
#include "home/ResumeWatchingPresentationController.h"
#include "home/ResumeWatchingViewController.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/sdk/CastContext.h"
#include "platform/sdk/InAppFeedbackClient.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "player_screens/CRVNLivePlayerViewController.h"
#include "player_screens/CRVNScheduleNavigationController.h"
#include "player_screens/ChromecastManager.h"
#include "settings/CRVNSettingsViewController.h"
#include "show/CRVNShowViewController.h"
#include "signin/CRVNAuth.h"
#include "signin/CRVNDistributorsDistributorItem.h"
#include "signin/CRVNDistributorsLink.h"
#include "signin/CRVNLoginViewController.h"
#include "signin/CRVNSystemSignOutAlert.h"
#include "tracking/CRVNAmplitudeTracker.h"
#include "tracking/CRVNAppNavigationTrackData.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/QMAnalyticsTracker.h"
#include "tracking/QMOmnitureTracker.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/CRVNDeviceUtil.h"

#include <typeinfo>

namespace {

// The screens that keep the platform's transitions on phones, by exact class.
bool keepsPlatformTransition(const ui::ViewController& screen)
{
    // typeid on a reference gives the object's real class, so a subclass of one of these doesn't
    // match and gets the custom animation.
    const auto& type = typeid(screen);
    return type == typeid(CRVNLoginViewController) || type == typeid(CRVNLivePlayerViewController)
        || type == typeid(CRVNScheduleNavigationController);
}

// Unlike the exact test above, dynamic_cast accepts subclasses too.
bool isResumeWatching(const ui::ViewController& screen) { return dynamic_cast<const ResumeWatchingViewController*>(&screen) != nullptr; }

} // namespace

CRVNHomeViewController::~CRVNHomeViewController() = default;

// MARK: Lifecycle

void CRVNHomeViewController::viewDidLoad()
{
    CRVNAnimatableViewController::viewDidLoad();
    QMTelemetryTracker::sharedManager().trackAppEventWithCode(kAppInitializedCode);

    auto homeController = CRVNHomeController::create();
    view()->setClipsToBounds(true);
    // The view and the delegate are set before loadContent(), so both are in place for whatever
    // the loading does or reports.
    homeController->setContentView(view());
    homeController->setDelegate(self());
    homeController->loadContent();
    setController(homeController);

    // Set before the screen first appears, because viewDidAppear() reports these values.
    m_currentTopView = CRVNAppScreen::Home;
    m_currentScreen = std::string(CRVNHomeController::kHomePage);

    // The observers hold this screen weakly. It owns their tokens, so a strong capture would keep
    // the screen and its own observations alive together.
    std::weak_ptr<CRVNHomeViewController> weak = self();
    auto& center = fnd::NotificationCenter::defaultCenter();
    m_didBecomeActiveToken = center.addObserverForName(kAppDelegateDidBecomeActiveNotification, [weak](const fnd::Notification&) {
        if (auto home = weak.lock())
            home->applicationDidBecomeActive();
    });
    m_castSlotToken = center.addObserverForName(kCastSlotFinishedNotification, [weak](const fnd::Notification&) {
        if (auto home = weak.lock())
            home->checkMiniCastController();
    });

    m_miniCastController = sdk::CastContext::shared().createMiniMediaControlsViewController();
    // This is the platform's containment order: the child is added, its view is placed in the
    // container, then the child is told that the move is complete.
    addChildViewController(m_miniCastController);
    homeController->addSubviewToCastControllerContainer(m_miniCastController->view());
    m_miniCastController->didMoveToParentViewController(this);
    // Changes of the cast bar before this point aren't reported here; updateCastController() reads
    // the bar's state directly when the screen appears.
    m_miniCastController->setDelegate(weak);
}

void CRVNHomeViewController::viewWillAppear(bool animated)
{
    CRVNAnimatableViewController::viewWillAppear(animated);
    // Covers returns that never ask this object for a dismissal animator. On a tablet, for
    // instance, the live player hides the home view but is presented without this object as its
    // transitioning delegate.
    view()->setHidden(false);
}

void CRVNHomeViewController::viewDidAppear(bool animated)
{
    CRVNAnimatableViewController::viewDidAppear(animated);
    auto& mediator = QMDataMediator::sharedMediator();
    // exchange() returns the old flag while setting it, so the time is taken on the first
    // appearance only. A splash at 100.0 s and a home screen at 102.5 s store 2.5 s, which later
    // page views reuse.
    if (!std::exchange(m_homeDataLoadTimeTaken, true))
        mediator.setHomeDataLoadTime(fnd::Date::now().timeIntervalSinceReferenceDate() - mediator.splashAppearTime());
    // Comes after the measurement, which it may send. With the menu open the page is reported
    // without a load time.
    trackPageView(m_currentScreen == CRVNHomeController::kHomePage);
    // Cleared before it runs, so a block that presents again never runs twice.
    if (auto block = std::exchange(m_homePresentationOnCompleteBlock, {}))
        block(self());
    sdk::InAppFeedbackClient::shared().engage(kHomeScreenViewEvent);
    askForPushPermission();
    updateCastController();
}

void CRVNHomeViewController::applicationDidBecomeActive()
{
    checkIfUserIsStillLoggedIn();
    ChromecastManager::sharedManager().requestMediaStatus();
    updateCastController();
}

void CRVNHomeViewController::checkMiniCastController()
{
    fnd::logMessage("[CAST] Check Mini cast Controller status in home");
    updateCastController();
}

void CRVNHomeViewController::updateCastController()
{
    // Reads the bar's present state, while miniMediaControlsViewControllerShouldAppear() passes on
    // a change as it happens. Nothing is done until viewDidLoad() has made both controllers.
    auto home = homeController();
    if (home && m_miniCastController)
        home->updateCastControllerShouldAppear(m_miniCastController->active(), m_miniCastController->minHeight());
}

void CRVNHomeViewController::miniMediaControlsViewControllerShouldAppear(sdk::CastMiniMediaControlsViewController& controller, bool shouldAppear)
{
    if (auto home = homeController())
        home->updateCastControllerShouldAppear(shouldAppear, controller.minHeight());
}

void CRVNHomeViewController::checkIfUserIsStillLoggedIn()
{
    auto home = homeController();
    // During a sign-in the check is skipped, so coming back to the app halfway through leaves the
    // state to setUserIsAuthenticated(), setAuthenticationFailed() or loginDidClose().
    if (home && !home->userIsAuthenticating())
        home->verifyIfUserIsAuthenticated();
    updateCastController();
}

void CRVNHomeViewController::askForPushPermission()
{
    // There are three cases. If a prompt is due, it is marked as seen only once it is up; if none
    // is due but one was shown before, that and the permission setting are reported; if none was
    // ever shown, it is reported as not seen.
    auto& requests = QMPushNotificationsRequestManager::sharedManager();
    if (requests.shouldShowPushNotificationsRequest()) {
        auto prompt = requests.pushNotificationsRequestController();
        std::weak_ptr<CRVNHomeViewController> weak = self();
        // The waiting block owns the prompt but not the home screen. If the screen is gone when
        // the delay ends, the prompt is dropped and nothing is recorded.
        fnd::RunLoop::main().postAfter(fnd::fromSeconds(kPushPromptDelay), [weak, prompt] {
            auto home = weak.lock();
            if (!home)
                return;
            // Recorded once the prompt is up: a home screen already presenting (or in a
            // transition) refuses it, and then the viewer has not seen it.
            home->presentViewController(prompt, true, [] { QMAnalyticsTracker::setUserHasSeenNotificationPrompt(true); });
        });
    } else if (requests.hasShownPromptBefore()) {
        QMAnalyticsTracker::setUserHasSeenNotificationPrompt(true);
        QMAnalyticsTracker::setUserAcceptedSeeingPrompt(requests.shouldRequestNotificationsPermissions());
    } else {
        QMAnalyticsTracker::setUserHasSeenNotificationPrompt(false);
    }
}

// MARK: Presentations

void CRVNHomeViewController::presentScreen(const std::shared_ptr<ui::ViewController>& screen, bool customOnPhone, bool customOnTablet,
    std::function<void()> completion)
{
    // The custom style and the delegate go together. A screen that passes false for the current
    // device keeps the platform's presentation, and this object isn't asked for an animator.
    if (isIPadDevice() ? customOnTablet : customOnPhone) {
        screen->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
        screen->setTransitioningDelegate(self());
    }
    presentViewController(screen, true, std::move(completion));
}

std::function<void()> CRVNHomeViewController::hideHomeViewWhenUp()
{
    // Meant as a presentation's completion: hiding the home view any earlier would blank it while
    // the new screen is still moving in.
    std::weak_ptr<CRVNHomeViewController> weak = self();
    return [weak] {
        if (auto home = weak.lock())
            home->view()->setHidden(true);
    };
}

void CRVNHomeViewController::didSelectContent(const std::shared_ptr<QMContent>& content)
{
    // Recorded before the show page is made, since this method hands that page no content.
    QMDataMediator::sharedMediator().setCurrentSelectedContent(content);
    if (content && content->contentType() == QMContentType::Promo) {
        handlePromoItem(std::static_pointer_cast<QMPromo>(content));
        return;
    }
    auto showPage = std::make_shared<CRVNShowViewController>();
    showPage->setDelegate(self());
    presentScreen(showPage, /*customOnPhone=*/true, /*customOnTablet=*/false);
}

void CRVNHomeViewController::didClickOnTvLive()
{
    auto live = std::make_shared<CRVNLivePlayerViewController>();
    live->setDelegate(self());
    live->setPlayAutomatically(true);
    // On phones this sets the custom style, yet the animator methods return nothing for this
    // class, so the platform's animation runs. The delegate still matters, because its dismissal
    // call shows the home view again.
    presentScreen(live, /*customOnPhone=*/true, /*customOnTablet=*/false, hideHomeViewWhenUp());
}

void CRVNHomeViewController::didClickOnSchedule()
{
    auto schedule = std::make_shared<CRVNScheduleNavigationController>();
    schedule->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    // Set on phones and tablets alike. No animator is supplied for this class on either, so the
    // delegate's work here is to show the home view again on dismissal.
    schedule->setTransitioningDelegate(self());
    presentViewController(schedule, true, hideHomeViewWhenUp());
}

void CRVNHomeViewController::didClickOnSettings() { presentViewController(std::make_shared<CRVNSettingsViewController>(), true); }

void CRVNHomeViewController::didClickOnSearch()
{
    auto search = std::make_shared<SearchViewController>();
    search->setDelegate(self());
    presentScreen(search, false, false);
}

void CRVNHomeViewController::didClickOnResumeWatching()
{
    auto& store = CRVNVideoOnDemandResumeDataManager::sharedManager();
    // Refreshed before it is read, so the screen starts from the current list.
    store.updateResumeWatchingVideosArray();
    // Custom on tablets only, where the delegate methods below supply an animator and a
    // presentation controller for this screen.
    presentScreen(ResumeWatchingViewController::initWithArray(store.resumeWatchingVideosArray()), /*customOnPhone=*/false,
        /*customOnTablet=*/true);
}

void CRVNHomeViewController::didClickOnProviderWatermarkWithProviderId(const std::string& /*providerId*/)
{
    auto distributor = CRVNAuth::sharedAuth().cableProviderDistributor();
    auto link = distributor ? distributor->link() : nullptr;
    // The distributor, its link or the link's text may each be missing. Then no page opens and no
    // click is tracked, as the return comes before both.
    if (!link || !link->text())
        return;
    trackClick("provider logo");
    openWebViewWithURL(*link->text());
}

void CRVNHomeViewController::handlePromoItem(const std::shared_ptr<QMPromo>& promo)
{
    // An external promo with a web address opens in the in-app browser, and one with another
    // scheme, such as mailto, goes to the platform. Any other link type is treated as a deep link.
    if (promo->link_type() == "external") {
        const auto& url = promo->external_url();
        if (!url)
            return;
        // A URL without a scheme yields an empty string here and so goes to the platform as well.
        const std::string scheme = url->scheme().value_or("");
        if (scheme == "http" || scheme == "https")
            openWebViewWithURL(url->absoluteString());
        else
            ui::Application::sharedApplication().openURL(url->absoluteString());
        return;
    }
    CRVNDeepLinkHandler router;
    router.setSkipDelay(true);
    router.handleURL(promo->deep_link(), ui::Application::sharedApplication().keyWindow());
}

void CRVNHomeViewController::openWebViewWithURL(const std::string& url)
{
    auto browser = CRVNWebViewController::create();
    browser->setDelegate(self());
    browser->loadURL(url);
    // Kept in a member because didWebViewCloseButtonClicked() gets no argument that says which
    // page to close.
    m_navWebViewController = ui::NavigationController::create(browser);
    m_navWebViewController->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    presentViewController(m_navWebViewController, true);
}

void CRVNHomeViewController::didWebViewCloseButtonClicked()
{
    // The member is emptied before the dismissal, so a second close finds nothing to do, while the
    // local pointer keeps the browser alive during the call.
    if (auto browser = std::exchange(m_navWebViewController, nullptr))
        browser->dismissViewControllerAnimated(true);
}

void CRVNHomeViewController::navigateToURL(const std::string& url)
{
    fnd::logMessage("navigateToURL");
    presentSignInPage(url);
}

void CRVNHomeViewController::addViewController(const std::shared_ptr<ui::ViewController>& viewController)
{
    // Null is ignored. Only the parent and child relation is set up here; the child's view isn't
    // added to any view.
    if (!viewController)
        return;
    addChildViewController(viewController);
    viewController->didMoveToParentViewController(this);
}

void CRVNHomeViewController::didLogOut() { sdk::InAppFeedbackClient::shared().engage(kUserLoggedOutEvent); }

void CRVNHomeViewController::didLogOutFromSSO()
{
    presentViewController(CRVNSystemSignOutAlert::make(), true);
}

void CRVNHomeViewController::didSelectBackFromLivePlayer() { sdk::InAppFeedbackClient::shared().engage(kLiveStoppedEvent); }

void CRVNHomeViewController::didSelectBackFromVODPlayer() { sdk::InAppFeedbackClient::shared().engage(kVODStoppedEvent); }

// MARK: Sign-in

void CRVNHomeViewController::loginDidClose()
{
    // The page under the sign-in screen is visible again and counts as a new view. If the menu was
    // open, the menu is reported, without a load time.
    trackPageView(m_currentScreen == CRVNHomeController::kHomePage);
    CRVNLoginPresenter::loginDidClose();
    // Closed without a status (the picker's close): nothing else will end the wait for one.
    auto home = homeController();
    if (home && home->userIsAuthenticating()) {
        // Cleared before the check, because the flag means that a result is still expected. Left
        // set, it would make checkIfUserIsStillLoggedIn() skip its check on later activations.
        home->setUserIsAuthenticating(false);
        home->verifyIfUserIsAuthenticated();
    }
}

void CRVNHomeViewController::setUserIsAuthenticated()
{
    // The event below is sent even when there is no home controller to tell;
    // setAuthenticationFailed() works the same way.
    if (auto home = homeController())
        home->setUserIsAuthenticated();
    sdk::InAppFeedbackClient::shared().engage(kAuthenticatedEvent);
}

void CRVNHomeViewController::setAuthenticationFailed()
{
    if (auto home = homeController())
        home->setAuthenticationFailed();
    sdk::InAppFeedbackClient::shared().engage(kAuthenticationFailedEvent);
}

void CRVNHomeViewController::setCableProvider(const std::string& providerId)
{
    if (auto home = homeController())
        home->setCableProvider(providerId);
}

// MARK: Tracking

void CRVNHomeViewController::trackPageView(bool withLoadTime)
{
    // One page view goes to four trackers. The first and the last take the page from
    // m_currentTopView and the two between them from m_currentScreen, so a caller that switches
    // pages must update both beforehand.
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchAppNavigationPresentedNewScreenWithTrackData(
        std::make_shared<CRVNAppNavigationTrackData>(m_currentTopView));
    QMOmnitureTracker::trackPageAppeared(m_currentScreen);
    nlohmann::json page { { "page_name", QMTelemetryTracker::pageNameForGenericPage(m_currentScreen) }, { "layout_type", m_currentScreen } };
    if (withLoadTime)
        page["data_load_time"] = QMDataMediator::sharedMediator().homeDataLoadTime() * 1000;
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(kPageViewCode, page);
    CRVNAmplitudeTracker::sharedManager().trackPageViewWithInfo({ { "Page Name", CRVNAmplitudeTracker::stringForAppScreen(m_currentTopView) } });
}

void CRVNHomeViewController::trackClick(std::string_view title)
{
    // The click is credited to the page that m_currentScreen names at the moment of the call, so
    // it belongs before a page switch.
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(kClickCode,
        { { "page_name", QMTelemetryTracker::pageNameForGenericPage(m_currentScreen) }, { "layout_type", m_currentScreen },
            { "click_element_type", "button" }, { "click_title", title } });
}

void CRVNHomeViewController::didOpenMenu()
{
    // Sent before the values change, so the click counts for the page the menu was opened from.
    trackClick("menu");
    m_currentTopView = CRVNAppScreen::Menu;
    m_currentScreen = std::string(CRVNHomeController::kMenuPage);
    trackPageView(false);
}

void CRVNHomeViewController::didCloseMenu()
{
    // The exit has to go out while m_currentScreen still names the menu; after the switch it would
    // be reported for the home page.
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(kPageExitCode,
        { { "page_name", QMTelemetryTracker::pageNameForGenericPage(m_currentScreen) }, { "layout_type", m_currentScreen } });
    m_currentTopView = CRVNAppScreen::Home;
    m_currentScreen = std::string(CRVNHomeController::kHomePage);
    trackPageView(true);
}

// MARK: Transitions

std::shared_ptr<ui::ViewControllerAnimatedTransitioning> CRVNHomeViewController::animationControllerForPresentedController(
    ui::ViewController& presented, ui::ViewController& /*presenting*/, ui::ViewController& /*source*/)
{
    // Null leaves the transition to the platform. On tablets only the resume-watching screen gets
    // an animator; on phones every screen that asks gets one, except the three classes listed at
    // the top.
    if (isIPadDevice()) {
        if (!isResumeWatching(presented))
            return nullptr;
        return ResumeWatchingAnimator::forPresenterOfSize(view()->frame().size, /*presenting=*/true);
    }
    if (keepsPlatformTransition(presented))
        return nullptr;
    return std::make_shared<CRVNHomeToShowAnimator>();
}

std::shared_ptr<ui::ViewControllerAnimatedTransitioning> CRVNHomeViewController::animationControllerForDismissedController(ui::ViewController& dismissed)
{
    // Done before any return below, because the home view must be visible behind the departing
    // screen whichever animation runs. Without it, a view hidden by hideHomeViewWhenUp() would
    // leave a gap there.
    view()->setHidden(false);
    if (isIPadDevice()) {
        // The same tests as for presenting, so a screen leaves with the counterpart of the
        // animation it came with.
        if (!isResumeWatching(dismissed))
            return nullptr;
        return ResumeWatchingAnimator::forPresenterOfSize(view()->frame().size, /*presenting=*/false);
    }
    if (keepsPlatformTransition(dismissed))
        return nullptr;
    return std::make_shared<CRVNShowToHomeAnimator>();
}

std::shared_ptr<ui::PresentationController> CRVNHomeViewController::presentationControllerForPresentedViewController(
    const std::shared_ptr<ui::ViewController>& presented, const std::shared_ptr<ui::ViewController>& presenting, ui::ViewController& /*source*/)
{
    // Matches the tablet branch of the animator methods, so the resume-watching screen gets its
    // own presentation controller exactly where it gets its own animator. In the other cases null
    // selects the platform's default.
    if (!isIPadDevice() || !presented || !isResumeWatching(*presented))
        return nullptr;
    return std::make_shared<ResumeWatchingPresentationController>(presented, presenting);
}
