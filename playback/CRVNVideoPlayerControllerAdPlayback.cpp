// The ad breaks around the content of an on-demand playback (pre-rolls, mid-rolls at their cue
// points, post-rolls), the ads bar, and the reports of every ad event: the tracking bus, web
// analytics, product analytics, the performance monitor and telemetry.
#include "playback/CRVNVideoPlayerController.h"

#include "config/CRVNConfiguration.h"
#include "config/CRVNEnvironment.h"
#include "content/QMDataMediator.h"
#include "content/QMVideo.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/sdk/AdDecisioning.h"
#include "player_screens/ChromecastManager.h"
#include "playback/CRVNVideoPlayerView.h"
#include "tracking/CRVNNewRelicTracker.h"
#include "tracking/CRVNNielsenTracker.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/CRVNVideoTrackData.h"
#include "tracking/QMAnalyticsTracker.h"
#include "tracking/QMOmnitureTracker.h"
#include "tracking/QMTAdEvent.h"
#include "tracking/QMTVideoEvent.h"
#include "tracking/QMTelemetryTracker.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace {

// Serves as a stopwatch for ad buffering: the only use made of a reading is its difference from an
// earlier one.
double adClockSeconds()
{
    return fnd::Date::now().timeIntervalSinceReferenceDate();
}

// The 1-based position of the slot's current ad among its ads: the number of ads when it is not
// among them, 0 when the slot has none.
long positionOfCurrentAd(const sdk::AdSlot& slot)
{
    const auto& ads = slot.adInstances();
    if (ads.empty())
        return 0;
    const auto current = slot.currentAdInstance();
    const auto found = std::find(ads.begin(), ads.end(), current);
    // The offset from begin() is zero-based, hence the added one: the third of four ads has offset
    // 2 and gives 3, while a current ad that is not in the list gives 4.
    return found == ads.end() ? static_cast<long>(ads.size()) : static_cast<long>(found - ads.begin()) + 1;
}

// A number from its decimal text; 0 for any other text.
int64_t decimalNumber(std::string_view text)
{
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number that fits: "1200" gives 1200, but "12ab" stops early at the
    // 'a' and gives 0, as do empty text, a leading space and a value too large for int64_t. A
    // leading minus is accepted.
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// The returned view points into the string held by the notification's userInfo, so it must not be
// kept after the notification is gone. A missing or non-text entry gives an empty view.
std::string_view rendererEventOf(const fnd::Notification& notification)
{
    const auto& info = notification.userInfo;
    if (!info.is_object())
        return {};
    const auto event = info.find(std::string(sdk::kAdInfoEventKey));
    return event != info.end() && event->is_string() ? std::string_view(event->get_ref<const std::string&>()) : std::string_view();
}

// Returns a copy, unlike rendererEventOf, so the id may outlive the notification. A missing or
// non-text entry gives an empty string.
std::string customIdOf(const fnd::Notification& notification)
{
    const auto& info = notification.userInfo;
    if (!info.is_object())
        return {};
    const auto id = info.find(std::string(sdk::kAdInfoCustomIdKey));
    return id != info.end() && id->is_string() ? id->get<std::string>() : std::string();
}

} // namespace

// MARK: - Reports

std::shared_ptr<CRVNAdTrackData> CRVNVideoPlayerController::adTrackRecord(long instanceIndex) const
{
    // Uses the running break counter. Code that runs after onAdSlotEnded has advanced that counter
    // must pass the number of the ended break to the other overload.
    return adTrackRecord(instanceIndex, m_currentAdBreakIndex);
}

// Callers pass -1 as instanceIndex where they name no particular ad. The slot's duration falls
// back to 0 when there is no current slot.
std::shared_ptr<CRVNAdTrackData> CRVNVideoPlayerController::adTrackRecord(long instanceIndex, long adBreakNumber) const
{
    const auto slot = currentSlot();
    return std::make_shared<CRVNAdTrackData>(static_cast<int64_t>(m_currentAdContextType), adBreakNumber, instanceIndex, m_freewheelAdId,
        m_videoTrackData, slot ? slot->totalDuration() : 0.0);
}

// Differs from adTrackRecord in carrying the slot's playhead too. The instance index starts at -1,
// and onAdEndBuffering fills it in when it knows the ad.
std::shared_ptr<CRVNAdTrackData> CRVNVideoPlayerController::adBufferRecord() const
{
    const auto slot = currentSlot();
    return std::make_shared<CRVNAdTrackData>(static_cast<int64_t>(m_currentAdContextType), m_currentAdBreakIndex, -1, m_freewheelAdId,
        slot ? slot->playheadTime() : 0.0, m_videoTrackData, slot ? slot->totalDuration() : 0.0);
}

// Adds what is known of the ad on screen to a record built elsewhere. Without a current ad the
// record stays as it was, and without a rendition it gets the id alone.
void CRVNVideoPlayerController::describeCurrentAd(CRVNAdTrackData& record) const
{
    const auto slot = currentSlot();
    const auto ad = slot ? slot->currentAdInstance() : nullptr;
    if (!ad)
        return;
    record.setAdId(std::to_string(ad->uniqueId()));
    if (const auto& rendition = ad->primaryCreativeRendition()) {
        record.setAdURL(rendition->url);
        // Bytes become mebibytes, so 5,242,880 bytes give 5.0. didNewAdImpressionStarted compares
        // this figure with kAdTooBigMegabytes.
        record.setSize(static_cast<float>(rendition->bytes) / 1024.0F / 1024.0F);
    }
}

// Gives 0 when the id is not entirely a decimal number, so 0 cannot be told apart from a real id
// of 0.
int64_t CRVNVideoPlayerController::freewheelAdIdNumber() const
{
    return decimalNumber(m_freewheelAdId);
}

// Looked up afresh for each report, so a start and its end can carry different names if the
// selection changes in between. No selection gives no playlist.
std::optional<std::string> CRVNVideoPlayerController::webAnalyticsPlaylist() const
{
    const auto& content = QMDataMediator::sharedMediator().currentSelectedContent();
    return content ? std::optional<std::string>(content->name()) : std::nullopt;
}

void CRVNVideoPlayerController::webAnalyticsAdPodStart() const
{
    QMOmnitureTracker::trackAdPodStartForVideo(m_video, m_currentAdBreakIndex, webAnalyticsPlaylist(), m_source, m_startType);
}

// Takes the number as an argument because the break's end is reported after the counter has moved
// on to the next break.
void CRVNVideoPlayerController::webAnalyticsAdPodEnd(long adBreakNumber) const
{
    QMOmnitureTracker::trackAdPodEndForVideo(m_video, adBreakNumber, webAnalyticsPlaylist(), m_source, m_startType);
}

void CRVNVideoPlayerController::announceAdBreakStart(long instanceIndex)
{
    // Remembers the number under which the break was opened, so that its end can carry the same
    // one: a break opened as 2 is still closed as 2 once the counter reads 3.
    m_openAdBreak = m_currentAdBreakIndex;
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchAdBreakStartEventWithTrackData(adTrackRecord(instanceIndex));
    webAnalyticsAdPodStart();
}

double CRVNVideoPlayerController::contentPosition() const
{
    if (!m_videoView || !m_videoView->videoPlayer())
        return 0;
    const double seconds = m_videoView->videoPlayer()->currentTime();
    // NaN, infinite and negative times become 0. This matters to adTelemetryValues, which casts
    // the result to an integer, and such a cast is undefined for NaN and infinity.
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

// Takes the text between the first '=' and the next ';', skipping one character after the '='. For
// "id= 42; x" the '=' is at 2, the text starts at 4 and ends at 6, which gives "42". Without a
// closing ';' the result is empty.
std::string CRVNVideoPlayerController::adRenditionIdFromDescription(std::string_view description)
{
    const auto equals = description.find('=');
    // The second test keeps start within the text: "a=" has its '=' at 1, and 1 + 2 exceeds the
    // size of 2, so the result is empty.
    if (equals == std::string_view::npos || equals + 2 > description.size())
        return {};
    const auto start = equals + 2;
    const auto end = description.find(';', start);
    return end == std::string_view::npos ? std::string() : std::string(description.substr(start, end - start));
}

std::string CRVNVideoPlayerController::adRenditionIdFromCreativeRendition(const std::optional<sdk::AdRendition>& rendition)
{
    return rendition ? adRenditionIdFromDescription(rendition->description()) : std::string();
}

// Builds a JSON object with just the requested keys, so each event lists its own fields. A key
// whose source is absent is either left out (video_id, asset, creative_id) or given a default
// (ad_count, ad_progress_position), and an unknown key is ignored. The slot argument affects
// ad_count and group_type alone; the other ad fields come from the current slot.
nlohmann::json CRVNVideoPlayerController::adTelemetryValues(std::initializer_list<std::string_view> keys, const sdk::AdSlot* slot) const
{
    const auto current = currentSlot();
    const sdk::AdSlot* counted = slot ? slot : current.get();
    const auto ad = current ? current->currentAdInstance() : nullptr;
    // Points into the rendition owned by the ad, so it may be used only while ad is held.
    const sdk::AdRendition* rendition = ad && ad->primaryCreativeRendition() ? &*ad->primaryCreativeRendition() : nullptr;
    nlohmann::json values = nlohmann::json::object();
    for (const auto key : keys) {
        const std::string name(key);
        if (key == "mvtg_ad_transaction_id") {
            if (auto id = m_adContext ? m_adContext->transactionId() : std::nullopt)
                values[name] = *id;
        } else if (key == "video_id") {
            if (m_videoTrackData)
                values[name] = m_videoTrackData->contentID();
        } else if (key == "show_id") {
            if (m_videoTrackData)
                values[name] = m_videoTrackData->showId();
        } else if (key == "video_position") {
            // The fraction is cut off, not rounded: 12.9 seconds are sent as 12.
            values[name] = static_cast<int64_t>(contentPosition());
        } else if (key == "ad_pod") {
            // Telemetry counts breaks from 0 while the controller counts from 1, so break 3 is
            // sent as 2. A counter below 1 is also sent as 0.
            values[name] = m_currentAdBreakIndex >= 1 ? m_currentAdBreakIndex - 1 : 0;
        } else if (key == "ad_position") {
            // The same shift to a zero-based number; it also turns the idle value -1 into 0.
            values[name] = m_currentAdInstanceIndex >= 1 ? m_currentAdInstanceIndex - 1 : 0;
        } else if (key == "ad_count") {
            values[name] = counted ? static_cast<int64_t>(counted->adInstances().size()) : 0;
        } else if (key == "group_type") {
            // With no slot the Display class is assumed, which ends up as "ad". A post-roll is
            // sent as "ad" too, since only pre-rolls and mid-rolls have names of their own here.
            const auto kind = counted ? counted->timePositionClass() : sdk::AdTimePositionClass::Display;
            values[name] = kind == sdk::AdTimePositionClass::PreRoll ? "preroll" : kind == sdk::AdTimePositionClass::MidRoll ? "midroll" : "ad";
        } else if (key == "beacon_url") {
            values[name] = CRVNConfiguration::sharedConfiguration().freeWheelServerURL();
        } else if (key == "asset") {
            if (rendition && !rendition->url.empty())
                values[name] = rendition->url;
        } else if (key == "creative_id") {
            if (ad)
                values[name] = std::to_string(ad->creativeId());
        } else if (key == "rendition_id") {
            if (rendition)
                values[name] = adRenditionIdFromCreativeRendition(*rendition);
        } else if (key == "ad_type" || key == "ad_format") {
            // Splits the MIME type: "video/mp4" gives ad_type "video" and ad_format "mp4".
            // Anything after a second slash is dropped, and a type without a slash leaves the key
            // out.
            const std::string_view type = rendition ? std::string_view(rendition->mimeType) : std::string_view();
            const auto slash = type.find('/');
            if (slash != std::string_view::npos) {
                const auto second = type.substr(slash + 1);
                values[name] = std::string(key == "ad_type" ? type.substr(0, slash) : second.substr(0, second.find('/')));
            }
        } else if (key == "asset_size") {
            // Counts in thousands of bytes, not in the 1024-based units of describeCurrentAd:
            // 2,500,999 bytes are sent as 2500.
            if (rendition)
                values[name] = static_cast<int64_t>(rendition->bytes / 1000);
        } else if (key == "duration") {
            if (ad)
                values[name] = static_cast<int64_t>(ad->duration());
        } else if (key == "ad_progress_position") {
            values[name] = ad ? static_cast<int64_t>(ad->playheadTime()) : 0;
        } else if (key == "bitrate") {
            // The average is held as text, so anything but a whole decimal number is sent as 0.
            values[name] = decimalNumber(QMDataMediator::sharedMediator().bandwithAverage());
        }
    }
    return values;
}

// MARK: - Slot playback

void CRVNVideoPlayerController::stopAdTimer()
{
    if (m_adTimer)
        m_adTimer->invalidate();
    m_adTimer.reset();
}

// Starts the playback along one of three paths: over to the cast device, through the pre-rolls, or
// straight into the content. The asset start is reported first in each case.
void CRVNVideoPlayerController::playMovie()
{
    // Must be in place before the first slot plays: onAdSlotEnded is what moves the chain of
    // pre-rolls on to the next slot and finally to the content.
    if (m_adContext)
        m_adObservations.push_back(observe(sdk::kAdSlotEndedNotification, m_adContext.get(), &CRVNVideoPlayerController::onAdSlotEnded));
    auto& bus = CRVNTrackableEventDispatcher::sharedDispatcher();
    bus.dispatchVideoAssetStartEventWithTrackData(m_videoTrackData);
    if (ChromecastManager::sharedManager().appIsCasting()) {
        m_startingCastFromTheBeginning = true;
        setupLocalPlayerBeforeCasting();
        beganConnectionWithCast();
        switchToRemotePlayback();
        return;
    }
    // A start type of 0, or no track data at all, goes through the pre-rolls. Any other start type
    // skips them.
    if (!m_videoTrackData || m_videoTrackData->videoTrackStartType() == 0) {
        playPrerollAdSlots();
        return;
    }
    playContentMovie();
    bus.dispatchVideoSegStartEventWithTrackData(m_videoTrackData);
}

void CRVNVideoPlayerController::playPrerollAdSlots()
{
    // Set before the first break is announced, because the records built for that announcement
    // carry this type.
    m_currentAdContextType = CRVNAdContextType::PreRoll;
    playNextPreroll();
}

// Plays one slot per call. The first call comes from playPrerollAdSlots and the later ones from
// onAdSlotEnded, until the list is empty and the content starts.
void CRVNVideoPlayerController::playNextPreroll()
{
    auto& bus = CRVNTrackableEventDispatcher::sharedDispatcher();
    if (m_temporalSlots.empty()) {
        // After a pre-roll, onAdSlotEnded has already closed the break, so this call finds no open
        // break and an instance index of -1 and sends nothing.
        dispatchAdEndEvents();
        playContentMovie();
        bus.dispatchVideoSegStartEventWithTrackData(m_videoTrackData);
        return;
    }
    // Each slot is a break of its own, announced once as it begins.
    announceAdBreakStart(-1);
    auto slot = m_temporalSlots.front();
    // The slot leaves the list before it plays, so the call made at its end finds the next one.
    // The local copy of the pointer keeps it alive meanwhile.
    m_temporalSlots.erase(m_temporalSlots.begin());
    playSlot(slot);
}

// The common start of pre-rolls and mid-rolls. It prepares the timer, the ads bar and the reports,
// then hands over to the slot; the rest is driven by the ad timer and the notifications. A null
// slot is ignored.
void CRVNVideoPlayerController::playSlot(const std::shared_ptr<sdk::AdSlot>& slot)
{
    if (!slot)
        return;
    // Takes the index off the idle value -1, which dispatchAdEndEvents and didNewAdImpressionEnded
    // read as "no ad to end".
    m_currentAdInstanceIndex = 1;
    // One ads-bar timer at a time: a slot's timer never outlives the next slot's start.
    stopAdTimer();
    // The repeating timer holds weak references, so it keeps neither the controller nor the slot
    // alive. Once either is gone, a tick does nothing.
    std::weak_ptr<CRVNVideoPlayerController> weak = weak_from_this();
    std::weak_ptr<sdk::AdSlot> weakSlot = slot;
    m_adTimer = fnd::Timer::scheduledTimerWithTimeInterval(kAdTimerInterval, true, [weak, weakSlot](fnd::Timer&) {
        auto self = weak.lock();
        auto playing = weakSlot.lock();
        if (self && playing)
            self->onAdTimerFired(*playing);
    });
    setUpNielsenTimer();
    // A slot without ads reports no buffering and does not become the current slot, yet play() is
    // still called on it below.
    if (!slot->adInstances().empty()) {
        adBufferStartLogic();
        m_currentSlot = slot;
    }
    if (m_videoView) {
        const auto current = currentSlot();
        m_videoView->updateAdsBarAmountOfAds(current ? static_cast<long>(current->adInstances().size()) : 0, m_currentAdInstanceIndex);
        m_videoView->showAdInfo();
    }
    m_adsDidFreeze = false;
    auto& telemetry = QMTelemetryTracker::sharedManager();
    telemetry.trackAdEventWithCode(QMTAdEventCodeAdBeacon,
        adTelemetryValues({ "mvtg_ad_transaction_id", "video_id", "show_id", "video_position", "beacon_url", "asset" }));
    // The slot is passed explicitly so that ad_count and group_type describe it even when it has
    // no ads and was not made current above.
    telemetry.trackAdEventWithCode(QMTAdEventCodeAdPodStart,
        adTelemetryValues({ "mvtg_ad_transaction_id", "ad_count", "video_id", "show_id", "video_position", "ad_pod", "group_type" }, slot.get()));
    // Comes last so that the timer, the current slot and the instance index are ready for any
    // event that playing sets off.
    slot->play();
}

// Turns a cue point's index into a mid-roll. m_names and m_middleSlots are read with the same
// index, one for the slot's id and the other for its time, so their order must match.
void CRVNVideoPlayerController::onCuePoint(const fnd::Notification& notification)
{
    const auto& info = notification.userInfo;
    const auto entry = info.is_object() ? info.find(std::string(CRVNVideoPlayer::kCuePointIndexKey)) : info.end();
    // A missing or non-integer index becomes -1, which the range check below rejects along with
    // negative indexes and those past the end of m_names.
    const bool indexed = entry != info.end() && entry->is_number_integer();
    const long index = indexed ? entry->get<long>() : -1;
    if (index < 0 || index >= static_cast<long>(m_names.size())) {
        fnd::logMessage(fnd::format("[AD] Cue point %ld names no mid-roll", index));
        return;
    }
    const auto slot = m_adContext ? m_adContext->slotByCustomId(m_names[static_cast<size_t>(index)]) : nullptr;
    if (!slot) {
        fnd::logMessage(fnd::format("[AD] No mid-roll slot %@", m_names[static_cast<size_t>(index)]));
        return;
    }
    if (m_videoView)
        m_videoView->setAdIsPlaying(true);
    // Prefers the scheduled cue time. If m_names has three entries and m_middleSlots two, index 2
    // falls back to the slot's own time position.
    const double cueTime = static_cast<size_t>(index) < m_middleSlots->size() ? (*m_middleSlots)[static_cast<size_t>(index)] : slot->timePosition();
    updateResumeTimeWithCorrectionFactorAndWithIsAdPlaying(false, cueTime);
    playSlot(slot);
    m_currentAdContextType = CRVNAdContextType::MidRoll;
    // Comes after playSlot, which has reset the instance index to 1. Pre-rolls are announced
    // before they play, and with -1.
    announceAdBreakStart(m_currentAdInstanceIndex);
}

// Polls the slot, so the ads bar and the instance index follow a change of ad between renderer
// events.
void CRVNVideoPlayerController::onAdTimerFired(const sdk::AdSlot& slot)
{
    const long position = positionOfCurrentAd(slot);
    if (position != m_currentAdInstanceIndex) {
        m_currentAdInstanceIndex = position;
        // A move from the first ad to the second adds one viewed ad, while a move to position 1
        // adds none. onAdSlotEnded adds one more for the slot.
        if (position != 1 && m_videoTrackData)
            m_videoTrackData->setAdsViewed(m_videoTrackData->adsViewed() + 1);
    }
    // The last argument is the time left in the whole slot, not in the current ad: 30 seconds into
    // a 90-second slot it is 60.
    if (m_videoView)
        m_videoView->updateAdsBarAmountOfAds(static_cast<long>(slot.adInstances().size()), position, slot.totalDuration() - slot.playheadTime());
}

// Closes the finished slot and picks the next step by its kind: the next pre-roll or the content,
// the next post-roll or the end of the session, or the close of a mid-roll. The shared state is
// cleared before that choice because the next slot may start within this call.
void CRVNVideoPlayerController::onAdSlotEnded(const fnd::Notification& notification)
{
    m_needsToSendPlaybackResumeEvent = false;
    // Sent before the counter advances below, so that ad_pod names the break that ended: with the
    // counter at 2 it is 1.
    QMTelemetryTracker::sharedManager().trackAdEventWithCode(QMTAdEventCodeAdPodEnd,
        adTelemetryValues({ "mvtg_ad_transaction_id", "video_id", "show_id", "video_position", "ad_pod" }));
    // The event goes out once, guarded by m_playbackStartedEventSent, and only on a first play
    // whose video has already started.
    if (m_isFirstPlay && !m_playbackStartedEventSent && m_videoDidStartPlaying) {
        nlohmann::json values = adTelemetryValues({ "video_position" });
        values["video_id"] = m_videoTrackData ? m_videoTrackData->contentID() : std::string();
        values["access_level"] = m_videoTrackData ? m_videoTrackData->accessLevel() : std::string();
        values["live"] = 0;
        QMTelemetryTracker::sharedManager().trackVideoEventWithCode(QMTVideoEventCodePlaybackStarted, values);
        m_playbackStartedEventSent = true;
    }
    stopAdTimer();
    m_adsDidFreeze = false;
    m_currentSlot.reset();
    ++m_currentAdBreakIndex;
    if (m_videoTrackData)
        m_videoTrackData->setAdsViewed(m_videoTrackData->adsViewed() + 1);

    const auto ended = m_adContext ? m_adContext->slotByCustomId(customIdOf(notification)) : nullptr;
    // A slot that cannot be found, or a context that is already gone, is treated as a mid-roll:
    // the break is closed and the ad info hidden, and no further slot is started.
    const auto kind = ended ? ended->timePositionClass() : sdk::AdTimePositionClass::MidRoll;
    if (kind == sdk::AdTimePositionClass::PreRoll) {
        dispatchAdEndEvents();
        playNextPreroll();
        return;
    }
    // The break is not closed here. playNextPostroll reports one break end, after the last
    // post-roll.
    if (kind == sdk::AdTimePositionClass::PostRoll) {
        playNextPostroll();
        return;
    }
    dispatchAdEndEvents();
    updateResumeTimeWithIsAdPlaying(false);
    if (m_videoView)
        m_videoView->hideAdInfo();
}

// Closes the open ad and the open break, then clears both marks, so a second call in a row sends
// nothing. It relies on announceAdBreakStart for the open break and on didNewAdImpressionStarted
// for the pending ad.
void CRVNVideoPlayerController::dispatchAdEndEvents()
{
    // The slot's end has already counted the break: the reports carry the number of the break that
    // ended, not the next one's.
    const long number = m_openAdBreak.value_or(m_currentAdBreakIndex);
    auto& bus = CRVNTrackableEventDispatcher::sharedDispatcher();
    const auto record = adTrackRecord(-1, number);
    if (m_currentAdInstanceIndex != -1) {
        // An ad whose own end was reported is not ended a second time.
        if (std::exchange(m_adEndPending, false)) {
            bus.dispatchAdIndivEndEventWithTrackData(record);
            QMOmnitureTracker::trackAdEndForVideo(m_video, number, m_currentAdInstanceIndex, m_currentAdUniqueId, webAnalyticsPlaylist(),
                m_source, m_startType);
        }
        QMAnalyticsTracker::trackAdSlotCompleteWithNumberOfAdsWatched(static_cast<int32_t>(m_currentAdInstanceIndex));
    }
    if (m_openAdBreak) {
        bus.dispatchAdBreakEndEventWithTrackData(record);
        webAnalyticsAdPodEnd(number);
    }
    m_openAdBreak.reset();
    m_currentAdInstanceIndex = -1;
}

void CRVNVideoPlayerController::playContentMovie()
{
    stopAdTimer();
    setUpNielsenTimer();
    // Observes only this view's player. onVideoPlaybackFinished drops the observation, and the
    // next start of the content makes a new one.
    if (m_videoView && m_videoView->videoPlayer())
        m_videoEndedObservation = observe(CRVNVideoPlayerView::kVideoEndedNotification, m_videoView->videoPlayer().get(),
            &CRVNVideoPlayerController::onVideoPlaybackFinished);
    if (m_adContext)
        m_adContext->setVideoState(sdk::AdVideoState::Playing);
    playVideoIfNeeded();
    if (m_videoView)
        m_videoView->hideAdInfo();
}

void CRVNVideoPlayerController::onContentPauseRequest(const fnd::Notification&)
{
    // The content has completed before the post-rolls: there is nothing to pause.
    if (!m_videoView || m_videoView->didUserPause() || m_currentAdContextType == CRVNAdContextType::PostRoll)
        return;
    // While casting, the local player and the now-playing info are left alone, but the content
    // segment is still reported as ended.
    if (!ChromecastManager::sharedManager().appIsCasting()) {
        m_videoView->pause();
        updateNowPlayingInfoWithPlaybackRate(0);
    }
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchVideoSegEndEventWithTrackData(m_videoTrackData);
}

void CRVNVideoPlayerController::onContentResumeRequest(const fnd::Notification&)
{
    if (!m_videoView || m_videoView->didUserPause())
        return;
    // The flag and the timer are cleared before the post-roll test below, so this also happens
    // when the content is not coming back.
    m_videoView->setAdIsPlaying(false);
    stopAdTimer();
    // After the post-rolls the content does not come back: the session ends.
    if (m_currentAdContextType == CRVNAdContextType::PostRoll)
        return;
    // Used up once: when casting had stopped the ads, this one request does not start the local
    // player, though the segment start is still reported. The next request resumes as usual.
    if (m_stoppedAdsBecauseOfCast) {
        m_stoppedAdsBecauseOfCast = false;
    } else {
        m_videoView->play();
        updateNowPlayingInfoWithPlaybackRate(1.0);
    }
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchVideoSegStartEventWithTrackData(m_videoTrackData);
}

// Holds the ad timeline while a view opened from the ad is up. onAdCloseView is the counterpart
// that lets it run on, and both do nothing once the ad context is released.
void CRVNVideoPlayerController::onAdOpenView(const fnd::Notification&)
{
    if (m_adContext)
        m_adContext->requestTimelinePause();
}

void CRVNVideoPlayerController::onAdCloseView(const fnd::Notification&)
{
    if (m_adContext)
        m_adContext->requestTimelineResume();
}

void CRVNVideoPlayerController::onVideoPlaybackFinished(const fnd::Notification&)
{
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchVideoEndEventWithTrackData(m_videoTrackData);
    // Dropped before the post-rolls begin, so that a further end notification does not start them
    // a second time.
    m_videoEndedObservation.reset();
    // The ad context learns that the content is complete before its post-rolls are fetched and
    // played.
    if (m_adContext)
        m_adContext->setVideoState(sdk::AdVideoState::Completed);
    playPostrollAdSlots();
}

void CRVNVideoPlayerController::playPostrollAdSlots()
{
    // Besides marking the records, this type makes onContentPauseRequest return early and keeps
    // onContentResumeRequest from restarting the content.
    m_currentAdContextType = CRVNAdContextType::PostRoll;
    m_playingPostrolls = true;
    // Removes slots left over from the pre-rolls. Without an ad context the list stays empty, and
    // playNextPostroll goes straight to the end of the session.
    m_temporalSlots.clear();
    if (m_adContext) {
        auto postRolls = m_adContext->slotsByTimePositionClass(sdk::AdTimePositionClass::PostRoll);
        m_temporalSlots.assign(postRolls.begin(), postRolls.end());
    }
    playNextPostroll();
}

// Works like playNextPreroll, one slot per call, with onAdSlotEnded calling again after each. The
// call that finds the list empty ends the session.
void CRVNVideoPlayerController::playNextPostroll()
{
    if (!m_temporalSlots.empty()) {
        auto slot = m_temporalSlots.front();
        m_temporalSlots.erase(m_temporalSlots.begin());
        // A post-roll plays without reports of its own start; the end below names it.
        m_openAdBreak = m_currentAdBreakIndex;
        // Plays the slot directly and not through playSlot, so no ads-bar timer is started and
        // m_currentSlot is not set.
        slot->play();
        return;
    }
    // Every post-roll has played (or there was none): the session ends here.
    m_playingPostrolls = false;
    // If the last post-roll ran as break 5, the counter already reads 6 and the end is reported
    // for 5. With no break open, the counter itself is used.
    const long number = std::exchange(m_openAdBreak, std::nullopt).value_or(m_currentAdBreakIndex);
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchAdBreakEndEventWithTrackData(adTrackRecord(-1, number));
    webAnalyticsAdPodEnd(number);
    // Follows the reports above because it releases the ad context and its observations. The
    // delegate is told only after the controller has been cleaned.
    cleanup();
    cleanVideoPlayerController();
    tellDelegate(CRVNVideoPlayerControllerDelegate::Operation::videoEnded, [](auto& delegate) { delegate.videoEnded(); });
    // With the end slate unlocked the player stays on screen; otherwise it is dismissed here.
    if (!CRVNEnvironment::sharedEnvironment().featureManagement().isEndslateUnlocked())
        dismissPlayer();
    CRVNNielsenTracker::sharedDispatcher().dispatchEndEvent();
}

void CRVNVideoPlayerController::deregisterAdNotifications()
{
    m_adObservations.clear();
}

// The observations go first because they were registered with the ad context as their sender.
// Afterwards m_adContext is null, and the methods that test it skip their ad work.
void CRVNVideoPlayerController::cleanup()
{
    deregisterAdNotifications();
    m_adContext.reset();
}

// MARK: - Renderer events

void CRVNVideoPlayerController::onAdEvent(const fnd::Notification& notification)
{
    // The view stays valid because the notification outlives this call. An event name that matches
    // none of the branches is ignored.
    const auto event = rendererEventOf(notification);
    if (event == sdk::kAdEventBufferingStart)
        adBufferStartLogic();
    else if (event == sdk::kAdEventBufferingEnd)
        onAdEndBuffering(notification);
    else if (event == sdk::kAdEventDefaultImpression)
        didNewAdImpressionStarted(notification);
    else if (event == sdk::kAdEventAdEnd)
        didNewAdImpressionEnded(notification);
    else if (event == sdk::kAdEventError)
        onAdError(notification);
    else if (event == sdk::kAdEventPause)
        trackAdPause();
}

void CRVNVideoPlayerController::cancelAdWatchdog()
{
    if (m_adWatchdog)
        m_adWatchdog->invalidate();
    m_adWatchdog.reset();
}

// Runs both at the start of a slot and on the renderer's own buffering event, so it must cope with
// being called twice for one stall.
void CRVNVideoPlayerController::adBufferStartLogic()
{
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchAdBufferStartEventWithTrackData(adBufferRecord());
    // Only the first call of a stall sends the event and sets the clock, so the measured time runs
    // from the beginning of the stall.
    if (!m_adIsStalling && hasCurrentSlot()) {
        m_adIsStalling = true;
        m_adBufferStart = adClockSeconds();
        QMTelemetryTracker::sharedManager().trackAdEventWithCode(QMTAdEventCodeStallingStarted,
            adTelemetryValues({ "mvtg_ad_transaction_id", "video_id", "show_id", "video_position", "ad_progress_position" }));
    }
    // Every call restarts the watchdog, even within the same stall, so the delay counts from the
    // latest buffering start.
    cancelAdWatchdog();
    std::weak_ptr<CRVNVideoPlayerController> weak = weak_from_this();
    m_adWatchdog = fnd::Timer::scheduledTimerWithTimeInterval(kAdBufferingWatchdogDelay, false, [weak](fnd::Timer&) {
        if (auto self = weak.lock())
            self->adDidBufferForTooLong();
    });
}

// Only marks the ad as frozen and does not stop it. The mark is cleared by the next playSlot or by
// the slot's end.
void CRVNVideoPlayerController::adDidBufferForTooLong()
{
    m_adWatchdog.reset();
    m_adsDidFreeze = true;
}

void CRVNVideoPlayerController::onAdEndBuffering(const fnd::Notification&)
{
    auto record = adBufferRecord();
    // An index of 0 means that there is no ad to name, so the record keeps its -1.
    if (m_currentAdInstanceIndex != 0)
        record->setAdInstanceIndex(m_currentAdInstanceIndex);
    describeCurrentAd(*record);
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchAdBufferStopEventWithTrackData(record);
    if (m_adIsStalling && hasCurrentSlot()) {
        m_adIsStalling = false;
        QMTelemetryTracker::sharedManager().trackAdEventWithCode(QMTAdEventCodeStallingEnded,
            adTelemetryValues({ "mvtg_ad_transaction_id", "video_id", "show_id", "video_position", "ad_progress_position" }));
    }
    cancelAdWatchdog();
    // A start of 0 means that no stall has been timed, and the difference would then be the whole
    // clock reading.
    if (m_adBufferStart != 0) {
        record->setBufferTime(adClockSeconds() - m_adBufferStart);
        // The comparison is strict: a wait of exactly kAdBufferReportSeconds is not reported.
        if (record->bufferTime() > kAdBufferReportSeconds)
            CRVNNewRelicTracker::reportAdBufferWithTrackData(record);
    }
}

void CRVNVideoPlayerController::didNewAdImpressionStarted(const fnd::Notification&)
{
    m_adIsPlaying = true;
    // The ad is on screen: it is not frozen, however long it plays.
    cancelAdWatchdog();
    const auto slot = currentSlot();
    // Replaces the value set by playSlot or the timer with the ad that is really on screen.
    // Without a current slot it becomes 0.
    m_currentAdInstanceIndex = slot ? positionOfCurrentAd(*slot) : 0;
    if (m_videoView)
        m_videoView->updateAdsBarAmountOfAds(slot ? static_cast<long>(slot->adInstances().size()) : 0, m_currentAdInstanceIndex);
    if (m_currentAdInstanceIndex != 1 && m_videoTrackData)
        m_videoTrackData->setAdsViewed(m_videoTrackData->adsViewed() + 1);

    const auto ad = slot ? slot->currentAdInstance() : nullptr;
    // The conditional yields a temporary copy of the rendition, which the const reference keeps
    // alive until the end of the method.
    const auto& rendition = ad ? ad->primaryCreativeRendition() : std::optional<sdk::AdRendition>();
    fnd::logMessage(kAdImpressionStartedLogText);
    fnd::logMessage(fnd::format(kAdSizeLogFormat, static_cast<long>(rendition ? rendition->bytes : 0)));
    if (ad && m_videoView)
        m_videoView->setCurrentAdIsClickable(!ad->clickThroughURLs().empty());
    QMAnalyticsTracker::trackAdStartEvent();

    auto record = adTrackRecord(m_currentAdInstanceIndex);
    describeCurrentAd(*record);
    // Stays set until didNewAdImpressionEnded reports the end. If that event does not come,
    // dispatchAdEndEvents sees the flag and reports the end itself.
    m_adEndPending = true;
    m_currentAdUniqueId = ad ? static_cast<int64_t>(ad->uniqueId()) : 0;
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchAdIndivStartEventWithTrackData(record);
    QMOmnitureTracker::trackAdStartForVideo(m_video, m_currentAdBreakIndex, m_currentAdInstanceIndex, m_currentAdUniqueId, webAnalyticsPlaylist(),
        m_source, m_startType);
    auto& telemetry = QMTelemetryTracker::sharedManager();
    telemetry.trackAdEventWithCode(QMTAdEventCodeAdStart,
        adTelemetryValues({ "mvtg_ad_transaction_id", "duration", "creative_id", "rendition_id", "ad_type", "ad_format", "asset_size", "video_id",
            "show_id", "video_position", "ad_pod", "ad_position", "ad_progress_position", "asset" }));
    // Cleared for each new ad, because while it is set didNewAdImpressionEnded leaves out the
    // telemetry end event.
    m_addErrorFired = false;
    telemetry.trackAdEventWithCode(QMTAdEventCodeAdBitrateUpdate,
        adTelemetryValues({ "mvtg_ad_transaction_id", "video_id", "show_id", "video_position", "bitrate" }));
    if (record->size() > kAdTooBigMegabytes)
        CRVNNewRelicTracker::reportAdTooBigWithTrackData(record);
}

void CRVNVideoPlayerController::didNewAdImpressionEnded(const fnd::Notification&)
{
    fnd::logMessage(kAdImpressionEndedLogText);
    m_adIsPlaying = false;
    QMAnalyticsTracker::trackAdCompleteEvent();
    // At -1 dispatchAdEndEvents has already closed this ad, so a late end event must not report it
    // again.
    if (m_currentAdInstanceIndex == -1)
        return;
    m_adEndPending = false;
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchAdIndivEndEventWithTrackData(adTrackRecord(m_currentAdInstanceIndex));
    // The ad's own id at the ad server, as its start reported it.
    QMOmnitureTracker::trackAdEndForVideo(m_video, m_currentAdBreakIndex, m_currentAdInstanceIndex, m_currentAdUniqueId, webAnalyticsPlaylist(),
        m_source, m_startType);
    if (m_addErrorFired)
        return;
    auto values = adTelemetryValues({ "mvtg_ad_transaction_id", "creative_id", "rendition_id", "ad_type", "ad_format", "video_id", "show_id",
        "video_position", "ad_pod", "ad_position", "asset" });
    const auto slot = currentSlot();
    const auto ad = slot ? slot->currentAdInstance() : nullptr;
    // A finished ad is reported at its full length instead of its playhead, which is why this key
    // is missing from the list above.
    values["ad_progress_position"] = ad ? static_cast<int64_t>(ad->duration()) : 0;
    QMTelemetryTracker::sharedManager().trackAdEventWithCode(QMTAdEventCodeAdEnd, values);
}

// Goes to telemetry alone and changes no state: the stall flag, the watchdog and the pending end
// stay as they were.
void CRVNVideoPlayerController::trackAdPause()
{
    QMTelemetryTracker::sharedManager().trackAdEventWithCode(QMTAdEventCodeAdPause,
        adTelemetryValues({ "mvtg_ad_transaction_id", "creative_id", "rendition_id", "ad_type", "ad_format", "video_id", "show_id",
            "video_position", "ad_pod", "ad_position", "ad_progress_position", "asset" }));
}
