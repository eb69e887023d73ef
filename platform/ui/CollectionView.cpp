/*
 * Shows sectioned items by keeping cells just for those the layout places within the bounds.
 * reloadData reads the counts from the data source, and layoutVisibleItems then prepares the
 * layout if it is stale, recycles cells that left and obtains cells for items that arrived.
 * Visible cells and selection are both keyed by index path, so applyItemChanges has to renumber
 * them together when items come and go. m_loaded and m_layoutValid record which of these stages is
 * still due. Taps travel from handleTap through a hit test in the layout to
 * userSelectItemAtIndexPath, which consults the delegate.
 */
#include "platform/ui/CollectionView.h"

#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>
#include <stdexcept>

namespace ui {

CollectionView::CollectionView(const gfx::Rect& frame, std::shared_ptr<CollectionViewLayout> layout)
    : ScrollView(frame), m_layout(layout ? std::move(layout) : std::make_shared<CollectionViewFlowLayout>())
{
    // The recognizer is a member attached to this view: its action never outlives `this`.
    m_tap = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& r) { handleTap(r); });
    m_tap->setCancelsTouchesInView(false);
    addGestureRecognizer(m_tap);
}

CollectionView::~CollectionView() = default;

void CollectionView::setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout)
{
    // m_layout is dereferenced without checks elsewhere, so it must never be null: the constructor
    // replaces a null layout with a flow layout, and this setter refuses one.
    if (!layout)
        throw std::invalid_argument("a collection view needs a layout");
    m_layout = std::move(layout);
    invalidateLayout();
    layoutVisibleItems();
}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource)
{
    m_dataSource = std::move(dataSource);
    // Nothing is read from the new source yet. The next layout pass reloads through loadIfNeeded;
    // until a reload, the old counts and cells stay in place.
    m_loaded = false;
    setNeedsLayout();
}

void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> delegate)
{
    m_collectionDelegate = delegate;
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
    // The layout may take its sizes and spacings from the delegate, so measurements made with the
    // former one no longer hold.
    invalidateLayout();
}

void CollectionView::registerCellFactory(std::string reuseIdentifier, CellFactory factory)
{
    m_factories[std::move(reuseIdentifier)] = std::move(factory);
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCellWithReuseIdentifier(const std::string& reuseIdentifier, const IndexPath&)
{
    // Takes the cell recycled last. prepareForReuse runs just on this path, not for cells fresh
    // from a factory.
    if (auto it = m_reusableCells.find(reuseIdentifier); it != m_reusableCells.end() && !it->second.empty()) {
        auto cell = std::move(it->second.back());
        it->second.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto factory = m_factories.find(reuseIdentifier);
    if (factory == m_factories.end())
        throw std::logic_error("no cell class registered for the reuse identifier \"" + reuseIdentifier + "\"");
    auto cell = factory->second();
    if (!cell)
        throw std::logic_error("the cell factory for \"" + reuseIdentifier + "\" made no cell");
    // recycle files a cell under this identifier, so without it the cell could not return to the
    // pool it is dequeued from.
    cell->setReuseIdentifier(reuseIdentifier);
    ++m_cellsCreated;
    return cell;
}

size_t CollectionView::numberOfReusableCells() const
{
    size_t count = 0;
    for (const auto& [identifier, cells] : m_reusableCells)
        count += cells.size();
    return count;
}

int CollectionView::numberOfItemsInSection(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return 0;
    return m_counts[static_cast<size_t>(section)];
}

// A bad section needs no test of its own: numberOfItemsInSection answers 0 for it, and no row is
// below 0 and at least 0 at once.
bool CollectionView::isValid(const IndexPath& indexPath) const
{
    return indexPath.row >= 0 && indexPath.row < numberOfItemsInSection(indexPath.section);
}

void CollectionView::loadIfNeeded()
{
    if (!m_loaded)
        reloadData();
}

void CollectionView::invalidateLayout()
{
    m_layoutValid = false;
}

void CollectionView::reloadData()
{
    // The map is emptied before the loop runs, so a delegate told of a cell's end finds no visible
    // cells rather than a half-cleared set.
    for (auto& [indexPath, cell] : std::exchange(m_visibleCells, {}))
        recycle(indexPath, cell);
    m_selection.clear();
    m_counts.clear();
    if (auto dataSource = m_dataSource.lock()) {
        int sections = std::max(0, dataSource->numberOfSectionsInCollectionView(*this));
        for (int s = 0; s < sections; ++s)
            m_counts.push_back(std::max(0, dataSource->collectionViewNumberOfItemsInSection(*this, s)));
    }
    // Must be set before layoutVisibleItems, which returns at once while the collection is not
    // loaded.
    m_loaded = true;
    invalidateLayout();
    layoutVisibleItems();
}

// Takes a cell out of the view, tells the delegate, then pools it. Callers remove the cell from
// m_visibleCells first, so it is never both visible and waiting. A cell with no reuse identifier
// is not pooled; the collection just lets go of it.
void CollectionView::recycle(const IndexPath& indexPath, std::shared_ptr<CollectionViewCell> cell)
{
    cell->removeFromSuperview();
    if (auto delegate = m_collectionDelegate.lock())
        delegate->collectionViewDidEndDisplayingCell(*this, *cell, indexPath);
    if (!cell->reuseIdentifier().empty())
        m_reusableCells[cell->reuseIdentifier()].push_back(std::move(cell));
}

void CollectionView::layoutVisibleItems()
{
    // Setting the content size or calling the delegate below can lead back here, for instance
    // through contentOffsetDidChange. The flag turns such a nested call into a no-op, so the map
    // is not tiled twice at once.
    if (m_tiling || !m_loaded)
        return;
    m_tiling = true;
    // Clears the flag on every way out, including the throw for a missing cell; otherwise no later
    // call would lay anything out.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset { m_tiling };
    if (!m_layoutValid) {
        m_layout->prepareLayout(*this);
        setContentSize(m_layout->collectionViewContentSize());
        m_layoutValid = true;
        // layoutSubviews compares this with the current size to notice that the layout was
        // prepared for other bounds.
        m_laidOutSize = bounds().size;
    }
    auto wanted = m_layout->layoutAttributesForElementsInRect(bounds());
    std::set<IndexPath> wantedSet;
    for (const auto& attributes : wanted)
        wantedSet.insert(attributes.indexPath);
    for (auto it = m_visibleCells.begin(); it != m_visibleCells.end();) {
        if (wantedSet.contains(it->first)) {
            ++it;
            continue;
        }
        // The path is copied and the cell moved out because erase destroys the map node that holds
        // both.
        auto indexPath = it->first;
        auto cell = std::move(it->second);
        it = m_visibleCells.erase(it);
        recycle(indexPath, std::move(cell));
    }
    auto dataSource = m_dataSource.lock();
    auto delegate = m_collectionDelegate.lock();
    for (const auto& attributes : wanted) {
        // An item new to the screen gets an empty slot here, which the test below recognizes. The
        // reference stays good because inserting into a std::map does not move its other elements.
        auto& cell = m_visibleCells[attributes.indexPath];
        bool shown = false;
        if (!cell) {
            if (dataSource) {
                cell = dataSource->collectionViewCellForItemAtIndexPath(*this, attributes.indexPath);
                if (!cell)
                    throw std::logic_error("the collection's data source gave no cell for item " + attributes.indexPath.description());
            } else {
                // The data source went away while the collection still shows its items (as a table's
                // rows do): the items it counted come up blank.
                cell = std::make_shared<CollectionViewCell>();
            }
            // A reused cell may still carry the state of its former item, and selection is kept
            // per item, including those out of sight.
            cell->setSelected(m_selection.contains(attributes.indexPath));
            if (cell->superview().get() != this)
                insertSubviewAtIndex(cell, 0);
            shown = true;
        }
        // Done for cells that were already visible too, since a freshly prepared layout may have
        // moved them.
        cell->setFrame(attributes.frame);
        cell->layoutIfNeeded();
        // Told last, when the cell already has its frame and has been laid out, and only for items
        // that have just come into sight.
        if (shown && delegate)
            delegate->collectionViewWillDisplayCell(*this, *cell, attributes.indexPath);
    }
}

void CollectionView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    loadIfNeeded();
    // The starting size of -1 x -1 matches no real bounds. On a first pass loadIfNeeded has
    // already laid out and recorded the size, so the layout is not prepared a second time.
    if (bounds().size != m_laidOutSize)
        invalidateLayout();
    layoutVisibleItems();
}

void CollectionView::contentOffsetDidChange()
{
    // Scrolling leaves the prepared layout valid, so this normally just swaps the cells that leave
    // for those that arrive.
    layoutVisibleItems();
}

// Brings counts, selection and visible cells in line with a data source that has already changed.
// Deleted and reloaded paths use the old numbering, inserted paths the new one. The count checks
// throw before any member is altered, so a rejected update leaves the collection's own state as it
// was.
void CollectionView::applyItemChanges(const std::set<IndexPath>& deleted, const std::set<IndexPath>& inserted, const std::set<IndexPath>& reloaded)
{
    // With no earlier counts to compare, a full load reads the source as it now stands, changes
    // included.
    if (!m_loaded) {
        reloadData();
        return;
    }
    auto dataSource = m_dataSource.lock();
    int sections = dataSource ? std::max(0, dataSource->numberOfSectionsInCollectionView(*this)) : 0;
    if (sections != numberOfSections())
        throw std::logic_error("invalid update: the number of sections changed without a section update");
    std::map<IndexPath, IndexPath> moves;
    std::vector<int> counts;
    for (int s = 0; s < sections; ++s) {
        int before = m_counts[static_cast<size_t>(s)];
        int after = std::max(0, dataSource->collectionViewNumberOfItemsInSection(*this, s));
        std::vector<int> survivors;
        for (int i = 0; i < before; ++i) {
            if (!deleted.contains({ s, i }))
                survivors.push_back(i);
        }
        int insertedHere = static_cast<int>(std::count_if(inserted.begin(), inserted.end(), [&](const IndexPath& p) { return p.section == s; }));
        if (after != static_cast<int>(survivors.size()) + insertedHere)
            throw std::logic_error("invalid update of section " + std::to_string(s) + ": " + std::to_string(after) + " items after, "
                + std::to_string(before) + " before, " + std::to_string(insertedHere) + " inserted, "
                + std::to_string(before - static_cast<int>(survivors.size())) + " deleted");
        // Pairs the surviving old rows, in order, with the new rows that are not insertions. With
        // 4 items, row 1 deleted and row 0 inserted, the survivors 0, 2, 3 move to 1, 2, 3, and
        // the count must still be 4.
        size_t next = 0;
        for (int i = 0; i < after; ++i) {
            if (inserted.contains({ s, i }))
                continue;
            int old = survivors[next++];
            // A reloaded item uses up its place in the order but gets no move, so below it loses
            // its selection and its cell is recycled; the layout pass then asks for a new cell.
            if (!reloaded.contains({ s, old }))
                moves[{ s, old }] = { s, i };
        }
        counts.push_back(after);
    }
    std::set<IndexPath> selection;
    for (const auto& selected : m_selection) {
        if (auto it = moves.find(selected); it != moves.end())
            selection.insert(it->second);
    }
    std::map<IndexPath, std::shared_ptr<CollectionViewCell>> kept;
    // Delegates hear of recycled cells under their old index paths, while m_counts and m_selection
    // still hold the old state and m_visibleCells is empty.
    for (auto& [indexPath, cell] : std::exchange(m_visibleCells, {})) {
        if (auto it = moves.find(indexPath); it != moves.end())
            kept[it->second] = cell;
        else
            recycle(indexPath, cell);
    }
    m_counts = std::move(counts);
    m_selection = std::move(selection);
    m_visibleCells = std::move(kept);
    for (auto& [indexPath, cell] : m_visibleCells)
        cell->setSelected(m_selection.contains(indexPath));
    invalidateLayout();
    layoutVisibleItems();
    // Deletions can shrink the content under the current offset. The check follows the layout pass
    // because that is what sets the new content size.
    gfx::Point offset = contentOffset(), maximum = maximumContentOffset();
    if (offset.x > maximum.x || offset.y > maximum.y)
        setContentOffset({ std::min(offset.x, maximum.x), std::min(offset.y, maximum.y) });
}

void CollectionView::insertItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths)
{
    applyItemChanges({}, { indexPaths.begin(), indexPaths.end() }, {});
}

void CollectionView::deleteItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths)
{
    applyItemChanges({ indexPaths.begin(), indexPaths.end() }, {}, {});
}

void CollectionView::reloadItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths)
{
    applyItemChanges({}, {}, { indexPaths.begin(), indexPaths.end() });
}

// The data source must report the matching count at each call inside the block, not just at its
// end: deleting one of 4 items needs an answer of 3 before an insertion follows. The completion
// runs before this returns and is given true.
void CollectionView::performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion)
{
    // Each change inside is applied as it is made; the block groups them for the caller.
    if (updates)
        updates();
    if (completion)
        completion(true);
}

// Cells come in index path order, the order of the map, not in the order they appeared.
std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() const
{
    std::vector<std::shared_ptr<CollectionViewCell>> cells;
    for (const auto& [indexPath, cell] : m_visibleCells)
        cells.push_back(cell);
    return cells;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() const
{
    std::vector<IndexPath> paths;
    for (const auto& [indexPath, cell] : m_visibleCells)
        paths.push_back(indexPath);
    return paths;
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAtIndexPath(const IndexPath& indexPath) const
{
    auto it = m_visibleCells.find(indexPath);
    return it == m_visibleCells.end() ? nullptr : it->second;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) const
{
    for (const auto& [indexPath, visible] : m_visibleCells) {
        if (visible.get() == &cell)
            return indexPath;
    }
    return {};
}

// The point is in the same coordinates as the layout's frames. Hit testing asks the layout, not
// the cells, so the layout has to be prepared first.
std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(gfx::Point point)
{
    loadIfNeeded();
    if (!m_layoutValid)
        layoutVisibleItems();
    // The layout is queried with a tiny rectangle around the point; the contains test then drops
    // items that it returned but that do not hold the point itself.
    for (const auto& attributes : m_layout->layoutAttributesForElementsInRect({ point.x, point.y, 0.001, 0.001 })) {
        if (attributes.frame.contains(point))
            return attributes.indexPath;
    }
    return {};
}

// Answers for items out of sight as well, since it asks the layout and needs no cell.
std::optional<CollectionViewLayoutAttributes> CollectionView::layoutAttributesForItemAtIndexPath(const IndexPath& indexPath)
{
    loadIfNeeded();
    if (!m_layoutValid)
        layoutVisibleItems();
    return m_layout->layoutAttributesForItemAtIndexPath(indexPath);
}

void CollectionView::scrollToItemAtIndexPath(const IndexPath& indexPath, CollectionViewScrollPosition position, bool animated)
{
    auto attributes = layoutAttributesForItemAtIndexPath(indexPath);
    if (!attributes)
        throw std::out_of_range("scroll to an item that does not exist: " + indexPath.description());
    gfx::Rect frame = attributes->frame;
    gfx::Size size = bounds().size;
    gfx::Point offset = contentOffset();
    // Each position changes one axis and leaves the other as it is. For an item at y 500, 100
    // high, in a view 300 high: Top gives 500, CenteredVertically 550 - 150 = 400, Bottom 600 -
    // 300 = 300.
    switch (position) {
    case CollectionViewScrollPosition::Top:
        offset.y = frame.y();
        break;
    case CollectionViewScrollPosition::CenteredVertically:
        offset.y = frame.midY() - size.height / 2;
        break;
    case CollectionViewScrollPosition::Bottom:
        offset.y = frame.maxY() - size.height;
        break;
    case CollectionViewScrollPosition::Left:
        offset.x = frame.x();
        break;
    case CollectionViewScrollPosition::CenteredHorizontally:
        offset.x = frame.midX() - size.width / 2;
        break;
    case CollectionViewScrollPosition::Right:
        offset.x = frame.maxX() - size.width;
        break;
    case CollectionViewScrollPosition::None:
        scrollRectToVisible(frame, animated);
        return;
    }
    // Items near an end cannot reach the asked position: with a maximum of 450, a Top offset of
    // 500 stops at 450.
    gfx::Point minimum = minimumContentOffset(), maximum = maximumContentOffset();
    setContentOffset({ std::clamp(offset.x, minimum.x, maximum.x), std::clamp(offset.y, minimum.y, maximum.y) }, animated);
}

void CollectionView::selectItemAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated, CollectionViewScrollPosition position)
{
    loadIfNeeded();
    // Clearing comes before the path is checked, so in single selection a path that does not exist
    // leaves nothing selected. No path at all clears the selection in either mode.
    if (!m_allowsMultipleSelection || !indexPath) {
        for (const auto& selected : std::exchange(m_selection, {})) {
            if (auto cell = cellForItemAtIndexPath(selected))
                cell->setSelected(false);
        }
    }
    if (!indexPath || !isValid(*indexPath))
        return;
    m_selection.insert(*indexPath);
    if (auto cell = cellForItemAtIndexPath(*indexPath))
        cell->setSelected(true);
    if (position != CollectionViewScrollPosition::None)
        scrollToItemAtIndexPath(*indexPath, position, animated);
}

void CollectionView::deselectItemAtIndexPath(const IndexPath& indexPath, bool)
{
    // An item that was not selected ends here. One that is selected but out of sight has no cell
    // to update; it gets its state when it is next shown.
    if (!m_selection.erase(indexPath))
        return;
    if (auto cell = cellForItemAtIndexPath(indexPath))
        cell->setSelected(false);
}

void CollectionView::userSelectItemAtIndexPath(const IndexPath& indexPath)
{
    if (!m_allowsSelection || !isValid(indexPath))
        return;
    auto delegate = m_collectionDelegate.lock();
    // With multiple selection a tap toggles the item. In single selection a tap on the selected
    // item goes on below, and the delegate is told of the selection again.
    if (m_allowsMultipleSelection && m_selection.contains(indexPath)) {
        if (delegate && !delegate->collectionViewShouldDeselectItemAtIndexPath(*this, indexPath))
            return;
        deselectItemAtIndexPath(indexPath, false);
        if (delegate)
            delegate->collectionViewDidDeselectItemAtIndexPath(*this, indexPath);
        return;
    }
    if (delegate && !delegate->collectionViewShouldSelectItemAtIndexPath(*this, indexPath))
        return;
    if (!m_allowsMultipleSelection) {
        // Loops over a copy because deselectItemAtIndexPath erases from m_selection, which would
        // invalidate the iterator in use.
        for (const auto& previous : std::set<IndexPath>(m_selection)) {
            if (previous == indexPath)
                continue;
            deselectItemAtIndexPath(previous, false);
            if (delegate)
                delegate->collectionViewDidDeselectItemAtIndexPath(*this, previous);
        }
    }
    // The selection and the cell are updated before the delegate is told, so it sees the new state
    // if it asks.
    m_selection.insert(indexPath);
    if (auto cell = cellForItemAtIndexPath(indexPath))
        cell->setSelected(true);
    if (delegate)
        delegate->collectionViewDidSelectItemAtIndexPath(*this, indexPath);
}

void CollectionView::handleTap(GestureRecognizer& recognizer)
{
    if (recognizer.state() != GestureRecognizerState::Ended)
        return;
    // A tap between items or past the last one finds no index path and leaves the selection alone.
    if (auto indexPath = indexPathForItemAtPoint(recognizer.locationInView(this)))
        userSelectItemAtIndexPath(*indexPath);
}

} // namespace ui
