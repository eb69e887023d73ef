// The show page's one table: what each tab lists, the cell of each row, the headers, the loading and
// empty rows, the row a tab change scrolls to and the refresh after playback.
#include "show/CRVNShowController.h"

#include "content/QMCollection.h"
#include "content/QMContent.h"
#include "content/QMMovie.h"
#include "content/QMSeason.h"
#include "content/QMShow.h"
#include "content/QMTweet.h"
#include "content/QMInstagram.h"
#include "content/QMVideo.h"
#include "content/QMPromo.h"
#include "content/QMGleamwortItem.h"
#include "feed/QMFeedItemTableViewCell.h"
#include "feed/QMFeedItemAboutTableViewCell.h"
#include "feed/QMFeedItemButtonTableViewCell.h"
#include "feed/QMFeedItemShortFormTableViewCell.h"
#include "feed/QMFeedItemSignInTableViewCell.h"
#include "feed/QMFeedItemTwitterTableViewCell.h"
#include "feed/QMFeedItemGalleryTableViewCell.h"
#include "feed/QMFeedItemInstagramTableViewCell.h"
#include "feed/QMFeedItemVideoTableViewCell.h"
#include "feed/QMFeedItemPromoTableViewCell.h"
#include "feed/QMFeedItemGleamwortTableViewCell.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/LayoutConstraint.h"
#include "show/CRVNEpisodeVideoCell.h"
#include "show/CRVNSagaMovieVideoCell.h"
#include "show/CRVNShowEpisodeSection.h"

namespace {

// The list tab's kind of content.
enum class ListKind { Show, Collection, Movie, Other };

// Row counts, cells, headers and the scroll target all choose their branch through this function,
// which keeps them in agreement. Missing content counts as Other, which lists no rows.
ListKind listKindOf(const std::shared_ptr<QMContent>& content)
{
    if (!content)
        return ListKind::Other;
    switch (content->contentType()) {
    case QMContentType::Show:
        return ListKind::Show;
    case QMContentType::Collection:
        return ListKind::Collection;
    case QMContentType::Movie:
        return ListKind::Movie;
    default:
        return ListKind::Other;
    }
}

// A row past the end gives a null item instead of an invalid access, and showListRow hands that
// null to the cell.
std::shared_ptr<QMContent> listItemAt(const std::vector<std::shared_ptr<QMContent>>& items, size_t row)
{
    return row < items.size() ? items[row] : nullptr;
}

// An episode or movie row of the list tab given its item, then the page's sign-in state.
template<typename Row>
std::shared_ptr<ui::TableViewCell> showListRow(ui::TableView& table, const char* identifier, const ui::IndexPath& indexPath,
    const std::shared_ptr<QMContent>& item, bool signedIn)
{
    auto cell = table.dequeueReusableCellWithIdentifier(identifier, indexPath);
    // A cell of another class is returned as it was dequeued. A matching one is refilled on every
    // call, since a reused cell still shows its previous item and lock state.
    if (auto row = std::dynamic_pointer_cast<Row>(cell)) {
        row->setContentWithContent(item);
        row->updateLockViewForUserAuthenticated(signedIn);
    }
    return cell;
}

// Goes through a copy of the subview list, because removeFromSuperview changes the original while
// the loop runs.
void clearContentView(ui::TableViewCell& cell)
{
    const auto subviews = cell.contentView()->subviews();
    for (const auto& view : subviews)
        view->removeFromSuperview();
}

} // namespace

// MARK: - Sections and rows

int CRVNShowController::numberOfSectionsForTabIndex(CRVNShowTab tab, const std::string& /*title*/) const
{
    switch (tab) {
    case CRVNShowTab::Latest:
        return kLatestSectionCount;
    case CRVNShowTab::List:
        // A show has one section per season plus one for the loading row: three seasons give four
        // sections, with loading at index 3. The other kinds have their items in section 0 and
        // loading in section 1.
        return listKindOf(m_content) == ListKind::Show ? static_cast<int>(m_seriesData.size()) + 1 : 2;
    case CRVNShowTab::Extras:
        return 2;
    }
    return 0;
}

int CRVNShowController::numberOfRowsInLatestSection(int section) const
{
    switch (section) {
    case SignIn:
        // The sign-in row needs all three conditions: the content has arrived, the viewer is
        // signed out and something is locked. getTopIndexPath repeats this test, so a change here
        // has to be made there too, or the page would scroll to a row that is not there.
        return m_updatedContent && !m_isUserAuthenticated && m_hasLockedContent ? 1 : 0;
    case Videos:
        // The tab shows at most kLatestVideoRows videos. The smaller of the two numbers is taken,
        // so a shorter list gives just its own rows and the cell code can index m_videoItems by
        // row.
        return std::min(static_cast<int>(m_videoItems.size()), kLatestVideoRows);
    case BrowseButton:
        return m_shouldShowBrowseMoreButton ? 1 : 0;
    case FeedItems:
        return static_cast<int>(m_latestExtraItems.size());
    case ExtrasButton:
        return m_shouldShowBrowseMoreExtrasButton ? 1 : 0;
    case About:
        // A missing description does not count as empty.
        return m_updatedContent && m_content && (!m_content->hasDescription() || !m_content->_description().empty()) ? 1 : 0;
    case Loading:
        // The loading section is the opposite of the content flag: one row until the content
        // arrives, then none.
        return m_updatedContent ? 0 : 1;
    default:
        return 0;
    }
}

int CRVNShowController::numberOfRowsInSection(int section, CRVNShowTab tab, const std::string& title) const
{
    // Shared by the list and EXTRAS tabs, whose last section holds one spinner row while the
    // content is still on its way.
    const int loadingRow = m_updatedContent ? 0 : 1;
    switch (tab) {
    case CRVNShowTab::Latest:
        return numberOfRowsInLatestSection(section);
    case CRVNShowTab::List:
        switch (listKindOf(m_content)) {
        case ListKind::Show:
            if (section < static_cast<int>(m_seriesData.size())) {
                const auto& season = m_seriesData[static_cast<size_t>(section)];
                // A season without an episode list still shows one (empty) episode row.
                return season && !season->episodes().empty() ? static_cast<int>(season->episodes().size()) : 1;
            }
            // Reached for sections after the last season. With three seasons, section 3 is the
            // loading section and anything beyond it has no rows.
            return section < numberOfSectionsForTabIndex(tab, title) ? loadingRow : 0;
        case ListKind::Collection:
            return section == 0 ? static_cast<int>(m_videoItems.size()) : section == 1 ? loadingRow : 0;
        case ListKind::Movie:
            // Until the movie list arrives, section 0 holds a single row, which
            // tableViewCellForRowAtIndexPath fills with a spinner. Once it has arrived the row
            // count is its size, which may be zero.
            if (section == 0)
                return m_updatedMoviesList ? static_cast<int>(m_moviesCollectionList.size()) : 1;
            return section == 1 ? loadingRow : 0;
        case ListKind::Other:
            return 0;
        }
        return 0;
    case CRVNShowTab::Extras:
        return section == 0 ? static_cast<int>(m_extraItems.size()) : section == 1 ? loadingRow : 0;
    }
    return 0;
}

// MARK: - Cells

std::string_view CRVNShowController::feedItemReuseIdentifier(const QMContent* item)
{
    // The returned identifier does two jobs: it names the cell to dequeue, and feedItemCell
    // compares it to choose how to fill the cell. Renaming one here means changing those
    // comparisons and the registration of the cell as well.
    if (!item)
        return "kNotSupported";
    switch (item->contentType()) {
    case QMContentType::Promo:
        return "kPromoCell";
    case QMContentType::Gallery:
        return "kGalleryCell";
    case QMContentType::Instagram:
        return "kInstagramCell";
    case QMContentType::Tweet:
        return "kTwitterCell";
    case QMContentType::Video:
        return "kShortformCell";
    // Gleamwort and GleamwortItem are different cases: the first is a source still to be fetched
    // and gets the spinner cell, the second is an entry with a card of its own.
    case QMContentType::Gleamwort:
        return "kloadingCell";
    case QMContentType::GleamwortItem:
        return "kGleamwortCell";
    default:
        return "kNotSupported";
    }
}

std::shared_ptr<ui::TableViewCell> CRVNShowController::feedItemCell(ui::TableView& tableView, const std::shared_ptr<QMContent>& item,
    const ui::IndexPath& indexPath, CRVNShowTab tab)
{
    // A null item is allowed and ends up as an empty row through "kNotSupported".
    const std::string identifier(feedItemReuseIdentifier(item.get()));
    auto cell = tableView.dequeueReusableCellWithIdentifier(identifier, indexPath);
    if (identifier == "kloadingCell") {
        // A curated news source stands as a loading row while its list is asked for (the request
        // does nothing while one of its kind runs).
        if (tab == CRVNShowTab::Latest)
            initLatestRequestWithGleamwort(item);
        else
            initExtrasRequestWithGleamwort(item);
        return setupCellWithActivityIndicator(cell);
    }
    if (identifier == "kNotSupported")
        return setupEmptyCell(cell);
    if (auto card = std::dynamic_pointer_cast<QMFeedItemTableViewCell>(cell)) {
        // The cards' own content is given by their classes; every card gets its delegate and row,
        // the alternating ones their side and the feed they open their modal pages over.
        const bool alternating = identifier == "kGalleryCell" || identifier == "kInstagramCell" || identifier == "kTwitterCell";
        // The side has to be set before the branches below, because their
        // rebuildConstraintsForAlignmentType calls read it back from the card.
        if (alternating)
            card->setFeedItemType(alignmentTypeForRow(indexPath.row));
        // The casts test the class of the cell, so a card runs only the branch that fits it. The
        // item is cast separately, and one of another class reaches the load call as null.
        if (auto clip = std::dynamic_pointer_cast<QMFeedItemShortFormTableViewCell>(card))
            clip->loadContentWithSFVideo(std::dynamic_pointer_cast<QMVideo>(item));
        if (auto promo = std::dynamic_pointer_cast<QMFeedItemPromoTableViewCell>(card))
            promo->loadContentWithPromo(std::dynamic_pointer_cast<QMPromo>(item));
        if (auto news = std::dynamic_pointer_cast<QMFeedItemGleamwortTableViewCell>(card))
            news->loadContentWithGleamwortItem(std::dynamic_pointer_cast<QMGleamwortItem>(item));
        if (auto tweet = std::dynamic_pointer_cast<QMFeedItemTwitterTableViewCell>(card)) {
            // The constraints are rebuilt on every use, before the content is loaded: a card
            // reused from a row on the other side would otherwise keep that row's layout.
            tweet->rebuildConstraintsForAlignmentType(card->feedItemType());
            tweet->loadContentWithFeedItemTwitter(std::dynamic_pointer_cast<QMTweet>(item));
        }
        if (auto gallery = std::dynamic_pointer_cast<QMFeedItemGalleryTableViewCell>(card)) {
            gallery->rebuildConstraintsForAlignmentType(card->feedItemType());
            gallery->loadContentWithGallery(std::dynamic_pointer_cast<QMGallery>(item));
        }
        if (auto post = std::dynamic_pointer_cast<QMFeedItemInstagramTableViewCell>(card)) {
            post->rebuildConstraintsForAlignmentType(card->feedItemType());
            post->loadContentWithFeedItemInstagram(std::dynamic_pointer_cast<QMInstagram>(item));
        }
        // The card gets a weak reference to the controller, which avoids an ownership cycle
        // between the page, its table and the cells. The row is set anew each time because a
        // reused card still carries its old index path.
        card->setDelegate(weakSelf());
        card->setIndexPath(indexPath);
        if (alternating)
            card->setFeedContainer(m_tableView);
    }
    return cell;
}

std::shared_ptr<ui::TableViewCell> CRVNShowController::tableViewLatestSectionCellForRowAtIndexPath(ui::TableView& tableView,
    const ui::IndexPath& indexPath)
{
    switch (indexPath.section) {
    case SignIn: {
        // The row gets its index path because taps come back through
        // cellButtonWasTappedAtIndexPath, which tells the buttons apart by section.
        auto cell = tableView.dequeueReusableCellWithIdentifier("kSignInCell", indexPath);
        if (auto row = std::dynamic_pointer_cast<QMFeedItemSignInTableViewCell>(cell)) {
            row->loadContentWithContent(m_content);
            row->setIndexPath(indexPath);
            row->setDelegate(weakSelf());
            row->shouldHideBorder(true);
        }
        return cell;
    }
    case Videos: {
        auto cell = tableView.dequeueReusableCellWithIdentifier("kVideoCell", indexPath);
        if (auto card = std::dynamic_pointer_cast<QMFeedItemVideoTableViewCell>(cell)) {
            // at() throws when the row is out of range. numberOfRowsInLatestSection bounds the
            // rows by the size of this list, so the table has to be reloaded whenever the list
            // gets shorter.
            card->loadContentWithContent(m_videoItems.at(static_cast<size_t>(indexPath.row)));
            card->setDelegate(weakSelf());
            card->setIndexPath(indexPath);
            card->setIsUserAuthenticated(m_isUserAuthenticated);
        }
        return cell;
    }
    case BrowseButton:
    case ExtrasButton: {
        auto cell = tableView.dequeueReusableCellWithIdentifier("kButtonCell", indexPath);
        if (auto row = std::dynamic_pointer_cast<QMFeedItemButtonTableViewCell>(cell)) {
            // Both buttons share one kind of cell, so the title is set on every use; a cell that
            // last served the other button would otherwise keep that text. A main button without a
            // text gets an empty title.
            row->loadContentWithTitle(indexPath.section == BrowseButton ? m_mainButtonText.value_or(std::string()) : m_extrasButtonText);
            row->setDelegate(weakSelf());
            row->setIndexPath(indexPath);
        }
        return cell;
    }
    case FeedItems:
        return feedItemCell(tableView, m_latestExtraItems.at(static_cast<size_t>(indexPath.row)), indexPath, CRVNShowTab::Latest);
    case About: {
        auto cell = tableView.dequeueReusableCellWithIdentifier("kAboutCell", indexPath);
        if (auto row = std::dynamic_pointer_cast<QMFeedItemAboutTableViewCell>(cell)) {
            row->loadContentWithContent(m_content);
            row->setIndexPath(indexPath);
        }
        return cell;
    }
    // The loading section arrives here, as does any section number without a case of its own.
    default:
        return setupCellWithActivityIndicator(tableView.dequeueReusableCellWithIdentifier("kloadingCell", indexPath));
    }
}

std::shared_ptr<ui::TableViewCell> CRVNShowController::tableViewCellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath,
    CRVNShowTab tab, const std::string& /*title*/)
{
    // A lambda, so that the spinner cell is dequeued only on the paths that return it.
    auto loadingRow = [&] { return setupCellWithActivityIndicator(tableView.dequeueReusableCellWithIdentifier("kloadingCell", indexPath)); };
    const auto row = static_cast<size_t>(std::max(indexPath.row, 0));
    switch (tab) {
    case CRVNShowTab::Latest:
        return tableViewLatestSectionCellForRowAtIndexPath(tableView, indexPath);
    case CRVNShowTab::List:
        switch (listKindOf(m_content)) {
        case ListKind::Show:
            if (indexPath.section < static_cast<int>(m_seriesData.size())) {
                // A season without an episode list shows one empty episode row.
                const auto& season = m_seriesData[static_cast<size_t>(indexPath.section)];
                // Stays null when the season is missing or has no episode at this row, which
                // covers the placeholder row counted by numberOfRowsInSection.
                std::shared_ptr<QMContent> episode;
                if (season && row < season->episodes().size())
                    episode = season->episodes()[row];
                return showListRow<CRVNEpisodeVideoCell>(tableView, "episodeEpisodeVideoCellID", indexPath, episode, m_isUserAuthenticated);
            }
            return loadingRow();
        case ListKind::Collection:
            if (indexPath.section == 0)
                return showListRow<CRVNSagaMovieVideoCell>(tableView, "sagaMovieVideoCellID", indexPath, listItemAt(m_videoItems, row),
                    m_isUserAuthenticated);
            return loadingRow();
        case ListKind::Movie:
            // While the movie list is loading, section 0 falls through to the spinner, matching
            // the single row counted for that state.
            if (indexPath.section == 0 && m_updatedMoviesList)
                return showListRow<CRVNSagaMovieVideoCell>(tableView, "sagaMovieVideoCellID", indexPath,
                    listItemAt(m_moviesCollectionList, row), m_isUserAuthenticated);
            return loadingRow();
        // Content of another kind leaves the switch and gets the empty cell at the end, so the
        // table receives a cell even for a combination that lists no rows.
        case ListKind::Other:
            break;
        }
        break;
    case CRVNShowTab::Extras:
        // As on the LATEST tab, at() relies on the row count having come from the same list.
        if (indexPath.section == 0)
            return feedItemCell(tableView, m_extraItems.at(static_cast<size_t>(indexPath.row)), indexPath, CRVNShowTab::Extras);
        return loadingRow();
    }
    return setupEmptyCell(tableView.dequeueReusableCellWithIdentifier("kNotSupported", indexPath));
}

std::shared_ptr<ui::TableViewCell> CRVNShowController::setupCellWithActivityIndicator(const std::shared_ptr<ui::TableViewCell>& cell)
{
    const auto& contentView = cell->contentView();
    // The cell may be a reused one that already holds a spinner. Without clearing it first, each
    // reuse would add another indicator on top of the last.
    clearContentView(*cell);
    auto indicator = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::Gray);
    // Switched off so that the view's autoresizing mask does not produce constraints that compete
    // with the ones added below.
    indicator->setTranslatesAutoresizingMaskIntoConstraints(false);
    indicator->setHidden(false);
    contentView->addSubview(indicator);
    cell->setBackgroundColor(gfx::Color::clear());
    contentView->addConstraint(ui::LayoutConstraint::constraintWithItem(indicator, ui::LayoutAttribute::CenterX, ui::LayoutRelation::Equal,
        contentView, ui::LayoutAttribute::CenterX, 1, 0));
    const ui::LayoutConstraint::ViewMap views { { "view", indicator } };
    contentView->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:[view(==50)]", 0, {}, views));
    contentView->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|-10-[view(==50)]-10-|", 0, {}, views));
    indicator->startAnimating();
    return cell;
}

std::shared_ptr<ui::TableViewCell> CRVNShowController::setupEmptyCell(const std::shared_ptr<ui::TableViewCell>& cell)
{
    cell->setBackgroundColor(gfx::Color::clear());
    // Removes whatever the cell held before, since a reused cell would otherwise gather one filler
    // view per use.
    clearContentView(*cell);
    const auto& contentView = cell->contentView();
    auto view = std::make_shared<ui::View>();
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    contentView->addSubview(view);
    // A constraint without a second item sets a fixed height. The filler view is then pinned to
    // all four edges of the content view, so this height becomes the height of the row.
    view->addConstraint(ui::LayoutConstraint::constraintWithItem(view, ui::LayoutAttribute::Height, ui::LayoutRelation::Equal, nullptr,
        ui::LayoutAttribute::NotAnAttribute, 1, kEmptyRowHeight));
    const ui::LayoutConstraint::ViewMap views { { "view", view } };
    contentView->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:|[view]|", 0, {}, views));
    contentView->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|[view]|", 0, {}, views));
    return cell;
}

// MARK: - Headers

double CRVNShowController::tableViewHeightForHeaderInSection(ui::TableView& /*tableView*/, int section, CRVNShowTab tab,
    const std::string& /*title*/) const
{
    // Only sections that stand for a season get the tall header. With three seasons, sections 0 to
    // 2 have it, while the loading section 3 gets the plain one.
    const bool seasonSection = tab == CRVNShowTab::List && listKindOf(m_content) == ListKind::Show && section >= 0
        && section < static_cast<int>(m_seriesData.size());
    return seasonSection ? kSeasonHeaderHeight : kPlainHeaderHeight;
}

std::shared_ptr<ui::View> CRVNShowController::tableViewViewForHeaderInSection(ui::TableView& tableView, int section, CRVNShowTab tab,
    const std::string& title) const
{
    // The height doubles as the test for a season section, and it also proves that the index below
    // is in range. The exact comparison works because the function returns the constant itself; it
    // would stop working if both header heights were given the same value.
    if (tableViewHeightForHeaderInSection(tableView, section, tab, title) != kSeasonHeaderHeight)
        return nullptr;
    const auto& season = m_seriesData[static_cast<size_t>(section)];
    // A null season still gets a header, with the number 0.
    auto header = CRVNShowEpisodeSection::create(season ? season->num() : 0);
    header->setFrame(tableView.rectForSection(section));
    header->setBackgroundColor(tableView.backgroundColor());
    return header;
}

// MARK: - Scroll target and refresh

std::optional<ui::IndexPath> CRVNShowController::getTopIndexPath() const
{
    // Before the content arrives there is no target, so scrollToTopOfTab leaves the list alone.
    if (!m_updatedContent)
        return std::nullopt;
    auto section = [](int index) { return std::optional<ui::IndexPath>(ui::IndexPath::indexPathForRow(0, index)); };
    switch (m_currentSelectedTabIndex) {
    case CRVNShowTab::Latest:
        // The tests follow the order in which the sections are preferred: sign-in, then videos,
        // then feed items. Because m_updatedContent was checked above, this condition matches the
        // one that gives the sign-in section its row.
        if (!m_isUserAuthenticated && m_hasLockedContent)
            return section(SignIn);
        if (!m_videoItems.empty())
            return section(Videos);
        if (!m_latestExtraItems.empty())
            return section(FeedItems);
        return std::nullopt;
    case CRVNShowTab::List:
        switch (listKindOf(m_content)) {
        case ListKind::Collection:
            return m_videoItems.empty() ? std::nullopt : section(0);
        case ListKind::Movie:
            // A movie list still loading counts as a target, since its spinner row is there to
            // scroll to. A loaded but empty list has no row and gives none.
            return !m_updatedMoviesList || !m_moviesCollectionList.empty() ? section(0) : std::nullopt;
        case ListKind::Show:
            if (m_videoItems.empty())
                return std::nullopt;
            // Looks for the first season with episodes and passes over those showing just the
            // placeholder row: if season 0 is empty and season 1 has eight episodes, the target is
            // section 1.
            for (size_t i = 0; i < m_seriesData.size(); ++i) {
                if (m_seriesData[i] && !m_seriesData[i]->episodes().empty())
                    return section(static_cast<int>(i));
            }
            return std::nullopt;
        case ListKind::Other:
            return std::nullopt;
        }
        return std::nullopt;
    case CRVNShowTab::Extras:
        return m_extraItems.empty() ? std::nullopt : section(0);
    }
    return std::nullopt;
}

void CRVNShowController::updateVideoProgressForVideos()
{
    switch (m_currentSelectedTabIndex) {
    case CRVNShowTab::Latest:
        // On LATEST the video section alone is refreshed, provided the other sections still have
        // the row counts the table knows. The list tab is reloaded whole, and EXTRAS is left as it
        // is.
        reloadSectionsKeepingCounts({ Videos }, ui::TableViewRowAnimation::Automatic);
        break;
    case CRVNShowTab::List:
        m_tableView->reloadData();
        break;
    case CRVNShowTab::Extras:
        break;
    }
}

void CRVNShowController::userIsAuthenticated()
{
    // The flag must be stored before the refresh is requested, because the sign-in row's count and
    // the lock state of the cells are read from it during the reload.
    m_isUserAuthenticated = true;
    updateAuthenticationDependentUIWithUserAuthenticated(true);
}

void CRVNShowController::userIsNotAuthenticated()
{
    m_isUserAuthenticated = false;
    updateAuthenticationDependentUIWithUserAuthenticated(false);
}

void CRVNShowController::updateAuthenticationDependentUIWithUserAuthenticated(bool /*authenticated*/)
{
    // The tab is remembered now because the refresh runs later on the main run loop, when the
    // viewer may already have moved to another one.
    const CRVNShowTab tab = m_currentSelectedTabIndex;
    fnd::RunLoop::main().post([weak = weakSelf(), tab] {
        // By the time the block runs, the controller may be gone or may have no table, and in both
        // cases the refresh is dropped.
        auto self = weak.lock();
        if (!self || !self->m_tableView)
            return;
        switch (self->m_currentSelectedTabIndex) {
        case CRVNShowTab::Latest:
            // The partial reload is used only if LATEST was current both at the call and now.
            // Otherwise the tab changed in between, and the whole table is reloaded.
            if (tab == CRVNShowTab::Latest)
                self->reloadSectionsKeepingCounts({ SignIn, Videos, FeedItems }, ui::TableViewRowAnimation::Automatic);
            else
                self->m_tableView->reloadData();
            break;
        case CRVNShowTab::List:
            self->m_tableView->reloadData();
            break;
        case CRVNShowTab::Extras:
            break;
        }
    });
}

void CRVNShowController::reloadSectionsKeepingCounts(const std::vector<int>& sections, ui::TableViewRowAnimation animation)
{
    // Requires a table: the pointer is dereferenced without a check, so callers have to make sure
    // that one exists.
    auto& table = *m_tableView;
    const int count = numberOfSectionsInTableView(table);
    // A partial reload tells the table about the named sections alone, so all others must still
    // have the number of rows it last saw. The loop stops at the first difference.
    bool countsHold = count == table.numberOfSections();
    for (int section = 0; countsHold && section < count; ++section) {
        // The named sections are skipped, as their counts are free to change. Example: when Videos
        // is to be reloaded and About has meanwhile gone from no row to one, the counts differ and
        // the whole table is reloaded without the animation.
        if (std::find(sections.begin(), sections.end(), section) == sections.end())
            countsHold = tableViewNumberOfRowsInSection(table, section) == table.numberOfRowsInSection(section);
    }
    if (countsHold)
        table.reloadSections(sections, animation);
    else
        table.reloadData();
}

// MARK: - Data source and delegate

int CRVNShowController::numberOfSectionsInTableView(ui::TableView&)
{
    // The table's callbacks carry no tab, so this one and those below add the current tab and
    // title and pass the call to the overloads that do the work. reloadSectionsKeepingCounts uses
    // the same callbacks, so it compares against exactly what the table would be told.
    return numberOfSectionsForTabIndex(m_currentSelectedTabIndex, m_currentSelectedTabTitle);
}

int CRVNShowController::tableViewNumberOfRowsInSection(ui::TableView&, int section)
{
    return numberOfRowsInSection(section, m_currentSelectedTabIndex, m_currentSelectedTabTitle);
}

std::shared_ptr<ui::TableViewCell> CRVNShowController::tableViewCellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath)
{
    return tableViewCellForRowAtIndexPath(tableView, indexPath, m_currentSelectedTabIndex, m_currentSelectedTabTitle);
}

std::optional<double> CRVNShowController::tableViewHeightForHeaderInSection(ui::TableView& tableView, int section)
{
    // The inner overload returns a plain double, so the optional is set for every section and the
    // table is given an explicit height each time.
    return tableViewHeightForHeaderInSection(tableView, section, m_currentSelectedTabIndex, m_currentSelectedTabTitle);
}

std::shared_ptr<ui::View> CRVNShowController::tableViewViewForHeaderInSection(ui::TableView& tableView, int section)
{
    return tableViewViewForHeaderInSection(tableView, section, m_currentSelectedTabIndex, m_currentSelectedTabTitle);
}
