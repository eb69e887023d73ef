/*
 * Runs the screen side of on-demand playback. Loading the view builds a phone or tablet
 * controller, hands it the values a presenter stored on the screen and starts the load; after that
 * the controller calls back into the screen when playback starts or ends, when a show is chosen
 * and when something has to be presented. Page names and ids for the trackers are read from the
 * tracking record of the video playing now, so they follow a switch to another video. A presenter
 * must set its values before the view loads, because viewDidLoad copies them into the controller
 * once.
 */
#include "player_screens/CRVNVideoOnDemandPlayerViewController.h"

#include "content/CRVNVideoOnDemandResumeDataManager.h"
#include "content/QMDataMediator.h"
#include "platform/foundation/Bundle.h"
#include "platform/sdk/InAppFeedbackClient.h"
#include "playback/CRVNFreeWheelAdManager.h"
#include "player_screens/CRVNRotationHandler.h"
#include "player_screens/CRVNVideoOnDemandPlayerControllerVariants.h"
#include "show/CRVNShowViewController.h"
#include "tracking/CRVNAmplitudeTracker.h"
#include "tracking/CRVNAppNavigationTrackData.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/CRVNVideoTrackData.h"
#include "tracking/QMOmnitureTracker.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/CRVNDeviceUtil.h"

#include <algorithm>
#include <cctype>

namespace {

// Works byte by byte, so "AB12" becomes "ab12" but multi-byte letters are not treated as
// characters. The lambda takes an unsigned char because std::tolower is undefined for negative
// values, which a plain char can hold.
std::string lowercased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The screen keeps "not set" as an empty string, while the controller's start-type setters take an
// optional; this turns the one into the other.
std::optional<std::string> unlessEmpty(const std::string& text)
{
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

} // namespace

CRVNVideoOnDemandPlayerViewController::CRVNVideoOnDemandPlayerViewController(std::string videoId, int64_t resumeTime)
    : m_videoId(std::move(videoId))
    , m_resumeTime(resumeTime)
{
}

// Null when no controller is set or when it is of another kind, so callers check the result before
// using it.
std::shared_ptr<CRVNVideoOnDemandPlayerController> CRVNVideoOnDemandPlayerViewController::videoOnDemandController() const
{
    return std::dynamic_pointer_cast<CRVNVideoOnDemandPlayerController>(controller());
}

// MARK: - View

void CRVNVideoOnDemandPlayerViewController::viewDidLoad()
{
    // The base's plain controller is replaced by the on-demand one: this is the whole load.
    CRVNAnimatableViewController::viewDidLoad();
    std::shared_ptr<CRVNVideoOnDemandPlayerController> player;
    if (isIPadDevice())
        player = std::make_shared<CRVNVideoOnDemandPlayerControllerTablet>(m_videoId, m_resumeTime);
    else
        player = std::make_shared<CRVNVideoOnDemandPlayerControllerPhone>(m_videoId, m_resumeTime);
    // shared_from_this needs the screen to be owned by a shared_ptr already, so this wiring could
    // not be done in the constructor.
    auto self = std::static_pointer_cast<CRVNVideoOnDemandPlayerViewController>(shared_from_this());
    player->setContentView(view());
    player->setDelegate(std::static_pointer_cast<CRVNPlayerControllerDelegate>(self));
    player->setVideoOnDemandDelegate(std::static_pointer_cast<CRVNVideoOnDemandPlayerControllerDelegate>(self));
    player->setShouldChangeFreeWheelCShow(m_shouldChangeFreeWheelCShow);
    CRVNFreeWheelAdManager::sharedManager().setCurrentViewController(std::static_pointer_cast<ui::ViewController>(self));
    // These two have no default: an unset value goes on as nullopt, unlike the source and the
    // general start type below, which fall back to constants.
    player->setAmplitudeStartType(unlessEmpty(m_amplitudeStartType));
    player->setTelemetryStartType(unlessEmpty(m_telemetryStartType));
    // A presenter's source and start type when it set them.
    player->setSource(m_source.empty() ? std::string(kDefaultSource) : m_source);
    player->setStartType(m_startType.empty() ? std::string(kDefaultStartType) : m_startType);
    // The controller is stored before the load starts, so whatever reads controller() during
    // loadContent already finds the new one.
    setController(player);
    player->loadContent();

    if (m_userActivity)
        m_userActivity->invalidate();
    // An activity left from an earlier load is ended and dropped, so at most one is held. The
    // member stays null if the platform check below fails.
    m_userActivity.reset();
    const auto bundleId = fnd::Bundle::mainBundle().objectForInfoDictionaryKey("CFBundleIdentifier").value_or("");
    // With a bundle id of "com.example.app" the activity type is "com.example.app.player"; without
    // a bundle id it is just ".player".
    auto activity = std::make_shared<ui::PublishedUserActivity>(bundleId + ".player");
    if (ui::PublishedUserActivity::supportsExternalMediaContentIdentifier()) {
        activity->setExternalMediaContentIdentifier(lowercased(m_videoId));
        m_userActivity = activity;
        m_userActivity->becomeCurrent();
    }
}

void CRVNVideoOnDemandPlayerViewController::viewDidAppear(bool animated)
{
    CRVNPlayerViewController::viewDidAppear(animated);
    // Runs at each appearance, so coming back from a screen that covered the player counts as a
    // new page view.
    trackScreen(true);
}

void CRVNVideoOnDemandPlayerViewController::loginDidClose()
{
    CRVNPlayerViewController::loginDidClose();
    // The player's page is reported again after the login closes, but without the
    // product-analytics page view, which belongs to a real appearance.
    trackScreen(false);
}

void CRVNVideoOnDemandPlayerViewController::trackScreen(bool withPageView)
{
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchAppNavigationPresentedNewScreenWithTrackData(
        std::make_shared<CRVNAppNavigationTrackData>(CRVNAppScreen::OnDemandPlayer));
    // The page name is built from the tracking record as it stands at this moment; before a record
    // exists its fields are empty.
    QMOmnitureTracker::trackPageAppeared(getPageNameForCurrentVOD());
    if (withPageView)
        CRVNAmplitudeTracker::sharedManager().trackPageViewWithInfo(
            { { "Page Name", CRVNAmplitudeTracker::stringForAppScreen(CRVNAppScreen::OnDemandPlayer) } });
}

void CRVNVideoOnDemandPlayerViewController::viewWillDisappear(bool animated)
{
    CRVNPlayerViewController::viewWillDisappear(animated);
    // The activity is invalidated but not released, so userActivity() still returns the ended
    // object afterwards.
    if (m_userActivity)
        m_userActivity->invalidate();
    // A screen on its way out (its own dismissal or one of a screen below it) must not let the end
    // slate's countdown choose a video after it is gone. A screen only covered keeps its countdown.
    if (isBeingDismissed())
        if (auto player = videoOnDemandController())
            player->cancelNextVideoCountdown();
}

// MARK: - The current video's tracking record

std::shared_ptr<CRVNVideoTrackData> CRVNVideoOnDemandPlayerViewController::currentTrackData() const
{
    // Both the controller and its video controller can still be absent early on. The getters below
    // therefore treat a null record as a normal case and return a fallback.
    auto player = playerController();
    if (!player || !player->videoController())
        return nullptr;
    return player->videoController()->videoTrackData();
}

std::string CRVNVideoOnDemandPlayerViewController::getPageNameForCurrentVOD() const
{
    const auto data = currentTrackData();
    // Reads one field through a pointer to its getter and gives an empty string without a record,
    // so the page name keeps its separators either way. The raw pointer is needed because
    // shared_ptr has no ->* operator.
    const auto field = [&data](const std::string& (CRVNVideoTrackData::*get)() const) { return data ? (data.get()->*get)() : std::string(); };
    // For content id "AB12", season "2" and episode "5" the middle part is ":ab12:2:5-", between
    // the show title and the video title as the tracker formats them.
    return "video:" + QMOmnitureTracker::stringForContent(field(&CRVNVideoTrackData::showTitle)) + ":" + lowercased(field(&CRVNVideoTrackData::contentID))
        + ":" + field(&CRVNVideoTrackData::seasonNumber) + ":" + field(&CRVNVideoTrackData::episodeNumber) + "-"
        + QMOmnitureTracker::stringForContent(field(&CRVNVideoTrackData::title));
}

std::string CRVNVideoOnDemandPlayerViewController::getVideoIdForCurrentVOD() const
{
    const auto data = currentTrackData();
    return data ? data->contentID() : std::string();
}

std::string CRVNVideoOnDemandPlayerViewController::getAccessLevelForCurrentVOD() const
{
    const auto data = currentTrackData();
    // Both a missing record and an empty level are reported as "0", so the telemetry field is
    // never blank.
    return data && !data->accessLevel().empty() ? data->accessLevel() : std::string("0");
}

std::string CRVNVideoOnDemandPlayerViewController::getTelemetryModuleTitleForCurrentVOD() const
{
    const auto data = currentTrackData();
    if (!data)
        return ":::-" + QMOmnitureTracker::stringForContent(std::string());
    // Content id "AB12", season "1" and episode "4" give "ab12:1:4-" followed by the formatted
    // title.
    return lowercased(data->contentID()) + ":" + data->seasonNumber() + ":" + data->episodeNumber() + "-"
        + QMOmnitureTracker::stringForContent(data->title());
}

std::string CRVNVideoOnDemandPlayerViewController::getShowNameForCurrentVOD() const
{
    const auto data = currentTrackData();
    return data ? QMOmnitureTracker::stringForContent(data->showTitle()) : std::string();
}

std::string CRVNVideoOnDemandPlayerViewController::getShowIdForCurrentVOD() const
{
    const auto data = currentTrackData();
    return data ? data->showId() : std::string();
}

bool CRVNVideoOnDemandPlayerViewController::contentIsMovie() const
{
    const auto data = currentTrackData();
    // The comparison is exact and case-sensitive; without a record the answer is false.
    return data && data->showTrackCodeGenre() == "movies";
}

// MARK: - From the controller

void CRVNVideoOnDemandPlayerViewController::presentViewControllerAsModal(const std::shared_ptr<ui::ViewController>& controller, bool asModal)
{
    if (!controller)
        return;
    if (asModal) {
        // Style and transitioning delegate are set before presenting, since the presentation reads
        // them when it begins. The cast goes down to this class first because shared_from_this
        // returns a base pointer that does not itself lead to the delegate interface.
        controller->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
        controller->setTransitioningDelegate(std::static_pointer_cast<ui::ViewControllerTransitioningDelegate>(
            std::static_pointer_cast<CRVNVideoOnDemandPlayerViewController>(shared_from_this())));
    }
    presentViewController(controller, true);
}

nlohmann::json CRVNVideoOnDemandPlayerViewController::playbackStartDictionary() const
{
    // The position is the resume point of the video starting now: after an end-slate choice the
    // controller plays another video than the one the screen opened with.
    const auto player = videoOnDemandController();
    // The reference may point into the controller, which the local shared_ptr keeps alive until
    // the function returns. Without a controller, or while its id is empty, the id the screen was
    // opened with is used.
    const std::string& videoId = player && !player->videoId().empty() ? player->videoId() : m_videoId;
    const auto resume = CRVNVideoOnDemandResumeDataManager::sharedManager().resumeDataForVideoOnDemandResumeDataWithVideoId(videoId);
    return {
        { "video_id", getVideoIdForCurrentVOD() },
        { "access_level", getAccessLevelForCurrentVOD() },
        { "video_position", resume && resume->resumeTime() ? static_cast<int64_t>(*resume->resumeTime()) : 0 },
        { "live", 0 },
    };
}

void CRVNVideoOnDemandPlayerViewController::videoWillStartPlaying(const std::optional<std::string>& showTitle)
{
    auto& telemetry = QMTelemetryTracker::sharedManager();
    telemetry.trackVideoEventWithCode(kPlayerLoadedEvent, playbackStartDictionary());
    telemetry.trackVideoEventWithCode(kFullScreenOnEvent, playbackStartDictionary());
    auto& feedback = sdk::InAppFeedbackClient::shared();
    feedback.engage(kVideoStartedEvent);
    // The show event is sent in addition to the general one, and only when a title is given.
    if (showTitle) {
        std::string event(kVideoStartedWithShowEvent);
        // For the title "Harbor Lights" the event becomes "Video started - Harbor Lights". The
        // constant must keep its "%s": without it find returns npos and replace throws.
        event.replace(event.find("%s"), 2, *showTitle);
        feedback.engage(event);
    }
}

void CRVNVideoOnDemandPlayerViewController::videoWillEndPlaying()
{
    sdk::InAppFeedbackClient::shared().engage(kVideoCompletedEvent);
}

void CRVNVideoOnDemandPlayerViewController::didSelectContent(const std::shared_ptr<QMContent>& content)
{
    // The presenter is asked first whether it can open a show, because dismissing the player for
    // one that cannot would leave the choice without effect.
    auto presenter = delegate();
    if (!presenter || !presenter->answers(CRVNPlayerViewControllerDelegate::Operation::didSelectShowWithContent)) {
        // Nobody would open the show once the screen is gone: keep the screen and open the show
        // page over it.
        if (!content)
            return;
        // The mediator learns the selection before the show page is created and presented, so the
        // shared selection already matches the page.
        QMDataMediator::sharedMediator().setCurrentSelectedContent(content);
        auto page = std::make_shared<CRVNShowViewController>(content);
        page->setDelegate(std::static_pointer_cast<CRVNShowViewControllerDelegate>(
            std::static_pointer_cast<CRVNVideoOnDemandPlayerViewController>(shared_from_this())));
        presentViewController(page, true);
        return;
    }
    // Phones are turned back to portrait before the dismissal begins, so the screen below is
    // uncovered in that orientation; tablets keep theirs.
    if (!isIPadDevice()) {
        CRVNRotationHandler::sharedHandler().allowOnlyPortraitOrientation();
        CRVNRotationHandler::sharedHandler().forceRotationToPortrait();
    }
    // The completion holds the screen weakly so that it does not prolong its life, while the
    // content is captured by value and stays available until the animation ends.
    std::weak_ptr<CRVNVideoOnDemandPlayerViewController> weak = std::static_pointer_cast<CRVNVideoOnDemandPlayerViewController>(shared_from_this());
    dismissViewControllerAnimated(true, [weak, content] {
        auto self = weak.lock();
        if (!self)
            return;
        // The presenter is looked up and asked again, because it may have gone away or changed
        // during the animation.
        if (auto presenter = self->delegate(); presenter && presenter->answers(CRVNPlayerViewControllerDelegate::Operation::didSelectShowWithContent))
            presenter->didSelectShowWithContent(content);
    });
}

bool CRVNVideoOnDemandPlayerViewController::answers(CRVNPlayerControllerDelegate::Operation operation) const
{
    // Adds the choice of a show to the operations the base class handles. A new delegate method on
    // this screen has to be admitted here too if its caller asks before calling.
    return operation == CRVNPlayerControllerDelegate::Operation::didSelectContent || CRVNPlayerViewController::answers(operation);
}

void CRVNVideoOnDemandPlayerViewController::presentPreferencesViewController()
{
    // The cast decides by the controller's actual type, so a missing controller takes the
    // navigation-controller path as well.
    auto tablet = std::dynamic_pointer_cast<CRVNVideoOnDemandPlayerControllerTablet>(controller());
    if (tablet)
        tablet->presentPreferencesViewController(preferencesViewController());
    else
        presentPreferencesInNavigationController();
}

void CRVNVideoOnDemandPlayerViewController::dismissPreferencesViewController()
{
    // Acts only on the tablet form, whose side panel holds the preferences; with another
    // controller, or none, this does nothing.
    if (auto tablet = std::dynamic_pointer_cast<CRVNVideoOnDemandPlayerControllerTablet>(controller()))
        tablet->dismissPreferencesViewController();
}
