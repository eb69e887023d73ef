// The provider list screen: "SELECT A PROVIDER" with a back button and a search button in the
// navigation bar, the list of every provider below it, and the help page on verifying a TV provider
// pushed in the in-app browser for "MY PROVIDER ISN'T LISTED".
//
// States: browsing (title, back on the left, search on the right, the index shown); searching (the
// search bar "Type to search" in place of the title, search on the left, "CANCEL" on the right; the
// list filtered while the text is not empty); the help page above it. Choosing a provider ends the
// search first, so the list shows all providers when the viewer comes back. Back on phones turns
// the interface to portrait before the delegate hears it.
#pragma once

#include "home/CRVNAnimatableViewController.h"
#include "home/CRVNWebViewController.h"
#include "platform/sdk/ProviderAuthenticationClient.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/SearchBar.h"
#include "signin/CRVNLoginProviderSelectorListController.h"

#include <memory>
#include <string>
#include <vector>

class CRVNLoginProviderSelectorListViewControllerDelegate {
public:
    virtual ~CRVNLoginProviderSelectorListViewControllerDelegate() = default;
    virtual void didBackButtonClicked() = 0;
    virtual void didListItemSelected(const std::string& providerId) = 0;
};

class CRVNLoginProviderSelectorListViewController : public CRVNAnimatableViewController,
                                                    public CRVNLoginProviderSelectorListControllerDelegate,
                                                    public CRVNWebViewControllerDelegate,
                                                    public ui::SearchBarDelegate {
public:
    static constexpr const char* kTitle = "SELECT A PROVIDER";
    static constexpr const char* kSearchPlaceholder = "Type to search";
    static constexpr const char* kCancelTitle = "CANCEL";
    static constexpr const char* kBackImage = "ui-icon-back-color";
    static constexpr const char* kSearchImage = "ui_icon_search-color";

    // initWithMVPDs.
    static std::shared_ptr<CRVNLoginProviderSelectorListViewController> create(const std::vector<sdk::ProviderRecord>& mvpds = {});

    std::string className() const override { return "CRVNLoginProviderSelectorListViewController"; }

    std::shared_ptr<CRVNLoginProviderSelectorListViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNLoginProviderSelectorListViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    const std::shared_ptr<CRVNLoginProviderSelectorListController>& providerSelectorController() const { return m_providerSelectorController; }
    const std::shared_ptr<ui::SearchBar>& searchBar() const { return m_searchBar; }
    const std::shared_ptr<ui::BarButtonItem>& backBarButton() const { return m_backBarButton; }
    const std::shared_ptr<ui::BarButtonItem>& searchBarButton() const { return m_searchBarButton; }
    const std::shared_ptr<ui::BarButtonItem>& cancelBarButton() const { return m_cancelBarButton; }
    // The help page while it is pushed.
    std::shared_ptr<CRVNWebViewController> helpPage() const { return m_helpPage.lock(); }

    // The bar buttons' actions.
    void backButtonClicked();
    void searchButtonClicked();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // The table controller.
    void didListItemSelected(const std::string& providerId) override;
    void didProviderNotListedClicked() override;
    // The help page's browser.
    void didWebViewCloseButtonClicked() override;
    // The search bar.
    void searchBarTextDidChange(ui::SearchBar&, const std::string& searchText) override;
    void searchBarCancelButtonClicked(ui::SearchBar&) override;

    explicit CRVNLoginProviderSelectorListViewController(const std::vector<sdk::ProviderRecord>& mvpds);

private:
    void setupNavigationBar();
    void styleNavigationBar();
    void setupSearchBar();
    void navigationItemsChanged();

    std::weak_ptr<CRVNLoginProviderSelectorListViewControllerDelegate> m_delegate;
    std::shared_ptr<CRVNLoginProviderSelectorListController> m_providerSelectorController;
    std::shared_ptr<ui::SearchBar> m_searchBar;
    std::shared_ptr<ui::View> m_titleView;
    std::shared_ptr<ui::BarButtonItem> m_backBarButton;
    std::shared_ptr<ui::BarButtonItem> m_searchBarButton;
    std::shared_ptr<ui::BarButtonItem> m_cancelBarButton;
    std::weak_ptr<CRVNWebViewController> m_helpPage;
};
