// One page of the home screen's hero carousel: a full-bleed 16:9 picture of a featured item, its
// muted looping preview clip under the picture (shown once the picture fades out), a black veil at
// 0.15, the overlay that names the item, and a black mask on top whose alpha the carousel drives.
//
// The carousel moves the page by its frame and hands it three values that the page applies when it
// lays out: the overlay rises by 0.42 of the page's height times the parallax value and takes the
// overlay alpha; the mask takes 1.2 times the mask value. The picture and the clip are centred: on
// tablets as wide as the page and 9/16 of that tall, on phones as tall as the page and 16/9 of that
// wide (cropped at both sides, the page clips).
//
// The clip: playVideoIfNeeded() acts on the player view's status. Idle or stopped loads the item's
// clip through the file cache (looping, muted); loading only notes that the clip should play once
// loaded; ready or paused plays when the player holds the cached file of this item's clip (fading
// the picture out over 0.3 s), else loads it; playing does nothing. A freshly loaded clip comes back
// here through the player view's "videoLoaded". pauseVideoIfNeeded() acts only while playing: the
// picture is back at once and the player is paused and hidden. Showing another item stops the
// player, so an old clip never plays under a new picture.
//
// A tap reaches the carousel 0.03 s later. Main thread only; made with create() and owned by
// std::shared_ptr.
#pragma once

#include "home/CRVNHomeHeroInfoView.h"
#include "playback/CRVNVideoPlayerView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class CRVNHomeHeroContainerView;
class QMFeedItem;

class CRVNHomeHeroView : public ui::View, public CRVNVideoPlayerViewDelegate {
public:
    static constexpr std::string_view kBackgroundFadeAnimationKey = "backgroundFadeAnimation";
    static constexpr double kBackgroundFadeDuration = 0.3;
    static constexpr double kOpaquenessAlpha = 0.15;
    static constexpr double kFadeMaskAlphaFactor = 1.2;
    // The overlay's rise at a parallax value of 1, as a share of the page's height.
    static constexpr double kInfoViewParallaxShare = 0.42;
    static constexpr double kSelectionDelay = 0.03;
    // 16:9 and 9:16, the first as the single-precision value the layout has always used.
    static constexpr double kWidthPerHeight = 1.7777777910232544;
    static constexpr double kHeightPerWidth = 0.5625;

    static std::shared_ptr<CRVNHomeHeroView> create(const std::shared_ptr<CRVNHomeHeroContainerView>& container);
    ~CRVNHomeHeroView() override;

    std::string className() const override { return "CRVNHomeHeroView"; }
    // The overlay's title.
    std::string description() const { return m_infoView->title(); }

    std::shared_ptr<CRVNHomeHeroContainerView> container() const { return m_container.lock(); }
    std::shared_ptr<QMFeedItem> model() const { return m_model.lock(); }
    const std::optional<fnd::URL>& videoURL() const { return m_videoURL; }
    bool shouldPlayOnceLoaded() const { return m_shouldPlayOnceLoaded; }

    float infoViewParallaxOffsetPercentage() const { return m_infoViewParallaxOffsetPercentage; }
    float infoViewAlphaPercentage() const { return m_infoViewAlphaPercentage; }
    float fadeMaskViewAlphaPercentage() const { return m_fadeMaskViewAlphaPercentage; }
    // Each marks the page for layout when the value changes.
    void setInfoViewParallaxOffsetPercentage(float value);
    void setInfoViewAlphaPercentage(float value);
    void setFadeMaskViewAlphaPercentage(float value);

    const std::shared_ptr<ui::ImageView>& backgroundImage() const { return m_backgroundImage; }
    const std::shared_ptr<CRVNVideoPlayerView>& previewPlayerView() const { return m_previewPlayerView; }
    const std::shared_ptr<ui::View>& opaquenessView() const { return m_opaquenessView; }
    const std::shared_ptr<CRVNHomeHeroInfoView>& infoView() const { return m_infoView; }
    const std::shared_ptr<ui::View>& fadeMaskView() const { return m_fadeMaskView; }
    const std::shared_ptr<ui::BasicAnimation>& backgroundFadeAnimation() const { return m_backgroundFadeAnimation; }

    // Shows the item (none empties the page): picture, title, violator, lock state and clip.
    void updateHeroInfoWithFeedItem(const std::shared_ptr<QMFeedItem>& item);
    void updateLockViewForUserAuthenticated(bool authenticated);

    void playVideoIfNeeded();
    void pauseVideoIfNeeded();
    void fadeOutBackgroundAndPlayVideo();

    // The tap: selectedDelegate() runs 0.03 s later and tells the container.
    void handleSingleTap();
    void selectedDelegate();

    void layoutSubviews() override;

    // From the player view.
    void videoAssetLoaded() override;

private:
    void loadContent();
    void createAnimations();
    void setupConstraints();
    void setupHeroConstraints(const std::shared_ptr<ui::View>& view);
    // Whether the player holds the file cache's copy of this page's clip.
    bool playerHoldsCachedClip() const;
    void loadClip();

    std::weak_ptr<CRVNHomeHeroContainerView> m_container;
    std::weak_ptr<QMFeedItem> m_model;
    std::optional<fnd::URL> m_videoURL;
    bool m_shouldPlayOnceLoaded = false;
    float m_infoViewParallaxOffsetPercentage = 0;
    float m_infoViewAlphaPercentage = 1;
    float m_fadeMaskViewAlphaPercentage = 0;
    gfx::Size m_laidOutSize;
    std::shared_ptr<ui::ImageView> m_backgroundImage;
    std::shared_ptr<CRVNVideoPlayerView> m_previewPlayerView;
    std::shared_ptr<ui::View> m_opaquenessView;
    std::shared_ptr<CRVNHomeHeroInfoView> m_infoView;
    std::shared_ptr<ui::View> m_fadeMaskView;
    std::shared_ptr<ui::BasicAnimation> m_backgroundFadeAnimation;
    fnd::NotificationToken m_videoLoadedObservation;
};
