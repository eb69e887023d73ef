// The sign-in screens' navigation controller, presented by the screen that needs a sign-in. Made
// with the providers it starts at the provider grid; made plainly it starts without a provider list
// (the provider's page is needed before any grid was shown). The provider's sign-in page address
// arrives through setUrl. The grid's choice of a provider and its close button reach the presenting
// screen when it adopts CRVNAuthControllerDelegate (setCableProvider, setAuthenticationFailed); the
// close button dismisses the screens. However they were dismissed, the login delegate hears
// loginDidClose on the main queue once the dismissal is over. Main thread only.
#pragma once

#include "platform/ui/NavigationController.h"
#include "signin/CRVNLoginProviderSelectorViewController.h"
#include "signin/CRVNLoginViewControllerDelegate.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

class CRVNLoginViewController : public ui::NavigationController, public CRVNLoginProviderSelectorViewControllerDelegate {
public:
    static std::shared_ptr<CRVNLoginViewController> init();
    static std::shared_ptr<CRVNLoginViewController> initWithMVPDs(std::vector<nlohmann::json> providers);

    std::string className() const override { return "CRVNLoginViewController"; }

    const std::vector<nlohmann::json>& mvpds() const { return m_mvpds; }
    // The provider's sign-in page.
    const std::string& url() const { return m_url; }
    void setUrl(std::string url) { m_url = std::move(url); }

    std::shared_ptr<CRVNLoginViewControllerDelegate> loginDelegate() const { return m_loginDelegate.lock(); }
    void setLoginDelegate(std::weak_ptr<CRVNLoginViewControllerDelegate> delegate) { m_loginDelegate = std::move(delegate); }

    void viewDidDisappear(bool animated) override;

    // The provider grid's choices.
    void didCloseButtonClicked() override;
    void didProviderClicked(const std::string& providerId) override;
    void didMoreProvidersClicked() override {}

private:
    std::vector<nlohmann::json> m_mvpds;
    std::string m_url;
    std::weak_ptr<CRVNLoginViewControllerDelegate> m_loginDelegate;
};
