/*
 * Feeds the provider table and answers its taps. The constructor takes the list once from the
 * sign-in service and gives the filter the names in the same order, so an index from the filter is
 * a place in m_distributors. filterWith and resetFilter set m_tableIsFiltered, and getCurrentArray
 * follows that flag for counts, cells, index taps and choices alike. setContentView has to come
 * before loadContent.
 */
#include "signin/CRVNLoginProviderSelectorListController.h"

#include "signin/CRVNAuth.h"
#include "signin/CRVNDistributorsDistributorItem.h"
#include "signin/CRVNDistributorsModel.h"
#include "signin/CRVNLoginProviderSelectorListCell.h"
#include "tracking/QMOmnitureTracker.h"
#include "tracking/QMTPageEvent.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/CRVNHelperFunctions.h"
#include "util/CRVNTextCase.h"

#include <algorithm>

namespace {

// A null item and an item without a name both give an empty string, so sorting, filtering and
// drawing need no null checks of their own.
std::string nameOf(const std::shared_ptr<CRVNDistributorsDistributorItem>& item)
{
    return item && item->name() ? *item->name() : std::string();
}

// Gives one name per item, empty ones included: skipping any would shift the filter's indices
// against m_distributors.
std::vector<std::string> namesOf(const CRVNLoginProviderSelectorListController::Items& items)
{
    std::vector<std::string> names;
    names.reserve(items.size());
    for (const auto& item : items)
        names.push_back(nameOf(item));
    return names;
}

// Without a model the list is empty and stays so for this controller's life.
CRVNLoginProviderSelectorListController::Items providersOfTheSignInService()
{
    const auto& model = CRVNAuth::sharedAuth().distributorsModel();
    return model ? CRVNLoginProviderSelectorListController::sortedByName(model->distributor()) : CRVNLoginProviderSelectorListController::Items {};
}

} // namespace

CRVNLoginProviderSelectorListController::Items CRVNLoginProviderSelectorListController::sortedByName(Items items)
{
    // Each key is computed once here, not in every comparison of the sort.
    std::vector<std::pair<std::string, std::shared_ptr<CRVNDistributorsDistributorItem>>> keyed;
    keyed.reserve(items.size());
    for (auto& item : items) {
        // Needs the item still in place: after the move below it is null and would give an empty
        // key.
        std::string upper = upperCasedString(nameOf(item));
        keyed.emplace_back(std::move(upper), std::move(item));
    }
    // UTF-8 bytes order as code points do: no locale, digits and symbols before letters.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Items sorted;
    sorted.reserve(keyed.size());
    for (auto& entry : keyed)
        sorted.push_back(std::move(entry.second));
    return sorted;
}

// Relies on m_distributors being declared before m_filter: members are initialized in that order,
// and the filter reads the sorted list.
CRVNLoginProviderSelectorListController::CRVNLoginProviderSelectorListController(const std::vector<sdk::ProviderRecord>&)
    : m_distributors(providersOfTheSignInService()), m_filter(namesOf(m_distributors))
{
}

void CRVNLoginProviderSelectorListController::loadContent()
{
    if (!m_contentView)
        return;
    m_listView = CRVNLoginProviderSelectorList::create();
    m_listView->setDelegate(weak_from_this());
    const auto& table = m_listView->tableView();
    // Needs a shared_ptr to own this controller already, so this wiring cannot run in the
    // constructor.
    auto self = shared_from_this();
    // The temporary shared_ptr shares self's count but points at the base class the table wants.
    // The weak_ptr made from it expires with the controller and does not keep it alive.
    table->setDelegate(std::weak_ptr<ui::TableViewDelegate>(std::shared_ptr<ui::TableViewDelegate>(self, static_cast<ui::TableViewDelegate*>(this))));
    table->setDataSource(std::weak_ptr<ui::TableViewDataSource>(std::shared_ptr<ui::TableViewDataSource>(self, static_cast<ui::TableViewDataSource*>(this))));
    table->setRowHeight(kRowHeight);
    table->registerCellClass<CRVNLoginProviderSelectorListCell>(kCellIdentifier);
    m_listView->setFrame(m_contentView->bounds());
    m_listView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_contentView->addSubview(m_listView);
}

// The indices come in ascending order, so the matches stay sorted. An empty text matches nothing
// and would leave an empty table; resetFilter is the way back to all rows.
void CRVNLoginProviderSelectorListController::filterWith(const std::string& text)
{
    m_filteredDistributors.clear();
    for (auto index : m_filter.matchingIndices(text))
        m_filteredDistributors.push_back(m_distributors[index]);
    m_tableIsFiltered = true;
    if (m_listView)
        m_listView->tableView()->reloadSections({ 0 }, ui::TableViewRowAnimation::Fade);
}

// The old matches stay in m_filteredDistributors, unread by getCurrentArray until filterWith
// clears and refills them.
void CRVNLoginProviderSelectorListController::resetFilter()
{
    m_tableIsFiltered = false;
    if (m_listView)
        m_listView->tableView()->reloadData();
}

// With "4TV", "Alpha", "Beta", "Blue", the title "B" gives 2, while "#" and "Q" find nothing and
// give 0. An empty array also gives 0, which is then no valid row.
size_t CRVNLoginProviderSelectorListController::indexForFirstChar(const std::string& firstChar, const Items& array)
{
    for (size_t i = 0; i < array.size(); ++i) {
        if (nameOf(array[i]).starts_with(firstChar))
            return i;
    }
    return 0;
}

std::vector<std::string> CRVNLoginProviderSelectorListController::sectionIndexTitles()
{
    std::vector<std::string> titles { "#" };
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        titles.emplace_back(1, letter);
    return titles;
}

// Without a delegate the click is not tracked either.
void CRVNLoginProviderSelectorListController::didProviderNotListedClicked()
{
    auto delegate = m_delegate.lock();
    if (!delegate)
        return;
    QMOmnitureTracker::trackGeneralClickWithCTA(kProviderNotListedTitle, kPageName);
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(QMTPageEventCodeClick, {
        { "page_name", QMTelemetryTracker::pageNameForGenericPage(std::string(kPageName)) },
        { "layout_type", kPageName },
        { "click_element_type", "button" },
        { "click_title", kProviderNotListedTitle },
    });
    delegate->didProviderNotListedClicked();
}

int CRVNLoginProviderSelectorListController::tableViewNumberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(getCurrentArray().size());
}

std::shared_ptr<ui::TableViewCell> CRVNLoginProviderSelectorListController::tableViewCellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<CRVNLoginProviderSelectorListCell>(tableView.dequeueReusableCellWithIdentifier(kCellIdentifier, indexPath));
    const auto& items = getCurrentArray();
    const auto row = static_cast<size_t>(indexPath.row);
    // Set in every case, so a reused cell cannot keep an earlier name. A row past the end gives a
    // blank title; a negative one becomes huge in the cast and does too.
    cell->setTitleText(row < items.size() ? nameOf(items[row]) : std::string());
    return cell;
}

std::optional<std::vector<std::string>> CRVNLoginProviderSelectorListController::sectionIndexTitlesForTableView(ui::TableView&)
{
    if (m_tableIsFiltered)
        return {};
    return sectionIndexTitles();
}

void CRVNLoginProviderSelectorListController::tableViewSectionIndexTitleTapped(ui::TableView& tableView, const std::string& title, int)
{
    const auto& items = getCurrentArray();
    // indexForFirstChar gives 0 even when nothing is there, so this check keeps a missing row 0
    // from being scrolled to.
    if (items.empty() || tableView.numberOfSections() == 0 || tableView.numberOfRowsInSection(0) == 0)
        return; // nothing to scroll to
    const auto row = static_cast<int>(indexForFirstChar(title, items));
    tableView.scrollToRowAtIndexPath(ui::IndexPath::indexPathForRow(row, 0), ui::TableViewScrollPosition::Top, false);
}

void CRVNLoginProviderSelectorListController::tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    const auto& items = getCurrentArray();
    const auto row = static_cast<size_t>(indexPath.row);
    if (row >= items.size() || !items[row] || !items[row]->_id())
        return;
    const auto providerId = *items[row]->_id();
    // The place counts from 0 in the rows shown: the second of two matches passes 1, wherever it
    // stands in the full list. It is passed on before the delegate runs, as the delegate may end
    // the search.
    CRVNAuth::sharedAuth().setCableProviderPosition(static_cast<int64_t>(row));
    if (auto delegate = m_delegate.lock())
        delegate->didListItemSelected(providerId);
}
