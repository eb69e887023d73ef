#include "show/CRVNShowController.h"

#include "home/CRVNHomeToShowAnimator.h"
#include "home/CRVNLiveToShowAnimator.h"
#include "home/CRVNScheduleToShowAnimator.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimation.h"

void CRVNShowController::animatorWillAnimateWithTransitionType(CRVNAnimator& animator, CRVNTransitionType type)
{
    CRVNAnimatableController::animatorWillAnimateWithTransitionType(animator, type);
    const bool enterAnimator = dynamic_cast<CRVNHomeToShowAnimator*>(&animator) || dynamic_cast<CRVNLiveToShowAnimator*>(&animator)
        || dynamic_cast<CRVNScheduleToShowAnimator*>(&animator);
    const auto& container = animator.container();
    if (type != CRVNTransitionType::Entered || !enterAnimator || !container || !m_contentView)
        return;
    container->addSubview(m_contentView);
    m_contentView->setFrame(container->bounds());
    m_contentView->setAlpha(0);
    const double speed = animator.transitionSpeed() > 0 ? animator.transitionSpeed() : 1;
    std::weak_ptr<ui::View> view = m_contentView;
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
