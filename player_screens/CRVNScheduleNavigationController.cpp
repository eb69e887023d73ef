/*
 * Sets up the schedule screen as the root of the navigation stack, keeps it laid out below the bar
 * and passes its events on to scheduleDelegate. Each event first asks answers(), and only the
 * close has a fallback.
 */
#include "player_screens/CRVNScheduleNavigationController.h"

#include "platform/graphics/Color.h"
#include "platform/ui/NavigationBar.h"

#include <algorithm>

using ScheduleContainerOperation = CRVNScheduleNavigationControllerDelegate::Operation;

std::shared_ptr<CRVNScheduleViewController> CRVNScheduleNavigationController::scheduleViewController() const
{
    // The cast gives null if the first screen is of another type.
    return viewControllers().empty() ? nullptr : std::dynamic_pointer_cast<CRVNScheduleViewController>(viewControllers().front());
}

void CRVNScheduleNavigationController::viewDidLoad()
{
    ui::NavigationController::viewDidLoad();
    view()->setBackgroundColor(gfx::Color::rgb255(kBackgroundWhite, kBackgroundWhite, kBackgroundWhite));
    // Screens already on the stack are kept, so a second root is not pushed over them.
    if (!viewControllers().empty())
        return;
    auto schedule = std::make_shared<CRVNScheduleViewController>();
    // shared_from_this() yields a base class pointer, hence the two casts; the container must
    // already be owned by a shared_ptr.
    schedule->setDelegate(std::static_pointer_cast<CRVNScheduleViewControllerDelegate>(
        std::static_pointer_cast<CRVNScheduleNavigationController>(shared_from_this())));
    pushViewController(schedule, false);
}

void CRVNScheduleNavigationController::viewDidLayoutSubviews()
{
    ui::NavigationController::viewDidLayoutSubviews();
    auto top = topViewController();
    // Checked first so that layout does not itself make the screen load its view.
    if (!top || !top->isViewLoaded())
        return;
    const auto bounds = view()->bounds();
    const double barBottom = isNavigationBarHidden() ? 0 : navigationBar()->frame().maxY();
    // With a height of 800 and a bar ending at 64 the screen gets 736; a bar taller than the view
    // gives 0, not a negative height.
    const gfx::Rect frame { 0, barBottom, bounds.width(), std::max(bounds.height() - barBottom, 0.0) };
    // An unchanged frame is not set again, which avoids needless layout passes.
    if (!(top->view()->frame() == frame))
        top->view()->setFrame(frame);
}

void CRVNScheduleNavigationController::didBackButtonClicked()
{
    auto owner = scheduleDelegate();
    if (owner && owner->answers(ScheduleContainerOperation::didClickNavigationCloseButton)) {
        owner->didClickNavigationCloseButton();
        return;
    }
    dismissViewControllerAnimated(true);
}

void CRVNScheduleNavigationController::didSelectShowWithContent(const std::shared_ptr<QMContent>& content)
{
    auto owner = scheduleDelegate();
    if (owner && owner->answers(ScheduleContainerOperation::didSelectShowWithContent))
        owner->didSelectShowWithContent(content);
}

void CRVNScheduleNavigationController::didSelectLiveTV()
{
    auto owner = scheduleDelegate();
    if (owner && owner->answers(ScheduleContainerOperation::didSelectLiveTV))
        owner->didSelectLiveTV();
}
