/*
 * Runs the on-demand player screen, one video and one session controller at a time. loadContent
 * builds the views and the first session; authAndPlayVideo requests the video's information, and
 * didReceiveVideoInfo sets the titles, requests the end slate's rows and starts playback. Near the
 * end of the video the player shrinks and the first row counts down. A choice, by tap or
 * countdown, goes through didRequestHandleContent to startChosenVideo, which reports it, grows the
 * player back and replaces the session, so that the cycle starts again. m_videoId and
 * m_userInitiatedContentRequest carry the choice across that replacement and must be set before
 * it.
 */
#include "player_screens/CRVNVideoOnDemandPlayerController.h"

#include "config/CRVNEnvironment.h"
#include "content/CRVNVideoOnDemandResumeDataManager.h"
#include "content/CRVNWatchService.h"
#include "content/QMCollection.h"
#include "content/QMDataMediator.h"
#include "content/QMEpisode.h"
#include "content/QMFeed.h"
#include "content/QMMovie.h"
#include "content/QMPromo.h"
#include "content/QMSeason.h"
#include "content/QMShow.h"
#include "home/CRVNCustomActivityViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimation.h"
#include "playback/CRVNFreeWheelAdManager.h"
#include "playback/CRVNVideoPlayerAssetItem.h"
#include "playback/CRVNVideoPlayerView.h"
#include "player_screens/CRVNVideoOnDemandSlateHeader.h"
#include "player_screens/QMVideoOnDemandEndslateCell.h"
#include "show/CRVNShowController.h"
#include "signin/CRVNAuth.h"
#include "tracking/CRVNAmplitudeTracker.h"
#include "tracking/CRVNAppScreen.h"
#include "tracking/QMOmnitureTracker.h"
#include "tracking/CRVNVideoTrackData.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/CRVNAppFonts.h"
#include "util/CRVNDeviceUtil.h"
#include "util/CRVNErrorHandling.h"
#include "util/CRVNTextCase.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr int64_t kOnDemandVideoInitEvent = 0;
// Compared exactly, case included, with the genre in the video information; another spelling falls
// through to the episode or plain title.
constexpr std::string_view kMoviesGenreValue = "movies";

// Fills each %s with the next value and copies everything else, so it is not printf: %d stays as
// it is, and %%s gives a percent sign followed by a value. Placeholders without a value vanish and
// surplus values are ignored: "%s by %s" with the single value "A" gives "A by ".
std::string formatted(std::string_view format, const std::vector<std::string>& values)
{
    std::string result;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
            if (next < values.size())
                result += values[next++];
            ++i;
        } else {
            result += format[i];
        }
    }
    return result;
}

// A missing key and a JSON null both give an empty string. Values that are not strings come back
// as their JSON text, so the number 42 gives "42".
std::string onDemandInfoText(const nlohmann::json& info, std::string_view key)
{
    const auto it = info.find(std::string(key));
    if (it == info.end() || it->is_null())
        return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// Numbers go through double and are cut towards zero, so 12.9 gives 12. Text is read by its
// leading number, so "7.5" gives 7 and "3 of 8" gives 3. Missing, null and unreadable values give
// 0, which a caller can't tell from a real zero.
int onDemandInfoInteger(const nlohmann::json& info, std::string_view key)
{
    const auto it = info.find(std::string(key));
    if (it == info.end())
        return 0;
    if (it->is_number())
        return static_cast<int>(it->get<double>());
    if (it->is_string()) {
        try {
            // stod throws both for text without a number and for one too large for a double; the
            // handler turns either into 0.
            return static_cast<int>(std::stod(it->get<std::string>()));
        } catch (const std::exception&) {
            return 0;
        }
    }
    return 0;
}

} // namespace

// Stores the request and nothing more. The set-up needs shared_from_this, which does not work
// until a shared pointer owns the object, so it waits for loadContent.
CRVNVideoOnDemandPlayerController::CRVNVideoOnDemandPlayerController(std::string videoId, int64_t resumeTime)
    : m_videoId(std::move(videoId))
    , m_resumeTime(resumeTime)
{
}

// cancelNextVideoCountdown may be called from here because it uses members alone; shared_from_this
// would throw at this point.
CRVNVideoOnDemandPlayerController::~CRVNVideoOnDemandPlayerController()
{
    // The rows may outlive the controller inside the screen's views: no countdown may go on.
    cancelNextVideoCountdown();
}

// MARK: - Loading

void CRVNVideoOnDemandPlayerController::loadContent()
{
    // Taken once: the rows and the share text work from this copy, so a later change of the
    // mediator's selection does not affect them.
    m_selectedContent = QMDataMediator::sharedMediator().currentSelectedContent();
    m_videoBingeCount = 1;
    auto root = contentView();
    if (root)
        root->setBackgroundColor(gfx::Color::rgb255(42, 42, 42));

    auto session = CRVNVideoPlayerController::initWithTypeResumeTime(CRVNVideoPlayerTypeVideoOnDemand, static_cast<long>(m_resumeTime));
    m_sessionTelemetryStartType.reset();
    // Start types set before loading are used up by this first session. The telemetry type goes
    // along only when there is an Amplitude type, and m_sessionTelemetryStartType remembers it,
    // because trackVideoInitForVideoId reports an initiation type only if one was handed over.
    if (m_amplitudeStartType) {
        session->setAmplitudeStartType(*m_amplitudeStartType);
        m_amplitudeStartType.reset();
        if (m_telemetryStartType)
            session->setTelemetryStartType(*m_telemetryStartType);
        m_sessionTelemetryStartType = std::move(m_telemetryStartType);
        // Moving from an optional leaves it engaged with an emptied value, so it has to be reset
        // to count as unset.
        m_telemetryStartType.reset();
    }
    setVideoController(session);
    m_userInitiatedContentRequest = true;
    // Comes after setVideoController and the start types, because the report reads the Amplitude
    // start type from the installed session and stores its record there.
    trackVideoInitForVideoId(m_videoId);
    session->setStartType(m_startType);
    session->setSource(m_source);
    session->setUserInitiated(m_userInitiatedContentRequest);
    session->setVideoBingeCount(m_videoBingeCount);

    setupViews();
    if (root) {
        // The order of adding is the stacking order: rows at the bottom, then the header, then the
        // video, and the minimised container on top, so that its button lies over the shrunken
        // player.
        root->addSubview(m_collectionView);
        root->addSubview(m_slateHeader);
        root->addSubview(session->videoView());
        root->addSubview(m_minimizedVideoContainer);
        // The constraints refer to the content view as superview, so they can be made only after
        // the views have been added to it.
        setupConstraints();
        root->setNeedsLayout();
        root->layoutIfNeeded();
    }
    // The observers are in place before the state is queried, so that a sign-in finishing between
    // the two steps is not missed.
    observeAuthentication();
    verifyIfUserIsAuthenticated();
}

// Makes the slate's views and wires their handlers, but puts nothing into the content view;
// loadContent does that afterwards. The handlers hold the controller weakly because the views can
// outlive it.
void CRVNVideoOnDemandPlayerController::setupViews()
{
    const bool tablet = isIPadDevice();
    m_slateHeader = CRVNVideoOnDemandSlateHeader::create();
    m_slateHeader->setTranslatesAutoresizingMaskIntoConstraints(false);

    m_minimizedVideoContainer = std::make_shared<ui::View>();
    m_minimizedVideoContainer->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_minimizedVideoContainer->setBackgroundColor(gfx::Color::clear());
    // Starts transparent; minimizeVideoWithCompletion raises the alpha to 1 and
    // maximizeVideoWithCompletion takes it back to 0.
    m_minimizedVideoContainer->setAlpha(0);
    // The end slate answers the tap on the minimised video.
    std::weak_ptr<CRVNVideoOnDemandPlayerController> weakSelf = std::dynamic_pointer_cast<CRVNVideoOnDemandPlayerController>(shared_from_this());
    m_minimizedVideoContainer->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weakSelf](ui::GestureRecognizer&) {
        if (auto self = weakSelf.lock())
            self->onMinimizedVideoContainerTap();
    }));

    m_videoContainerButton = ui::Button::buttonWithType(ui::ButtonType::Custom);
    m_videoContainerButton->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_videoContainerButton->layer().setBorderColor(gfx::Color::whiteColor());
    m_videoContainerButton->layer().setBorderWidth(1);
    if (auto font = CRVNAppFonts::videoOnDemandPlayerSlateVideoContainerButton())
        m_videoContainerButton->titleLabel()->setFont(*font);
    // The hidden state carries meaning: the button appears when the video is paused or has ended
    // and goes away on resume, and onMinimizedVideoContainerTap reads it to decide what a tap on
    // the small video does.
    m_videoContainerButton->setHidden(true);
    m_videoContainerButton->setAccessibilityIdentifier(std::string(kVideoContainerButtonIdentifier));
    m_videoContainerButton->addTarget([weakSelf](ui::Control&) {
        if (auto self = weakSelf.lock())
            self->didClickVideoContainerButton();
    }, ui::ControlEventTouchUpInside);
    m_minimizedVideoContainer->addSubview(m_videoContainerButton);

    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setScrollDirection(ui::CollectionViewScrollDirection::Vertical);
    layout->setMinimumLineSpacing(kRowsSpacing);
    layout->setSectionInset({ kRowsSpacing, kRowsSpacing, kRowsSpacing, 0 });
    m_collectionView = ui::CollectionView::create({}, layout);
    m_collectionView->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto self = std::dynamic_pointer_cast<CRVNVideoOnDemandPlayerController>(shared_from_this());
    m_collectionView->setDataSource(std::static_pointer_cast<ui::CollectionViewDataSource>(self));
    m_collectionView->setDelegate(std::static_pointer_cast<ui::CollectionViewDelegate>(std::static_pointer_cast<ui::CollectionViewDelegateFlowLayout>(self)));
    m_collectionView->setBackgroundColor(gfx::Color::clear());
    m_collectionView->setShowsVerticalScrollIndicator(false);
    m_collectionView->registerCellFactory(QMVideoOnDemandEndslateCell::kReuseIdentifier, [] { return QMVideoOnDemandEndslateCell::create(); });
    (void)tablet;
    // With both lists empty the collection view has no rows until requestSlateData gets its
    // answer.
    m_extraCollection.clear();
    m_featuredCollection.clear();
}

// Lays out the parts that stay for the life of the screen. The player's own constraints are in
// setupConstraintsVideoView, because they have to be made again for each new session's view.
void CRVNVideoOnDemandPlayerController::setupConstraints()
{
    auto root = contentView();
    const auto& session = videoController();
    if (!root || !session)
        return;
    using ui::LayoutAttribute;
    using ui::LayoutConstraint;
    using ui::LayoutRelation;
    const auto add = [&root](std::vector<std::shared_ptr<LayoutConstraint>> constraints) { root->addConstraints(constraints); };
    const double height = isIPadDevice() ? kMinimizedContainerHeightTablet : kMinimizedContainerHeightPhone;
    const LayoutConstraint::MetricMap metrics { { "height", height } };

    // The minimised-video container: top-left, 16/9 as wide as high, its button centred.
    LayoutConstraint::ViewMap views { { "minimizedContainer", m_minimizedVideoContainer } };
    add(LayoutConstraint::constraintsWithVisualFormat("V:|[minimizedContainer(height)]", 0, metrics, views));
    add(LayoutConstraint::constraintsWithVisualFormat("H:|[minimizedContainer]", 0, metrics, views));
    // The height is fixed and the left edge pinned, so this ratio alone gives the width: at 16/9 a
    // height of 90 would make it 160 wide.
    add({ LayoutConstraint::constraintWithItem(m_minimizedVideoContainer, LayoutAttribute::Width, LayoutRelation::Equal,
        m_minimizedVideoContainer, LayoutAttribute::Height, kMinimizedContainerAspect, 0) });
    const auto& button = m_videoContainerButton;
    m_minimizedVideoContainer->addConstraints({
        LayoutConstraint::constraintWithItem(button, LayoutAttribute::CenterX, LayoutRelation::Equal, m_minimizedVideoContainer, LayoutAttribute::CenterX, 1, 0),
        LayoutConstraint::constraintWithItem(button, LayoutAttribute::CenterY, LayoutRelation::Equal, m_minimizedVideoContainer, LayoutAttribute::CenterY, 1, 0),
        LayoutConstraint::constraintWithItem(button, LayoutAttribute::Width, LayoutRelation::Equal, nullptr, LayoutAttribute::NotAnAttribute, 1, kVideoContainerButtonWidth),
        LayoutConstraint::constraintWithItem(button, LayoutAttribute::Height, LayoutRelation::Equal, nullptr, LayoutAttribute::NotAnAttribute, 1, kVideoContainerButtonHeight),
    });

    // The rows: full width, from the container's bottom to the content view's.
    LayoutConstraint::ViewMap rows { { "scrollView", m_collectionView }, { "minimizedVideoContainer", m_minimizedVideoContainer } };
    add(LayoutConstraint::constraintsWithVisualFormat("H:|[scrollView]|", 0, {}, rows));
    add(LayoutConstraint::constraintsWithVisualFormat("V:|[minimizedVideoContainer][scrollView]|", 0, {}, rows));

    setupConstraintsVideoView();

    // The header: the strip right of the minimised video.
    LayoutConstraint::ViewMap header { { "slateHeader", m_slateHeader } };
    add(LayoutConstraint::constraintsWithVisualFormat("H:[slateHeader]|", 0, {}, header));
    add(LayoutConstraint::constraintsWithVisualFormat("V:|[slateHeader]", 0, {}, header));
    add({
        LayoutConstraint::constraintWithItem(m_slateHeader, LayoutAttribute::Left, LayoutRelation::Equal, m_minimizedVideoContainer, LayoutAttribute::Right, 1, 0),
        LayoutConstraint::constraintWithItem(m_slateHeader, LayoutAttribute::Bottom, LayoutRelation::Equal, m_minimizedVideoContainer, LayoutAttribute::Bottom, 1, 0),
    });
}

// Pins the player's top and left edges for good and keeps the constraints for the other two edges
// in members, so that minimising and maximising can swap them in pairs. It runs again for each
// replacement session, after its view was added, and the members then refer to the new view.
void CRVNVideoOnDemandPlayerController::setupConstraintsVideoView()
{
    auto root = contentView();
    const auto& session = videoController();
    if (!root || !session)
        return;
    using ui::LayoutAttribute;
    using ui::LayoutConstraint;
    using ui::LayoutRelation;
    const auto add = [&root](std::vector<std::shared_ptr<LayoutConstraint>> constraints) { root->addConstraints(constraints); };
    // The player view: top-left; filling the content view (maximised) or ending at the container's
    // bottom-right corner (minimised, made but not added).
    const std::shared_ptr<ui::View> player = session->videoView();
    player->setTranslatesAutoresizingMaskIntoConstraints(false);
    LayoutConstraint::ViewMap hero { { "playerHero", player } };
    add(LayoutConstraint::constraintsWithVisualFormat("V:|[playerHero]", 0, {}, hero));
    add(LayoutConstraint::constraintsWithVisualFormat("H:|[playerHero]", 0, {}, hero));
    m_playerViewMaximizedWidthConstraint = LayoutConstraint::constraintWithItem(player, LayoutAttribute::Right, LayoutRelation::Equal, root, LayoutAttribute::Right, 1, 0);
    m_playerViewMaximizedHeightConstraint = LayoutConstraint::constraintWithItem(player, LayoutAttribute::Height, LayoutRelation::Equal, root, LayoutAttribute::Height, 1, 0);
    m_playerViewMinimizedHeightConstraint = LayoutConstraint::constraintWithItem(player, LayoutAttribute::Bottom, LayoutRelation::Equal,
        m_minimizedVideoContainer, LayoutAttribute::Bottom, 1, 0);
    m_playerViewMinimizedWidthConstraint = LayoutConstraint::constraintWithItem(player, LayoutAttribute::Right, LayoutRelation::Equal,
        m_minimizedVideoContainer, LayoutAttribute::Right, 1, 0);
    // Only the maximised pair goes in, so each session starts with the full-size player.
    add({ m_playerViewMaximizedWidthConstraint, m_playerViewMaximizedHeightConstraint });
}

void CRVNVideoOnDemandPlayerController::observeAuthentication()
{
    std::weak_ptr<CRVNVideoOnDemandPlayerController> weak = std::dynamic_pointer_cast<CRVNVideoOnDemandPlayerController>(shared_from_this());
    auto& center = fnd::NotificationCenter::defaultCenter();
    m_authObservers.clear();
    m_authObservers.push_back(center.addObserverForName(kAuthIsAuthenticatedNotification, [weak](const fnd::Notification&) {
        if (auto self = weak.lock())
            self->userIsAuthenticated();
    }));
    // A failed sign-in and a log-out both lead to the same signed-out state.
    for (auto name : { kAuthAuthenticationFailed, kAuthLoggedOut }) {
        m_authObservers.push_back(center.addObserverForName(name, [weak](const fnd::Notification&) {
            if (auto self = weak.lock())
                self->userIsNotAuthenticated();
        }));
    }
}

// The ad section is reset when a new programme asked for it or when none is available. A chosen
// next video sets the flag, while a reload after an error clears it, as the same video goes on.
void CRVNVideoOnDemandPlayerController::changeFreeWheelCShowIfNeeded()
{
    auto& ads = CRVNFreeWheelAdManager::sharedManager();
    if (m_shouldChangeFreeWheelCShow || ads.freeWheelCShowUnavailable())
        ads.resetFreeWheelSection();
}

// Requests the information for m_videoId, and the reply starts playback. The ad section is dealt
// with first, even when the id is empty and no request follows.
void CRVNVideoOnDemandPlayerController::authAndPlayVideo()
{
    changeFreeWheelCShowIfNeeded();
    if (m_videoId.empty())
        return;
    std::weak_ptr<CRVNVideoOnDemandPlayerController> weak = std::dynamic_pointer_cast<CRVNVideoOnDemandPlayerController>(shared_from_this());
    // The session controller that asked: a reply meant for a replaced one is dropped.
    std::weak_ptr<CRVNVideoPlayerController> asking = videoController();
    CRVNWatchService::sharedService().requestVideoInfoForVideoId(
        m_videoId,
        [weak, asking](const nlohmann::json& info) {
            auto self = weak.lock();
            // The session is tested for null before the comparison: without that, a missing
            // session and an expired asking one would both be null and would count as the same.
            if (self && self->videoController() && self->videoController() == asking.lock())
                self->didReceiveVideoInfo(info);
        },
        [weak, asking](const fnd::Error& error) {
            auto self = weak.lock();
            if (self && self->videoController() && self->videoController() == asking.lock())
                self->didFailToGetVideoInfo(error);
        });
}

// The viewer gets the configured text for this kind of error, or an empty one when none is
// configured; the session also receives the error itself.
void CRVNVideoOnDemandPlayerController::didFailToGetVideoInfo(const fnd::Error& error)
{
    const auto& session = videoController();
    if (!session)
        return;
    const auto message = CRVNErrorHandling::shared().getErrorMessageForError(CRVNErrorMessageTypeCannotGet);
    session->presentErrorMessage(message.value_or(""), error);
}

void CRVNVideoOnDemandPlayerController::didReceiveVideoInfo(const nlohmann::json& info)
{
    // A copy of the shared pointer, so that the session stays alive to the end of this method even
    // if a call made here replaces it.
    auto session = videoController();
    if (!session || session->isStopped())
        return;
    // A reply that is not an object, or is an empty one, counts as a failed request and is shown
    // as an error instead of being played.
    if (!info.is_object() || info.empty()) {
        didFailToGetVideoInfo(fnd::Error::withDescription("CRVNVideoOnDemandPlayerController", 0, "The video information is empty."));
        return;
    }
    using Service = CRVNWatchService;
    CRVNFreeWheelAdManager::sharedManager().setFreeWheelCShowFromVideoInfo(info);
    auto asset = CRVNVideoPlayerAssetItem::itemWithVideoInfo(info);
    setCurrentPlayerAsset(asset);
    // The rows are requested as the video starts so that they have its whole running time to
    // arrive. videoWillEnd tests the same feature before it shows the slate.
    if (CRVNEnvironment::sharedEnvironment().featureManagement().isEndslateUnlocked())
        requestSlateData();

    const auto series = onDemandInfoText(info, Service::kVideoShowTitleKey);
    const auto episodeName = onDemandInfoText(info, Service::kVideoShowEpisodeNameKey);
    // Presence is tested apart from the value, because onDemandInfoInteger gives 0 for a missing
    // key; without this test a clip that has no numbers would be titled "S0 E0".
    const auto has = [&info](std::string_view key) {
        const auto it = info.find(std::string(key));
        return it != info.end() && !it->is_null();
    };
    const auto& view = session->videoView();
    // There are three titles: a movie shows its own name, an item with episode name, episode and
    // season shows them all with the series, and the rest show the series name alone. The slate
    // header and the player's controls get the same one.
    if (onDemandInfoText(info, Service::kShowTrackCodeGenreKey) == kMoviesGenreValue) {
        updateSlateHeaderWithMovieName(episodeName);
        view->updateContentWithTitle(episodeName);
    } else if (has(Service::kVideoShowEpisodeNameKey) && has(Service::kVideoShowEpisodeKey) && has(Service::kVideoShowSeasonKey)) {
        const int episode = onDemandInfoInteger(info, Service::kVideoShowEpisodeKey);
        const int season = onDemandInfoInteger(info, Service::kVideoShowSeasonKey);
        updateSlateHeaderWithSeries(series, episodeName, episode, season);
        view->updateContentWithSeries(series, episodeName, episode, season);
    } else {
        updateSlateHeaderWithTitle(series);
        view->updateContentWithTitle(series);
    }
    // Every title case hands the asset item over: the controls share, caption and report with it.
    view->updateAssetItem(asset);
    if (m_slateHeader)
        m_slateHeader->updateStatusText(std::string(kWatchingNowStatus));
    // Playback comes last, when the asset, the titles and the status text are in place. A missing
    // ad id is passed as empty text and a missing duration as 0.
    session->authenticateAndPlayVideoAsset(asset, onDemandInfoText(info, Service::kFreewheelIdKey),
        onDemandInfoInteger(info, Service::kVideoDurationKey));
}

// MARK: - Reload and replacement

void CRVNVideoOnDemandPlayerController::reloadVideoErrorDidOccurWithError(const fnd::Error& error)
{
    auto session = videoController();
    if (!session)
        return;
    // Each reload is counted by incrementOnErrorVideoAttempts below, and the count is cleared when
    // a chosen next video takes over. When no reload is due, the viewer sees the playback error
    // and the session stays.
    if (!shouldReloadVideo()) {
        const auto message = CRVNErrorHandling::shared().getErrorMessageForError(CRVNErrorMessageTypePlaybackStopped);
        session->presentErrorMessage(message.value_or(""), error);
        return;
    }
    session->stopVideo();
    // The same video is loaded again, so the ad section should not be reset on its account.
    m_shouldChangeFreeWheelCShow = false;
    incrementOnErrorVideoAttempts();
    // The new session starts from the video's saved resume point, as any session given none does.
    replaceSessionController(false);
}

// The next-video way into the replacement. m_videoId must already hold the new id, since the
// replacement reports and requests it at once.
void CRVNVideoOnDemandPlayerController::cleanVideoOnDemandAndReinstantiatePlayerController()
{
    replaceSessionController(true);
}

// Swaps the session controller for a fresh one while the slate's views stay. The old view and rows
// go first, then the start types are saved and the old session is cleaned up; the new session is
// then installed, reported, laid out and started. The end slate's appearance flag and the current
// asset belong to the old video and are cleared.
void CRVNVideoOnDemandPlayerController::replaceSessionController(bool nextVideo)
{
    m_endslateAppearedAutomatically = false;
    ++m_videoBingeCount;
    m_currentPlayerAsset.reset();

    auto old = videoController();
    if (old && old->videoView())
        old->videoView()->removeFromSuperview();
    // An old row's running countdown would otherwise choose again for the new video.
    cancelNextVideoCountdown();
    // The lists are emptied after the countdown is cancelled: cancelNextVideoCountdown returns
    // early when both are empty and would leave the row's timer running.
    m_extraCollection.clear();
    m_featuredCollection.clear();
    if (m_collectionView)
        m_collectionView->reloadData();

    // reportChoice sets the start types on the session that is ending, so they are read before
    // that session is cleaned up and released, and then passed to the new one.
    std::string amplitudeStartType, telemetryStartType;
    if (old) {
        amplitudeStartType = old->amplitudeStartType();
        telemetryStartType = old->telemetryStartType();
        old->cleanVideoPlayerController();
        old->removeCastListeners();
        old.reset();
    }
    // A next video reports the start type its choice set; a reload keeps what was reported.
    if (nextVideo)
        m_sessionTelemetryStartType = telemetryStartType.empty() ? std::nullopt : std::optional<std::string>(telemetryStartType);
    auto session = CRVNVideoPlayerController::initWithType(CRVNVideoPlayerTypeVideoOnDemand);
    session->setAmplitudeStartType(amplitudeStartType);
    session->setTelemetryStartType(telemetryStartType);
    setVideoController(session);
    trackVideoInitForVideoId(m_videoId);
    session->setUserInitiated(m_userInitiatedContentRequest);
    session->setVideoBingeCount(m_videoBingeCount);
    session->setSource(m_source);
    session->setStartType(m_startType);

    if (auto root = contentView()) {
        root->addSubview(session->videoView());
        // The new player view was just added on top and would cover the container with its button,
        // so the container is brought back in front.
        if (m_minimizedVideoContainer)
            root->bringSubviewToFront(*m_minimizedVideoContainer);
        setupConstraintsVideoView();
        root->setNeedsLayout();
        root->layoutIfNeeded();
    }
    // Last, because the request remembers the installed session and drops the reply if another one
    // has taken its place.
    authAndPlayVideo();
}

// MARK: - End-slate data

void CRVNVideoOnDemandPlayerController::requestSlateData()
{
    // A movie by itself gives no "more of" row, so its collection is requested when it has one. A
    // movie without a collection is requested as it is, and selectExtraVideos then finds nothing
    // to add.
    std::shared_ptr<QMContent> asked = m_selectedContent;
    if (auto movie = std::dynamic_pointer_cast<QMMovie>(asked); movie && movie->moviesCollection())
        asked = movie->moviesCollection();
    std::weak_ptr<CRVNVideoOnDemandPlayerController> weak = std::dynamic_pointer_cast<CRVNVideoOnDemandPlayerController>(shared_from_this());
    auto& mediator = QMDataMediator::sharedMediator();
    mediator.requestContentWithContent(asked)
        .then([weak](const std::shared_ptr<QMContent>& full) {
            auto self = weak.lock();
            if (!self)
                return;
            self->m_extraCollection = selectExtraVideos(full, self->m_videoId);
            if (const auto& session = self->videoController(); session && session->videoView())
                session->videoView()->updateContentWithContent(full);
            // The featured shows are taken as the mediator holds them at this moment, without a
            // request of their own; when it has none, the featured row is left out.
            const auto& featured = QMDataMediator::sharedMediator().getFeaturedShows();
            self->m_featuredCollection = featured ? featuredItemsExcludingVideo(featured->contentArray(), self->m_videoId)
                                                  : std::vector<std::shared_ptr<QMContent>> {};
            if (self->m_collectionView)
                self->m_collectionView->reloadData();
            // Asks for the sign-in state again; its answer redraws the rows with the right lock
            // badges.
            self->verifyIfUserIsAuthenticated();
        })
        .catchError([](const fnd::Error&) {
            // The rows stay as they were.
        });
}

// MARK: - End-slate header texts

void CRVNVideoOnDemandPlayerController::updateSlateHeaderWithSeries(const std::string& series, const std::string& episodeName, int episode, int season)
{
    if (!m_slateHeader)
        return;
    // The texts and fonts pair up by position. Season 2, episode 5 gives "S2 E5", without the zero
    // that addEpisodeKeysForContent puts into its number.
    m_slateHeader->updateMainTitleTexts({ "S" + std::to_string(season) + " E" + std::to_string(episode), episodeName },
        { CRVNAppFonts::videoOnDemandPlayerSlateHeaderMainTitleFirstText(), CRVNAppFonts::videoOnDemandPlayerSlateHeaderMainTitleSecondText() },
        series);
}

void CRVNVideoOnDemandPlayerController::updateSlateHeaderWithMovieName(const std::string& movieName)
{
    if (m_slateHeader)
        m_slateHeader->updateMainTitleTexts({ movieName }, { CRVNAppFonts::videoOnDemandPlayerSlateHeaderMainTitleFirstText() }, std::string(kMovieSecondaryTitle));
}

void CRVNVideoOnDemandPlayerController::updateSlateHeaderWithTitle(const std::string& title)
{
    if (m_slateHeader)
        m_slateHeader->updateMainTitleTexts({ title }, { CRVNAppFonts::videoOnDemandPlayerSlateHeaderMainTitleFirstText() }, std::string());
}

// MARK: - End-slate rows

std::vector<std::shared_ptr<QMContent>> CRVNVideoOnDemandPlayerController::selectExtraVideos(const std::shared_ptr<QMContent>& content, const std::string& videoId)
{
    // Chooses the "more of" row by content type: later episodes for a show, the other items for a
    // collection. Other types, null, and an object whose class doesn't match its type give an
    // empty list, which leaves the row out.
    if (!content)
        return {};
    switch (content->contentType()) {
    case QMContentType::Show:
        if (auto show = std::dynamic_pointer_cast<QMShow>(content))
            return selectExtraSeasonVideosForShow(*show, videoId);
        return {};
    case QMContentType::Collection:
        if (auto collection = std::dynamic_pointer_cast<QMCollection>(content))
            return selectExtraMoviesAndEpisodesVideosForCollection(*collection, videoId);
        return {};
    default:
        return {};
    }
}

// Gives the episodes that follow the current one, oldest first. With two seasons of two episodes
// and S1 E2 playing, the walk collects S2 E2 and S2 E1, stops at S1 E2 and returns S2 E1, S2 E2.
// The newest episode gives an empty list, and an id that is not found gives all the episodes.
std::vector<std::shared_ptr<QMContent>> CRVNVideoOnDemandPlayerController::selectExtraSeasonVideosForShow(const QMShow& show, const std::string& videoId)
{
    std::vector<std::shared_ptr<QMSeason>> seasons;
    // Null entries are left out before sorting because the comparison reads the number of both
    // sides.
    for (const auto& season : show.seasons())
        if (season)
            seasons.push_back(season);
    std::stable_sort(seasons.begin(), seasons.end(), [](const auto& a, const auto& b) { return a->num() > b->num(); });
    // Latest first, stopping at the current episode; reversed, that is what follows it.
    std::vector<std::shared_ptr<QMContent>> later;
    for (const auto& season : seasons) {
        std::vector<std::shared_ptr<QMVideo>> episodes;
        for (const auto& episode : season->episodes())
            if (episode)
                episodes.push_back(episode);
        std::stable_sort(episodes.begin(), episodes.end(), [](const auto& a, const auto& b) { return a->num() > b->num(); });
        for (const auto& episode : episodes) {
            // The walk ends across both loops here; older episodes and seasons are not looked at.
            if (episode->partner_api_id() == videoId) {
                std::reverse(later.begin(), later.end());
                return later;
            }
            later.push_back(episode);
        }
    }
    std::reverse(later.begin(), later.end());
    return later;
}

namespace {

// The id of the video an item plays: its own for a movie or video, its video's for an episode and,
// when `promoted` is set, the promoted video's for a show or collection; else empty.
std::string endslateItemVideoId(const QMContent& item, bool promoted)
{
    switch (item.contentType()) {
    case QMContentType::Show:
        if (auto show = dynamic_cast<const QMShow*>(&item); promoted && show && show->promoted_video())
            return show->promoted_video()->partner_api_id();
        return {};
    case QMContentType::Collection:
        if (auto collection = dynamic_cast<const QMCollection*>(&item); promoted && collection && collection->promoted_video())
            return collection->promoted_video()->partner_api_id();
        return {};
    default:
        return CRVNShowController::videoIdForItem(item);
    }
}

} // namespace

// Keeps the collection's order and leaves out just the item that plays the current video. A show
// or collection inside it has no video id here, so it stays.
std::vector<std::shared_ptr<QMContent>> CRVNVideoOnDemandPlayerController::selectExtraMoviesAndEpisodesVideosForCollection(const QMCollection& collection, const std::string& videoId)
{
    std::vector<std::shared_ptr<QMContent>> result;
    for (const auto& item : collection.items()) {
        if (!item)
            continue;
        const auto id = endslateItemVideoId(*item, false);
        // The empty test comes first so that items without a video id stay even when videoId is
        // empty too.
        if (id.empty() || id != videoId)
            result.push_back(item);
    }
    return result;
}

// Shows and collections count here by their promoted video, because that is what choosing them
// plays: while "v7" is playing, a show that promotes "v7" is left out. Promos are dropped whether
// recognised by type or by class.
std::vector<std::shared_ptr<QMContent>> CRVNVideoOnDemandPlayerController::featuredItemsExcludingVideo(const std::vector<std::shared_ptr<QMContent>>& items, const std::string& videoId)
{
    std::vector<std::shared_ptr<QMContent>> result;
    for (const auto& item : items) {
        if (!item || item->contentType() == QMContentType::Promo || std::dynamic_pointer_cast<QMPromo>(item))
            continue;
        if (endslateItemVideoId(*item, true) == videoId)
            continue;
        result.push_back(item);
    }
    return result;
}

// MARK: - Video start report

std::shared_ptr<CRVNVideoTrackData> CRVNVideoOnDemandPlayerController::videoTrackDataForContent(const QMContent& content, const std::string& videoId)
{
    // Whatever the content type doesn't supply stays empty or 0; a show or collection, for
    // example, gives a record with little more than the video id.
    std::string title, showTitle, showId, season, episode, genre, accessLevel;
    double duration = 0;
    const auto fromVideo = [&](const QMVideo& video) {
        title = video.name();
        season = std::to_string(video.season_num());
        episode = std::to_string(video.num());
        genre = video.genre();
        accessLevel = video.accessLevel();
        duration = video.duration();
    };
    switch (content.contentType()) {
    case QMContentType::Episode: {
        // Relies on the episode type belonging to QMEpisode objects alone; the other cases check
        // the class with a dynamic cast. The video and the show may each be missing, and then
        // their fields stay empty.
        const auto& item = static_cast<const QMEpisode&>(content);
        if (item.video())
            fromVideo(*item.video());
        if (item.show()) {
            showTitle = item.show()->name();
            showId = item.show()->partner_api_id();
        }
        break;
    }
    case QMContentType::Movie:
        if (auto movie = dynamic_cast<const QMVideo*>(&content)) {
            fromVideo(*movie);
            // A movie is reported as season 1, episode 1 of a show that bears its own name and id.
            // These lines have to follow fromVideo, which writes season and episode from the
            // video.
            season = "1";
            episode = "1";
            showTitle = movie->name();
            showId = movie->partner_api_id();
        }
        break;
    case QMContentType::Video:
        if (auto video = dynamic_cast<const QMVideo*>(&content))
            fromVideo(*video);
        break;
    default:
        break;
    }
    const std::string none;
    // The arguments go by position and many are plain strings, so an argument put in the wrong
    // place would still compile; "none" fills the places this report has no value for.
    return std::make_shared<CRVNVideoTrackData>(title, showTitle, showId, none, videoId, none, none, duration, none, none, none,
        none, none, none, none, 0, none, season, episode, none, genre, std::string(kShowLanguage), none, accessLevel, 0);
}

void CRVNVideoOnDemandPlayerController::trackVideoInitForVideoId(const std::string& videoId)
{
    if (videoId.empty())
        return;
    // A video the mediator doesn't know is not reported at all, and the session then gets no track
    // data from here.
    const auto content = QMDataMediator::sharedMediator().searchContentWithId(videoId);
    if (!content)
        return;
    auto record = videoTrackDataForContent(*content, videoId);
    record->setUserInitiated(m_userInitiatedContentRequest);
    const auto& session = videoController();
    if (session) {
        record->setStartType(session->amplitudeStartType());
        session->setVideoTrackData(record);
    }
    CRVNAmplitudeTracker::sharedManager().trackVideoInitWithInfo(*record);

    nlohmann::json event {
        { "video_id", record->contentID() },
        { "access_level", record->accessLevel() },
        { "live", 0 },
    };
    const auto resume = CRVNVideoOnDemandResumeDataManager::sharedManager().resumeDataForVideoOnDemandResumeDataWithVideoId(videoId);
    // The saved resume point cut to a whole number, or 0 when none is saved: 83.7 is sent as 83.
    event["video_position"] = resume && resume->resumeTime() ? static_cast<int64_t>(*resume->resumeTime()) : 0;
    // Only a start type this controller handed over is reported; none leaves the key out.
    if (session && m_sessionTelemetryStartType)
        event["initiation_type"] = session->telemetryStartType();
    QMTelemetryTracker::sharedManager().trackVideoEventWithCode(kOnDemandVideoInitEvent, event);
}

// MARK: - Share

std::string CRVNVideoOnDemandPlayerController::shareTextForContent(const QMContent* selected, const std::string& videoName)
{
    // A show's text holds the show's name and the video's, a movie's just its own name. Other
    // types give an empty text, and the sheet still gets the video's link.
    if (!selected)
        return {};
    switch (selected->contentType()) {
    case QMContentType::Show:
        return formatted(kShowShareFormat, { selected->name(), videoName });
    case QMContentType::Movie:
        return formatted(kMovieShareFormat, { selected->name() });
    default:
        return {};
    }
}

void CRVNVideoOnDemandPlayerController::didClickShareButton(ui::Button& button)
{
    // The link comes from the session's video, so a tap does nothing until that video and its
    // address are known.
    const auto& session = videoController();
    if (!m_selectedContent || !session || !session->video() || !session->video()->url())
        return;
    const auto& video = *session->video();
    const auto text = shareTextForContent(m_selectedContent.get(), video.name());
    auto sheet = std::make_shared<CRVNCustomActivityViewController>(std::vector<std::string> { text, video.url()->absoluteString() });
    if (isIPadDevice()) {
        // On tablets the sheet is anchored to the button. The rectangle is in the button's own
        // coordinates, hence the zero origin.
        sheet->setPopoverSourceView(std::static_pointer_cast<ui::View>(button.shared_from_this()));
        sheet->setPopoverSourceRect({ 0, 0, button.frame().size.width, button.frame().size.height });
    }
    auto host = videoOnDemandDelegate();
    if (host && host->answers(CRVNVideoOnDemandPlayerControllerDelegate::Operation::presentViewControllerAsModal))
        host->presentViewControllerAsModal(sheet, false);
}

// MARK: - Sign-in state

void CRVNVideoOnDemandPlayerController::verifyIfUserIsAuthenticated()
{
    // Used when the screen loads and again when the rows arrive. Each status other than
    // Authenticated counts as signed out.
    std::weak_ptr<CRVNVideoOnDemandPlayerController> weak = std::dynamic_pointer_cast<CRVNVideoOnDemandPlayerController>(shared_from_this());
    CRVNAuth::sharedAuth().getAuthenticationStatus([weak](CRVNAuthStatus status) {
        auto self = weak.lock();
        if (!self)
            return;
        if (status == CRVNAuthStatus::Authenticated)
            self->userIsAuthenticated();
        else
            self->userIsNotAuthenticated();
    });
}

void CRVNVideoOnDemandPlayerController::userIsAuthenticated()
{
    m_isUserAuthenticated = true;
    updateAuthenticationDependentUIWithUserAuthenticated(true);
}

void CRVNVideoOnDemandPlayerController::userIsNotAuthenticated()
{
    m_isUserAuthenticated = false;
    updateAuthenticationDependentUIWithUserAuthenticated(false);
}

void CRVNVideoOnDemandPlayerController::updateAuthenticationDependentUIWithUserAuthenticated(bool /*authenticated*/)
{
    // The rows read isUserAuthenticated for their lock badges as they are drawn.
    if (m_collectionView)
        m_collectionView->reloadData();
}

// MARK: - Session hooks

void CRVNVideoOnDemandPlayerController::videoIsReady()
{
    auto host = videoOnDemandDelegate();
    if (!host || !host->answers(CRVNVideoOnDemandPlayerControllerDelegate::Operation::videoWillStartPlaying))
        return;
    // Stays without a value when no asset is set, so the host can tell an unknown title from an
    // empty one.
    std::optional<std::string> showTitle;
    if (m_currentPlayerAsset)
        showTitle = m_currentPlayerAsset->showTitle();
    host->videoWillStartPlaying(showTitle);
}

void CRVNVideoOnDemandPlayerController::didRotateToLandscape()
{
    CRVNPlayerController::didRotateToLandscape();
    if (auto root = contentView()) {
        root->setNeedsLayout();
        root->layoutIfNeeded();
    }
    // A row's width is the content view's width, so the rows are reloaded after the layout above
    // has settled the new size.
    if (m_collectionView)
        m_collectionView->reloadData();
}

// MARK: - Rows

int CRVNVideoOnDemandPlayerController::collectionViewNumberOfItemsInSection(ui::CollectionView&, int section)
{
    if (section != 0)
        return 0;
    // Gives 0, 1 or 2 rows. An empty list takes no row, so the featured shows move up to row 0
    // when there is nothing more of the current title.
    return (m_extraCollection.empty() ? 0 : 1) + (m_featuredCollection.empty() ? 0 : 1);
}

std::shared_ptr<ui::CollectionViewCell> CRVNVideoOnDemandPlayerController::collectionViewCellForItemAtIndexPath(ui::CollectionView& view, const ui::IndexPath& indexPath)
{
    auto cell = view.dequeueReusableCellWithReuseIdentifier(QMVideoOnDemandEndslateCell::kReuseIdentifier, indexPath);
    auto row = std::dynamic_pointer_cast<QMVideoOnDemandEndslateCell>(cell);
    if (!row)
        return cell;
    // Row 0 belongs to the extra videos only while there are some. With that list empty and three
    // featured shows there is one row, and it lands in the other branch.
    if (indexPath.item() == 0 && !m_extraCollection.empty()) {
        row->setDataArray(m_extraCollection);
        if (std::dynamic_pointer_cast<QMMovie>(m_selectedContent))
            row->updateTitleText(std::string(kMoreOfMoviesTitle));
        else
            row->updateTitleText(formatted(kMoreOfTitleFormat, { upperCasedString(m_selectedContent ? m_selectedContent->name() : std::string()) }));
    } else {
        row->setDataArray(m_featuredCollection);
        row->updateTitleText(std::string(kFeaturedTitle));
    }
    // The sign-in state is set before the row reloads, because its items are drawn according to
    // it.
    row->setIsUserAuthenticated(m_isUserAuthenticated);
    row->reloadData();
    row->setDelegate(std::dynamic_pointer_cast<CRVNVideoOnDemandPlayerController>(shared_from_this()));
    return row;
}

std::optional<gfx::Size> CRVNVideoOnDemandPlayerController::collectionViewSizeForItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&)
{
    const auto root = contentView();
    return gfx::Size { root ? root->bounds().size.width : 0, kRowHeight };
}


// MARK: - End slate

void CRVNVideoOnDemandPlayerController::videoWillEnd()
{
    if (!CRVNEnvironment::sharedEnvironment().featureManagement().isEndslateUnlocked())
        return;
    // reportChoice reads this flag to tell a tap on a slate that came up at the end ("end card
    // click") from one on a slate the viewer opened ("mid card click"). The next session's set-up
    // clears it.
    m_endslateAppearedAutomatically = true;
    auto host = videoOnDemandDelegate();
    if (host && host->answers(CRVNVideoOnDemandPlayerControllerDelegate::Operation::videoWillEndPlaying))
        host->videoWillEndPlaying();
    minimizeVideo();
    startNextVideoCountdown();
}

void CRVNVideoOnDemandPlayerController::videoEnded()
{
    // With the video over, the button is titled for closing and a press on it leaves the screen,
    // as didClickVideoContainerButton finds no paused engine.
    if (m_videoContainerButton) {
        m_videoContainerButton->setTitle(std::string(kCloseTitle), ui::ControlStateNormal);
        m_videoContainerButton->setHidden(false);
    }
    // The break is over: the countdown's choice starts, once the ended session has returned. The
    // slate has been showing since the countdown ran and the choice takes it away, so it is not
    // minimised (and reported as appearing) again.
    auto chosen = std::exchange(m_choiceAfterBreak, nullptr);
    // The exchange has already cleared the member, so a held choice is carried out once and a
    // later end of video finds none.
    if (!chosen) {
        minimizeVideo();
        return;
    }
    std::weak_ptr<CRVNVideoOnDemandPlayerController> weak = std::dynamic_pointer_cast<CRVNVideoOnDemandPlayerController>(shared_from_this());
    fnd::RunLoop::main().post([weak, chosen] {
        if (auto self = weak.lock())
            self->didRequestHandleContent(chosen);
    });
}

void CRVNVideoOnDemandPlayerController::userDidRequestPause()
{
    if (!m_videoContainerButton)
        return;
    // The button sits in the minimised container, so it comes into view once the player has been
    // minimised.
    m_videoContainerButton->setTitle(std::string(kResumeTitle), ui::ControlStateNormal);
    m_videoContainerButton->setHidden(false);
}

void CRVNVideoOnDemandPlayerController::videoWillResume()
{
    if (m_videoContainerButton)
        m_videoContainerButton->setHidden(true);
}

// Opens the slate at the viewer's wish while the video goes on. No countdown starts and the
// automatic flag is not set.
void CRVNVideoOnDemandPlayerController::didClickExploreButton()
{
    minimizeVideo();
}

namespace {

// The engine's duration and position in seconds; not a number without a current item.
std::pair<float, float> slateEngineTimes(const CRVNVideoPlayerController* session)
{
    const auto* view = session ? session->videoView().get() : nullptr;
    const auto* engine = view ? view->videoPlayer().get() : nullptr;
    if (!engine || !engine->playerItem())
        return { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN() };
    return { static_cast<float>(engine->duration()), static_cast<float>(engine->currentTime()) };
}

} // namespace

std::string CRVNVideoOnDemandPlayerController::telemetryEndslateVideoData() const
{
    const auto& session = videoController();
    std::optional<std::string> showTitle;
    if (session && session->videoTrackData())
        showTitle = session->videoTrackData()->showTitle();
    return "end card:" + QMOmnitureTracker::stringForContent(showTitle);
}

// The slate's appearance and both ways of leaving it send this same page data. It reads the
// current session's record, so it has to be built before that session is replaced.
nlohmann::json CRVNVideoOnDemandPlayerController::endslatePageDictionary() const
{
    const auto& session = videoController();
    const auto* record = session ? session->videoTrackData().get() : nullptr;
    return {
        { "page_name", QMTelemetryTracker::pageNameForVideoPageWithVideoData(telemetryEndslateVideoData()) },
        { "layout_type", "video" },
        { "module_type", "end card" },
        { "module_title", QMOmnitureTracker::stringForContent(record ? std::optional<std::string>(record->showTitle()) : std::nullopt) },
        { "show_id", record ? record->showId() : std::string() },
        { "content_id", record ? record->contentID() : std::string() },
    };
}

// The appearance is reported from the animation's completion, so a call that finds nothing to
// minimise reports nothing.
void CRVNVideoOnDemandPlayerController::minimizeVideo()
{
    std::weak_ptr<CRVNVideoOnDemandPlayerController> weak = std::dynamic_pointer_cast<CRVNVideoOnDemandPlayerController>(shared_from_this());
    minimizeVideoWithCompletion([weak](bool) {
        auto self = weak.lock();
        if (!self)
            return;
        const auto& session = self->videoController();
        const auto [duration, position] = slateEngineTimes(session.get());
        QMOmnitureTracker::trackEndslateAppearedForContent(session ? session->video() : nullptr, duration, position, self->m_videoBingeCount);
        QMTelemetryTracker::sharedManager().trackPageEventWithCode(0, self->endslatePageDictionary());
        CRVNAmplitudeTracker::sharedManager().trackPageViewWithInfo({ { "Page Name", CRVNAmplitudeTracker::stringForAppScreen(CRVNAppScreen::EndSlate) } });
    });
}

void CRVNVideoOnDemandPlayerController::minimizeVideoWithCompletion(std::function<void(bool)> completion)
{
    const auto& session = videoController();
    auto root = contentView();
    // Returns without calling the completion, unlike maximizeVideoWithCompletion.
    if (!session || !root || !m_playerViewMinimizedWidthConstraint)
        return;
    const auto& view = session->videoView();
    if (m_slateHeader)
        m_slateHeader->updateStatusText(std::string(view->isVideoEnding() ? kJustWatchedStatus : kWatchingNowStatus));
    view->videoWillMinimze();
    // The old pair goes before the new one is added: the player's right edge can't meet both the
    // content view's and the container's, so the two pairs would conflict.
    root->removeConstraints({ m_playerViewMaximizedWidthConstraint, m_playerViewMaximizedHeightConstraint });
    root->addConstraints({ m_playerViewMinimizedWidthConstraint, m_playerViewMinimizedHeightConstraint });
    std::weak_ptr<ui::View> weakRoot = root;
    std::weak_ptr<ui::View> weakPlayer = std::static_pointer_cast<ui::View>(view);
    auto container = m_minimizedVideoContainer;
    auto header = m_slateHeader;
    // New constraints move nothing until the next layout. Forcing that layout inside the animation
    // block is what makes the player glide to its corner instead of jumping there.
    ui::ViewAnimation::animateWithDuration(kSlateAnimationDuration, [container, header, weakRoot, weakPlayer] {
        if (container)
            container->setAlpha(1);
        if (header)
            header->setAlpha(1);
        if (auto player = weakPlayer.lock())
            player->layoutIfNeeded();
        if (auto content = weakRoot.lock())
            content->layoutIfNeeded();
    }, std::move(completion));
}

// The completion has to run on each path, since startChosenVideo replaces the session in it; if it
// were dropped, the stopped player would stay on screen.
void CRVNVideoOnDemandPlayerController::maximizeVideoWithCompletion(std::function<void(bool)> completion)
{
    const auto& session = videoController();
    auto root = contentView();
    if (!session || !root || !m_playerViewMaximizedWidthConstraint) {
        // Nothing to grow back: what waits for the player still goes on.
        if (completion)
            completion(false);
        return;
    }
    session->videoView()->videoWillMaximize();
    root->removeConstraints({ m_playerViewMinimizedWidthConstraint, m_playerViewMinimizedHeightConstraint });
    root->addConstraints({ m_playerViewMaximizedWidthConstraint, m_playerViewMaximizedHeightConstraint });
    std::weak_ptr<ui::View> weakRoot = root;
    auto container = m_minimizedVideoContainer;
    auto header = m_slateHeader;
    ui::ViewAnimation::animateWithDuration(kSlateAnimationDuration, [container, header, weakRoot] {
        if (container)
            container->setAlpha(0);
        if (header)
            header->setAlpha(0);
        if (auto content = weakRoot.lock())
            content->layoutIfNeeded();
    }, std::move(completion));
}

// While the button is hidden the tap grows the player back; with the button showing, the tap does
// the same as pressing it. The click is reported in both cases.
void CRVNVideoOnDemandPlayerController::onMinimizedVideoContainerTap()
{
    // A running countdown goes on: when it ends, its choice replaces the video on screen.
    if (!m_videoContainerButton || m_videoContainerButton->isHidden())
        maximizeVideo();
    else
        didClickVideoContainerButton();
    const auto [duration, position] = slateEngineTimes(videoController().get());
    QMOmnitureTracker::trackEndslateClickedForAction("close end card", "manual", "", duration, position, m_videoBingeCount);
}

void CRVNVideoOnDemandPlayerController::didClickVideoContainerButton()
{
    const auto& session = videoController();
    const auto* engine = session && session->videoView() ? session->videoView()->videoPlayer().get() : nullptr;
    // Decides by the engine's status and not by the button's title: a paused video resumes and
    // grows back, and with another status or no engine the screen is left.
    if (engine && engine->status() == CRVNVideoPlayerViewStatusPaused) {
        resumeVideo();
        maximizeVideo();
    } else {
        didBackButtonClicked();
    }
}

void CRVNVideoOnDemandPlayerController::resumeVideo()
{
    // Through the session, so that the controls leave their paused state with the stream: their
    // play/pause button, the viewer's pause flag and the auto-hide timer.
    if (const auto& session = videoController())
        session->resumeVideo();
}

void CRVNVideoOnDemandPlayerController::didBackButtonClicked()
{
    // A countdown that went on while the screen closes would still choose the next video.
    cancelNextVideoCountdown();
    CRVNPlayerController::didBackButtonClicked();
}

// MARK: - Countdown

long CRVNVideoOnDemandPlayerController::countdownSecondsForRemainingTime(float remaining)
{
    // Tested first because NaN fails both comparisons of clamp and would come out unchanged, and
    // converting it to an integer is undefined.
    if (std::isnan(remaining))
        return kMinimumCountdownSeconds;
    // Holds the time between the two limits and then cuts off the fraction, so 12.8 seconds, if
    // within the limits, counts down from 12.
    const float clamped = std::clamp(remaining, static_cast<float>(kMinimumCountdownSeconds), static_cast<float>(kMaximumCountdownSeconds));
    return static_cast<long>(clamped);
}

// Without rows there is nothing to go on to, so neither the event nor the timer starts. The event
// is sent before the row is looked up, and so goes out even if no row is found.
void CRVNVideoOnDemandPlayerController::startNextVideoCountdown()
{
    if (m_extraCollection.empty() && m_featuredCollection.empty())
        return;
    const auto& session = videoController();
    if (!session)
        return;
    nlohmann::json event { { "video_id", "" }, { "access_level", "" }, { "video_position", 0 }, { "live", 0 } };
    if (const auto& video = session->video()) {
        event["video_id"] = video->partner_api_id();
        event["access_level"] = video->accessLevel();
        const auto resume = CRVNVideoOnDemandResumeDataManager::sharedManager().resumeDataForVideoOnDemandResumeDataWithVideoId(video->partner_api_id());
        event["video_position"] = resume && resume->resumeTime() ? static_cast<int64_t>(*resume->resumeTime()) : 0;
    }
    QMTelemetryTracker::sharedManager().trackVideoEventWithCode(kEndCardDisplayedEvent, event);

    const auto& engine = session->videoView() ? session->videoView()->videoPlayer() : nullptr;
    // Without an engine the remaining time is NaN, which becomes the minimum countdown.
    const float remaining = engine ? static_cast<float>(engine->duration() - engine->currentTime()) : std::numeric_limits<float>::quiet_NaN();
    const long seconds = countdownSecondsForRemainingTime(remaining);
    if (!m_collectionView)
        return;
    // The countdown lives in row 0, which holds the extra videos or, when there are none, the
    // featured shows.
    if (auto row = std::dynamic_pointer_cast<QMVideoOnDemandEndslateCell>(m_collectionView->cellForItemAtIndexPath({ 0, 0 })))
        row->startCountdownTimer(seconds);
}

// Stops the timer in row 0, the one row startNextVideoCountdown starts. The lists and the
// collection view must still be in place, so call this before emptying them.
void CRVNVideoOnDemandPlayerController::cancelNextVideoCountdown()
{
    if ((m_extraCollection.empty() && m_featuredCollection.empty()) || !m_collectionView)
        return;
    if (auto row = std::dynamic_pointer_cast<QMVideoOnDemandEndslateCell>(m_collectionView->cellForItemAtIndexPath({ 0, 0 })))
        row->cancelCountdownTimer();
}

// MARK: - Next video

namespace {

// The custom event's data without the values that are missing.
std::map<std::string, std::string> choiceEventData(std::initializer_list<std::pair<const char*, std::string>> values)
{
    // With a source and an empty episode id, the map holds the source alone. A repeated key keeps
    // its first value.
    std::map<std::string, std::string> data;
    for (const auto& [key, value] : values)
        if (!value.empty())
            data.emplace(key, value);
    return data;
}

} // namespace

// Must come before didRequestHandleContent, which reads the flag to decide whether ads may delay
// the choice. The reports and the next session use it too.
void CRVNVideoOnDemandPlayerController::willRequestHandleContent(QMEndslateChoice choice)
{
    m_userInitiatedContentRequest = choice == QMEndslateChoice::Tap;
}

std::string CRVNVideoOnDemandPlayerController::showNameForVideo(const std::shared_ptr<QMContent>& content)
{
    // Movies share one fixed name and an episode gives its show's name. A plain video, a show,
    // null, or an episode without a show gives an empty name.
    if (!content)
        return {};
    switch (content->contentType()) {
    case QMContentType::Movie:
        return std::string(kMoviesShowName);
    case QMContentType::Episode:
        if (auto episode = std::dynamic_pointer_cast<QMEpisode>(content); episode && episode->show())
            return episode->show()->name();
        return {};
    default:
        return {};
    }
}

// Adds a name and a number under the given prefix, for an episode or a movie; other content, null
// included, adds no keys. The number is the season followed by the episode in at least two digits:
// season 2, episode 5 gives "205" and episode 12 gives "212". An episode without a video gets both
// keys with empty text.
void CRVNVideoOnDemandPlayerController::addEpisodeKeysForContent(const std::shared_ptr<QMContent>& content, const std::string& prefix,
    nlohmann::json& properties)
{
    if (auto episode = std::dynamic_pointer_cast<QMEpisode>(content)) {
        const auto& video = episode->video();
        properties[prefix + " Episode Name"] = video ? video->name() : std::string();
        std::string number;
        if (video) {
            number = std::to_string(video->season_num());
            number += (video->num() < 10 ? "0" : "") + std::to_string(video->num());
        }
        properties[prefix + " Episode Number"] = number;
    } else if (std::dynamic_pointer_cast<QMMovie>(content)) {
        properties[prefix + " Episode Name"] = content->name();
        properties[prefix + " Episode Number"] = std::string(kMovieEpisodeNumber);
    }
}

// Turns the chosen item into a video to play. A show or collection stands for its promoted video,
// or is handed to the host when it has none; other items stand for themselves. The session is left
// running until startChosenVideo or handOverChosenShow stops it, so a choice without a playable
// video changes nothing on screen.
void CRVNVideoOnDemandPlayerController::didRequestHandleContent(const std::shared_ptr<QMContent>& chosen)
{
    // The first row's countdown would otherwise choose again on its last tick.
    cancelNextVideoCountdown();
    const auto& session = videoController();
    if (!chosen || !session)
        return;
    // A choice made by the countdown waits until the ads after the video are over, and videoEnded
    // then sends it here again. A tap does not wait.
    if (!m_userInitiatedContentRequest && session->isPlayingPostrolls()) {
        m_choiceAfterBreak = chosen;
        return;
    }
    auto& store = QMDataMediator::sharedMediator();
    // The mediator's item is preferred because it can be an episode that knows its show;
    // showNameForVideo gets no show name from a bare video. The session's own video is the
    // fallback.
    std::shared_ptr<QMContent> left = session->video() ? store.searchContentWithId(session->video()->partner_api_id()) : nullptr;
    if (!left)
        left = session->video();

    // Prefers the mediator's item for an id and falls back to the one at hand, without searching
    // for an empty id.
    const auto storeItemOr = [&store](const std::string& id, const std::shared_ptr<QMContent>& fallback) {
        auto item = id.empty() ? nullptr : store.searchContentWithId(id);
        return item ? item : fallback;
    };

    switch (chosen->contentType()) {
    case QMContentType::Show:
    case QMContentType::Collection: {
        m_selectedContent = chosen;
        std::shared_ptr<QMVideo> promoted;
        if (auto show = std::dynamic_pointer_cast<QMShow>(chosen))
            promoted = show->promoted_video();
        else if (auto collection = std::dynamic_pointer_cast<QMCollection>(chosen))
            promoted = collection->promoted_video();
        if (!promoted || promoted->partner_api_id().empty()) {
            handOverChosenShow(chosen, left);
            return;
        }
        const auto target = storeItemOr(promoted->partner_api_id(), promoted);
        std::shared_ptr<QMContent> toPlay = target;
        // The promoted id may lead to an episode. Its video is what plays, while the target stays
        // the episode, so that the report can name the show and number.
        if (auto episode = std::dynamic_pointer_cast<QMEpisode>(target))
            toPlay = episode->video();
        const auto* video = dynamic_cast<const QMVideo*>(toPlay.get());
        if (!video || video->partner_api_id().empty())
            return;
        const auto id = video->partner_api_id();
        startChosenVideo({ id, chosen->name(), toPlay, target, std::string(kEpisodeClickedEvent),
                             choiceEventData({ { "source", std::string(kChoiceEventSource) }, { "episode_id", id }, { "episode_name", chosen->name() } }) },
            left);
        return;
    }
    default:
        break;
    }

    std::string chosenVideoId;
    if (auto episode = std::dynamic_pointer_cast<QMEpisode>(chosen))
        chosenVideoId = episode->video() ? episode->video()->partner_api_id() : std::string();
    else if (auto video = std::dynamic_pointer_cast<QMVideo>(chosen))
        chosenVideoId = video->partner_api_id();
    // The lookup may return another type than was chosen, a video turning out to be an episode for
    // instance, so the switch below goes by the target's type.
    const auto target = storeItemOr(chosenVideoId, chosen);
    std::string id, toShowName;
    switch (target->contentType()) {
    case QMContentType::Video:
    case QMContentType::Movie:
        if (auto video = std::dynamic_pointer_cast<QMVideo>(target))
            id = video->partner_api_id();
        m_selectedContent = target;
        if (target->contentType() == QMContentType::Movie)
            toShowName = std::string(kMoviesShowName);
        break;
    case QMContentType::Episode: {
        auto episode = std::dynamic_pointer_cast<QMEpisode>(target);
        if (!episode)
            return;
        if (episode->video())
            id = episode->video()->partner_api_id();
        m_selectedContent = episode->video();
        toShowName = episode->show() ? episode->show()->name() : std::string();
        break;
    }
    default:
        return;
    }
    // An episode without a video, or a video without an id, ends here before the running session
    // has been stopped.
    if (id.empty())
        return;
    startChosenVideo({ id, toShowName, m_selectedContent, target, std::string(kEpisodeClickedEvent),
                         choiceEventData({ { "source", std::string(kChoiceEventSource) }, { "episode_id", id }, { "episode_name", chosen->name() } }) },
        left);
}

// Reports how the choice was made and fills in the "From" properties. The session being left must
// still be installed: its video, record and times are read here, and the start types set on it are
// picked up by replaceSessionController for the next session.
void CRVNVideoOnDemandPlayerController::reportChoice(const std::string& toShowName, const std::shared_ptr<QMContent>& toVideo,
    const std::shared_ptr<QMContent>& left, nlohmann::json& properties)
{
    const auto& session = videoController();
    const auto continuousPlay = QMOmnitureTracker::getContinuousPlayStringToShow(toShowName, showNameForVideo(left), toVideo, left);
    const auto [duration, position] = slateEngineTimes(session.get());
    if (m_userInitiatedContentRequest) {
        QMOmnitureTracker::trackEndslateClickedForContent(left, "manual", continuousPlay, duration, position, m_videoBingeCount);
        session->setAmplitudeStartType("end-slate click");
        session->setTelemetryStartType(m_endslateAppearedAutomatically ? "end card click" : "mid card click");
        properties["Type"] = "user-selection";
    } else {
        QMOmnitureTracker::trackEndslateCountdownFinishedForContent(left, "recommended", continuousPlay, duration, position, m_videoBingeCount);
        session->setAmplitudeStartType("continuous");
        session->setTelemetryStartType("continuous");
        properties["Type"] = "continuous";
    }

    // Unknown values are left out of this event, whereas startNextVideoCountdown sends empty
    // defaults for them.
    nlohmann::json event { { "live", 0 } };
    if (const auto& video = session->video()) {
        if (!video->partner_api_id().empty())
            event["video_id"] = video->partner_api_id();
        if (!video->accessLevel().empty())
            event["access_level"] = video->accessLevel();
    }
    if (const auto& record = session->videoTrackData())
        event["video_position"] = static_cast<int64_t>(record->interval() - record->beginPosition());
    QMTelemetryTracker::sharedManager().trackVideoEventWithCode(m_userInitiatedContentRequest ? kChoiceByTapEvent : kChoiceByCountdownEvent, event);

    properties["From Show"] = showNameForVideo(left);
    addEpisodeKeysForContent(left, "From", properties);
}

void CRVNVideoOnDemandPlayerController::handOverChosenShow(const std::shared_ptr<QMContent>& show, const std::shared_ptr<QMContent>& left)
{
    // The host is checked first, so that nothing is stopped or reported when no one will take the
    // show.
    auto host = delegate();
    if (!host || !host->answers(CRVNPlayerControllerDelegate::Operation::didSelectContent))
        return;
    videoController()->stopVideo();
    nlohmann::json properties = nlohmann::json::object();
    // No video follows, so an empty one stands in as the target, and the properties carry no "To"
    // keys.
    reportChoice(show->name(), std::make_shared<QMVideo>(), left, properties);
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(kPageExitEvent, endslatePageDictionary());
    CRVNAmplitudeTracker::sharedManager().trackEndSlateVideoStartWithInfo(properties);
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchCustomEvent(std::string(kShowClickedEvent),
        choiceEventData({ { "source", std::string(kChoiceEventSource) }, { "show_id", show->_id() }, { "show_name", show->name() } }));
    // Comes last because the host may leave this screen in response, and the reports above still
    // need the session.
    host->didSelectContent(show);
}

// Stops the current video, records the new id, sends the reports and then grows the player back.
// The order matters: the reports describe the session being left, so they go out before the
// completion below replaces it. The caller has checked that there is a session and that the id is
// not empty.
void CRVNVideoOnDemandPlayerController::startChosenVideo(const NextVideoChoice& choice, const std::shared_ptr<QMContent>& left)
{
    const auto& session = videoController();
    session->stopVideo();
    session->setUserInitiated(m_userInitiatedContentRequest);
    m_videoId = choice.videoId;
    m_shouldChangeFreeWheelCShow = true;
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchCustomEvent(choice.eventName, choice.eventData);

    nlohmann::json properties = nlohmann::json::object();
    reportChoice(choice.toShowName, choice.toVideo, left, properties);
    // The target is used here and not the video to play, since an episode can name its show and
    // number.
    properties["To Show"] = showNameForVideo(choice.target);
    addEpisodeKeysForContent(choice.target, "To", properties);
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(kPageExitEvent, endslatePageDictionary());
    CRVNAmplitudeTracker::sharedManager().trackEndSlateVideoStartWithInfo(properties);

    std::weak_ptr<CRVNVideoOnDemandPlayerController> weak = std::dynamic_pointer_cast<CRVNVideoOnDemandPlayerController>(shared_from_this());
    // The replacement waits for the player to be full size again, because the new session's view
    // starts with the maximised constraints. It goes ahead whether or not the animation finished.
    maximizeVideoWithCompletion([weak](bool) {
        auto self = weak.lock();
        if (!self)
            return;
        // The failed attempts belong to the video being left, so the next one starts counting from
        // the beginning.
        self->resetOnErrorVideoAttempts();
        self->cleanVideoOnDemandAndReinstantiatePlayerController();
    });
}
