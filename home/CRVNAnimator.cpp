/*
 * Carries a transition from the platform's context to the screen controllers of both sides.
 * animateTransition() finds and stores the two screens and sends them the first two steps. The
 * transition then stays open until a controller calls endTransition(), which sends the last step
 * and reports to the context. Every step goes through sendToControllers(), which fixes the order
 * of the two sides.
 */
#include "home/CRVNAnimator.h"

#include "home/CRVNAnimatableViewController.h"
#include "platform/ui/NavigationController.h"

double CRVNAnimator::transitionDuration(const ui::ViewControllerContextTransitioning* /*context*/) const { return m_duration; }

void CRVNAnimator::animateTransition(std::shared_ptr<ui::ViewControllerContextTransitioning> context)
{
    // Stored before the null test, so a null context also clears the one kept before.
    m_transitionContext = context;
    if (!context)
        return;
    m_container = context->containerView();
    // Either side may come out null; the later steps then skip it.
    m_from = checkIfViewControllerIsAnAnimatableViewController(context->viewControllerForKey(ui::TransitionContextKey::From));
    m_to = checkIfViewControllerIsAnAnimatableViewController(context->viewControllerForKey(ui::TransitionContextKey::To));
    animateTransitionFromViewController(m_from, m_to, m_container);
    willEnterTransitonFromViewController(m_from, m_to, m_container);
}

std::shared_ptr<CRVNAnimatableViewController> CRVNAnimator::checkIfViewControllerIsAnAnimatableViewController(
    const std::shared_ptr<ui::ViewController>& controller)
{
    // A null controller fails both casts and gives null.
    std::shared_ptr<ui::ViewController> screen = controller;
    if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(controller))
        screen = navigation->topViewController();
    return std::dynamic_pointer_cast<CRVNAnimatableViewController>(screen);
}

void CRVNAnimator::sendToControllers(void (CRVNAnimatableController::*step)(CRVNAnimator&, CRVNTransitionType),
    const std::shared_ptr<CRVNAnimatableViewController>& from, const std::shared_ptr<CRVNAnimatableViewController>& to)
{
    // Held here: a screen controller may end the transition, and so release this animator's
    // screens, from within its callback.
    auto self = weak_from_this().lock();
    // Both controllers are fetched before the first call, so the left side's callback cannot
    // change which controller the entered side's call reaches.
    auto fromController = from ? from->controller() : nullptr;
    auto toController = to ? to->controller() : nullptr;
    if (fromController)
        ((*fromController).*step)(*this, CRVNTransitionType::Left);
    if (toController)
        ((*toController).*step)(*this, CRVNTransitionType::Entered);
}

void CRVNAnimator::animateTransitionFromViewController(const std::shared_ptr<CRVNAnimatableViewController>& from,
    const std::shared_ptr<CRVNAnimatableViewController>& to, const std::shared_ptr<ui::View>& /*container*/)
{
    sendToControllers(&CRVNAnimatableController::animatorAnimateTransitionType, from, to);
    if (to)
        to->beginAppearanceTransition(/*isAppearing=*/true, /*animated=*/true);
}

void CRVNAnimator::willEnterTransitonFromViewController(const std::shared_ptr<CRVNAnimatableViewController>& /*from*/,
    const std::shared_ptr<CRVNAnimatableViewController>& /*to*/, const std::shared_ptr<ui::View>& /*container*/)
{
    sendToControllers(&CRVNAnimatableController::animatorWillAnimateWithTransitionType, m_from, m_to);
}

void CRVNAnimator::endTransition()
{
    // Keeps the animator alive to the end of this function, even if completing the transition
    // drops the last outside reference to it.
    auto self = weak_from_this().lock();
    auto to = m_to; // the completion may release what the animator holds
    sendToControllers(&CRVNAnimatableController::animatorDidAnimateWithTransitionType, m_from, m_to);
    // If the context has gone there is nobody to report to, but the entered screen is still told
    // that it has appeared.
    if (auto context = m_transitionContext.lock())
        context->completeTransition(true);
    if (to)
        to->endAppearanceTransition();
}
