/*
 * Feeds one table with the titles that belong to the store's current selection and handles taps on
 * them. Setup asks the store for the full item, and the answer is turned into m_data, which the
 * row count, the cells and the taps all read. Whenever m_data is replaced the table has to be
 * reloaded, or its rows would no longer match the list. A tap is reported first and then passed
 * on.
 */
#include "show/CRVNSagaMovieListController.h"

#include "content/QMCollection.h"
#include "content/QMDataMediator.h"
#include "content/QMEpisode.h"
#include "content/QMMovie.h"
#include "content/QMShow.h"
#include "show/CRVNEpisodeVideoCell.h"
#include "show/CRVNSagaMovieVideoCell.h"
#include "show/CRVNShowController.h"
#include "tracking/QMOmnitureTracker.h"

#include <algorithm>

void CRVNSagaMovieListController::initializeProperties()
{
    CRVNShowListController::initializeProperties();
    const auto selection = store().currentSelectedContent();
    if (selection) {
        // The callback holds the controller weakly, so a pending request does not keep a closed
        // list alive. shared_from_this needs a shared_ptr owner, so this cannot run from a
        // constructor.
        std::weak_ptr<CRVNSagaMovieListController> weak = std::static_pointer_cast<CRVNSagaMovieListController>(shared_from_this());
        store().requestContentWithContent(itemToRequestFor(selection)).then([weak](const std::shared_ptr<QMContent>& item) {
            auto self = weak.lock();
            if (!self)
                return;
            // A null item gives no rows, and the reload then empties the table while the header
            // keeps the title it had.
            self->m_data = rowsOfFullItem(item);
            self->reloadTable();
            if (item)
                self->header()->setTitle(item->name());
        });
    }
    header()->setTitle(selection ? selection->name() : std::string());
    auto& table = *tableView();
    auto self = std::static_pointer_cast<CRVNSagaMovieListController>(shared_from_this());
    table.setDelegate(self);
    table.setDataSource(self);
    table.setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    // Each identifier is tied to the cell class that tableViewCellForRowAtIndexPath casts to;
    // swapping them would make the casts fail and leave the rows unfilled.
    CRVNShowListVideoCell::registerCellOn<CRVNSagaMovieVideoCell>(table, std::string(kMovieCellIdentifier));
    CRVNShowListVideoCell::registerCellOn<CRVNEpisodeVideoCell>(table, std::string(kEpisodeCellIdentifier));
    followSignIn();
}

std::shared_ptr<QMContent> CRVNSagaMovieListController::itemToRequestFor(const std::shared_ptr<QMContent>& selection)
{
    if (auto movie = std::dynamic_pointer_cast<QMMovie>(selection); movie && selection->contentType() == QMContentType::Movie) {
        // A collection without an endpoint is passed over and the movie itself is requested, which
        // then gives a single row.
        const auto& collection = movie->moviesCollection();
        if (collection && !collection->api_endpoint().empty())
            return collection;
    }
    return selection;
}

std::vector<std::shared_ptr<QMContent>> CRVNSagaMovieListController::rowsOfFullItem(const std::shared_ptr<QMContent>& item)
{
    if (!item)
        return {};
    switch (item->contentType()) {
    case QMContentType::Collection:
        if (auto collection = std::dynamic_pointer_cast<QMCollection>(item))
            return collection->items();
        return {};
    case QMContentType::Movie:
        return { item };
    default:
        return {};
    }
}

int CRVNSagaMovieListController::tableViewNumberOfRowsInSection(ui::TableView&, int /*section*/) { return static_cast<int>(m_data.size()); }

std::shared_ptr<ui::TableViewCell> CRVNSagaMovieListController::tableViewCellForRowAtIndexPath(ui::TableView& tableView,
    const ui::IndexPath& indexPath)
{
    // at() throws when the row is past the end, so the table must not ask for more rows than
    // m_data holds. A null entry is allowed and falls to the episode row, which shows empty texts.
    const auto& item = m_data.at(static_cast<size_t>(indexPath.row));
    // Movies, shows and collections get the movie row; episodes, plain videos and anything else
    // the episode row.
    const bool movieRow = item
        && (std::dynamic_pointer_cast<QMMovie>(item) || std::dynamic_pointer_cast<QMShow>(item) || std::dynamic_pointer_cast<QMCollection>(item));
    if (movieRow) {
        auto cell = tableView.dequeueReusableCellWithIdentifier(std::string(kMovieCellIdentifier), indexPath);
        if (auto row = std::dynamic_pointer_cast<CRVNSagaMovieVideoCell>(cell)) {
            row->setContentWithContent(item);
            // Set on each dequeue, because a recycled cell may still carry the lock state of its
            // former item.
            row->updateLockViewForUserAuthenticated(isAuthenticated());
        }
        return cell;
    }
    auto cell = tableView.dequeueReusableCellWithIdentifier(std::string(kEpisodeCellIdentifier), indexPath);
    if (auto row = std::dynamic_pointer_cast<CRVNEpisodeVideoCell>(cell)) {
        row->setContentWithContent(item);
        row->updateLockViewForUserAuthenticated(isAuthenticated());
    }
    return cell;
}

void CRVNSagaMovieListController::tableViewDidSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath)
{
    tableView.deselectRowAtIndexPath(indexPath, true);
    const auto row = static_cast<size_t>(std::max(indexPath.row, 0));
    // The bounds check turns a stale tap into no item: row 5 of a 3-row list gives null, and the
    // tap ends with the row deselected.
    const auto item = row < m_data.size() ? m_data[row] : nullptr;
    if (!item || !delegateAnswersItemClicked())
        return;
    std::string collectionName;
    // The name reported with the tap is "Movies" for a movie and the show's name for an episode
    // that has a show; for other items it stays empty.
    if (item->contentType() == QMContentType::Movie)
        collectionName = "Movies";
    else if (auto episode = std::dynamic_pointer_cast<QMEpisode>(item); episode && item->contentType() == QMContentType::Episode && episode->show())
        collectionName = episode->show()->name();
    // Both reports go out before the item is handed on, so they do not depend on what the receiver
    // does with it.
    dispatchEpisodeClicked(*item, CRVNShowController::videoIdForItem(*item));
    QMOmnitureTracker::trackSelectedItem(store().currentSelectedContent(), collectionName, indexPath.row);
    sendItemClicked(item);
}
