/*
 * Checks a collection view with its flow layout: item frames, cell reuse, selection through
 * updates, and paging. Items is both data source and delegate; makeCollection gives it the counts,
 * then builds the view on the fixture's layout and lays it out, so a test can read finished
 * frames. A test that changes the counts has to follow with the matching insert or delete call.
 * ItemCell carries the item it was filled for, which shows whether a reused cell was filled again.
 */
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ListTestDriver.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace ui;

namespace {

// Global because the view makes the cells itself from the registered class; SetUp puts it back to
// zero.
int g_reuses = 0;

class ItemCell : public CollectionViewCell {
public:
    void prepareForReuse() override
    {
        CollectionViewCell::prepareForReuse();
        ++g_reuses;
    }
    int item = -1;
};

class Items : public CollectionViewDataSource, public CollectionViewDelegateFlowLayout {
public:
    int numberOfSectionsInCollectionView(CollectionView&) override { return static_cast<int>(counts.size()); }
    int collectionViewNumberOfItemsInSection(CollectionView&, int section) override { return counts.at(static_cast<size_t>(section)); }
    std::shared_ptr<CollectionViewCell> collectionViewCellForItemAtIndexPath(CollectionView& view, const IndexPath& indexPath) override
    {
        // The cast holds because ItemCell is the class registered under "item".
        auto cell = std::static_pointer_cast<ItemCell>(view.dequeueReusableCellWithReuseIdentifier("item", indexPath));
        cell->item = indexPath.item();
        return cell;
    }
    std::optional<gfx::Size> collectionViewSizeForItemAtIndexPath(CollectionView&, const IndexPath& indexPath) override
    {
        if (wideFirst && indexPath.item() == 0)
            return gfx::Size { 200, 100 };
        // Without a size from here, the layout's itemSize applies.
        return {};
    }
    void collectionViewDidSelectItemAtIndexPath(CollectionView&, const IndexPath& indexPath) override { selected.push_back(indexPath); }

    std::vector<int> counts;
    std::vector<IndexPath> selected;
    bool wideFirst = false;
};

class CollectionViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application::sharedApplication().reset();
        g_reuses = 0;
        window = Window::create({ 0, 0, 320, 480 });
        window->makeKeyAndVisible();
        layout->setItemSize({ 100, 100 });
        layout->setMinimumLineSpacing(10);
        layout->setMinimumInteritemSpacing(5);
        // Top, left, bottom, right: the first item lands at x 5, y 10.
        layout->setSectionInset({ 10, 5, 10, 5 });
    }
    void TearDown() override { Application::sharedApplication().reset(); }

    std::shared_ptr<CollectionView> makeCollection(std::vector<int> counts, gfx::Rect frame = { 0, 0, 320, 480 })
    {
        items->counts = std::move(counts);
        auto view = CollectionView::create(frame, layout);
        view->registerCellClass<ItemCell>("item");
        view->setDataSource(items);
        view->setDelegate(items);
        window->addSubview(view);
        view->layoutIfNeeded();
        return view;
    }

    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<Window> window;
    std::shared_ptr<CollectionViewFlowLayout> layout = std::make_shared<CollectionViewFlowLayout>();
    std::shared_ptr<Items> items = std::make_shared<Items>();
};

TEST_F(CollectionViewTest, FlowLayoutFillsLinesWithSpacingAndInsets)
{
    auto view = makeCollection({ 7, 2 });
    // 310 points of room hold three 100-point items; full lines spread them to the edges.
    EXPECT_EQ(view->layoutAttributesForItemAtIndexPath({ 0, 0 })->frame, (gfx::Rect { 5, 10, 100, 100 }));
    // 3 * 100 + 2 * 5 = 310 fills the room exactly, so the gap stays 5 and the second item starts
    // at 5 + 100 + 5 = 110.
    EXPECT_EQ(view->layoutAttributesForItemAtIndexPath({ 0, 1 })->frame, (gfx::Rect { 110, 10, 100, 100 }));
    EXPECT_EQ(view->layoutAttributesForItemAtIndexPath({ 0, 2 })->frame, (gfx::Rect { 215, 10, 100, 100 }));
    EXPECT_EQ(view->layoutAttributesForItemAtIndexPath({ 0, 3 })->frame, (gfx::Rect { 5, 120, 100, 100 }));
    // The last line keeps the minimum spacing.
    EXPECT_EQ(view->layoutAttributesForItemAtIndexPath({ 0, 6 })->frame, (gfx::Rect { 5, 230, 100, 100 }));
    // The second section starts after the first one's bottom inset and its own top inset.
    EXPECT_EQ(view->layoutAttributesForItemAtIndexPath({ 1, 1 })->frame, (gfx::Rect { 110, 350, 100, 100 }));
    // The second section's one line starts at 350; with its height and the bottom inset that makes
    // 350 + 100 + 10 = 460.
    EXPECT_EQ(view->contentSize(), (gfx::Size { 320, 460 }));

    // Sizes from the delegate; a horizontal layout fills columns.
    items->wideFirst = true;
    layout->setScrollDirection(CollectionViewScrollDirection::Horizontal);
    auto row = makeCollection({ 5 }, { 0, 0, 320, 240 });
    // Two fit a column of 220 points; the full column spreads them, the narrower one is centred.
    EXPECT_EQ(row->layoutAttributesForItemAtIndexPath({ 0, 0 })->frame, (gfx::Rect { 5, 10, 200, 100 }));
    // The 220 points leave 20 between two items: 10 + 100 + 20 = 130. The column is 200 wide, so
    // this item sits at 5 + (200 - 100) / 2 = 55.
    EXPECT_EQ(row->layoutAttributesForItemAtIndexPath({ 0, 1 })->frame, (gfx::Rect { 55, 130, 100, 100 }));
    EXPECT_EQ(row->layoutAttributesForItemAtIndexPath({ 0, 2 })->frame, (gfx::Rect { 215, 10, 100, 100 }));
}

TEST_F(CollectionViewTest, OnlyItemsInSightHaveCellsAndScrollingReusesThem)
{
    layout->setSectionInset({});
    auto view = makeCollection({ 300 });
    size_t inSight = view->visibleCells().size();
    EXPECT_EQ(inSight, 15u); // 5 lines of 3 reach into 480 points
    // Steps of 37 are shorter than the 110 points from line to line, so no line is skipped on the
    // way down.
    for (double y = 0; y < view->contentSize().height - 480; y += 37)
        view->setContentOffset({ 0, y });
    // 480 points touch six lines at most, and 6 * 3 = 18 cells. The 300 items share them, so some
    // 280 fills are reuses.
    EXPECT_LE(view->numberOfCellsCreated(), 18u);
    EXPECT_GT(g_reuses, 250);
    for (const auto& indexPath : view->indexPathsForVisibleItems()) {
        auto cell = std::static_pointer_cast<ItemCell>(view->cellForItemAtIndexPath(indexPath));
        EXPECT_EQ(cell->item, indexPath.item());
        EXPECT_EQ(cell->frame(), view->layoutAttributesForItemAtIndexPath(indexPath)->frame);
    }
    EXPECT_THROW(view->dequeueReusableCellWithReuseIdentifier("unknown", { 0, 0 }), std::logic_error);
}

TEST_F(CollectionViewTest, TappingAnItemSelectsItAndUpdatesMoveTheSelection)
{
    auto view = makeCollection({ 60 });
    std::string error;
    ASSERT_TRUE(listdriver::tapItem(*view, { 0, 40 }, &error)) << error;
    EXPECT_EQ(items->selected, (std::vector<IndexPath> { { 0, 40 } }));
    EXPECT_TRUE(view->cellForItemAtIndexPath({ 0, 40 })->isSelected());

    // The data changes first, then the view is told. Two items gone ahead of the selected one move
    // it from 40 to 38, and the insertion below moves it to 39.
    items->counts[0] = 58;
    view->deleteItemsAtIndexPaths({ { 0, 0 }, { 0, 1 } });
    EXPECT_EQ(view->indexPathsForSelectedItems(), (std::vector<IndexPath> { { 0, 38 } }));
    items->counts[0] = 59;
    view->insertItemsAtIndexPaths({ { 0, 0 } });
    EXPECT_EQ(view->indexPathsForSelectedItems(), (std::vector<IndexPath> { { 0, 39 } }));
    // 59 items and one inserted make 60, not 70: counts that do not add up throw.
    items->counts[0] = 70;
    EXPECT_THROW(view->insertItemsAtIndexPaths({ { 0, 0 } }), std::logic_error);
}

TEST_F(CollectionViewTest, APagingHorizontalListSnapsToPages)
{
    layout->setScrollDirection(CollectionViewScrollDirection::Horizontal);
    // Items as wide as the view, with no spacing or insets, make one item a page.
    layout->setItemSize({ 320, 200 });
    layout->setMinimumLineSpacing(0);
    layout->setSectionInset({});
    auto view = makeCollection({ 5 }, { 0, 0, 320, 200 });
    view->setPagingEnabled(true);
    // Dragging 200 of 320 points passes the middle of the page, so the list goes on to 320 and not
    // back to 0.
    listdriver::drag(*window, { 300, 100 }, { 100, 100 }, 0.2, /*hold=*/0.1);
    loop.runUntil([&] { return !view->isDecelerating(); }, std::chrono::seconds(5));
    EXPECT_EQ(view->contentOffset().x, 320);
    EXPECT_EQ(view->indexPathsForVisibleItems(), (std::vector<IndexPath> { { 0, 1 } }));
}

} // namespace
