/*
 * Fades a black view in and out with a single reused animation object, whose completion block
 * decides what follows the fade. Both directions go through fadeTo(), so the block has to be set
 * before that call.
 */
#include "home/CRVNModalBackgroundView.h"

#include "platform/ui/AnimationEngine.h"
#include "platform/ui/AnimationProperties.h"

CRVNModalBackgroundView::CRVNModalBackgroundView()
    : m_backgroundFadeAnimation(ui::BasicAnimation::animationWithProperty(ui::AnimationProperties::viewAlpha()))
{
    setBackgroundColor(gfx::Color::black());
    setAlpha(0);
    m_backgroundFadeAnimation->setDuration(kFadeDuration);
    m_backgroundFadeAnimation->setTimingFunction(ui::AnimationTimingFunction(0.7, 0.96, 0.41, 0.98));
}

void CRVNModalBackgroundView::fadeTo(double alpha)
{
    // Starting from the present alpha avoids a jump when a fade is cut short: a close asked for at
    // 0.5 runs from 0.5 to 0.
    m_backgroundFadeAnimation->setFromValue(ui::AnimationValue(this->alpha()));
    m_backgroundFadeAnimation->setToValue(ui::AnimationValue(alpha));
    ui::AnimationEngine::shared().addAnimation(shared_from_this(), m_backgroundFadeAnimation, kBackgroundFadeAnimationKey);
}

void CRVNModalBackgroundView::presentModal()
{
    // Set first: a close's fade that this one replaces ends unfinished, and must not remove the view.
    m_backgroundFadeAnimation->setCompletionBlock({});
    fadeTo(kPresentedAlpha);
}

void CRVNModalBackgroundView::dismissModal()
{
    // The view owns the animation that stores this block, so a strong capture would be a cycle.
    std::weak_ptr<ui::View> weakSelf = weak_from_this();
    m_backgroundFadeAnimation->setCompletionBlock([weakSelf](ui::Animation&, bool finished) {
        if (auto self = weakSelf.lock(); self && finished)
            self->removeFromSuperview();
    });
    fadeTo(0);
}
