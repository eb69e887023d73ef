#include "playback/CRVNVideoPlayer.h"

#include "config/CRVNEnvironment.h"
#include "playback/CRVNVideoPlayerControlsLive.h"
#include "playback/CRVNVideoPlayerControlsVideoOnDemand.h"
#include "platform/foundation/Log.h"
#include "player_screens/ChromecastManager.h"
#include "tracking/CRVNTrackableEventDispatcher.h"

using PlayerOperation = CRVNVideoPlayerDelegate::Operation;

CRVNVideoPlayer::CRVNVideoPlayer(long playerType)
    : m_playerType(playerType)
{
}

CRVNVideoPlayer::~CRVNVideoPlayer() = default;

std::shared_ptr<CRVNVideoPlayer> CRVNVideoPlayer::create(long playerType)
{
    auto view = std::make_shared<CRVNVideoPlayer>(playerType);
    view->loadContent();
    return view;
}

void CRVNVideoPlayer::loadContent()
{
    auto self = std::static_pointer_cast<CRVNVideoPlayer>(shared_from_this());
    setClipsToBounds(true);
    setBackgroundColor(gfx::Color::black());

    m_videoPlayer = CRVNVideoPlayerView::create();
    m_videoPlayer->setDelegate(std::weak_ptr<CRVNVideoPlayerViewDelegate>(self));

    if (m_playerType == CRVNVideoPlayerTypeVideoOnDemand)
        m_playerControls = CRVNVideoPlayerControlsVideoOnDemand::create();
    else if (m_playerType == CRVNVideoPlayerTypeLive)
        m_playerControls = CRVNVideoPlayerControlsLive::create();
    if (m_playerControls)
        m_playerControls->setDelegate(std::weak_ptr<CRVNVideoPlayerControlsDelegate>(self));

    m_adsFooter = CRVNVideoPlayerAdsFooter::create();

    addSubview(m_videoPlayer);
    if (m_playerControls) {
        m_playerControls->setHidden(true);
        addSubview(m_playerControls);
    }
    m_adsFooter->setHidden(true);
    addSubview(m_adsFooter);
}

void CRVNVideoPlayer::loadAsset(const std::string& url, const std::string& videoId, long quality)
{
    m_videoPlayer->loadAsset(url, quality);
    m_mediaId = videoId;
}

// Transport

void CRVNVideoPlayer::play()
{
    if (ChromecastManager::sharedManager().appIsCasting())
        ChromecastManager::sharedManager().playVideoWhileCasting();
    else
        m_videoPlayer->play();
    const bool first = m_firstPlay;
    sendToDelegate(PlayerOperation::videoDidStartPlaying, [first](auto& d) { d.videoDidStartPlaying(first); });
    m_firstPlay = false;
}

void CRVNVideoPlayer::pause()
{
    if (ChromecastManager::sharedManager().appIsCasting())
        ChromecastManager::sharedManager().pauseVideoWhileCasting();
    else
        m_videoPlayer->pause();
    sendToDelegate(PlayerOperation::videoDidPause, [](auto& d) { d.videoDidPause(); });
}

void CRVNVideoPlayer::stop()
{
    m_videoPlayer->stop();
}

void CRVNVideoPlayer::forcePauseWhenCasting()
{
    m_videoPlayer->pause();
}

bool CRVNVideoPlayer::isPlaying() const
{
    return m_videoPlayer->isPlaying();
}

// Mid-roll points

void CRVNVideoPlayer::setScrubMiddlePoints(const std::vector<double>& times, const CRVNVideoOnDemandResumeData* resumeData)
{
    CRVNAdMiddlePoint::placePoints(m_middlePoints, times, resumeData);
    if (m_playerControls) {
        m_playerControls->setDuration(m_videoPlayer->duration());
        m_playerControls->updateScrubMiddlePoints(std::make_shared<const std::vector<double>>(times));
    }
}

int CRVNVideoPlayer::indexForSlotAtPosition(double position) const
{
    return CRVNAdMiddlePoint::indexForSlotAtPosition(m_middlePoints, position);
}

void CRVNVideoPlayer::invalidateSlotAtIndex(int index)
{
    CRVNAdMiddlePoint::invalidateSlotAtIndex(m_middlePoints, index);
}

void CRVNVideoPlayer::fireCueReachedNotificationIfNeeded()
{
    // A receiver plays its own breaks.
    if (m_middlePoints.empty() || ChromecastManager::sharedManager().appIsCasting())
        return;
    const int index = CRVNAdMiddlePoint::takePointToFire(m_middlePoints, m_videoPlayer->currentTime());
    if (index >= 0)
        fnd::NotificationCenter::defaultCenter().postNotificationName(
            kCuePointReachedNotification, this, { { std::string(kCuePointIndexKey), index } });
}

void CRVNVideoPlayer::updateProgressBarAndFireCueReachedNotificationIfNeeded()
{
    fireCueReachedNotificationIfNeeded();
    if (m_playerControls)
        m_playerControls->setCurrentTime(m_videoPlayer->currentTime());
}

// The end of the video

bool CRVNVideoPlayer::isVideoEnding() const
{
    const double duration = m_videoPlayer->duration();
    if (duration == 0)
        return false;
    if (m_adIsPlaying) {
        fnd::logMessage(kAdPlayingLogText);
        return false;
    }
    return isInEndingWindow(duration, m_videoPlayer->currentTime());
}

bool CRVNVideoPlayer::isInEndingWindow(double duration, double currentTime)
{
    if (!(duration > 0))
        return false;
    return duration - currentTime < (duration <= kShortVideoDuration ? kShortVideoEndingWindow : kLongVideoEndingWindow);
}

void CRVNVideoPlayer::checkIfVideoWillEnd()
{
    if (m_playerType != CRVNVideoPlayerTypeVideoOnDemand)
        return;
    if (!isVideoEnding()) {
        m_wasEndingNotified = false;
        return;
    }
    if (m_wasEndingNotified)
        return;
    m_wasEndingNotified = true;
    if (!delegateAnswers(PlayerOperation::videoWillEnd))
        return;
    if (m_playerControls && CRVNEnvironment::sharedEnvironment().featureManagement().isEndslateUnlocked())
        m_playerControls->hideControls();
    sendToDelegate(PlayerOperation::videoWillEnd, [](auto& d) { d.videoWillEnd(); });
}

// The engine view's delegate

void CRVNVideoPlayer::videoPeriodicUpdate()
{
    sendToDelegate(PlayerOperation::videoPeriodicUpdate, [](auto& d) { d.videoPeriodicUpdate(); });
    updateProgressBarAndFireCueReachedNotificationIfNeeded();
    checkIfVideoWillEnd();
}

void CRVNVideoPlayer::hlsStreamMetadataItem(const av::MetadataItem& item)
{
    sendToDelegate(PlayerOperation::hlsStreamMetadataItem, [&item](auto& d) { d.hlsStreamMetadataItem(item); });
}

void CRVNVideoPlayer::didStartBuffering()
{
    sendToDelegate(PlayerOperation::didStartBuffering, [](auto& d) { d.didStartBuffering(); });
}

void CRVNVideoPlayer::didStopBuffering()
{
    sendToDelegate(PlayerOperation::didStopBuffering, [](auto& d) { d.didStopBuffering(); });
}

// The controls' delegate

void CRVNVideoPlayer::pauseVideo()
{
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchVideoUserPauseEventWithTrackData(nullptr);
    m_userPause = true;
    pause();
}

void CRVNVideoPlayer::playVideo()
{
    m_userPause = false;
    play();
}

void CRVNVideoPlayer::beginScrub()
{
    m_userIsScrubbing = true;
    m_videoPlayer->beginScrubbing();
}

void CRVNVideoPlayer::scrubWithProgress(double progress)
{
    m_videoPlayer->scrubWithProgress(progress);
}

void CRVNVideoPlayer::endScrub()
{
    m_userIsScrubbing = false;
    m_videoPlayer->endScrubbing();
}

void CRVNVideoPlayer::didBackButtonClicked()
{
    sendToDelegate(PlayerOperation::didBackButtonClicked, [](auto& d) { d.didBackButtonClicked(); });
}

void CRVNVideoPlayer::didClickFullScreenButton()
{
    sendToDelegate(PlayerOperation::didClickFullScreenButton, [](auto& d) { d.didClickFullScreenButton(); });
}

void CRVNVideoPlayer::didClickReduceScreenButton()
{
    sendToDelegate(PlayerOperation::didClickReduceScreenButton, [](auto& d) { d.didClickReduceScreenButton(); });
}

void CRVNVideoPlayer::didClickExploreButton()
{
    sendToDelegate(PlayerOperation::didClickExploreButton, [](auto& d) { d.didClickExploreButton(); });
}

void CRVNVideoPlayer::didClickShareButton(ui::Button& button)
{
    sendToDelegate(PlayerOperation::didClickShareButton, [&button](auto& d) { d.didClickShareButton(button); });
}

void CRVNVideoPlayer::didClickSignInButton()
{
    if (!delegateAnswers(PlayerOperation::didClickSignInButton))
        return;
    pauseVideo();
    sendToDelegate(PlayerOperation::didClickSignInButton, [](auto& d) { d.didClickSignInButton(); });
}

void CRVNVideoPlayer::setClosedCaption(bool enabled)
{
    m_videoPlayer->enableClosedCaption(enabled);
    auto& cast = ChromecastManager::sharedManager();
    if (!cast.appIsCasting())
        return;
    if (enabled)
        cast.activateCastCaptions();
    else
        cast.deactivateCastCaptions();
}
