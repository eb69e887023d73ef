// While a video plays on a cast receiver: the receiver's ad breaks, which arrive on the ad channel
// and become the same bookkeeping, reports and ads bar as a local break; the receiver's media
// status (the end of its loading and of the content); and the 1 s tick that moves the controls and
// the playback tracking with the receiver's position. Main thread only.
#include "playback/CRVNVideoPlayerController.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "player_screens/ChromecastManager.h"
#include "playback/CRVNVideoPlayer.h"
#include "tracking/CRVNNielsenTracker.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/CRVNVideoTrackData.h"
#include "tracking/QMAnalyticsTracker.h"
#include "tracking/QMOmnitureTracker.h"

#include <limits>

namespace {

using CastJson = nlohmann::json;

// The pointer leads into the message itself and is good only while the parsed message lives. The
// callers pass a JSON object: castChannelDidReceiveTextMessage turns every other kind away before
// it reads a field.
const CastJson* castMessageField(const CastJson& message, std::string_view key)
{
    const auto found = message.find(key);
    return found == message.end() ? nullptr : &*found;
}

// The receiver's fields, each when it is of its kind; nothing when it is missing or of another kind.
std::optional<double> castNumberField(const CastJson& message, std::string_view key)
{
    // Whole numbers pass as well as fractions, so a position of 30 and one of 30.5 are both read.
    const auto* value = castMessageField(message, key);
    return value && value->is_number() ? std::optional(value->get<double>()) : std::nullopt;
}

// Takes only JSON integers that fit an int: 3 gives 3, while 3.0, "3" and 3000000000 give nothing.
// A number out of range is refused rather than cut down to a wrong count.
std::optional<int> castIntegerField(const CastJson& message, std::string_view key)
{
    const auto* value = castMessageField(message, key);
    if (!value || !value->is_number_integer())
        return std::nullopt;
    // An ad count or index past an int is no count of ads.
    constexpr auto largest = static_cast<uint64_t>(std::numeric_limits<int>::max());
    // The parser keeps a non-negative integer as unsigned and a negative one as signed, and
    // is_number_integer() accepts both. Reading the unsigned kind as uint64_t keeps a value above
    // the int64_t range from wrapping before it is compared.
    if (value->is_number_unsigned()) {
        const auto number = value->get<uint64_t>();
        return number <= largest ? std::optional(static_cast<int>(number)) : std::nullopt;
    }
    // From parsed text only negative numbers come this way. -1 passes, so the sign is left to the
    // callers.
    const auto number = value->get<int64_t>();
    return number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max() ? std::optional(static_cast<int>(number))
                                                                                                 : std::nullopt;
}

std::optional<bool> castBooleanField(const CastJson& message, std::string_view key)
{
    // No conversion from other kinds: 1 or "true" is not taken for a boolean.
    const auto* value = castMessageField(message, key);
    return value && value->is_boolean() ? std::optional(value->get<bool>()) : std::nullopt;
}

} // namespace

// MARK: - The ad channel

void CRVNVideoPlayerController::castChannelDidReceiveTextMessage(sdk::CastGenericChannel&, const std::string& message)
{
    fnd::logMessage(fnd::format(kCastAdMessageLogFormat, message));
    // Nothing of a message is acted on before all its fields were read and found of their kind.
    const auto ignore = [&message] { fnd::logMessage(fnd::format(kCastIgnoredAdMessageLogFormat, message)); };
    // With exceptions off, malformed text gives a discarded value, which is not an object, so the
    // check below drops it like any other unfit message.
    const auto json = CastJson::parse(message, nullptr, /*allow_exceptions=*/false);
    const auto type = json.is_object() ? json.find("type") : json.end();
    if (!json.is_object() || type == json.end() || !type->is_string())
        return ignore();
    // A reference into json, which lives until the method returns, so the comparisons below need
    // no copy.
    const auto& kind = type->get_ref<const std::string&>();
    auto& cast = ChromecastManager::sharedManager();

    if (kind == "slot_started") {
        const auto position = castNumberField(json, "slot_time_position");
        const auto adCount = castIntegerField(json, "slot_ad_count");
        if (!position || !adCount)
            return ignore();
        // Must come before the break's first ad_started: it stores the ad count that
        // castBeganPlayingAdAtIndex hands to the ads bar.
        castSlotStartedAtPosition(*position, *adCount);
    } else if (kind == "slot_ended") {
        castFinishedPlayingSlot();
        m_adsInCastSlot = 0;
        cast.requestMediaStatus();
    } else if (kind == "ad_started") {
        const auto index = castIntegerField(json, "ad_index");
        if (!index)
            return ignore();
        castBeganPlayingAdAtIndex(*index);
        cast.requestMediaStatus();
    } else if (kind == "ad_ended") {
        const auto index = castIntegerField(json, "ad_index");
        if (!index)
            return ignore();
        castFinishedPlayingAdAtIndex(*index);
    } else if (kind == "ad_status") {
        // Brings this side into line with what the receiver says. Only a difference leads to a
        // step: a break there and none here starts one, none there and one here ends it, and when
        // both agree no break is started or ended twice.
        const auto playingAds = castBooleanField(json, "playing_ads");
        if (!playingAds)
            return ignore();
        // The break's place and size come only with a break.
        const auto position = *playingAds ? castNumberField(json, "slot_time_position") : std::optional(0.0);
        // Without a break the two zeros only fill the optionals so that the check below lets the
        // message through; they are not used afterwards.
        const auto adCount = *playingAds ? castIntegerField(json, "slot_ad_count") : std::optional(0);
        if (!position || !adCount)
            return ignore();
        cast.requestMediaStatus();
        // The flag is what castStartedPlayingSlotAtIndex and castFinishedPlayingSlot set last, so
        // it tells whether this side already counts a break as running.
        const bool adShown = m_videoView->adIsPlaying();
        if (*playingAds && !adShown) {
            castSlotStartedAtPosition(*position, *adCount);
            // No ad index is read from this message, so a break joined midway counts from its
            // first ad. In a break of 3 the bar gets ad 1 of 3 until the next ad_started brings
            // the real index.
            castBeganPlayingAdAtIndex(1);
        } else if (!*playingAds && adShown) {
            castFinishedPlayingSlot();
            m_adsInCastSlot = 0;
        }
    } else {
        ignore();
    }
}

// Turns the receiver's time into a slot index and opens the break with it. The index may be -1,
// which castStartedPlayingSlotAtIndex handles on its own.
void CRVNVideoPlayerController::castSlotStartedAtPosition(double position, long adCount)
{
    // The receiver reports the position as a float, as the points are compared.
    const int index = m_videoView->indexForSlotAtPosition(static_cast<float>(position));
    m_videoView->invalidateSlotAtIndex(index);
    m_adsInCastSlot = adCount;
    castStartedPlayingSlotAtIndex(index);
}

// The question is not sent from here: the channel is made to connect again, and
// castChannelDidConnect sends it. Without a current session the flag stays set, so the next
// connection asks.
void CRVNVideoPlayerController::getCastAdStatus()
{
    if (!m_googleCastChannel)
        return;
    // Set before the channel is added again, because castChannelDidConnect sends nothing while it
    // is false.
    m_checkingAdStatus = true;
    if (const auto session = sdk::CastContext::shared().sessionManager().currentSession()) {
        // Taken out first so that adding it brings a new connection, and with it the callback that
        // asks.
        session->removeChannel(m_googleCastChannel);
        session->addChannel(m_googleCastChannel);
    }
}

void CRVNVideoPlayerController::castChannelDidConnect(sdk::CastGenericChannel& channel)
{
    fnd::logMessage(kCastAdChannelConnectedLogText);
    // A connection that nobody requested a status for sends nothing.
    if (!m_checkingAdStatus)
        return;
    channel.sendTextMessage(std::string(kCastAdStatusQuery)); // a failed send is let go: the next return asks again
    m_checkingAdStatus = false;
}

void CRVNVideoPlayerController::castChannelDidDisconnect(sdk::CastGenericChannel&)
{
    fnd::logMessage(kCastAdChannelDisconnectedLogText);
}

// MARK: - Breaks on the receiver

void CRVNVideoPlayerController::castStartedPlayingSlotAtIndex(int index)
{
    // From here until castFinishedPlayingSlot clears it, the view counts as showing an ad, and
    // ad_status messages are compared with this flag.
    m_videoView->setAdIsPlaying(true);
    m_adsDidFreeze = false;
    setUpNielsenTimer();
    m_videoView->showAdInfo();

    std::shared_ptr<sdk::AdSlot> slot;
    if (m_adContext) {
        // -1 stands for a break with no index among the named slots. It is taken for the first
        // pre-roll, and for the first post-roll only when the ad context has no pre-roll.
        if (index == -1) {
            auto slots = m_adContext->slotsByTimePositionClass(sdk::AdTimePositionClass::PreRoll);
            if (slots.empty())
                slots = m_adContext->slotsByTimePositionClass(sdk::AdTimePositionClass::PostRoll);
            if (!slots.empty())
                slot = slots.front();
        } else if (index >= 0 && static_cast<size_t>(index) < m_names.size()) {
            // The name at the slot's index is its custom id in the ad context. An index beyond
            // m_names leaves slot null.
            slot = m_adContext->slotByCustomId(m_names[static_cast<size_t>(index)]);
        }
    }
    if (slot) {
        m_currentSlot = slot;
        // Whatever is neither pre-roll nor mid-roll is recorded as post-roll.
        const auto kind = slot->timePositionClass();
        m_currentAdContextType = kind == sdk::AdTimePositionClass::PreRoll ? CRVNAdContextType::PreRoll
            : kind == sdk::AdTimePositionClass::MidRoll                    ? CRVNAdContextType::MidRoll
                                                                           : CRVNAdContextType::PostRoll;
    } else {
        // With no slot to ask, the break is recorded as a pre-roll.
        m_currentAdContextType = CRVNAdContextType::PreRoll;
    }

    auto& bus = CRVNTrackableEventDispatcher::sharedDispatcher();
    // The content segment closes before the break is announced; castFinishedPlayingSlot opens the
    // next segment.
    bus.dispatchVideoSegEndEventWithTrackData(nullptr);
    announceAdBreakStart(m_currentAdInstanceIndex);
}

void CRVNVideoPlayerController::castFinishedPlayingSlot()
{
    m_currentSlot.reset();
    // Raised only when the break ends, so the ads within one break are all reported under the same
    // number and the next break gets the following one.
    ++m_currentAdBreakIndex;
    m_videoView->setAdIsPlaying(false);
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchVideoSegStartEventWithTrackData(m_videoTrackData);
    dispatchAdEndEvents();
    updateResumeTimeWithIsAdPlaying(false);
    m_videoView->hideAdInfo();
    fnd::logMessage(kCastSlotFinishedLogText);
    // The delayed block captures nothing of the controller, so the notification goes out even if
    // the controller is gone by then.
    fnd::RunLoop::main().postAfter(fnd::fromSeconds(kCastSlotFinishedDelay),
        [] { fnd::NotificationCenter::defaultCenter().postNotificationName(kCastSlotFinishedNotification); });
}

void CRVNVideoPlayerController::castBeganPlayingAdAtIndex(int index)
{
    QMAnalyticsTracker::trackAdStartEvent();
    m_currentAdInstanceIndex = index;
    // Marks an ad whose start was reported and whose end was not; castFinishedPlayingAdAtIndex
    // clears it.
    m_adEndPending = true;
    m_currentAdUniqueId = freewheelAdIdNumber();
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchAdIndivStartEventWithTrackData(adTrackRecord(index));
    QMOmnitureTracker::trackAdStartForVideo(m_video, m_currentAdBreakIndex, index, m_currentAdUniqueId, webAnalyticsPlaylist(), m_source,
        m_startType);
    // The amount comes from the last slot_started or ad_status, since ad_started carries only the
    // index.
    m_videoView->updateAdsBarAmountOfAds(m_adsInCastSlot, index, -1.0);
}

void CRVNVideoPlayerController::castFinishedPlayingAdAtIndex(int index)
{
    QMAnalyticsTracker::trackAdCompleteEvent();
    // Cleared before the end is reported. The index reported is the one in the receiver's message,
    // not the stored m_currentAdInstanceIndex.
    m_adEndPending = false;
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchAdIndivEndEventWithTrackData(adTrackRecord(index));
    QMOmnitureTracker::trackAdEndForVideo(m_video, m_currentAdBreakIndex, index, freewheelAdIdNumber(), webAnalyticsPlaylist(), m_source,
        m_startType);
}

// MARK: - The receiver's media

void CRVNVideoPlayerController::didUpdateMediaStatus(sdk::CastRemoteMediaClient&, const sdk::CastMediaStatus* status)
{
    if (status)
        fnd::logMessage(fnd::format(kCastMediaStatusLogFormat, static_cast<long>(status->playerState), static_cast<long>(status->idleReason)));
    else
        fnd::logMessage(kCastNoMediaStatusLogText);
    // A missing status counts as not loading, so it ends the wait just as a playing or paused one
    // does.
    const bool loading = status && status->playerState == sdk::CastMediaPlayerState::Loading;
    if (!loading && m_waitingForCastToLoad)
        castFinishedLoading();
    // A receiver also goes idle when playback is cancelled or fails, so only the reason Finished
    // counts as the end of the content.
    if (status && status->playerState == sdk::CastMediaPlayerState::Idle && status->idleReason == sdk::CastMediaPlayerIdleReason::Finished) {
        // dismissPlayer reads this: once the content has ended it drops the cast listeners even
        // though the session is still there.
        m_castFinishedPlaying = true;
        CRVNNielsenTracker::sharedDispatcher().dispatchEndEvent();
        CRVNTrackableEventDispatcher::sharedDispatcher().dispatchVideoEndEventWithTrackData(m_videoTrackData);
    }
}

void CRVNVideoPlayerController::didUpdateMediaMetadata(sdk::CastRemoteMediaClient&, const sdk::CastMediaMetadata* metadata)
{
    const long type = metadata ? static_cast<long>(metadata->metadataType()) : 0;
    fnd::logMessage(fnd::format(kCastMediaMetadataLogFormat, type));
}

void CRVNVideoPlayerController::didStartMediaSession(sdk::CastRemoteMediaClient&, int64_t mediaSessionID)
{
    fnd::logMessage(fnd::format(kCastMediaSessionLogFormat, static_cast<long>(mediaSessionID)));
}

// MARK: - Progress while casting

void CRVNVideoPlayerController::setupChromecastTimer()
{
    // Stops an earlier timer first, so that two never tick at once and count the progress twice.
    invalidateChromecastTimer();
    // Our run loop has one mode, so the tick also fires while the viewer scrolls.
    m_chromecastTimer = fnd::Timer::scheduledTimerWithTimeInterval(kCastProgressInterval, true, [weak = weak_from_this()](fnd::Timer&) {
        // The repeating timer holds only a weak reference, so it does not keep the controller
        // alive, and a tick after its end does nothing.
        if (auto self = weak.lock())
            self->updateProgressWhileCasting();
    });
}

void CRVNVideoPlayerController::invalidateChromecastTimer()
{
    // Invalidated before it is released, so the tick ends even if the run loop still holds the
    // timer. Calling this without a timer is harmless.
    if (m_chromecastTimer)
        m_chromecastTimer->invalidate();
    m_chromecastTimer.reset();
}

void CRVNVideoPlayerController::updateProgressWhileCasting()
{
    const auto& cast = ChromecastManager::sharedManager();
    if (!cast.appIsCasting())
        return;
    const double position = cast.getCurrentPositionInCast();
    // Written as a negation so that NaN is turned away together with zero and negative positions.
    if (!(position > 0))
        return;
    m_videoView->updateVideoProgressWithPosition(position);
    videoPeriodicUpdate();
}
