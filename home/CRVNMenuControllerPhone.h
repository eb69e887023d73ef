// The phone's navigation menu: a panel as large as the home screen's content area that waits just
// below the last row of the home list, showing through its dark mask as the end of the list. The
// viewer opens it by dragging the list up past the last row (the home screen feeds the drag in), by
// tapping it while closed, or with the home header's menu button (toggleMenu). Open, it covers the
// content area and its footer has slid up from the bottom edge; pulling its show list down sends it
// back. Categories, rows, footer actions and tracking are the shared menu controller's.
//
// Placement: the menu view and the footer live in the open container (the home content area); an
// invisible placeholder in the scroll container, right after the last row (or at the container's
// top without one), marks the resting position P: the placeholder's origin in the open container's
// superview. The menu's top is the open container's top + topMenuViewConstraint's constant: 0 is
// fully open, P closed.
//
// Motion: opening and closing are five timed ease-out animations (the menu's top, the fade mask,
// the title strip, the footer's frame, and on closing the list's offset back to the top), each
// under its own key, so a new move replaces the running one. Writing the menu's top through its
// animation first reports progress 1 - (current top / screen height) to the delegate. Completions
// act only when their animation finished. Pulling the open list down moves the menu by 0.65 of the
// pull while the list stays pinned at its top; 0.02 s after the last scroll event the menu closes
// when it is more than 40 points down, else it goes back to open.
//
// Every delegate message goes out only when the delegate is set and answers it; didOpenMenu once
// per opening. Main thread only. Made with create() and owned by std::shared_ptr.
#pragma once

#include "home/CRVNMenuController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"

#include <memory>
#include <string_view>

class CRVNMenuControllerPhone : public CRVNMenuController {
public:
    static constexpr float kToggleDuration = 0.2f;
    static constexpr double kFooterHeight = 140;
    static constexpr double kClosedMaskAlpha = 0.8;
    // The open list's pull moves the menu by this share of the pull.
    static constexpr double kPullFactor = 0.65;
    // Released more than this far down, a pulled menu closes.
    static constexpr double kPullCloseDistance = 40;
    // The quiet time after the last scroll event that ends a pull.
    static constexpr double kPullEndDelay = 0.02;

    static constexpr std::string_view kPositionAnimationKey = "menuViewFrameAnimation";
    static constexpr std::string_view kMaskAnimationKey = "menuViewFadeMaskAnimation";
    static constexpr std::string_view kTitleAnimationKey = "menuViewFadeMenuTitleAnimation";
    static constexpr std::string_view kFooterAnimationKey = "menuFooterPositionAnimation";
    static constexpr std::string_view kResetScrollAnimationKey = "showListYContentOffsetAnimation";

    // initWithContentView:andScrollContainer:andLastAddedFeed:. The open container spans the home
    // content area; the scroll container holds the rows; the last row may be none.
    static std::shared_ptr<CRVNMenuControllerPhone> create(std::shared_ptr<ui::View> openViewContainer,
        std::shared_ptr<ui::View> closedViewContainer, std::shared_ptr<ui::View> lastAddedFeed,
        Sources sources = Sources::shared());
    ~CRVNMenuControllerPhone() override;

    // Places the placeholder, the menu (just below the open container's bottom) and the footer
    // (0, H, W, 140). Sent once, after creation, with the containers in their view hierarchy.
    void setupConstraints() override;

    // The placeholder's origin in `view`; P is its y in the open container's superview.
    gfx::Point afterLastFeedMenuPositionRelativeToView(const ui::View* view) const;
    double restingPosition() const;
    // Unless the menu was opened by toggle: its top goes to P.
    void updateMenuPositionRelativeToLastFeedMenuPosition();

    // The drag the home screen hands over.
    void menuDidStartOpeningByDragdWithInitialTouchLocation(gfx::Point location);
    void menuIsBeingOpenedByDragWithCurrentTouchLocation(gfx::Point location);
    void menuDidStopOpeningByDragWithEndTouchLocation(gfx::Point location);
    // At the drag's end: opens when the absolute accumulated drag is greater than `threshold`.
    void checkMenuStateForOpenDragThreshold(float threshold);

    // Mask, title strip and footer for progress x (0 closed, 1 open).
    void updateTransitionElementsWithProgress(float progress);

    void openMenu();
    void closeMenu();
    void openMenuWithDuration(float duration);
    void closeMenuWithDuration(float duration);
    void playOpenMenuAnimationWithDuration(float duration);
    void playCloseMenuAnimationWithDuration(float duration);
    void removeAnimations();

    void toggleMenu() override;
    void toggleMenuWithDuration(float duration);

    void addOpenMenuTapRecognizer();
    void removeOpenMenuTapRecognizer();
    void openMenuTap(ui::GestureRecognizer& recognizer);

    // The menu table's scrolling: the pull-down that closes the open menu.
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndScrollingAnimation(ui::ScrollView& scrollView) override;

    const std::shared_ptr<ui::LayoutConstraint>& topMenuViewConstraint() const { return m_topMenuViewConstraint; }
    const std::shared_ptr<ui::TapGestureRecognizer>& openMenuTapRecognizer() const { return m_openMenuTapRecognizer; }
    const std::shared_ptr<ui::View>& afterLastFeedMenuContainer() const { return m_afterLastFeedMenuContainer; }
    const std::shared_ptr<ui::View>& openViewContainer() const { return m_openViewContainer; }
    const std::shared_ptr<ui::View>& closedViewContainer() const { return m_closedViewContainer; }
    const std::shared_ptr<ui::View>& lastAddedFeed() const { return m_lastAddedFeed; }
    double lastYLocation() const { return m_lastYLocation; }
    double lastYOffset() const { return m_lastYOffset; }
    double yOffsetAccumulatedDrag() const { return m_yOffsetAccumulatedDrag; }
    double yOffsetAccumulatedScroll() const { return m_yOffsetAccumulatedScroll; }
    bool openingViaToggle() const { return m_openingViaToggle; }
    bool closingViaToggle() const { return m_closingViaToggle; }
    const std::shared_ptr<ui::BasicAnimation>& positionAnimation() const { return m_positionAnimation; }
    const std::shared_ptr<ui::BasicAnimation>& maskFadeAnimation() const { return m_maskFadeAnimation; }
    const std::shared_ptr<ui::BasicAnimation>& menuTitleFadeAnimation() const { return m_menuTitleFadeAnimation; }
    const std::shared_ptr<ui::BasicAnimation>& menuFooterPositionAnimation() const { return m_menuFooterPositionAnimation; }
    const std::shared_ptr<ui::BasicAnimation>& resetScrollAnimation() const { return m_resetScrollAnimation; }

protected:
    CRVNMenuControllerPhone(std::shared_ptr<ui::View> openViewContainer, std::shared_ptr<ui::View> closedViewContainer,
        std::shared_ptr<ui::View> lastAddedFeed, Sources sources);

private:
    void createMenuAnimations();
    void setupConstraintsAfterLastAddedFeed();
    void setupMenuConstraints();
    std::weak_ptr<CRVNMenuControllerPhone> weakSelf();
    void setTopConstant(double constant);
    double topConstant() const;
    void reportProgress(float progress);
    // The position animation's completion: the opening's or the closing's, run only when finished.
    void setPositionCompletion(void (CRVNMenuControllerPhone::*completion)());
    void openMenuPositionAnimationCompletion();
    void closeMenuPositionAnimationCompletion();

    std::shared_ptr<ui::LayoutConstraint> m_topMenuViewConstraint;
    std::shared_ptr<ui::TapGestureRecognizer> m_openMenuTapRecognizer;
    std::shared_ptr<ui::View> m_afterLastFeedMenuContainer;
    double m_lastYLocation = 0;
    double m_lastYOffset = 0;
    double m_yOffsetAccumulatedDrag = 0;
    double m_yOffsetAccumulatedScroll = 0;
    bool m_openingViaToggle = false;
    bool m_closingViaToggle = false;
    std::shared_ptr<ui::View> m_openViewContainer;
    std::shared_ptr<ui::View> m_closedViewContainer;
    std::shared_ptr<ui::View> m_lastAddedFeed;
    std::shared_ptr<ui::BasicAnimation> m_maskFadeAnimation;
    std::shared_ptr<ui::BasicAnimation> m_menuTitleFadeAnimation;
    std::shared_ptr<ui::BasicAnimation> m_positionAnimation;
    std::shared_ptr<ui::BasicAnimation> m_menuFooterPositionAnimation;
    std::shared_ptr<ui::BasicAnimation> m_resetScrollAnimation;
    // The main screen's height, taken when the animations are made.
    double m_screenHeight = 0;
    // Set while the pull pins the list back at its top, so that the pin's own scroll event is not
    // taken for a further pull.
    bool m_pinningList = false;
    std::shared_ptr<fnd::DelayedCall> m_pendingPullEnd;
};
