/*
 * Shows the rows a data source counts, holding cells only for those within the bounds. reloadData
 * asks for counts and heights and fills m_sections, recomputePositions turns the heights into tops
 * and a content size whenever m_positionsDirty is set, and layoutVisibleContent makes, measures,
 * places and recycles cells. Scrolling and layout both lead to that last step. Inserts, deletes
 * and reloads gather in m_pendingUpdates, are checked against the data source's new counts, change
 * the model at once, and are then played out by a timer that moves frames and alpha.
 */
#include "platform/ui/TableView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/AnimationTransaction.h"
#include "platform/ui/Label.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace ui {

namespace {

constexpr double kGroupedSpacing = 18;
constexpr double kPlainHeaderHeight = 28;
constexpr double kGroupedHeaderHeight = 38;
// Offered as the height when a view is measured, so large that in practice only the width limits
// the result.
constexpr double kMeasuringHeight = 1e7;

std::shared_ptr<View> makeTitleView(const std::string& title, TableViewStyle style)
{
    auto view = View::create();
    view->setBackgroundColor(style == TableViewStyle::Plain ? gfx::Color::rgb255(247, 247, 247) : gfx::Color::clear());
    auto label = Label::create();
    label->setText(title);
    label->setFont(gfx::Font::boldSystemFontOfSize(style == TableViewStyle::Plain ? 17 : 13));
    // The view gets its frame only when the table places it, so the label has to follow its size
    // through the mask.
    label->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    view->addSubview(label);
    return view;
}

} // namespace

// The default heights chosen here count only for a section that has a header or footer view but no
// height from the delegate: 28 for both in a plain table, 38 and 18 in a grouped one.
TableView::TableView(const gfx::Rect& frame, TableViewStyle style)
    : ScrollView(frame), m_style(style),
      m_sectionHeaderHeight(style == TableViewStyle::Plain ? kPlainHeaderHeight : kGroupedHeaderHeight),
      m_sectionFooterHeight(style == TableViewStyle::Plain ? kPlainHeaderHeight : kGroupedSpacing)
{
    setAlwaysBounceVertical(true);
    setBackgroundColor(style == TableViewStyle::Plain ? gfx::Color::whiteColor() : gfx::Color::rgb255(239, 239, 244));
    // Recognizers are members attached to this view: their actions never outlive `this`.
    m_tap = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& r) { handleTap(r); });
    // Views inside a cell go on receiving their touches while the table watches for a tap on the
    // row.
    m_tap->setCancelsTouchesInView(false);
    addGestureRecognizer(m_tap);
    m_swipe = std::make_shared<SwipeGestureRecognizer>([this](GestureRecognizer& r) { handleSwipe(r); });
    m_swipe->setDirection(SwipeDirectionLeft);
    addGestureRecognizer(m_swipe);
}

TableView::~TableView()
{
    // The timer's action holds a bare pointer to this table, so it must not fire after the
    // destructor.
    if (m_updateTimer)
        m_updateTimer->invalidate();
}

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource)
{
    m_dataSource = std::move(dataSource);
    // Nothing is asked of the new source yet. The next layout loads it, so setting source and
    // delegate one after the other costs one load.
    m_loaded = false;
    setNeedsLayout();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate)
{
    m_tableDelegate = delegate;
    // The scroll view keeps its own pointer to the same object, so that its scrolling calls reach
    // the delegate too.
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
    // Heights, headers and footers come from the delegate, so a loaded model is out of date.
    // Before the first load there is nothing to drop, since layout will load anyway.
    if (m_loaded)
        m_loaded = false, setNeedsLayout();
}

void TableView::setRowHeight(double height)
{
    // A negative height makes rows measure themselves, unless the delegate names a height for
    // them. A loaded table reloads at once here, which also clears the selection.
    m_rowHeight = height;
    if (m_loaded)
        reloadData();
}

void TableView::setTableHeaderView(std::shared_ptr<View> view)
{
    if (m_tableHeaderView)
        m_tableHeaderView->removeFromSuperview();
    m_tableHeaderView = std::move(view);
    if (m_tableHeaderView)
        addSubview(m_tableHeaderView);
    // Every section starts below this view, so its height shifts them all. The height is read from
    // the view's bounds when positions are recomputed; after resizing the view, set it again to
    // have the rows follow.
    m_positionsDirty = true;
    if (m_loaded)
        layoutVisibleContent();
}

void TableView::setTableFooterView(std::shared_ptr<View> view)
{
    if (m_tableFooterView)
        m_tableFooterView->removeFromSuperview();
    m_tableFooterView = std::move(view);
    if (m_tableFooterView)
        addSubview(m_tableFooterView);
    // The footer moves no row, but the content size includes its height and its own place is
    // counted back from the content's end.
    m_positionsDirty = true;
    if (m_loaded)
        layoutVisibleContent();
}

void TableView::setBackgroundView(std::shared_ptr<View> view)
{
    if (m_backgroundView)
        m_backgroundView->removeFromSuperview();
    m_backgroundView = std::move(view);
    if (m_backgroundView) {
        // It stays at the very back: makeCell inserts new cells at index 1 when there is a
        // background view.
        insertSubviewAtIndex(m_backgroundView, 0);
        m_backgroundView->setFrame(bounds());
    }
}

// MARK: Registration and reuse

void TableView::registerCellFactory(std::string reuseIdentifier, CellFactory factory)
{
    m_factories[std::move(reuseIdentifier)] = std::move(factory);
}

// Takes a waiting cell if there is one, the most recently returned first, and otherwise asks the
// registered factory. With neither the result is null, and the caller has to make a cell itself.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& reuseIdentifier)
{
    if (auto it = m_reusableCells.find(reuseIdentifier); it != m_reusableCells.end() && !it->second.empty()) {
        auto cell = std::move(it->second.back());
        it->second.pop_back();
        cell->setHidden(false);
        // A waiting cell is still a subview of the table and has just been made visible. It is
        // noted here so that makeCell can take it out again if the data source asks for it but
        // returns another cell.
        m_lentCells.push_back(cell);
        cell->prepareForReuse();
        return cell;
    }
    auto factory = m_factories.find(reuseIdentifier);
    if (factory == m_factories.end())
        return nullptr;
    auto cell = factory->second(reuseIdentifier);
    if (cell)
        ++m_cellsCreated;
    return cell;
}

// Unlike the form without an index path, this one throws instead of giving null. The index path
// plays no part in the choice of cell.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& reuseIdentifier, const IndexPath&)
{
    auto cell = dequeueReusableCellWithIdentifier(reuseIdentifier);
    if (!cell)
        throw std::logic_error("no cell class registered for the reuse identifier \"" + reuseIdentifier + "\"");
    return cell;
}

size_t TableView::numberOfReusableCells() const
{
    size_t count = 0;
    for (const auto& [identifier, cells] : m_reusableCells)
        count += cells.size();
    return count;
}

// MARK: The model

int TableView::numberOfRowsInSection(int section) const
{
    // Sections outside the model have no rows, so callers need not check the number first. The
    // count is that of the last load or update, not a fresh question to the data source.
    if (section < 0 || section >= numberOfSections())
        return 0;
    return m_sections[static_cast<size_t>(section)].rows;
}

bool TableView::isValid(const IndexPath& indexPath) const
{
    return indexPath.section >= 0 && indexPath.section < numberOfSections() && indexPath.row >= 0
        && indexPath.row < m_sections[static_cast<size_t>(indexPath.section)].rows;
}

double TableView::estimatedHeightFor(const IndexPath& indexPath)
{
    if (auto delegate = m_tableDelegate.lock()) {
        if (auto estimate = delegate->tableViewEstimatedHeightForRowAtIndexPath(*this, indexPath); estimate && *estimate > 0)
            return *estimate;
    }
    return m_estimatedRowHeight > 0 ? m_estimatedRowHeight : kDefaultRowHeight;
}

double TableView::rowHeightFor(const IndexPath& indexPath, bool& automatic)
{
    std::optional<double> height;
    if (auto delegate = m_tableDelegate.lock())
        height = delegate->tableViewHeightForRowAtIndexPath(*this, indexPath);
    // The delegate's answer goes before the table's row height, and a negative result from either
    // means automatic. With no answer and a row height of 60 the row is fixed at 60; an answer of
    // -1 yields the estimate and sets the flag. Zero is a real height, and such a row never gets a
    // cell.
    double value = height.value_or(m_rowHeight);
    automatic = value < 0;
    return automatic ? estimatedHeightFor(indexPath) : value;
}

TableView::Section TableView::makeSection(int index)
{
    Section section;
    auto dataSource = m_dataSource.lock();
    auto delegate = m_tableDelegate.lock();
    // A missing source or a negative count gives an empty section.
    section.rows = dataSource ? std::max(0, dataSource->tableViewNumberOfRowsInSection(*this, index)) : 0;

    // Finds the view, stores it in the section and returns its height. A height of zero or more
    // from the delegate wins, even without a view. A negative one has the view measured, and no
    // answer gives a view the table's default. With no view and no usable height a grouped table
    // still leaves 18 points and a plain one leaves none.
    auto supplementaryHeight = [&](bool header) {
        std::optional<double> height;
        if (delegate)
            height = header ? delegate->tableViewHeightForHeaderInSection(*this, index) : delegate->tableViewHeightForFooterInSection(*this, index);
        std::shared_ptr<View> view;
        if (delegate)
            view = header ? delegate->tableViewViewForHeaderInSection(*this, index) : delegate->tableViewViewForFooterInSection(*this, index);
        // A title from the data source counts only where the delegate gave no view.
        if (!view && dataSource) {
            auto title = header ? dataSource->tableViewTitleForHeaderInSection(*this, index) : dataSource->tableViewTitleForFooterInSection(*this, index);
            if (title)
                view = makeTitleView(*title, m_style);
        }
        (header ? section.header : section.footer) = view;
        if (height && *height >= 0)
            return *height;
        if (height && view) // automatic: the view's own height for the table's width
            return view->sizeThatFits({ bounds().width(), kMeasuringHeight }).height;
        if (view)
            return header ? m_sectionHeaderHeight : m_sectionFooterHeight;
        return m_style == TableViewStyle::Grouped ? kGroupedSpacing : 0.0;
    };
    section.headerHeight = supplementaryHeight(true);
    section.footerHeight = supplementaryHeight(false);
    section.headerAsked = section.footerAsked = true;
    measureSectionHeights(section, index);
    return section;
}

// Fills the per-row arrays side by side, so that one row number indexes them all. Rows of fixed
// height count as measured from the start; automatic ones hold an estimate until
// layoutVisibleContent has asked their cell.
void TableView::measureSectionHeights(Section& section, int index)
{
    auto rows = static_cast<size_t>(section.rows);
    section.heights.assign(rows, 0);
    section.rowTops.assign(rows, 0);
    section.automatic.assign(rows, 0);
    section.measured.assign(rows, 0);
    for (size_t row = 0; row < rows; ++row) {
        bool automatic = false;
        section.heights[row] = rowHeightFor({ index, static_cast<int>(row) }, automatic);
        section.automatic[row] = automatic;
        section.measured[row] = !automatic;
    }
}

void TableView::recomputePositions()
{
    // Runs down the table adding heights. With a table header of 40, a section header of 28 and
    // rows of 44 and 60, the section's top is 40, the rows start at 68 and 112, and the section's
    // footer starts at 172.
    double y = m_tableHeaderView ? m_tableHeaderView->bounds().height() : 0;
    for (auto& section : m_sections) {
        section.top = y;
        y += section.headerHeight;
        for (size_t row = 0; row < section.heights.size(); ++row) {
            section.rowTops[row] = y;
            y += section.heights[row];
        }
        y += section.footerHeight;
    }
    if (m_tableFooterView)
        y += m_tableFooterView->bounds().height();
    setContentSize({ bounds().width(), y });
    m_positionsDirty = false;
}

void TableView::loadIfNeeded()
{
    if (!m_loaded)
        reloadData();
}

void TableView::reloadData()
{
    // Running animations end first, while the old model still matches the cells they move; the
    // cells that were fading out go back to the reuse pool.
    finishUpdateAnimations();
    m_rowShowingActions.reset();
    recycleAllCells();
    for (auto& section : m_sections) {
        if (section.header)
            section.header->removeFromSuperview();
        if (section.footer)
            section.footer->removeFromSuperview();
    }
    // The old sections are dropped only after their headers and footers have left the table, since
    // nothing else here remembers those views. The selection goes too, as its index paths may name
    // other rows after the load.
    m_sections.clear();
    m_selection.clear();
    // Set before the data source is asked: its answers may query the table's geometry, and
    // loadIfNeeded would otherwise start another load inside this one.
    m_loaded = true;
    // Noted so that the next layoutSubviews does not take the width for a changed one and measure
    // the rows again.
    m_laidOutWidth = bounds().width();
    if (auto dataSource = m_dataSource.lock()) {
        int count = std::max(0, dataSource->numberOfSectionsInTableView(*this));
        m_sections.reserve(static_cast<size_t>(count));
        for (int s = 0; s < count; ++s)
            m_sections.push_back(makeSection(s));
    }
    m_positionsDirty = true;
    reloadSectionIndexTitles();
    layoutVisibleContent();
}

// MARK: Section index

void TableView::reloadSectionIndexTitles()
{
    std::vector<std::string> titles;
    if (auto dataSource = m_dataSource.lock())
        titles = dataSource->sectionIndexTitlesForTableView(*this).value_or(std::vector<std::string> {});
    // An unchanged strip stays as it is, so a reload with the same titles rebuilds no labels.
    if (m_sectionIndexView && titles == m_sectionIndexTitles)
        return;
    m_sectionIndexTitles = std::move(titles);
    if (m_sectionIndexView) {
        m_sectionIndexView->removeFromSuperview();
        m_sectionIndexView.reset();
    }
    if (m_sectionIndexTitles.empty())
        return;
    // Taps reach the table through the strip (which takes none), so the table tells index taps
    // from row taps by where they land.
    m_sectionIndexView = View::create();
    m_sectionIndexView->setUserInteractionEnabled(false);
    for (const auto& title : m_sectionIndexTitles) {
        auto label = Label::create();
        label->setText(title);
        label->setFont(gfx::Font::boldSystemFontOfSize(11));
        label->setTextColor(gfx::Color::rgb255(0, 122, 255));
        label->setTextAlignment(gfx::TextAlignment::Center);
        m_sectionIndexView->addSubview(label);
    }
    addSubview(m_sectionIndexView);
    placeSectionIndex(bounds());
}

void TableView::placeSectionIndex(const gfx::Rect& visible)
{
    if (!m_sectionIndexView)
        return;
    // The frame follows the visible rectangle, so the strip stays at the right edge while the rows
    // scroll beneath it.
    m_sectionIndexView->setFrame({ visible.maxX() - kSectionIndexWidth, visible.y(), kSectionIndexWidth, visible.height() });
    // The titles stand in a column centred in the strip's height, each at most one title high.
    const auto& labels = m_sectionIndexView->subviews();
    const double count = static_cast<double>(labels.size());
    // The strip exists only when there are titles, so the count is not zero. Titles shrink when
    // they would not fit: 25 of them in 200 points get at most 8 points each.
    const double lineHeight = std::min(kSectionIndexTitleHeight, visible.height() / count);
    const double top = (visible.height() - lineHeight * count) / 2;
    for (size_t i = 0; i < labels.size(); ++i)
        labels[i]->setFrame({ 0, top + lineHeight * static_cast<double>(i), kSectionIndexWidth, lineHeight });
    // Cells and section headers join the table later than the strip and could otherwise cover it.
    bringSubviewToFront(*m_sectionIndexView);
}

std::optional<int> TableView::sectionIndexTitleAtPoint(gfx::Point point) const
{
    if (!m_sectionIndexView || !m_sectionIndexView->frame().contains(point))
        return {};
    // The labels' frames are relative to the strip, so the point is too. A point above or below
    // the centred column lies in the strip but on no title.
    const auto local = point.y - m_sectionIndexView->frame().y();
    for (size_t i = 0; i < m_sectionIndexView->subviews().size(); ++i) {
        const auto frame = m_sectionIndexView->subviews()[i]->frame();
        if (local >= frame.y() && local < frame.maxY())
            return static_cast<int>(i);
    }
    return {};
}

// MARK: Tiling

std::shared_ptr<TableViewCell> TableView::makeCell(const IndexPath& indexPath)
{
    auto dataSource = m_dataSource.lock();
    std::shared_ptr<TableViewCell> cell;
    if (dataSource) {
        // The source may dequeue a cell in this call or make one of its own; both are accepted,
        // but null is an error.
        cell = dataSource->tableViewCellForRowAtIndexPath(*this, indexPath);
        if (!cell)
            throw std::logic_error("the table's data source gave no cell for row " + indexPath.description());
    } else {
        // The data source went away while the table still shows its rows (its screen released
        // while a scroll was under way): the rows it counted come up blank.
        cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "");
    }
    // A reused cell still carries the state of its last row, so selection, editing and alpha are
    // set each time.
    cell->setSelected(m_selection.contains(indexPath));
    cell->setEditing(m_editing);
    cell->setAlpha(1);
    if (m_separatorInset)
        cell->setSeparatorInset(*m_separatorInset);
    // A reused cell is already in the table. A new one goes in near the back, so that section
    // headers and the index strip stay above it.
    if (cell->superview().get() != this)
        insertSubviewAtIndex(cell, m_backgroundView ? 1 : 0);
    // Cells lent out for this row but not returned would stay visible at their old place, so they
    // leave the table. Emptying the list keeps the next row from judging them again.
    for (const auto& weak : std::exchange(m_lentCells, {})) {
        if (auto lent = weak.lock(); lent && lent != cell && lent->superview().get() == this)
            lent->removeFromSuperview();
    }
    return cell;
}

void TableView::recycleCell(const IndexPath& indexPath, std::shared_ptr<TableViewCell> cell)
{
    // A cell kept for reuse waits hidden in the table: out of it and back, it would have the
    // window's layout read its whole tree again each time a row comes into sight.
    if (cell->reuseIdentifier().empty())
        cell->removeFromSuperview();
    else
        cell->setHidden(true);
    if (m_rowShowingActions == indexPath)
        m_rowShowingActions.reset();
    // The delegate hears of it before the cell joins the pool, so the cell cannot yet have been
    // given to another row.
    if (auto delegate = m_tableDelegate.lock())
        delegate->tableViewDidEndDisplayingCell(*this, *cell, indexPath);
    if (!cell->reuseIdentifier().empty())
        m_reusableCells[cell->reuseIdentifier()].push_back(std::move(cell));
}

void TableView::recycleAllCells()
{
    // The map is emptied first: the delegate calls made by recycleCell then find no visible rows,
    // and cannot disturb the loop by changing the map under it.
    auto cells = std::exchange(m_visibleCells, {});
    for (auto& [indexPath, cell] : cells)
        recycleCell(indexPath, cell);
}

void TableView::layoutVisibleContent()
{
    // Moving the bounds further down can lead back here through contentOffsetDidChange. The flag
    // makes that inner call return, and the running passes take up the new bounds themselves.
    if (m_tiling || !m_loaded)
        return;
    m_tiling = true;
    // Clears the flag on every way out, including the exception makeCell throws when the data
    // source gives no cell.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset { m_tiling };

    std::vector<IndexPath> shown;
    double width = bounds().width();
    // Measuring rows that come into sight may move the rows after them; a few passes settle it.
    for (int pass = 0; pass < 8; ++pass) {
        if (m_positionsDirty)
            recomputePositions();
        gfx::Rect visible = bounds();
        auto wanted = indexPathsForRowsInRect(visible);
        std::set<IndexPath> wantedSet(wanted.begin(), wanted.end());
        for (auto it = m_visibleCells.begin(); it != m_visibleCells.end();) {
            if (wantedSet.contains(it->first)) {
                ++it;
                continue;
            }
            // The entry leaves the map before recycleCell calls the delegate, so the row no longer
            // counts as visible by then.
            auto indexPath = it->first;
            auto cell = std::move(it->second);
            it = m_visibleCells.erase(it);
            recycleCell(indexPath, std::move(cell));
        }
        // Rows that come in above the rows already in sight push those down as they get their
        // real height: the offset follows, so that what the user sees stays put.
        std::optional<IndexPath> firstKept;
        // Any row before this one has come in from above. With no cell kept, as after a long jump,
        // the test further down compares tops with the visible edge instead.
        if (!m_visibleCells.empty())
            firstKept = m_visibleCells.begin()->first;
        // A row reloaded where it was in sight is no row coming in above: it grows downwards.
        if (m_firstRowInSightBeforeUpdate && (!firstKept || *m_firstRowInSightBeforeUpdate < *firstKept))
            firstKept = m_firstRowInSightBeforeUpdate;
        bool moved = false;
        for (const auto& indexPath : wanted) {
            // The lookup creates an empty entry for a new row, which makeCell fills at once.
            auto& cell = m_visibleCells[indexPath];
            if (!cell) {
                cell = makeCell(indexPath);
                shown.push_back(indexPath);
            }
            auto& section = m_sections[static_cast<size_t>(indexPath.section)];
            auto row = static_cast<size_t>(indexPath.row);
            if (section.automatic[row] && !section.measured[row]) {
                // Marked before the result is used, so each row is measured once and later passes
                // do not ask it again.
                section.measured[row] = 1;
                double height = std::max(0.0, cell->sizeThatFits({ width, kMeasuringHeight }).height);
                double delta = height - section.heights[row];
                if (delta != 0) {
                    // Say row 5 was in sight and row 4 comes in above it, estimated at 44 but
                    // really 70 high. Row 5 will move down by 26, so the bounds move by 26 too and
                    // the user sees no jump. Rows further down just grow downwards.
                    if (firstKept ? indexPath < *firstKept : section.rowTops[row] < visible.y()) {
                        gfx::Rect b = bounds();
                        b.origin.y += delta;
                        setBounds(b);
                    }
                    section.heights[row] = height;
                    m_positionsDirty = true;
                    // Another pass is needed: the new heights shift the rows after them, so some
                    // may have left the visible part and others entered it.
                    moved = true;
                }
            }
        }
        if (!moved)
            break;
    }

    // The timer sets the frames of these views; placing them here would make them jump to their
    // end.
    std::set<const View*> animating;
    for (const auto& animation : m_updateAnimations)
        animating.insert(animation.view.get());
    for (auto& [indexPath, cell] : m_visibleCells) {
        if (animating.contains(cell.get()))
            continue;
        const auto& section = m_sections[static_cast<size_t>(indexPath.section)];
        auto row = static_cast<size_t>(indexPath.row);
        cell->setFrame({ 0, section.rowTops[row], width, section.heights[row] });
        cell->layoutIfNeeded();
    }
    placeSupplementaryViews(bounds());
    if (auto delegate = m_tableDelegate.lock()) {
        for (const auto& indexPath : shown) {
            // A row shown in an early pass may have been pushed out again by a later one, so only
            // those still visible are reported, and only once their frames are set.
            if (auto it = m_visibleCells.find(indexPath); it != m_visibleCells.end())
                delegate->tableViewWillDisplayCell(*this, *it->second, indexPath);
        }
    }
}

void TableView::placeSupplementaryViews(const gfx::Rect& visible)
{
    double width = bounds().width();
    if (m_tableHeaderView)
        m_tableHeaderView->setFrame({ 0, 0, width, m_tableHeaderView->bounds().height() });
    if (m_tableFooterView) {
        double height = m_tableFooterView->bounds().height();
        m_tableFooterView->setFrame({ 0, contentSize().height - height, width, height });
    }
    if (m_backgroundView)
        m_backgroundView->setFrame(bounds());
    // Where pinned headers stop: below the top inset, which bars may cover. With an inset of 64
    // and the bounds at -64 this is 0.
    double pinnedTop = visible.y() + contentInset().top;
    for (auto& section : m_sections) {
        double bottom = section.bottom();
        bool inSight = section.top < visible.maxY() && bottom > visible.y();
        auto place = [&](const std::shared_ptr<View>& view, double y, double height) {
            if (!view)
                return;
            // A view out of sight leaves the table but stays in its section, ready to be added
            // again when the section scrolls back.
            if (!inSight || height <= 0) {
                if (view->superview().get() == this)
                    view->removeFromSuperview();
                return;
            }
            view->setFrame({ 0, y, width, height });
            if (view->superview().get() != this)
                addSubview(view);
        };
        // With a section from 100 to 400, a 28-point header and no footer, a pinned top of 200
        // puts the header at 200. At 390 it goes to 372, pushed up by the section's end so that it
        // does not cover the next one.
        double headerY = section.top;
        // Plain tables keep a section's header at the top while the section scrolls under it.
        if (m_style == TableViewStyle::Plain)
            headerY = std::min(std::max(section.top, pinnedTop), bottom - section.footerHeight - section.headerHeight);
        headerY = std::max(headerY, section.top);
        place(section.header, headerY, section.headerHeight);
        place(section.footer, bottom - section.footerHeight, section.footerHeight);
    }
    // Comes last, because a header added above would lie over the strip.
    placeSectionIndex(visible);
}

void TableView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    loadIfNeeded();
    // Automatic heights depend on the width, for instance through wrapped text. The old values
    // stay as estimates, and each row is measured again when it is next laid out in sight.
    if (bounds().width() != m_laidOutWidth) {
        m_laidOutWidth = bounds().width();
        for (auto& section : m_sections) {
            for (size_t row = 0; row < section.automatic.size(); ++row) {
                if (section.automatic[row])
                    section.measured[row] = 0;
            }
        }
        m_positionsDirty = true;
    }
    layoutVisibleContent();
}

void TableView::contentOffsetDidChange()
{
    // Tiles at once instead of waiting for a layout, so that rows are there as soon as the offset
    // shows them.
    layoutVisibleContent();
}

// MARK: Geometry

gfx::Rect TableView::rectForSection(int section)
{
    // A geometry question may come before the first layout, so it loads the table and refreshes
    // stale positions before the number is checked.
    loadIfNeeded();
    if (m_positionsDirty)
        recomputePositions();
    if (section < 0 || section >= numberOfSections())
        return {};
    const auto& s = m_sections[static_cast<size_t>(section)];
    return { 0, s.top, bounds().width(), s.bottom() - s.top };
}

// For an automatic row not yet shown the answer rests on estimates, and it can change once that
// row or one above it has been measured. A row that does not exist gives an empty rectangle.
gfx::Rect TableView::rectForRowAtIndexPath(const IndexPath& indexPath)
{
    loadIfNeeded();
    if (m_positionsDirty)
        recomputePositions();
    if (!isValid(indexPath))
        return {};
    const auto& s = m_sections[static_cast<size_t>(indexPath.section)];
    auto row = static_cast<size_t>(indexPath.row);
    return { 0, s.rowTops[row], bounds().width(), s.heights[row] };
}

gfx::Rect TableView::rectForHeaderInSection(int section)
{
    // Asked first because it loads the table, without which the section count below could be out
    // of date. The result is the header's own place at the section's top, not where a plain table
    // may have pinned it.
    gfx::Rect rect = rectForSection(section);
    if (rect.isEmpty() && (section < 0 || section >= numberOfSections()))
        return {};
    return { 0, rect.y(), rect.width(), m_sections[static_cast<size_t>(section)].headerHeight };
}

gfx::Rect TableView::rectForFooterInSection(int section)
{
    // The footer is counted back from the section's end, which already includes its height.
    gfx::Rect rect = rectForSection(section);
    if (section < 0 || section >= numberOfSections())
        return {};
    double height = m_sections[static_cast<size_t>(section)].footerHeight;
    return { 0, rect.maxY() - height, rect.width(), height };
}

std::vector<IndexPath> TableView::indexPathsForRowsInRect(const gfx::Rect& rect)
{
    loadIfNeeded();
    if (m_positionsDirty)
        recomputePositions();
    std::vector<IndexPath> result;
    for (size_t s = 0; s < m_sections.size(); ++s) {
        const auto& section = m_sections[s];
        // Ranges that only touch at an edge do not overlap, so a section ending exactly at the top
        // of the rectangle is left out.
        if (section.rows == 0 || section.bottom() <= rect.minY() || section.top >= rect.maxY())
            continue;
        // Tops never decrease within a section, so a binary search finds where to start. For tops
        // 0, 44 and 88 and an upper edge of 50 it stops at 88, and the row before it, at 44, is
        // the first that can reach into the rectangle.
        auto first = std::upper_bound(section.rowTops.begin(), section.rowTops.end(), rect.minY());
        size_t row = first == section.rowTops.begin() ? 0 : static_cast<size_t>(first - section.rowTops.begin()) - 1;
        for (; row < section.rowTops.size() && section.rowTops[row] < rect.maxY(); ++row) {
            // Leaves out rows without height, and a first row that ends at or above the upper
            // edge.
            if (section.heights[row] > 0 && section.rowTops[row] + section.heights[row] > rect.minY())
                result.push_back({ static_cast<int>(s), static_cast<int>(row) });
        }
    }
    return result;
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(gfx::Point point)
{
    // The point is treated as a strip 0.001 high across the whole width, so x needs its own check.
    // A point over the space of a section's header or footer finds no row.
    auto rows = indexPathsForRowsInRect({ 0, point.y, std::max(1.0, bounds().width()), 0.001 });
    if (rows.empty() || point.x < 0 || point.x >= bounds().width())
        return {};
    return rows.front();
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const
{
    // Only cells in sight are known by row; one waiting for reuse or fading out gives no index
    // path.
    for (const auto& [indexPath, visible] : m_visibleCells) {
        if (visible.get() == &cell)
            return indexPath;
    }
    return {};
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const
{
    std::vector<std::shared_ptr<TableViewCell>> cells;
    cells.reserve(m_visibleCells.size());
    // The map is ordered by index path, so the cells come out from top to bottom.
    // indexPathsForVisibleRows goes through the same map, so the two lists match entry by entry.
    for (const auto& [indexPath, cell] : m_visibleCells)
        cells.push_back(cell);
    return cells;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const
{
    std::vector<IndexPath> paths;
    paths.reserve(m_visibleCells.size());
    for (const auto& [indexPath, cell] : m_visibleCells)
        paths.push_back(indexPath);
    return paths;
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& indexPath) const
{
    // A row that exists but is out of sight has no cell, so null does not mean that the index path
    // is wrong.
    auto it = m_visibleCells.find(indexPath);
    return it == m_visibleCells.end() ? nullptr : it->second;
}

std::shared_ptr<View> TableView::headerViewForSection(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return nullptr;
    const auto& header = m_sections[static_cast<size_t>(section)].header;
    // Null also when the section has a header that is scrolled out of sight, since
    // placeSupplementaryViews has then taken it out of the table.
    return header && header->superview().get() == this ? header : nullptr;
}

std::shared_ptr<View> TableView::footerViewForSection(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return nullptr;
    const auto& footer = m_sections[static_cast<size_t>(section)].footer;
    return footer && footer->superview().get() == this ? footer : nullptr;
}

void TableView::scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position, bool animated)
{
    // Comes before the check because it loads the table; isValid alone would reject every row
    // before the first load.
    gfx::Rect rect = rectForRowAtIndexPath(indexPath);
    if (!isValid(indexPath))
        throw std::out_of_range("scroll to a row that does not exist: " + indexPath.description());
    gfx::Point offset = contentOffset();
    double height = bounds().height();
    const auto& insets = contentInset();
    switch (position) {
    case TableViewScrollPosition::Top:
        // With a top inset of 64, a row at 500 asks for an offset of 436, which leaves it just
        // below the inset.
        offset.y = rect.y() - insets.top;
        break;
    case TableViewScrollPosition::Middle:
        offset.y = rect.midY() - height / 2;
        break;
    case TableViewScrollPosition::Bottom:
        offset.y = rect.maxY() - height + insets.bottom;
        break;
    case TableViewScrollPosition::None:
        // Moves only as far as needed. With 400 points in sight from offset 100 and no insets, a
        // row from 480 to 524 moves the offset to 124, while one fully in sight moves nothing.
        if (rect.y() < offset.y + insets.top)
            offset.y = rect.y() - insets.top;
        else if (rect.maxY() > offset.y + height - insets.bottom)
            offset.y = rect.maxY() - height + insets.bottom;
        break;
    }
    // Rows near either end cannot reach the wished place without showing space beyond the content,
    // so the offset stops at the limit.
    offset.y = std::clamp(offset.y, minimumContentOffset().y, maximumContentOffset().y);
    setContentOffset(offset, animated);
}

// Used after an update that may have shortened the content. Only the lower end is checked, and an
// offset still within it is left alone.
void TableView::clampOffsetToContent()
{
    gfx::Point offset = contentOffset();
    double maximum = maximumContentOffset().y;
    if (offset.y > maximum)
        setContentOffset({ offset.x, maximum });
}

// MARK: Selection

std::optional<IndexPath> TableView::indexPathForSelectedRow() const
{
    if (m_selection.empty())
        return {};
    // The set is ordered, so with several rows selected this is the topmost, not the latest.
    return *m_selection.begin();
}

// Selection from code: the delegate is not told, unlike in userSelectRowAtIndexPath. No index path
// clears the selection, even where several rows may be selected.
void TableView::selectRowAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated, TableViewScrollPosition position)
{
    loadIfNeeded();
    if (!m_allowsMultipleSelection || !indexPath) {
        // The selection is emptied before the cells are changed. The clearing comes before the
        // validity check, so a row that does not exist also leaves a single-selection table with
        // nothing selected.
        for (const auto& selected : std::exchange(m_selection, {})) {
            if (auto cell = cellForRowAtIndexPath(selected))
                cell->setSelected(false, animated);
        }
    }
    if (!indexPath || !isValid(*indexPath))
        return;
    m_selection.insert(*indexPath);
    if (auto cell = cellForRowAtIndexPath(*indexPath))
        cell->setSelected(true, animated);
    if (position != TableViewScrollPosition::None)
        scrollToRowAtIndexPath(*indexPath, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool animated)
{
    // A row that was not selected is left alone, cell included.
    if (!m_selection.erase(indexPath))
        return;
    if (auto cell = cellForRowAtIndexPath(indexPath))
        cell->setSelected(false, animated);
}

void TableView::userSelectRowAtIndexPath(const IndexPath& indexPath)
{
    if (!m_allowsSelection || (m_editing && !m_allowsSelectionDuringEditing) || !isValid(indexPath))
        return;
    auto delegate = m_tableDelegate.lock();
    if (delegate && !delegate->tableViewShouldHighlightRowAtIndexPath(*this, indexPath))
        return;
    // The delegate may refuse by giving nothing, or name another row instead. Only a row that
    // really is selected is then deselected and reported.
    auto deselect = [&](const IndexPath& row) {
        std::optional<IndexPath> target = delegate ? delegate->tableViewWillDeselectRowAtIndexPath(*this, row) : row;
        if (!target || !m_selection.contains(*target))
            return;
        deselectRowAtIndexPath(*target, false);
        if (delegate)
            delegate->tableViewDidDeselectRowAtIndexPath(*this, *target);
    };
    // With multiple selection a second tap on a row takes it out again. With single selection it
    // stays selected, and the tap is reported as a selection once more.
    if (m_allowsMultipleSelection && m_selection.contains(indexPath)) {
        deselect(indexPath);
        return;
    }
    // The delegate may redirect the tap to another row, which is why the answer is checked again
    // before use.
    std::optional<IndexPath> target = delegate ? delegate->tableViewWillSelectRowAtIndexPath(*this, indexPath) : indexPath;
    if (!target || !isValid(*target))
        return;
    if (!m_allowsMultipleSelection) {
        // A copy, because deselect removes entries from m_selection while the loop runs.
        auto previous = m_selection;
        for (const auto& row : previous) {
            if (row != *target)
                deselect(row);
        }
    }
    m_selection.insert(*target);
    if (auto cell = cellForRowAtIndexPath(*target))
        cell->setSelected(true, false);
    if (delegate)
        delegate->tableViewDidSelectRowAtIndexPath(*this, *target);
}

void TableView::handleTap(GestureRecognizer& recognizer)
{
    if (recognizer.state() != GestureRecognizerState::Ended)
        return;
    if (m_rowShowingActions) {
        hideRowActions(); // a tap beside shown actions only puts them away
        return;
    }
    const auto point = recognizer.locationInView(this);
    if (m_sectionIndexView && m_sectionIndexView->frame().contains(point)) {
        // The strip takes the tap whether or not it lands on a title.
        if (auto index = sectionIndexTitleAtPoint(point)) {
            // Copied, since the data source may reload the table from this call and so replace the
            // list of titles.
            const auto title = m_sectionIndexTitles[static_cast<size_t>(*index)];
            if (auto dataSource = m_dataSource.lock())
                dataSource->tableViewSectionIndexTitleTapped(*this, title, *index);
        }
        return;
    }
    if (auto indexPath = indexPathForRowAtPoint(point))
        userSelectRowAtIndexPath(*indexPath);
}

bool TableView::gestureRecognizerShouldBegin(GestureRecognizer& recognizer)
{
    if (&recognizer != m_tap.get())
        return ScrollView::gestureRecognizerShouldBegin(recognizer);
    // Walks from the touched view up to the table. If a view on the way has an enabled tap
    // recognizer of its own that cancels touches, the tap belongs to it and the row is not
    // selected as well.
    for (auto view = hitTest(recognizer.locationInView(this)); view && view.get() != this; view = view->superview()) {
        for (const auto& other : view->gestureRecognizers()) {
            if (other.get() != &recognizer && other->isEnabled() && other->cancelsTouchesInView()
                && dynamic_cast<const TapGestureRecognizer*>(other.get()))
                return false;
        }
    }
    return ScrollView::gestureRecognizerShouldBegin(recognizer);
}

// MARK: Editing

void TableView::setEditing(bool editing, bool animated)
{
    // Shown actions belong to the normal state, and showActionsForRowAtIndexPath refuses while
    // editing, so they go first. Cells made later take the flag from makeCell.
    hideRowActions();
    m_editing = editing;
    for (auto& [indexPath, cell] : m_visibleCells)
        cell->setEditing(editing, animated);
}

void TableView::handleSwipe(GestureRecognizer& recognizer)
{
    if (recognizer.state() != GestureRecognizerState::Ended)
        return;
    if (auto indexPath = indexPathForRowAtPoint(recognizer.locationInView(this)))
        showActionsForRowAtIndexPath(*indexPath);
}

bool TableView::showActionsForRowAtIndexPath(const IndexPath& indexPath)
{
    auto cell = cellForRowAtIndexPath(indexPath);
    auto dataSource = m_dataSource.lock();
    // Only a visible row can show actions, and not while the whole table is being edited. The data
    // source has the first say, then the delegate through the editing style.
    if (!cell || !dataSource || m_editing || !dataSource->tableViewCanEditRowAtIndexPath(*this, indexPath))
        return false;
    auto delegate = m_tableDelegate.lock();
    if (delegate && delegate->tableViewEditingStyleForRowAtIndexPath(*this, indexPath) != TableViewCellEditingStyle::Delete)
        return false;
    std::vector<std::shared_ptr<TableViewRowAction>> actions;
    // A list from the delegate replaces the Delete action even if it is empty, in which case
    // nothing is shown. Delete is offered only when the data source answers the commit call that
    // would carry it out.
    if (auto custom = delegate ? delegate->tableViewEditActionsForRowAtIndexPath(*this, indexPath) : std::nullopt)
        actions = std::move(*custom);
    else if (dataSource->answers(TableViewDataSourceOperation::CommitEditingStyleForRowAtIndexPath)) {
        std::string title = "Delete";
        if (delegate) {
            if (auto custom = delegate->tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(*this, indexPath))
                title = *custom;
        }
        // The cell gets to hold these actions and the table holds the cell, so a strong pointer to
        // the table would form a cycle. If either object is gone when the button is pressed,
        // nothing happens.
        std::weak_ptr<TableViewDataSource> weakSource = dataSource;
        actions.push_back(TableViewRowAction::rowActionWithStyle(TableViewRowActionStyle::Destructive, title,
            [weakSource, weakTable = std::weak_ptr<View>(weak_from_this())](TableViewRowAction&, const IndexPath& row) {
                auto source = weakSource.lock();
                auto table = std::static_pointer_cast<TableView>(weakTable.lock());
                if (source && table)
                    source->tableViewCommitEditingStyleForRowAtIndexPath(*table, TableViewCellEditingStyle::Delete, row);
            }));
    }
    if (actions.empty())
        return false;
    // One row at a time shows actions; the row before it is closed, and the delegate told, before
    // the new one is noted.
    hideRowActions();
    m_rowShowingActions = indexPath;
    if (delegate)
        delegate->tableViewWillBeginEditingRowAtIndexPath(*this, indexPath);
    cell->showActions(actions, [actions, indexPath, weakTable = std::weak_ptr<View>(weak_from_this())](size_t index) {
        auto table = std::static_pointer_cast<TableView>(weakTable.lock());
        // A press that arrives after the actions were put away, or after another row opened its
        // own, is ignored.
        if (!table || table->m_rowShowingActions != indexPath)
            return;
        // Hidden before the action runs, while the index path still names this row: the action may
        // well delete it and so shift the rows below.
        table->hideRowActions();
        actions[index]->perform(indexPath);
    });
    return true;
}

void TableView::hideRowActions()
{
    // Cleared before any call goes out, so that a call coming back here from the delegate finds
    // nothing left to hide.
    auto indexPath = std::exchange(m_rowShowingActions, std::nullopt);
    if (!indexPath)
        return;
    if (auto cell = cellForRowAtIndexPath(*indexPath))
        cell->hideActions();
    if (auto delegate = m_tableDelegate.lock())
        delegate->tableViewDidEndEditingRowAtIndexPath(*this, indexPath);
}

// MARK: Updates

void TableView::noteUpdate(const std::function<void(PendingUpdates&)>& record, TableViewRowAnimation animation)
{
    if (!m_pendingUpdates)
        m_pendingUpdates = PendingUpdates {}; // clang 14 cannot default-construct a nested struct with member initializers through emplace()
    record(*m_pendingUpdates);
    // One animation serves the whole batch: the last one given that is not None.
    if (animation != TableViewRowAnimation::None)
        m_pendingUpdates->animation = animation;
    // Outside beginUpdates and endUpdates a single change is a batch of its own and is applied
    // here. The pending record is emptied first, so changes made by callbacks start a new one.
    if (m_updateDepth == 0)
        applyUpdates(*std::exchange(m_pendingUpdates, std::nullopt));
}

void TableView::beginUpdates()
{
    // Pairs may be nested; only the outermost endUpdates applies what they gathered.
    ++m_updateDepth;
    if (!m_pendingUpdates)
        m_pendingUpdates = PendingUpdates {}; // clang 14 cannot default-construct a nested struct with member initializers through emplace()
}

void TableView::endUpdates()
{
    if (m_updateDepth == 0)
        throw std::logic_error("endUpdates without beginUpdates");
    // A pair with no changes in between still applies an empty batch, which asks the data source
    // and delegate for counts and heights again while cells already in sight are kept.
    if (--m_updateDepth == 0 && m_pendingUpdates)
        applyUpdates(*std::exchange(m_pendingUpdates, std::nullopt));
}

void TableView::performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion)
{
    beginUpdates();
    // Joins a list shared by the outermost batch, so in a nested call it runs when the whole batch
    // has finished, not after this part.
    if (completion)
        m_updateCompletions.push_back(std::move(completion));
    if (updates)
        updates();
    endUpdates();
}

// Numbers of inserted sections are positions after the update. The record is a set, so a number
// given twice counts once.
void TableView::insertSections(const std::vector<int>& sections, TableViewRowAnimation animation)
{
    noteUpdate([&](PendingUpdates& u) { u.insertedSections.insert(sections.begin(), sections.end()); }, animation);
}

// Numbers of deleted sections are positions before the update, whatever else the batch inserts.
void TableView::deleteSections(const std::vector<int>& sections, TableViewRowAnimation animation)
{
    noteUpdate([&](PendingUpdates& u) { u.deletedSections.insert(sections.begin(), sections.end()); }, animation);
}

// Reloaded sections are named by their place before the update. All their rows get new cells and
// leave the selection, and their row counts may change freely.
void TableView::reloadSections(const std::vector<int>& sections, TableViewRowAnimation animation)
{
    noteUpdate([&](PendingUpdates& u) { u.reloadedSections.insert(sections.begin(), sections.end()); }, animation);
}

// Both parts of an inserted row's index path count after the update, so it can lie in a section
// inserted by the same batch.
void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation)
{
    noteUpdate([&](PendingUpdates& u) { u.insertedRows.insert(indexPaths.begin(), indexPaths.end()); }, animation);
}

// Both parts of a deleted row's index path count before the update. In one batch, deleting rows 1
// and 2 removes the old rows 1 and 2, not 1 and then the old 3.
void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation)
{
    noteUpdate([&](PendingUpdates& u) { u.deletedRows.insert(indexPaths.begin(), indexPaths.end()); }, animation);
}

// Rows are named by their place before the update. They keep their position among the others, but
// get a new cell and a new height.
void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation)
{
    noteUpdate([&](PendingUpdates& u) { u.reloadedRows.insert(indexPaths.begin(), indexPaths.end()); }, animation);
}

void TableView::applyUpdates(PendingUpdates u)
{
    // Taken out first because finishUpdateAnimations below runs whatever is in the list, and these
    // have to wait for the animations of this update.
    auto completions = std::exchange(m_updateCompletions, {});
    // An open animation transaction waits for these row animations: the hold goes with the
    // completions, once they have run (or with the table).
    if (auto hold = AnimationTransaction::holdCurrent())
        completions.push_back([hold](bool) {});
    auto runCompletions = [&](bool finished) {
        for (auto& completion : completions)
            completion(finished);
    };
    // Without a loaded model there is nothing to compare with; a plain load already shows the new
    // state.
    if (!m_loaded) {
        reloadData();
        runCompletions(true);
        return;
    }
    finishUpdateAnimations();
    // Actions are put away while their index path still fits the old rows.
    hideRowActions();
    auto dataSource = m_dataSource.lock();
    int oldSectionCount = numberOfSections();
    // The data source must already hold the new state by now. The differences from the old model
    // are checked against the changes given, before m_sections is replaced.
    int newSectionCount = dataSource ? std::max(0, dataSource->numberOfSectionsInTableView(*this)) : 0;
    for (int s : u.deletedSections) {
        if (s < 0 || s >= oldSectionCount)
            throw std::logic_error("deleting section " + std::to_string(s) + " of " + std::to_string(oldSectionCount));
    }
    for (int s : u.insertedSections) {
        if (s < 0 || s >= newSectionCount)
            throw std::logic_error("inserting section " + std::to_string(s) + " into " + std::to_string(newSectionCount));
    }
    // Three sections with one deleted and two inserted must have become four. The equation also
    // keeps the walk below from running past the old sections.
    if (newSectionCount != oldSectionCount - static_cast<int>(u.deletedSections.size()) + static_cast<int>(u.insertedSections.size()))
        throw std::logic_error("invalid update: " + std::to_string(newSectionCount) + " sections after the update, "
            + std::to_string(oldSectionCount) + " before, " + std::to_string(u.insertedSections.size()) + " inserted, "
            + std::to_string(u.deletedSections.size()) + " deleted");

    // Old section -> new section (or -1 when deleted).
    std::vector<int> sectionMap(static_cast<size_t>(oldSectionCount), -1);
    std::vector<int> newToOld(static_cast<size_t>(newSectionCount), -1);
    {
        // Surviving sections keep their order, so old and new are walked together. With old
        // sections 0, 1 and 2, section 1 deleted and a new one inserted at 1, new 0 comes from old
        // 0, new 1 has no origin and new 2 comes from old 2.
        int old = 0;
        for (int s = 0; s < newSectionCount; ++s) {
            if (u.insertedSections.contains(s))
                continue;
            while (old < oldSectionCount && u.deletedSections.contains(old))
                ++old;
            sectionMap[static_cast<size_t>(old)] = s;
            newToOld[static_cast<size_t>(s)] = old;
            ++old;
        }
    }

    // Old row -> new row, per surviving section; reloaded rows map but get new cells.
    std::map<IndexPath, IndexPath> rowMap;
    std::set<IndexPath> rebuilt; // new index paths whose cells are made afresh
    std::vector<Section> sections;
    sections.reserve(static_cast<size_t>(newSectionCount));
    for (int s = 0; s < newSectionCount; ++s) {
        Section section = makeSection(s);
        int old = newToOld[static_cast<size_t>(s)];
        // An inserted or reloaded section has no row to carry over. Its rows stay out of rowMap,
        // so their old cells and selection go.
        if (old < 0 || u.reloadedSections.contains(old)) {
            for (int r = 0; r < section.rows; ++r)
                rebuilt.insert({ s, r });
            sections.push_back(std::move(section));
            continue;
        }
        const Section& before = m_sections[static_cast<size_t>(old)];
        std::vector<int> survivors;
        for (int r = 0; r < before.rows; ++r) {
            if (!u.deletedRows.contains({ old, r }))
                survivors.push_back(r);
        }
        for (const auto& deleted : u.deletedRows) {
            if (deleted.section == old && (deleted.row < 0 || deleted.row >= before.rows))
                throw std::logic_error("deleting row " + deleted.description() + " that does not exist");
        }
        std::vector<int> inserted;
        for (const auto& insertedRow : u.insertedRows) {
            if (insertedRow.section != s)
                continue;
            if (insertedRow.row < 0 || insertedRow.row >= section.rows)
                throw std::logic_error("inserting row " + insertedRow.description() + " that does not exist after the update");
            inserted.push_back(insertedRow.row);
        }
        // Four rows with one deleted and two inserted must have become five; rows merely reloaded
        // do not enter the sum.
        if (section.rows != static_cast<int>(survivors.size() + inserted.size()))
            throw std::logic_error("invalid update of section " + std::to_string(s) + ": " + std::to_string(section.rows)
                + " rows after the update, " + std::to_string(before.rows) + " before, " + std::to_string(inserted.size())
                + " inserted, " + std::to_string(before.rows - static_cast<int>(survivors.size())) + " deleted");
        // Fills the rows that were not inserted with the survivors in order. From four old rows,
        // with row 1 deleted and one inserted at 0, the survivors 0, 2 and 3 become rows 1, 2 and
        // 3.
        size_t next = 0;
        for (int r = 0; r < section.rows; ++r) {
            if (std::find(inserted.begin(), inserted.end(), r) != inserted.end()) {
                rebuilt.insert({ s, r });
                continue;
            }
            int oldRow = survivors[next++];
            rowMap[{ old, oldRow }] = { s, r };
            if (u.reloadedRows.contains({ old, oldRow })) {
                rebuilt.insert({ s, r });
                continue;
            }
            auto o = static_cast<size_t>(oldRow), n = static_cast<size_t>(r);
            // Keep what was measured of rows that stay.
            if (section.automatic[n] && before.automatic[o] && before.measured[o]) {
                // Otherwise the row would fall back to its estimate, and everything below it would
                // shift until it was measured again.
                section.heights[n] = before.heights[o];
                section.measured[n] = 1;
            }
        }
        sections.push_back(std::move(section));
    }

    // The selection follows its rows; deleted and reloaded rows leave it.
    std::set<IndexPath> selection;
    for (const auto& selected : m_selection) {
        auto it = rowMap.find(selected);
        if (it != rowMap.end() && !rebuilt.contains(it->second))
            selection.insert(it->second);
    }

    bool animated = u.animation != TableViewRowAnimation::None;
    std::vector<UpdateAnimation> animations;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> kept;
    std::map<const View*, gfx::Rect> oldFrames;
    // Remembers where the topmost visible row ends up. If that row is reloaded its cell is gone,
    // and layoutVisibleContent would take its replacement for a row coming in from above and move
    // the offset.
    m_firstRowInSightBeforeUpdate.reset();
    if (!m_visibleCells.empty()) {
        if (auto first = rowMap.find(m_visibleCells.begin()->first); first != rowMap.end())
            m_firstRowInSightBeforeUpdate = first->second;
    }
    for (auto& [indexPath, cell] : std::exchange(m_visibleCells, {})) {
        auto it = rowMap.find(indexPath);
        if (it != rowMap.end() && !rebuilt.contains(it->second)) {
            // The frame before the update is the start of the slide; layout is about to overwrite
            // it with the new one.
            oldFrames[cell.get()] = cell->frame();
            kept[it->second] = cell;
            continue;
        }
        if (animated) {
            // Leaves after fading out where it was; given back for reuse then.
            if (auto delegate = m_tableDelegate.lock())
                delegate->tableViewDidEndDisplayingCell(*this, *cell, indexPath);
            // The cell stays in the table as a subview but is no longer a visible row, so its old
            // index path is free for another. finishUpdateAnimations puts it in the pool.
            animations.push_back({ cell, cell->frame(), cell->frame(), 1, 0, /*removeAtEnd=*/true });
        } else {
            recycleCell(indexPath, cell);
        }
    }
    // makeSection has fetched views for the new state. If the delegate gave the same view again,
    // layout simply adds it back.
    for (auto& section : m_sections) {
        if (section.header)
            section.header->removeFromSuperview();
        if (section.footer)
            section.footer->removeFromSuperview();
    }
    // Sections, selection and visible cells change together, before the next layout, because all
    // three use index paths of the new state.
    m_sections = std::move(sections);
    m_selection = std::move(selection);
    m_visibleCells = std::move(kept);
    for (auto& [indexPath, cell] : m_visibleCells)
        cell->setSelected(m_selection.contains(indexPath));
    m_positionsDirty = true;
    // The content size must be new before the offset is clamped, as the furthest offset follows
    // from it.
    recomputePositions();
    clampOffsetToContent();
    // Puts each cell at its final place, which the animations below read as their end.
    layoutVisibleContent();
    m_firstRowInSightBeforeUpdate.reset();

    if (animated) {
        for (auto& [indexPath, cell] : m_visibleCells) {
            // A kept cell slides if its frame changed. A cell without an old frame is either new
            // or was out of sight before, and fades in where it stands.
            auto old = oldFrames.find(cell.get());
            if (old != oldFrames.end()) {
                if (old->second != cell->frame())
                    animations.push_back({ cell, old->second, cell->frame(), 1, 1, false });
            } else {
                animations.push_back({ cell, cell->frame(), cell->frame(), 0, 1, false });
            }
        }
    }
    m_updateCompletions = std::move(completions);
    reloadSectionIndexTitles();
    startUpdateAnimations(std::move(animations));
}

void TableView::startUpdateAnimations(std::vector<UpdateAnimation> animations)
{
    // With nothing to move, the completions run before the update call returns.
    if (animations.empty()) {
        for (auto& completion : std::exchange(m_updateCompletions, {}))
            completion(true);
        return;
    }
    m_updateAnimations = std::move(animations);
    for (auto& animation : m_updateAnimations) {
        // The cells already stand at their end, so they are put back to the start at once;
        // otherwise the final state could show until the first tick.
        animation.view->setFrame(animation.fromFrame);
        animation.view->setAlpha(animation.fromAlpha);
    }
    m_updateStart = fnd::RunLoop::main().now();
    // The timer is a member, invalidated in the destructor.
    m_updatePace.emplace();
    m_updateTimer = fnd::Timer::scheduledTimerWithTimeInterval(kFrameInterval, /*repeats=*/true, [this](fnd::Timer&) {
        // Something called during the step, such as a completion, may drop the last other
        // reference to the table; this one keeps it alive until the step is over.
        auto keepAlive = weak_from_this().lock();
        stepUpdateAnimations();
    });
}

void TableView::stepUpdateAnimations()
{
    double t = fnd::toSeconds(fnd::RunLoop::main().now() - m_updateStart) / kUpdateAnimationDuration;
    // The frame within half a frame of the end lands on the end (the ticks round to nanoseconds).
    if (t >= 1 - kFrameInterval / 2 / kUpdateAnimationDuration) {
        finishUpdateAnimations();
        return;
    }
    // Starts fast and slows towards the end: halfway through the time, three quarters of the way
    // is done.
    double eased = 1 - (1 - t) * (1 - t);
    for (auto& animation : m_updateAnimations) {
        const auto& a = animation.fromFrame;
        const auto& b = animation.toFrame;
        animation.view->setFrame({ a.x() + (b.x() - a.x()) * eased, a.y() + (b.y() - a.y()) * eased,
            a.width() + (b.width() - a.width()) * eased, a.height() + (b.height() - a.height()) * eased });
        animation.view->setAlpha(animation.fromAlpha + (animation.toAlpha - animation.fromAlpha) * eased);
    }
}

void TableView::finishUpdateAnimations()
{
    // Completions and layout may start a new update with its own timer, so the old one is stopped
    // and cleared first.
    if (m_updateTimer)
        std::exchange(m_updateTimer, nullptr)->invalidate();
    m_updatePace.reset();
    // Taken out of the member before the layout below, which skips the views still listed there.
    auto animations = std::exchange(m_updateAnimations, {});
    for (auto& animation : animations) {
        animation.view->setAlpha(animation.toAlpha);
        if (animation.removeAtEnd) {
            animation.view->removeFromSuperview();
            // Only applyUpdates marks an entry for removal, and it does so with cells, which makes
            // the cast valid. The alpha goes back to 1, as the cell will serve another row.
            auto cell = std::static_pointer_cast<TableViewCell>(animation.view);
            cell->setAlpha(1);
            if (!cell->reuseIdentifier().empty())
                m_reusableCells[cell->reuseIdentifier()].push_back(cell);
        } else {
            animation.view->setFrame(animation.toFrame);
        }
    }
    // The user may have scrolled during the animation, so the cells are placed by the model once
    // more.
    if (!animations.empty())
        layoutVisibleContent();
    // Comes last and with the list emptied, so a completion may start the next update.
    for (auto& completion : std::exchange(m_updateCompletions, {}))
        completion(true);
}

} // namespace ui
