// The controls overlay that lies over the video in the composite player view: a black dimming mask,
// a container holding the buttons and title labels that fades in and out as one, a rating badge
// above both, and a 3 s auto-hide timer. It turns the viewer's taps into calls of its delegate,
// the composite player view. The live and on-demand controls are its subclasses; the base class is
// never made by itself.
//
// States: everything starts hidden (container, mask and badge at alpha 0; reduced layout; captions
// off; no title; no timer). showControls fades the mask to 0.3 and the container in and starts
// the auto-hide timer (never while casting, so the controls then stay up); hideControls, the
// timer or a tap on the container (not while casting) fade both out, and the delegate hears
// didHideControls only when that fade ran to its end. The rating badge shows for 3 s, each new
// rating restarting the 3 s. Titles show only in the full-screen layout. The status bar follows
// the controls on phones, and on tablets only in full screen.
//
// Every fade is an animation of the animation engine under a key ("showControlsMaskAnim",
// "PlayerControlsFadeAnim", "RatingFadeAnim"); a new fade under a key replaces the running one.
// The delegate is held weakly and hears only the operations it answers. Main thread only: both
// timers run on the main run loop and hold the controls weakly.
#pragma once

#include "platform/foundation/Timer.h"
#include "platform/sdk/CastButton.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CRVNVideoPlayerAssetItem;
class QMContent;

class CRVNVideoPlayerControlsDelegate {
public:
    enum class Operation {
        pauseVideo,
        playVideo,
        beginScrub,
        scrubWithProgress,
        endScrub,
        didBackButtonClicked,
        didClickFullScreenButton,
        didClickReduceScreenButton,
        didClickExploreButton,
        didClickShareButton,
        didClickSignInButton,
        setClosedCaption,
        didHideControls,
    };

    virtual ~CRVNVideoPlayerControlsDelegate() = default;
    // The controls send only the operations the delegate answers (all unless told otherwise).
    virtual bool answers(Operation) const { return true; }

    virtual void pauseVideo() {}
    virtual void playVideo() {}
    virtual void beginScrub() {}
    // A fraction of the duration.
    virtual void scrubWithProgress(double /*progress*/) {}
    virtual void endScrub() {}
    virtual void didBackButtonClicked() {}
    virtual void didClickFullScreenButton() {}
    virtual void didClickReduceScreenButton() {}
    virtual void didClickExploreButton() {}
    virtual void didClickShareButton(ui::Button& /*button*/) {}
    virtual void didClickSignInButton() {}
    // The new caption state.
    virtual void setClosedCaption(bool /*enabled*/) {}
    virtual void didHideControls() {}
};

class CRVNVideoPlayerControls : public ui::View {
public:
    static constexpr std::string_view kShowControlsMaskAnimationKey = "showControlsMaskAnim";
    static constexpr std::string_view kPlayerControlsFadeAnimationKey = "PlayerControlsFadeAnim";
    static constexpr std::string_view kRatingFadeAnimationKey = "RatingFadeAnim";
    static constexpr double kFadeDuration = 0.07;
    static constexpr double kMaskShownAlpha = 0.3;
    static constexpr double kAutoHideInterval = 3.0;
    static constexpr double kRatingInterval = 3.0;
    // Left insets of the titles: the live controls in full screen, and every other case.
    static constexpr double kLiveFullScreenTitleInset = 23;
    static constexpr double kTitleInset = 44;

    // Controls are made through this: their content and constraints are built once the view is owned.
    template<typename Controls>
    static std::shared_ptr<Controls> create()
    {
        auto controls = std::make_shared<Controls>();
        CRVNVideoPlayerControls& base = *controls;
        base.loadContent();
        base.setupConstraints();
        return controls;
    }
    ~CRVNVideoPlayerControls() override;

    std::string className() const override { return "CRVNVideoPlayerControls"; }

    std::shared_ptr<CRVNVideoPlayerControlsDelegate> delegate() const { return m_delegate.lock(); }
    // Held weakly.
    void setDelegate(std::weak_ptr<CRVNVideoPlayerControlsDelegate> delegate) { m_delegate = std::move(delegate); }

    double duration() const { return m_duration; }
    virtual void setDuration(double seconds) { m_duration = seconds; }
    double currentTime() const { return m_currentTime; }
    virtual void setCurrentTime(double seconds) { m_currentTime = seconds; }
    bool lockUI() const { return m_lockUI; }
    virtual void setLockUI(bool lockUI) { m_lockUI = lockUI; }
    const std::shared_ptr<const CRVNVideoPlayerAssetItem>& assetItem() const { return m_assetItem; }
    void updateAssetItem(std::shared_ptr<const CRVNVideoPlayerAssetItem> item) { m_assetItem = std::move(item); }

    virtual void showControls();
    virtual void hideControls();
    // A missing text shows an empty badge.
    void showRating(const std::optional<std::string>& rating);
    void hideRating();

    virtual void setControlsToFullScreenMode();
    virtual void setControlsToReduceScreenMode();

    // One-line title.
    void updateContentWithTitle(const std::string& title);
    // Two-line title: first line, second line.
    void updateContentWithTitle(const std::string& title, const std::string& description);
    // The series upper-cased, then "S<season> E<episode> <episode name>".
    void updateContentWithSeries(const std::string& series, const std::string& episodeName, int episode, int season);

    virtual bool isLivePlayer() const { return false; }

    // Hooks of the on-demand controls; nothing here and in the live controls.
    virtual void setUserIsAuthenticated() {}
    virtual void setUserIsNotAuthenticated() {}
    virtual void setCurrentContent(std::shared_ptr<const QMContent> /*content*/) {}
    // Mid-roll times in seconds; the array belongs to the caller.
    virtual void updateScrubMiddlePoints(const std::shared_ptr<const std::vector<double>>& /*middlePoints*/) {}
    virtual void pause() {}
    virtual void play() {}
    virtual void hidePlayPauseButton() {}
    virtual void showPlayPauseButton() {}
    virtual void hideScrubBar() {}
    virtual void showScrubBar() {}

    // Parts.
    const std::shared_ptr<ui::View>& controlsContainer() const { return m_controlsContainer; }
    const std::shared_ptr<ui::View>& controlsMask() const { return m_controlsMask; }
    // Phones only.
    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }
    const std::shared_ptr<ui::Button>& closeCaptionButton() const { return m_closeCaptionButton; }
    const std::shared_ptr<ui::Button>& fullScreenButton() const { return m_fullScreenButton; }
    const std::shared_ptr<sdk::CastButton>& castButton() const { return m_castButton; }
    const std::shared_ptr<ui::Label>& videoRating() const { return m_videoRating; }
    const std::shared_ptr<ui::Label>& controlsTitleLabel() const { return m_controlsTitleLabel; }
    const std::shared_ptr<ui::Label>& controlSeriesLabel() const { return m_controlSeriesLabel; }
    const std::shared_ptr<ui::Label>& controlEpisodesLabel() const { return m_controlEpisodesLabel; }
    const std::shared_ptr<ui::LayoutConstraint>& titleLeftConstraint() const { return m_titleLeftConstraint; }
    const std::shared_ptr<ui::LayoutConstraint>& seriesLeftConstraint() const { return m_seriesLeftConstraint; }
    const std::shared_ptr<ui::LayoutConstraint>& episodesLeftConstraint() const { return m_episodesLeftConstraint; }
    std::shared_ptr<ui::View> lastAddedViewBottomRight() const { return m_lastAddedViewBottomRight.lock(); }
    const std::shared_ptr<fnd::Timer>& timer() const { return m_timer; }
    const std::shared_ptr<fnd::Timer>& ratingTimer() const { return m_ratingTimer; }

    bool videoIsPaused() const { return m_videoIsPaused; }
    bool isClosedCaptioning() const { return m_isClosedCaptioning; }
    bool isFullScreen() const { return m_fullScreen; }

    // Whether showing and hiding the controls shows and hides the status bar.
    bool ifStatusBarIsEnabled() const;

    // Actions of the parts (their taps call these).
    void didBackButtonClicked();
    void didClickScreenButton();
    void didControlsContainerClicked();
    void didClosedCaptionClicked();

    // The telemetry click dictionary of a button of the controls.
    nlohmann::json clickDictionaryWithTitle(const std::string& clickTitle) const;
    // The item's show title in the analytics form; empty without one.
    std::string getShowNameForCurrentVOD() const;
    // "<id lower-cased>:<season>:<episode>-<title in the analytics form>".
    std::string getTelemetryModuleTitleForCurrentVOD() const;

    // The auto-hide timer.
    void startTimer();
    void invalidateTimer();

protected:
    CRVNVideoPlayerControls() = default;

    // Subclasses run the base versions first.
    virtual void loadContent();
    virtual void setupConstraints();
    void addBackButtonIfNeeded();
    // Places the view in the row along the container's bottom-right corner, `margin` points to the
    // right of it (from the container's edge, or from the view placed before).
    void addBottomRightView(const std::shared_ptr<ui::View>& view, int margin);

    void onTimerFired();
    void onRatingTimerFired();
    void setCloseCaptionButtonImage();

    // Fades the view's alpha under the key; the completion hears whether the fade ran to its end.
    void fadeView(const std::shared_ptr<ui::View>& view, double alpha, double duration, std::string_view key,
        std::function<void(bool finished)> completion = {});
    // Sends the operation when the delegate answers it; false when it was not sent.
    template<typename Send>
    bool sendToDelegate(CRVNVideoPlayerControlsDelegate::Operation operation, Send send)
    {
        auto delegate = m_delegate.lock();
        if (!delegate || !delegate->answers(operation))
            return false;
        send(*delegate);
        return true;
    }
    static bool isCasting();

    void setVideoIsPaused(bool paused) { m_videoIsPaused = paused; }

private:
    struct TitleLabel {
        std::shared_ptr<ui::Label>* label;
        std::shared_ptr<ui::LayoutConstraint>* leftConstraint;
    };

    // A title label in the container, with its left constraint made (not yet added).
    std::shared_ptr<ui::Label> makeTitleLabel(const std::optional<gfx::Font>& font, std::shared_ptr<ui::LayoutConstraint>& left);
    void setupTitleLabel();
    void setupSeriesLabel();
    void setupEpisodesLabel();
    void removeTitleLabel();
    void removeTwoLineLabels();
    double titleInset() const;
    // The three labels with their left constraints.
    std::vector<TitleLabel> titleLabels();

    std::weak_ptr<CRVNVideoPlayerControlsDelegate> m_delegate;
    std::shared_ptr<const CRVNVideoPlayerAssetItem> m_assetItem;
    std::shared_ptr<ui::View> m_controlsContainer;
    std::shared_ptr<ui::View> m_controlsMask;
    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Button> m_closeCaptionButton;
    std::shared_ptr<ui::Button> m_fullScreenButton;
    std::shared_ptr<sdk::CastButton> m_castButton;
    std::shared_ptr<ui::Label> m_videoRating;
    std::shared_ptr<ui::Label> m_controlsTitleLabel;
    std::shared_ptr<ui::Label> m_controlSeriesLabel;
    std::shared_ptr<ui::Label> m_controlEpisodesLabel;
    std::shared_ptr<ui::LayoutConstraint> m_titleLeftConstraint;
    std::shared_ptr<ui::LayoutConstraint> m_seriesLeftConstraint;
    std::shared_ptr<ui::LayoutConstraint> m_episodesLeftConstraint;
    // Every constraint of the one-line title, and of the two lines, so that removing a title
    // removes them from the container too.
    std::vector<std::shared_ptr<ui::LayoutConstraint>> m_titleConstraints;
    std::vector<std::shared_ptr<ui::LayoutConstraint>> m_twoLineConstraints;
    std::weak_ptr<ui::View> m_lastAddedViewBottomRight;
    std::shared_ptr<fnd::Timer> m_timer;
    std::shared_ptr<fnd::Timer> m_ratingTimer;
    double m_duration = 0;
    double m_currentTime = 0;
    bool m_lockUI = false;
    bool m_videoIsPaused = false;
    bool m_isClosedCaptioning = false;
    bool m_fullScreen = false;
};
