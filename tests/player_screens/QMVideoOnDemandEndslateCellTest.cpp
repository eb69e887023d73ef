/*
 * Drives the end slate row through countdown, taps, reload, reuse and release, and checks both
 * what it shows and what it reports. The fixture loads a row with three movies and gathers
 * delegate calls and measurement calls in one list, so a test can check their order across both
 * sources, or that nothing was reported. Tests move the countdown on with the manual run loop, and
 * look the first cell up again whenever they need it. A separate layout test builds its own rows
 * for phone and tablet and compares frames instead of events.
 */
#include "player_screens/QMVideoOnDemandEndslateCell.h"

#include "content/QMMovie.h"
#include "content/QMVideo.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/sdk/VideoMeasurementClient.h"
#include "player_screens/CRVNVideoOnDemandSlateFeaturedCell.h"
#include "tracking/CRVNNielsenTracker.h"

#include <gtest/gtest.h>

namespace {

// Writes the Nielsen calls and the choices into one list, so their order shows.
class RecordingDelegate : public QMVideoOnDemandEndslateCellDelegate {
public:
    explicit RecordingDelegate(std::vector<std::string>& events)
        : m_events(events)
    {
    }
    void willRequestHandleContent(QMEndslateChoice choice) override
    {
        m_events.push_back(std::string("choice:") + std::string(QMEndslateChoiceName(choice)));
    }
    void didRequestHandleContent(const std::shared_ptr<QMContent>& content) override
    {
        m_events.push_back("handle:" + content->name());
    }

private:
    // Borrowed, not owned: the list has to outlive this delegate. The fixture meets that by
    // declaring its list before the delegate.
    std::vector<std::string>& m_events;
};

// Puts the index in each name, so an event such as "handle:Movie 2" tells which position in the
// row was chosen.
std::vector<std::shared_ptr<QMContent>> items(int count)
{
    std::vector<std::shared_ptr<QMContent>> result;
    for (int i = 0; i < count; ++i) {
        auto movie = std::make_shared<QMMovie>();
        movie->setName("Movie " + std::to_string(i));
        result.push_back(movie);
    }
    return result;
}

class EndslateRowTest : public ::testing::Test {
protected:
    EndslateRowTest()
    {
        CRVNNielsenTracker::sharedDispatcher(); // its client is made before the calls are watched
        sdk::SdkCallRecorder::shared().clear();
        // Calls to other services are dropped here, so an empty list means no measurement call and
        // no delegate call, not that the recorder saw nothing at all.
        sdk::SdkCallRecorder::shared().setSink([this](const sdk::SdkCall& call) {
            if (call.service == sdk::VideoMeasurementClient::kService)
                events.push_back("nielsen:" + call.call);
        });
        row->setDataArray(items(3));
        // The title that a cancelled countdown is expected to bring back.
        row->updateTitleText("MORE OF MOVIES");
        row->setIsUserAuthenticated(false);
        row->reloadData();
        row->setDelegate(delegate);
        // Two passes, the row and then its strip, so that the cells exist before a test body asks
        // for them.
        row->layoutIfNeeded();
        row->collectionView()->layoutIfNeeded();
    }
    // The sink captures this fixture, while the recorder is shared and lives on. Without the
    // reset, a later call would write into a destroyed list.
    ~EndslateRowTest() override { sdk::SdkCallRecorder::shared().setSink({}); }

    // Looks the cell up on every call instead of keeping it, because a reload may put another cell
    // in its place. The result is null when there is no cell at item 0 or it has another type, so
    // tests assert on it before relying on it.
    std::shared_ptr<CRVNVideoOnDemandSlateFeaturedCell> firstItem() const
    {
        return std::dynamic_pointer_cast<CRVNVideoOnDemandSlateFeaturedCell>(
            row->collectionView()->cellForItemAtIndexPath(ui::IndexPath::indexPathForItem(0, 0)));
    }

    // The declaration order matters. The loop exists before the row and is destroyed after it, and
    // the list must be constructed before the delegate, whose initialiser takes a reference to it.
    fnd::testing::ManualRunLoop loop;
    std::vector<std::string> events;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>(events);
    std::shared_ptr<QMVideoOnDemandEndslateCell> row = QMVideoOnDemandEndslateCell::create({ 0, 0, 600, 176 });
};

TEST_F(EndslateRowTest, AFiveSecondCountdownCountsDownAndChoosesTheFirstItem)
{
    row->startCountdownTimer(5);
    EXPECT_EQ(row->titleLabel()->text(), "UP NEXT");
    EXPECT_FALSE(row->timerLabel()->isHidden());
    ASSERT_TRUE(firstItem());
    EXPECT_FALSE(firstItem()->circularProgressBar()->isHidden());
    // The first text is read before any time passes, then one after each of four seconds: "IN 5S"
    // at 0 s down to "IN 1S" at 4 s. The fifth second brings the choice, so no "IN 0S" is
    // expected.
    std::vector<std::string> texts { row->timerLabel()->text() };
    for (int second = 1; second < 5; ++second) {
        loop.runFor(1.0);
        texts.push_back(row->timerLabel()->text());
    }
    EXPECT_EQ(texts, (std::vector<std::string> { "IN 5S", "IN 4S", "IN 3S", "IN 2S", "IN 1S" }));
    EXPECT_TRUE(events.empty());
    loop.runFor(1.0);
    EXPECT_TRUE(row->timerLabel()->isHidden());
    EXPECT_FALSE(row->isCountingDown());
    EXPECT_EQ(row->titleLabel()->text(), "UP NEXT");
    // The delegate hears of the choice first, then the measurement session gets its end call, and
    // only then is the content handed over.
    EXPECT_EQ(events, (std::vector<std::string> { "choice:countdown", "nielsen:end", "handle:Movie 0" }));
    EXPECT_TRUE(firstItem()->circularProgressBar()->isHidden());
}

// The viewer scrolled the strip sideways earlier in the same player (its "more episodes" view):
// the countdown brings the strip back to the item it counts down to, ring and all.
TEST_F(EndslateRowTest, TheCountdownStartsWithTheStripAtTheItemItCountsDownTo)
{
    row->setDataArray(items(8));
    row->reloadData();
    row->collectionView()->layoutIfNeeded();
    const auto& strip = row->collectionView();
    // The furthest the strip can scroll: content width less visible width.
    strip->setContentOffset({ strip->contentSize().width - strip->bounds().width(), 0 });
    strip->layoutIfNeeded();
    // Guards the test itself: if eight items did not carry the strip beyond 600, the row's own
    // width, the expectations below could pass without any scrolling back.
    ASSERT_GT(strip->contentOffset().x, 600);

    // No layout pass follows this call, so starting the countdown must by itself both move the
    // strip and have the first cell in place for the lookup.
    row->startCountdownTimer(4);
    EXPECT_EQ(strip->contentOffset().x, 0);
    ASSERT_TRUE(firstItem());
    EXPECT_EQ(firstItem()->frame().x(), 0);
    EXPECT_FALSE(firstItem()->circularProgressBar()->isHidden());
}

TEST_F(EndslateRowTest, ATapChoosesItsItemWithoutAnEndEvent)
{
    // Item 2 rather than 0, so the result cannot be mistaken for the item a countdown chooses. The
    // missing "nielsen:end" is the difference from the countdown's list of events.
    row->collectionView()->userSelectItemAtIndexPath(ui::IndexPath::indexPathForItem(2, 0));
    EXPECT_EQ(events, (std::vector<std::string> { "choice:tap", "handle:Movie 2" }));
}

TEST_F(EndslateRowTest, StartAndCancelAreIgnoredWhenTheyDoNotApply)
{
    // Cancel on an idle row leaves the title alone.
    row->cancelCountdownTimer();
    EXPECT_EQ(row->titleLabel()->text(), "MORE OF MOVIES");

    // Start while counting keeps the first countdown.
    row->startCountdownTimer(5);
    loop.runFor(2.0);
    // Two of the first five seconds are gone, so "IN 3S" shows that the old countdown goes on; a
    // restart would read "IN 9S".
    row->startCountdownTimer(9);
    EXPECT_EQ(row->timerLabel()->text(), "IN 3S");

    // Start on an empty row does nothing.
    auto empty = QMVideoOnDemandEndslateCell::create({ 0, 0, 600, 176 });
    empty->updateTitleText("FEATURED");
    empty->startCountdownTimer(5);
    EXPECT_FALSE(empty->isCountingDown());
    EXPECT_EQ(empty->titleLabel()->text(), "FEATURED");
    EXPECT_TRUE(empty->timerLabel()->isHidden());
}

TEST_F(EndslateRowTest, CancelWhileCountingRestoresTheTitleAndStopsTheRing)
{
    row->startCountdownTimer(5);
    loop.runFor(2.0);
    row->cancelCountdownTimer();
    EXPECT_EQ(row->titleLabel()->text(), "MORE OF MOVIES");
    EXPECT_TRUE(row->timerLabel()->isHidden());
    EXPECT_FALSE(firstItem()->isCountingDown());
    EXPECT_TRUE(firstItem()->circularProgressBar()->isHidden());
    // Three seconds were left at the cancel. Running ten passes the old end well over, so a timer
    // still alive would have added its events by now.
    loop.runFor(10.0);
    EXPECT_TRUE(events.empty());
}

TEST_F(EndslateRowTest, AReloadWhileCountingHidesTheTextButStillChoosesItemZero)
{
    row->startCountdownTimer(5);
    loop.runFor(2.0);
    // Done with two of the five seconds gone. The label hides, but the countdown itself is not
    // part of what a reload resets.
    row->reloadData();
    row->collectionView()->layoutIfNeeded();
    EXPECT_TRUE(row->timerLabel()->isHidden());
    EXPECT_TRUE(row->isCountingDown());
    // The first item, made again, shows the ring at the current second.
    ASSERT_TRUE(firstItem());
    EXPECT_FALSE(firstItem()->circularProgressBar()->isHidden());
    // The cell's time counts seconds elapsed, not seconds left: after two of five seconds it is 2,
    // where the remaining time would be 3.
    EXPECT_EQ(firstItem()->time(), 2);
    // 2 s before the reload and 3 s here make the original five, so the choice arrives on the
    // first schedule and not on one restarted by the reload.
    loop.runFor(3.0);
    EXPECT_EQ(events, (std::vector<std::string> { "choice:countdown", "nielsen:end", "handle:Movie 0" }));
}

TEST_F(EndslateRowTest, WithoutADelegateTheLastTickChoosesNothing)
{
    // The list must stay empty of measurement calls too: with nobody to take the content, the last
    // tick sends no end call either, yet the row still leaves its counting state.
    row->setDelegate({});
    row->startCountdownTimer(2);
    loop.runFor(2.0);
    EXPECT_FALSE(row->isCountingDown());
    EXPECT_TRUE(row->timerLabel()->isHidden());
    EXPECT_TRUE(events.empty());
}

TEST_F(EndslateRowTest, ItemsAreSixteenNinthsOfTheStripHeightAndReuseResetsTheRow)
{
    // Sets the strip's height by hand to get round numbers: 90 * 16 / 9 = 160. The size method is
    // then asked directly, without a layout pass.
    row->collectionView()->setFrame({ 0, 0, 600, 90 });
    const auto size = row->collectionViewSizeForItemAtIndexPath(*row->collectionView(), ui::IndexPath::indexPathForItem(0, 0));
    ASSERT_TRUE(size);
    EXPECT_DOUBLE_EQ(size->width, 160);
    EXPECT_DOUBLE_EQ(size->height, 90);

    row->startCountdownTimer(5);
    // Unlike a cancel, which restores the earlier title, reuse leaves the title empty, ready for
    // the next content. The countdown must end here as well, or the old row's choice would fire
    // for whatever the reused row shows next.
    row->prepareForReuse();
    EXPECT_FALSE(row->isCountingDown());
    EXPECT_TRUE(row->timerLabel()->isHidden());
    EXPECT_EQ(row->titleLabel()->text(), "");
    loop.runFor(10.0);
    EXPECT_TRUE(events.empty());
}

TEST_F(EndslateRowTest, AReleasedRowStopsItsCountdown)
{
    row->startCountdownTimer(3);
    // Drops the fixture's reference in mid-countdown. A timer that kept the row alive would reach
    // its end after 3 s, well within the ten that follow, and report a choice.
    row.reset();
    loop.runFor(10.0);
    EXPECT_TRUE(events.empty());
}

// The first item of a counting row as the slate lays it out (a row 176 high across the screen, less
// the slate's 15 pt margin): the ring and the play icon over it leave the item's name and its season
// and episode readable, on both devices and for long names; on an item tall enough they stay centred.
TEST(EndslateRowLayoutTest, TheCountdownRingAndThePlayIconLeaveTheFirstItemsTextsClear)
{
    fnd::testing::ManualRunLoop loop;
    // The widths are 667 - 15 = 652 and 1024 - 15 = 1009. The first four cases use the slate's
    // height of 176 with a shorter and a longer name on each device; the last one, 300 high, has
    // room for a centred ring.
    const struct {
        const char* device;
        fnd::UserInterfaceIdiom idiom;
        double width, height;
        const char* name;
        bool centred;
    } cases[] = {
        { "phone", fnd::UserInterfaceIdiom::Phone, 652, 176, "Marsh and Mill", false },
        { "phone", fnd::UserInterfaceIdiom::Phone, 652, 176, "The Inn at Gull Point", false },
        { "tablet", fnd::UserInterfaceIdiom::Pad, 1009, 176, "Marsh and Mill", false },
        { "tablet", fnd::UserInterfaceIdiom::Pad, 1009, 176, "Brine at the Harbour", false },
        { "tablet", fnd::UserInterfaceIdiom::Pad, 1009, 300, "Brine at the Harbour", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + std::to_string(static_cast<int>(c.height)) + " " + c.name);
        // Set before the video and row are made, so each case is built entirely under its own
        // device.
        fnd::Device::currentDevice().setUserInterfaceIdiom(c.idiom);
        auto video = std::make_shared<QMVideo>();
        video->setName(c.name);
        video->setPartner_api_id("QZVT3001");
        video->setAccessLevel("0");
        video->setTvRating("TV-G");
        video->setSeason_num(1);
        video->setNum(1);
        video->setType_for_feed("Episode");
        auto row = QMVideoOnDemandEndslateCell::create({ 0, 0, c.width, c.height });
        row->setDataArray({ video });
        row->updateTitleText("MORE OF THE SALT ROAD");
        row->reloadData();
        row->layoutIfNeeded();
        row->collectionView()->layoutIfNeeded();
        row->startCountdownTimer(5);
        auto item = std::dynamic_pointer_cast<CRVNVideoOnDemandSlateFeaturedCell>(
            row->collectionView()->cellForItemAtIndexPath(ui::IndexPath::indexPathForItem(0, 0)));
        ASSERT_TRUE(item);
        // The ring appears with the countdown, after the earlier passes, so the item is laid out
        // once more before its frames are read.
        item->layoutIfNeeded();
        ASSERT_FALSE(item->circularProgressBar()->isHidden());

        const auto ring = item->circularProgressBar()->frame();
        const auto icon = item->playImageView()->frame();
        const auto bounds = item->contentView()->bounds();
        EXPECT_GT(icon.size.height, 0);
        // Centres within the rounding of frames to whole pixels.
        EXPECT_NEAR(ring.midX(), bounds.midX(), 1);
        EXPECT_NEAR(icon.midX(), ring.midX(), 1);
        EXPECT_NEAR(icon.midY(), ring.midY(), 1);
        // Moving the ring up to clear the texts must not push it out over the item's top edge.
        EXPECT_GE(ring.minY(), 0);
        for (const auto& label : { item->collectionLabel(), item->titleLabel() }) {
            SCOPED_TRACE(label->text());
            // An empty label could clear the ring merely by taking up no room, so the overlap
            // checks count only when there is text.
            EXPECT_FALSE(label->text().empty());
            EXPECT_FALSE(ring.intersects(label->frame()));
            EXPECT_FALSE(icon.intersects(label->frame()));
        }
        // For the lower rows the vertical position is left open: there the ring only has to stay
        // inside the top edge and off the texts.
        if (c.centred)
            EXPECT_NEAR(ring.midY(), bounds.midY(), 1);
        row->cancelCountdownTimer();
    }
    // The device object is shared, so the last case's tablet idiom would otherwise carry over into
    // later tests.
    fnd::Device::currentDevice().reset();
}

} // namespace
