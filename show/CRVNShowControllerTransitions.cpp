/*
 * Fades the show page in when it opens from the home, live or schedule screen, and out when it
 * goes back to one of them. The animator's class tells the direction and the transition type tells
 * the moment, and both must match before anything moves. The enter fade also ends its transition
 * when it completes, while the exit fade only changes the page's alpha.
 */
#include "show/CRVNShowController.h"

#include "home/CRVNHomeToShowAnimator.h"
#include "home/CRVNLiveToShowAnimator.h"
#include "home/CRVNScheduleToShowAnimator.h"
#include "home/CRVNShowToHomeAnimator.h"
#include "home/CRVNShowToLiveAnimator.h"
#include "home/CRVNShowToScheduleAnimator.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimation.h"

void CRVNShowController::animatorWillAnimateWithTransitionType(CRVNAnimator& animator, CRVNTransitionType type)
{
    CRVNAnimatableController::animatorWillAnimateWithTransitionType(animator, type);
    const auto& container = animator.container();
    if (!m_contentView)
        return;
    // A speed of zero or less counts as 1, which keeps the divisions below defined. A speed of 2
    // halves the fade times and the delay.
    const double speed = animator.transitionSpeed() > 0 ? animator.transitionSpeed() : 1;
    std::weak_ptr<ui::View> view = m_contentView;

    const bool exitAnimator = dynamic_cast<CRVNShowToHomeAnimator*>(&animator) || dynamic_cast<CRVNShowToLiveAnimator*>(&animator)
        || dynamic_cast<CRVNShowToScheduleAnimator*>(&animator);
    if (type == CRVNTransitionType::Left && exitAnimator) {
        // The page fades away over the screen it returns to, which ends the transition.
        ui::ViewAnimation::animateWithDuration(kExitFadeDuration / speed, [view] {
            if (auto page = view.lock())
                page->setAlpha(0);
        });
        return;
    }

    const bool enterAnimator = dynamic_cast<CRVNHomeToShowAnimator*>(&animator) || dynamic_cast<CRVNLiveToShowAnimator*>(&animator)
        || dynamic_cast<CRVNScheduleToShowAnimator*>(&animator);
    if (type != CRVNTransitionType::Entered || !enterAnimator || !container)
        return;
    // The page must be in the container, framed and at alpha 0 before the animation starts, or the
    // fade would have no transparent starting point.
    container->addSubview(m_contentView);
    m_contentView->setFrame(container->bounds());
    m_contentView->setAlpha(0);
    std::weak_ptr<CRVNAnimator> weakAnimator = animator.shared_from_this();
    ui::ViewAnimation::animateWithDuration(kEnterFadeDuration / speed, kEnterFadeDelay / speed, 0,
        [view] {
            if (auto page = view.lock())
                page->setAlpha(1);
        },
        [weakAnimator](bool) {
            if (auto transition = weakAnimator.lock())
                transition->endTransition();
        });
}
