/*
 * Exercises the strip of index titles at a table's right edge: where it stands, what a tap on it
 * does, and when its titles are asked for again. One object serves as both data source and
 * delegate and keeps lists of the taps and selections it hears. The fixture joins it to a table
 * that fills a 320 by 480 window and lays that out before each test. The tests then scroll, tap or
 * reload, and compare those lists and the strip's frames with fixed values.
 */
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ui;

namespace {

// Forty rows, an index while `titles` is set, and the index taps it hears.
class IndexedRows : public TableViewDataSource, public TableViewDelegate {
public:
    int tableViewNumberOfRowsInSection(TableView&, int) override { return 40; }
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& table, const IndexPath& indexPath) override
    {
        auto cell = table.dequeueReusableCellWithIdentifier("row", indexPath);
        cell->textLabel()->setText("Row " + std::to_string(indexPath.row));
        return cell;
    }
    std::optional<std::vector<std::string>> sectionIndexTitlesForTableView(TableView&) override { return titles; }
    // Title and index go into one string, so a single comparison checks both: the third title
    // gives "B@2".
    void tableViewSectionIndexTitleTapped(TableView&, const std::string& title, int index) override { taps.push_back(title + "@" + std::to_string(index)); }
    void tableViewDidSelectRowAtIndexPath(TableView&, const IndexPath& indexPath) override { selected.push_back(indexPath.row); }

    // An empty optional means no index at all; the reload test uses it to take the strip away.
    std::optional<std::vector<std::string>> titles = std::vector<std::string> { "#", "A", "B", "C" };
    std::vector<std::string> taps;
    std::vector<int> selected;
};

class TableSectionIndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window and table already exist here, since members are built before SetUp, but they
        // are joined and shown only after the reset.
        Application::sharedApplication().reset();
        table->registerCellClass<TableViewCell>("row");
        table->setDataSource(rows);
        table->setDelegate(rows);
        window->addSubview(table);
        window->makeKeyAndVisible();
        // The tests read the strip and tap rows straight away, so both must be laid out by now.
        table->layoutIfNeeded();
    }
    void TearDown() override { Application::sharedApplication().reset(); }

    // Declared first, so it is built before the window, table and driver and destroyed after them.
    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<Window> window = Window::create({ 0, 0, 320, 480 });
    std::shared_ptr<TableView> table = TableView::create({ 0, 0, 320, 480 });
    std::shared_ptr<IndexedRows> rows = std::make_shared<IndexedRows>();
    TestDriver driver;
};

} // namespace

TEST_F(TableSectionIndexTest, TitlesStandDownTheRightEdgeFixedWhileTheRowsScroll)
{
    ASSERT_EQ(table->sectionIndexTitles(), (std::vector<std::string> { "#", "A", "B", "C" }));
    const auto& strip = table->sectionIndexView();
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->frame(), gfx::Rect(320 - TableView::kSectionIndexWidth, 0, TableView::kSectionIndexWidth, 480));
    // Four titles of 14 points, centred in the height.
    EXPECT_EQ(strip->subviews()[0]->frame(), gfx::Rect(0, 240 - 28, TableView::kSectionIndexWidth, 14));

    table->setContentOffset({ 0, 300 }, false);
    table->layoutIfNeeded();
    // The strip lives in the table's content coordinates, so its y must grow by the offset of 300
    // for it to stand still at 0 in the window.
    EXPECT_EQ(strip->frame().y(), 300);
    EXPECT_EQ(strip->frameInWindow().y(), 0);
}

TEST_F(TableSectionIndexTest, ATapOnATitleGoesToTheDataSourceAndNeitherScrollsNorSelects)
{
    ASSERT_TRUE(driver.tapView(*table->sectionIndexView()->subviews()[2])) << driver.lastError();
    // Beside the titles, the strip still takes the tap: no row is chosen under it.
    ASSERT_TRUE(driver.tapAtPoint({ 315, 20 })) << driver.lastError();
    // Still a single entry after two taps: the titles cover y 212 to 268, so the tap at y 20 met
    // the strip but no title.
    EXPECT_EQ(rows->taps, std::vector<std::string> { "B@2" });
    EXPECT_TRUE(rows->selected.empty());
    EXPECT_EQ(table->contentOffset().y, 0);
    // Left of the strip, rows are chosen as ever.
    ASSERT_TRUE(driver.tapAtPoint({ 100, 20 })) << driver.lastError();
    EXPECT_EQ(rows->selected, std::vector<int> { 0 });
}

TEST_F(TableSectionIndexTest, TheTitlesAreAskedAgainAtEveryReload)
{
    rows->titles.reset();
    table->reloadData();
    EXPECT_TRUE(table->sectionIndexTitles().empty());
    EXPECT_FALSE(table->sectionIndexView());
    rows->titles = std::vector<std::string> { "X" };
    // Reloading one section is enough to have the titles asked for again, here bringing back a
    // strip that the full reload had removed.
    table->reloadSections({ 0 }, TableViewRowAnimation::Fade);
    EXPECT_EQ(table->sectionIndexTitles(), std::vector<std::string> { "X" });
    ASSERT_TRUE(table->sectionIndexView());
    EXPECT_EQ(table->sectionIndexView()->superview(), table);
}
