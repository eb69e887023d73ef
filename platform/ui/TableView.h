// A table view: a vertical scroll view of rows in sections, plain (section headers stay at the top
// while their section scrolls under them) or grouped. A data source tells how many sections and rows
// there are and makes the cell of each row; a delegate gives heights, header and footer views, and
// hears selection, display and editing.
//
// Only the rows in sight have cells. A cell that scrolls out of sight waits, hidden in the table, in
// a reuse queue under its reuse identifier (one without an identifier leaves the table); the data
// source takes it back with
// dequeueReusableCellWithIdentifier (after prepareForReuse) or, when the queue is empty, gets a new
// one from the class registered for the identifier. Row heights are fixed (rowHeight), per row (the
// delegate), or automatic (TableViewAutomaticDimension: the cell's sizeThatFits for the table's
// width, measured when the row first comes into sight; until then the estimate stands in, and the
// offset is corrected so that rows in sight do not jump when rows above them get their real height).
//
// Updates: reloadData rebuilds everything (and clears the selection); insertions, deletions and
// reloads of rows and sections, alone or grouped in beginUpdates/endUpdates (or performBatchUpdates),
// keep the selection and the visible cells of the rows that stay, moving them to their new places.
// Deletions and reloads name rows as they were before the update, insertions as they are after it.
// Counts that do not add up are a programming fault (std::logic_error), as on the platform. Cells
// move, fade in and fade out over 0.3 s on the run loop's clock unless the animation is None.
//
// Touch: a tap selects a row (the delegate may redirect or refuse it), unless a tap recognizer of a
// view in the row takes it; a left swipe over a row whose
// data source commits deletions shows its actions (the delegate's, else "Delete"); a tap elsewhere
// hides them.
//
// Section index: when the data source answers titles, they stand in a narrow strip down the table's
// right edge, fixed on screen while the rows scroll. A tap on a title goes to the data source with
// the title and its place; the table itself does not scroll for it (the data source moves it where
// it wants). The titles are asked again at every reloadData and update, and by
// reloadSectionIndexTitles.
#pragma once

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewRowAction.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace ui {

class Label;
class SwipeGestureRecognizer;
class TableView;
class TapGestureRecognizer;

inline constexpr double TableViewAutomaticDimension = -1;

enum class TableViewStyle { Plain = 0, Grouped = 1 };
enum class TableViewScrollPosition { None = 0, Top = 1, Middle = 2, Bottom = 3 };
enum class TableViewRowAnimation { Fade = 0, Right = 1, Left = 2, Top = 3, Bottom = 4, None = 5, Middle = 6, Automatic = 100 };
enum class TableViewCellSeparatorStyle { None = 0, SingleLine = 1 };

// Operations whose mere presence changes what the table does.
enum class TableViewDataSourceOperation { CommitEditingStyleForRowAtIndexPath };

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView&) { return 1; }
    virtual int tableViewNumberOfRowsInSection(TableView&, int section) = 0;
    virtual std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView&, const IndexPath&) = 0;
    virtual std::optional<std::string> tableViewTitleForHeaderInSection(TableView&, int /*section*/) { return {}; }
    virtual std::optional<std::string> tableViewTitleForFooterInSection(TableView&, int /*section*/) { return {}; }
    virtual bool tableViewCanEditRowAtIndexPath(TableView&, const IndexPath&) { return true; }
    // Swipe-to-delete is offered only when answers(CommitEditingStyleForRowAtIndexPath) is true.
    virtual void tableViewCommitEditingStyleForRowAtIndexPath(TableView&, TableViewCellEditingStyle, const IndexPath&) {}
    virtual bool answers(TableViewDataSourceOperation) const { return false; }
    // The section index's titles, top to bottom; nothing (or none) shows no index.
    virtual std::optional<std::vector<std::string>> sectionIndexTitlesForTableView(TableView&) { return {}; }
    // A tap on the index title at `index`.
    virtual void tableViewSectionIndexTitleTapped(TableView&, const std::string& /*title*/, int /*index*/) {}
};

// Every operation is optional; nothing means "the table's own setting".
class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual std::optional<double> tableViewHeightForRowAtIndexPath(TableView&, const IndexPath&) { return {}; }
    virtual std::optional<double> tableViewEstimatedHeightForRowAtIndexPath(TableView&, const IndexPath&) { return {}; }
    virtual std::optional<double> tableViewHeightForHeaderInSection(TableView&, int /*section*/) { return {}; }
    virtual std::optional<double> tableViewHeightForFooterInSection(TableView&, int /*section*/) { return {}; }
    virtual std::shared_ptr<View> tableViewViewForHeaderInSection(TableView&, int /*section*/) { return nullptr; }
    virtual std::shared_ptr<View> tableViewViewForFooterInSection(TableView&, int /*section*/) { return nullptr; }
    virtual void tableViewWillDisplayCell(TableView&, TableViewCell&, const IndexPath&) {}
    virtual void tableViewDidEndDisplayingCell(TableView&, TableViewCell&, const IndexPath&) {}
    virtual bool tableViewShouldHighlightRowAtIndexPath(TableView&, const IndexPath&) { return true; }
    // The row to select instead (the same by default), or nothing to select none.
    virtual std::optional<IndexPath> tableViewWillSelectRowAtIndexPath(TableView&, const IndexPath& indexPath) { return indexPath; }
    virtual void tableViewDidSelectRowAtIndexPath(TableView&, const IndexPath&) {}
    virtual std::optional<IndexPath> tableViewWillDeselectRowAtIndexPath(TableView&, const IndexPath& indexPath) { return indexPath; }
    virtual void tableViewDidDeselectRowAtIndexPath(TableView&, const IndexPath&) {}
    virtual TableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(TableView&, const IndexPath&) { return TableViewCellEditingStyle::Delete; }
    virtual std::optional<std::string> tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(TableView&, const IndexPath&) { return {}; }
    // The buttons a left swipe shows, in order; nothing: the standard delete button.
    virtual std::optional<std::vector<std::shared_ptr<TableViewRowAction>>> tableViewEditActionsForRowAtIndexPath(TableView&, const IndexPath&) { return {}; }
    virtual void tableViewWillBeginEditingRowAtIndexPath(TableView&, const IndexPath&) {}
    virtual void tableViewDidEndEditingRowAtIndexPath(TableView&, const std::optional<IndexPath>&) {}
};

class TableView : public ScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<TableViewCell>(const std::string& reuseIdentifier)>;

    static constexpr double kUpdateAnimationDuration = 0.3;
    static constexpr double kDefaultRowHeight = 44;
    // The section index's strip: its width and the most height one title takes.
    static constexpr double kSectionIndexWidth = 15;
    static constexpr double kSectionIndexTitleHeight = 14;

    explicit TableView(const gfx::Rect& frame = {}, TableViewStyle style = TableViewStyle::Plain);
    ~TableView() override;
    static std::shared_ptr<TableView> create(const gfx::Rect& frame = {}, TableViewStyle style = TableViewStyle::Plain)
    {
        return std::make_shared<TableView>(frame, style);
    }

    std::string className() const override { return "TableView"; }
    TableViewStyle style() const { return m_style; }

    std::shared_ptr<TableViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
    // The delegate is also the scroll view's delegate.
    std::shared_ptr<TableViewDelegate> tableDelegate() const { return m_tableDelegate.lock(); }
    void setDelegate(std::weak_ptr<TableViewDelegate> delegate);

    // Heights. TableViewAutomaticDimension makes a height come from the cell.
    double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double height);
    // 0: no estimate (automatic rows then stand in at the default row height until measured).
    double estimatedRowHeight() const { return m_estimatedRowHeight; }
    void setEstimatedRowHeight(double height) { m_estimatedRowHeight = height; }
    double sectionHeaderHeight() const { return m_sectionHeaderHeight; }
    void setSectionHeaderHeight(double height) { m_sectionHeaderHeight = height; }
    double sectionFooterHeight() const { return m_sectionFooterHeight; }
    void setSectionFooterHeight(double height) { m_sectionFooterHeight = height; }

    // Above the first section and below the last; their frame heights count.
    const std::shared_ptr<View>& tableHeaderView() const { return m_tableHeaderView; }
    void setTableHeaderView(std::shared_ptr<View> view);
    const std::shared_ptr<View>& tableFooterView() const { return m_tableFooterView; }
    void setTableFooterView(std::shared_ptr<View> view);
    const std::shared_ptr<View>& backgroundView() const { return m_backgroundView; }
    void setBackgroundView(std::shared_ptr<View> view);

    TableViewCellSeparatorStyle separatorStyle() const { return m_separatorStyle; }
    void setSeparatorStyle(TableViewCellSeparatorStyle style) { changeContent(m_separatorStyle, style); }
    std::optional<gfx::Color> separatorColor() const { return m_separatorColor; }
    void setSeparatorColor(std::optional<gfx::Color> color) { changeContent(m_separatorColor, color); }
    // Given to every cell as it is shown (unless nothing).
    std::optional<gfx::EdgeInsets> separatorInset() const { return m_separatorInset; }
    void setSeparatorInset(std::optional<gfx::EdgeInsets> insets) { changeContent(m_separatorInset, insets); }

    // Registration and reuse.
    void registerCellFactory(std::string reuseIdentifier, CellFactory factory);
    template<typename CellClass>
    void registerCellClass(std::string reuseIdentifier)
    {
        registerCellFactory(std::move(reuseIdentifier), [](const std::string& identifier) {
            return std::make_shared<CellClass>(TableViewCellStyle::Default, identifier);
        });
    }
    // A waiting cell (prepared for reuse), else a new one of the registered class, else nothing.
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& reuseIdentifier);
    // The same, but an identifier with no registered class is a programming fault.
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& reuseIdentifier, const IndexPath& indexPath);
    // Cells made by registered classes, and cells waiting for reuse (for tests and measurements).
    size_t numberOfCellsCreated() const { return m_cellsCreated; }
    size_t numberOfReusableCells() const;

    // Data.
    void reloadData();
    int numberOfSections() const { return static_cast<int>(m_sections.size()); }
    int numberOfRowsInSection(int section) const;

    // Updates (see the header comment).
    void beginUpdates();
    void endUpdates();
    void performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion = {});
    void insertSections(const std::vector<int>& sections, TableViewRowAnimation animation);
    void deleteSections(const std::vector<int>& sections, TableViewRowAnimation animation);
    void reloadSections(const std::vector<int>& sections, TableViewRowAnimation animation);
    void insertRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
    void deleteRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
    void reloadRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
    // The section index as shown (empty: none), its strip (nothing while there is no index), and a
    // new reading of its titles from the data source.
    const std::vector<std::string>& sectionIndexTitles() const { return m_sectionIndexTitles; }
    const std::shared_ptr<View>& sectionIndexView() const { return m_sectionIndexView; }
    void reloadSectionIndexTitles();
    // The index title under a point of the table (its content coordinates), if any.
    std::optional<int> sectionIndexTitleAtPoint(gfx::Point point) const;

    // Whether update animations are running.
    bool isAnimatingUpdates() const { return !m_updateAnimations.empty(); }

    // Geometry, in the table's content coordinates.
    gfx::Rect rectForSection(int section);
    gfx::Rect rectForRowAtIndexPath(const IndexPath& indexPath);
    gfx::Rect rectForHeaderInSection(int section);
    gfx::Rect rectForFooterInSection(int section);
    std::optional<IndexPath> indexPathForRowAtPoint(gfx::Point point);
    std::vector<IndexPath> indexPathsForRowsInRect(const gfx::Rect& rect);
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
    // The cells in sight, top to bottom, and their index paths.
    std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    // The cell of a row in sight, else nothing.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& indexPath) const;
    std::shared_ptr<View> headerViewForSection(int section) const;
    std::shared_ptr<View> footerViewForSection(int section) const;
    void scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position, bool animated);

    // Selection.
    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }
    bool allowsMultipleSelection() const { return m_allowsMultipleSelection; }
    void setAllowsMultipleSelection(bool allows) { m_allowsMultipleSelection = allows; }
    bool allowsSelectionDuringEditing() const { return m_allowsSelectionDuringEditing; }
    void setAllowsSelectionDuringEditing(bool allows) { m_allowsSelectionDuringEditing = allows; }
    std::optional<IndexPath> indexPathForSelectedRow() const;
    std::vector<IndexPath> indexPathsForSelectedRows() const { return { m_selection.begin(), m_selection.end() }; }
    // By code: the delegate is not told (as on the platform).
    void selectRowAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated, TableViewScrollPosition position);
    void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);
    // What a tap on the row does: highlight, ask, select (or deselect), tell the delegate.
    void userSelectRowAtIndexPath(const IndexPath& indexPath);

    // Editing.
    bool isEditing() const { return m_editing; }
    virtual void setEditing(bool editing, bool animated = false);
    // Shows a row's swipe actions as a left swipe does (answers whether it could), and hides them.
    bool showActionsForRowAtIndexPath(const IndexPath& indexPath);
    void hideRowActions();
    std::optional<IndexPath> indexPathForRowShowingActions() const { return m_rowShowingActions; }

    void layoutSubviews() override;
    // A tap that a tap recognizer of a view inside a row takes (one that cancels its view's touches)
    // does not also select the row, as the row never sees the touch end.
    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;

protected:
    void contentOffsetDidChange() override;

private:
    struct Section {
        int rows = 0;
        double top = 0;
        double headerHeight = 0;
        double footerHeight = 0;
        std::vector<double> heights;
        std::vector<double> rowTops;
        std::vector<char> automatic; // the height comes from the cell
        std::vector<char> measured;
        std::shared_ptr<View> header;
        std::shared_ptr<View> footer;
        bool headerAsked = false;
        bool footerAsked = false;
        double bottom() const { return rowTops.empty() ? top + headerHeight + footerHeight : rowTops.back() + heights.back() + footerHeight; }
    };
    struct PendingUpdates {
        std::set<int> deletedSections, insertedSections, reloadedSections;
        std::set<IndexPath> deletedRows, insertedRows, reloadedRows;
        TableViewRowAnimation animation = TableViewRowAnimation::None;
    };
    struct UpdateAnimation {
        std::shared_ptr<View> view;
        gfx::Rect fromFrame, toFrame;
        double fromAlpha = 1, toAlpha = 1;
        bool removeAtEnd = false;
    };

    void loadIfNeeded();
    Section makeSection(int section);
    void measureSectionHeights(Section& section, int index);
    void recomputePositions();
    void layoutVisibleContent();
    void placeSupplementaryViews(const gfx::Rect& visible);
    void placeSectionIndex(const gfx::Rect& visible);
    std::shared_ptr<TableViewCell> makeCell(const IndexPath& indexPath);
    void recycleCell(const IndexPath& indexPath, std::shared_ptr<TableViewCell> cell);
    void recycleAllCells();
    double rowHeightFor(const IndexPath& indexPath, bool& automatic);
    double estimatedHeightFor(const IndexPath& indexPath);
    void noteUpdate(const std::function<void(PendingUpdates&)>& record, TableViewRowAnimation animation);
    void applyUpdates(PendingUpdates updates);
    void startUpdateAnimations(std::vector<UpdateAnimation> animations);
    void stepUpdateAnimations();
    void finishUpdateAnimations();
    void handleTap(GestureRecognizer& recognizer);
    void handleSwipe(GestureRecognizer& recognizer);
    bool isValid(const IndexPath& indexPath) const;
    void clampOffsetToContent();

    std::weak_ptr<TableViewDataSource> m_dataSource;
    std::weak_ptr<TableViewDelegate> m_tableDelegate;
    std::vector<Section> m_sections;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> m_visibleCells;
    // While an update lays its rows out: where the first row in sight before it went.
    std::optional<IndexPath> m_firstRowInSightBeforeUpdate;
    std::unordered_map<std::string, CellFactory> m_factories;
    std::unordered_map<std::string, std::vector<std::shared_ptr<TableViewCell>>> m_reusableCells;
    // Cells taken from the reuse queue since a row last got its cell: one not given back for a row
    // leaves the table then.
    std::vector<std::weak_ptr<TableViewCell>> m_lentCells;
    std::set<IndexPath> m_selection;
    std::optional<IndexPath> m_rowShowingActions;
    std::optional<PendingUpdates> m_pendingUpdates;
    int m_updateDepth = 0;
    std::vector<UpdateAnimation> m_updateAnimations;
    std::vector<std::function<void(bool)>> m_updateCompletions;
    std::shared_ptr<fnd::Timer> m_updateTimer;
    std::optional<DisplayRateMotion> m_updatePace; // while the timer runs
    fnd::TimePoint m_updateStart {};
    std::shared_ptr<TapGestureRecognizer> m_tap;
    std::shared_ptr<SwipeGestureRecognizer> m_swipe;
    std::shared_ptr<View> m_tableHeaderView;
    std::shared_ptr<View> m_tableFooterView;
    std::shared_ptr<View> m_backgroundView;
    std::vector<std::string> m_sectionIndexTitles;
    std::shared_ptr<View> m_sectionIndexView;
    std::optional<gfx::Color> m_separatorColor;
    std::optional<gfx::EdgeInsets> m_separatorInset;
    TableViewStyle m_style;
    TableViewCellSeparatorStyle m_separatorStyle = TableViewCellSeparatorStyle::SingleLine;
    double m_rowHeight = kDefaultRowHeight;
    double m_estimatedRowHeight = 0;
    double m_sectionHeaderHeight;
    double m_sectionFooterHeight;
    double m_laidOutWidth = -1;
    size_t m_cellsCreated = 0;
    bool m_loaded = false;
    bool m_positionsDirty = true;
    bool m_tiling = false;
    bool m_allowsSelection = true;
    bool m_allowsMultipleSelection = false;
    bool m_allowsSelectionDuringEditing = false;
    bool m_editing = false;
};

} // namespace ui
