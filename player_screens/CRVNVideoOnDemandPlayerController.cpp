#include "player_screens/CRVNVideoOnDemandPlayerController.h"

#include "content/CRVNVideoOnDemandResumeDataManager.h"
#include "content/CRVNWatchService.h"
#include "content/QMDataMediator.h"
#include "content/QMEpisode.h"
#include "content/QMMovie.h"
#include "content/QMShow.h"
#include "home/CRVNCustomActivityViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"
#include "playback/CRVNFreeWheelAdManager.h"
#include "playback/CRVNVideoPlayerAssetItem.h"
#include "player_screens/CRVNVideoOnDemandSlateHeader.h"
#include "player_screens/QMVideoOnDemandEndslateCell.h"
#include "signin/CRVNAuth.h"
#include "tracking/CRVNAmplitudeTracker.h"
#include "tracking/CRVNVideoTrackData.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/CRVNAppFonts.h"
#include "util/CRVNDeviceUtil.h"
#include "util/CRVNErrorHandling.h"

#include <cmath>

namespace {

constexpr int64_t kOnDemandVideoInitEvent = 0;
constexpr std::string_view kMoviesGenreValue = "movies";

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

std::string onDemandInfoText(const nlohmann::json& info, std::string_view key)
{
    const auto it = info.find(std::string(key));
    if (it == info.end() || it->is_null())
        return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

int onDemandInfoInteger(const nlohmann::json& info, std::string_view key)
{
    const auto it = info.find(std::string(key));
    if (it == info.end())
        return 0;
    if (it->is_number())
        return static_cast<int>(it->get<double>());
    if (it->is_string()) {
        try {
            return static_cast<int>(std::stod(it->get<std::string>()));
        } catch (const std::exception&) {
            return 0;
        }
    }
    return 0;
}

} // namespace

CRVNVideoOnDemandPlayerController::CRVNVideoOnDemandPlayerController(std::string videoId, int64_t resumeTime)
    : m_videoId(std::move(videoId))
    , m_resumeTime(resumeTime)
{
}

CRVNVideoOnDemandPlayerController::~CRVNVideoOnDemandPlayerController() = default;

// MARK: - Loading

void CRVNVideoOnDemandPlayerController::loadContent()
{
    m_selectedContent = QMDataMediator::sharedMediator().currentSelectedContent();
    m_videoBingeCount = 1;
    auto root = contentView();
    if (root)
        root->setBackgroundColor(gfx::Color::rgb255(42, 42, 42));

    auto session = CRVNVideoPlayerController::initWithTypeResumeTime(CRVNVideoPlayerTypeVideoOnDemand, static_cast<long>(m_resumeTime));
    m_sessionTelemetryStartType.reset();
    if (m_amplitudeStartType) {
        session->setAmplitudeStartType(*m_amplitudeStartType);
        m_amplitudeStartType.reset();
        if (m_telemetryStartType)
            session->setTelemetryStartType(*m_telemetryStartType);
        m_sessionTelemetryStartType = std::move(m_telemetryStartType);
        m_telemetryStartType.reset();
    }
    setVideoController(session);
    m_userInitiatedContentRequest = true;
    trackVideoInitForVideoId(m_videoId);
    session->setStartType(m_startType);
    session->setSource(m_source);
    session->setUserInitiated(m_userInitiatedContentRequest);
    session->setVideoBingeCount(m_videoBingeCount);

    setupViews();
    if (root) {
        root->addSubview(m_collectionView);
        root->addSubview(m_slateHeader);
        root->addSubview(session->videoView());
        root->addSubview(m_minimizedVideoContainer);
        setupConstraints();
        root->setNeedsLayout();
        root->layoutIfNeeded();
    }
    observeAuthentication();
    verifyIfUserIsAuthenticated();
}

void CRVNVideoOnDemandPlayerController::setupViews()
{
    const bool tablet = isIPadDevice();
    m_slateHeader = CRVNVideoOnDemandSlateHeader::create();
    m_slateHeader->setTranslatesAutoresizingMaskIntoConstraints(false);

    m_minimizedVideoContainer = std::make_shared<ui::View>();
    m_minimizedVideoContainer->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_minimizedVideoContainer->setBackgroundColor(gfx::Color::clear());
    m_minimizedVideoContainer->setAlpha(0);
    // The end slate answers the tap on the minimised video.
    m_minimizedVideoContainer->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([](ui::GestureRecognizer&) {}));

    m_videoContainerButton = ui::Button::buttonWithType(ui::ButtonType::Custom);
    m_videoContainerButton->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_videoContainerButton->layer().setBorderColor(gfx::Color::whiteColor());
    m_videoContainerButton->layer().setBorderWidth(1);
    if (auto font = CRVNAppFonts::videoOnDemandPlayerSlateVideoContainerButton())
        m_videoContainerButton->titleLabel()->setFont(*font);
    m_videoContainerButton->setHidden(true);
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
    m_extraCollection.clear();
    m_featuredCollection.clear();
}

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
    add({ m_playerViewMaximizedWidthConstraint, m_playerViewMaximizedHeightConstraint });

    // The header: the strip right of the minimised video.
    LayoutConstraint::ViewMap header { { "slateHeader", m_slateHeader } };
    add(LayoutConstraint::constraintsWithVisualFormat("H:[slateHeader]|", 0, {}, header));
    add(LayoutConstraint::constraintsWithVisualFormat("V:|[slateHeader]", 0, {}, header));
    add({
        LayoutConstraint::constraintWithItem(m_slateHeader, LayoutAttribute::Left, LayoutRelation::Equal, m_minimizedVideoContainer, LayoutAttribute::Right, 1, 0),
        LayoutConstraint::constraintWithItem(m_slateHeader, LayoutAttribute::Bottom, LayoutRelation::Equal, m_minimizedVideoContainer, LayoutAttribute::Bottom, 1, 0),
    });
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
    for (auto name : { kAuthAuthenticationFailed, kAuthLoggedOut }) {
        m_authObservers.push_back(center.addObserverForName(name, [weak](const fnd::Notification&) {
            if (auto self = weak.lock())
                self->userIsNotAuthenticated();
        }));
    }
}

void CRVNVideoOnDemandPlayerController::authAndPlayVideo()
{
    auto& ads = CRVNFreeWheelAdManager::sharedManager();
    if (m_shouldChangeFreeWheelCShow || ads.freeWheelCShowUnavailable())
        ads.resetFreeWheelSection();
    if (m_videoId.empty())
        return;
    std::weak_ptr<CRVNVideoOnDemandPlayerController> weak = std::dynamic_pointer_cast<CRVNVideoOnDemandPlayerController>(shared_from_this());
    CRVNWatchService::sharedService().requestVideoInfoForVideoId(
        m_videoId,
        [weak](const nlohmann::json& info) {
            auto self = weak.lock();
            if (!self || !info.is_object())
                return;
            auto controller = self->videoController();
            if (!controller || controller->isStopped())
                return;
            using Service = CRVNWatchService;
            CRVNFreeWheelAdManager::sharedManager().setFreeWheelCShowFromVideoInfo(info);
            const auto series = onDemandInfoText(info, Service::kVideoShowTitleKey);
            const auto episodeName = onDemandInfoText(info, Service::kVideoShowEpisodeNameKey);
            const auto has = [&info](std::string_view key) { return info.contains(std::string(key)) && !info[std::string(key)].is_null(); };
            if (onDemandInfoText(info, Service::kShowTrackCodeGenreKey) == kMoviesGenreValue)
                controller->updateContentWithTitle(episodeName);
            else if (has(Service::kVideoShowEpisodeNameKey) && has(Service::kVideoShowEpisodeKey) && has(Service::kVideoShowSeasonKey))
                controller->updateContentWithSeries(series, episodeName, onDemandInfoInteger(info, Service::kVideoShowEpisodeKey),
                    onDemandInfoInteger(info, Service::kVideoShowSeasonKey));
            else
                controller->updateContentWithTitle(series);
            auto asset = CRVNVideoPlayerAssetItem::itemWithVideoInfo(info);
            self->setCurrentPlayerAsset(asset);
            controller->authenticateAndPlayVideoAsset(asset, onDemandInfoText(info, Service::kFreewheelIdKey),
                onDemandInfoInteger(info, Service::kVideoDurationKey));
        },
        [weak](const fnd::Error&) {
            auto self = weak.lock();
            if (!self || !self->videoController())
                return;
            const auto message = CRVNErrorHandling::shared().getErrorMessageForError(CRVNErrorMessageTypeCannotGet);
            self->videoController()->videoView()->showErrorWithDescription(message.value_or(""));
        });
}

// MARK: - Video start report

std::shared_ptr<CRVNVideoTrackData> CRVNVideoOnDemandPlayerController::videoTrackDataForContent(const QMContent& content, const std::string& videoId)
{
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
    return std::make_shared<CRVNVideoTrackData>(title, showTitle, showId, none, videoId, none, none, duration, none, none, none,
        none, none, none, none, 0, none, season, episode, none, genre, std::string(kShowLanguage), none, accessLevel, 0);
}

void CRVNVideoOnDemandPlayerController::trackVideoInitForVideoId(const std::string& videoId)
{
    if (videoId.empty())
        return;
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
    event["video_position"] = resume && resume->resumeTime() ? static_cast<int64_t>(*resume->resumeTime()) : 0;
    // Only a start type this controller handed over is reported; none leaves the key out.
    if (session && m_sessionTelemetryStartType)
        event["initiation_type"] = session->telemetryStartType();
    QMTelemetryTracker::sharedManager().trackVideoEventWithCode(kOnDemandVideoInitEvent, event);
}

// MARK: - Share

std::string CRVNVideoOnDemandPlayerController::shareTextForContent(const QMContent* selected, const std::string& videoName)
{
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
    const auto& session = videoController();
    if (!m_selectedContent || !session || !session->video() || !session->video()->url())
        return;
    const auto& video = *session->video();
    const auto text = shareTextForContent(m_selectedContent.get(), video.name());
    auto sheet = std::make_shared<CRVNCustomActivityViewController>(std::vector<std::string> { text, video.url()->absoluteString() });
    if (isIPadDevice()) {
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
    if (m_collectionView)
        m_collectionView->reloadData();
}

// MARK: - Rows

int CRVNVideoOnDemandPlayerController::collectionViewNumberOfItemsInSection(ui::CollectionView&, int /*section*/)
{
    // The end slate fills the two rows; until then there are none.
    return 0;
}

std::shared_ptr<ui::CollectionViewCell> CRVNVideoOnDemandPlayerController::collectionViewCellForItemAtIndexPath(ui::CollectionView& view, const ui::IndexPath& indexPath)
{
    return view.dequeueReusableCellWithReuseIdentifier(QMVideoOnDemandEndslateCell::kReuseIdentifier, indexPath);
}
