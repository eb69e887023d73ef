// The provider list's view: the table of providers above the black "MY PROVIDER ISN'T LISTED"
// button (60 pt), both across the whole width. The button's tap goes to the delegate.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

class CRVNLoginProviderSelectorListDelegate {
public:
    virtual ~CRVNLoginProviderSelectorListDelegate() = default;
    virtual void didProviderNotListedClicked() = 0;
};

class CRVNLoginProviderSelectorList : public ui::View {
public:
    static constexpr double kButtonHeight = 60;
    static constexpr const char* kButtonTitle = "MY PROVIDER ISN'T LISTED";

    static std::shared_ptr<CRVNLoginProviderSelectorList> create();

    std::string className() const override { return "CRVNLoginProviderSelectorList"; }

    std::shared_ptr<CRVNLoginProviderSelectorListDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNLoginProviderSelectorListDelegate> delegate) { m_delegate = std::move(delegate); }

    const std::shared_ptr<ui::TableView>& tableView() const { return m_tableView; }
    const std::shared_ptr<ui::Button>& providerNotListedButton() const { return m_providerNotListedButton; }

    void layoutSubviews() override;

private:
    void buildViews();

    std::weak_ptr<CRVNLoginProviderSelectorListDelegate> m_delegate;
    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::Button> m_providerNotListedButton;
};
