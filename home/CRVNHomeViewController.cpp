#include "home/CRVNHomeViewController.h"

void CRVNHomeViewController::viewDidLoad()
{
    CRVNAnimatableViewController::viewDidLoad();
    auto homeController = CRVNHomeController::create();
    view()->setClipsToBounds(true);
    homeController->setContentView(view());
    homeController->setDelegate(std::static_pointer_cast<CRVNHomeViewController>(shared_from_this()));
    homeController->loadContent();
    setController(homeController);
}

void CRVNHomeViewController::viewDidAppear(bool animated)
{
    CRVNAnimatableViewController::viewDidAppear(animated);
    // Cleared before it runs, so a block that presents again never runs twice.
    if (auto block = std::exchange(m_homePresentationOnCompleteBlock, {}))
        block(std::static_pointer_cast<CRVNHomeViewController>(shared_from_this()));
}
