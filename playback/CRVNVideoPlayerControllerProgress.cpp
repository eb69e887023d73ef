// How far the viewer got: the 1 s heartbeat to the tracking bus and telemetry, the quartile and
// completion reports, the now-playing information, stalls and the stream's bit rate, and the
// resume point of an on-demand video (saved while it plays, at cue points, when the viewer leaves;
// sought to on the first play).
#include "playback/CRVNVideoPlayerController.h"

#include "content/CRVNVideoOnDemandResumeData.h"
#include "content/CRVNVideoOnDemandResumeDataManager.h"
#include "content/QMDataMediator.h"
#include "content/QMVideo.h"
#include "platform/av/NowPlayingInfoCenter.h"
#include "platform/av/PlayerItem.h"
#include "platform/foundation/RunLoop.h"
#include "platform/sdk/CastContext.h"
#include "playback/CRVNPlayerLayout.h"
#include "player_screens/ChromecastManager.h"
#include "playback/CRVNVideoPlayerView.h"
#include "tracking/CRVNAmplitudeTracker.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/CRVNVideoTrackData.h"
#include "tracking/QMAnalyticsTracker.h"
#include "tracking/QMOmnitureTracker.h"
#include "tracking/QMTAdEvent.h"
#include "tracking/QMTVideoEvent.h"
#include "tracking/QMTelemetryTracker.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

using crvn_player::lowercased;
using crvn_player::wholeSeconds;

// Seconds on the main run loop's clock. videoPeriodicUpdate only subtracts one reading from
// another, so where the clock starts makes no difference; its values must not be mixed with
// playheads.
double progressClockSeconds()
{
    return fnd::toSeconds(fnd::RunLoop::main().now().time_since_epoch());
}

// Whether the receiver of the current cast session reports its media paused.
bool castReceiverIsPaused()
{
    // There may be no session, no media client or no status. Each of these counts as not paused,
    // so a caller that needs to know whether a cast is running must check that itself.
    const auto session = ChromecastManager::sharedManager().currentSession();
    const auto client = session ? session->remoteMediaClient() : nullptr;
    const auto* status = client ? client->mediaStatus() : nullptr;
    return status && status->playerState == sdk::CastMediaPlayerState::Paused;
}

} // namespace

// MARK: - Heartbeat

void CRVNVideoPlayerController::setUpNielsenTimer()
{
    // The removal is posted to the main run loop ahead of the creation below. The other way round,
    // it would take away the new timer.
    invalidateNielsenTimer();
    std::weak_ptr<CRVNVideoPlayerController> weak = weak_from_this();
    fnd::RunLoop::main().post([weak] {
        auto self = weak.lock();
        if (!self)
            return;
        self->m_nielsenTimer = fnd::Timer::scheduledTimerWithTimeInterval(kHeartbeatInterval, true, [weak](fnd::Timer&) {
            if (auto controller = weak.lock())
                controller->didNielsenTimerFired();
        });
    });
}

void CRVNVideoPlayerController::invalidateNielsenTimer()
{
    std::weak_ptr<CRVNVideoPlayerController> weak = weak_from_this();
    fnd::RunLoop::main().post([weak] {
        auto self = weak.lock();
        if (!self || !self->m_nielsenTimer)
            return;
        self->m_nielsenTimer->invalidate();
        self->m_nielsenTimer.reset();
    });
}

// Builds the fields shared by the progress, completion and stall events. Live video reports a
// fixed access level and position 0, and carries no video_id; on-demand video takes its values
// from the track record, or empty strings without one.
nlohmann::json CRVNVideoPlayerController::contentTelemetryValues(bool withDurationWatched) const
{
    const auto& record = m_videoTrackData;
    nlohmann::json values = nlohmann::json::object();
    if (m_playerType == CRVNVideoPlayerTypeLive) {
        values["access_level"] = "1";
        values["live"] = 1;
        values["video_position"] = 0;
    } else {
        values["video_id"] = record ? record->contentID() : std::string();
        values["access_level"] = record ? record->accessLevel() : std::string();
        values["live"] = 0;
        values["video_position"] = wholeSeconds(contentPosition());
    }
    // This is the count kept by videoPeriodicUpdatePerSecond, not a position: a viewer who jumps
    // to minute 10 and watches 30 s reports about 30.
    if (withDurationWatched)
        values["duration_watched"] = record ? wholeSeconds(record->secondsInPlayback()) : 0;
    return values;
}

// One tick does two jobs: it tells the bus about the ad or the content, then counts itself and may
// send telemetry. Each half decides for itself whether an ad is on, the bus by m_adTimer and
// telemetry by m_adIsPlaying.
void CRVNVideoPlayerController::didNielsenTimerFired()
{
    auto& bus = CRVNTrackableEventDispatcher::sharedDispatcher();
    const auto slot = currentSlot();
    if (slot && m_adTimer && m_adTimer->isValid()) {
        bus.dispatchAdProgressEventWithTrackData(adBufferRecord());
    } else if (m_nielsenTimer && m_nielsenTimer->isValid()) {
        // Only content that plays moves on: a paused player (the viewer's pause, or the pause in
        // which a cast session hands playback back) tells the measurement services nothing.
        const auto& cast = ChromecastManager::sharedManager();
        const bool casting = cast.appIsCastingVideo() && m_googleCastMetadata;
        const bool playing = casting ? !castReceiverIsPaused() : m_videoView && m_videoView->isPlaying();
        const double position = casting ? cast.getCurrentPositionInCast() : contentPosition();
        if (playing && position > 0 && m_videoTrackData) {
            // Stored before the dispatch, so that listeners find the new position in the record.
            // While casting, updateNowPlayingInfoWithPlaybackRate shows this value as the elapsed
            // time.
            m_videoTrackData->setInterval(position);
            bus.dispatchVideoProgressEventWithTrackData(m_videoTrackData);
        }
    }
    if (m_videoView && m_videoView->userIsScrubbing())
        return;
    // Counts ticks, paused and ad ones included, but not those during scrubbing.
    ++m_wallClockTimeInSeconds;

    auto& telemetry = QMTelemetryTracker::sharedManager();
    if (slot && m_adIsPlaying) {
        const auto ad = slot->currentAdInstance();
        // An ad at 0 whole seconds reports nothing. Either way the tick ends in this branch, so a
        // content report due on this count is dropped, not postponed.
        if (!ad || wholeSeconds(ad->playheadTime()) == 0)
            return;
        telemetry.trackAdEventWithCode(QMTAdEventCodeAdProgress,
            adTelemetryValues({ "mvtg_ad_transaction_id", "creative_id", "rendition_id", "ad_type", "ad_format", "video_id", "show_id",
                "video_position", "ad_pod", "ad_position", "ad_progress_position", "bitrate" }));
        return;
    }
    // A report is due when the count is a multiple of kHeartbeatsPerTelemetryReport. If the local
    // player is paused on that tick, the next chance comes a full round later.
    if (m_wallClockTimeInSeconds % kHeartbeatsPerTelemetryReport != 0 || !m_videoView || !m_videoView->isPlaying())
        return;
    auto values = contentTelemetryValues(true);
    // Bits per second are sent in thousands with the fraction cut off: 2,499,999 becomes 2499. A
    // rate of 0 leaves the field out.
    if (m_lastBitRate != 0)
        values["bitrate"] = static_cast<int64_t>(m_lastBitRate) / 1000;
    telemetry.trackVideoEventWithCode(
        m_playerType == CRVNVideoPlayerTypeLive ? QMTVideoEventCodePlaybackProgressLive : QMTVideoEventCodePlaybackProgress, values);
}

void CRVNVideoPlayerController::changeBitrate(const fnd::Notification& notification)
{
    const auto engine = m_videoView ? m_videoView->videoPlayer() : nullptr;
    const auto& item = engine ? engine->playerItem() : nullptr;
    // The notification may concern another item, so its object is compared by address with the one
    // now loaded. The check for an empty log must come before back().
    if (!item || notification.object != item.get() || item->accessLog().empty())
        return;
    const auto bitRate = static_cast<float>(item->accessLog().back().indicatedBitrate);
    if (bitRate != m_lastBitRate)
        m_lastBitRate = bitRate;
}

// MARK: - The 1 s observer

void CRVNVideoPlayerController::addPlayerTimeObserverIfNeeded()
{
    if (m_playerTimer)
        return;
    const auto engine = m_videoView ? m_videoView->videoPlayer() : nullptr;
    const auto player = engine ? engine->player() : nullptr;
    if (!player)
        return;
    std::weak_ptr<CRVNVideoPlayerController> weak = weak_from_this();
    m_playerTimer = player->addPeriodicTimeObserverForInterval(av::Time::withSeconds(kPlayerTimeObserverInterval, av::Time::kPreferredTimescale),
        [weak](av::Time) {
            if (auto self = weak.lock())
                self->videoPeriodicUpdatePerSecond();
        });
    // An observer has to be removed from the player that issued it, and the view may hold a
    // different player by then. The reference is weak, so it does not keep the old player alive.
    m_playerTimerOwner = player;
}

void CRVNVideoPlayerController::removePlayerTimeObserverIfNeeded()
{
    if (!m_playerTimer)
        return;
    if (auto player = m_playerTimerOwner.lock())
        player->removeTimeObserver(m_playerTimer);
    m_playerTimer.reset();
    m_playerTimerOwner.reset();
}

// Adds one second of watching whenever the whole-second playhead differs from the last one seen. A
// paused player adds nothing, and a seek from 12 to 300 adds one, not 288.
void CRVNVideoPlayerController::videoPeriodicUpdatePerSecond()
{
    const long second = static_cast<long>(wholeSeconds(contentPosition()));
    if (second == m_currentTime)
        return;
    if (m_videoTrackData)
        m_videoTrackData->setSecondsInPlayback(m_videoTrackData->secondsInPlayback() + 1.0);
    m_currentTime = second;
}

// MARK: - Periodic update

void CRVNVideoPlayerController::updateContentPlayDurationTempProperties()
{
    const double now = contentPosition();
    const double advance = now - m_lastPlayheadTime;
    m_lastPlayheadTime = now;
    // Only small steps forward count as played time. Going from 12.0 to 12.5 adds 0.5; a jump to
    // 80 adds nothing, but m_lastPlayheadTime is then 80, so the next step counts again. Updates
    // more than a second of playback apart would be lost.
    if (m_videoTrackData && advance >= 0 && advance <= 1.0)
        m_videoTrackData->setVideoContentPlayDuration(m_videoTrackData->videoContentPlayDuration() + advance);
}

void CRVNVideoPlayerController::videoPeriodicUpdate()
{
    const double now = progressClockSeconds();
    if (!m_lastResumeDataManagerUpdate)
        m_lastResumeDataManagerUpdate = now;
    // The first call has just set the clock, so it never saves. Locally, an ad break or a press of
    // the back button holds the save back; while casting neither does.
    if (((!hasCurrentSlot() && !m_backButtonClicked) || ChromecastManager::sharedManager().appIsCastingVideo())
        && now - *m_lastResumeDataManagerUpdate > kResumeSaveInterval) {
        updateResumeTime();
        m_lastResumeDataManagerUpdate = now;
    }
    updateNowPlayingInfoWithPlaybackRate(m_videoView && m_videoView->adIsPlaying() ? 0.0F : 1.0F);
    updateContentPlayDurationTempProperties();

    const auto engine = m_videoView ? m_videoView->videoPlayer() : nullptr;
    const auto& player = engine ? engine->player() : nullptr;
    const auto& item = player ? player->currentItem() : nullptr;
    const double itemDuration = item ? item->duration().seconds() : 0;
    // An unknown or indefinite duration becomes 0, so such an item still gets its now-playing
    // update but no quartile reports.
    const auto duration = static_cast<float>(std::isfinite(itemDuration) ? itemDuration : 0);
    if (!(duration > 0))
        return;
    const double position = player->currentSeconds();
    // A percentage, in spite of the name: 300 s into 1200 s gives 25.
    const float quartile = static_cast<float>(position) / duration * 100.0F;
    auto webAnalyticsQuartile = [&](int64_t number) {
        QMOmnitureTracker::trackVODQuartileForContent(m_video, webAnalyticsPlaylist(), m_source, m_startType, duration,
            static_cast<float>(position), m_videoBingeCount, number);
    };
    // At most one report goes out per call, in rising order. A viewer who resumes at 80 % sets off
    // the 25, 50 and 75 reports in three successive calls. The flags are not cleared here, so
    // seeking back repeats nothing.
    if (quartile >= 25 && !m_sentQuartile25) {
        m_sentQuartile25 = true;
        webAnalyticsQuartile(1);
    } else if (quartile >= 50 && !m_sentQuartile50) {
        m_sentQuartile50 = true;
        webAnalyticsQuartile(2);
        if (m_videoTrackData)
            CRVNAmplitudeTracker::sharedManager().trackVideo50PercentViewedWithInfo(*m_videoTrackData);
    } else if (quartile >= 75 && !m_sentQuartile75) {
        m_sentQuartile75 = true;
        webAnalyticsQuartile(3);
    } else if (quartile >= 98 && !m_sentQuartile100) {
        m_sentQuartile100 = true;
        webAnalyticsQuartile(4);
        if (m_videoTrackData) {
            QMAnalyticsTracker::trackVideoCompleteEvent(*m_videoTrackData);
            CRVNAmplitudeTracker::sharedManager().trackVideoCompleteWithInfo(*m_videoTrackData);
        }
        QMTelemetryTracker::sharedManager().trackVideoEventWithCode(QMTVideoEventCodePlaybackCompleted, contentTelemetryValues(true));
    } else if (duration - position <= 1.0 && !m_sentContentCompleted) {
        // Reached only when no quartile is due in this call. In a 1200 s video the 98 % report
        // comes at 1176 s and this one at 1199 s; in a 40 s video 98 % is 39.2 s, so this one can
        // go first, at 39 s.
        m_sentContentCompleted = true;
        QMTelemetryTracker::sharedManager().trackVideoEventWithCode(QMTVideoEventCodeContentCompleted, contentTelemetryValues(false));
    }
}

void CRVNVideoPlayerController::updateNowPlayingInfoWithPlaybackRate(float rate)
{
    const auto& record = m_videoTrackData;
    if (!record || record->videoTrackContext() != 0)
        return;
    const auto& cast = ChromecastManager::sharedManager();
    const bool casting = cast.appIsCasting();
    double elapsed = m_videoView && m_videoView->videoPlayer() && !casting ? contentPosition() : record->interval();
    if (m_resumeData && m_resumeData->finishedWatching())
        elapsed = record->duration();
    float shownRate = 0;
    // The rate stays 0 when nothing plays. The system moves the shown time on by this rate, so the
    // 0 that videoPeriodicUpdate passes during ads makes it stand still.
    if ((m_videoView && m_videoView->isPlaying()) || casting)
        shownRate = castReceiverIsPaused() ? 0.0F : rate;
    const double duration = record->duration();
    nlohmann::json info = {
        { std::string(av::MPMediaItemPropertyTitle), record->title() },
        { std::string(av::MPNowPlayingInfoPropertyElapsedPlaybackTime), elapsed },
        { std::string(av::MPMediaItemPropertyPlaybackDuration), duration },
        { std::string(av::MPNowPlayingInfoPropertyPlaybackRate), shownRate },
        { std::string(av::MPNowPlayingInfoPropertyExternalContentIdentifier), lowercased(record->contentID()) },
        // A record without a duration has made no progress to show.
        { std::string(av::MPNowPlayingInfoPropertyPlaybackProgress), duration > 0 ? static_cast<float>(elapsed / duration) : 0.0F },
    };
    av::NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(std::move(info));
}

// MARK: - Stalls

nlohmann::json CRVNVideoPlayerController::stallTelemetryValues() const
{
    auto values = contentTelemetryValues(true);
    values["access_level"] = m_videoTrackData ? m_videoTrackData->accessLevel() : std::string();
    return values;
}

void CRVNVideoPlayerController::didStartBuffering()
{
    if (hasCurrentSlot())
        return;
    // Once the content has ended, or the session was stopped or left (the stop rewinds the view,
    // which empties its buffer), an empty buffer is no stall.
    if (m_currentAdContextType == CRVNAdContextType::PostRoll || m_shouldStopVideo || m_backButtonClicked || m_isOnBackground)
        return;
    // The flag pairs the telemetry events: repeated calls open one stall, and didStopBuffering
    // closes it once. The bus event below does not depend on the flag.
    if (m_isPlayerControllerActive && !m_videoIsStalling) {
        m_videoIsStalling = true;
        QMTelemetryTracker::sharedManager().trackVideoEventWithCode(QMTVideoEventCodeStallingStarted, stallTelemetryValues());
    }
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchVideoBufferStartEventWithTrackData(m_videoTrackData);
}

void CRVNVideoPlayerController::didStopBuffering()
{
    if (hasCurrentSlot())
        return;
    if (m_isPlayerControllerActive && m_videoIsStalling) {
        m_videoIsStalling = false;
        QMTelemetryTracker::sharedManager().trackVideoEventWithCode(QMTVideoEventCodeStallingEnded, stallTelemetryValues());
    }
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchVideoBufferEndEventWithTrackData(m_videoTrackData);
}

// MARK: - Resume points

double CRVNVideoPlayerController::contentDuration() const
{
    // 0 stands for an unknown length, which keeps NaN and infinity out of the saved resume record.
    const double seconds = m_videoView && m_videoView->videoPlayer() ? m_videoView->videoPlayer()->duration() : 0;
    return std::isfinite(seconds) ? seconds : 0;
}

const std::shared_ptr<CRVNVideoOnDemandResumeData>& CRVNVideoPlayerController::loadResumeDataIfNeeded()
{
    // Fetched once and then kept, so all the resume methods change the same object. It may still
    // be null afterwards. A change of video needs m_resumeData cleared, or the old video's record
    // would be used.
    if (!m_resumeData && m_videoTrackData)
        m_resumeData = CRVNVideoOnDemandResumeDataManager::sharedManager().resumeDataForVideoOnDemandResumeDataWithVideoId(
            m_videoTrackData->contentID());
    return m_resumeData;
}

// Shared by the timed save and the save on leaving. A record marked as finished is left alone, so
// leaving during the credits does not bring back a resume point.
void CRVNVideoPlayerController::saveResumePosition(bool castAdPlaying)
{
    if (m_playerType != CRVNVideoPlayerTypeVideoOnDemand)
        return;
    const auto record = loadResumeDataIfNeeded();
    if (!record || record->finishedWatching())
        return;
    const auto& cast = ChromecastManager::sharedManager();
    double position = 0;
    if (cast.appIsCasting()) {
        if (castAdPlaying)
            return;
        position = cast.getCurrentPositionInCast();
    } else {
        position = contentPosition();
    }
    // Written this way round to refuse NaN along with 0 and negative values, which would overwrite
    // a good resume point.
    if (!(position > 0))
        return;
    record->setResumeTime(position);
    record->setTotalTime(contentDuration());
    CRVNVideoOnDemandResumeDataManager::sharedManager().updateVideoOnDemandResumeData(record);
}

void CRVNVideoPlayerController::updateResumeTime()
{
    saveResumePosition(m_videoView && m_videoView->adIsPlaying());
}

void CRVNVideoPlayerController::updateResumeTimeWithIsAdPlaying(bool isAdPlaying)
{
    saveResumePosition(isAdPlaying);
}

void CRVNVideoPlayerController::updateResumeTimeWithCorrectionFactorAndWithIsAdPlaying(bool isAdPlaying, double cueTime)
{
    if (m_playerType != CRVNVideoPlayerTypeVideoOnDemand)
        return;
    // A cue fires up to half a second before its time: rounding up from the playhead alone could
    // leave the break that starts after the resume point, to be played again next time.
    const double from = std::isfinite(cueTime) ? std::max(contentPosition(), cueTime) : contentPosition();
    const auto record = loadResumeDataIfNeeded();
    if (!record)
        return;
    // Goes up to the next multiple of ten, and past a position that is already one: 23.4 gives 30,
    // and 30 gives 40. A cue at 600 s that fires at 599.6 s gives 610, where the playhead alone
    // would give 600.
    const double rounded = std::ceil(from + 10 - std::fmod(from, 10));
    if (rounded > 0)
        record->setResumeTime(rounded);
    // When rounding gave nothing usable, the record still holds its earlier resume time, and is
    // saved only if that is above 0.
    if (!(record->resumeTime().value_or(0) > 0))
        return;
    record->setTotalTime(contentDuration());
    record->setIsAdPlaying(isAdPlaying);
    CRVNVideoOnDemandResumeDataManager::sharedManager().updateVideoOnDemandResumeData(record);
}

void CRVNVideoPlayerController::userDidDismissPlayerResumeLogic()
{
    if (!m_isVideoLoaded)
        return;
    // During a break the ad counts as playing unless the ads froze. This decides the save only
    // while casting, as saveResumePosition reads the flag in that case alone.
    if (!hasCurrentSlot())
        updateResumeTime();
    else
        updateResumeTimeWithIsAdPlaying(!m_adsDidFreeze);
}

void CRVNVideoPlayerController::markResumeDataFinishedWatching()
{
    if (m_playerType != CRVNVideoPlayerTypeVideoOnDemand)
        return;
    if (const auto record = loadResumeDataIfNeeded())
        CRVNVideoOnDemandResumeDataManager::sharedManager().finishedWatchingResumeData(record);
}

void CRVNVideoPlayerController::resumeFromResumePointOnFirstPlay()
{
    const auto record = loadResumeDataIfNeeded();
    // Cleared before any of the returns below, because saveResumePosition refuses a finished
    // record: a video being watched again needs new resume points.
    if (record)
        record->setFinishedWatching(false);
    const auto engine = m_videoView ? m_videoView->videoPlayer() : nullptr;
    if (!engine)
        return;
    const double time = record ? record->resumeTime().value_or(0) : 0;
    // While the receiver plays, the local picture stays hidden: the return from the receiver seeks,
    // unmutes and shows it.
    if (ChromecastManager::sharedManager().appIsCasting())
        return;
    // The start muted and hid the picture until the seek: where no seek will complete, undo that now.
    // A first play that comes before the item is ready to play (a resumed start has no pre-roll to
    // wait for) still seeks: the item then becomes ready at the resume point.
    if (!(time > 0) || !engine->canSeek()) {
        engine->setMuted(false);
        engine->show();
        return;
    }
    // The result of the seek is ignored on purpose of the picture: a seek that was broken off must
    // also unmute and show it, or it would stay dark. The view may be gone by then.
    engine->seekToTime(time, [](bool, const std::shared_ptr<CRVNVideoPlayerView>& view) {
        if (!view)
            return;
        view->setMuted(false);
        view->show();
    });
}
