// The transparent bar across the top of the home screen: the channel logo in the middle, the menu
// button on the left, the search button on the right and the cast button left of the search button.
//
// Phones: while the menu is open the menu icon turns into the close icon and coloured logo, search
// and cast icons lie over the white ones (menuOpenAnimation / menuCloseAnimation). A request that
// arrives while one of the two runs is ignored; the state flags follow the end of the turn-in.
// Tablets: the side menu opens over the home screen and the bar fades its logo, search and cast
// buttons out and back (tabletMenuOpenAnimation / tabletMenuCloseAnimation).
//
// Each run of the open or close animation starts its fade-in and turn-in 0.075 s after the run
// begins, so the second icon turns in after the first one has begun to leave.
//
// Accessibility identifiers: "home-menu", "home-close", "home-search", "home-cast" (the white
// icons; the coloured twins carry the same names with "-color").
//
// Main thread only.
#pragma once

#include "platform/sdk/CastButton.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

// Every operation is optional: the bar reports only what the delegate answers.
class CRVNHomeHeaderViewDelegate {
public:
    enum class Operation {
        homeHeaderViewMenuButtonWasPressed,
        homeHeaderViewSearchButtonWasPressed,
    };

    virtual ~CRVNHomeHeaderViewDelegate() = default;
    virtual bool answers(Operation) const { return true; }

    virtual void homeHeaderViewMenuButtonWasPressed() {}
    virtual void homeHeaderViewSearchButtonWasPressed() {}
};

class CRVNHomeHeaderView : public ui::View {
public:
    static constexpr double kLogoTop = 15;
    static constexpr double kMenuButtonInset = 15;
    static constexpr double kSearchButtonInset = 20;
    static constexpr double kCastButtonSide = 50;
    // The cast button's right edge lies this far right of the search button's left edge.
    static constexpr double kCastButtonOverlap = 10;
    static constexpr double kAnimationDuration = static_cast<double>(0.15f);
    static constexpr double kTurnInDelay = static_cast<double>(0.075f);
    static constexpr double kMenuOpenRotation = 2.356194490192345; // 3π/4
    static constexpr double kCloseOpenRotation = 3.141592653589793; // π
    static constexpr double kCloseLeaveRotation = 0.7853981633974483; // π/4
    static constexpr const char* kRotationKey = "rotationAnimation";
    static constexpr const char* kFadeKey = "fadeAnimation";

    // init: the subviews, their constraints and the eight animations.
    static std::shared_ptr<CRVNHomeHeaderView> create();

    std::string className() const override { return "CRVNHomeHeaderView"; }

    std::shared_ptr<CRVNHomeHeaderViewDelegate> delegate() const { return m_delegate.lock(); }
    // Held weakly.
    void setDelegate(std::weak_ptr<CRVNHomeHeaderViewDelegate> delegate) { m_delegate = std::move(delegate); }

    // Phone: the open and closed looks.
    void menuOpenAnimation();
    void menuCloseAnimation();
    // Tablet: fade the logo, search and cast buttons out or in.
    void tabletMenuOpenAnimation();
    void tabletMenuCloseAnimation();

    // The button actions (menu or close; either search button).
    void toggleMenuTouchUp();
    void searchTouchUp();

    bool headerInMenuOpenState() const { return m_headerInMenuOpenState; }
    bool headerTransitioning() const { return m_headerTransitioning; }

    const std::shared_ptr<ui::Button>& burgerButton() const { return m_burgerButton; }
    const std::shared_ptr<ui::Button>& closeButton() const { return m_closeButton; }
    const std::shared_ptr<ui::Button>& searchButton() const { return m_searchButton; }
    const std::shared_ptr<ui::Button>& searchButtonTeal() const { return m_searchButtonTeal; }
    const std::shared_ptr<ui::ImageView>& corvaneLogo() const { return m_corvaneLogo; }
    const std::shared_ptr<ui::ImageView>& corvaneLogoGold() const { return m_corvaneLogoGold; }
    const std::shared_ptr<sdk::CastButton>& castButton() const { return m_castButton; }
    const std::shared_ptr<sdk::CastButton>& tintedCastButton() const { return m_tintedCastButton; }

    const std::shared_ptr<ui::BasicAnimation>& rotationOutAnimation() const { return m_rotationOutAnimation; }
    const std::shared_ptr<ui::BasicAnimation>& fadeoutAnimation() const { return m_fadeoutAnimation; }
    const std::shared_ptr<ui::BasicAnimation>& fadeInAnimation() const { return m_fadeInAnimation; }
    const std::shared_ptr<ui::BasicAnimation>& rotationInAnimation() const { return m_rotationInAnimation; }

private:
    void loadContent();
    void setupConstraints();
    void createAnimations();
    void animateMenuOpen();
    void animateMenuClose();
    // One run of the phone animations; `open` picks the table.
    void runMenuAnimations(bool open);
    void fadeTabletViews(double from, double to);

    std::weak_ptr<CRVNHomeHeaderViewDelegate> m_delegate;
    std::shared_ptr<ui::Button> m_burgerButton;
    std::shared_ptr<ui::Button> m_closeButton;
    std::shared_ptr<ui::Button> m_searchButton;
    std::shared_ptr<ui::Button> m_searchButtonTeal;
    std::shared_ptr<ui::ImageView> m_corvaneLogo;
    std::shared_ptr<ui::ImageView> m_corvaneLogoGold;
    std::shared_ptr<sdk::CastButton> m_castButton;
    std::shared_ptr<sdk::CastButton> m_tintedCastButton;

    std::shared_ptr<ui::BasicAnimation> m_rotationOutAnimation;
    std::shared_ptr<ui::BasicAnimation> m_fadeoutAnimation;
    std::shared_ptr<ui::BasicAnimation> m_fadeInAnimation;
    std::shared_ptr<ui::BasicAnimation> m_rotationInAnimation;
    std::shared_ptr<ui::BasicAnimation> m_goldenLogoFade;
    std::shared_ptr<ui::BasicAnimation> m_goldenLiveTvFade;
    std::shared_ptr<ui::BasicAnimation> m_castButtonAnimation;
    std::shared_ptr<ui::BasicAnimation> m_tintedCastButtonAnimation;

    bool m_headerInMenuOpenState = false;
    bool m_headerTransitioning = false;
};
