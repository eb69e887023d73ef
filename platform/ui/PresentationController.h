// Manages one presentation: the container view the presented view sits in, where that view goes
// (frameOfPresentedViewInContainerView), whether the presenter's view leaves the window while the
// presented one covers it, and hooks around the presentation and dismissal transitions (where
// custom subclasses add dimming views and the like). The presented controller owns it.
#pragma once

#include "platform/graphics/Geometry.h"

#include <memory>

namespace ui {

class View;
class ViewController;

class PresentationController : public std::enable_shared_from_this<PresentationController> {
public:
    PresentationController(const std::shared_ptr<ViewController>& presented, const std::shared_ptr<ViewController>& presenting);
    virtual ~PresentationController() = default;

    std::shared_ptr<ViewController> presentedViewController() const { return m_presented.lock(); }
    std::shared_ptr<ViewController> presentingViewController() const { return m_presenting.lock(); }
    std::shared_ptr<View> containerView() const { return m_containerView; }
    virtual std::shared_ptr<View> presentedView() const;
    // The container's bounds unless a subclass says otherwise.
    virtual gfx::Rect frameOfPresentedViewInContainerView() const;
    // False: the presenter stays in the window beneath (custom presentations).
    virtual bool shouldRemovePresentersView() const { return false; }

    virtual void presentationTransitionWillBegin() {}
    virtual void presentationTransitionDidEnd(bool /*completed*/) {}
    virtual void dismissalTransitionWillBegin() {}
    virtual void dismissalTransitionDidEnd(bool /*completed*/) {}
    virtual void containerViewWillLayoutSubviews() {}
    virtual void containerViewDidLayoutSubviews() {}

    // Set by the presentation machinery.
    void setContainerView(std::shared_ptr<View> container) { m_containerView = std::move(container); }

private:
    std::weak_ptr<ViewController> m_presented;
    std::weak_ptr<ViewController> m_presenting;
    std::shared_ptr<View> m_containerView;
};

} // namespace ui
