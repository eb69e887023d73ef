// The show page laid out for the phone: the hero across the top (0.36 of the page's height) with
// the tab bar (60) and the "Sponsored by" strip under it, and the list over the whole page, inset so
// that it starts under the strip (overlapping it by 7 points). A back button sits in the top-left
// corner and the cast button (65 x 65) in the top-right one; a dark title bar waits 65 points above
// the page.
//
// Scrolling: with y the list's offset from its resting place (positive when scrolled up) and H the
// hero's frame height, the hero's picture darkens (mask 0.8 x y / H) and its tune-in text fades
// (1 - 1.5 x y / H); the hero follows the content upward point for point; pulling the list down
// stretches the hero by the pull in height and width; once y passes H - 130 the title bar slides
// down and is fully in 65 points later.
//
// Transitions, chosen by the animator's exact class: entered from the home, live or schedule screen
// (speed 1.3), the list rises from below the screen and the hero with the tab bar comes down from
// above it, then the picture's dark mask lifts and the tune-in text springs in; the list's move ends
// the transition, after which the back button and the title bar are there. The flare plays 0.2 s and
// the sponsor strip may open 2.0 s after the start (times divided by the speed). Left for one of
// those screens, the hero goes up and the list down, off the screen, and the screen returned to ends
// the transition. Any other animator, or none, gets no animation from this page.
//
// Main thread only; made with std::make_shared (timers, animations and the strip hold it weakly).
#pragma once

#include "playback/CRVNShowSponsorView.h"
#include "show/CRVNShowController.h"
#include "show/CRVNShowNavigationBar.h"

#include <memory>
#include <string_view>

namespace ui {
class AnimationProperty;
class AnimationTimingFunction;
}

class CRVNShowControllerPhone : public CRVNShowController, public CRVNShowSponsorViewDelegate {
public:
    static constexpr double kHeroHeightShare = 0.36;
    static constexpr double kTabBarHeight = 60;
    static constexpr double kCastButtonSide = 65;
    static constexpr double kBackButtonHeight = 65;
    static constexpr double kCastSlotHeight = 0.1;
    // The list overlaps the sponsor strip by this much.
    static constexpr double kListOverlap = 7;
    // The title bar starts sliding in this far before the hero's end.
    static constexpr double kTitleBarLead = 130;
    static constexpr double kHideTabViewDuration = 0.5;
    static constexpr double kMaskShare = 0.8;
    static constexpr double kTuneInFadeRate = 1.5;
    static constexpr std::string_view kBackButtonImageName = "Show-BackButton";
    // Scripts tap the back button by this identifier.
    static constexpr std::string_view kBackButtonIdentifier = "show-close";

    // The entry and exit, in seconds before division by the animator's speed.
    static constexpr double kMoveDuration = 0.4;
    static constexpr double kMoveDelay = 0.05;
    static constexpr double kMaskFadeDuration = 0.3;
    static constexpr double kMaskFadeDelay = 0.25;
    static constexpr double kTuneInDelay = 0.45;
    // Taken from the tune-in spring's delay after the division.
    static constexpr double kTuneInDelayLead = 0.05;
    static constexpr double kTuneInSpringBounciness = 0;
    static constexpr double kTuneInSpringSpeed = 5;
    static constexpr double kFlareDelay = 0.2;
    static constexpr double kSponsorDelay = 2.0;
    static constexpr double kExitDuration = 0.35;
    // The screen height of the small phones whose hero stays invisible during the entry moves.
    static constexpr double kSmallScreenHeight = 568;

    static constexpr std::string_view kMoveUpKey = "moveUpAnimation";
    static constexpr std::string_view kMoveDownKey = "moveDownAnimation";
    static constexpr std::string_view kFadeOutKey = "fadeOutAnimation";
    static constexpr std::string_view kFadeInKey = "fadeInAnimation";
    static constexpr std::string_view kFadeMaskPropertyName = "heroView.fadeMaskAlphaPercentage";
    static constexpr std::string_view kTuneInPropertyName = "heroView.infoViewAlphaPercentage";

    using CRVNShowController::CRVNShowController;
    ~CRVNShowControllerPhone() override;

    std::string className() const override { return "CRVNShowControllerPhone"; }

    // The ten steps of building the page: sponsor strip, base page, title bar, back button, layout,
    // list inset, hero poster.
    void loadContent() override;
    void setupConstraints();
    void loadWhenSizeAvailable() override;
    // Collapses the tab bar over kHideTabViewDuration (once): it fades while the list moves up, then hides.
    void hideTabView() override;
    void didScroll(ui::ScrollView& scrollView) override;
    void willBeginDragging(ui::ScrollView& scrollView) override;

    void animatorWillAnimateWithTransitionType(CRVNAnimator& animator, CRVNTransitionType type) override;
    void animatorAnimateTransitionType(CRVNAnimator& animator, CRVNTransitionType type) override;
    void animatorDidAnimateWithTransitionType(CRVNAnimator& animator, CRVNTransitionType type) override;

    // The page's screen has appeared. A page that no entry brought in (presented without one of the
    // entry animators) gets what an entry's end gives it, and its sponsor strip may open; otherwise
    // nothing happens.
    void pageDidAppear();

    // The back button's action: shouldGoBack to a delegate that answers it.
    void navigationBarBackButtonWasTapped();
    // CRVNShowSponsorViewDelegate: the strip opened, the list's inset follows its new height.
    void sponsorLoaded() override;
    void sponsorButtonClicked() override {}

    // `progress` clamped to [0, 1].
    static float filterProgress(float progress);

    // The custom animatable properties of the hero: its fade mask and its tune-in alpha percentages.
    static std::shared_ptr<ui::AnimationProperty> heroFadeMaskProperty();
    static std::shared_ptr<ui::AnimationProperty> heroTuneInProperty();
    // The curve of every move of the entry and exit.
    static ui::AnimationTimingFunction moveTimingFunction();

    const std::shared_ptr<CRVNShowNavigationBar>& navigationBar() const { return m_navigationBar; }
    const std::shared_ptr<CRVNShowSponsorView>& sponsorView() const { return m_sponsorView; }
    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }
    float lastYPos() const { return m_lastYPos; }
    const std::shared_ptr<ui::LayoutConstraint>& heroViewHeightConstraint() const { return m_heroViewHeightConstraint; }
    const std::shared_ptr<ui::LayoutConstraint>& heroViewWidthConstraint() const { return m_heroViewWidthConstraint; }
    const std::shared_ptr<ui::LayoutConstraint>& scrollViewTopConstraint() const { return m_scrollViewTopConstraint; }
    const std::shared_ptr<ui::LayoutConstraint>& heroViewTopConstraint() const { return m_heroViewTopConstraint; }
    const std::shared_ptr<ui::LayoutConstraint>& navigationBarTopConstraint() const { return m_navigationBarTopConstraint; }
    const std::shared_ptr<ui::LayoutConstraint>& tabViewHeightConstraint() const { return m_tabViewHeightConstraint; }

private:
    std::shared_ptr<CRVNShowControllerPhone> self();
    // Top inset = hero frame + tab bar + sponsor strip - kListOverlap; the list rests at it.
    void updateTableInset();
    void enter(CRVNAnimator& animator);
    void prepareEntry(CRVNAnimator& animator);
    void exit(CRVNAnimator& animator);
    // The back button and the title bar are there, on a black page.
    void showControls();
    double tabBarHeight() const;

    std::shared_ptr<CRVNShowNavigationBar> m_navigationBar;
    std::shared_ptr<CRVNShowSponsorView> m_sponsorView;
    float m_lastYPos = 0;
    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::LayoutConstraint> m_heroViewHeightConstraint;
    std::shared_ptr<ui::LayoutConstraint> m_heroViewWidthConstraint;
    std::shared_ptr<ui::LayoutConstraint> m_scrollViewTopConstraint;
    std::shared_ptr<ui::LayoutConstraint> m_heroViewTopConstraint;
    std::shared_ptr<ui::LayoutConstraint> m_navigationBarTopConstraint;
    std::shared_ptr<ui::LayoutConstraint> m_tabViewHeightConstraint;
    bool m_tabViewCollapsed = false;
    bool m_entered = false;
};
