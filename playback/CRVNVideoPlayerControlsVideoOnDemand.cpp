/*
 * Builds the on-demand parts on top of the base controls and connects them in both directions.
 * Playback pushes time in through setDuration and setCurrentTime, which feed the time text and the
 * scrub bar. Taps and drags come back through handlers that do nothing while the UI is locked and
 * otherwise pass the action to the delegate. The scrub bar reports positions as fractions of the
 * duration, so the duration must be set before times are shown. The bar and the large scrub time
 * lie outside the container, so they stay visible when a drag fades the container out.
 */
#include "playback/CRVNVideoPlayerControlsVideoOnDemand.h"

#include "config/CRVNEnvironment.h"
#include "content/QMCollection.h"
#include "content/QMContent.h"
#include "content/QMShow.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/AnimationProperties.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/ViewAnimation.h"
#include "playback/CRVNPlayerLayout.h"
#include "playback/CRVNVideoPlayerAssetItem.h"
#include "signin/CRVNAuth.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/CRVNAppFonts.h"
#include "util/CRVNDeviceUtil.h"
#include "util/CRVNHelperFunctions.h"
#include "util/CRVNViewAdditions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

using crvn_player::pin;

using Attribute = ui::LayoutAttribute;
using ui::LayoutConstraint;
constexpr auto kEqual = ui::LayoutRelation::Equal;
using ControlsOperation = CRVNVideoPlayerControlsDelegate::Operation;

constexpr int64_t kPageEventClick = 2;
constexpr int64_t kVideoEventSeek = 19;

const gfx::Color kSignInTitleColor = gfx::Color::rgba(9 / 255.0, 183 / 255.0, 194 / 255.0, 1);

// A fixed size relates to no second view, so the other item is null with NotAnAttribute and the
// constant alone gives the points.
std::shared_ptr<LayoutConstraint> size(const std::shared_ptr<ui::View>& view, Attribute attribute, double points)
{
    return LayoutConstraint::constraintWithItem(view, attribute, kEqual, nullptr, Attribute::NotAnAttribute, 1, points);
}

// Whole seconds of a time, truncated toward zero; a time that is not a number, or beyond what the
// time text can hold, is 0 or clamped.
int32_t wholeSeconds(double seconds)
{
    if (!std::isfinite(seconds))
        return 0;
    // Clamping comes before the cast because converting a double outside the int32_t range is
    // undefined. So 59.9 gives 59, -0.5 gives 0 and 3e9 gives 2147483647.
    return static_cast<int32_t>(std::clamp(std::trunc(seconds), -2147483648.0, 2147483647.0));
}

std::optional<gfx::Font> bookFont(double size)
{
    return gfx::Font::fontWithName(CRVNAppFonts::kAvenirLTProBook, size);
}

} // namespace

// Works only once a shared_ptr owns the controls, since shared_from_this throws before that. This
// is why create() calls loadContent after construction and not from the constructor.
std::weak_ptr<CRVNVideoPlayerControlsVideoOnDemand> CRVNVideoPlayerControlsVideoOnDemand::weakSelf()
{
    return std::static_pointer_cast<CRVNVideoPlayerControlsVideoOnDemand>(shared_from_this());
}

// Construction

void CRVNVideoPlayerControlsVideoOnDemand::loadContent()
{
    CRVNVideoPlayerControls::loadContent();
    m_content = nullptr;
    // The controls own the buttons and the buttons own their tap closures, so a strong pointer in
    // a closure would form a cycle and the controls would never be freed.
    const auto weak = weakSelf();
    const bool tablet = isIPadDevice();

    m_pauseImage = gfx::Image::imageNamed(tablet ? "pause-big-tablet" : "pause-big");
    m_playImage = gfx::Image::imageNamed(tablet ? "play-big-tablet" : "play-big");
    m_pausePlayButton = ui::Button::buttonWithType(ui::ButtonType::Custom);
    m_pausePlayButton->setAccessibilityIdentifier("player-play-pause");
    // The button starts as "pause", matching videoIsPaused() being false at first. Its image is
    // also the state that pausePlayButtonTapHandler reads.
    m_pausePlayButton->setImage(m_pauseImage, ui::ControlStateNormal);
    m_pausePlayButton->addTarget([weak](ui::Control&) {
        if (auto self = weak.lock())
            self->pausePlayButtonTapHandler();
    },
        ui::ControlEventTouchUpInside);

    m_exploreButton = ui::Button::buttonWithType(ui::ButtonType::Custom);
    m_exploreButton->setAccessibilityIdentifier("player-explore");
    m_exploreButton->setImage(gfx::Image::imageNamed("ui-icon-end-slate"), ui::ControlStateNormal);
    // Decided once, when the controls are made. The row's constraints run through this button
    // whether it is hidden or not, so the caption and cast buttons stay positioned relative to it.
    m_exploreButton->setHidden(!CRVNEnvironment::sharedEnvironment().featureManagement().isEndslateUnlocked());
    m_exploreButton->addTarget([weak](ui::Control&) {
        if (auto self = weak.lock())
            self->onExploreButtonClicked();
    },
        ui::ControlEventTouchUpInside);
    m_exploreButton->setContentEdgeInsets({ 35, 4, 0, 18 });

    m_shareButton = ui::Button::buttonWithType(ui::ButtonType::Custom);
    m_shareButton->setAccessibilityIdentifier("player-share");
    m_shareButton->setImage(gfx::Image::imageNamed("Show-HeroSharing"), ui::ControlStateNormal);
    // This closure is attached to the share button alone, so the control it receives can be cast
    // to ui::Button. The delegate is handed the button itself.
    m_shareButton->addTarget([weak](ui::Control& control) {
        if (auto self = weak.lock())
            self->onShareButtonClicked(static_cast<ui::Button&>(control));
    },
        ui::ControlEventTouchUpInside);
    m_shareButton->setContentEdgeInsets({ 30, 4, 0, 14 });

    // The top row is pinned with no gaps between its buttons or to the container's top and right
    // edges, so these insets provide the spacing around the icons.
    closeCaptionButton()->setContentEdgeInsets({ 35, 4, 0, 18 });
    castButton()->setContentEdgeInsets({ 35, 4, 0, 18 });

    m_signInInfoContainer = ui::View::create();
    // Invisible until setUserIsNotAuthenticated fades it in. Its message is filled separately by
    // setCurrentContent, so the two calls may come in either order.
    m_signInInfoContainer->setAlpha(0);

    m_signInButton = ui::Button::buttonWithType(ui::ButtonType::Custom);
    m_signInButton->setAccessibilityIdentifier("player-sign-in");
    m_signInButton->setBackgroundImage(gfx::Image::imageNamed("ShowFeed-Button"), ui::ControlStateNormal);
    m_signInButton->setTitle("Sign In", ui::ControlStateNormal);
    if (auto font = bookFont(12))
        m_signInButton->titleLabel()->setFont(*font);
    m_signInButton->setTitleColor(kSignInTitleColor, ui::ControlStateNormal);
    setupDropShadow(m_signInButton->titleLabel()->layer());
    m_signInButton->addTarget([weak](ui::Control&) {
        if (auto self = weak.lock())
            self->signInButtonClicked();
    },
        ui::ControlEventTouchUpInside);

    m_signInMessage = ui::Label::create();
    m_signInMessage->setText("");
    if (auto font = bookFont(12))
        m_signInMessage->setFont(*font);
    m_signInMessage->setTextColor(gfx::Color::whiteColor());
    setupDropShadow(m_signInMessage->layer());
    m_signInInfoContainer->addSubview(m_signInButton);
    m_signInInfoContainer->addSubview(m_signInMessage);

    m_timestamp = ui::Label::create();
    m_timestamp->setTextColor(gfx::Color::whiteColor());
    if (auto font = CRVNAppFonts::videoOnDemandPlayerTimeStamp())
        m_timestamp->setFont(*font);

    m_scrubView = CRVNVideoPlayerScrub::create();
    m_scrubView->setAccessibilityIdentifier("scrub-bar");
    // The controls are the bar's delegate: a drag arrives as scrubBegin, then scrubChanged for
    // each move, then scrubEnded.
    m_scrubView->setDelegate(std::static_pointer_cast<CRVNVideoPlayerScrubDelegate>(weak.lock()));

    m_scrubTimestamp = ui::Label::create();
    m_scrubTimestamp->setTextColor(gfx::Color::whiteColor());
    if (auto font = bookFont(70))
        m_scrubTimestamp->setFont(*font);
    m_scrubTimestamp->setAlpha(0);

    m_providerWatermark = CRVNProviderWatermarkView::create();
    m_providerWatermark->setAlignment(CRVNProviderWatermarkAlignmentFill);
    m_providerWatermark->setAlpha(0.8);

    const auto& container = controlsContainer();
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> { m_shareButton, m_exploreButton, m_pausePlayButton,
             m_timestamp, m_providerWatermark, closeCaptionButton(), m_signInInfoContainer })
        container->addSubview(view);
    // These two go into the controls themselves and not the container, because
    // scrubControlShowAnim fades the container to 0 during a drag while the bar and the time must
    // remain visible.
    addSubview(m_scrubView);
    addSubview(m_scrubTimestamp);
}

void CRVNVideoPlayerControlsVideoOnDemand::setupConstraints()
{
    CRVNVideoPlayerControls::setupConstraints();
    const auto self = shared_from_this();
    const auto& container = controlsContainer();
    const std::shared_ptr<ui::View> cast = castButton();
    const std::shared_ptr<ui::View> caption = closeCaptionButton();
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> { m_pausePlayButton, m_timestamp, m_scrubView, m_scrubTimestamp,
             cast, caption, m_exploreButton, m_shareButton, m_providerWatermark, m_signInInfoContainer, m_signInButton, m_signInMessage })
        view->setTranslatesAutoresizingMaskIntoConstraints(false);

    container->addConstraints({
        pin(m_pausePlayButton, Attribute::CenterX, container, Attribute::CenterX, 0),
        pin(m_pausePlayButton, Attribute::CenterY, container, Attribute::CenterY, 0),
        pin(m_timestamp, Attribute::Left, container, Attribute::Left, 23),
        pin(m_timestamp, Attribute::Bottom, container, Attribute::Bottom, -25),
    });

    // The bar hangs just below the view until the controls show.
    m_scrubBottomConstraint = pin(m_scrubView, Attribute::Bottom, self, Attribute::Bottom, kScrubHeight);
    addConstraints({
        pin(m_scrubView, Attribute::Left, self, Attribute::Left, 0),
        pin(m_scrubView, Attribute::Right, self, Attribute::Right, 0),
        size(m_scrubView, Attribute::Height, kScrubHeight),
        m_scrubBottomConstraint,
        pin(m_scrubTimestamp, Attribute::CenterX, self, Attribute::CenterX, 0),
        pin(m_scrubTimestamp, Attribute::CenterY, self, Attribute::CenterY, 0),
    });

    // Cast, captions, explore, share: side by side along the top, the share button in the corner.
    container->addConstraints({
        pin(cast, Attribute::Top, container, Attribute::Top, 0),
        pin(caption, Attribute::Top, container, Attribute::Top, 0),
        pin(m_exploreButton, Attribute::Top, container, Attribute::Top, 0),
        pin(m_shareButton, Attribute::Top, container, Attribute::Top, 0),
        pin(cast, Attribute::Right, caption, Attribute::Left, 0),
        pin(caption, Attribute::Right, m_exploreButton, Attribute::Left, 0),
        pin(m_exploreButton, Attribute::Right, m_shareButton, Attribute::Left, 0),
        pin(m_shareButton, Attribute::Right, container, Attribute::Right, 0),
    });

    // The provider logo and the sign-in strip share the bottom-right corner. The strip was added
    // later and lies on top, and the two authentication hooks set its alpha to 0 or 1.
    container->addConstraints({
        size(m_providerWatermark, Attribute::Width, 60),
        size(m_providerWatermark, Attribute::Height, 20),
        pin(m_providerWatermark, Attribute::Right, container, Attribute::Right, -15),
        pin(m_providerWatermark, Attribute::Bottom, container, Attribute::Bottom, -22),
        pin(m_signInInfoContainer, Attribute::Right, container, Attribute::Right, -16),
        pin(m_signInInfoContainer, Attribute::Bottom, container, Attribute::Bottom, -24),
    });

    const LayoutConstraint::ViewMap views { { "message", m_signInMessage }, { "button", m_signInButton } };
    // The strip is pinned only at its right and bottom, so its content sets its size and it grows
    // to the left: a message 150 points wide makes it 150 + 10 + 60 = 220 points wide and 35 high.
    m_signInInfoContainer->addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|[message]-10-[button(60)]|", 0, {}, views));
    m_signInInfoContainer->addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:|[button(35)]|", 0, {}, views));
    m_signInInfoContainer->addConstraint(pin(m_signInMessage, Attribute::CenterY, m_signInButton, Attribute::CenterY, 0));
}

// Play and pause

void CRVNVideoPlayerControlsVideoOnDemand::pausePlayButtonTapHandler()
{
    if (lockUI())
        return;
    // The image decides what a tap does: the pause image means the video is playing. Code that
    // changes the button must therefore use the stored m_pauseImage and m_playImage, or this
    // comparison fails and the tap is taken as "play".
    if (m_pausePlayButton->imageForState(ui::ControlStateNormal) == m_pauseImage)
        pauseVideo();
    else
        playVideo();
}

// Does not check the lock itself; the tap handlers do so before calling it. Stopping the auto-hide
// timer keeps the controls up while the video is paused.
void CRVNVideoPlayerControlsVideoOnDemand::pauseVideo()
{
    m_pausePlayButton->setImage(m_playImage, ui::ControlStateNormal);
    if (timer())
        timer()->invalidate();
    // The flag changes only if the delegate answers the operation, and only after its call
    // returns, so during that call videoIsPaused() still gives the old state.
    if (sendToDelegate(ControlsOperation::pauseVideo, [](auto& delegate) { delegate.pauseVideo(); }))
        setVideoIsPaused(true);
}

void CRVNVideoPlayerControlsVideoOnDemand::playVideo()
{
    m_pausePlayButton->setImage(m_pauseImage, ui::ControlStateNormal);
    // Playing restarts the auto-hide countdown that pauseVideo stopped, except while casting, when
    // the controls stay up.
    if (!isCasting())
        startTimer();
    if (sendToDelegate(ControlsOperation::playVideo, [](auto& delegate) { delegate.playVideo(); }))
        setVideoIsPaused(false);
}

// Time and scrub bar

void CRVNVideoPlayerControlsVideoOnDemand::setDuration(double seconds)
{
    // Only the stored value and the bar change here. The time text shows the new duration at the
    // next setCurrentTime.
    CRVNVideoPlayerControls::setDuration(seconds);
    m_scrubView->setDuration(static_cast<float>(seconds));
}

void CRVNVideoPlayerControlsVideoOnDemand::setCurrentTime(double seconds)
{
    CRVNVideoPlayerControls::setCurrentTime(seconds);
    // Both halves are cut to whole seconds, so 75.9 s of 1500.5 s is formatted from 75 and 1500.
    m_timestamp->setText(timeStringFromSeconds(wholeSeconds(seconds)) + " / " + timeStringFromSeconds(wholeSeconds(duration())));
    // Without a duration there is no fraction to show: the bar stays at its start.
    const double fraction = duration() > 0 ? seconds / duration() : 0;
    // The finite check turns a time that is not a number, or is infinite, into 0. At 75 s of 1500
    // s the bar gets 0.05; a time past the duration gives a fraction above 1, which is passed on
    // unchanged.
    m_scrubView->setProgress(std::isfinite(fraction) ? static_cast<float>(fraction) : 0.0f);
}

void CRVNVideoPlayerControlsVideoOnDemand::updateScrubMiddlePoints(const std::shared_ptr<const std::vector<double>>& middlePoints)
{
    m_scrubView->setMiddlePoints(middlePoints);
}

void CRVNVideoPlayerControlsVideoOnDemand::setLockUI(bool lockUI)
{
    CRVNVideoPlayerControls::setLockUI(lockUI);
    // The bar keeps its own copy of the lock while the handlers here read lockUI(), so both must
    // change together.
    m_scrubView->setLockUI(lockUI);
}

// Animates the constant of the bottom constraint that setupConstraints stored, so that must have
// run first. A bottom of 0 rests the bar on the view's lower edge, and kScrubHeight puts it one
// bar height below. Showing and hiding use the same key, so the later slide replaces the one still
// running and they never pull against each other.
void CRVNVideoPlayerControlsVideoOnDemand::slideScrubBar(double bottom)
{
    auto slide = ui::BasicAnimation::animationWithProperty(ui::AnimationProperties::layoutConstraintConstant());
    slide->setToValue(ui::AnimationValue(bottom));
    ui::AnimationEngine::shared().addAnimation(m_scrubBottomConstraint, slide, std::string(kScrubSlideInAnimationKey));
}

void CRVNVideoPlayerControlsVideoOnDemand::showControls()
{
    CRVNVideoPlayerControls::showControls();
    // The base fades only the container and the mask. The bar belongs to neither, so it needs its
    // own slide here and in hideControls.
    slideScrubBar(0);
}

void CRVNVideoPlayerControlsVideoOnDemand::hideControls()
{
    CRVNVideoPlayerControls::hideControls();
    slideScrubBar(kScrubHeight);
}

void CRVNVideoPlayerControlsVideoOnDemand::setControlsToFullScreenMode()
{
    CRVNVideoPlayerControls::setControlsToFullScreenMode();
    // Asked for after the base has switched the layout, so that the bar is drawn again for the new
    // mode. The reduced mode does the same.
    m_scrubView->setNeedsDisplay();
}

void CRVNVideoPlayerControlsVideoOnDemand::setControlsToReduceScreenMode()
{
    CRVNVideoPlayerControls::setControlsToReduceScreenMode();
    m_scrubView->setNeedsDisplay();
}

// Scrubbing

void CRVNVideoPlayerControlsVideoOnDemand::showScrubTime(double fraction)
{
    // A quarter of a 1500 s video shows the time for 375 s. With no duration set, every fraction
    // shows the time for 0.
    m_scrubTimestamp->setText(timeStringFromSeconds(wholeSeconds(duration() * fraction)));
}

// Starts a drag: the delegate hears of it first, then the bar jumps to the touched point and the
// large time replaces the buttons. The stored currentTime() is left alone. The auto-hide timer is
// stopped so that the controls cannot disappear under the finger.
void CRVNVideoPlayerControlsVideoOnDemand::scrubBegin(double fraction)
{
    if (lockUI())
        return;
    sendToDelegate(ControlsOperation::beginScrub, [](auto& delegate) { delegate.beginScrub(); });
    m_scrubView->setProgress(static_cast<float>(fraction));
    showScrubTime(fraction);
    scrubControlShowAnim();
    invalidateTimer();
}

void CRVNVideoPlayerControlsVideoOnDemand::scrubChanged(double fraction)
{
    if (lockUI())
        return;
    // Stopped again on each move, because showControls or playVideo may have started the timer
    // since the drag began.
    invalidateTimer();
    sendToDelegate(ControlsOperation::scrubWithProgress, [fraction](auto& delegate) { delegate.scrubWithProgress(fraction); });
    showScrubTime(fraction);
}

// The fraction is used only for the telemetry event. endScrub carries no position, so the delegate
// must rely on the last scrubWithProgress it received.
void CRVNVideoPlayerControlsVideoOnDemand::scrubEnded(double fraction)
{
    if (lockUI())
        return;
    auto delegate = this->delegate();
    if (delegate && delegate->answers(ControlsOperation::endScrub)) {
        nlohmann::json seek;
        // An item without an id or access level leaves that key out of the event, and with no item
        // both are left out.
        if (const auto& item = assetItem()) {
            if (item->item_id())
                seek["video_id"] = *item->item_id();
            if (item->accessLevel())
                seek["access_level"] = *item->accessLevel();
        }
        // The position dragged to, in whole seconds: 0.5 of 1501 s gives 750.
        seek["video_position"] = wholeSeconds(duration() * fraction);
        seek["live"] = 0;
        QMTelemetryTracker::sharedManager().trackVideoEventWithCode(kVideoEventSeek, seek);
        delegate->endScrub();
    }
    scrubControlHideAnim();
    // The buttons are coming back into view, so the auto-hide countdown that the drag stopped
    // begins afresh, unless casting keeps the controls up.
    if (!isCasting())
        startTimer();
}

// Cross-fades from the buttons to the large time. The container's fade uses the base class's key,
// so it takes the place of a show or hide fade still running. The mask is not touched and keeps
// dimming the video.
void CRVNVideoPlayerControlsVideoOnDemand::scrubControlShowAnim()
{
    removeScrubAnimationIfNeeded();
    fadeView(m_scrubTimestamp, 1.0, kScrubFadeDuration, kScrubTimestampAnimationKey);
    fadeView(controlsContainer(), 0, kScrubFadeDuration, kPlayerControlsFadeAnimationKey);
}

void CRVNVideoPlayerControlsVideoOnDemand::scrubControlHideAnim()
{
    removeScrubAnimationIfNeeded();
    fadeView(m_scrubTimestamp, 0, kScrubFadeDuration, kScrubTimestampAnimationKey);
    // Always brings the container back to full alpha, whatever it was when the drag began.
    fadeView(controlsContainer(), 1.0, kScrubFadeDuration, kPlayerControlsFadeAnimationKey);
}

// Clears both fades before new ones start, so that neither view is driven by an old target. A hide
// fade cut short here did not run to its end, so the delegate hears no didHideControls for it.
void CRVNVideoPlayerControlsVideoOnDemand::removeScrubAnimationIfNeeded()
{
    auto& engine = ui::AnimationEngine::shared();
    engine.removeAnimation(controlsContainer().get(), kPlayerControlsFadeAnimationKey);
    engine.removeAnimation(m_scrubTimestamp.get(), kScrubTimestampAnimationKey);
}

// Share, explore and sign-in

void CRVNVideoPlayerControlsVideoOnDemand::onShareButtonClicked(ui::Button& button)
{
    if (lockUI())
        return;
    // Pauses before the delegate is called, so that the video is not running on when sharing
    // begins. A video already paused is left alone, which spares the delegate a second pauseVideo.
    if (!videoIsPaused())
        pauseVideo();
    // The click is tracked only when the delegate answered the operation, and after it has handled
    // it.
    if (sendToDelegate(ControlsOperation::didClickShareButton, [&button](auto& delegate) { delegate.didClickShareButton(button); }))
        QMTelemetryTracker::sharedManager().trackPageEventWithCode(kPageEventClick, clickDictionaryWithTitle("share"));
}

void CRVNVideoPlayerControlsVideoOnDemand::onExploreButtonClicked()
{
    if (lockUI())
        return;
    // The controls begin to hide before the delegate is told, so its handler runs with the fade
    // and the slide already started.
    hideControls();
    sendToDelegate(ControlsOperation::didClickExploreButton, [](auto& delegate) { delegate.didClickExploreButton(); });
}

void CRVNVideoPlayerControlsVideoOnDemand::signInButtonClicked()
{
    if (lockUI())
        return;
    sendToDelegate(ControlsOperation::didClickSignInButton, [](auto& delegate) { delegate.didClickSignInButton(); });
}

// Sign-in strip and provider logo

void CRVNVideoPlayerControlsVideoOnDemand::setUserIsAuthenticated()
{
    const auto weak = weakSelf();
    auto& auth = CRVNAuth::sharedAuth();
    // The provider may be delivered after the controls are gone, hence the weak pointer. Until
    // then the logo and the strip keep their present look. The distributor is read when the answer
    // arrives, not when the question is asked.
    auth.getSelectedProviderUsingBlock([weak, &auth](const std::optional<std::string>& providerId, const std::optional<std::string>&) {
        auto self = weak.lock();
        if (!self)
            return;
        self->m_providerWatermark->setWaterMarkWithProviderId(providerId, auth.cableProviderDistributor());
        self->m_signInInfoContainer->setAlpha(0);
    });
}

void CRVNVideoPlayerControlsVideoOnDemand::setUserIsNotAuthenticated()
{
    m_providerWatermark->setWaterMarkWithProviderId(std::string(), nullptr);
    // The animation block captures the strip itself and not the controls, so it holds just the one
    // view it changes.
    const auto strip = m_signInInfoContainer;
    ui::ViewAnimation::animateWithDuration(kSignInStripFadeDuration, [strip] { strip->setAlpha(1.0); });
}

// Picks the sign-in text by content type, from the specific to the general. Null content counts as
// Other and gets the general text.
std::string CRVNVideoPlayerControlsVideoOnDemand::unlockMessageFor(const QMContent* content)
{
    const auto type = content ? content->contentType() : QMContentType::Other;
    if (type == QMContentType::Show) {
        const auto* show = dynamic_cast<const QMShow*>(content);
        const int32_t locked = show ? show->lockedEpisodes() : 0;
        // Also covers a failed cast: a null show counts as 0 locked episodes and returns here, so
        // the name is never read through a null pointer below. One locked episode gives "1 more
        // episode", five give "5 more episodes".
        if (locked <= 0)
            return "Unlock more shows from Quillmere";
        if (locked == 1)
            return "Unlock 1 more episode of " + show->name();
        return "Unlock " + std::to_string(locked) + " more episodes of " + show->name();
    }
    if (type == QMContentType::Movie)
        return "Unlock more movies from Quillmere";
    if (type == QMContentType::Collection) {
        // Only a collection marked as movies gets the movie text; other collections fall through
        // to the general one.
        if (auto collection = dynamic_cast<const QMCollection*>(content); collection && collection->is_movies_collection())
            return "Unlock more movies from Quillmere";
    }
    return "Unlock more content from Quillmere";
}

void CRVNVideoPlayerControlsVideoOnDemand::setCurrentContent(std::shared_ptr<const QMContent> content)
{
    m_content = std::move(content);
    // Reads the member because the parameter is empty after the move. The text is set even while
    // the strip is invisible, so it is ready when the strip fades in.
    m_signInMessage->setText(unlockMessageFor(m_content.get()));
    // The message's width determines the strip's width, so a new text needs a new layout pass.
    controlsContainer()->setNeedsLayout();
}
