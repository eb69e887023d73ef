/*
 * Drives a table view through scrolling, updates, selection, swipes, automatic heights and row
 * animations, and checks its cells, frames and callbacks. A shared model of row titles answers the
 * table as data source and delegate and records what it is told. Tests change that model first and
 * announce the change to the table afterwards, because the table holds its own counts against the
 * model's. Global counters in the cell class tell how many cells were built and how many reused.
 * Animation checks run the manual loop for set times, so they fall at chosen moments.
 */
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/AnimationTransaction.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/LayoutEngine.h"
#include "platform/ui/ListTestDriver.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

using namespace ui;

namespace {

// Global because the table builds the cells itself from a registered class or factory; SetUp
// zeroes both counters, so the numbers belong to one test.
int g_cellsConstructed = 0;
int g_prepareForReuseCalls = 0;

// A cell that counts its making and reuse, and reports a height set per row for automatic heights.
class CountingCell : public TableViewCell {
public:
    CountingCell(TableViewCellStyle style, std::string identifier) : TableViewCell(style, std::move(identifier)) { ++g_cellsConstructed; }
    void prepareForReuse() override
    {
        TableViewCell::prepareForReuse();
        ++g_prepareForReuseCalls;
        wasReused = true;
    }
    // Passes the offered width through and ignores the offered height, so under automatic heights
    // a row comes out exactly naturalHeight high.
    gfx::Size sizeThatFits(gfx::Size size) const override { return { size.width, naturalHeight }; }

    double naturalHeight = 44;
    bool wasReused = false;
};

// Sections of row titles; the tests change them and then tell the table.
class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    int numberOfSectionsInTableView(TableView&) override { return static_cast<int>(sections.size()); }
    // at() throws for a section the model no longer has, so a table asking with an outdated number
    // fails loudly instead of reading past the end.
    int tableViewNumberOfRowsInSection(TableView&, int section) override { return static_cast<int>(sections.at(static_cast<size_t>(section)).size()); }
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& table, const IndexPath& indexPath) override
    {
        ++cellRequests;
        // The static cast holds because the tests using this source register "row" with
        // CountingCell, or with a factory that makes one.
        auto cell = std::static_pointer_cast<CountingCell>(table.dequeueReusableCellWithIdentifier("row", indexPath));
        const auto& title = sections.at(static_cast<size_t>(indexPath.section)).at(static_cast<size_t>(indexPath.row));
        cell->textLabel()->setText(title);
        // The heights repeat down the rows: with { 30, 60, 90 }, row 4 takes entry 4 % 3 = 1,
        // which is 60. It is set on every request because a reused cell still carries the height
        // of its former row.
        cell->naturalHeight = naturalHeights.empty() ? 44 : naturalHeights.at(static_cast<size_t>(indexPath.row) % naturalHeights.size());
        return cell;
    }
    std::optional<std::string> tableViewTitleForHeaderInSection(TableView&, int section) override
    {
        if (headerTitles)
            return "Section " + std::to_string(section);
        return {};
    }
    void tableViewCommitEditingStyleForRowAtIndexPath(TableView& table, TableViewCellEditingStyle style, const IndexPath& indexPath) override
    {
        // Recorded before the style is looked at, so a commit that deletes nothing would show up
        // in the list too.
        committed.push_back(indexPath);
        if (style != TableViewCellEditingStyle::Delete)
            return;
        // The model drops the row before the table hears of it. The other order would announce a
        // deletion while the model still counted the old number of rows.
        auto& rows = sections.at(static_cast<size_t>(indexPath.section));
        rows.erase(rows.begin() + indexPath.row);
        table.deleteRowsAtIndexPaths({ indexPath }, TableViewRowAnimation::Fade);
    }
    // Says yes to the commit operation alone, and only while commitsDeletion is set. With the flag
    // cleared, the table declines to show row actions.
    bool answers(TableViewDataSourceOperation operation) const override
    {
        return commitsDeletion && operation == TableViewDataSourceOperation::CommitEditingStyleForRowAtIndexPath;
    }

    // An empty result refuses the selection, and another path moves it there. Refusal is tested
    // first, so it wins even while a redirect is still set; with neither, the tapped row itself is
    // returned.
    std::optional<IndexPath> tableViewWillSelectRowAtIndexPath(TableView&, const IndexPath& indexPath) override
    {
        if (refuseSelection)
            return {};
        return redirectSelection.value_or(indexPath);
    }
    void tableViewDidSelectRowAtIndexPath(TableView&, const IndexPath& indexPath) override { selected.push_back(indexPath); }
    void tableViewDidDeselectRowAtIndexPath(TableView&, const IndexPath& indexPath) override { deselected.push_back(indexPath); }

    static std::vector<std::string> titles(int count, const std::string& prefix = "Row ")
    {
        std::vector<std::string> result;
        for (int i = 0; i < count; ++i)
            result.push_back(prefix + std::to_string(i));
        return result;
    }

    std::vector<std::vector<std::string>> sections;
    std::vector<double> naturalHeights;
    std::vector<IndexPath> selected, deselected, committed;
    std::optional<IndexPath> redirectSelection;
    int cellRequests = 0;
    bool headerTitles = false;
    bool commitsDeletion = true;
    bool refuseSelection = false;
};

class TableViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application::sharedApplication().reset();
        g_cellsConstructed = g_prepareForReuseCalls = 0;
        window = Window::create({ 0, 0, 320, 480 });
        window->makeKeyAndVisible();
    }
    void TearDown() override { Application::sharedApplication().reset(); }

    // Returns a table already laid out, so its first cells have been requested and counted.
    // Anything that must hold at first layout, such as headerTitles, has to be set on rows before
    // the call. The height of 440 fits exactly ten rows of 44.
    std::shared_ptr<TableView> makeTable(std::vector<std::vector<std::string>> sections, TableViewStyle style = TableViewStyle::Plain)
    {
        rows->sections = std::move(sections);
        auto table = TableView::create({ 0, 0, 320, 440 }, style);
        table->registerCellClass<CountingCell>("row");
        table->setDataSource(rows);
        table->setDelegate(rows);
        window->addSubview(table);
        table->layoutIfNeeded();
        return table;
    }

    // Every cell in sight shows the title of the row it stands for, at that row's place.
    void expectCellsMatchRows(TableView& table)
    {
        // With no rows in sight this loop checks nothing, so callers that need cells must make
        // sure of them. A failed ASSERT leaves only this helper, and the calling test carries on.
        for (const auto& indexPath : table.indexPathsForVisibleRows()) {
            auto cell = table.cellForRowAtIndexPath(indexPath);
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->textLabel()->text(), rows->sections[static_cast<size_t>(indexPath.section)][static_cast<size_t>(indexPath.row)]) << indexPath.description();
            EXPECT_EQ(cell->frame(), table.rectForRowAtIndexPath(indexPath)) << indexPath.description();
            EXPECT_EQ(cell->superview().get(), &table);
        }
    }

    // Declared before the window and the rows, so it outlives them when the fixture is destroyed.
    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<Window> window;
    // This pointer keeps the source alive, not the table: once a test resets it, the table finds
    // its data source gone. Tests may also put a subclass here before calling makeTable.
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
};

TEST_F(TableViewTest, OnlyRowsInSightHaveCellsAndScrolledOutCellsAreReusedAfterPrepareForReuse)
{
    auto table = makeTable({ Rows::titles(1000) });
    EXPECT_EQ(table->contentSize().height, 44000);
    EXPECT_EQ(table->visibleCells().size(), 10u); // 440 / 44
    EXPECT_EQ(rows->cellRequests, 10);

    size_t mostInSight = 0;
    // A step of 17 is shorter than a row and does not divide 44, so rows are cut at many different
    // places and none is jumped over. The last offset is 43554, which shows down to 43994 and so
    // reaches row 999, starting at 43956.
    for (double y = 0; y <= 44000 - 440; y += 17) {
        table->setContentOffset({ 0, y });
        mostInSight = std::max(mostInSight, table->visibleCells().size());
        auto first = table->indexPathsForRowsInRect(table->bounds());
        ASSERT_EQ(table->indexPathsForVisibleRows(), first);
    }
    expectCellsMatchRows(*table);
    // Ten rows fit exactly, but an offset inside a row shows part of one more: at 17, rows 0 to 10
    // are in sight, which makes eleven.
    EXPECT_LE(mostInSight, 11u);
    // Scrolling through 1,000 rows made barely more cells than fit on screen; the rest were reused.
    EXPECT_LE(g_cellsConstructed, 12);
    EXPECT_EQ(table->numberOfCellsCreated(), static_cast<size_t>(g_cellsConstructed));
    // Each of the 1,000 rows needs a cell once on the way down. With at most 12 of them newly
    // built, at least 988 must be reused, and the bound leaves a little slack.
    EXPECT_GE(g_prepareForReuseCalls, 980);
    // A cell is either in sight or waiting for reuse; a sum below the number built would mean that
    // the table had lost one.
    EXPECT_EQ(table->visibleCells().size() + table->numberOfReusableCells(), static_cast<size_t>(g_cellsConstructed));
    EXPECT_EQ(table->indexPathsForVisibleRows().back(), (IndexPath { 0, 999 }));
}

// A cell scrolled out of sight waits hidden in the table: a row coming into sight leaves the
// window's tree as it was, and the window's layout follows the reused cells' constraints without
// reading its tree again. Hidden, a waiting cell takes no tap.
TEST_F(TableViewTest, ScrolledOutCellsWaitHiddenInTheTableAndRowsComingIntoSightDoNotReadTheWindowsLayoutAgain)
{
    // Set up by hand because makeTable registers the bare cell class, while this test needs cells
    // that bring constraints of their own.
    rows->sections = { Rows::titles(1000) };
    auto table = TableView::create({ 0, 0, 320, 440 });
    table->registerCellFactory("row", [](const std::string& identifier) {
        auto cell = std::make_shared<CountingCell>(TableViewCellStyle::Default, identifier);
        auto badge = Label::create();
        // Without this the badge's frame would be turned into constraints as well, and those would
        // compete with the two added below.
        badge->setTranslatesAutoresizingMaskIntoConstraints(false);
        badge->setText("New");
        const auto& content = cell->contentView();
        content->addSubview(badge);
        content->addConstraint(LayoutConstraint::constraintWithItem(badge, LayoutAttribute::Right, LayoutRelation::Equal, content, LayoutAttribute::Right, 1, -8));
        content->addConstraint(LayoutConstraint::constraintWithItem(badge, LayoutAttribute::CenterY, LayoutRelation::Equal, content, LayoutAttribute::CenterY, 1, 0));
        return cell;
    });
    table->setDataSource(rows);
    window->addSubview(table);
    window->layoutIfNeeded();
    auto scrollTo = [&](double y) {
        table->setContentOffset({ 0, y });
        window->layoutIfNeeded();
    };
    scrollTo(600); // the reuse queue filled
    auto engine = LayoutEngine::engineForView(*window);
    ASSERT_TRUE(engine);
    // Taken only after the first scroll. At 600 the view cuts through rows 13 and 23, so eleven
    // cells exist by now; building a cell later would add views and constraints to the tree and
    // could raise the count.
    const size_t reads = engine->treeReadCount();
    for (double y = 600; y <= 6000; y += 17)
        scrollTo(y);
    // Over three hundred scroll steps, each followed by a window layout, must leave the count
    // exactly where it was.
    EXPECT_EQ(engine->treeReadCount(), reads);
    EXPECT_LE(g_cellsConstructed, 12);
    expectCellsMatchRows(*table);
    for (const auto& cell : table->visibleCells()) {
        const auto& subviews = cell->contentView()->subviews();
        // The content view can hold the text label too, so the badge is picked as the first
        // subview that is not the label.
        const auto badge = *std::find_if(subviews.begin(), subviews.end(), [&](const auto& view) { return view != cell->textLabel(); });
        EXPECT_FALSE(cell->isHidden());
        EXPECT_DOUBLE_EQ(badge->frame().maxX(), cell->contentView()->bounds().width() - 8);
        EXPECT_DOUBLE_EQ(badge->center().y, cell->contentView()->bounds().height() / 2);
    }
    size_t waiting = 0;
    for (const auto& subview : table->subviews()) {
        if (auto cell = std::dynamic_pointer_cast<TableViewCell>(subview); cell && cell->isHidden())
            ++waiting;
    }
    EXPECT_EQ(waiting, table->numberOfReusableCells());
    EXPECT_EQ(table->visibleCells().size() + waiting, static_cast<size_t>(g_cellsConstructed)); // every cell made is in the table
    // A cell taken from the queue and not given back for a row (one a data source measured with)
    // leaves the table when the next row gets its cell.
    scrollTo(44 * 136 + 22); // 11 rows in sight
    scrollTo(44 * 136); // 10: one waits
    ASSERT_GT(table->numberOfReusableCells(), 0u);
    // Asked for without an index path, the cell belongs to no row, yet it is already unhidden and
    // out of the queue.
    auto spare = table->dequeueReusableCellWithIdentifier("row");
    ASSERT_TRUE(spare);
    EXPECT_FALSE(spare->isHidden());
    // Rows 136 to 145 were in sight and now 140 to 150 are, so rows 146 to 150 need cells, which
    // is the moment the spare is dropped.
    scrollTo(44 * 140 + 22);
    EXPECT_EQ(spare->superview(), nullptr);
    expectCellsMatchRows(*table);

    // A tap at each row in sight reaches that row's cell, not one waiting behind it.
    for (const auto& indexPath : table->indexPathsForVisibleRows()) {
        // The offset ends half a row down, so the first row shows only 22 of its 44 points.
        // Clipping to the table's frame puts the test point in the middle of the part that can be
        // seen.
        const gfx::Rect rect = table->convertRectToView(table->rectForRowAtIndexPath(indexPath), window.get()).intersection(table->frame());
        if (rect.height() < 2)
            continue;
        auto hit = window->hitTest({ rect.midX(), rect.midY() });
        ASSERT_TRUE(hit);
        EXPECT_TRUE(hit->isDescendantOfView(table->cellForRowAtIndexPath(indexPath).get())) << indexPath.description();
    }
}

TEST_F(TableViewTest, DraggingThroughTheListBuildsOnlyTheRowsThatCameIntoSight)
{
    auto table = makeTable({ Rows::titles(1000) });
    std::string error;
    ASSERT_TRUE(listdriver::scrollTableToRow(*table, { 0, 120 }, &error)) << error;
    auto cell = table->cellForRowAtIndexPath({ 0, 120 });
    ASSERT_TRUE(cell);
    // Row 120 must be shown by a cell that served an earlier row, since prepareForReuse alone sets
    // this flag.
    EXPECT_TRUE(static_cast<CountingCell&>(*cell).wasReused);
    EXPECT_LE(g_cellsConstructed, 12);
    // About one request per row passed, not per row of the table.
    EXPECT_LT(rows->cellRequests, 140);
    expectCellsMatchRows(*table);
}

// A table whose data source went away mid-scroll (its screen released while the table stays in a
// window) shows the rows it counted blank instead of failing.
TEST_F(TableViewTest, RowsComingIntoSightAfterTheDataSourceWentAwayAreBlank)
{
    auto table = makeTable({ Rows::titles(100) });
    // Animated, so the scroll is still under way when the source is released on the next line;
    // rows near 50 then come into sight with nobody to ask for their cells.
    table->setContentOffset({ 0, 44 * 50 }, true);
    rows.reset();
    loop.runFor(1);
    // The scroll runs to its end on the row count taken earlier, although the source can no longer
    // be asked.
    EXPECT_EQ(table->contentOffset().y, 44 * 50);
    // Without this, a table with no cells at all would pass the loop below unchecked.
    ASSERT_FALSE(table->visibleCells().empty());
    for (const auto& cell : table->visibleCells())
        EXPECT_EQ(cell->textLabel()->text(), "");
}

// A list that moves with every drag but is pulled back short of the row (as a screen that resets
// its offset while it scrolls) makes the scroll give up after a few drags, not run on for ever.
TEST_F(TableViewTest, ScrollingToARowTheListCannotReachGivesUpAfterAFewDragsWithoutGain)
{
    class PullingBack : public Rows {
    public:
        void scrollViewDidScroll(ScrollView& scrollView) override
        {
            // Setting the offset below can report a scroll from within this very call; the flag
            // makes that nested call return instead of pulling again.
            if (pulling || scrollView.contentOffset().y <= 150)
                return;
            pulling = true;
            // The resting place changes at each pull: 149, 148 and so on to 144, then 150 again.
            // The list therefore seems to move with every drag yet never gets past 150, while row
            // 60 only starts at 2640.
            scrollView.setContentOffset({ 0, 150.0 - (++pulls % 7) });
            pulling = false;
        }
        bool pulling = false;
        int pulls = 0;
    };
    auto pullingBack = std::make_shared<PullingBack>();
    rows = pullingBack;
    auto table = makeTable({ Rows::titles(100) });
    const auto start = loop.clock().now();
    std::string error;
    EXPECT_FALSE(listdriver::scrollTableToRow(*table, { 0, 60 }, &error));
    EXPECT_FALSE(error.empty());
    // Measured on the test loop's clock, so it bounds the time the drags take there and not the
    // time the test needs to run.
    EXPECT_LT(loop.clock().now() - start, fnd::fromSeconds(30));

    // A list that can reach the row still does, however far it is.
    rows = std::make_shared<Rows>();
    // Both tables have the same frame, so the old one leaves the window before the new one is put
    // in its place.
    table->removeFromSuperview();
    table = makeTable({ Rows::titles(1000) });
    EXPECT_TRUE(listdriver::scrollTableToRow(*table, { 0, 990 }, &error)) << error;
}

TEST_F(TableViewTest, DequeueWithAnUnregisteredIdentifierIsAProgrammingFault)
{
    auto table = makeTable({ Rows::titles(3) });
    // Without an index path an unknown identifier is an ordinary miss and gives null. With one,
    // the caller is filling a row and must get a cell, so the same identifier throws.
    EXPECT_EQ(table->dequeueReusableCellWithIdentifier("other"), nullptr);
    EXPECT_THROW(table->dequeueReusableCellWithIdentifier("other", { 0, 0 }), std::logic_error);
}

TEST_F(TableViewTest, RowUpdatesMoveTheSelectionAndKeepTheOffset)
{
    auto table = makeTable({ Rows::titles(50) });
    table->setContentOffset({ 0, 100 });
    table->selectRowAtIndexPath(IndexPath { 0, 5 }, false, TableViewScrollPosition::None);

    // Two rows inserted above: the selected row is now row 7.
    auto& section = rows->sections[0];
    section.insert(section.begin() + 2, "New B");
    section.insert(section.begin(), "New A");
    // The paths count rows as they stand after both insertions. "New B" went in at 2, and "New A"
    // at 0 then pushed it to 3, hence 0 and 3. Both lie above the selected row 5, which becomes 7.
    table->insertRowsAtIndexPaths({ { 0, 0 }, { 0, 3 } }, TableViewRowAnimation::None);
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath { 0, 7 }));
    EXPECT_TRUE(table->cellForRowAtIndexPath({ 0, 7 })->isSelected());
    EXPECT_EQ(table->contentOffset().y, 100);
    EXPECT_EQ(table->contentSize().height, 52 * 44);
    expectCellsMatchRows(*table);

    // Deleting a row above moves it back; deleting the selected row clears the selection.
    section.erase(section.begin());
    table->deleteRowsAtIndexPaths({ { 0, 0 } }, TableViewRowAnimation::None);
    // "New A" stood above the selection, so 7 becomes 6, and the next deletion of row 6 hits the
    // selected row itself.
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath { 0, 6 }));
    section.erase(section.begin() + 6);
    table->deleteRowsAtIndexPaths({ { 0, 6 } }, TableViewRowAnimation::None);
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
    // The cells are checked too, because clearing the table's record alone could leave one of them
    // still drawn as selected.
    for (const auto& cell : table->visibleCells())
        EXPECT_FALSE(cell->isSelected());
    expectCellsMatchRows(*table);
}

TEST_F(TableViewTest, BatchUpdatesNameDeletionsBeforeAndInsertionsAfterTheUpdate)
{
    auto table = makeTable({ Rows::titles(5, "A"), Rows::titles(5, "B"), Rows::titles(5, "C") });
    table->selectRowAtIndexPath(IndexPath { 2, 3 }, false, TableViewScrollPosition::None);
    bool completed = false;
    table->performBatchUpdates([&] {
        // Section A goes; in C row 0 goes and a row comes at the end.
        rows->sections.erase(rows->sections.begin());
        auto& c = rows->sections[1];
        c.erase(c.begin());
        c.push_back("C new");
        table->deleteSections({ 0 }, TableViewRowAnimation::Fade);
        // C is already section 1 in the model but is named 2 here, since deletions use the
        // numbering from before the update. The insertion below uses the new one: C keeps four
        // rows and gains a fifth, at { 1, 4 }.
        table->deleteRowsAtIndexPaths({ { 2, 0 } }, TableViewRowAnimation::Fade);
        table->insertRowsAtIndexPaths({ { 1, 4 } }, TableViewRowAnimation::Fade);
    }, [&](bool finished) { completed = finished; });
    EXPECT_EQ(table->numberOfSections(), 2);
    // The selection was { 2, 3 }: losing section A takes one off the section, and losing C's first
    // row takes one off the row.
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath { 1, 2 }));
    // The completion waits for the fades, so it has not run when performBatchUpdates returns; 0.31
    // seconds of loop time are enough for it.
    EXPECT_FALSE(completed);
    loop.runFor(0.31);
    EXPECT_TRUE(completed);
    expectCellsMatchRows(*table);

    // Counts that do not add up.
    rows->sections[0].push_back("unannounced");
    // Two counts disagree here: section 0 has a row nobody announced, and the model still holds
    // two sections where the insertion calls for three.
    EXPECT_THROW(table->insertSections({ 2 }, TableViewRowAnimation::None), std::logic_error);
}

TEST_F(TableViewTest, SectionInsertionAndReloadKeepTheRightRowsSelected)
{
    auto table = makeTable({ Rows::titles(3, "A"), Rows::titles(3, "B") });
    // With single selection, the second call below would replace the first row instead of adding
    // to it.
    table->setAllowsMultipleSelection(true);
    table->selectRowAtIndexPath(IndexPath { 0, 1 }, false, TableViewScrollPosition::None);
    table->selectRowAtIndexPath(IndexPath { 1, 2 }, false, TableViewScrollPosition::None);

    rows->sections.insert(rows->sections.begin() + 1, Rows::titles(2, "New"));
    table->insertSections({ 1 }, TableViewRowAnimation::None);
    // The new section lies between the two selected rows, so only the path after it moves, from
    // section 1 to section 2.
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath> { { 0, 1 }, { 2, 2 } }));

    rows->sections[0] = Rows::titles(4, "A again");
    table->reloadSections({ 0 }, TableViewRowAnimation::None);
    // A reloaded section loses its selection even though it still has a row 1, while the selection
    // in section 2 stays. A full reload, further down, clears everything.
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath> { { 2, 2 } }));
    expectCellsMatchRows(*table);

    table->reloadData();
    EXPECT_TRUE(table->indexPathsForSelectedRows().empty());
}

TEST_F(TableViewTest, AnimatedDeletionFadesTheRowOutAndSlidesTheRowsBelowUp)
{
    auto table = makeTable({ Rows::titles(20) });
    // Both cells are held by pointer, so they can still be followed once the deletion has
    // renumbered the rows.
    auto leaving = table->cellForRowAtIndexPath({ 0, 2 });
    auto below = table->cellForRowAtIndexPath({ 0, 3 });
    rows->sections[0].erase(rows->sections[0].begin() + 2);
    table->deleteRowsAtIndexPaths({ { 0, 2 } }, TableViewRowAnimation::Fade);

    EXPECT_TRUE(table->isAnimatingUpdates());
    // No loop time has passed yet, so the row below still stands at 132; it has to slide from
    // there to 88.
    EXPECT_EQ(below->frame().y(), 3 * 44);
    loop.runFor(0.15);
    EXPECT_GT(below->frame().y(), 2 * 44);
    EXPECT_LT(below->frame().y(), 3 * 44);
    EXPECT_GT(leaving->alpha(), 0);
    EXPECT_LT(leaving->alpha(), 1);
    EXPECT_EQ(leaving->superview().get(), table.get());

    loop.runFor(0.16);
    EXPECT_FALSE(table->isAnimatingUpdates());
    EXPECT_EQ(below->frame().y(), 2 * 44);
    // The same cell now answers for row 2, so the table moved it and did not build or fetch
    // another. The faded cell is out of the table by then.
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 2 }), below);
    EXPECT_EQ(leaving->superview(), nullptr);
    expectCellsMatchRows(*table);
}

TEST_F(TableViewTest, AnAnimationTransactionCompletesWhenTheRowAnimationsBegunInsideItHaveEnded)
{
    auto table = makeTable({ Rows::titles(20) });
    std::vector<std::string> completed;
    const auto transaction = [&](const std::string& name, const std::function<void()>& body) {
        AnimationTransaction::begin();
        // The name is copied because the block runs from the loop, after this lambda has returned
        // and the string passed to it is gone.
        AnimationTransaction::setCompletionBlock([&completed, name] { completed.push_back(name); });
        body();
        AnimationTransaction::commit();
    };
    const auto deleteRow = [&](int row) {
        rows->sections[0].erase(rows->sections[0].begin() + row);
        table->deleteRowsAtIndexPaths({ { 0, row } }, TableViewRowAnimation::Fade);
    };
    transaction("delete", [&] { deleteRow(1); });
    // With no animation to wait for, this one completes on an early turn of the loop, ahead of the
    // transaction committed before it.
    transaction("nothing", [] {});
    EXPECT_FALSE(AnimationTransaction::isOpen());
    EXPECT_TRUE(completed.empty()); // not inside commit()
    loop.runFor(0.01);
    EXPECT_EQ(completed, (std::vector<std::string> { "nothing" }));
    loop.runFor(0.3);
    EXPECT_EQ(completed, (std::vector<std::string> { "nothing", "delete" }));

    // An outer transaction does not wait for an inner one's rows.
    completed.clear();
    AnimationTransaction::begin();
    AnimationTransaction::setCompletionBlock([&] { completed.push_back("outer"); });
    // The row animation belongs to the innermost open transaction alone, so the outer one
    // completes within 0.01 seconds while the row is still fading.
    transaction("inner", [&] { deleteRow(2); });
    AnimationTransaction::commit();
    loop.runFor(0.01);
    EXPECT_EQ(completed, (std::vector<std::string> { "outer" }));
    loop.runFor(0.3);
    EXPECT_EQ(completed, (std::vector<std::string> { "outer", "inner" }));
    // Each begin above already has its commit, so this one finds no open transaction.
    EXPECT_THROW(AnimationTransaction::commit(), std::logic_error);
}

TEST_F(TableViewTest, AutomaticHeightsComeFromTheCellsAndRowsInSightDoNotJump)
{
    // Heights and row height mode must be in place before the first layout, and makeTable would
    // have laid the table out with its standard rows.
    rows->naturalHeights = { 30, 60, 90 };
    rows->sections = { Rows::titles(300) };
    auto table = TableView::create({ 0, 0, 320, 440 });
    table->registerCellClass<CountingCell>("row");
    table->setRowHeight(TableViewAutomaticDimension);
    table->setEstimatedRowHeight(50);
    table->setDataSource(rows);
    table->setDelegate(rows);
    window->addSubview(table);
    table->layoutIfNeeded();

    EXPECT_EQ(table->rectForRowAtIndexPath({ 0, 0 }), (gfx::Rect { 0, 0, 320, 30 }));
    EXPECT_EQ(table->rectForRowAtIndexPath({ 0, 1 }), (gfx::Rect { 0, 30, 320, 60 }));
    EXPECT_EQ(table->rectForRowAtIndexPath({ 0, 2 }).height(), 90);
    // Rows not yet seen stand in at the estimate.
    EXPECT_EQ(table->rectForRowAtIndexPath({ 0, 200 }).height(), 50);

    // Jump deep down without seeing the rows above, then scroll up through them.
    table->setContentOffset({ 0, 10000 });
    auto anchor = table->indexPathsForVisibleRows()[2];
    double anchorOnScreen = table->rectForRowAtIndexPath(anchor).y() - table->contentOffset().y;
    // Going up brings unmeasured rows into sight, and their real heights of 30, 60 or 90 replace
    // the estimate of 50. That shifts everything below them, so the table has to correct its
    // offset for the anchor to keep its place on screen.
    table->setContentOffset({ 0, table->contentOffset().y - 100 });
    table->setContentOffset({ 0, table->contentOffset().y + 100 });
    // Compared relative to the offset, because the anchor's place in the content may change while
    // its place on screen may not.
    EXPECT_EQ(table->rectForRowAtIndexPath(anchor).y() - table->contentOffset().y, anchorOnScreen);
    expectCellsMatchRows(*table);

    // Once every row was in sight the content is exactly the sum of the real heights.
    for (double y = 0; y < table->contentSize().height; y += 200)
        table->setContentOffset({ 0, y });
    // The 300 rows are 100 rounds of 180 points, 18000 in all. Steps of 200 under a height of 440
    // skip no row, so no estimate is left in the sum.
    EXPECT_EQ(table->contentSize().height, 100 * (30 + 60 + 90));
}

TEST_F(TableViewTest, RowsLaidOutByConstraintsAreAsHighAsTheirConstraintsMakeThem)
{
    // Each case lays one view out by constraints, in the content view or on the cell beside it.
    struct Case {
        const char* name;
        bool onCell;
        std::vector<const char*> formats;
        double heightOverWidth; // a height rule tied to the cell's width at 999, when not 0
        double expected;        // at 300 points wide
    };
    // At 300 points wide, the second case gives 10 + 25 + 5 = 40. In the third, the view fixes its
    // own height but holds no edge of the cell, so it has no say in the row's height. The card
    // tied to the width is 0.5 * 300 = 150 high plus its margins, and the card without a height
    // shrinks to the margins alone.
    const Case cases[] {
        { "pinned top and bottom, 1 high", false, { "V:|[view(==1)]|", "H:|[view]|" }, 0, 1 },
        { "at least 25 with margins", false, { "V:|-10-[view(>=25)]-5-|" }, 0, 40 },
        { "no edge pinned: the standard height", false, { "V:[view(==50)]" }, 0, TableViewCell::kDefaultHeight },
        { "a card on the cell tied to the width", true, { "V:|-7-[view]-8-|", "H:|-15-[view]-15-|" }, 0.5, 7 + 150 + 8 },
        { "a card on the cell without a height", true, { "V:|-7-[view]-8-|" }, 0, 15 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "row");
        auto host = test.onCell ? std::static_pointer_cast<View>(cell) : cell->contentView();
        auto view = std::make_shared<View>();
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        host->addSubview(view);
        for (const char* format : test.formats)
            host->addConstraints(LayoutConstraint::constraintsWithVisualFormat(format, 0, {}, { { "view", view } }));
        if (test.heightOverWidth != 0) {
            // The rule joins the view to the cell's own width, so it is added to the cell, which
            // contains both.
            auto rule = LayoutConstraint::constraintWithItem(view, LayoutAttribute::Height, LayoutRelation::Equal, cell, LayoutAttribute::Width,
                test.heightOverWidth, 0);
            rule->setPriority(999);
            cell->addConstraint(rule);
        }
        EXPECT_DOUBLE_EQ(cell->sizeThatFits({ 300, 10000 }).height, test.expected);
    }

    // In a table with automatic heights; measuring moves no frame and leaves the live layout
    // following its constraints.
    class SpacerRows : public TableViewDataSource {
    public:
        int tableViewNumberOfRowsInSection(TableView&, int) override { return 2; }
        std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& table, const IndexPath& indexPath) override
        {
            auto cell = table.dequeueReusableCellWithIdentifier("spacer", indexPath);
            // A reused cell keeps its spacer and constraints, so they are built once per cell. The
            // list of heights grows at the same moment and thus has one entry per cell, not per
            // request.
            if (cell->contentView()->subviews().empty()) {
                auto spacer = std::make_shared<View>();
                spacer->setTranslatesAutoresizingMaskIntoConstraints(false);
                cell->contentView()->addSubview(spacer);
                // Row 0 gets 20 and row 1 gets 60. With 5 above and at least 5 below, the rows
                // come out 30 and 70 high.
                auto height = LayoutConstraint::constraintWithItem(spacer, LayoutAttribute::Height, LayoutRelation::Equal, nullptr,
                    LayoutAttribute::NotAnAttribute, 1, 20 + 40.0 * indexPath.row);
                height->setPriority(999); // the row is made before the table gives it its height
                spacer->addConstraint(height);
                heights.push_back(height);
                cell->contentView()->addConstraints(
                    LayoutConstraint::constraintsWithVisualFormat("V:|-5-[spacer]-(>=5)-|", 0, {}, { { "spacer", spacer } }));
            }
            return cell;
        }
        std::vector<std::shared_ptr<LayoutConstraint>> heights;
    };
    auto spacers = std::make_shared<SpacerRows>();
    auto table = TableView::create({ 0, 0, 320, 440 });
    table->registerCellClass<TableViewCell>("spacer");
    table->setRowHeight(TableViewAutomaticDimension);
    table->setEstimatedRowHeight(100);
    table->setDataSource(spacers);
    window->addSubview(table);
    table->layoutIfNeeded();
    EXPECT_EQ(table->rectForRowAtIndexPath({ 0, 0 }), (gfx::Rect { 0, 0, 320, 30 }));
    EXPECT_EQ(table->rectForRowAtIndexPath({ 0, 1 }), (gfx::Rect { 0, 30, 320, 70 }));
    auto cell = table->cellForRowAtIndexPath({ 0, 1 });
    ASSERT_TRUE(cell);
    cell->layoutIfNeeded();
    const auto& spacer = cell->contentView()->subviews().at(0);
    EXPECT_DOUBLE_EQ(spacer->frame().size.height, 60);
    // Measuring stands between two equal checks of the spacer's frame, so a measurement that left
    // its trial layout behind would show up in the second.
    EXPECT_DOUBLE_EQ(cell->sizeThatFits({ 320, 10000 }).height, 70);
    EXPECT_DOUBLE_EQ(spacer->frame().size.height, 60);
    // Two rows gave two cells, so entry 1 below is the constraint of row 1.
    ASSERT_EQ(spacers->heights.size(), 2u);
    // The row stays 70 high while its spacer shrinks to 30. The gap below takes up the difference,
    // growing to 35, which its "at least 5" allows.
    spacers->heights[1]->setConstant(30);
    cell->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(spacer->frame().size.height, 30);
}

TEST_F(TableViewTest, TappingARowSelectsItThroughTheDelegate)
{
    auto table = makeTable({ Rows::titles(30) });
    std::string error;
    ASSERT_TRUE(listdriver::tapRow(*table, { 0, 4 }, &error)) << error;
    EXPECT_EQ(rows->selected, (std::vector<IndexPath> { { 0, 4 } }));
    EXPECT_TRUE(table->cellForRowAtIndexPath({ 0, 4 })->isSelected());

    // Single selection: the next tap moves it.
    ASSERT_TRUE(listdriver::tapRow(*table, { 0, 25 }, &error)) << error;
    EXPECT_EQ(rows->deselected, (std::vector<IndexPath> { { 0, 4 } }));
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath> { { 0, 25 } }));

    // The delegate may send the selection elsewhere or refuse it.
    rows->redirectSelection = IndexPath { 0, 26 };
    ASSERT_TRUE(listdriver::tapRow(*table, { 0, 24 }, &error)) << error;
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath { 0, 26 }));
    // The redirect is still set, but refusal comes first in the delegate. The tap on row 22
    // changes nothing, and row 26 stays selected from before.
    rows->refuseSelection = true;
    ASSERT_TRUE(listdriver::tapRow(*table, { 0, 22 }, &error)) << error;
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath { 0, 26 }));
}

// A view inside a row with a tap recognizer of its own takes its taps: the row is not selected as
// well, even when that recognizer lets others recognize with it, while a tap beside that view still
// selects the row.
TEST_F(TableViewTest, ATapTakenByARecognizerInsideTheRowDoesNotSelectTheRow)
{
    struct Simultaneous : GestureRecognizerDelegate {
        bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer&, GestureRecognizer&) override { return true; }
    };
    auto table = makeTable({ Rows::titles(5) });
    auto cell = table->cellForRowAtIndexPath({ 0, 1 });
    ASSERT_TRUE(cell);
    auto button = std::make_shared<View>(gfx::Rect { 250, 0, 60, 44 });
    int taps = 0;
    // The comparison adds 1 only when the recognizer ends, so its other states leave the count
    // alone.
    auto tap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer& r) { taps += r.state() == GestureRecognizerState::Ended; });
    auto simultaneous = std::make_shared<Simultaneous>();
    button->addGestureRecognizer(tap);
    cell->contentView()->addSubview(button);

    TestDriver driver;
    for (const bool shared : { false, true }) {
        SCOPED_TRACE(shared ? "recognizing together" : "alone");
        // The recognizer gets only a weak pointer, so the local variable has to keep the delegate
        // alive through the loop; the empty one clears it for the first round.
        tap->setDelegate(shared ? std::weak_ptr<GestureRecognizerDelegate>(simultaneous) : std::weak_ptr<GestureRecognizerDelegate>());
        const int before = taps;
        ASSERT_TRUE(driver.tapView(*button)) << driver.lastError();
        EXPECT_EQ(taps, before + 1);
        EXPECT_TRUE(rows->selected.empty());
        loop.runFor(0.5);
    }
    const auto row = cell->frameInWindow();
    // 40 points in is well left of the button, which covers x 250 to 310, and 22 is half the row's
    // height.
    ASSERT_TRUE(driver.tapAtPoint({ row.x() + 40, row.y() + 22 })) << driver.lastError();
    EXPECT_EQ(rows->selected, (std::vector<IndexPath> { { 0, 1 } }));
}

TEST_F(TableViewTest, SwipingARowShowsDeleteWhichCommitsTheDeletion)
{
    auto table = makeTable({ Rows::titles(10) });
    std::string error;
    ASSERT_TRUE(listdriver::swipeRowToDelete(*table, { 0, 3 }, &error)) << error;
    EXPECT_EQ(rows->committed, (std::vector<IndexPath> { { 0, 3 } }));
    loop.runFor(0.31);
    EXPECT_EQ(table->numberOfRowsInSection(0), 9);
    // The deleted row's place is taken by the next one, so position 3 now shows the title that was
    // made for row 4.
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 3 })->textLabel()->text(), "Row 4");
    EXPECT_FALSE(table->indexPathForRowShowingActions());
    // The swipe selected nothing.
    EXPECT_TRUE(rows->selected.empty());

    // A tap beside shown actions only hides them.
    ASSERT_TRUE(table->showActionsForRowAtIndexPath({ 0, 1 }));
    // The point lies in row 5, which covers y 220 to 264, well away from row 1 with its actions.
    // The tap is used up by hiding them and does not select row 5.
    ASSERT_TRUE(listdriver::tapAtPoint(*window, { 100, 5 * 44 + 20 }));
    EXPECT_FALSE(table->indexPathForRowShowingActions());
    EXPECT_TRUE(rows->selected.empty());

    // Without a committing data source there is nothing to swipe to.
    rows->commitsDeletion = false;
    EXPECT_FALSE(table->showActionsForRowAtIndexPath({ 0, 1 }));
}

TEST_F(TableViewTest, PlainSectionHeadersStayAtTheTopWhileTheirSectionScrolls)
{
    rows->headerTitles = true;
    for (auto style : { TableViewStyle::Plain, TableViewStyle::Grouped }) {
        SCOPED_TRACE(style == TableViewStyle::Plain ? "plain" : "grouped");
        auto table = makeTable({ Rows::titles(20, "A"), Rows::titles(20, "B") }, style);
        double headerHeight = table->rectForHeaderInSection(0).height();
        ASSERT_GT(headerHeight, 0);
        EXPECT_EQ(table->rectForRowAtIndexPath({ 0, 0 }).y(), headerHeight);
        // Section 0 holds 880 points of rows, so at 300 it still fills the view, which ends at
        // 740, and section 1 has not begun.
        table->setContentOffset({ 0, 300 });
        auto header = table->headerViewForSection(0);
        ASSERT_TRUE(header);
        // A plain header is moved along with the offset to stay at the top, while a grouped one
        // keeps its place in the content at 0 and scrolls away.
        EXPECT_EQ(header->frame().y(), style == TableViewStyle::Plain ? 300 : 0);
        EXPECT_EQ(table->headerViewForSection(1), nullptr); // not in sight yet
        // Takes this style's table out, so the next round's table does not share the window with
        // it.
        table->removeFromSuperview();
    }
}

TEST_F(TableViewTest, TableHeaderViewComesBeforeTheRowsAndPointsFindTheirRows)
{
    auto table = makeTable({ Rows::titles(30) });
    table->setTableHeaderView(View::create({ 0, 0, 320, 100 }));
    EXPECT_EQ(table->rectForRowAtIndexPath({ 0, 0 }).y(), 100);
    EXPECT_EQ(table->contentSize().height, 100 + 30 * 44);
    // A point inside the header view belongs to no row. The next check takes y = 189, one point
    // into row 2, which starts at 100 + 88.
    EXPECT_EQ(table->indexPathForRowAtPoint({ 10, 50 }), std::nullopt);
    EXPECT_EQ(table->indexPathForRowAtPoint({ 10, 100 + 44 * 2 + 1 }), (IndexPath { 0, 2 }));
    auto cell = table->cellForRowAtIndexPath({ 0, 2 });
    ASSERT_TRUE(cell);
    EXPECT_EQ(table->indexPathForCell(*cell), (IndexPath { 0, 2 }));

    table->scrollToRowAtIndexPath({ 0, 20 }, TableViewScrollPosition::Top, false);
    EXPECT_EQ(table->contentOffset().y, 100 + 20 * 44);
    table->scrollToRowAtIndexPath({ 0, 20 }, TableViewScrollPosition::Bottom, false);
    // Row 20 ends at 100 + 21 * 44 = 1024, and taking off the table's 440 points puts that edge at
    // the bottom, at offset 584.
    EXPECT_EQ(table->contentOffset().y, 100 + 21 * 44 - 440);
    table->scrollToRowAtIndexPath({ 0, 29 }, TableViewScrollPosition::Top, false);
    // Row 29 at the top would need an offset of 1376, but the content is only 1420 high, so the
    // scroll stops at the furthest offset allowed.
    EXPECT_EQ(table->contentOffset().y, table->maximumContentOffset().y);
}

} // namespace
