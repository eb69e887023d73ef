// The provider grid screen's controller: shows the panel (CRVNLoginProviderSelector) in the modal
// overlay over the screen's own (clear) view, titled "SIGN IN TO WATCH", and passes the panel's
// reports up to the screen.
#pragma once

#include "home/CRVNAnimatableController.h"
#include "home/CRVNModalController.h"
#include "platform/ui/View.h"
#include "signin/CRVNLoginProviderSelector.h"

#include <memory>
#include <string>

// Receives what the user did in the panel, as passed on by the controller. The controller holds it
// weakly, so something else must keep the implementer alive.
class CRVNLoginProviderSelectorControllerDelegate {
public:
    virtual ~CRVNLoginProviderSelectorControllerDelegate() = default;
    virtual void didCloseButtonClicked() = 0;
    virtual void didProviderClicked(const std::string& providerId) = 0;
    virtual void didMoreProvidersClicked() = 0;
};

// Stands between panel and screen: it implements the panel's delegate interface and repeats each
// call on its own delegate, so the screen need not deal with the panel itself.
class CRVNLoginProviderSelectorController : public CRVNAnimatableController, public CRVNLoginProviderSelectorDelegate {
public:
    static constexpr const char* kTitle = "SIGN IN TO WATCH";

    // Null when no delegate was set or when it has since been destroyed.
    std::shared_ptr<CRVNLoginProviderSelectorControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNLoginProviderSelectorControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::shared_ptr<ui::View>& contentView() const { return m_contentView; }
    // Only stores the view; a panel that is already showing stays in the old one.
    void setContentView(std::shared_ptr<ui::View> view) { m_contentView = std::move(view); }

    const std::shared_ptr<CRVNLoginProviderSelector>& providerSelectorView() const { return m_providerSelectorView; }
    const std::shared_ptr<CRVNModalController>& modalController() const { return m_modalController; }

    // Call once per content view, after setting it: each call adds a new panel and does not remove
    // an earlier one.
    void loadContent();

    void didCloseButtonClicked() override;
    void didProviderClicked(const std::string& providerId) override;
    void didMoreProvidersClicked() override;

private:
    std::weak_ptr<CRVNLoginProviderSelectorControllerDelegate> m_delegate;
    std::shared_ptr<ui::View> m_contentView;
    // This and the modal controller stay null until loadContent() has run with a content view.
    std::shared_ptr<CRVNLoginProviderSelector> m_providerSelectorView;
    std::shared_ptr<CRVNModalController> m_modalController;
};
