/*
 * Builds the answers table and serves its rows from the question records handed to create. The
 * caller runs loadContent and then setupConstraints, because the second pins the table that the
 * first makes. The view is its own data source and delegate, so the table asks it for the row
 * count and for each cell, and a cell gets its two texts from the record at the row's index.
 */
#include "settings/CRVNSettingsFaqListView.h"

#include "settings/CRVNSettingsFAQListCellView.h"
#include "settings/CRVNSettingsLayout.h"
#include "settings/CRVNSettingsSupportClient.h"

std::shared_ptr<CRVNSettingsFaqListView> CRVNSettingsFaqListView::create(std::vector<nlohmann::json> data)
{
    // The list has to be owned by a shared_ptr before loadContent runs, since that calls
    // shared_from_this; this is why the table is not made here.
    auto list = std::make_shared<CRVNSettingsFaqListView>();
    list->m_data = std::move(data);
    return list;
}

void CRVNSettingsFaqListView::loadContent()
{
    auto self = std::static_pointer_cast<CRVNSettingsFaqListView>(shared_from_this());
    m_tableView = ui::TableView::create();
    m_tableView->setAccessibilityIdentifier(std::string(kTableIdentifier));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    m_tableView->setAllowsSelection(false);
    m_tableView->setEstimatedRowHeight(kEstimatedRowHeight);
    // The height comes from each cell's own measurement of its two texts; kEstimatedRowHeight only
    // stands in until a row has been measured.
    m_tableView->setRowHeight(ui::TableViewAutomaticDimension);
    m_tableView->setTableFooterView(ui::View::create());
    m_tableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_tableView->registerCellClass<CRVNSettingsFAQListCellView>(std::string(CRVNSettingsFAQListCellView::kIdentifier));
    addSubview(m_tableView);
}

void CRVNSettingsFaqListView::setupConstraints()
{
    crvn_settings::fillContainer(m_tableView, shared_from_this());
}

int CRVNSettingsFaqListView::tableViewNumberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_data.size());
}

std::shared_ptr<ui::TableViewCell> CRVNSettingsFaqListView::tableViewCellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath)
{
    const std::string identifier(CRVNSettingsFAQListCellView::kIdentifier);
    // The cast gives null when the dequeued cell is missing or of another class; the next step
    // then makes a cell by hand, so the code below can rely on having one.
    auto cell = std::dynamic_pointer_cast<CRVNSettingsFAQListCellView>(tableView.dequeueReusableCellWithIdentifier(identifier, indexPath));
    if (!cell)
        cell = std::make_shared<CRVNSettingsFAQListCellView>(ui::TableViewCellStyle::Subtitle, identifier);
    // The row must be below the count reported above; at() throws for an index outside the
    // records.
    const auto& record = m_data.at(static_cast<size_t>(indexPath.row));
    // A record that is not an object, or that lacks the key, gives "" here, so a malformed entry
    // shows as an empty text instead of throwing.
    auto field = [&](const char* key) { return record.is_object() && record.contains(key) ? CRVNSettingsSupportClient::text(record.at(key)) : std::string(); };
    cell->setTitleString(field("title"), CRVNSettingsSupportClient::normalisedAnswer(field("desc")));
    return cell;
}
