#include "show/CRVNShowViewController.h"

#include "content/QMDataMediator.h"
#include "platform/foundation/Device.h"
#include "platform/ui/Button.h"
#include "show/CRVNShowController.h"
#include "show/CRVNShowControllerPhone.h"
#include "show/CRVNShowControllerTablet.h"

CRVNShowViewController::CRVNShowViewController()
    : CRVNShowViewController(QMDataMediator::sharedMediator().currentSelectedContent())
{
}

CRVNShowViewController::CRVNShowViewController(std::shared_ptr<QMContent> content)
    : m_content(std::move(content))
{
}

std::shared_ptr<CRVNShowController> CRVNShowViewController::showController() const
{
    return std::dynamic_pointer_cast<CRVNShowController>(controller());
}

void CRVNShowViewController::viewDidLoad()
{
    CRVNAnimatableViewController::viewDidLoad();
    // The page resets the ad section as it loads.
    auto& store = m_store ? *m_store : QMDataMediator::sharedMediator();
    const bool tablet = fnd::Device::currentDevice().isPad();
    std::shared_ptr<CRVNShowController> page;
    if (tablet)
        page = std::make_shared<CRVNShowControllerTablet>(store);
    else
        page = std::make_shared<CRVNShowControllerPhone>(store);
    page->setDelegate(std::dynamic_pointer_cast<CRVNShowViewController>(shared_from_this()));
    page->setContentView(view());
    page->loadContent();
    setController(page);
    // The tablet page keeps its side menu's sign-in footer current.
    if (tablet)
        page->verifyIfUserIsAuthenticated();
}

void CRVNShowViewController::viewDidAppear(bool animated)
{
    CRVNAnimatableViewController::viewDidAppear(animated);
    if (auto phone = std::dynamic_pointer_cast<CRVNShowControllerPhone>(controller()))
        phone->pageDidAppear();
}

std::shared_ptr<CRVNShowSponsorView> CRVNShowViewController::showSponsorView() const
{
    auto phone = std::dynamic_pointer_cast<CRVNShowControllerPhone>(controller());
    return phone ? phone->sponsorView() : nullptr;
}

std::shared_ptr<ui::Button> CRVNShowViewController::closeButton() const
{
    auto phone = std::dynamic_pointer_cast<CRVNShowControllerPhone>(controller());
    return phone ? phone->backButton() : nullptr;
}

void CRVNShowViewController::shouldGoBack()
{
    if (auto page = showController())
        page->setBackButtonClicked(true);
    close();
}

void CRVNShowViewController::close()
{
    std::weak_ptr<CRVNShowViewControllerDelegate> presenter = m_delegate;
    dismissViewControllerAnimated(true, [presenter] {
        if (auto delegate = presenter.lock())
            delegate->checkIfUserIsStillLoggedIn();
    });
}
