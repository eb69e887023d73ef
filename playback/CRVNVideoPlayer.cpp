/*
 * Stacks the picture, controls, ad footer, messages and cast labels in one view and mediates
 * between them. Events from the engine view and from the controls arrive through their delegate
 * methods, become calls on the engine or the cast receiver, and are passed to the owner through
 * sendToDelegate. The engine's periodic update also drives the mid-roll cues, the progress bar and
 * the end-of-video notice. Ad mode is not kept as a flag for the buttons: the footer's hidden
 * state is what they test. create() must be used, since loadContent builds the children that the
 * other methods rely on.
 */
#include "playback/CRVNVideoPlayer.h"

#include "config/CRVNDeploymentSettings.h"
#include "config/CRVNEnvironment.h"
#include "playback/CRVNPlayerLayout.h"
#include "playback/Watchwith.h"
#include "playback/WwUIWebView.h"
#include "platform/foundation/Bundle.h"
#include "playback/CRVNVideoPlayerControlsLive.h"
#include "playback/CRVNVideoPlayerControlsVideoOnDemand.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/AnimationProperties.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "player_screens/ChromecastManager.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "util/CRVNAppFonts.h"
#include "util/CRVNDeviceUtil.h"

namespace {

using crvn_player::pin;

using Attribute = ui::LayoutAttribute;
using ui::LayoutConstraint;

// With no second item and NotAnAttribute, the attribute equals the constant alone: Height with 12
// gives a view 12 points high.
std::shared_ptr<LayoutConstraint> fixed(const std::shared_ptr<ui::View>& view, Attribute attribute, double constant)
{
    return LayoutConstraint::constraintWithItem(view, attribute, ui::LayoutRelation::Equal, nullptr, Attribute::NotAnAttribute, 1, constant);
}

// The label starts hidden, and showCastInfoWithTitle brings it up. Without a font it keeps the one
// it was created with.
std::shared_ptr<ui::Label> castLabelWithFont(const std::optional<gfx::Font>& font)
{
    auto label = ui::Label::create();
    label->setTextColor(gfx::Color::whiteColor());
    if (font)
        label->setFont(*font);
    label->setHidden(true);
    return label;
}

} // namespace

using PlayerOperation = CRVNVideoPlayerDelegate::Operation;

CRVNVideoPlayer::CRVNVideoPlayer(long playerType)
    : m_playerType(playerType)
{
}

CRVNVideoPlayer::~CRVNVideoPlayer() = default;

std::shared_ptr<CRVNVideoPlayer> CRVNVideoPlayer::create(long playerType)
{
    // Loading is a separate step because it needs shared_from_this, which does not work inside the
    // constructor.
    auto view = std::make_shared<CRVNVideoPlayer>(playerType);
    view->loadContent();
    return view;
}

void CRVNVideoPlayer::loadContent()
{
    auto self = std::static_pointer_cast<CRVNVideoPlayer>(shared_from_this());
    setClipsToBounds(true);
    setBackgroundColor(gfx::Color::black());
    // Scripts tap the picture to bring the controls up.
    setAccessibilityIdentifier("player-view");

    m_videoPlayer = CRVNVideoPlayerView::create();
    m_videoPlayer->setDelegate(std::weak_ptr<CRVNVideoPlayerViewDelegate>(self));

    // A type that is neither of these two leaves the controls null, which is why they are tested
    // before each use.
    if (m_playerType == CRVNVideoPlayerTypeVideoOnDemand)
        m_playerControls = CRVNVideoPlayerControlsVideoOnDemand::create();
    else if (m_playerType == CRVNVideoPlayerTypeLive)
        m_playerControls = CRVNVideoPlayerControlsLive::create();
    if (m_playerControls)
        m_playerControls->setDelegate(std::weak_ptr<CRVNVideoPlayerControlsDelegate>(self));

    // The blocks below are held by objects that this view owns or that outlive it, so they capture
    // it weakly; a strong capture would keep the player alive.
    std::weak_ptr<CRVNVideoPlayer> weakSelf = self;
    // Observing with the engine view as sender keeps another player's load from stopping this
    // view's indicator.
    m_videoLoadedObservation = fnd::NotificationCenter::defaultCenter().addObserverForName(
        CRVNVideoPlayerView::kVideoLoadedNotification, m_videoPlayer.get(), [weakSelf](const fnd::Notification&) {
            if (auto view = weakSelf.lock())
                view->stopLoading();
        });

    m_indicatorView = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::White);
    m_indicatorView->startAnimating();
    m_messageOverlay = CRVNVideoPlayerMessageOverlay::create();
    m_adsFooter = CRVNVideoPlayerAdsFooter::create();

    m_backButton = ui::Button::buttonWithType(ui::ButtonType::Custom);
    // The view's own back button; on tablets, whose controls have none, the only way out.
    m_backButton->setAccessibilityIdentifier("player-close");
    m_backButton->setImage(gfx::Image::imageNamed(isIPadDevice() ? "close" : "Show-BackButton"), ui::ControlStateNormal);
    setBackButtonTopInset(kBackButtonTopInset);
    m_backButton->addTarget(
        [weakSelf](ui::Control&) {
            if (auto view = weakSelf.lock())
                view->didBackButtonClicked();
        },
        ui::ControlEventTouchUpInside);

    addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weakSelf](ui::GestureRecognizer&) {
        if (auto view = weakSelf.lock())
            view->handleSingleTap();
    }));

    m_visitAdvertiserButton = ui::Button::buttonWithType(ui::ButtonType::Custom);
    m_visitAdvertiserButton->setTitle(std::string(kVisitAdvertiserTitle), ui::ControlStateNormal);
    m_visitAdvertiserButton->setBackgroundImage(gfx::Image::imageNamed("visit-advertiser-button"), ui::ControlStateNormal);
    m_visitAdvertiserButton->setTitleColor(gfx::Color::black(), ui::ControlStateNormal);
    if (auto font = CRVNAppFonts::videoPlayerVisitAdvertiserButton())
        m_visitAdvertiserButton->titleLabel()->setFont(*font);
    m_visitAdvertiserButton->addTarget(
        [weakSelf](ui::Control&) {
            if (auto view = weakSelf.lock())
                view->visitAdvertiserButtonClicked();
        },
        ui::ControlEventTouchUpInside);
    // Two separate switches: the hidden flag follows ad mode, while alpha is faded by taps.
    // Starting at alpha 0 means an ad begins without the button in sight until the picture is
    // tapped.
    m_visitAdvertiserButton->setHidden(true);
    m_visitAdvertiserButton->setAlpha(0);

    // The web view belongs to a shared object and may be null, so its uses are guarded.
    m_wwView = Watchwith::sharedInstance().webView();
    m_castInfo = castLabelWithFont(CRVNAppFonts::videoPlayerCastInfo());
    m_castLabel = castLabelWithFont(CRVNAppFonts::videoPlayerCastLabel());

    // The order of adding is the stacking order, from back to front. The back button lies above
    // the message overlay, so an error message does not cover it, and the cast labels lie above
    // the web view.
    addSubview(m_videoPlayer);
    if (m_playerControls) {
        m_playerControls->setHidden(true);
        addSubview(m_playerControls);
    }
    m_adsFooter->setHidden(true);
    addSubview(m_adsFooter);
    addSubview(m_messageOverlay);
    addSubview(m_backButton);
    addSubview(m_indicatorView);
    addSubview(m_visitAdvertiserButton);
    if (m_wwView)
        addSubview(m_wwView);
    addSubview(m_castLabel);
    addSubview(m_castInfo);
    setupConstraints();
}

void CRVNVideoPlayer::setupConstraints()
{
    // This loop covers the views already added, so the method has to run after the last
    // addSubview; a view missed here would have its frame turned into constraints that compete
    // with the ones below.
    for (const auto& view : subviews())
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto self = shared_from_this();
    std::vector<std::shared_ptr<LayoutConstraint>> constraints;
    auto fill = [&](const std::shared_ptr<ui::View>& view) {
        for (auto attribute : { Attribute::Left, Attribute::Right, Attribute::Top, Attribute::Bottom })
            constraints.push_back(pin(view, attribute, self, attribute, 0));
    };
    fill(m_messageOverlay);
    fill(m_videoPlayer);
    if (m_playerControls)
        fill(m_playerControls);
    // Offsets run right and down, so insets from the right or bottom edge are negative: -20 on
    // Right leaves a 20-point margin.
    constraints.insert(constraints.end(),
        { pin(m_adsFooter, Attribute::Left, self, Attribute::Left, 0), pin(m_adsFooter, Attribute::Right, self, Attribute::Right, 0),
            pin(m_adsFooter, Attribute::Bottom, self, Attribute::Bottom, 0), fixed(m_adsFooter, Attribute::Height, 12),
            pin(m_backButton, Attribute::Left, self, Attribute::Left, 0), pin(m_backButton, Attribute::Top, self, Attribute::Top, 0),
            pin(m_indicatorView, Attribute::CenterX, self, Attribute::CenterX, 0),
            pin(m_indicatorView, Attribute::CenterY, self, Attribute::CenterY, 0),
            pin(m_visitAdvertiserButton, Attribute::Right, self, Attribute::Right, -20),
            pin(m_visitAdvertiserButton, Attribute::Top, self, Attribute::Top, 20), fixed(m_visitAdvertiserButton, Attribute::Width, 119),
            fixed(m_visitAdvertiserButton, Attribute::Height, 23), pin(m_castLabel, Attribute::CenterX, self, Attribute::CenterX, 0),
            pin(m_castInfo, Attribute::CenterX, self, Attribute::CenterX, 0),
            pin(m_castInfo, Attribute::Top, m_castLabel, Attribute::Bottom, 5) });
    // The receiver's name 40 points above the bottom, but above the row of the on-demand controls'
    // sign-in strip ("Unlock ... more episodes" and its button along the bottom), which reaches the
    // middle of a landscape phone and would cross it.
    auto castBottom = pin(m_castInfo, Attribute::Bottom, self, Attribute::Bottom, -40);
    // Below required priority, so this wish yields to the limit that follows. In a view 375 points
    // high the label's bottom would be at 335; if the sign-in strip began at 320, the limit of 320
    // less the spacing would win.
    castBottom->setPriority(ui::kLayoutPriorityDefaultHigh);
    constraints.push_back(castBottom);
    if (auto onDemand = std::dynamic_pointer_cast<CRVNVideoPlayerControlsVideoOnDemand>(m_playerControls)) {
        constraints.push_back(LayoutConstraint::constraintWithItem(m_castInfo, Attribute::Bottom, ui::LayoutRelation::LessThanOrEqual,
            onDemand->signInInfoContainer(), Attribute::Top, 1, -kCastInfoSpacingAboveSignIn));
    }
    if (m_wwView) {
        for (auto attribute : { Attribute::Left, Attribute::Right, Attribute::Top, Attribute::Bottom })
            constraints.push_back(pin(m_wwView, attribute, m_videoPlayer, attribute, 0));
    }
    addConstraints(constraints);
}

void CRVNVideoPlayer::setBackButtonTopInset(double top)
{
    // Only the top inset differs between ad mode and content mode; the other three are repeated
    // because the insets are set as a whole.
    m_backButton->setContentEdgeInsets({ top, 14, 5, 30 });
}

void CRVNVideoPlayer::loadAsset(const std::string& url, const std::string& videoId, long quality)
{
    // The stream URL comes from the video platform's reply.
    m_videoPlayer->loadStreamURL(url, quality);
    // startWatchwith hands this id to the overlay on the first play, so an asset should be loaded
    // before play() is called.
    m_mediaId = videoId;
}

// Transport

void CRVNVideoPlayer::play()
{
    // Either the receiver or the local engine gets the command, never both; the delegate is told
    // in both cases.
    if (ChromecastManager::sharedManager().appIsCasting())
        ChromecastManager::sharedManager().playVideoWhileCasting();
    else
        m_videoPlayer->play();
    // The delegate is told before the overlay starts. The first call reports true and starts the
    // overlay; later calls report false and leave it alone.
    const bool first = m_firstPlay;
    sendToDelegate(PlayerOperation::videoDidStartPlaying, [first](auto& d) { d.videoDidStartPlaying(first); });
    if (first)
        startWatchwith();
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
    // Stops the local engine even while casting, and sends the receiver and the delegate nothing.
    m_videoPlayer->stop();
    stopWatchwith();
}

void CRVNVideoPlayer::forcePauseWhenCasting()
{
    // Goes straight to the local engine, because pause() would pause the receiver while casting.
    // The delegate is not told, so it does not take this for a pause of the video.
    m_videoPlayer->pause();
}

bool CRVNVideoPlayer::isPlaying() const
{
    // Describes the local engine only; what a receiver is doing does not show here.
    return m_videoPlayer->isPlaying();
}

// Mid-roll points

void CRVNVideoPlayer::setScrubMiddlePoints(const std::shared_ptr<const std::vector<double>>& times, const CRVNVideoOnDemandResumeData* resumeData)
{
    // A null list leaves the stored points as they were, and is still passed on to the controls.
    if (times)
        CRVNAdMiddlePoint::placePoints(m_middlePoints, *times, resumeData);
    if (m_playerControls) {
        m_playerControls->setDuration(m_videoPlayer->duration());
        m_playerControls->updateScrubMiddlePoints(times);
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
    // A negative index means no point is due at this time. Index 0 is a valid point and is posted
    // like the others, with this view as sender so that observers can tell players apart.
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
    // A duration of 0 gives nothing to measure against, so the video does not count as ending.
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
    // Written as a negation so that NaN is refused along with zero and negative durations.
    if (!(duration > 0))
        return false;
    // The time left is compared with a window chosen by length, and a video of exactly
    // kShortVideoDuration gets the short one. At 95 of 100 seconds, 5 is tested against the
    // window. The test is strict: time left equal to the window is not yet ending, while a
    // position past the end is.
    return duration - currentTime < (duration <= kShortVideoDuration ? kShortVideoEndingWindow : kLongVideoEndingWindow);
}

void CRVNVideoPlayer::checkIfVideoWillEnd()
{
    if (m_playerType != CRVNVideoPlayerTypeVideoOnDemand)
        return;
    // Leaving the window, by seeking back for example, re-arms the notice, so reaching the end
    // again reports again. An ad that plays inside the window re-arms it too, since isVideoEnding
    // is false meanwhile.
    if (!isVideoEnding()) {
        m_wasEndingNotified = false;
        return;
    }
    if (m_wasEndingNotified)
        return;
    // Set before the delegate is asked, so the periodic updates that follow inside the same window
    // stop at the test above.
    m_wasEndingNotified = true;
    // Without a delegate that handles the ending nothing would follow it, so the controls are left
    // as they are.
    if (!delegateAnswers(PlayerOperation::videoWillEnd))
        return;
    if (m_playerControls && CRVNEnvironment::sharedEnvironment().featureManagement().isEndslateUnlocked())
        m_playerControls->hideControls();
    sendToDelegate(PlayerOperation::videoWillEnd, [](auto& d) { d.videoWillEnd(); });
}

// Passed on to the controls and the ad footer

void CRVNVideoPlayer::showRating(const std::optional<std::string>& rating)
{
    // Without controls these forwarding methods do nothing, and the values passed in are not kept
    // for later.
    if (m_playerControls)
        m_playerControls->showRating(rating);
}

void CRVNVideoPlayer::hideRating()
{
    if (m_playerControls)
        m_playerControls->hideRating();
}

void CRVNVideoPlayer::setUserIsAuthenticated()
{
    if (m_playerControls)
        m_playerControls->setUserIsAuthenticated();
}

void CRVNVideoPlayer::setUserIsNotAuthenticated()
{
    if (m_playerControls)
        m_playerControls->setUserIsNotAuthenticated();
}

void CRVNVideoPlayer::setControlsToPause()
{
    // Changes the controls' state only; this method and setControlsToPlay neither touch the engine
    // nor tell the delegate.
    if (m_playerControls)
        m_playerControls->pause();
}

void CRVNVideoPlayer::setControlsToPlay()
{
    if (m_playerControls)
        m_playerControls->play();
}

void CRVNVideoPlayer::lockControls(bool lock)
{
    if (m_playerControls)
        m_playerControls->setLockUI(lock);
}

void CRVNVideoPlayer::updateContentWithContent(std::shared_ptr<const QMContent> content)
{
    if (m_playerControls)
        m_playerControls->setCurrentContent(std::move(content));
}

void CRVNVideoPlayer::updateContentWithTitle(const std::string& title)
{
    if (m_playerControls)
        m_playerControls->updateContentWithTitle(title);
}

void CRVNVideoPlayer::updateContentWithTitle(const std::string& title, const std::string& description)
{
    if (m_playerControls)
        m_playerControls->updateContentWithTitle(title, description);
}

void CRVNVideoPlayer::updateContentWithSeries(const std::string& series, const std::string& episodeName, int episode, int season)
{
    if (m_playerControls)
        m_playerControls->updateContentWithSeries(series, episodeName, episode, season);
}

void CRVNVideoPlayer::updateAssetItem(std::shared_ptr<const CRVNVideoPlayerAssetItem> item)
{
    if (m_playerControls)
        m_playerControls->updateAssetItem(std::move(item));
}

void CRVNVideoPlayer::hideShareButton()
{
    const CRVNVideoPlayerControls* controls = m_playerControls.get();
    // An exact type match, so a class derived from the on-demand controls would be passed over.
    // The null test comes first because typeid throws on a dereferenced null pointer; after the
    // match the static cast is certain to fit.
    if (controls && typeid(*controls) == typeid(CRVNVideoPlayerControlsVideoOnDemand))
        static_cast<CRVNVideoPlayerControlsVideoOnDemand&>(*m_playerControls).hideShareButton();
}

void CRVNVideoPlayer::updateAdsBarAmountOfAds(long numberOfAds, long currentIndex, double remainingTimeInSeconds)
{
    // No null test is needed here, as loadContent creates the footer for every player type.
    m_adsFooter->updateAdsBar(numberOfAds, currentIndex, remainingTimeInSeconds);
}

void CRVNVideoPlayer::updateAdsBarAmountOfAds(long numberOfAds, long currentIndex)
{
    m_adsFooter->updateAdsBar(numberOfAds, currentIndex);
}

void CRVNVideoPlayer::updateAdsRemainingTimeInSeconds(double seconds)
{
    m_adsFooter->updateAdsRemainingTimeInSeconds(seconds);
}

void CRVNVideoPlayer::setCurrentAdIsClickable(bool clickable)
{
    // handleSingleTap reads this back: on an ad that is not clickable, a tap does not bring up the
    // advertiser button.
    m_adsFooter->setIsClickable(clickable);
}

// The interactive overlay

std::string CRVNVideoPlayer::overlayURL()
{
    // A page from the deployment settings takes precedence over the bundle's. The bundle needs
    // both entries, each a string, and joins them with "://"; otherwise the result is empty, which
    // startWatchwith takes as no overlay.
    if (const auto& page = CRVNDeploymentSettings::sharedSettings().overlayPageURL(); !page.empty())
        return page;
    const auto& info = fnd::Bundle::mainBundle().infoDictionary();
    const auto scheme = info.find("WatchwithApplicationProtocol");
    const auto address = info.find("WatchwithApplicationURL");
    if (scheme == info.end() || address == info.end() || !scheme->is_string() || !address->is_string())
        return {};
    return scheme->get<std::string>() + "://" + address->get<std::string>();
}

void CRVNVideoPlayer::startWatchwith()
{
    const std::string url = overlayURL();
    if (url.empty()) {
        fnd::logMessage("Interactive overlay: no page is configured; the overlay stays off");
        // The web view covers the picture, so it is taken out when there is nothing to show in it.
        // The pointer stays set, and later hidden-flag changes still reach the detached view.
        if (m_wwView)
            m_wwView->removeFromSuperview();
        return;
    }
    std::weak_ptr<CRVNVideoPlayer> weakSelf = std::static_pointer_cast<CRVNVideoPlayer>(shared_from_this());
    Watchwith::sharedInstance().startApplication(url, m_videoPlayer->player(), m_mediaId, [weakSelf](std::optional<fnd::Error> error) {
        auto view = weakSelf.lock();
        // The error can arrive late, and the shared web view may by then sit in another player. It
        // is removed only while this view is still its parent.
        if (error && view && view->m_wwView && view->m_wwView->superview().get() == view.get())
            view->m_wwView->removeFromSuperview();
    });
}

void CRVNVideoPlayer::stopWatchwith()
{
    Watchwith::sharedInstance().stopApplication();
}

// Ad mode and content mode

void CRVNVideoPlayer::showAdInfo()
{
    // Unhiding does not make the button visible yet: its alpha stays as the last fade left it.
    m_visitAdvertiserButton->setHidden(false);
    setBackButtonTopInset(kBackButtonAdTopInset);
    m_adsFooter->setHidden(false);
    if (m_playerControls)
        m_playerControls->setHidden(true);
    // A minimised player gets no back button here; videoWillMaximize shows it later if the footer
    // is still up.
    if (m_videoIsMaximized)
        showBackButton();
}

void CRVNVideoPlayer::hideAdInfo()
{
    m_visitAdvertiserButton->setHidden(true);
    setBackButtonTopInset(kBackButtonTopInset);
    m_adsFooter->setHidden(true);
    // A visible receiver name means casting is on, and then the back button stays.
    if (m_castInfo->isHidden())
        m_backButton->setHidden(true);
    if (m_playerControls)
        m_playerControls->setHidden(false);
}

void CRVNVideoPlayer::handleSingleTap()
{
    // Stands when the delegate does not answer. The block writes to this local by reference, so it
    // counts on sendToDelegate running it before returning. The answer holds back the controls
    // only; the back button is shown either way.
    bool canShow = true;
    sendToDelegate(PlayerOperation::canShowStatusBar, [&canShow](auto& d) { canShow = d.canShowStatusBar(); });
    if (canShow && m_playerControls)
        m_playerControls->showControls();
    showBackButton();
    // During a clickable ad, taps toggle the button: from alpha 0 a tap fades it in and starts its
    // timer, and the next one fades it out. Any alpha other than 0 counts as shown, so a tap
    // during a fade hides it.
    if (!m_visitAdvertiserButton->isHidden() && m_adsFooter->isClickable()) {
        if (m_visitAdvertiserButton->alpha() != 0)
            hideVisitAdvertiserButton();
        else
            showVisitAdvertiserButton();
    }
}

void CRVNVideoPlayer::showVisitAdvertiserButton()
{
    fadeVisitAdvertiserButton(1.0);
    // The old timer goes first; left running, it would hide the button before the new interval is
    // over.
    invalidateTimer();
    std::weak_ptr<CRVNVideoPlayer> weakSelf = std::static_pointer_cast<CRVNVideoPlayer>(shared_from_this());
    m_visitAdvertiserTimer = fnd::Timer::scheduledTimerWithTimeInterval(kVisitAdvertiserInterval, /*repeats=*/false, [weakSelf](fnd::Timer&) {
        if (auto view = weakSelf.lock())
            view->hideVisitAdvertiserButton();
    });
}

void CRVNVideoPlayer::hideVisitAdvertiserButton()
{
    fadeVisitAdvertiserButton(0);
    invalidateTimer();
}

void CRVNVideoPlayer::fadeVisitAdvertiserButton(double alpha)
{
    // Showing and hiding use the same property, duration and key, and differ only in the target
    // alpha, 1 or 0.
    auto fade = ui::BasicAnimation::animationWithProperty(ui::AnimationProperties::viewAlpha());
    fade->setToValue(ui::AnimationValue(alpha));
    fade->setDuration(kVisitAdvertiserFadeDuration);
    ui::AnimationEngine::shared().addAnimation(m_visitAdvertiserButton, fade, std::string(kVisitAdvertiserFadeKey));
}

void CRVNVideoPlayer::invalidateTimer()
{
    // With no timer this does nothing, and one that is no longer valid is simply dropped.
    if (m_visitAdvertiserTimer && m_visitAdvertiserTimer->isValid())
        m_visitAdvertiserTimer->invalidate();
    m_visitAdvertiserTimer.reset();
}

void CRVNVideoPlayer::visitAdvertiserButtonClicked()
{
    sendToDelegate(PlayerOperation::didVideoViewClicked, [](auto& d) { d.didVideoViewClicked(); });
}

// Layout modes

void CRVNVideoPlayer::setToFullScreenMode()
{
    m_isFullscreen = true;
    if (isLivePlayer())
        m_backButton->setHidden(true);
    if (m_playerControls)
        m_playerControls->setControlsToFullScreenMode();
}

void CRVNVideoPlayer::setToReduceScreenMode()
{
    m_isFullscreen = false;
    // On a phone with the stream paused, the back button keeps the state it had; tablets get it
    // back regardless.
    if (isLivePlayer() && (isIPadDevice() || m_videoPlayer->isPlaying()))
        m_backButton->setHidden(false);
    if (m_playerControls)
        m_playerControls->setControlsToReduceScreenMode();
}

void CRVNVideoPlayer::videoWillMaximize()
{
    // Kept for showAdInfo, which consults it when an ad starts later. An ad already running gets
    // its back button on the next line; in content mode the button waits for a tap or for
    // showControls.
    m_videoIsMaximized = true;
    if (!m_adsFooter->isHidden())
        showBackButton();
    m_adsFooter->setFooterToMaximizedState();
    if (m_wwView)
        m_wwView->setHidden(false);
}

void CRVNVideoPlayer::videoWillMinimze()
{
    m_videoIsMaximized = false;
    // Hidden even during an ad, since the minimised player offers no way back of its own.
    m_backButton->setHidden(true);
    if (m_wwView)
        m_wwView->setHidden(true);
    m_adsFooter->setFooterToMinimizedState();
    if (m_playerControls)
        m_playerControls->hideRating();
}

// Casting

void CRVNVideoPlayer::showCastInfoWithTitle(const std::string& receiverName)
{
    m_castLabel->setHidden(false);
    // Besides showing the name, this flag is what hideAdInfo reads to keep the back button while
    // casting.
    m_castInfo->setHidden(false);
    m_castLabel->setText(std::string(kCastingToText));
    m_castInfo->setText(receiverName);
    // Lays out at once, so the labels take their places with the new text rather than on a later
    // pass.
    layoutIfNeeded();
}

void CRVNVideoPlayer::hideCastInfo()
{
    m_castLabel->setHidden(true);
    m_castInfo->setHidden(true);
}

void CRVNVideoPlayer::hideButtonsForCasting()
{
    if (!m_playerControls)
        return;
    m_playerControls->hidePlayPauseButton();
    m_playerControls->hideScrubBar();
}

void CRVNVideoPlayer::showButtonsForCasting()
{
    if (m_playerControls) {
        m_playerControls->showPlayPauseButton();
        m_playerControls->showScrubBar();
    }
    showBackButton();
}

// Controls and back button

void CRVNVideoPlayer::updateVideoProgressWithPosition(double seconds)
{
    // Shows the caller's position without moving the engine; the next periodic update writes the
    // engine's own time over it.
    if (m_playerControls)
        m_playerControls->setCurrentTime(seconds);
}

void CRVNVideoPlayer::showErrorWithDescription(const std::string& description)
{
    // The indicator is stacked above the message overlay, so it is stopped before the message
    // comes up.
    stopLoading();
    m_messageOverlay->showWithDescription(description);
}

void CRVNVideoPlayer::showControls()
{
    if (m_playerControls)
        m_playerControls->showControls();
    showBackButton();
}

void CRVNVideoPlayer::hideControls()
{
    if (m_playerControls)
        m_playerControls->hideControls();
}

void CRVNVideoPlayer::showBackButton()
{
    // Hidden only for a live player in full screen. On-demand players, and those without controls,
    // get it in either layout.
    m_backButton->setHidden(isLivePlayer() && m_isFullscreen);
}

bool CRVNVideoPlayer::isLivePlayer() const
{
    const CRVNVideoPlayerControls* controls = m_playerControls.get();
    return controls && typeid(*controls) == typeid(CRVNVideoPlayerControlsLive);
}

// The engine view's delegate

void CRVNVideoPlayer::videoPeriodicUpdate()
{
    // The owner hears first, so anything it changes in the engine is already in effect when the
    // cues and the ending are checked in this update.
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
    startLoading();
    sendToDelegate(PlayerOperation::didStartBuffering, [](auto& d) { d.didStartBuffering(); });
}

void CRVNVideoPlayer::didStopBuffering()
{
    stopLoading();
    sendToDelegate(PlayerOperation::didStopBuffering, [](auto& d) { d.didStopBuffering(); });
}

// The controls' delegate

void CRVNVideoPlayer::pauseVideo()
{
    // Tracking belongs here and not in pause(), so that pauses made by code are not reported as
    // the user's.
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchVideoUserPauseEventWithTrackData(nullptr);
    // Set before pausing, so the flag already holds when the delegate receives videoDidPause.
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
    // beginScrub and endScrub bracket the progress calls; the flag covers the time between them
    // and the engine is told at both ends.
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
    // Asked first, because without a delegate to take up the sign-in the video would be paused for
    // nothing. The pause goes through pauseVideo and so counts, and is tracked, as the user's.
    if (!delegateAnswers(PlayerOperation::didClickSignInButton))
        return;
    pauseVideo();
    sendToDelegate(PlayerOperation::didClickSignInButton, [](auto& d) { d.didClickSignInButton(); });
}

void CRVNVideoPlayer::setClosedCaption(bool enabled)
{
    // The local engine gets the setting even while casting, so it already matches when playback
    // returns to the device.
    m_videoPlayer->enableClosedCaption(enabled);
    auto& cast = ChromecastManager::sharedManager();
    if (!cast.appIsCasting())
        return;
    if (enabled)
        cast.activateCastCaptions();
    else
        cast.deactivateCastCaptions();
}

// The flag is set both ways: a visible footer gives setHidden(false), which also brings back a
// button that was hidden before.
void CRVNVideoPlayer::didHideControls()
{
    // In content mode the back button goes with the controls; during an ad it stays.
    m_backButton->setHidden(m_adsFooter->isHidden());
}
