// The feed card base: its start state, the card's rules and height, press feedback, the delayed
// selection (and what reuse does to it), and the modal reference point.
#include "feed/QMFeedItemTableViewCell.h"

#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TestDriver.h"

#include <gtest/gtest.h>

namespace {

// Keeps the index path of each delayed selection. Clearing `answering` makes it deny the one
// operation it supports, which stands for a delegate that does not implement the callback.
class RecordingFeedDelegate : public CRVNFeedTableViewCellDelegate {
public:
    bool answers(Operation operation) const override { return answering && operation == Operation::DidSelectCellAtIndexPath; }
    void didSelectCellAtIndexPath(const ui::IndexPath& indexPath) override { selections.push_back(indexPath); }
    bool answering = true;
    std::vector<ui::IndexPath> selections;
};

// Differs from the base cell in isTouchable alone, so whatever a tap fails to do on it comes from
// that answer.
class UntouchableCell : public QMFeedItemTableViewCell {
public:
    using QMFeedItemTableViewCell::QMFeedItemTableViewCell;
    bool isTouchable() const override { return false; }
};

// Shares one delegate between the cells of a test and moves time by running the loop, so the
// delayed selection and the springs can be checked at chosen moments.
class FeedCellTest : public ::testing::Test {
public:
    // The animation engine is shared by the whole process. It is reset before and after each test
    // so that a spring still running on one test's card is not found by the next.
    void SetUp() override { ui::AnimationEngine::shared().reset(); }
    void TearDown() override { ui::AnimationEngine::shared().reset(); }

    // The multiplier sets the card's height rule. Tests that don't care take the default, and 0
    // asks for a card without the rule.
    template<typename Cell = QMFeedItemTableViewCell>
    std::shared_ptr<Cell> makeCell(double multiplier = QMFeedItemTableViewCell::kDefaultHeightMultiplier)
    {
        auto cell = std::make_shared<Cell>(ui::TableViewCellStyle::Default, "kGalleryCell", multiplier);
        cell->setDelegate(delegate);
        // Selections are expected to carry this index path unless a test gives the cell another
        // one.
        cell->setIndexPath({ 3, 2 });
        return cell;
    }
    // Sends a press and its release with no time between them. The selection is still pending on
    // return, and the loop has to run before the delegate hears of it.
    void tap(QMFeedItemTableViewCell& cell)
    {
        cell.touchesBegan({});
        cell.touchesEnded({});
    }

    fnd::testing::ManualRunLoop loop;
    ui::TestDriver driver;
    std::shared_ptr<RecordingFeedDelegate> delegate = std::make_shared<RecordingFeedDelegate>();
};

TEST_F(FeedCellTest, ANewCellHoldsAWhiteCardInsetInTheRow)
{
    auto cell = makeCell();
    EXPECT_EQ(cell->feedItemType(), QMFeedItemAlignmentTypeDefault);
    EXPECT_EQ(cell->feedType(), 0);
    EXPECT_TRUE(cell->feedContent().is_null());
    EXPECT_EQ(cell->selectionStyle(), ui::TableViewCellSelectionStyle::None);
    EXPECT_FALSE(cell->clipsToBounds());
    const auto& card = cell->cellContainer();
    EXPECT_EQ(card->superview(), cell); // on the cell itself, not its content view
    EXPECT_EQ(card->backgroundColor(), gfx::Color::white(1));

    // At 375 points wide the card is 171 high and the row 186.
    EXPECT_DOUBLE_EQ(cell->sizeThatFits({ 375, 1000 }).height, 186);
    // The row gets exactly the height that sizeThatFits returned, so the insets of 7 above and 8
    // below leave the card its 171 points: 7 + 171 + 8 = 186. Likewise 375 less 15 on each side
    // gives the width of 345.
    cell->setFrame({ 0, 0, 375, 186 });
    cell->layoutIfNeeded();
    EXPECT_NEAR(card->frame().size.height, 171, 0.001);
    EXPECT_DOUBLE_EQ(card->frame().origin.x, 15);
    EXPECT_DOUBLE_EQ(card->frame().origin.y, 7);
    EXPECT_DOUBLE_EQ(card->frame().size.width, 345);
    ASSERT_TRUE(cell->heightConstraint());
    EXPECT_EQ(cell->heightConstraint()->priority(), 999);

    // A multiplier of 0 gives no height rule: the card's contents decide the row.
    auto free = makeCell(0);
    const auto& freeCard = free->cellContainer();
    EXPECT_FALSE(free->heightConstraint());
    auto contents = std::make_shared<ui::View>();
    // Without this the view's empty frame would be turned into constraints of its own, which would
    // compete with the height of 40 set below.
    contents->setTranslatesAutoresizingMaskIntoConstraints(false);
    freeCard->addSubview(contents);
    const ui::LayoutConstraint::ViewMap views { { "contents", contents } };
    freeCard->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:|[contents(==40)]|", 0, {}, views));
    EXPECT_DOUBLE_EQ(free->sizeThatFits({ 375, 1000 }).height, 7 + 40 + 8);
}

TEST_F(FeedCellTest, ASelectionFollowsEachReleaseAfterATenthOfASecond)
{
    // Each touch function receives the fixture as well as the cell, so that a case can run the
    // loop between its touches.
    struct Case {
        const char* name;
        std::function<void(FeedCellTest&, QMFeedItemTableViewCell&)> touch;
        size_t selections;
    };
    const Case cases[] {
        { "one tap", [](FeedCellTest& t, QMFeedItemTableViewCell& cell) { t.tap(cell); }, 1 },
        { "two quick taps", [](FeedCellTest& t, QMFeedItemTableViewCell& cell) { t.tap(cell); t.loop.runFor(0.05); t.tap(cell); }, 2 },
        { "cancelled by a scroll", [](FeedCellTest&, QMFeedItemTableViewCell& cell) { cell.touchesBegan({}); cell.touchesCancelled({}); }, 0 },
        // A tap then a quick scroll: the cell is reused for another row before its timer fires.
        { "reused before the timer", [](FeedCellTest& t, QMFeedItemTableViewCell& cell) { t.tap(cell); cell.prepareForReuse(); cell.setIndexPath({ 3, 9 }); }, 0 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // The delegate outlives each case, so what the previous one recorded is dropped first.
        delegate->selections.clear();
        auto cell = makeCell();
        test.touch(*this, *cell);
        // This stops just short of the delay after the last touch. With two quick taps the first
        // is then 0.05 + 0.09 = 0.14 seconds old and may have been reported, while the second is
        // 0.09 old and may not; hence the limit of one for that case and none for the others.
        loop.runFor(0.09);
        EXPECT_LE(delegate->selections.size(), test.selections > 1 ? 1u : 0u);
        loop.runFor(0.2);
        // Compares paths as well as the count. In the reuse case the cell has moved on to row 9,
        // and the empty list shows that the old tap is reported neither for its own row nor for
        // the new one.
        EXPECT_EQ(delegate->selections, std::vector<ui::IndexPath>(test.selections, ui::IndexPath { 3, 2 }));
        EXPECT_FALSE(cell->hasPendingSelection());
    }
}

TEST_F(FeedCellTest, NoSelectionWithoutAnAnsweringDelegateOrWhenUntouchable)
{
    auto untouchable = makeCell<UntouchableCell>();
    tap(*untouchable);
    EXPECT_FALSE(untouchable->hasPendingSelection());
    // An untouchable cell shows no press feedback either: no spring was ever put on its card.
    EXPECT_FALSE(ui::AnimationEngine::shared().animationForKey(untouchable->cellContainer().get(), "scale"));

    delegate->answering = false;
    auto cell = makeCell();
    tap(*cell);
    // Runs well past the tenth of a second, so an empty list means that nothing was sent, not that
    // it is still to come.
    loop.runFor(0.2);
    EXPECT_TRUE(delegate->selections.empty());

    // The timer keeps the cell until it fires.
    delegate->answering = true;
    // A weak pointer watches the cell without keeping it alive. Once the block below ends, the
    // test holds no owning reference, so the cell lives on through its pending timer alone and is
    // freed after that has fired.
    std::weak_ptr<QMFeedItemTableViewCell> held;
    {
        auto dropped = makeCell();
        held = dropped;
        tap(*dropped);
    }
    EXPECT_FALSE(held.expired());
    loop.runFor(0.2);
    EXPECT_EQ(delegate->selections.size(), 1u);
    EXPECT_TRUE(held.expired());
}

TEST_F(FeedCellTest, ThePressSpringsTheCardToNinetyFivePercentAndBack)
{
    auto cell = makeCell();
    const auto& card = cell->cellContainer();
    auto& engine = ui::AnimationEngine::shared();
    cell->touchesBegan({});
    // The spring is registered under the card and the key "scale"; the same pair finds it again
    // after the release.
    auto spring = engine.animationForKey(card.get(), "scale");
    ASSERT_TRUE(spring);
    EXPECT_EQ(spring->toValue(), ui::AnimationValue(gfx::Size { 0.95, 0.95 }));
    cell->touchesEnded({});
    // The running spring is only retargeted.
    EXPECT_EQ(engine.animationForKey(card.get(), "scale"), spring);
    EXPECT_EQ(spring->toValue(), ui::AnimationValue(gfx::Size { 1, 1 }));
    // Time enough for the spring to settle. It then leaves the engine, and the card's horizontal
    // scale is back at 1 within the tolerance.
    loop.runFor(3);
    EXPECT_FALSE(engine.animationForKey(card.get(), "scale"));
    EXPECT_NEAR(card->transform().a, 1, 1e-3);
}

TEST_F(FeedCellTest, TheModalReferencePointIsTheCardsCentreInTheFeedsSuperview)
{
    auto cell = makeCell();
    // With no feed container set there is nothing to measure against, and the point is zero.
    EXPECT_EQ(cell->getModalReferencePoint(), (gfx::Point { 0, 0 }));
    auto screen = std::make_shared<ui::View>(gfx::Rect { 0, 0, 375, 667 });
    auto feed = std::make_shared<ui::View>(gfx::Rect { 0, 100, 375, 567 });
    screen->addSubview(feed);
    feed->addSubview(cell);
    cell->setFrame({ 0, 50, 375, 186 });
    cell->layoutIfNeeded();
    // The point is given in the coordinates of this view's superview, so the feed's own offset of
    // 100 is added to the cell's 50. Across, the centre is 15 + 345 / 2 = 187.5.
    cell->setFeedContainer(feed);
    // Card: x 15-360, y 7-178 in the cell; the cell at y 150 in the screen.
    const auto point = cell->getModalReferencePoint();
    EXPECT_NEAR(point.x, 187.5, 0.001);
    EXPECT_NEAR(point.y, 150 + 7 + 171 / 2.0, 0.01);
}

} // namespace
