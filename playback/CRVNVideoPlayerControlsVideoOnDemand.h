// The controls of on-demand playback: the base controls with a big play/pause button in the middle,
// the elapsed and total time at the bottom left, the scrub bar along the bottom edge with a large
// time shown in the middle while the viewer scrubs, the share and explore buttons at the top right,
// the signed-in provider's logo at the bottom right, and for viewers who are not signed in a strip
// with an unlock message and a "Sign In" button in its place.
//
// The scrub bar slides in and out with the controls (0.4 s, "scrubSlideInAnim"). Scrubbing fades
// the buttons out and the large time in over 1 s ("PlayerControlsFadeAnim", "ScrubTimestampAnim")
// and stops the auto-hide timer; ending it sends the seek to telemetry and the delegate, fades back
// and restarts the timer (never while casting). While `lockUI` is set, play/pause, share, explore,
// sign-in and the scrub bar do nothing; the base buttons still work.
//
// Main thread only. Made with CRVNVideoPlayerControlsVideoOnDemand::create().
#pragma once

#include "playback/CRVNVideoPlayerControls.h"
#include "playback/CRVNVideoPlayerScrub.h"
#include "signin/CRVNProviderWatermarkView.h"

#include <memory>
#include <string>
#include <string_view>

class QMContent;

class CRVNVideoPlayerControlsVideoOnDemand : public CRVNVideoPlayerControls, public CRVNVideoPlayerScrubDelegate {
public:
    static constexpr std::string_view kScrubSlideInAnimationKey = "scrubSlideInAnim";
    static constexpr std::string_view kScrubTimestampAnimationKey = "ScrubTimestampAnim";
    static constexpr double kScrubFadeDuration = 1.0;
    static constexpr double kSignInStripFadeDuration = 0.5;
    // The scrub bar's height, and its bottom offset while hidden (just below the view).
    static constexpr double kScrubHeight = 12;

    CRVNVideoPlayerControlsVideoOnDemand() = default;
    static std::shared_ptr<CRVNVideoPlayerControlsVideoOnDemand> create()
    {
        return CRVNVideoPlayerControls::create<CRVNVideoPlayerControlsVideoOnDemand>();
    }

    std::string className() const override { return "CRVNVideoPlayerControlsVideoOnDemand"; }

    // The base operations, with their on-demand meaning.
    void setUserIsAuthenticated() override;
    void setUserIsNotAuthenticated() override;
    void setCurrentContent(std::shared_ptr<const QMContent> content) override;
    void pause() override { pauseVideo(); }
    void play() override { playVideo(); }
    void setDuration(double seconds) override;
    void setCurrentTime(double seconds) override;
    void updateScrubMiddlePoints(const std::shared_ptr<const std::vector<double>>& middlePoints) override;
    void setLockUI(bool lockUI) override;
    void showControls() override;
    void hideControls() override;
    void setControlsToFullScreenMode() override;
    void setControlsToReduceScreenMode() override;
    void hidePlayPauseButton() override { m_pausePlayButton->setHidden(true); }
    void showPlayPauseButton() override { m_pausePlayButton->setHidden(false); }
    void hideScrubBar() override { m_scrubView->setHidden(true); }
    void showScrubBar() override { m_scrubView->setHidden(false); }
    // Nothing shows it again.
    void hideShareButton() { m_shareButton->setHidden(true); }

    // Actions of the parts (their taps call these).
    void pauseVideo();
    void playVideo();
    void pausePlayButtonTapHandler();
    void onExploreButtonClicked();
    void onShareButtonClicked(ui::Button& button);
    void signInButtonClicked();

    // The scrub bar's reports.
    void scrubBegin(double fraction) override;
    void scrubChanged(double fraction) override;
    void scrubEnded(double fraction) override;
    void scrubControlShowAnim();
    void scrubControlHideAnim();
    void removeScrubAnimationIfNeeded();

    // The unlock message for a catalogue item.
    static std::string unlockMessageFor(const QMContent* content);

    // Parts.
    const std::shared_ptr<ui::Button>& pausePlayButton() const { return m_pausePlayButton; }
    const std::shared_ptr<gfx::Image>& playImage() const { return m_playImage; }
    const std::shared_ptr<gfx::Image>& pauseImage() const { return m_pauseImage; }
    const std::shared_ptr<ui::Label>& timestamp() const { return m_timestamp; }
    const std::shared_ptr<ui::Label>& scrubTimestamp() const { return m_scrubTimestamp; }
    const std::shared_ptr<CRVNVideoPlayerScrub>& scrubView() const { return m_scrubView; }
    const std::shared_ptr<ui::LayoutConstraint>& scrubBottomConstraint() const { return m_scrubBottomConstraint; }
    const std::shared_ptr<ui::Button>& shareButton() const { return m_shareButton; }
    const std::shared_ptr<ui::Button>& exploreButton() const { return m_exploreButton; }
    const std::shared_ptr<CRVNProviderWatermarkView>& providerWatermark() const { return m_providerWatermark; }
    const std::shared_ptr<ui::View>& signInInfoContainer() const { return m_signInInfoContainer; }
    const std::shared_ptr<ui::Button>& signInButton() const { return m_signInButton; }
    const std::shared_ptr<ui::Label>& signInMessage() const { return m_signInMessage; }
    const std::shared_ptr<const QMContent>& content() const { return m_content; }

protected:
    void loadContent() override;
    void setupConstraints() override;

private:
    std::weak_ptr<CRVNVideoPlayerControlsVideoOnDemand> weakSelf();
    void slideScrubBar(double bottom);
    void showScrubTime(double fraction);

    std::shared_ptr<ui::Button> m_pausePlayButton;
    std::shared_ptr<gfx::Image> m_playImage;
    std::shared_ptr<gfx::Image> m_pauseImage;
    std::shared_ptr<ui::Label> m_timestamp;
    std::shared_ptr<ui::Label> m_scrubTimestamp;
    std::shared_ptr<CRVNVideoPlayerScrub> m_scrubView;
    std::shared_ptr<ui::LayoutConstraint> m_scrubBottomConstraint;
    std::shared_ptr<ui::Button> m_shareButton;
    std::shared_ptr<ui::Button> m_exploreButton;
    std::shared_ptr<CRVNProviderWatermarkView> m_providerWatermark;
    std::shared_ptr<ui::View> m_signInInfoContainer;
    std::shared_ptr<ui::Button> m_signInButton;
    std::shared_ptr<ui::Label> m_signInMessage;
    std::shared_ptr<const QMContent> m_content;
};
