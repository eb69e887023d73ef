// The base of the pages the modal overlay (CRVNModalController) shows. A page's content goes into
// `modalContainerView`; once the overlay has placed the page it sends setupModalConstraints, which
// pins the container to the page's top and bottom and, on phones, to its sides, on tablets centres
// it at maxTabletModalWidthPercentage of the page's width, and then runs the page's own
// setupConstraints. The content's constraints give the container, and so the page, its height.
//
// The overlay, as the page's delegate, hears modalViewSizeAvailable after the first layout pass that
// follows its becoming the delegate, and again after a page that has grown asks to be placed anew
// (setNeedsModalPlacement): it places the page vertically each time. The
// hooks a page overrides: setupConstraints, maxTabletModalWidthPercentage, animationScale,
// runCustomModalAnimationOfType (the base fades the page in or out), dismissalCompletedForPresentingObject
// and setupModalFooterConstraint. A page with a footer sets modalFooter before it is presented.
//
// Main thread only. Pages are made with create() (or a subclass's, which calls attachContainer)
// and owned by std::shared_ptr.
#pragma once

#include "platform/ui/BasicAnimation.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

class CRVNModalView;
namespace ui {
class ViewController;
}

enum class CRVNModalAnimationType {
    Opening = 0,
    Closing = 1,
};

// What a page asks of the overlay that shows it. Every operation is optional.
class CRVNModalViewDelegate {
public:
    virtual ~CRVNModalViewDelegate() = default;
    virtual void modalViewSizeAvailable() {}
    virtual void modalCloseRequested() {}
    virtual void modalRequestedToOpenModalViewController(const std::shared_ptr<ui::ViewController>& /*viewController*/) {}
};

class CRVNModalView : public ui::View {
public:
    static constexpr const char* kModalAlphaAnimationKey = "modalAlphaAnimation";
    static constexpr double kDefaultAnimationScale = 0.4;

    CRVNModalView();
    static std::shared_ptr<CRVNModalView> create();

    std::string className() const override { return "CRVNModalView"; }

    const std::shared_ptr<ui::View>& modalContainerView() const { return m_modalContainerView; }

    // The page's footer, pinned by the overlay to the bottom of the screen while the page shows.
    const std::shared_ptr<ui::View>& modalFooter() const { return m_modalFooter; }
    void setModalFooter(std::shared_ptr<ui::View> footer) { m_modalFooter = std::move(footer); }

    std::shared_ptr<CRVNModalViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNModalViewDelegate> delegate) { m_delegate = std::move(delegate); }

    // Whether the first layout pass since the page was made is still to be reported.
    bool firstLayoutSubview() const { return m_firstLayoutSubview; }
    const std::shared_ptr<ui::BasicAnimation>& modalAlphaAnimation() const { return m_modalAlphaAnimation; }

    // Sent by the overlay once the page is in place: the container's constraints, then setupConstraints.
    void setupModalConstraints();

    // Hooks (base behaviour in brackets).
    // The page's content constraints inside the container [nothing].
    virtual void setupConstraints() {}
    // The container's share of the page's width on tablets [1.0].
    virtual double maxTabletModalWidthPercentage() const { return 1.0; }
    // The scale the page grows from and shrinks back to when animated [0.4].
    virtual double animationScale() const { return kDefaultAnimationScale; }
    // The page's own part of the opening and closing animations [its alpha from 0.5 to 1 when
    // opening, from 1 to 0 when closing, over `duration` seconds].
    virtual void runCustomModalAnimationOfType(CRVNModalAnimationType type, double duration);
    // After the overlay has closed the page; `presentingObject` is the one given to the overlay,
    // or nothing when it has gone since [nothing].
    virtual void dismissalCompletedForPresentingObject(const std::shared_ptr<void>& /*presentingObject*/) {}
    // The footer's content constraints, once the footer is in the overlay [nothing].
    virtual void setupModalFooterConstraint() {}

    void layoutSubviews() override;

protected:
    // For a page whose height changes once it is shown (content that arrives late): the overlay
    // hears modalViewSizeAvailable again after the next layout pass and places it anew.
    void setNeedsModalPlacement();
    // The base initialisation, once the page is held by a shared_ptr: the container joins it.
    void attachContainer();

private:
    std::shared_ptr<ui::View> m_modalContainerView;
    std::shared_ptr<ui::View> m_modalFooter;
    std::weak_ptr<CRVNModalViewDelegate> m_delegate;
    std::shared_ptr<ui::BasicAnimation> m_modalAlphaAnimation;
    bool m_firstLayoutSubview = true;
    bool m_placementPending = false;
};
