// The provider list's table controller: every provider of the sign-in service's list, sorted by
// the upper-cased name in plain code-point order (digits and symbols before letters) and fixed when
// the controller is made; the word-start filter; the "#", "A" ... "Z" index while unfiltered (a
// title scrolls the first name that begins with it, case-sensitively, to the top; else the top);
// 50-pt rows. A chosen row sets the sign-in service's cableProviderPosition to its place as shown,
// then reports the provider's id. "MY PROVIDER ISN'T LISTED" is reported to web analytics and
// telemetry before it goes up.
#pragma once

#include "platform/sdk/ProviderAuthenticationClient.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "signin/CRVNLoginProviderSelectorList.h"
#include "signin/CRVNLoginProviderSelectorListFilter.h"

#include <memory>
#include <string>
#include <vector>

class CRVNDistributorsDistributorItem;

class CRVNLoginProviderSelectorListControllerDelegate {
public:
    virtual ~CRVNLoginProviderSelectorListControllerDelegate() = default;
    virtual void didListItemSelected(const std::string& providerId) = 0;
    virtual void didProviderNotListedClicked() = 0;
};

class CRVNLoginProviderSelectorListController : public CRVNLoginProviderSelectorListDelegate,
                                                public ui::TableViewDataSource,
                                                public ui::TableViewDelegate,
                                                public std::enable_shared_from_this<CRVNLoginProviderSelectorListController> {
public:
    using Items = std::vector<std::shared_ptr<CRVNDistributorsDistributorItem>>;

    static constexpr const char* kCellIdentifier = "ProviderSelectorListCellID";
    static constexpr double kRowHeight = 50;
    static constexpr const char* kPageName = "mvpdpicker";
    static constexpr const char* kProviderNotListedTitle = "my provider isn't listed";

    // initWithMVPDs: the records are not read; the providers come from the sign-in service.
    explicit CRVNLoginProviderSelectorListController(const std::vector<sdk::ProviderRecord>& mvpds = {});

    std::shared_ptr<CRVNLoginProviderSelectorListControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNLoginProviderSelectorListControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::shared_ptr<ui::View>& contentView() const { return m_contentView; }
    void setContentView(std::shared_ptr<ui::View> view) { m_contentView = std::move(view); }

    void loadContent();
    void filterWith(const std::string& text);
    void resetFilter();
    const Items& getCurrentArray() const { return m_tableIsFiltered ? m_filteredDistributors : m_distributors; }
    // The first item whose name begins with `firstChar` (case-sensitive), else 0.
    static size_t indexForFirstChar(const std::string& firstChar, const Items& array);
    // "#", "A" ... "Z".
    static std::vector<std::string> sectionIndexTitles();
    // The sort the list uses (stable, by the upper-cased name's code points).
    static Items sortedByName(Items items);

    const Items& distributors() const { return m_distributors; }
    const Items& filteredDistributors() const { return m_filteredDistributors; }
    bool tableIsFiltered() const { return m_tableIsFiltered; }
    const std::shared_ptr<CRVNLoginProviderSelectorList>& listView() const { return m_listView; }

    // The list view's button.
    void didProviderNotListedClicked() override;

    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    std::optional<std::vector<std::string>> sectionIndexTitlesForTableView(ui::TableView&) override;
    void tableViewSectionIndexTitleTapped(ui::TableView&, const std::string& title, int index) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::weak_ptr<CRVNLoginProviderSelectorListControllerDelegate> m_delegate;
    Items m_distributors;
    Items m_filteredDistributors;
    CRVNLoginProviderSelectorListFilter m_filter;
    bool m_tableIsFiltered = false;
    std::shared_ptr<CRVNLoginProviderSelectorList> m_listView;
    std::shared_ptr<ui::View> m_contentView;
};
