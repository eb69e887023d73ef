// The answers list: a plain table, one row per question record ("title" the question, "desc" the
// answer with "<br>" line breaks), rows that size to their texts and cannot be selected, no
// separators and none below the last row. Made with create(); main thread only.
#pragma once

#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

class CRVNSettingsFaqListView : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr std::string_view kTableIdentifier = "faq-list";
    static constexpr double kEstimatedRowHeight = 2;

    // initWithData:; the table is made by loadContent.
    static std::shared_ptr<CRVNSettingsFaqListView> create(std::vector<nlohmann::json> data);

    std::string className() const override { return "CRVNSettingsFaqListView"; }

    const std::shared_ptr<ui::TableView>& tableView() const { return m_tableView; }
    const std::vector<nlohmann::json>& data() const { return m_data; }

    void loadContent();
    void setupConstraints();

    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    std::shared_ptr<ui::TableView> m_tableView;
    std::vector<nlohmann::json> m_data;
};
