// The movie list's controller: the titles of the current selection as one table. A collection lists
// its items; a movie lists the titles of its movies collection when that collection has an endpoint,
// else the movie alone. The header shows the selection's name at once and the full item's name once
// it has arrived; a failed request leaves the table empty. Rows are drawn signed out until the
// sign-in service answers. A tap reports "EpisodeClicked" and the web-analytics click, then goes to
// the delegate.
#pragma once

#include "show/CRVNShowListController.h"

#include <memory>
#include <string_view>
#include <vector>

class CRVNSagaMovieListController : public CRVNShowListController {
public:
    static constexpr std::string_view kMovieCellIdentifier = "sagaMovieVideoCellID";
    static constexpr std::string_view kEpisodeCellIdentifier = "sagaEpisodeVideoCellID";

    using CRVNShowListController::CRVNShowListController;

    const std::vector<std::shared_ptr<QMContent>>& data() const { return m_data; }
    // The item the list asks the content store for: a movie's collection when it has an endpoint,
    // else the selection itself.
    static std::shared_ptr<QMContent> itemToRequestFor(const std::shared_ptr<QMContent>& selection);
    // The rows of a full item: a collection's items, a movie alone, nothing for other kinds.
    static std::vector<std::shared_ptr<QMContent>> rowsOfFullItem(const std::shared_ptr<QMContent>& item);

    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

protected:
    void initializeProperties() override;

private:
    std::vector<std::shared_ptr<QMContent>> m_data;
};
