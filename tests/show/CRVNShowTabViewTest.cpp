// The show page's tab bar: equal tabs with the first selected, taps that move the selection only
// while a delegate listens, selection by index, replacing the tabs, and the two-item form.
#include "show/CRVNShowTabView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Appends one entry to heard for each callback, in call order. A tab entry carries the tab's
// title, so one comparison of heard shows which callback came, for which tab and how many times.
class RecordingTabOwner : public CRVNShowTabViewDelegate {
public:
    // Claims every operation as answered, so the same recorder serves both the tab form and the
    // two-item form of the bar.
    bool answers(Operation) const override { return true; }
    void didClickOnBrowseFeed() override { heard.push_back("browse"); }
    void didClickOnRightItem() override { heard.push_back("right"); }
    void didClickOnTabItem(CRVNShowTabItemView& item) override { heard.push_back("tab:" + item.itemLabel()->text()); }
    std::vector<std::string> heard;
};

// Gives one flag per tab in tab order, so comparing the whole vector catches a second tab left
// selected as well as the wrong one selected. It dereferences tabItems(), so the bar must be made
// from titles; the two-item form has no such list.
std::vector<bool> selection(const CRVNShowTabView& bar)
{
    std::vector<bool> selected;
    for (const auto& item : *bar.tabItems())
        selected.push_back(item->isSelected());
    return selected;
}

std::shared_ptr<CRVNShowTabView> laidOutBar(const std::vector<std::string>& titles)
{
    auto bar = CRVNShowTabView::create(titles);
    // A width of 300 divides into whole numbers for the tests: 100 for each of three tabs, 150 for
    // each of two. The layout pass must follow, as the tests read frames straight away.
    bar->setFrame({ 0, 0, 300, 44 });
    bar->layoutIfNeeded();
    return bar;
}

TEST(CRVNShowTabViewTest, ThreeTitlesGiveThreeEqualTabsWithTheFirstSelected)
{
    auto bar = laidOutBar({ "LATEST", "EPISODES", "EXTRAS" });
    // Asserted rather than expected, because the lines below dereference the list and index into
    // it.
    ASSERT_TRUE(bar->tabItems());
    ASSERT_EQ(bar->tabItems()->size(), 3u);
    EXPECT_EQ(bar->backgroundColor(), gfx::Color::whiteColor());
    EXPECT_EQ(selection(*bar), (std::vector<bool> { true, false, false }));
    for (size_t i = 0; i < 3; ++i) {
        const auto& item = (*bar->tabItems())[i];
        SCOPED_TRACE(item->itemLabel()->text());
        // For the three tabs this gives x = 0, 100 and 200, so the tabs touch and fill the 300
        // points.
        EXPECT_DOUBLE_EQ(item->frame().x(), 100.0 * static_cast<double>(i));
        EXPECT_DOUBLE_EQ(item->frame().width(), 100);
        EXPECT_DOUBLE_EQ(item->frame().height(), 44);
        EXPECT_EQ(item->itemLabel()->textColor(), i == 0 ? CRVNShowTabItemView::selectedTextColor() : CRVNShowTabItemView::unselectedTextColor());
        // The underline sits 4 pt below the title's last baseline, exactly as wide as the title.
        const auto label = item->itemLabel()->frame();
        const auto underline = item->underlineImage()->frame();
        EXPECT_DOUBLE_EQ(underline.x(), label.x());
        EXPECT_DOUBLE_EQ(underline.width(), label.width());
        EXPECT_GT(underline.y(), label.y());
        EXPECT_EQ(item->underlineImage()->image()->name(), "ShowFeed-Underline");
    }
}

TEST(CRVNShowTabViewTest, ATapMovesTheSelectionAndTellsTheOwnerOnlyWhileOneListens)
{
    auto bar = laidOutBar({ "LATEST", "EPISODES", "EXTRAS" });
    // No owner: nothing changes.
    (*bar->tabItems())[1]->didClickOnItem();
    EXPECT_EQ(selection(*bar), (std::vector<bool> { true, false, false }));

    auto owner = std::make_shared<RecordingTabOwner>();
    bar->setDelegate(owner);
    (*bar->tabItems())[1]->didClickOnItem();
    EXPECT_EQ(selection(*bar), (std::vector<bool> { false, true, false }));
    (*bar->tabItems())[1]->didClickOnItem(); // the selected tab again: the owner hears it again
    // Two taps give two entries even though the second changed nothing. The two-item form differs:
    // there a tap on the current item is not reported.
    EXPECT_EQ(owner->heard, (std::vector<std::string> { "tab:EPISODES", "tab:EPISODES" }));
}

TEST(CRVNShowTabViewTest, SelectingByIndexActsAsATapAndIgnoresIndexesOutsideTheTabs)
{
    auto bar = laidOutBar({ "LATEST", "EPISODES", "EXTRAS" });
    auto owner = std::make_shared<RecordingTabOwner>();
    bar->setDelegate(owner);
    // With three tabs the valid indexes are 0 to 2, so 3 is just past the end and -1 just before
    // the start. Both must leave the first tab selected and the owner untold.
    for (int index : { 3, -1 }) {
        bar->selectItemAtIndex(index);
        EXPECT_EQ(selection(*bar), (std::vector<bool> { true, false, false })) << index;
    }
    EXPECT_TRUE(owner->heard.empty());
    bar->selectItemAtIndex(2);
    EXPECT_EQ(selection(*bar), (std::vector<bool> { false, false, true }));
    EXPECT_EQ(owner->heard, (std::vector<std::string> { "tab:EXTRAS" }));

    // Without an owner the other tabs are unselected and the one at the index is not selected.
    bar->setDelegate({});
    // EXTRAS was selected before this call. It loses its selection, but EPISODES does not gain
    // one, which gives three false flags. A direct tap without an owner, by contrast, leaves the
    // old selection in place.
    bar->selectItemAtIndex(1);
    EXPECT_EQ(selection(*bar), (std::vector<bool> { false, false, false }));
}

TEST(CRVNShowTabViewTest, ResettingReplacesTheTabsAndSelectsTheFirstSilently)
{
    auto bar = laidOutBar({ "LATEST", "MOVIES", "EXTRAS" });
    auto owner = std::make_shared<RecordingTabOwner>();
    bar->setDelegate(owner);
    // Selects index 2, which no longer exists once there are two tabs, so the reset has to return
    // to the first tab rather than keep the old index.
    bar->selectItemAtIndex(2);
    // Drops the "tab:EXTRAS" entry, so an empty list at the end shows that the reset itself told
    // the owner nothing.
    owner->heard.clear();

    bar->resetTabItemsWithTitles({ "LATEST", "TITLES" });
    // The new tabs need their own layout pass before their frames are read: 300 / 2 = 150 points
    // each.
    bar->layoutIfNeeded();
    ASSERT_EQ(bar->tabItems()->size(), 2u);
    // Counts the views as well as the list: tabs dropped from the list but left in the bar would
    // give five subviews here.
    EXPECT_EQ(bar->subviews().size(), 2u);
    EXPECT_EQ((*bar->tabItems())[1]->itemLabel()->text(), "TITLES");
    EXPECT_EQ(selection(*bar), (std::vector<bool> { true, false }));
    EXPECT_DOUBLE_EQ((*bar->tabItems())[1]->frame().x(), 150);
    EXPECT_DOUBLE_EQ((*bar->tabItems())[1]->frame().width(), 150);
    EXPECT_TRUE(owner->heard.empty());
}

TEST(CRVNShowTabViewTest, TheTwoItemFormReportsWhichItemWasPicked)
{
    auto bar = CRVNShowTabView::createWithRightItemText("SCHEDULE");
    bar->setFrame({ 0, 0, 300, 44 });
    bar->layoutIfNeeded();
    EXPECT_FALSE(bar->tabItems());
    EXPECT_EQ(bar->backgroundColor(), CRVNShowTabView::twoItemBackgroundColor());
    EXPECT_EQ(bar->browseFeedItem()->itemLabel()->text(), "FEATURED");
    // The left item starts as the current one, which is why the first tap below is silent.
    EXPECT_EQ(bar->currentlySelectedItem(), bar->browseFeedItem());
    EXPECT_DOUBLE_EQ(bar->rightItem()->frame().x(), 150);

    auto owner = std::make_shared<RecordingTabOwner>();
    bar->setDelegate(owner);
    bar->browseFeedItem()->didClickOnItem(); // already current: nothing
    bar->rightItem()->didClickOnItem();
    bar->rightItem()->didClickOnItem();
    bar->browseFeedItem()->didClickOnItem();
    // Four taps leave two entries: left while left is current gives none, right gives "right",
    // right again gives none, and left gives "browse".
    EXPECT_EQ(owner->heard, (std::vector<std::string> { "right", "browse" }));
    EXPECT_TRUE(bar->browseFeedItem()->isSelected());
    EXPECT_FALSE(bar->rightItem()->isSelected());
}

} // namespace
