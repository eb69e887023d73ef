/*
 * Draws the layer of controls over the video: a dark mask, a container with buttons and titles,
 * and a rating badge that fades on its own. Taps are passed to the delegate or turned into fades,
 * and a one-shot timer hides the controls again unless a cast session is running. loadContent has
 * to come first, since the other methods use its views without checking them. Titles come in a
 * one-line or a two-line form, each removing the other, and show only in full screen. The presence
 * of m_assetItem separates on-demand from live video in the telemetry.
 */
#include "playback/CRVNVideoPlayerControls.h"

#include "app/CRVNStatusBarHandler.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/AnimationProperties.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "playback/CRVNPlayerLayout.h"
#include "player_screens/ChromecastManager.h"
#include "playback/CRVNVideoPlayerAssetItem.h"
#include "playback/Watchwith.h"
#include "tracking/QMOmnitureTracker.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/CRVNAppFonts.h"
#include "util/CRVNDeviceUtil.h"
#include "util/CRVNHelperFunctions.h"
#include "util/CRVNLabelAdditions.h"
#include "util/CRVNTextCase.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using crvn_player::lowercased;
using crvn_player::pin;
using crvn_player::wholeSeconds;

using Attribute = ui::LayoutAttribute;
using ui::LayoutConstraint;
constexpr auto kEqual = ui::LayoutRelation::Equal;

// Telemetry codes of the caption button.
constexpr int64_t kPageEventClick = 2;
constexpr int64_t kVideoEventClosedCaptionOn = 15;
constexpr int64_t kVideoEventClosedCaptionOff = 16;

// The phone image, or its "-tablet" variant on tablets.
std::shared_ptr<gfx::Image> deviceImageNamed(const std::string& name)
{
    return gfx::Image::imageNamed(isIPadDevice() ? name + "-tablet" : name);
}

} // namespace

// The timer callbacks hold the view weakly, so the timers do not keep it alive and this destructor
// can run while one is pending. Cancelling them here stops them from running on without a view.
CRVNVideoPlayerControls::~CRVNVideoPlayerControls()
{
    if (m_timer)
        m_timer->invalidate();
    if (m_ratingTimer)
        m_ratingTimer->invalidate();
}

bool CRVNVideoPlayerControls::isCasting()
{
    return ChromecastManager::sharedManager().appIsCasting();
}

// Construction

void CRVNVideoPlayerControls::loadContent()
{
    // shared_from_this needs a shared pointer that already owns the view, so this method cannot be
    // called from a constructor. The callbacks below keep only the weak form, because the view
    // owns the buttons and recognizers that hold them.
    std::weak_ptr<CRVNVideoPlayerControls> weak = std::static_pointer_cast<CRVNVideoPlayerControls>(shared_from_this());
    const bool tablet = isIPadDevice();

    m_controlsContainer = ui::View::create();
    // Starts invisible, as does the mask; showControls fades both in.
    m_controlsContainer->setAlpha(0);
    m_controlsContainer->setAccessibilityIdentifier("player-controls");
    m_controlsContainer->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = weak.lock())
            self->didControlsContainerClicked();
    }));

    m_controlsMask = ui::View::create();
    m_controlsMask->setBackgroundColor(gfx::Color::black());
    m_controlsMask->setAlpha(0);

    m_closeCaptionButton = ui::Button::buttonWithType(ui::ButtonType::Custom);
    m_closeCaptionButton->setAccessibilityIdentifier("player-closed-caption");
    // Reads m_isClosedCaptioning and needs the button to exist, so it follows the creation. This
    // button and the full-screen button get no parent here, unlike the cast button.
    setCloseCaptionButtonImage();
    m_closeCaptionButton->setContentEdgeInsets({ 14, 14, 22, 14 });
    // A recognizer, not a button action: the recognizer fires on the tap alone.
    m_closeCaptionButton->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = weak.lock())
            self->didClosedCaptionClicked();
    }));

    m_fullScreenButton = ui::Button::buttonWithType(ui::ButtonType::Custom);
    m_fullScreenButton->setAccessibilityIdentifier("player-full-screen");
    m_fullScreenButton->addTarget(
        [weak](ui::Control&) {
            if (auto self = weak.lock())
                self->didClickScreenButton();
        },
        ui::ControlEventTouchUpInside);
    m_fullScreenButton->setImage(gfx::Image::imageNamed(tablet ? "fullscreen-tablet" : "fullscreen"), ui::ControlStateNormal);
    m_fullScreenButton->setContentEdgeInsets({ 14, 14, 22, 20 });

    m_castButton = ChromecastManager::customCastButton();
    m_castButton->setTintColor(gfx::Color::whiteColor());
    m_castButton->setAccessibilityIdentifier("player-cast");
    m_controlsContainer->addSubview(m_castButton);

    m_videoRating = ui::Label::create();
    m_videoRating->setNumberOfLines(1);
    // Together with the single line and the width fitting, this lets a long rating shrink instead
    // of being cut: the 40 point font may go down to 2 points.
    m_videoRating->setMinimumScaleFactor(0.05);
    m_videoRating->setAdjustsFontSizeToFitWidth(true);
    m_videoRating->setTextColor(gfx::Color::whiteColor());
    m_videoRating->setTextAlignment(gfx::TextAlignment::Center);
    m_videoRating->setText("TV-PG");
    if (auto font = gfx::Font::fontWithName(CRVNAppFonts::kAvenirLTProBlack, 40))
        m_videoRating->setFont(*font);
    m_videoRating->setAlpha(0);
    m_videoRating->setAccessibilityIdentifier("player-rating");

    // Later subviews lie on top, so the mask darkens the video but not the controls. The rating is
    // a sibling of the container and not its child, so it can show while the container is faded
    // out.
    addSubview(m_controlsMask);
    addSubview(m_controlsContainer);
    addSubview(m_videoRating);
    addBackButtonIfNeeded();
}

void CRVNVideoPlayerControls::addBackButtonIfNeeded()
{
    // Tablets get no back button, so m_backButton stays null there and any use of it needs a
    // check.
    if (isIPadDevice())
        return;
    std::weak_ptr<CRVNVideoPlayerControls> weak = std::static_pointer_cast<CRVNVideoPlayerControls>(shared_from_this());
    m_backButton = ui::Button::buttonWithType(ui::ButtonType::Custom);
    m_backButton->setAccessibilityIdentifier("player-back");
    m_backButton->setImage(gfx::Image::imageNamed("Show-BackButton"), ui::ControlStateNormal);
    m_backButton->setContentEdgeInsets({ 30, 14, 5, 30 });
    m_backButton->addTarget(
        [weak](ui::Control&) {
            if (auto self = weak.lock())
                self->didBackButtonClicked();
        },
        ui::ControlEventTouchUpInside);
    // Without this, constraints derived from the view's frame would clash with the ones added
    // below.
    m_backButton->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_controlsContainer->addSubview(m_backButton);
    m_controlsContainer->addConstraints({ pin(m_backButton, Attribute::Left, m_controlsContainer, Attribute::Left, 0),
        pin(m_backButton, Attribute::Top, m_controlsContainer, Attribute::Top, 0) });
}

// Needs the views made by loadContent, already added to this view: a constraint can only join
// views that share an ancestor. The mask and the container fill the whole view.
void CRVNVideoPlayerControls::setupConstraints()
{
    const auto self = shared_from_this();
    for (const auto& view : { m_controlsMask, m_controlsContainer }) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        for (auto attribute : { Attribute::Top, Attribute::Bottom, Attribute::Left, Attribute::Right })
            addConstraint(pin(view, attribute, self, attribute, 0));
    }
    m_videoRating->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The badge is sized from the container's height: at a height of 400 it is 0.15 * 400 + 1 = 61
    // high and 1.5 * 61 + 1 = 92.5 wide.
    addConstraints({ pin(m_videoRating, Attribute::Right, m_controlsContainer, Attribute::Right, -10),
        pin(m_videoRating, Attribute::Top, m_controlsContainer, Attribute::Top, 50),
        pin(m_videoRating, Attribute::Height, m_controlsContainer, Attribute::Height, 1, 0.15),
        pin(m_videoRating, Attribute::Width, m_videoRating, Attribute::Height, 1, 1.5) });
}

// Each view goes to the left of the one added before it, so the order of the calls runs from right
// to left on screen. The view must be in the container before its constraints are.
void CRVNVideoPlayerControls::addBottomRightView(const std::shared_ptr<ui::View>& view, int margin)
{
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_controlsContainer->addSubview(view);
    m_controlsContainer->addConstraint(pin(view, Attribute::Bottom, m_controlsContainer, Attribute::Bottom, 0));
    // Held weakly: if the last view no longer exists, the new one starts again from the
    // container's right edge.
    if (auto last = m_lastAddedViewBottomRight.lock()) {
        m_controlsContainer->addConstraint(pin(view, Attribute::Right, last, Attribute::Left, -margin));
        m_controlsContainer->addConstraint(pin(last, Attribute::Right, m_controlsContainer, Attribute::Right, 0));
    } else {
        m_controlsContainer->addConstraint(pin(view, Attribute::Right, m_controlsContainer, Attribute::Right, -margin));
    }
    m_lastAddedViewBottomRight = view;
}

// Showing and hiding

void CRVNVideoPlayerControls::fadeView(const std::shared_ptr<ui::View>& view, double alpha, double duration, std::string_view key,
    std::function<void(bool finished)> completion)
{
    auto fade = ui::BasicAnimation::animationWithProperty(ui::AnimationProperties::viewAlpha());
    fade->setToValue(ui::AnimationValue(alpha));
    fade->setDuration(duration);
    // Wrapped only when there is something to call, since calling an empty std::function throws.
    if (completion)
        fade->setCompletionBlock([completion = std::move(completion)](ui::Animation&, bool finished) { completion(finished); });
    // Showing and hiding a view use the same key, so a new fade takes the place of the one still
    // running and the two do not pull the alpha in opposite directions.
    ui::AnimationEngine::shared().addAnimation(view, fade, std::string(key));
}

void CRVNVideoPlayerControls::showControls()
{
    fadeView(m_controlsMask, kMaskShownAlpha, kFadeDuration, kShowControlsMaskAnimationKey);
    fadeView(m_controlsContainer, 1.0, kFadeDuration, kPlayerControlsFadeAnimationKey);
    startTimer(); // none while casting, and none left from before it
    if (ifStatusBarIsEnabled())
        CRVNStatusBarHandler::sharedHandler().showStatusBar();
    Watchwith::sharedInstance().updateControlVisibility(true);
}

void CRVNVideoPlayerControls::hideControls()
{
    std::weak_ptr<CRVNVideoPlayerControls> weak = std::static_pointer_cast<CRVNVideoPlayerControls>(shared_from_this());
    fadeView(m_controlsMask, 0, kFadeDuration, kShowControlsMaskAnimationKey);
    // The delegate hears of the hide only when the fade has run to its end, while the status bar
    // and Watchwith are told at once below.
    fadeView(m_controlsContainer, 0, kFadeDuration, kPlayerControlsFadeAnimationKey, [weak](bool finished) {
        // A fade replaced by a later one (the controls shown again) is no hide.
        if (!finished)
            return;
        if (auto self = weak.lock())
            self->sendToDelegate(CRVNVideoPlayerControlsDelegate::Operation::didHideControls, [](auto& delegate) { delegate.didHideControls(); });
    });
    if (ifStatusBarIsEnabled())
        CRVNStatusBarHandler::sharedHandler().hideStatusBar();
    Watchwith::sharedInstance().updateControlVisibility(false);
}

bool CRVNVideoPlayerControls::ifStatusBarIsEnabled() const
{
    // Phones let the controls move the status bar in either mode; tablets do so only in full
    // screen.
    return !isIPadDevice() || isFullScreen();
}

void CRVNVideoPlayerControls::didControlsContainerClicked()
{
    if (isCasting())
        return; // the controls stay up while casting
    hideControls();
}

// Timers

void CRVNVideoPlayerControls::startTimer()
{
    // Cancelled before anything else, so at most one hide is pending. If the controls are shown
    // again 2 s after the first time, the full interval runs from the second time.
    invalidateTimer();
    if (isCasting())
        return;
    std::weak_ptr<CRVNVideoPlayerControls> weak = std::static_pointer_cast<CRVNVideoPlayerControls>(shared_from_this());
    m_timer = fnd::Timer::scheduledTimerWithTimeInterval(kAutoHideInterval, /*repeats=*/false, [weak](fnd::Timer&) {
        if (auto self = weak.lock())
            self->onTimerFired();
    });
}

void CRVNVideoPlayerControls::onTimerFired()
{
    invalidateTimer();
    // A session started since the controls showed keeps them up.
    if (!isCasting())
        hideControls();
}

void CRVNVideoPlayerControls::invalidateTimer()
{
    // Can be called with no timer, or with one that has already ended.
    if (m_timer && m_timer->isValid()) {
        m_timer->invalidate();
        m_timer = nullptr;
    }
}

// Rating badge

void CRVNVideoPlayerControls::showRating(const std::optional<std::string>& rating)
{
    // A missing rating empties the label but still runs the fade and the timer, so the text of an
    // earlier video does not stay on.
    m_videoRating->setText(rating.value_or(""));
    fadeView(m_videoRating, 1.0, kFadeDuration, kRatingFadeAnimationKey);
    // A new rating gets its full 3 s: the timer of an earlier one would hide it early.
    if (m_ratingTimer)
        m_ratingTimer->invalidate();
    std::weak_ptr<CRVNVideoPlayerControls> weak = std::static_pointer_cast<CRVNVideoPlayerControls>(shared_from_this());
    m_ratingTimer = fnd::Timer::scheduledTimerWithTimeInterval(kRatingInterval, /*repeats=*/false, [weak](fnd::Timer&) {
        if (auto self = weak.lock())
            self->onRatingTimerFired();
    });
}

void CRVNVideoPlayerControls::onRatingTimerFired()
{
    hideRating();
}

void CRVNVideoPlayerControls::hideRating()
{
    // Also usable before the 3 s are over: the pending timer is then cancelled, so it cannot hide
    // a later rating early.
    fadeView(m_videoRating, 0, kFadeDuration, kRatingFadeAnimationKey);
    if (m_ratingTimer && m_ratingTimer->isValid()) {
        m_ratingTimer->invalidate();
        m_ratingTimer = nullptr;
    }
}

// Title labels

double CRVNVideoPlayerControls::titleInset() const
{
    // Only live video in full screen gets the other inset; on-demand video keeps the same one in
    // both modes.
    return isLivePlayer() && isFullScreen() ? kLiveFullScreenTitleInset : kTitleInset;
}

std::shared_ptr<ui::Label> CRVNVideoPlayerControls::makeTitleLabel(const std::optional<gfx::Font>& font,
    std::shared_ptr<ui::LayoutConstraint>& left)
{
    auto label = ui::Label::create();
    label->setTextColor(gfx::Color::whiteColor());
    label->setTextAlignment(gfx::TextAlignment::Left);
    label->setNumberOfLines(0);
    if (font)
        label->setFont(*font);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_controlsContainer->addSubview(label);
    // Made here but not yet active: the caller adds it to the container. It is handed back through
    // the parameter so that the changes of mode can later move the label by setting its constant.
    left = pin(label, Attribute::Left, m_controlsContainer, Attribute::Left, titleInset());
    return label;
}

void CRVNVideoPlayerControls::setupTitleLabel()
{
    m_controlsTitleLabel = makeTitleLabel(CRVNAppFonts::playerControlsTitle(), m_titleLeftConstraint);
    // Replaces the list instead of adding to it, so an earlier title label must be gone by now or
    // its constraints could no longer be removed. updateContentWithTitle calls this only when
    // there is no label.
    m_titleConstraints = { m_titleLeftConstraint,
        pin(m_controlsTitleLabel, Attribute::Top, m_controlsContainer, Attribute::Top, isIPadDevice() ? 30 : 35) };
    m_controlsContainer->addConstraints(m_titleConstraints);
}

void CRVNVideoPlayerControls::setupSeriesLabel()
{
    m_controlSeriesLabel = makeTitleLabel(CRVNAppFonts::playerControlsSeries(), m_seriesLeftConstraint);
    const std::vector<std::shared_ptr<ui::LayoutConstraint>> constraints { m_seriesLeftConstraint,
        pin(m_controlSeriesLabel, Attribute::Top, m_controlsContainer, Attribute::Top, 30) };
    m_controlsContainer->addConstraints(constraints);
    // Series and episode constraints collect in one list, which removeTwoLineLabels takes down as
    // a whole.
    m_twoLineConstraints.insert(m_twoLineConstraints.end(), constraints.begin(), constraints.end());
}

void CRVNVideoPlayerControls::setupEpisodesLabel()
{
    m_controlEpisodesLabel = makeTitleLabel(CRVNAppFonts::playerControlsEpisodeName(), m_episodesLeftConstraint);
    // Made after the series label, whose last baseline it stands under.
    const std::vector<std::shared_ptr<ui::LayoutConstraint>> constraints { m_episodesLeftConstraint,
        pin(m_controlEpisodesLabel, Attribute::Top, m_controlSeriesLabel, Attribute::LastBaseline, 5) };
    m_controlsContainer->addConstraints(constraints);
    m_twoLineConstraints.insert(m_twoLineConstraints.end(), constraints.begin(), constraints.end());
}

void CRVNVideoPlayerControls::removeTitleLabel()
{
    // The exchange empties the member while handing over its value, so a second call finds nothing
    // left to remove and does no harm.
    m_controlsContainer->removeConstraints(std::exchange(m_titleConstraints, {}));
    if (auto label = std::exchange(m_controlsTitleLabel, nullptr))
        label->removeFromSuperview();
    // Cleared with the label, so that a change of mode does not adjust a constraint that is no
    // longer in use.
    m_titleLeftConstraint = nullptr;
}

void CRVNVideoPlayerControls::removeTwoLineLabels()
{
    m_controlsContainer->removeConstraints(std::exchange(m_twoLineConstraints, {}));
    for (auto* label : { &m_controlSeriesLabel, &m_controlEpisodesLabel }) {
        if (auto removed = std::exchange(*label, nullptr))
            removed->removeFromSuperview();
    }
    m_seriesLeftConstraint = nullptr;
    m_episodesLeftConstraint = nullptr;
}

std::vector<CRVNVideoPlayerControls::TitleLabel> CRVNVideoPlayerControls::titleLabels()
{
    // Gives the addresses of the members and not copies, so the callers see the current labels.
    // Those of the form not in use are null, which is why each caller checks both pointers.
    return { { &m_controlsTitleLabel, &m_titleLeftConstraint }, { &m_controlSeriesLabel, &m_seriesLeftConstraint },
        { &m_controlEpisodesLabel, &m_episodesLeftConstraint } };
}

void CRVNVideoPlayerControls::updateContentWithTitle(const std::string& title)
{
    // The one-line and two-line forms occupy the same corner, so the other one goes first. An
    // existing title label is kept and only gets new text.
    removeTwoLineLabels();
    if (!m_controlsTitleLabel)
        setupTitleLabel();
    m_controlsTitleLabel->setText(title);
    // Set on each update, because a label just made does not know the mode; later changes of mode
    // set it again.
    m_controlsTitleLabel->setHidden(!isFullScreen());
}

void CRVNVideoPlayerControls::updateContentWithTitle(const std::string& title, const std::string& description)
{
    // The opposite switch: the single title gives way to the two lines. The series label is made
    // before the episode label, which is pinned to its baseline.
    removeTitleLabel();
    if (!m_controlSeriesLabel)
        setupSeriesLabel();
    if (!m_controlEpisodesLabel)
        setupEpisodesLabel();
    m_controlSeriesLabel->setText(title);
    m_controlEpisodesLabel->setText(description);
    m_controlSeriesLabel->setHidden(!isFullScreen());
    m_controlEpisodesLabel->setHidden(!isFullScreen());
}

void CRVNVideoPlayerControls::updateContentWithSeries(const std::string& series, const std::string& episodeName, int episode, int season)
{
    removeTitleLabel();
    if (!m_controlSeriesLabel)
        setupSeriesLabel();
    if (!m_controlEpisodesLabel)
        setupEpisodesLabel();
    m_controlSeriesLabel->setText(upperCasedString(series));
    // Mind the order of the parameters: episode comes before season, and both are plain ints, so
    // swapping them compiles. Passing episode 5 and season 2 gives "S2 E5".
    const std::string seasonEpisode = "S" + std::to_string(season) + " E" + std::to_string(episode);
    // Both texts share one label, each with the font at the same place in the second list, so the
    // two lists must stay equal in length and order.
    textWithMultipleTexts(*m_controlEpisodesLabel, { seasonEpisode, episodeName },
        { CRVNAppFonts::playerControlsSeasonEpisode(), CRVNAppFonts::playerControlsEpisodeName() });
    m_controlSeriesLabel->setHidden(!isFullScreen());
    m_controlEpisodesLabel->setHidden(!isFullScreen());
}

// Layout mode

void CRVNVideoPlayerControls::setControlsToFullScreenMode()
{
    // Set along with the icon and labels, so that labels made later start with the right inset and
    // visibility.
    m_fullScreen = true;
    m_fullScreenButton->setImage(deviceImageNamed("ui-icon-reducescreen"), ui::ControlStateNormal);
    const double inset = isLivePlayer() ? kLiveFullScreenTitleInset : kTitleInset;
    for (const auto& title : titleLabels()) {
        if (*title.leftConstraint)
            (*title.leftConstraint)->setConstant(inset);
        if (*title.label)
            (*title.label)->setHidden(false);
    }
}

void CRVNVideoPlayerControls::setControlsToReduceScreenMode()
{
    m_fullScreen = false;
    m_fullScreenButton->setImage(deviceImageNamed("fullscreen"), ui::ControlStateNormal);
    for (const auto& title : titleLabels()) {
        // The wider live inset is for full screen only, so every label goes back to the common
        // one, even though it is hidden here. It is then in place whenever the label shows.
        if (*title.leftConstraint)
            (*title.leftConstraint)->setConstant(kTitleInset);
        if (*title.label)
            (*title.label)->setHidden(true);
    }
}

// Changes nothing by itself: the icon, the insets and the flag wait for
// setControlsToFullScreenMode or setControlsToReduceScreenMode. Without an answer from the
// delegate the button stays as it is.
void CRVNVideoPlayerControls::didClickScreenButton()
{
    // The composite view answers with the change of mode.
    if (isFullScreen())
        sendToDelegate(CRVNVideoPlayerControlsDelegate::Operation::didClickReduceScreenButton, [](auto& delegate) { delegate.didClickReduceScreenButton(); });
    else
        sendToDelegate(CRVNVideoPlayerControlsDelegate::Operation::didClickFullScreenButton, [](auto& delegate) { delegate.didClickFullScreenButton(); });
}

void CRVNVideoPlayerControls::didBackButtonClicked()
{
    sendToDelegate(CRVNVideoPlayerControlsDelegate::Operation::didBackButtonClicked, [](auto& delegate) { delegate.didBackButtonClicked(); });
}

// Closed captions

void CRVNVideoPlayerControls::setCloseCaptionButtonImage()
{
    m_closeCaptionButton->setImage(deviceImageNamed(m_isClosedCaptioning ? "closed-caption-on" : "closed-caption-off"), ui::ControlStateNormal);
}

void CRVNVideoPlayerControls::didClosedCaptionClicked()
{
    using Operation = CRVNVideoPlayerControlsDelegate::Operation;
    // Checked before anything is sent or changed: if nobody can switch the captions, the tap must
    // not be reported or alter the icon.
    auto delegate = m_delegate.lock();
    if (!delegate || !delegate->answers(Operation::setClosedCaption))
        return;

    // Taken before the flag flips, so the events name the state being entered. A tap while
    // captions are off sends "cc enable" and the code for on, then shows the icon for on.
    const bool turningOn = !m_isClosedCaptioning;
    auto& telemetry = QMTelemetryTracker::sharedManager();
    telemetry.trackPageEventWithCode(kPageEventClick, clickDictionaryWithTitle(turningOn ? "cc enable" : "cc disable"));

    // Starts as JSON null and turns into an object at the first assignment by key. An item without
    // an id or access level leaves that key out instead of sending an empty value.
    nlohmann::json video;
    if (m_assetItem) {
        if (const auto& id = m_assetItem->item_id())
            video["video_id"] = *id;
        if (const auto& accessLevel = m_assetItem->accessLevel())
            video["access_level"] = *accessLevel;
        video["live"] = 0;
        // Where the viewer is now, not the stored resume point (which lags or is missing).
        video["video_position"] = wholeSeconds(m_currentTime);
    } else {
        video = { { "access_level", "1" }, { "live", 1 }, { "video_position", 0 } };
    }
    telemetry.trackVideoEventWithCode(turningOn ? kVideoEventClosedCaptionOn : kVideoEventClosedCaptionOff, video);

    // The flag has to change before the image is set, since setCloseCaptionButtonImage picks the
    // icon from it.
    m_isClosedCaptioning = turningOn;
    delegate->setClosedCaption(m_isClosedCaptioning);
    setCloseCaptionButtonImage();
}

// Telemetry

std::string CRVNVideoPlayerControls::getShowNameForCurrentVOD() const
{
    // An empty name covers both live video and an item without a show title;
    // clickDictionaryWithTitle calls this only when there is an item.
    if (!m_assetItem || !m_assetItem->showTitle())
        return {};
    return QMOmnitureTracker::stringForContent(m_assetItem->showTitle());
}

std::string CRVNVideoPlayerControls::getTelemetryModuleTitleForCurrentVOD() const
{
    if (!m_assetItem)
        return {};
    const auto& item = *m_assetItem;
    // Joins id, season, episode and title. Id "ABC12", season "2" and episode "5" give
    // "abc12:2:5-" and then the title as stringForContent returns it. Missing parts leave their
    // separators standing, as in "abc12::5-", so the number of fields stays the same.
    return lowercased(item.item_id().value_or("")) + ":" + item.seasonNumber().value_or("") + ":"
        + item.episodeNumber().value_or("") + "-" + QMOmnitureTracker::stringForContent(item.title());
}

nlohmann::json CRVNVideoPlayerControls::clickDictionaryWithTitle(const std::string& clickTitle) const
{
    nlohmann::json click;
    if (m_assetItem) {
        const std::string showName = getShowNameForCurrentVOD();
        const std::string moduleTitle = getTelemetryModuleTitleForCurrentVOD();
        // The show name is also the start of the page name, so an item without a show title gives
        // a name that begins with a colon.
        click["page_name"] = QMTelemetryTracker::pageNameForVideoPageWithVideoData(showName + ":" + moduleTitle);
        click["layout_type"] = "video";
        click["module_type"] = showName;
        click["module_title"] = moduleTitle;
    } else {
        click["page_name"] = QMTelemetryTracker::pageNameForGenericPage("live");
        click["layout_type"] = "live";
    }
    click["click_element_type"] = "button";
    click["click_title"] = clickTitle;
    click["click_content_type"] = "video";
    if (m_assetItem && m_assetItem->item_id())
        click["click_content_id"] = *m_assetItem->item_id();
    // Only an access level of exactly "0" counts as free. A missing level, or no item at all as
    // with live video, is reported as locked.
    const bool free = m_assetItem && m_assetItem->accessLevel() == std::optional<std::string>("0");
    click["click_content_locked"] = free ? 0 : 1;
    return click;
}
