// The provider grid screen, the first screen of a sign-in: when its view loads it has its
// controller show the "SIGN IN TO WATCH" panel over it, and it passes the viewer's choice (a
// provider, "more providers", or close) to its delegate, the sign-in navigation controller.
#pragma once

#include "home/CRVNAnimatableViewController.h"
#include "signin/CRVNLoginProviderSelectorController.h"

#include <memory>
#include <string>

class CRVNLoginProviderSelectorViewControllerDelegate {
public:
    virtual ~CRVNLoginProviderSelectorViewControllerDelegate() = default;
    virtual void didCloseButtonClicked() = 0;
    virtual void didProviderClicked(const std::string& providerId) = 0;
    virtual void didMoreProvidersClicked() = 0;
};

class CRVNLoginProviderSelectorViewController : public CRVNAnimatableViewController, public CRVNLoginProviderSelectorControllerDelegate {
public:
    static std::shared_ptr<CRVNLoginProviderSelectorViewController> create();

    std::string className() const override { return "CRVNLoginProviderSelectorViewController"; }

    std::shared_ptr<CRVNLoginProviderSelectorViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNLoginProviderSelectorViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    const std::shared_ptr<CRVNLoginProviderSelectorController>& providerSelectorController() const { return m_providerSelectorController; }

    void viewDidLoad() override;

    void didCloseButtonClicked() override;
    void didProviderClicked(const std::string& providerId) override;
    void didMoreProvidersClicked() override;

private:
    std::weak_ptr<CRVNLoginProviderSelectorViewControllerDelegate> m_delegate;
    std::shared_ptr<CRVNLoginProviderSelectorController> m_providerSelectorController;
};
