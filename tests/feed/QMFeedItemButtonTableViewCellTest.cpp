// The button row: its text, its tap (reported with the row), and reuse.
#include "feed/QMFeedItemButtonTableViewCell.h"

#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/TestDriver.h"

#include <gtest/gtest.h>

namespace {

// Keeps the row of each tap that gets through. Turning `answering` off makes the delegate refuse
// the tap operation, so a cell that asks `answers` first must then leave `taps` as it was.
class ButtonTapRecorder : public CRVNFeedTableViewCellDelegate {
public:
    bool answers(Operation operation) const override { return answering && operation == Operation::CellButtonWasTappedAtIndexPath; }
    void cellButtonWasTappedAtIndexPath(const ui::IndexPath& indexPath) override { taps.push_back(indexPath); }
    bool answering = true;
    std::vector<ui::IndexPath> taps;
};

TEST(ButtonRowTest, ShowsItsTextReportsItsRowAndEmptiesOnReuse)
{
    fnd::testing::ManualRunLoop loop;
    ui::TestDriver driver;
    auto delegate = std::make_shared<ButtonTapRecorder>();
    auto cell = std::make_shared<QMFeedItemButtonTableViewCell>(ui::TableViewCellStyle::Default, "kButtonCell");
    cell->setDelegate(delegate);
    cell->setIndexPath(ui::IndexPath::indexPathForRow(0, 4));
    cell->loadContentWithTitle("MORE EXTRAS");
    EXPECT_EQ(cell->button()->buttonLabel()->text(), "MORE EXTRAS");
    EXPECT_EQ(cell->feedItemType(), QMFeedItemAlignmentTypeFullWidth);

    // Two taps, one accepted and one refused, must leave exactly one entry. A cell that called the
    // delegate without asking would leave two.
    cell->didSelectFeed();
    delegate->answering = false;
    cell->didSelectFeed();
    EXPECT_EQ(delegate->taps, (std::vector<ui::IndexPath> { ui::IndexPath::indexPathForRow(0, 4) }));

    // The label must read empty before a next title is loaded, or a reused row could show "MORE
    // EXTRAS" for another item.
    cell->prepareForReuse();
    EXPECT_EQ(cell->button()->buttonLabel()->text(), "");
}

} // namespace
