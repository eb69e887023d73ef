// The transition of the full-screen push-notification prompt (0.5 s). Presenting, the screen fades
// in over 0.2 s, then starts its elements' entrance and the transition completes at once (the
// entrance runs on after it). Dismissing, the screen first runs its elements' exit, then fades out
// over 0.2 s, leaves the container and completes the transition.
#pragma once

#include "platform/ui/ViewControllerTransitioning.h"

#include <memory>

class QMPushNotificationAnimationController : public ui::ViewControllerAnimatedTransitioning {
public:
    static constexpr double kTransitionDuration = 0.5;
    static constexpr double kFadeDuration = 0.2;

    explicit QMPushNotificationAnimationController(bool presenting = false) : m_presenting(presenting) {}

    bool presenting() const { return m_presenting; }
    void setPresenting(bool presenting) { m_presenting = presenting; }

    double transitionDuration(const ui::ViewControllerContextTransitioning* context) const override;
    void animateTransition(std::shared_ptr<ui::ViewControllerContextTransitioning> context) override;

private:
    bool m_presenting;
};
