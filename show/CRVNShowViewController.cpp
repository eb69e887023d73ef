/*
 * Runs the show page on phone and tablet: it picks the page controller, acts on the page's taps,
 * and reports views, clicks and exits to the trackers. viewDidLoad builds the controller and the
 * mini cast child; after that, actions arrive as calls on this object. Some screens open over the
 * page, while others go through dismissThen, which closes the page first and then asks the opener
 * to carry on. m_currentTopView and m_currentScreen hold the screen the trackers should name, and
 * m_selectedVideo links a video's start to the page view sent on return.
 */
#include "show/CRVNShowViewController.h"

#include "app/CRVNAppNotifications.h"
#include "app/CRVNDeepLinkHandler.h"
#include "content/CRVNVideoOnDemandResumeDataManager.h"
#include "content/QMDataMediator.h"
#include "content/QMMovie.h"
#include "content/QMShow.h"
#include "content/QMVisualAsset.h"
#include "home/ResumeWatchingAnimator.h"
#include "home/ResumeWatchingPresentationController.h"
#include "home/ResumeWatchingViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/sdk/CastContext.h"
#include "platform/sdk/InAppFeedbackClient.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "player_screens/CRVNLivePlayerViewController.h"
#include "player_screens/CRVNVideoOnDemandPlayerViewController.h"
#include "player_screens/ChromecastManager.h"
#include "settings/CRVNSettingsViewController.h"
#include "show/CRVNShowController.h"
#include "show/CRVNShowControllerPhone.h"
#include "show/CRVNShowControllerTablet.h"
#include "signin/CRVNSystemSignOutAlert.h"
#include "tracking/CRVNAmplitudeTracker.h"
#include "tracking/CRVNAppNavigationTrackData.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/QMAnalyticsTracker.h"
#include "tracking/QMOmnitureTracker.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/CRVNDeviceUtil.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <typeinfo>

namespace {

std::string lowercased(std::string text)
{
    // std::tolower needs a value that fits unsigned char; passing a negative plain char would be
    // undefined behaviour.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

// The content is taken once, at construction. setupActivity and viewDidAppear read selection()
// instead, and so see later changes.
CRVNShowViewController::CRVNShowViewController()
    : CRVNShowViewController(QMDataMediator::sharedMediator().currentSelectedContent())
{
}

CRVNShowViewController::CRVNShowViewController(std::shared_ptr<QMContent> content)
    : m_content(std::move(content))
{
}

// Null when the current controller is of another kind or not set yet, so callers test it.
std::shared_ptr<CRVNShowController> CRVNShowViewController::showController() const
{
    return std::dynamic_pointer_cast<CRVNShowController>(controller());
}

std::shared_ptr<CRVNShowSponsorView> CRVNShowViewController::showSponsorView() const
{
    auto phone = std::dynamic_pointer_cast<CRVNShowControllerPhone>(controller());
    return phone ? phone->sponsorView() : nullptr;
}

std::shared_ptr<ui::Button> CRVNShowViewController::closeButton() const
{
    auto phone = std::dynamic_pointer_cast<CRVNShowControllerPhone>(controller());
    return phone ? phone->backButton() : nullptr;
}

CRVNShowViewController::~CRVNShowViewController() = default;

// m_store, when set, takes precedence over the shared mediator. The value is read afresh and is
// null once shouldGoBack has cleared it.
std::shared_ptr<QMContent> CRVNShowViewController::selection() const
{
    return (m_store ? *m_store : QMDataMediator::sharedMediator()).currentSelectedContent();
}

// Common fields for the page's telemetry. A show adds show_id, a movie content_id, and other or
// null content neither. Clicks pass withURL as false; page views and exits pass true and so carry
// the deep link of a show or movie too.
nlohmann::json CRVNShowViewController::showPageRecord(const std::shared_ptr<QMContent>& item, bool withURL)
{
    std::optional<std::string> name;
    if (item && !item->name().empty())
        name = item->name();
    const auto normalised = QMOmnitureTracker::stringForContent(name);
    nlohmann::json record { { "page_name", QMTelemetryTracker::pageNameForLandingPageWithName(normalised) }, { "layout_type", "show" },
        { "module_type", normalised }, { "module_title", "latest" } };
    if (auto show = std::dynamic_pointer_cast<QMShow>(item)) {
        record["show_id"] = show->partner_api_id();
        if (withURL)
            record["url"] = QMTelemetryTracker::deeplinkUrlForShowLandingWithId(show->partner_api_id());
    } else if (auto movie = std::dynamic_pointer_cast<QMMovie>(item)) {
        record["content_id"] = movie->partner_api_id();
        if (withURL)
            record["url"] = QMTelemetryTracker::deeplinkUrlForMovieWithId(movie->partner_api_id());
    }
    return record;
}

// Sends whatever m_currentTopView holds, so callers that change the screen must set it first.
void CRVNShowViewController::dispatchNavigation() const
{
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchAppNavigationPresentedNewScreenWithTrackData(
        std::make_shared<CRVNAppNavigationTrackData>(m_currentTopView));
}

// Reads the cast controller's present state instead of waiting for its delegate callback. Nothing
// happens until both the page and the cast controller exist.
void CRVNShowViewController::updateCastController()
{
    auto page = showController();
    if (page && m_miniCastController)
        page->updateCastControllerShouldAppear(m_miniCastController->active(), m_miniCastController->minHeight());
}

// MARK: Lifecycle

void CRVNShowViewController::viewDidLoad()
{
    CRVNAnimatableViewController::viewDidLoad();
    auto& store = m_store ? *m_store : QMDataMediator::sharedMediator();
    std::shared_ptr<CRVNShowController> page;
    if (isIPadDevice())
        page = std::make_shared<CRVNShowControllerTablet>(store);
    else
        page = std::make_shared<CRVNShowControllerPhone>(store);
    // The delegate and view go in before loadContent and the login check run. The controller is
    // registered only afterwards, so a callback during these calls doesn't find it through
    // showController().
    page->setDelegate(std::static_pointer_cast<CRVNShowControllerDelegate>(self()));
    page->setContentView(view());
    page->loadContent();
    page->verifyIfUserIsAuthenticated();
    setController(page);
    // These two name the same screen for different trackers and must change together, as
    // didOpenMenu and didCloseMenu do.
    m_currentTopView = CRVNAppScreen::ShowLanding;
    m_currentScreen = std::string(kShowLandingPage);
    m_selectedVideo = false;

    // The notification centre keeps the blocks, so a strong capture would keep the page alive as
    // long as they are registered.
    std::weak_ptr<CRVNShowViewController> weak = self();
    auto& center = fnd::NotificationCenter::defaultCenter();
    m_didBecomeActiveToken = center.addObserverForName(kAppDelegateDidBecomeActiveNotification, [weak](const fnd::Notification&) {
        if (auto showPage = weak.lock())
            showPage->applicationDidBecomeActive();
    });
    m_castSlotToken = center.addObserverForName(kCastSlotFinishedNotification, [weak](const fnd::Notification&) {
        if (auto showPage = weak.lock())
            showPage->checkMiniCastController();
    });

    setupActivity();

    // Containment in the order UIKit expects: add the child, place its view, then tell it that the
    // move is done.
    m_miniCastController = sdk::CastContext::shared().createMiniMediaControlsViewController();
    addChildViewController(m_miniCastController);
    page->addSubviewToCastControllerContainer(m_miniCastController->view());
    m_miniCastController->didMoveToParentViewController(this);
    m_miniCastController->setDelegate(std::weak_ptr<sdk::CastMiniMediaControlsViewControllerDelegate>(self()));
}

// Publishes the selected show or movie as the current user activity. The old activity is dropped
// first, so every early return below leaves none in place.
void CRVNShowViewController::setupActivity()
{
    if (m_userActivity)
        m_userActivity->invalidate();
    m_userActivity.reset();
    const auto item = selection();
    if (!item)
        return;
    // A bundle id of a.b gives a.b.show or a.b.movie; without one the type is just the suffix.
    const auto bundleId = fnd::Bundle::mainBundle().objectForInfoDictionaryKey("CFBundleIdentifier").value_or("");
    std::string type;
    std::string identifier;
    if (item->contentType() == QMContentType::Show) {
        type = bundleId + ".show";
        if (auto show = std::dynamic_pointer_cast<QMShow>(item))
            identifier = show->partner_api_id();
    } else if (item->contentType() == QMContentType::Movie) {
        type = bundleId + ".movie";
        if (auto movie = std::dynamic_pointer_cast<QMMovie>(item))
            identifier = lowercased(movie->partner_api_id());
        fnd::logMessage("External media content id: " + identifier);
    } else {
        return;
    }
    auto activity = std::make_shared<ui::PublishedUserActivity>(type);
    if (!ui::PublishedUserActivity::supportsExternalMediaContentIdentifier())
        return;
    activity->setExternalMediaContentIdentifier(identifier);
    m_userActivity = activity;
    m_userActivity->becomeCurrent();
}

void CRVNShowViewController::viewDidAppear(bool animated)
{
    CRVNAnimatableViewController::viewDidAppear(animated);
    if (auto phone = std::dynamic_pointer_cast<CRVNShowControllerPhone>(controller()))
        phone->pageDidAppear();
    const auto item = selection();
    std::optional<std::string> name;
    if (item && !item->name().empty())
        name = item->name();
    dispatchNavigation();
    QMOmnitureTracker::trackShowPageAppearedWithShowName(name);
    QMAnalyticsTracker::trackLandingPageEvent(item);
    // The event template must contain %@: it is swapped for the name, or for nothing when there is
    // no name, and std::string::replace throws if find comes back with npos.
    std::string event(kShowLandingViewEvent);
    event.replace(event.find("%@"), 2, name.value_or(""));
    sdk::InAppFeedbackClient::shared().engage(event);
    nlohmann::json info { { "Page Name", CRVNAmplitudeTracker::stringForAppScreen(m_currentTopView) } };
    if (name)
        info["Show Name"] = *name;
    CRVNAmplitudeTracker::sharedManager().trackPageViewWithInfo(info);
    updateCastController();
}

void CRVNShowViewController::viewWillDisappear(bool animated)
{
    // Uses the controller's own content, not selection(): on the way back shouldGoBack has cleared
    // the selection before the dismissal starts, and a record built from it would lose its id.
    auto page = showController();
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(kPageExitCode, showPageRecord(page ? page->content() : nullptr, true));
    CRVNAnimatableViewController::viewWillDisappear(animated);
    if (m_userActivity)
        m_userActivity->invalidate();
}

// Coming to the foreground is handled like a return from another screen: the page is tracked again
// and the cast state refreshed.
void CRVNShowViewController::applicationDidBecomeActive() { checkIfUserIsStillLoggedIn(); }

void CRVNShowViewController::checkMiniCastController()
{
    fnd::logMessage("[CAST] Check Mini cast Controller status in show");
    updateCastController();
}

void CRVNShowViewController::miniMediaControlsViewControllerShouldAppear(sdk::CastMiniMediaControlsViewController& controller, bool shouldAppear)
{
    if (auto page = showController())
        page->updateCastControllerShouldAppear(shouldAppear, controller.minHeight());
}

void CRVNShowViewController::presentActivityViewController(const std::shared_ptr<ui::ViewController>& viewController)
{
    viewController->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    presentViewController(viewController, true);
}

// MARK: Leaving the page

void CRVNShowViewController::shouldGoBack()
{
    // Built before the selection is cleared below, or the click would carry neither name nor id.
    auto record = showPageRecord(selection(), false);
    record["click_element_type"] = "button";
    record["click_title"] = "back";
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(kClickCode, record);
    if (auto page = showController())
        page->setBackButtonClicked(true);
    (m_store ? *m_store : QMDataMediator::sharedMediator()).setCurrentSelectedContent(nullptr);
    close();
}

void CRVNShowViewController::close()
{
    dismissThen([](CRVNShowViewControllerDelegate& opener) { opener.checkIfUserIsStillLoggedIn(); },
        CRVNShowViewControllerDelegate::Operation::checkIfUserIsStillLoggedIn);
}

// Runs step on the opener after the dismissal completes. It is skipped when the page or its
// delegate is gone by then, or when an operation is given that the delegate doesn't answer;
// without an operation no such test is made.
void CRVNShowViewController::dismissThen(std::function<void(CRVNShowViewControllerDelegate&)> step,
    std::optional<CRVNShowViewControllerDelegate::Operation> operation)
{
    std::weak_ptr<CRVNShowViewController> weak = self();
    dismissViewControllerAnimated(true, [weak, step = std::move(step), operation] {
        auto showPage = weak.lock();
        auto opener = showPage ? showPage->delegate() : nullptr;
        if (opener && (!operation || opener->answers(*operation)))
            step(*opener);
    });
}

void CRVNShowViewController::didClickOnTvLive()
{
    // The tracking sits inside the step, so the click is counted only if the opener is there and
    // answers.
    dismissThen(
        [](CRVNShowViewControllerDelegate& opener) {
            CRVNTrackableEventDispatcher::sharedDispatcher().dispatchCustomEvent("LiveClicked", std::map<std::string, std::string> { { "source", "ShowLanding" } });
            QMOmnitureTracker::trackLiveButtonClicked("live");
            opener.didClickOnTvLive();
        },
        CRVNShowViewControllerDelegate::Operation::didClickOnTvLive);
}

void CRVNShowViewController::didClickOnSearch()
{
    dismissThen(
        [](CRVNShowViewControllerDelegate& opener) {
            QMOmnitureTracker::trackGeneralClickWithCTA("Search", std::string(kShowLandingPage));
            opener.didClickOnSearch();
        },
        CRVNShowViewControllerDelegate::Operation::didClickOnSearch);
}

void CRVNShowViewController::didClickOnProviderWatermarkWithProviderId(const std::string& providerId)
{
    // providerId is captured by copy because the step can run after this method has returned.
    dismissThen([providerId](CRVNShowViewControllerDelegate& opener) { opener.didClickOnProviderWatermarkWithProviderId(providerId); },
        CRVNShowViewControllerDelegate::Operation::didClickOnProviderWatermarkWithProviderId);
}

void CRVNShowViewController::didSelectContent(const std::shared_ptr<QMContent>& content)
{
    // Null content is allowed: the event then carries an empty name and id, and the opener
    // receives the null.
    dismissThen(
        [content](CRVNShowViewControllerDelegate& opener) {
            CRVNTrackableEventDispatcher::sharedDispatcher().dispatchCustomEvent("ShowClicked",
                std::map<std::string, std::string> { { "source", "ShowLanding" }, { "show_name", content ? content->name() : std::string() },
                    { "show_id", content ? content->_id() : std::string() } });
            QMOmnitureTracker::trackClickedShow(content, std::string(kShowLandingPage), "");
            opener.loadNewShowViewController(content);
        },
        CRVNShowViewControllerDelegate::Operation::loadNewShowViewController);
}

// Same hand-over as didSelectContent, without the click tracking.
void CRVNShowViewController::didSelectShowWithContent(const std::shared_ptr<QMContent>& content)
{
    dismissThen([content](CRVNShowViewControllerDelegate& opener) { opener.loadNewShowViewController(content); },
        CRVNShowViewControllerDelegate::Operation::loadNewShowViewController);
}

// MARK: Screens over the page

void CRVNShowViewController::didClickOnSchedule()
{
    // Opened over the page, whereas didClickOnTvLive dismisses the page and leaves the next step
    // to the opener.
    auto live = std::make_shared<CRVNLivePlayerViewController>();
    live->setPlayAutomatically(true);
    live->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    presentViewController(live, true);
}

void CRVNShowViewController::didClickOnSettings()
{
    auto settings = std::make_shared<CRVNSettingsViewController>();
    settings->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    presentViewController(settings, true);
}

void CRVNShowViewController::didClickOnResumeWatching()
{
    auto& resume = CRVNVideoOnDemandResumeDataManager::sharedManager();
    // Refreshed first, since the screen is built from the array read on the next line.
    resume.updateResumeWatchingVideosArray();
    auto screen = ResumeWatchingViewController::initWithArray(resume.resumeWatchingVideosArray());
    // The iPad form needs both settings: the custom style is what makes UIKit ask the
    // transitioning delegate for a presentation controller.
    if (isIPadDevice()) {
        screen->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
        screen->setTransitioningDelegate(self());
    }
    presentViewController(screen, true);
}

void CRVNShowViewController::presentViewControllerAsModal(const std::shared_ptr<ui::ViewController>& viewController, bool asModal)
{
    if (!viewController)
        return;
    if (asModal) {
        // As transitioning delegate the page returns null for screens other than resume watching,
        // which leaves the platform's default transition.
        viewController->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
        viewController->setTransitioningDelegate(self());
    }
    presentViewController(viewController, true);
}

void CRVNShowViewController::addViewController(const std::shared_ptr<ui::ViewController>& viewController)
{
    if (!viewController)
        return;
    // Makes the child relationship only; the view isn't added here, so the caller has to place it.
    addChildViewController(viewController);
    viewController->didMoveToParentViewController(this);
}

void CRVNShowViewController::openModalViewController(const std::shared_ptr<ui::ViewController>& viewController)
{
    if (viewController)
        presentViewController(viewController, true);
}

// Reports the click and the page exit, then opens the player over the page. A video the store
// can't find still opens the player; its click just lacks the video's own fields.
void CRVNShowViewController::playVideoWithId(const std::string& videoId)
{
    const auto item = selection();
    const auto video = (m_store ? *m_store : QMDataMediator::sharedMediator()).searchVideoWithId(videoId);
    auto click = showPageRecord(item, false);
    click["click_element_type"] = "cell";
    if (video) {
        click["click_title"] = video->name();
        click["click_content_id"] = video->partner_api_id();
        click["click_item_position"] = video->num();
        click["click_content_type"] = video->type_for_feed();
        // The URL, the thumbnail and the thumbnail's image URL may each be missing; the matching
        // field is then left out.
        if (video->url())
            click["click_uri"] = video->url()->absoluteString();
        if (video->thumbnail())
            if (auto image = video->thumbnail()->imageURL())
                click["click_image_id"] = image->absoluteString();
        click["click_content_locked"] = video->accessLevel();
    }
    auto& telemetry = QMTelemetryTracker::sharedManager();
    telemetry.trackPageEventWithCode(kClickCode, click);
    // The page counts as left once playback starts; m_selectedVideo remembers that a page view is
    // due on return.
    telemetry.trackPageEventWithCode(kPageExitCode, showPageRecord(item, true));
    m_selectedVideo = true;
    auto player = std::make_shared<CRVNVideoOnDemandPlayerViewController>(videoId);
    player->setDelegate(std::static_pointer_cast<CRVNPlayerViewControllerDelegate>(self()));
    player->setShouldChangeFreeWheelCShow(true);
    player->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    player->setTransitioningDelegate(self());
    presentViewController(player, true);
}

void CRVNShowViewController::handleDeepLinking(const std::string& url)
{
    CRVNDeepLinkHandler router;
    router.setSkipDelay(true);
    router.handleURL(fnd::URL::parse(url), ui::Application::sharedApplication().keyWindow());
}

void CRVNShowViewController::didLogOut() { sdk::InAppFeedbackClient::shared().engage(kUserLoggedOutEvent); }

void CRVNShowViewController::didLogOutFromSSO()
{
    presentViewController(CRVNSystemSignOutAlert::make(), true);
}

void CRVNShowViewController::didSelectBackFromLivePlayer() { sdk::InAppFeedbackClient::shared().engage(kLiveStoppedEvent); }

void CRVNShowViewController::didSelectBackFromVODPlayer() { sdk::InAppFeedbackClient::shared().engage(kVODStoppedEvent); }

// MARK: Returning to the page

void CRVNShowViewController::trackPageAgain()
{
    const auto item = selection();
    dispatchNavigation();
    QMOmnitureTracker::trackPageAppeared(m_currentScreen);
    auto record = showPageRecord(item, true);
    auto page = showController();
    // Scaled by 1000, so a load time of 1.5 is sent as 1500; without a controller it is 0.
    record["data_load_time"] = (page ? page->dataLoadTime() : 0.0) * 1000;
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(kPageViewCode, record);
    nlohmann::json info { { "Page Name", CRVNAmplitudeTracker::stringForAppScreen(m_currentTopView) } };
    if (item && item->contentType() == QMContentType::Show)
        info["Show Name"] = item->name();
    CRVNAmplitudeTracker::sharedManager().trackPageViewWithInfo(info);
}

void CRVNShowViewController::loginDidClose()
{
    trackPageAgain();
    CRVNLoginPresenter::loginDidClose();
}

// Besides the login check, which runs on the tablet controller alone, this tracks the page again,
// refreshes video progress after playback and updates the cast state.
void CRVNShowViewController::checkIfUserIsStillLoggedIn()
{
    const auto item = selection();
    dispatchNavigation();
    QMOmnitureTracker::trackPageAppeared(m_currentScreen);
    auto page = showController();
    // Balances the exit sent when playback began; a return without a video, such as the app coming
    // to the front, skips it.
    if (m_selectedVideo) {
        auto record = showPageRecord(item, true);
        record["data_load_time"] = (page ? page->dataLoadTime() : 0.0) * 1000;
        QMTelemetryTracker::sharedManager().trackPageEventWithCode(kPageViewCode, record);
    }
    nlohmann::json info { { "Page Name", CRVNAmplitudeTracker::stringForAppScreen(m_currentTopView) } };
    // With the menu on top the name is left out, since the record then describes the menu.
    if (item && item->contentType() == QMContentType::Show && m_currentTopView == CRVNAppScreen::ShowLanding)
        info["Show Name"] = item->name();
    CRVNAmplitudeTracker::sharedManager().trackPageViewWithInfo(info);
    auto tablet = std::dynamic_pointer_cast<CRVNShowControllerTablet>(controller());
    // typeid matches CRVNShowControllerTablet exactly, so a subclass is skipped although the cast
    // accepts it. The null test comes first because typeid on a null pointer's target throws. A
    // login already under way isn't checked again.
    const CRVNShowController* shown = tablet.get();
    if (shown && typeid(*shown) == typeid(CRVNShowControllerTablet) && !tablet->userIsAuthenticating())
        tablet->verifyIfUserIsAuthenticated();
    // The flag is cleared only when there is a page to refresh; until then it stays set for the
    // next return.
    if (m_selectedVideo && page) {
        m_selectedVideo = false;
        page->updateVideoProgressForVideos();
    }
    ChromecastManager::sharedManager().requestMediaStatus();
    updateCastController();
}

void CRVNShowViewController::didOpenMenu()
{
    m_currentTopView = CRVNAppScreen::Menu;
    m_currentScreen = std::string(kMenuPage);
    dispatchNavigation();
    QMOmnitureTracker::trackPageAppeared(m_currentScreen);
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(kPageViewCode,
        { { "page_name", QMTelemetryTracker::pageNameForGenericPage(m_currentScreen) }, { "layout_type", m_currentScreen } });
    CRVNAmplitudeTracker::sharedManager().trackPageViewWithInfo({ { "Page Name", CRVNAmplitudeTracker::stringForAppScreen(m_currentTopView) } });
}

void CRVNShowViewController::didCloseMenu()
{
    // The exit must be built while m_currentScreen still names the menu; the two lines after it
    // switch back, and trackPageAgain then reports the show page.
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(kPageExitCode,
        { { "page_name", QMTelemetryTracker::pageNameForGenericPage(m_currentScreen) }, { "layout_type", m_currentScreen } });
    m_currentTopView = CRVNAppScreen::ShowLanding;
    m_currentScreen = std::string(kShowLandingPage);
    trackPageAgain();
}

// MARK: Transitions

namespace {

// The three transition methods share this test, so the animators and the presentation controller
// apply to the same screens.
bool isResumeWatching(const ui::ViewController& screen) { return dynamic_cast<const ResumeWatchingViewController*>(&screen) != nullptr; }

} // namespace

std::shared_ptr<ui::ViewControllerAnimatedTransitioning> CRVNShowViewController::animationControllerForPresentedController(
    ui::ViewController& presented, ui::ViewController& /*presenting*/, ui::ViewController& /*source*/)
{
    if (!isIPadDevice() || !isResumeWatching(presented))
        return nullptr;
    // The size is read when the transition is requested, so it fits the page's current frame.
    return ResumeWatchingAnimator::forPresenterOfSize(view()->frame().size, /*presenting=*/true);
}

std::shared_ptr<ui::ViewControllerAnimatedTransitioning> CRVNShowViewController::animationControllerForDismissedController(ui::ViewController& dismissed)
{
    if (!isIPadDevice() || !isResumeWatching(dismissed))
        return nullptr;
    return ResumeWatchingAnimator::forPresenterOfSize(view()->frame().size, /*presenting=*/false);
}

std::shared_ptr<ui::PresentationController> CRVNShowViewController::presentationControllerForPresentedViewController(
    const std::shared_ptr<ui::ViewController>& presented, const std::shared_ptr<ui::ViewController>& presenting, ui::ViewController& /*source*/)
{
    // presented arrives as a pointer here, so it is tested before being dereferenced for the type
    // check.
    if (!isIPadDevice() || !presented || !isResumeWatching(*presented))
        return nullptr;
    return std::make_shared<ResumeWatchingPresentationController>(presented, presenting);
}
