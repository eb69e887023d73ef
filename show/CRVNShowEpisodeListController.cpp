/*
 * Fills the episode table from the seasons of the selected show and reports taps on its rows.
 * Setup requests the full content, and the answer is turned into one group per season in a shared
 * list that the table callbacks then read by section and row. Sign-in changes come through the
 * base class, which reloads the table so that the visible rows are configured again with the new
 * lock state.
 */
#include "show/CRVNShowEpisodeListController.h"

#include "content/QMDataMediator.h"
#include "content/QMSeason.h"
#include "content/QMShow.h"
#include "content/QMVideo.h"
#include "platform/foundation/Format.h"
#include "show/CRVNEpisodeVideoCell.h"
#include "show/CRVNShowEpisodeSection.h"
#include "tracking/QMOmnitureTracker.h"
#include "util/CRVNDeviceUtil.h"

#include <algorithm>
#include <typeinfo>

void CRVNShowEpisodeListController::initializeProperties()
{
    // The style has to be set before the base call, which creates the table with it; loadContent
    // resets it to plain just before this method runs.
    setGroupedTableView(isIPadDevice());
    setIsAuthenticated(true);
    CRVNShowListController::initializeProperties();
    const auto selection = store().currentSelectedContent();
    if (selection) {
        // The answer may come after the list is gone, so the callback holds it weakly and then
        // does nothing.
        std::weak_ptr<CRVNShowEpisodeListController> weak = std::static_pointer_cast<CRVNShowEpisodeListController>(shared_from_this());
        store().requestContentWithContent(selection).then([weak](const std::shared_ptr<QMContent>& item) {
            auto self = weak.lock();
            if (!self)
                return;
            // The type check is what makes the static cast valid. Any other answer passes nullopt,
            // which still clears and reloads the table.
            if (item && item->contentType() == QMContentType::Show)
                self->onFeedDataAvailable(std::static_pointer_cast<QMShow>(item)->seasons());
            else
                self->onFeedDataAvailable(std::nullopt);
        });
    }
    header()->setTitle(selection ? selection->name() : std::string());
    auto& table = *tableView();
    auto self = std::static_pointer_cast<CRVNShowEpisodeListController>(shared_from_this());
    table.setDelegate(self);
    table.setDataSource(self);
    table.setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    table.setShowsVerticalScrollIndicator(false);
    CRVNShowListVideoCell::registerCellOn<CRVNEpisodeVideoCell>(table, std::string(kEpisodeCellIdentifier));
    // Comes last because the sign-in answer can reload the table, which by then needs its data
    // source and its registered cell class.
    followSignIn();
}

void CRVNShowEpisodeListController::onFeedDataAvailable(const std::optional<std::vector<std::shared_ptr<QMSeason>>>& seasons)
{
    m_seriesData.clear();
    for (const auto& season : seasons.value_or(std::vector<std::shared_ptr<QMSeason>> {})) {
        // Null seasons are skipped, so a section number counts the seasons kept: season 1, null,
        // season 3 gives sections 0 and 1.
        if (season)
            m_seriesData.push_back(SeasonItem_::initWithSeason(static_cast<int32_t>(season->num()), season->episodes()));
    }
    reloadTable();
}

int CRVNShowEpisodeListController::tableViewNumberOfRowsInSection(ui::TableView&, int section)
{
    // A negative section turns into a huge unsigned value, so the single comparison below rejects
    // both ends of the range.
    const auto index = static_cast<size_t>(section);
    return index < m_seriesData.size() ? static_cast<int>(m_seriesData[index]->episodes().size()) : 0;
}

std::shared_ptr<ui::TableViewCell> CRVNShowEpisodeListController::tableViewCellForRowAtIndexPath(ui::TableView& tableView,
    const ui::IndexPath& indexPath)
{
    const auto& episode = m_seriesData.at(static_cast<size_t>(indexPath.section))->episodes().at(static_cast<size_t>(indexPath.row));
    auto cell = tableView.dequeueReusableCellWithIdentifier(std::string(kEpisodeCellIdentifier), indexPath);
    if (auto row = std::dynamic_pointer_cast<CRVNEpisodeVideoCell>(cell)) {
        // A reused row still shows its former episode and lock, so both are set on each request
        // for a cell.
        row->setContentWithContent(episode);
        row->updateLockViewForUserAuthenticated(isAuthenticated());
    }
    return cell;
}

std::shared_ptr<ui::View> CRVNShowEpisodeListController::tableViewViewForHeaderInSection(ui::TableView& tableView, int section)
{
    const auto index = static_cast<size_t>(section);
    if (index >= m_seriesData.size())
        return nullptr;
    auto header = CRVNShowEpisodeSection::create(m_seriesData[index]->season());
    header->setFrame(tableView.rectForSection(section));
    // Set after create, which leaves the header's background clear.
    header->setBackgroundColor(tableView.backgroundColor());
    return header;
}

void CRVNShowEpisodeListController::tableViewDidSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath)
{
    tableView.deselectRowAtIndexPath(indexPath, true);
    // Clamping comes before the cast so that a negative index cannot wrap; indexes past the end
    // are caught by the size checks below.
    const auto section = static_cast<size_t>(std::max(indexPath.section, 0));
    const auto row = static_cast<size_t>(std::max(indexPath.row, 0));
    std::shared_ptr<QMVideo> item;
    if (section < m_seriesData.size() && row < m_seriesData[section]->episodes().size())
        item = m_seriesData[section]->episodes()[row];
    // The delegate is asked before tracking, so a tap that nobody handles is not reported either.
    if (!item || !delegateAnswersItemClicked())
        return;
    dispatchEpisodeClicked(*item, item->partner_api_id());
    // The reported position is the row within its own season, counted from zero: the third episode
    // of any season sends "2".
    QMOmnitureTracker::trackShowSelectedContent(item, fnd::format("%ld", static_cast<long>(indexPath.row)), "");
    sendItemClicked(item);
}
