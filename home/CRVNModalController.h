// The modal overlay: shows one page (a CRVNModalView) above a screen without leaving it. Stacked
// from back to front in the given superview: a black background that fades to 0.9, a transparent
// vertical scroll view holding the page (the superview's width less 30, centred across), a 66-pt
// header with the underlined title (upper case; "GALLERY" until a title is given, none keeps the
// last) and the close button, and the page's footer, when it has one, pinned to the bottom edge.
// The page is placed once, when its size is first known: 66 pt from the top (below the header),
// scrolling, when it is taller than the scroll view less 66, else centred vertically.
//
// With animation the page grows out of a point of the superview with a spring from its
// animationScale and slides to its place while the header drops in and the footer rises; closing
// runs the reverse and then removes the header, page, scroll view and footer. A close asked for
// while the opening spring runs is ignored. Without animation the page shows at once and a close
// only tells the page (dismissalCompletedForPresentingObject) and the delegate (modalDidClose): the
// owner removes its whole screen. The close button, the page's own request and, on phones only, a
// tap beside the page close it.
//
// Main thread only. Completions of the animations hold the controller weakly. One page at a time:
// an owner presents only when no page is shown.
#pragma once

#include "home/CRVNModalBackgroundView.h"
#include "home/CRVNModalHeaderView.h"
#include "home/CRVNModalView.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SpringAnimation.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class ViewController;
}

// What the overlay tells its owner. Every operation is optional.
class CRVNModalControllerDelegate {
public:
    virtual ~CRVNModalControllerDelegate() = default;
    virtual void modalWillOpen() {}
    virtual void modalDidClose() {}
    // A page asks its owner to present a full screen.
    virtual void modalRequestedToOpenModalViewController(const std::shared_ptr<ui::ViewController>& /*viewController*/) {}
};

class CRVNModalController : public std::enable_shared_from_this<CRVNModalController>,
                            public CRVNModalHeaderViewDelegate,
                            public CRVNModalViewDelegate {
public:
    static constexpr double kHeaderHeight = 66;
    static constexpr double kModalWidthMargin = 30;
    static constexpr double kTranslationDuration = 0.1;
    static constexpr double kSpringBounciness = 5;
    static constexpr double kSpringSpeed = 20;
    static constexpr const char* kScaleAnimationKey = "modalScaleAnimation";
    static constexpr const char* kYTranslationAnimationKey = "modalYTranslationAnimation";
    static constexpr const char* kXTranslationAnimationKey = "modalXTranslationAnimation";
    static constexpr const char* kHeaderTranslationAnimationKey = "headerTranslation";
    static constexpr const char* kFooterTranslationAnimationKey = "footerTranslation";

    // initWithSuperView: the overlay lives in `superView` (held weakly).
    static std::shared_ptr<CRVNModalController> create(const std::shared_ptr<ui::View>& superView);
    explicit CRVNModalController(std::weak_ptr<ui::View> superView);

    std::shared_ptr<CRVNModalControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNModalControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    // Opens `modalView` growing out of `screenPosition` (superview coordinates) when animated. A
    // title of nothing keeps the header's title; `presentingObject` is held weakly and handed back
    // to the page when it closes.
    void presentModalWithScreenPosition(gfx::Point screenPosition, std::shared_ptr<CRVNModalView> modalView,
        const std::optional<std::string>& title, std::weak_ptr<void> presentingObject, bool animated);
    void dismissModal();

    // CRVNModalHeaderViewDelegate
    void modalContainerCloseButtonWasPressed() override;
    // CRVNModalViewDelegate
    void modalViewSizeAvailable() override;
    void modalCloseRequested() override;
    void modalRequestedToOpenModalViewController(const std::shared_ptr<ui::ViewController>& viewController) override;

    // From a presentation to its clean-up (a page closed without animation stays on screen).
    bool isPresenting() const { return m_isOpen; }
    bool isClosing() const { return m_isClosing; }
    bool hasAnimation() const { return m_hasAnimation; }
    bool isTransitioning() const { return m_isTransitioning; }
    gfx::Point lastCurrentModalInitialPosition() const { return m_lastCurrentModalInitialPosition; }
    std::shared_ptr<void> presentingObject() const { return m_presentingObject.lock(); }

    const std::shared_ptr<CRVNModalView>& currentModal() const { return m_currentModal; }
    const std::shared_ptr<ui::View>& currentModalFooter() const { return m_currentModalFooter; }
    const std::shared_ptr<CRVNModalBackgroundView>& backgroundView() const { return m_backgroundView; }
    const std::shared_ptr<CRVNModalHeaderView>& modalHeaderView() const { return m_modalHeaderView; }
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return m_scrollView; }

    const std::shared_ptr<ui::LayoutConstraint>& scrollViewTopConstraint() const { return m_scrollViewTopConstraint; }
    const std::shared_ptr<ui::LayoutConstraint>& scrollViewLeftConstraint() const { return m_scrollViewLeftConstraint; }
    const std::shared_ptr<ui::LayoutConstraint>& currentModalTopConstraint() const { return m_currentModalTopConstraint; }
    const std::shared_ptr<ui::LayoutConstraint>& currentModalBottomConstraint() const { return m_currentModalBottomConstraint; }
    const std::shared_ptr<ui::LayoutConstraint>& modalHeaderTopConstraint() const { return m_modalHeaderTopConstraint; }
    const std::shared_ptr<ui::LayoutConstraint>& modalFooterBottomConstraint() const { return m_modalFooterBottomConstraint; }

private:
    void createAnimations();
    void addModalView(const std::shared_ptr<ui::View>& superView, const std::shared_ptr<CRVNModalView>& modalView);
    // Adds constraints to the superview, noted so that the next presentation takes them away.
    void holdInSuperview(ui::View& superView, const std::vector<std::shared_ptr<ui::LayoutConstraint>>& constraints);
    void outsideTapped(ui::GestureRecognizer& recognizer);
    // The opening (0) or closing (1) motion of the scroll view, header, footer and page.
    void runModalAnimation(CRVNModalAnimationType type);
    void cleanUp();

    std::weak_ptr<CRVNModalControllerDelegate> m_delegate;
    std::weak_ptr<ui::View> m_superview;
    std::shared_ptr<CRVNModalBackgroundView> m_backgroundView;
    std::shared_ptr<CRVNModalHeaderView> m_modalHeaderView;
    std::shared_ptr<ui::ScrollView> m_scrollView;
    // Stands for the scroll view's content area: the page's top and bottom constraints hold to it,
    // so that its height (the page's bottom) becomes the scroll view's content height.
    std::shared_ptr<ui::View> m_contentArea;
    std::shared_ptr<ui::TapGestureRecognizer> m_outsideTap;
    std::shared_ptr<CRVNModalView> m_currentModal;
    std::shared_ptr<ui::View> m_currentModalFooter;
    std::weak_ptr<void> m_presentingObject;
    bool m_hasAnimation = false;
    bool m_isTransitioning = false;
    bool m_isOpen = false;
    bool m_isClosing = false;
    gfx::Point m_lastCurrentModalInitialPosition;

    std::vector<std::shared_ptr<ui::LayoutConstraint>> m_superviewConstraints;
    std::shared_ptr<ui::LayoutConstraint> m_scrollViewTopConstraint;
    std::shared_ptr<ui::LayoutConstraint> m_scrollViewLeftConstraint;
    std::shared_ptr<ui::LayoutConstraint> m_currentModalTopConstraint;
    std::shared_ptr<ui::LayoutConstraint> m_currentModalBottomConstraint;
    // Present while the page sits in the middle of the screen instead of under the header.
    std::shared_ptr<ui::LayoutConstraint> m_currentModalCenterYConstraint;
    bool m_currentModalPlaced = false;
    std::shared_ptr<ui::LayoutConstraint> m_modalHeaderTopConstraint;
    std::shared_ptr<ui::LayoutConstraint> m_modalFooterBottomConstraint;

    std::shared_ptr<ui::SpringAnimation> m_modalScaleAnimation;
    std::shared_ptr<ui::BasicAnimation> m_modalYTranslationAnimation;
    std::shared_ptr<ui::BasicAnimation> m_modalXTranslationAnimation;
    std::shared_ptr<ui::BasicAnimation> m_headerTranslationAnimation;
    std::shared_ptr<ui::BasicAnimation> m_modalFooterTranslationAnimation;
};
