/*
 * Puts a dimming layer into the presentation's container and fades it together with the panel's
 * transition. The layer and its tap recognizer are built with the controller, but the tap's action
 * and the constraints wait until the presentation begins. A tap only asks the presenter to
 * dismiss; fading out and removing the layer belong to the dismissal step. The keyboard hooks
 * write frames to the log and change nothing.
 */
#include "home/ResumeWatchingPresentationController.h"

#include "platform/foundation/Log.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <cstdio>

ResumeWatchingPresentationController::ResumeWatchingPresentationController(const std::shared_ptr<ui::ViewController>& presented,
    const std::shared_ptr<ui::ViewController>& presenting)
    : ui::PresentationController(presented, presenting)
{
    setupDimmedView();
}

void ResumeWatchingPresentationController::setupDimmedView()
{
    m_dimmedView = std::make_shared<ui::View>();
    // The layer is sized by the constraints added when the presentation begins; constraints
    // derived from its autoresizing mask would conflict with them.
    m_dimmedView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_dimmedView->setBackgroundColor(gfx::Color::white(0));
    // Its action, handleTap, is attached once this controller is owned (it is held weakly there).
    m_tapRecognizer = std::make_shared<ui::TapGestureRecognizer>();
    m_dimmedView->addGestureRecognizer(m_tapRecognizer);
}

void ResumeWatchingPresentationController::presentationTransitionWillBegin()
{
    auto container = containerView();
    auto presented = presentedViewController();
    // With either one missing, no layer is shown and no tap action is attached.
    if (!container || !presented)
        return;
    // The controller owns the recognizer, so its action must hold the controller weakly to avoid a
    // cycle.
    std::weak_ptr<ui::PresentationController> weak = weak_from_this();
    m_tapRecognizer->addTarget([weak](ui::GestureRecognizer& recognizer) {
        if (auto self = std::static_pointer_cast<ResumeWatchingPresentationController>(weak.lock()))
            self->handleTap(recognizer);
    });
    // The layer has to be in the container before the constraints are added, as they tie the two
    // together.
    container->addSubview(m_dimmedView);
    m_dimmedView->addSubview(presented->view());
    const ui::LayoutConstraint::ViewMap views { { "dimmedView", m_dimmedView } };
    container->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|[dimmedView]|", 0, {}, views));
    container->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:|[dimmedView]|", 0, {}, views));
    // The starting point of the fade; without it the layer would appear at full strength at once.
    m_dimmedView->setAlpha(0);
    auto presenting = presentingViewController();
    auto coordinator = presenting ? presenting->transitionCoordinator() : nullptr;
    // The fade captures the layer itself, so it doesn't depend on the controller still being
    // alive.
    auto dimmed = m_dimmedView;
    if (coordinator)
        coordinator->animateAlongsideTransition([dimmed] { dimmed->setAlpha(kDimmedAlpha); }, {});
    else
        dimmed->setAlpha(kDimmedAlpha);
}

void ResumeWatchingPresentationController::dismissalTransitionWillBegin()
{
    auto presenting = presentingViewController();
    auto coordinator = presenting ? presenting->transitionCoordinator() : nullptr;
    auto dimmed = m_dimmedView;
    if (!coordinator) {
        dimmed->setAlpha(0);
        dimmed->removeFromSuperview();
        return;
    }
    // Removal waits for the completion; taking the layer out earlier would cut the fade short.
    // Without a coordinator, both happen at once above.
    coordinator->animateAlongsideTransition([dimmed] { dimmed->setAlpha(0); }, [dimmed] { dimmed->removeFromSuperview(); });
}

void ResumeWatchingPresentationController::handleTap(ui::GestureRecognizer& /*recognizer*/)
{
    if (auto presenting = presentingViewController())
        presenting->dismissViewControllerAnimated(true);
}

std::string ResumeWatchingPresentationController::describeRect(const gfx::Rect& rect)
{
    char text[128];
    // `%g` drops trailing zeros, so a 600-point square at (84, 212) reads "{{84, 212}, {600,
    // 600}}". Four values of at most 13 characters each fit the buffer easily.
    std::snprintf(text, sizeof text, "{{%g, %g}, {%g, %g}}", rect.x(), rect.y(), rect.width(), rect.height());
    return text;
}

void ResumeWatchingPresentationController::viewControllerWillShowKeyboard()
{
    fnd::logMessage("viewControllerWillShowKeyboard");
    auto presented = presentedViewController();
    // Uses the view only if it is already loaded, so that logging never causes it to load.
    // Otherwise an empty rectangle is logged.
    auto view = presented ? presented->viewIfLoaded() : nullptr;
    // The presented screen's frame on the screen.
    fnd::logMessage(describeRect(view ? view->convertRectToView(view->bounds(), nullptr) : gfx::Rect {}));
}

void ResumeWatchingPresentationController::viewControllerWillHideKeyboard()
{
    fnd::logMessage("viewControllerWillHideKeyboard");
    // Logs the frame within the container, unlike the show hook, which converts the view's bounds.
    fnd::logMessage(describeRect(frameOfPresentedViewInContainerView()));
}
