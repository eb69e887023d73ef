// Custom presentations: the transitioning delegate hands out an animator for presenting and one for
// dismissing (and, for the custom presentation style, the presentation controller); the animator
// gets a transition context with the container view, the controllers and views on both sides and
// their frames, and calls completeTransition() when its animation is over, which finishes the
// presentation or dismissal (appearance callbacks, completion).
#pragma once

#include "platform/graphics/Geometry.h"

#include <functional>
#include <memory>

namespace ui {

class PresentationController;
class View;
class ViewController;

enum class TransitionContextKey { From, To };

class ViewControllerContextTransitioning {
public:
    virtual ~ViewControllerContextTransitioning() = default;
    // The view in which the transition happens; the animator adds the "to" view here when presenting.
    virtual std::shared_ptr<View> containerView() const = 0;
    virtual std::shared_ptr<ViewController> viewControllerForKey(TransitionContextKey key) const = 0;
    // The views that move: nothing for a side that stays in place (the presenter under a custom or
    // over-full-screen presentation).
    virtual std::shared_ptr<View> viewForKey(TransitionContextKey key) const = 0;
    virtual gfx::Rect initialFrameForViewController(const ViewController& controller) const = 0;
    virtual gfx::Rect finalFrameForViewController(const ViewController& controller) const = 0;
    virtual bool isAnimated() const = 0;
    virtual bool isInteractive() const { return false; }
    virtual bool transitionWasCancelled() const = 0;
    // Ends the transition; false undoes it. Only the first call counts.
    virtual void completeTransition(bool didComplete) = 0;
};

class ViewControllerAnimatedTransitioning {
public:
    virtual ~ViewControllerAnimatedTransitioning() = default;
    virtual double transitionDuration(const ViewControllerContextTransitioning* context) const = 0;
    virtual void animateTransition(std::shared_ptr<ViewControllerContextTransitioning> context) = 0;
    virtual void animationEnded(bool /*transitionCompleted*/) {}
};

// Every operation is optional; nothing means the default behaviour.
class ViewControllerTransitioningDelegate {
public:
    virtual ~ViewControllerTransitioningDelegate() = default;
    virtual std::shared_ptr<ViewControllerAnimatedTransitioning> animationControllerForPresentedController(
        ViewController& /*presented*/, ViewController& /*presenting*/, ViewController& /*source*/)
    {
        return nullptr;
    }
    virtual std::shared_ptr<ViewControllerAnimatedTransitioning> animationControllerForDismissedController(ViewController& /*dismissed*/)
    {
        return nullptr;
    }
    virtual std::shared_ptr<PresentationController> presentationControllerForPresentedViewController(
        const std::shared_ptr<ViewController>& /*presented*/, const std::shared_ptr<ViewController>& /*presenting*/,
        ViewController& /*source*/)
    {
        return nullptr;
    }
};

// Alongside a size change (rotation): what the coordinator will run, and how long it lasts.
class ViewControllerTransitionCoordinator {
public:
    virtual ~ViewControllerTransitionCoordinator() = default;
    virtual double transitionDuration() const = 0;
    // `animation` runs with the change; `completion` once it is over.
    virtual void animateAlongsideTransition(std::function<void()> animation, std::function<void()> completion) = 0;
};

} // namespace ui
