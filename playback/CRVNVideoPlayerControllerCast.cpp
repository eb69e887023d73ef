// Playback moving to a cast receiver and back: the session events' steps, the metadata the receiver
// shows, the receiver's own entitlement and the media load with its custom data and channels, the
// casting state once the receiver has loaded, and the return to the local player. Main thread only.
#include "playback/CRVNVideoPlayerController.h"

#include "config/CRVNConfiguration.h"
#include "content/CRVNServiceSecurityPolicy.h"
#include "content/CRVNWatchService.h"
#include "content/QMVideo.h"
#include "content/QMVisualAsset.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/TextValues.h"
#include "platform/net/HttpSession.h"
#include "platform/net/JsonResponseDecoder.h"
#include "player_screens/ChromecastManager.h"
#include "playback/CRVNVideoPlayerAssetItem.h"
#include "playback/CRVNVideoPlayerView.h"
#include "playback/Watchwith.h"
#include "signin/CRVNDistributorsDistributorItem.h"
#include "tracking/CRVNGeoTrackData.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/CRVNVideoTrackData.h"
#include "tracking/QMTErrorEvent.h"
#include "tracking/QMTRequestReport.h"
#include "tracking/QMTVideoEvent.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/CRVNAlertViewManager.h"
#include "util/CRVNErrorHandling.h"

#include <cmath>

namespace {

using CastDelegateOperation = CRVNVideoPlayerControllerDelegate::Operation;

// The text, or "none" when it is missing or empty.
std::string castTextOrNone(const std::optional<std::string>& text)
{
    return text && !text->empty() ? *text : std::string(CRVNVideoPlayerController::kCastNoValue);
}

std::string castTextOrNone(const std::string& text)
{
    return text.empty() ? std::string(CRVNVideoPlayerController::kCastNoValue) : text;
}

// The receiver's entitlement failures are reported with the request report of their section; the
// report redacts the key, the token and session keys, and the viewer's user id goes here first.
const QMTRequestReport& castEntitlementReport(bool live)
{
    // Each report is built on first use and lives as long as the program, so the returned
    // reference stays valid. The two differ only in their section.
    static const QMTRequestReport onDemand("entitlement", std::string(CRVNVideoPlayerController::kCastEntitlementSectionOnDemand),
        QMTErrorEventCodeVideoError, std::nullopt, false);
    static const QMTRequestReport liveStream("entitlement", std::string(CRVNVideoPlayerController::kCastEntitlementSectionLive),
        QMTErrorEventCodeVideoError, std::nullopt, false);
    return live ? liveStream : onDemand;
}

// Only a field that begins with the name is changed: in "a=1&user_id=42&b=2" the 42 is replaced,
// while "my_user_id=42" keeps its value. Order and separators stay as they were.
std::string withoutCastUserId(const std::string& body)
{
    // Every "user_id=" field of the form body, its value (to the next "&") replaced.
    constexpr std::string_view kField = "user_id=";
    std::string redacted;
    redacted.reserve(body.size());
    // The bound is inclusive so that a trailing "&" closes on an empty last part: for "a=1&" the
    // second turn starts at 4, the size, adds nothing and moves on to 5.
    for (size_t at = 0; at <= body.size();) {
        size_t end = body.find('&', at);
        if (end == std::string::npos)
            end = body.size();
        const std::string_view part = std::string_view(body).substr(at, end - at);
        if (part.starts_with(kField)) {
            redacted += kField;
            redacted += QMTRequestReport::kRedacted;
        } else {
            redacted += part;
        }
        if (end < body.size())
            redacted += '&';
        at = end + 1;
    }
    return redacted;
}

// Follows the keys down nested objects and returns a pointer into root, so root must outlive its
// use. A missing key, or a step into something that is not an object, gives nullptr; a key present
// with a JSON null gives a pointer to that null, which callers have to test for themselves.
const nlohmann::json* castReplyValue(const nlohmann::json& root, std::initializer_list<std::string_view> path)
{
    const nlohmann::json* value = &root;
    for (auto key : path) {
        if (!value->is_object())
            return nullptr;
        const auto found = value->find(key);
        if (found == value->end())
            return nullptr;
        value = &*found;
    }
    return value;
}

} // namespace

// MARK: - Playback that starts while a session is up

void CRVNVideoPlayerController::setupLocalPlayerBeforeCasting()
{
    stopAdTimer();
    m_videoView->hideAdInfo();
    if (m_videoView->videoPlayer())
        m_videoEndedObservation = observe(CRVNVideoPlayerView::kVideoEndedNotification, m_videoView->videoPlayer().get(),
            &CRVNVideoPlayerController::onVideoPlaybackFinished);
    if (m_adContext)
        m_adContext->setVideoState(sdk::AdVideoState::Playing);
    if (m_playerType == CRVNVideoPlayerTypeVideoOnDemand) {
        // Comes first because the next line passes the raw m_resumeData pointer along with the
        // mid-roll positions.
        loadResumeDataIfNeeded();
        m_videoView->setScrubMiddlePoints(m_middleSlots, m_resumeData.get());
    }
}

// MARK: - Session steps

void CRVNVideoPlayerController::beganConnectionWithCast()
{
    // The local player is put aside while the receiver loads. castFinishedLoading ends this state,
    // and failedConnectionWithCast reverses it.
    const auto& engine = m_videoView->videoPlayer();
    m_waitingForCastToLoad = true;
    // Read before the forced pause below, which would otherwise make each playback look paused.
    // failedConnectionWithCast restores the controls from it, and loadCastMedia uses it to choose
    // whether the receiver starts playing.
    m_wasPausedBeforeCasting = !engine->isPlaying();
    m_videoView->forcePauseWhenCasting();
    if (m_adContext)
        m_adContext->setVideoState(sdk::AdVideoState::Paused);
    engine->hide();
    m_videoView->showControls();
    m_videoView->hideButtonsForCasting();
    m_videoView->startLoading();
    // Started again by castFinishedLoading, by a failed connection in the foreground or by the
    // return to the local player.
    invalidateNielsenTimer();
}

// Claims the cast role, ends a running ad, prepares the metadata and then obtains authorization,
// whose success leads through onResourceReAuthorized to loadCastMedia. The retry action of that
// method's alert comes back here, so each step may run more than once for one session.
void CRVNVideoPlayerController::switchToRemotePlayback()
{
    tellDelegate(CastDelegateOperation::setAsCurrentCastPlayer, [](auto& delegate) { delegate.setAsCurrentCastPlayer(); });
    if (m_videoView->adIsPlaying()) {
        m_stoppedAdsBecauseOfCast = true;
        stopAds();
        castFinishedPlayingSlot();
    }
    // Built before the authorization because loadCastMedia attaches m_googleCastMetadata once the
    // reply is in.
    setupMetadataForCasting();
    // Free content needs no authorization: the missing token simply leaves the "token" field out
    // of the entitlement form.
    if (isFreeAccessLevel(std::string_view(m_accessLevel))) {
        onResourceReAuthorized(m_resource, std::nullopt);
        return;
    }
    std::weak_ptr<CRVNVideoPlayerController> weak = weak_from_this();
    requestAuthorization(
        m_resource,
        [weak](const std::string&, const std::string& token) {
            if (auto self = weak.lock())
                self->onResourceReAuthorized(self->m_resource, token);
        },
        [weak](const std::string& code, const std::string& description) {
            auto self = weak.lock();
            if (!self)
                return;
            self->presentErrorMessage(description, fnd::Error(std::string(kUnauthorizedResourceDomainPrefix) + code, 1));
            self->tellDelegate(CastDelegateOperation::authorizationError, [](auto& delegate) { delegate.authorizationError(); });
        });
}

// Chooses one of four shapes: a fixed title and image for live, the asset's title alone when there
// is no video, a movie, or a show with its series title. Movies and shows also get the thumbnail
// when it has a URL.
void CRVNVideoPlayerController::setupMetadataForCasting()
{
    const auto& record = m_videoTrackData;
    const std::string assetTitle = m_resource ? m_resource->title().value_or("") : std::string();
    std::shared_ptr<sdk::CastMediaMetadata> metadata;
    // A video track context other than 0 marks live playback, here and in the entitlement, load
    // and return steps.
    if (record && record->videoTrackContext() != 0) {
        metadata = std::make_shared<sdk::CastMediaMetadata>(sdk::CastMediaMetadataType::Generic);
        metadata->setString(sdk::CastMediaMetadata::kTitle, std::string(kLiveCastTitle));
        metadata->setString(sdk::CastMediaMetadata::kSeriesTitle, std::string(kCastNoValue));
        metadata->addImage({ std::string(kLiveCastImageURL), kCastImageWidth, kCastImageHeight });
    } else if (!m_video) {
        metadata = std::make_shared<sdk::CastMediaMetadata>(sdk::CastMediaMetadataType::Generic);
        metadata->setString(sdk::CastMediaMetadata::kTitle, assetTitle);
    } else {
        const bool movie = m_video->contentType() == QMContentType::Movie;
        metadata = std::make_shared<sdk::CastMediaMetadata>(movie ? sdk::CastMediaMetadataType::Movie : sdk::CastMediaMetadataType::TVShow);
        if (movie) {
            metadata->setString(sdk::CastMediaMetadata::kTitle, assetTitle);
        } else {
            const std::string showTitle = record ? record->showTitle() : std::string();
            // Only episodes carry season and episode numbers; other show videos keep the asset's
            // title, and the series title is set for both below.
            if (m_video->type_for_feed() == "Episode") {
                metadata->setString(sdk::CastMediaMetadata::kTitle,
                    fnd::format(kCastEpisodeTitleFormat, static_cast<int>(m_video->season_num()), static_cast<int>(m_video->num()),
                        record ? record->title() : std::string()));
                metadata->setInteger(sdk::CastMediaMetadata::kSeasonNumber, m_video->season_num());
                metadata->setInteger(sdk::CastMediaMetadata::kEpisodeNumber, m_video->num());
            } else {
                metadata->setString(sdk::CastMediaMetadata::kTitle, assetTitle);
            }
            metadata->setString(sdk::CastMediaMetadata::kSeriesTitle, showTitle);
        }
        if (const auto& thumbnail = m_video->thumbnail()) {
            if (auto url = thumbnail->assetURLForContainerSize({ static_cast<double>(kCastImageWidth), static_cast<double>(kCastThumbnailContainerHeight) }))
                metadata->addImage({ url->absoluteString(), kCastImageWidth, kCastImageHeight });
        }
    }
    // A set value also tells resumedCastSession that the receiver was prepared before.
    m_googleCastMetadata = std::move(metadata);
}

// Existing metadata means setupMetadataForCasting has already run for this controller, so the
// local player is only paused and hidden again and the timer set up. Without it the full
// connection runs, as for a new session.
void CRVNVideoPlayerController::resumedCastSession()
{
    if (m_googleCastMetadata) {
        m_videoView->forcePauseWhenCasting();
        m_videoView->videoPlayer()->hide();
        setupChromecastTimer();
        return;
    }
    beganConnectionWithCast();
    switchToRemotePlayback();
}

// Undoes beganConnectionWithCast: loading ends, the picture and buttons return, and the controls
// take the state saved before the pause.
void CRVNVideoPlayerController::failedConnectionWithCast()
{
    m_videoView->stopLoading();
    m_videoView->videoPlayer()->show();
    m_videoView->showButtonsForCasting();
    if (m_wasPausedBeforeCasting)
        m_videoView->setControlsToPause();
    else
        m_videoView->setControlsToPlay();
    cleanCastObjectsIfNeeded();
    // In the background the listeners go and the Nielsen timer stays off; in the foreground the
    // timer stopped at the start of the connection runs again.
    if (m_isOnBackground)
        removeCastListeners();
    else
        setUpNielsenTimer();
}

// Ends the waiting state that beganConnectionWithCast set, switches the screen to the casting
// controls and reports the cast. The outlet is written to the track record first, because the cast
// event further down is dispatched with that same record.
void CRVNVideoPlayerController::castFinishedLoading()
{
    m_waitingForCastToLoad = false;
    if (m_videoTrackData)
        m_videoTrackData->setMediaDisplayOutlet(std::string(kCastMediaDisplayOutlet));
    setupChromecastTimer();
    m_videoView->stopLoading();
    m_videoView->showButtonsForCasting();
    m_videoView->showControls();
    const auto session = sdk::CastContext::shared().sessionManager().currentSession();
    m_videoView->showCastInfoWithTitle(session ? session->deviceFriendlyName() : std::string());
    setUpNielsenTimer();
    // Cleared at once, so a later load neither starts playback here again nor repeats the
    // casting-started event, unless the flag is set anew.
    if (m_startingCastFromTheBeginning) {
        m_startingCastFromTheBeginning = false;
        m_videoView->play();
        updateNowPlayingInfoWithPlaybackRate(1.0);
        QMTelemetryTracker::sharedManager().trackVideoEventWithCode(QMTVideoEventCodeCastingStarted, castTelemetryValues());
    }
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchVideoCastEventWithTrackData(m_videoTrackData);
    const auto& engine = m_videoView->videoPlayer();
    if (engine && engine->player() && engine->player()->closedCaptionDisplayEnabled())
        ChromecastManager::sharedManager().activateCastCaptions();
}

// Shared by the casting-started and casting-ended events. The position is cut to whole seconds,
// 83.9 to 83, and a value that is not finite becomes 0, since its conversion to an integer is
// undefined. Live sends no video id and a fixed access level; on-demand takes both from the track
// record, or empty text without one.
nlohmann::json CRVNVideoPlayerController::castTelemetryValues() const
{
    const double position = m_videoView->videoPlayer()->currentTime();
    nlohmann::json values { { "video_position", std::isfinite(position) ? static_cast<int64_t>(position) : 0 },
        { "initiation_type", std::string(kCastInitiationType) } };
    if (m_playerType == CRVNVideoPlayerTypeLive) {
        values["access_level"] = "1";
        values["live"] = 1;
    } else {
        values["video_id"] = m_videoTrackData ? m_videoTrackData->contentID() : std::string();
        values["access_level"] = m_videoTrackData ? m_videoTrackData->accessLevel() : std::string();
        values["live"] = 0;
    }
    return values;
}

// Cast state is torn down first; then live resumes at once, while on-demand seeks to the recorded
// position and waits there paused. In the background the method stops after the teardown.
void CRVNVideoPlayerController::switchToLocalPlaybackWithSession(sdk::CastSession& session)
{
    ChromecastManager::sharedManager().dismissCurrentPlayerController();
    if (m_videoTrackData)
        m_videoTrackData->setMediaDisplayOutlet(std::string());
    stopAdTimer();
    invalidateNielsenTimer();
    m_videoView->hideCastInfo();
    if (m_videoView->adIsPlaying())
        castFinishedPlayingSlot();
    // Given the ending session explicitly, so its client and channel are released whatever the
    // session manager holds as current.
    removeCastListenersWithSession(&session);
    cleanCastObjectsIfNeeded();
    updateNowPlayingInfoWithPlaybackRate(0);
    if (const auto client = session.remoteMediaClient())
        client->setAdInfoParserNone();
    // Nothing local is started and no casting-ended event is sent; this controller also stops
    // listening to the session manager.
    if (m_isOnBackground) {
        sdk::CastContext::shared().sessionManager().removeListener(this);
        return;
    }
    const auto& engine = m_videoView->videoPlayer();
    if (m_videoTrackData && m_videoTrackData->videoTrackContext() != 0) {
        setUpNielsenTimer();
        engine->show();
        m_videoView->play();
    } else {
        m_videoView->startLoading();
        // Shared by the finished seek and by the case without one. It holds the controller weakly
        // because the seek may complete after the controller is gone.
        auto resumeLocally = [weak = weak_from_this()] {
            auto self = weak.lock();
            if (!self)
                return;
            const auto& view = self->m_videoView;
            self->setUpNielsenTimer();
            view->stopLoading();
            // A start at a resume point muted and hid the picture until its first seek, which a
            // playback that began on the receiver never made.
            view->videoPlayer()->show();
            view->videoPlayer()->setMuted(false);
            view->setControlsToPause();
            view->showButtonsForCasting();
            view->showControls();
            view->pause();
        };
        const double position = m_videoTrackData ? m_videoTrackData->interval() : 0;
        // Without a seekable item no seek would ever complete: the player comes back where it is.
        if (engine->playerItemDuration().isNumeric())
            engine->seekToTime(position, [resumeLocally](bool, const std::shared_ptr<CRVNVideoPlayerView>&) { resumeLocally(); });
        else
            resumeLocally();
    }
    // Sent without waiting for the seek, so the position is the one the local player has at this
    // moment.
    QMTelemetryTracker::sharedManager().trackVideoEventWithCode(QMTVideoEventCodeCastingEnded, castTelemetryValues());
}

// Detaches this controller from the receiver's media client and closes the ads channel. With a
// null session the channel is still dropped. A second call finds no channel and skips that part.
void CRVNVideoPlayerController::removeCastListenersWithSession(sdk::CastSession* session)
{
    if (session) {
        if (const auto client = session->remoteMediaClient()) {
            client->removeListener(this);
            client->setAdInfoParserNone();
        }
    }
    if (m_googleCastChannel) {
        if (session)
            session->removeChannel(m_googleCastChannel);
        // The delegate is cleared before the release, so a channel that something else still holds
        // can no longer call this controller.
        m_googleCastChannel->setDelegate({});
        m_googleCastChannel.reset();
    }
}

// MARK: - Media load

std::optional<std::string> CRVNVideoPlayerController::identifierForAdvertising()
{
    const auto& device = fnd::Device::currentDevice();
    // Respects the device's tracking setting; castCustomData turns the absent id into "none".
    if (!device.isAdvertisingTrackingEnabled())
        return std::nullopt;
    return device.advertisingIdentifier();
}

// Missing data is handled in two ways. The video type, and with geo data the zip code and user id,
// go as empty text; the token, the video id, and both geo fields when there is no geo data, are
// left out of the form.
nlohmann::json CRVNVideoPlayerController::castEntitlementParameters(const std::optional<std::string>& token) const
{
    const auto& configuration = CRVNConfiguration::sharedConfiguration();
    nlohmann::json form {
        { "brand", configuration.brand() },
        { "device", std::string(kCastEntitlementDevice) },
        { "video_type", m_resource ? m_resource->type().value_or("") : std::string() },
        { "token_type", configuration.tokenType() },
        { "adobe_requestor_id", configuration.adobeRequestorId() },
        { "prefBitrate", videoBitRateForPreferenceQuality(kCastStreamQuality) },
        { "ak", configuration.corvanePartnerAPIKey() },
    };
    if (m_geoTrackData) {
        form["zipcode"] = m_geoTrackData->zipcode().value_or("");
        form["user_id"] = m_geoTrackData->userId().value_or("");
    }
    if (token)
        form["token"] = *token;
    if (const auto videoId = m_resource ? m_resource->item_id() : std::nullopt)
        form["video_id"] = *videoId;
    return form;
}

// Assembles the custom data that travels with the media load. Both kinds of playback carry an
// Omniture and an Amplitude block; live returns early with these two alone, and on-demand adds the
// ad id, site section, visitor cookie, targeting and total duration.
nlohmann::json CRVNVideoPlayerController::castCustomData(const nlohmann::json& entitlementReply) const
{
    const auto& record = m_videoTrackData;
    const bool live = record && record->videoTrackContext() != 0;
    const auto provider = m_auth ? m_auth->cableProviderDistributor() : nullptr;
    const std::string startType = record ? record->startType() : std::string();
    // An empty start type counts as missing, so the default applies with no record and with a
    // record that has none.
    const std::string playType = startType.empty() ? std::string(kDefaultAmplitudeStartType) : startType;
    const bool userInitiated = record ? record->userInitiated() : m_userInitiated;
    const bool locked = !isFreeAccessLevel(m_resource ? m_resource->accessLevel() : std::nullopt);
    const auto asset = [this](auto member) { return m_resource ? ((*m_resource).*member)() : std::optional<std::string>(); };

    nlohmann::json omniture {
        { "mvpd", castTextOrNone(provider ? provider->name() : std::nullopt) },
        { "mvpd_user_id", castTextOrNone(m_auth ? m_auth->mvpdUserId() : std::nullopt) },
        { "authenticated_user_flag", record ? record->userIsAuthenticated() : false },
        { "device_ad_id", castTextOrNone(identifierForAdvertising()) },
        { "video_start_source", "manual" },
        { "video_play_type", std::string(kDefaultTelemetryStartType) },
        { "playlist_name", std::string(kCastNoValue) },
        { "video_binge_play_count", 1 },
    };
    if (live) {
        for (const char* key : { "video_genre", "video_air_date", "video_episode_release_date", "video_id_code" })
            omniture[key] = std::string(kCastNoValue);
        omniture["content_lock_flag"] = 1;
        omniture["video_content_type"] = "live";
        const nlohmann::json amplitude { { "show_name", "Live" }, { "video_type", "live" }, { "gated_flag", true },
            { "user_initiated_flag", true }, { "video_play_type", playType } };
        return { { "analytics_omniture", std::move(omniture) }, { "analytics_amplitude", amplitude } };
    }

    omniture["video_genre"] = castTextOrNone(m_video ? m_video->genre() : std::string());
    omniture["video_air_date"] = castTextOrNone(m_resource ? m_resource->airDate() : std::nullopt);
    omniture["video_episode_release_date"] = castTextOrNone(m_resource ? m_resource->availdate() : std::nullopt);
    omniture["video_id_code"] = castTextOrNone(asset(&CRVNVideoPlayerAssetItem::item_id));
    omniture["content_lock_flag"] = locked;
    omniture["video_content_type"] = castTextOrNone(asset(&CRVNVideoPlayerAssetItem::type));
    omniture["video_asset_id"] = castTextOrNone(asset(&CRVNVideoPlayerAssetItem::item_id));
    omniture["video_episode_number"] = castTextOrNone(m_resource ? m_resource->episodeNumber() : std::nullopt);
    omniture["video_season_number"] = castTextOrNone(m_resource ? m_resource->seasonNumber() : std::nullopt);

    const std::string genre = record ? record->showTrackCodeGenre() : std::string();
    const std::string type = record ? record->type() : std::string();
    // The genre is tested first: a movie of type "lf" becomes "on-demand movie", not "on-demand
    // longform". A type other than "lf" and "sf" passes through unchanged.
    std::string videoType = type;
    if (genre == "movies")
        videoType = "on-demand movie";
    else if (type == "lf")
        videoType = "on-demand longform";
    else if (type == "sf")
        videoType = "on-demand shortform";
    const nlohmann::json amplitude {
        { "show_name", castTextOrNone(m_resource ? m_resource->showTitle() : std::nullopt) },
        { "episode_name", castTextOrNone(asset(&CRVNVideoPlayerAssetItem::title)) },
        { "episode_number", castTextOrNone(m_resource ? m_resource->episodeNumber() : std::nullopt) },
        { "video_type", videoType },
        { "gated_flag", locked },
        { "video_genre", castTextOrNone(genre) },
        { "user_initiated_flag", userInitiated },
        { "video_play_type", playType },
    };

    nlohmann::json data { { "cid", m_freewheelAdId },
        { "site_section", type == "sf" ? "crv_ccast_clipplayer" : "crv_ccast_fepplayer" } };
    if (auto cookie = CRVNWatchService::sharedService().ZOLTForGeoLocationCookie())
        data["vcid"] = *cookie;
    // The same pattern and exclusion go into the local ad request, so both ask the overlay for
    // targeting in the same way.
    const std::optional<std::string> pattern = m_video ? std::optional<std::string>(m_video->cbp()) : std::optional<std::string>("1");
    const auto targeting = Watchwith::sharedInstance().getFreewheelContext(pattern, m_video ? m_video->fullAdLoad() : false);
    if (!targeting.empty())
        data["watchwith"] = targeting;
    // A duration object whose value is 1320 sends 1320; a duration without a value, or with null,
    // sends empty text; a reply without a duration leaves the key out.
    if (const auto* duration = castReplyValue(entitlementReply, { "video", "duration" })) {
        const auto* value = castReplyValue(*duration, { "value" });
        data["totalDuration"] = value && !value->is_null() ? *value : nlohmann::json("");
    }
    data["analytics_omniture"] = std::move(omniture);
    data["analytics_amplitude"] = amplitude;
    return data;
}

// Asks the entitlement service for a session on behalf of the receiver and, on success, loads the
// media. It is reached directly for free content, with no token, and after authorization
// otherwise.
void CRVNVideoPlayerController::onResourceReAuthorized(std::shared_ptr<CRVNVideoPlayerAssetItem> asset, const std::optional<std::string>& token)
{
    std::weak_ptr<CRVNVideoPlayerController> weak = weak_from_this();
    // One alert serves a missing asset and a failed request. One action shows the missing-content
    // message, with an empty error if none was given; the other starts again at
    // switchToRemotePlayback and so repeats the authorization where one is needed.
    const auto offerRetry = [weak](std::optional<fnd::Error> error) {
        CRVNAlertViewManager::sharedManager().displayErrorOnCancel(
            [weak, error] {
                if (auto self = weak.lock())
                    self->presentErrorMessage(
                        CRVNErrorHandling::shared().getErrorMessageForError(CRVNErrorMessageTypePlaybackMissingContent).value_or(""),
                        error.value_or(fnd::Error()));
            },
            [weak] {
                if (auto self = weak.lock())
                    self->switchToRemotePlayback();
            });
    };
    if (!asset) {
        offerRetry(std::nullopt);
        return;
    }

    const auto& configuration = CRVNConfiguration::sharedConfiguration();
    auto manager = std::make_shared<net::HttpSession>(configuration.masheryCorvaneEntitlementBaseURL());
    manager->setRequestEncoding(net::RequestEncoding::Form);
    manager->setResponseDecoder(std::make_shared<net::JsonResponseDecoder>());
    manager->setDefaultHeader("Accept", "application/json");
    manager->setSecurityPolicy(CRVNServiceSecurityPolicy::policy());
    // The reply holds the controller: the load needs it whatever the screen does meanwhile.
    auto strong = shared_from_this();
    manager->post(configuration.entitlementAuthorizeEndpointURL(), castEntitlementParameters(token),
        [strong, asset, offerRetry](net::HttpReply reply) {
            const bool live = strong->m_videoTrackData && strong->m_videoTrackData->videoTrackContext() != 0;
            const auto& report = castEntitlementReport(live);
            if (!reply.ok()) {
                // The reply is this callback's own copy, so its body can be changed. The user id
                // has to go before reportFailure, because the report's own redaction does not
                // cover it.
                reply.request.body = withoutCastUserId(reply.request.body);
                report.reportFailure(reply);
                offerRetry(reply.error);
                return;
            }
            report.reportSuccess(reply);
            strong->loadCastMedia(*asset, reply.value);
        });
}

// Builds the media description and hands it to the receiver, then attaches the listener and
// channels. A reply without a text session key, or a session without a media client, ends it
// before anything is loaded.
void CRVNVideoPlayerController::loadCastMedia(const CRVNVideoPlayerAssetItem& asset, const nlohmann::json& entitlementReply)
{
    const auto* sessionKey = castReplyValue(entitlementReply, { "uplynkData", "sessionKey" });
    if (!sessionKey || !sessionKey->is_string())
        return;
    const bool live = m_videoTrackData && m_videoTrackData->videoTrackContext() != 0;
    sdk::CastMediaInformation media;
    // The session key follows the asset's URL as its query: "u" and "k=1" give "u?k=1".
    media.contentID = fnd::format("%@?%@", asset.assetURL().value_or(""), sessionKey->get<std::string>());
    media.streamType = live ? sdk::CastMediaStreamType::Live : sdk::CastMediaStreamType::Buffered;
    media.contentType = kCastContentType;
    media.metadata = m_googleCastMetadata;
    media.streamDuration = live || !m_videoTrackData ? 0 : m_videoTrackData->duration();
    media.customData = castCustomData(entitlementReply);

    const auto session = sdk::CastContext::shared().sessionManager().currentSession();
    const auto client = session ? session->remoteMediaClient() : nullptr;
    if (!client)
        return;
    auto& cast = ChromecastManager::sharedManager();
    const auto listener = std::static_pointer_cast<sdk::CastRemoteMediaClientListener>(shared_from_this());
    if (!live) {
        client->setAdInfoParserNone();
        // Takes over the local state: a video that was paused, with a recorded interval of 120,
        // loads paused at 120.
        client->loadMedia(media, !m_wasPausedBeforeCasting, m_videoTrackData ? m_videoTrackData->interval() : 0);
        client->addListener(listener);
        m_googleCastChannel = std::make_shared<sdk::CastGenericChannel>(std::string(kCastAdsNamespace));
        // Set before the channel is added, so no message can arrive without a delegate to take it.
        m_googleCastChannel->setDelegate(std::static_pointer_cast<sdk::CastGenericChannelDelegate>(shared_from_this()));
        session->addChannel(m_googleCastChannel);
    } else {
        client->loadMedia(media);
        client->addListener(listener);
    }
    // Live and on-demand both get captions. The channel is left to ChromecastManager and the
    // session, so removeCastListenersWithSession, which handles only the ads channel, does not
    // touch it.
    auto captions = std::make_shared<sdk::CastGenericChannel>(std::string(ChromecastManager::kCaptionsNamespace));
    cast.setCurrentCaptionsChannel(captions);
    session->addChannel(captions);
}
