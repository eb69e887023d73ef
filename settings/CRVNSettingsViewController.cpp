/*
 * Relays requests between the settings overview at the root of this navigation stack and the owner
 * set as settingsDelegate. viewDidLoad installs the overview with the container as its delegate,
 * and from then on the overview asks answers() and sends its requests here. The owner is locked
 * afresh from its weak pointer for each request, so one that has gone counts as none. Close has a
 * fallback here; the two page requests have none.
 */
#include "settings/CRVNSettingsViewController.h"

#include "home/CRVNAnimatableViewController.h"

using SettingsOperation = CRVNSettingsViewControllerDelegate::Operation;
using OverviewOperation = CRVNSettingsOverviewViewControllerDelegate::Operation;

std::shared_ptr<CRVNSettingsOverviewViewController> CRVNSettingsViewController::overviewViewController() const
{
    // The front of the stack is its root, so pages pushed later do not change the result. A root
    // of another type gives null.
    return viewControllers().empty() ? nullptr : std::dynamic_pointer_cast<CRVNSettingsOverviewViewController>(viewControllers().front());
}

void CRVNSettingsViewController::viewDidLoad()
{
    ui::NavigationController::viewDidLoad();
    if (!viewControllers().empty())
        return;
    auto overview = std::make_shared<CRVNSettingsOverviewViewController>();
    // Set before the push, so the overview has its delegate when it enters the stack.
    overview->setDelegate(std::static_pointer_cast<CRVNSettingsOverviewViewControllerDelegate>(
        std::static_pointer_cast<CRVNSettingsViewController>(shared_from_this())));
    pushViewController(overview, false);
}

uint32_t CRVNSettingsViewController::supportedInterfaceOrientations() const
{
    return CRVNAnimatableViewController::supportedInterfaceOrientationsOfScreens();
}

bool CRVNSettingsViewController::answers(OverviewOperation operation) const
{
    auto owner = settingsDelegate();
    switch (operation) {
    case OverviewOperation::didBackButtonClicked:
        return true;
    case OverviewOperation::didRequestDetailsViewController:
        return owner && owner->answers(SettingsOperation::didRequestDetailsViewController);
    case OverviewOperation::didRequestDetailsViewControllerDismissal:
        return owner && owner->answers(SettingsOperation::didRequestDetailsViewControllerDismissal);
    }
    // An operation not listed above counts as unanswered.
    return false;
}

void CRVNSettingsViewController::didBackButtonClicked()
{
    // The locked pointer keeps the owner alive until its close call returns.
    auto owner = settingsDelegate();
    if (owner && owner->answers(SettingsOperation::didClickSettingsCloseButton)) {
        owner->didClickSettingsCloseButton();
        return;
    }
    dismissViewControllerAnimated(true);
}

void CRVNSettingsViewController::didRequestDetailsViewController(const std::shared_ptr<ui::ViewController>& page)
{
    auto owner = settingsDelegate();
    if (owner && owner->answers(SettingsOperation::didRequestDetailsViewController))
        owner->didRequestDetailsViewController(page);
}

void CRVNSettingsViewController::didRequestDetailsViewControllerDismissal()
{
    auto owner = settingsDelegate();
    if (owner && owner->answers(SettingsOperation::didRequestDetailsViewControllerDismissal))
        owner->didRequestDetailsViewControllerDismissal();
}
