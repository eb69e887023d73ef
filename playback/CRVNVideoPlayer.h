// The composite player view: the player as the screens see it. It stacks the AV engine view, the
// controls of its player type (on-demand or live) and the ad footer; it is the delegate of the
// engine view and of the controls and reports upward through CRVNVideoPlayerDelegate, mostly by
// passing calls on. It holds the mid-roll points of the content, fires their cue points on every
// periodic update ("cuePointReachedNotification", the view as object, {"customId": index}), and
// tells its delegate once per approach when an on-demand video nears its end. While the
// application casts, play and pause go to the receiver and no cue point fires.
//
// One view serves one playback; the session controller creates it with create(type), is its
// delegate (held weakly) and drives it. Main thread only: the periodic update runs inside the
// engine view's 1/60 s time observer.
#pragma once

#include "playback/CRVNAdMiddlePoint.h"
#include "playback/CRVNVideoPlayerAdsFooter.h"
#include "playback/CRVNVideoPlayerControls.h"
#include "playback/CRVNVideoPlayerMessageOverlay.h"
#include "playback/CRVNVideoPlayerView.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CRVNVideoOnDemandResumeData;

enum CRVNVideoPlayerType : long {
    CRVNVideoPlayerTypeVideoOnDemand = 0,
    CRVNVideoPlayerTypeLive = 1,
};

// Every operation is optional: the view sends one only to a delegate that answers it.
class CRVNVideoPlayerDelegate {
public:
    enum class Operation {
        didBackButtonClicked,
        didClickFullScreenButton,
        didClickReduceScreenButton,
        didClickExploreButton,
        didClickShareButton,
        videoDidPause,
        videoDidStartPlaying,
        didVideoViewClicked,
        hlsStreamMetadataItem,
        didStartBuffering,
        didStopBuffering,
        videoWillEnd,
        videoPeriodicUpdate,
        canShowStatusBar,
        videoIsShortForm,
        didClickSignInButton,
    };

    virtual ~CRVNVideoPlayerDelegate() = default;
    virtual bool answers(Operation) const { return true; }

    virtual void didBackButtonClicked() {}
    virtual void didClickFullScreenButton() {}
    virtual void didClickReduceScreenButton() {}
    virtual void didClickExploreButton() {}
    virtual void didClickShareButton(ui::Button& /*button*/) {}
    virtual void videoDidPause() {}
    // YES on the first play of the view.
    virtual void videoDidStartPlaying(bool /*firstPlay*/) {}
    virtual void didVideoViewClicked() {}
    virtual void hlsStreamMetadataItem(const av::MetadataItem&) {}
    virtual void didStartBuffering() {}
    virtual void didStopBuffering() {}
    virtual void videoWillEnd() {}
    virtual void videoPeriodicUpdate() {}
    // NO keeps a single tap from showing the controls.
    virtual bool canShowStatusBar() { return true; }
    // Never sent by the view; the session controller answers it for itself.
    virtual bool videoIsShortForm() { return false; }
    virtual void didClickSignInButton() {}
};

class CRVNVideoPlayer : public ui::View, public CRVNVideoPlayerViewDelegate, public CRVNVideoPlayerControlsDelegate {
public:
    static constexpr std::string_view kCuePointReachedNotification = "cuePointReachedNotification";
    static constexpr std::string_view kCuePointIndexKey = "customId";
    static constexpr std::string_view kAdPlayingLogText = "Video is not ending because ad is playing";
    // Time left under which a video counts as ending: short videos (up to kShortVideoDuration) and
    // longer ones.
    static constexpr double kShortVideoDuration = 600;
    // Between the receiver's name and the sign-in strip of the on-demand controls under it.
    static constexpr double kCastInfoSpacingAboveSignIn = 8;
    static constexpr double kShortVideoEndingWindow = 5;
    static constexpr double kLongVideoEndingWindow = 30;
    static constexpr std::string_view kVisitAdvertiserTitle = "Visit advertiser";
    static constexpr std::string_view kCastingToText = "Casting to";
    static constexpr std::string_view kVisitAdvertiserFadeKey = "PlayerControlsFadeAnim";
    static constexpr double kVisitAdvertiserFadeDuration = 0.1;
    static constexpr double kVisitAdvertiserInterval = 3.0;
    // The back button's top inset in content mode and in ad mode.
    static constexpr double kBackButtonTopInset = 30;
    static constexpr double kBackButtonAdTopInset = 20;

    // Type 0 makes the on-demand controls, 1 the live controls, any other type none.
    static std::shared_ptr<CRVNVideoPlayer> create(long playerType = CRVNVideoPlayerTypeVideoOnDemand);
    explicit CRVNVideoPlayer(long playerType);
    ~CRVNVideoPlayer() override;

    std::string className() const override { return "CRVNVideoPlayer"; }

    void setDelegate(std::weak_ptr<CRVNVideoPlayerDelegate> delegate) { m_delegate = std::move(delegate); }

    long playerType() const { return m_playerType; }
    const std::shared_ptr<CRVNVideoPlayerView>& videoPlayer() const { return m_videoPlayer; }
    // Null for a player type other than 0 and 1.
    const std::shared_ptr<CRVNVideoPlayerControls>& playerControls() const { return m_playerControls; }
    const std::shared_ptr<CRVNVideoPlayerAdsFooter>& adsFooter() const { return m_adsFooter; }
    const std::shared_ptr<CRVNVideoPlayerMessageOverlay>& messageOverlay() const { return m_messageOverlay; }
    const std::shared_ptr<ui::ActivityIndicatorView>& indicatorView() const { return m_indicatorView; }
    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }
    const std::shared_ptr<ui::Button>& visitAdvertiserButton() const { return m_visitAdvertiserButton; }
    const std::shared_ptr<fnd::Timer>& visitAdvertiserTimer() const { return m_visitAdvertiserTimer; }
    const std::shared_ptr<ui::Label>& castLabel() const { return m_castLabel; }
    const std::shared_ptr<ui::Label>& castInfo() const { return m_castInfo; }
    // The interactive overlay's web view, until its application fails to start.
    const std::shared_ptr<ui::View>& wwView() const { return m_wwView; }
    const std::string& mediaId() const { return m_mediaId; }
    const std::vector<CRVNAdMiddlePoint>& middlePoints() const { return m_middlePoints; }

    bool firstPlay() const { return m_firstPlay; }
    bool didUserPause() const { return m_userPause; }
    bool adIsPlaying() const { return m_adIsPlaying; }
    void setAdIsPlaying(bool playing) { m_adIsPlaying = playing; }
    bool userIsScrubbing() const { return m_userIsScrubbing; }
    bool videoIsMaximized() const { return m_videoIsMaximized; }
    bool isFullscreen() const { return m_isFullscreen; }
    bool wasEndingNotified() const { return m_wasEndingNotified; }

    // Loads the URL at the stream quality into the engine view and keeps the video id.
    void loadAsset(const std::string& url, const std::string& videoId, long quality);

    // Transport: while casting, play and pause go to the receiver. The delegate hears
    // videoDidStartPlaying (YES on the first play only) and videoDidPause.
    void play();
    void pause();
    void stop();
    // Silences the local player when playback moves to a receiver; no delegate call.
    void forcePauseWhenCasting();
    bool isPlaying() const;

    // Mid-roll points: the cue times (the session's slot order, latest first) and the resume record.
    // The list belongs to the session: the scrub bar holds it weakly and draws its marks from it for
    // as long as its owner keeps it.
    void setScrubMiddlePoints(const std::shared_ptr<const std::vector<double>>& times, const CRVNVideoOnDemandResumeData* resumeData);
    int indexForSlotAtPosition(double position) const;
    void invalidateSlotAtIndex(int index);
    void fireCueReachedNotificationIfNeeded();
    void updateProgressBarAndFireCueReachedNotificationIfNeeded();

    // The end of an on-demand video: under 5 s left for a video of at most 600 s, under 30 s for a
    // longer one; never while an ad plays or without a duration.
    bool isVideoEnding() const;
    // The rule by itself: a positive duration and less time left than its window.
    static bool isInEndingWindow(double duration, double currentTime);
    // Sends videoWillEnd once per approach; a seek back out of the window re-arms it.
    void checkIfVideoWillEnd();

    // Ad mode: the footer in place of the controls, the "Visit advertiser" button ready for a tap;
    // content mode undoes it.
    void showAdInfo();
    void hideAdInfo();
    // A tap anywhere on the view.
    void handleSingleTap();
    void showVisitAdvertiserButton();
    void hideVisitAdvertiserButton();
    void visitAdvertiserButtonClicked();

    void setToFullScreenMode();
    void setToReduceScreenMode();
    void videoWillMaximize();
    void videoWillMinimze();

    void showCastInfoWithTitle(const std::string& receiverName);
    void hideCastInfo();
    void hideButtonsForCasting();
    void showButtonsForCasting();

    void updateVideoProgressWithPosition(double seconds);
    void startLoading() { m_indicatorView->startAnimating(); }
    void stopLoading() { m_indicatorView->stopAnimating(); }
    // Stops the spinner and covers the player with the error overlay; nothing hides it again.
    void showErrorWithDescription(const std::string& description);
    void showControls();
    void hideControls();
    // Hidden only for the live controls in full screen.
    void showBackButton();
    bool isLivePlayer() const;

    // Passed to the controls unchanged (nothing without controls).
    void showRating(const std::optional<std::string>& rating);
    void hideRating();
    void setUserIsAuthenticated();
    void setUserIsNotAuthenticated();
    // The on-demand controls run their own pause or play, which comes back through pauseVideo or
    // playVideo; the live controls ignore both.
    void setControlsToPause();
    void setControlsToPlay();
    void lockControls(bool lock);
    void updateContentWithContent(std::shared_ptr<const QMContent> content);
    void updateContentWithTitle(const std::string& title);
    void updateContentWithTitle(const std::string& title, const std::string& description);
    void updateContentWithSeries(const std::string& series, const std::string& episodeName, int episode, int season);
    void updateAssetItem(std::shared_ptr<const CRVNVideoPlayerAssetItem> item);
    // Only the on-demand controls have a share button.
    void hideShareButton();

    // Passed to the ad footer unchanged.
    void updateAdsBarAmountOfAds(long numberOfAds, long currentIndex, double remainingTimeInSeconds);
    void updateAdsBarAmountOfAds(long numberOfAds, long currentIndex);
    void updateAdsRemainingTimeInSeconds(double seconds);
    void setCurrentAdIsClickable(bool clickable);

    // The interactive overlay: the deployment's overlay page when it names one, else
    // "<WatchwithApplicationProtocol>://<WatchwithApplicationURL>" of the information property list;
    // empty when neither is set.
    static std::string overlayURL();
    // Starts the overlay application on the page with the engine view's player and the media id;
    // a failure (or no page at all) takes the web view off the player.
    void startWatchwith();
    void stopWatchwith();

    // The engine view's delegate.
    void hlsStreamMetadataItem(const av::MetadataItem& item) override;
    void videoPeriodicUpdate() override;
    void didStartBuffering() override;
    void didStopBuffering() override;

    // The controls' delegate.
    void pauseVideo() override;
    void playVideo() override;
    void beginScrub() override;
    void scrubWithProgress(double progress) override;
    void endScrub() override;
    void didBackButtonClicked() override;
    void didClickFullScreenButton() override;
    void didClickReduceScreenButton() override;
    void didClickExploreButton() override;
    void didClickShareButton(ui::Button& button) override;
    void didClickSignInButton() override;
    void setClosedCaption(bool enabled) override;
    void didHideControls() override;

private:
    void loadContent();
    void setupConstraints();
    void setBackButtonTopInset(double top);
    void fadeVisitAdvertiserButton(double alpha);
    void invalidateTimer();
    template<typename Send>
    bool sendToDelegate(CRVNVideoPlayerDelegate::Operation operation, Send send)
    {
        auto delegate = m_delegate.lock();
        if (!delegate || !delegate->answers(operation))
            return false;
        send(*delegate);
        return true;
    }
    bool delegateAnswers(CRVNVideoPlayerDelegate::Operation operation) const
    {
        auto delegate = m_delegate.lock();
        return delegate && delegate->answers(operation);
    }

    std::weak_ptr<CRVNVideoPlayerDelegate> m_delegate;
    long m_playerType;
    std::shared_ptr<CRVNVideoPlayerView> m_videoPlayer;
    std::shared_ptr<CRVNVideoPlayerControls> m_playerControls;
    std::shared_ptr<CRVNVideoPlayerAdsFooter> m_adsFooter;
    std::shared_ptr<CRVNVideoPlayerMessageOverlay> m_messageOverlay;
    std::shared_ptr<ui::ActivityIndicatorView> m_indicatorView;
    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Button> m_visitAdvertiserButton;
    std::shared_ptr<fnd::Timer> m_visitAdvertiserTimer;
    std::shared_ptr<ui::View> m_wwView;
    std::shared_ptr<ui::Label> m_castLabel;
    std::shared_ptr<ui::Label> m_castInfo;
    fnd::NotificationToken m_videoLoadedObservation;
    std::string m_mediaId;
    std::vector<CRVNAdMiddlePoint> m_middlePoints;
    bool m_firstPlay = true;
    bool m_userPause = false;
    bool m_adIsPlaying = false;
    bool m_userIsScrubbing = false;
    bool m_videoIsMaximized = true;
    bool m_isFullscreen = false;
    bool m_wasEndingNotified = false;
};
