/*
 * Slides a square panel between the centre of the presenter and a place just below it.
 * forPresenterOfSize fixes both frames and the direction up front, and animateTransition then
 * moves the panel from one to the other. Opening and closing use the same two frames in swapped
 * roles.
 */
#include "home/ResumeWatchingAnimator.h"

#include "platform/ui/View.h"
#include "platform/ui/ViewAnimation.h"

// For a presenter of 1024 by 768 the panel's centre is at 512, 384.
gfx::Rect ResumeWatchingAnimator::centredFrame(gfx::Size size)
{
    return { size.width / 2 - kPanelSide / 2, size.height / 2 - kPanelSide / 2, kPanelSide, kPanelSide };
}

// The top edge lies on the presenter's bottom edge, at y = 768 for that size, so none of the panel
// is visible. The x matches centredFrame, which makes the movement purely vertical.
gfx::Rect ResumeWatchingAnimator::belowFrame(gfx::Size size)
{
    return { size.width / 2 - kPanelSide / 2, size.height, kPanelSide, kPanelSide };
}

std::shared_ptr<ResumeWatchingAnimator> ResumeWatchingAnimator::forPresenterOfSize(gfx::Size size, bool presenting)
{
    auto animator = std::make_shared<ResumeWatchingAnimator>();
    animator->setDuration(kDuration);
    animator->setPresenting(presenting);
    animator->setOriginFrame(presenting ? belowFrame(size) : centredFrame(size));
    animator->setDestinyFrame(presenting ? centredFrame(size) : belowFrame(size));
    return animator;
}

double ResumeWatchingAnimator::transitionDuration(const ui::ViewControllerContextTransitioning* /*context*/) const { return m_duration; }

void ResumeWatchingAnimator::animateTransition(std::shared_ptr<ui::ViewControllerContextTransitioning> context)
{
    auto toView = context->viewForKey(ui::TransitionContextKey::To);
    auto fromView = context->viewForKey(ui::TransitionContextKey::From);
    auto container = context->containerView();
    if (toView)
        toView->setFrame(m_originFrame);
    if (m_presenting && toView && container) {
        container->addSubview(toView);
        container->bringSubviewToFront(*toView);
    }
    // The panel is the view arriving when presenting and the view leaving when dismissing.
    auto moving = m_presenting ? toView : fromView;
    const gfx::Rect destiny = m_destinyFrame;
    // The blocks hold their own copies of the view, frame and context, so they do not depend on
    // the animator still being alive. With no view to move, the completion still ends the
    // transition.
    ui::ViewAnimation::animateWithDuration(m_duration, [moving, destiny] {
        if (moving)
            moving->setFrame(destiny);
    }, [context](bool) { context->completeTransition(true); });
}
