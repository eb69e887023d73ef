// The episode list's controller: every season of the current selection (a show) in one table, one
// section per season under its "SEASON n" header (69 points), rows 91 points. A full content that is
// not exactly a show leaves the list empty, as does a failed request. Rows are drawn signed in until
// the sign-in service answers. The table is grouped on tablets. A tap reports "EpisodeClicked" and
// the web-analytics click, then goes to the delegate.
#pragma once

#include "content/SeasonItem_.h"
#include "show/CRVNShowListController.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class CRVNShowEpisodeListController : public CRVNShowListController {
public:
    static constexpr std::string_view kEpisodeCellIdentifier = "episodeEpisodeVideoCellID";
    static constexpr double kSectionHeaderHeight = 69;
    static constexpr double kSectionFooterHeight = 0.01;

    using CRVNShowListController::CRVNShowListController;

    const std::vector<std::shared_ptr<SeasonItem_>>& seriesData() const { return m_seriesData; }
    // One season group per season, in the seasons' order (none without seasons), then a reload.
    void onFeedDataAvailable(const std::optional<std::vector<std::shared_ptr<QMSeason>>>& seasons);

    int numberOfSectionsInTableView(ui::TableView&) override { return static_cast<int>(m_seriesData.size()); }
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> tableViewHeightForHeaderInSection(ui::TableView&, int) override { return kSectionHeaderHeight; }
    std::shared_ptr<ui::View> tableViewViewForHeaderInSection(ui::TableView& tableView, int section) override;
    std::optional<double> tableViewHeightForFooterInSection(ui::TableView&, int) override { return kSectionFooterHeight; }
    void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

protected:
    void initializeProperties() override;

private:
    std::vector<std::shared_ptr<SeasonItem_>> m_seriesData;
};
