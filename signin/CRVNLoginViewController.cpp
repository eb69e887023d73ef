#include "signin/CRVNLoginViewController.h"

#include "platform/foundation/RunLoop.h"
#include "signin/CRVNAuthControllerDelegate.h"

std::shared_ptr<CRVNLoginViewController> CRVNLoginViewController::init()
{
    auto login = std::make_shared<CRVNLoginViewController>();
    login->setViewControllers({ std::make_shared<ui::ViewController>() }, false);
    login->setNavigationBarHidden(true);
    return login;
}

std::shared_ptr<CRVNLoginViewController> CRVNLoginViewController::initWithMVPDs(std::vector<nlohmann::json> providers)
{
    auto login = std::make_shared<CRVNLoginViewController>();
    login->m_mvpds = std::move(providers);
    auto grid = CRVNLoginProviderSelectorViewController::create();
    grid->setDelegate(std::static_pointer_cast<CRVNLoginProviderSelectorViewControllerDelegate>(login));
    login->setViewControllers({ grid }, false);
    login->setNavigationBarHidden(true);
    return login;
}

void CRVNLoginViewController::viewDidDisappear(bool animated)
{
    ui::NavigationController::viewDidDisappear(animated);
    if (presentingViewController())
        return; // covered, not dismissed
    std::weak_ptr<CRVNLoginViewControllerDelegate> delegate = m_loginDelegate;
    fnd::RunLoop::main().post([delegate] {
        if (auto d = delegate.lock())
            d->loginDidClose();
    });
}

void CRVNLoginViewController::didCloseButtonClicked()
{
    if (auto presenter = std::dynamic_pointer_cast<CRVNAuthControllerDelegate>(presentingViewController()))
        presenter->setAuthenticationFailed();
    dismissViewControllerAnimated(true);
}

void CRVNLoginViewController::didProviderClicked(const std::string& providerId)
{
    if (auto presenter = std::dynamic_pointer_cast<CRVNAuthControllerDelegate>(presentingViewController()))
        presenter->setCableProvider(providerId);
}
