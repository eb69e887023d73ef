/*
 * Runs either direction of the prompt's transition, as chosen by the presenting flag. It fits both
 * views to the container, fades the whole view itself, and leaves the element animations to the
 * prompt screen when the context's controller is one. Either path ends by completing the
 * transition from an animation's completion handler.
 */
#include "app/QMPushNotificationAnimationController.h"

#include "app/QMPushNotificationsViewController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ViewController.h"

double QMPushNotificationAnimationController::transitionDuration(const ui::ViewControllerContextTransitioning*) const
{
    return kTransitionDuration;
}

void QMPushNotificationAnimationController::animateTransition(std::shared_ptr<ui::ViewControllerContextTransitioning> context)
{
    auto container = context->containerView();
    auto toView = context->viewForKey(ui::TransitionContextKey::To);
    auto fromView = context->viewForKey(ui::TransitionContextKey::From);
    for (const auto& view : { toView, fromView }) {
        if (view && container)
            view->setFrame(container->frame());
    }

    if (m_presenting) {
        auto screen = std::dynamic_pointer_cast<QMPushNotificationsViewController>(context->viewControllerForKey(ui::TransitionContextKey::To));
        // The view turns transparent and its elements take their hidden state before it joins the
        // container, so the finished screen is not seen ahead of the fade.
        toView->setAlpha(0);
        if (screen)
            screen->prepareForEnter();
        container->addSubview(toView);
        ui::ViewAnimation::animateWithDuration(kFadeDuration, [toView] { toView->setAlpha(1); }, [screen, context](bool) {
            if (screen)
                screen->animateEnter();
            context->completeTransition(true);
        });
        return;
    }

    // Kept as a closure so that it can wait for the elements' exit. For the prompt screen that
    // exit takes 3 x 0.2 s, so the context completes about 0.8 s after the start; a screen of
    // another class fades at once.
    auto fadeOut = [fromView, context] {
        ui::ViewAnimation::animateWithDuration(kFadeDuration, [fromView] { fromView->setAlpha(0); }, [fromView, context](bool) {
            fromView->removeFromSuperview();
            context->completeTransition(true);
        });
    };
    if (auto screen = std::dynamic_pointer_cast<QMPushNotificationsViewController>(context->viewControllerForKey(ui::TransitionContextKey::From)))
        screen->animateExitWithCompletionHandler(fadeOut);
    else
        fadeOut();
}
