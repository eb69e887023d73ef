// The provider grid's panel, shown by the modal overlay: on white, a short description ("Select
// your TV provider to sign in and" / "watch full content at no additional cost.", on one line on
// tablets and two on phones) above the grid of top providers. It passes the grid's choices and the
// overlay's close up to its delegate.
#pragma once

#include "home/CRVNModalView.h"
#include "platform/ui/Label.h"
#include "signin/CRVNLoginProviderSelectorGrid.h"

#include <memory>
#include <string>

class CRVNLoginProviderSelectorDelegate {
public:
    virtual ~CRVNLoginProviderSelectorDelegate() = default;
    virtual void didCloseButtonClicked() = 0;
    virtual void didProviderClicked(const std::string& providerId) = 0;
    virtual void didMoreProvidersClicked() = 0;
};

class CRVNLoginProviderSelector : public CRVNModalView, public CRVNLoginProviderSelectorGridDelegate {
public:
    static constexpr double kDescriptionTop = 31;
    static constexpr double kGridTop = 28;
    static constexpr double kTabletBottom = 56;
    static constexpr double kPhoneBottom = 16.3;

    // The description as this device shows it.
    static std::string descriptionText();

    static std::shared_ptr<CRVNLoginProviderSelector> create();

    std::string className() const override { return "CRVNLoginProviderSelector"; }

    std::shared_ptr<CRVNLoginProviderSelectorDelegate> loginDelegate() const { return m_loginDelegate.lock(); }
    void setLoginDelegate(std::weak_ptr<CRVNLoginProviderSelectorDelegate> delegate) { m_loginDelegate = std::move(delegate); }

    const std::shared_ptr<ui::Label>& loginDescription() const { return m_loginDescription; }
    const std::shared_ptr<CRVNLoginProviderSelectorGrid>& gridView() const { return m_gridView; }

    double maxTabletModalWidthPercentage() const override { return 0.934; }
    void setupConstraints() override;
    void dismissalCompletedForPresentingObject(const std::shared_ptr<void>& presentingObject) override;

    void didProviderClicked(const std::string& providerId) override;
    void didMoreProvidersClicked() override;

private:
    void loadContent();

    std::weak_ptr<CRVNLoginProviderSelectorDelegate> m_loginDelegate;
    std::shared_ptr<ui::Label> m_loginDescription;
    std::shared_ptr<CRVNLoginProviderSelectorGrid> m_gridView;
};
