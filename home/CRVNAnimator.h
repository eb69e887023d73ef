// The transition object between two full-screen screens. It runs no animation and adds no view
// itself: it tells the screen controllers of both sides what is happening, and the screens run
// their own animations, chosen by the animator's exact class (its six subclasses differ only by
// their speed factor). In animateTransition(), all in one turn of the run loop: the left screen's
// controller, then the entered screen's, hear animatorAnimateTransitionType (they create their
// animations, with start times still to come), the entered screen begins to appear, then both hear
// animatorWillAnimateWithTransitionType (left first; they insert or prepare views). The controller
// whose animation finishes the transition calls endTransition(): both hear
// animatorDidAnimateWithTransitionType (left first), the transition completes as finished, and the
// entered screen has appeared. A side that is not an animatable screen hears nothing.
//
// One animator serves one transition. It keeps both screens and the container until it goes; the
// context is held weakly (the presentation keeps it until it completes). Main thread only.
#pragma once

#include "home/CRVNAnimatableController.h"
#include "platform/ui/ViewControllerTransitioning.h"

#include <memory>
#include <string>

class CRVNAnimatableViewController;

namespace ui {
class View;
class ViewController;
}

class CRVNAnimator : public ui::ViewControllerAnimatedTransitioning, public std::enable_shared_from_this<CRVNAnimator> {
public:
    static constexpr double kDuration = 1.0;

    CRVNAnimator() = default;

    virtual std::string className() const { return "CRVNAnimator"; }

    double duration() const { return m_duration; }
    // The factor by which screens that honour it divide their animations' durations and delays.
    double transitionSpeed() const { return m_transitionSpeed; }

    const std::shared_ptr<ui::View>& container() const { return m_container; }
    std::shared_ptr<ui::ViewControllerContextTransitioning> transitionContext() const { return m_transitionContext.lock(); }
    const std::shared_ptr<CRVNAnimatableViewController>& fromAnimatableViewController() const { return m_from; }
    const std::shared_ptr<CRVNAnimatableViewController>& toAnimatableViewController() const { return m_to; }

    double transitionDuration(const ui::ViewControllerContextTransitioning* context) const override;
    void animateTransition(std::shared_ptr<ui::ViewControllerContextTransitioning> context) override;

    // The animatable screen a controller stands for: a navigation controller stands for its top
    // controller; nothing when that is not an animatable screen.
    static std::shared_ptr<CRVNAnimatableViewController> checkIfViewControllerIsAnAnimatableViewController(
        const std::shared_ptr<ui::ViewController>& controller);

    // Step 4: the animate callbacks (left, then entered), then the entered screen begins to appear.
    void animateTransitionFromViewController(const std::shared_ptr<CRVNAnimatableViewController>& from,
        const std::shared_ptr<CRVNAnimatableViewController>& to, const std::shared_ptr<ui::View>& container);
    // Step 5: the will callbacks (left, then entered), to the screens stored by animateTransition()
    // whatever the arguments say.
    void willEnterTransitonFromViewController(const std::shared_ptr<CRVNAnimatableViewController>& from,
        const std::shared_ptr<CRVNAnimatableViewController>& to, const std::shared_ptr<ui::View>& container);
    // Called by the screen controller whose animation ends the transition: the did callbacks (left,
    // then entered), the transition completes as finished, the entered screen has appeared.
    void endTransition();

protected:
    void setTransitionSpeed(double speed) { m_transitionSpeed = speed; }

private:
    void sendToControllers(void (CRVNAnimatableController::*step)(CRVNAnimator&, CRVNTransitionType),
        const std::shared_ptr<CRVNAnimatableViewController>& from, const std::shared_ptr<CRVNAnimatableViewController>& to);

    double m_duration = kDuration;
    double m_transitionSpeed = 1.0;
    std::shared_ptr<ui::View> m_container;
    std::weak_ptr<ui::ViewControllerContextTransitioning> m_transitionContext;
    std::shared_ptr<CRVNAnimatableViewController> m_from;
    std::shared_ptr<CRVNAnimatableViewController> m_to;
};
