// The sign-in row: what its message says signing in unlocks, its two looks, and its tap.
#include "feed/QMFeedItemSignInTableViewCell.h"

#include "content/QMCollection.h"
#include "content/QMMovie.h"
#include "content/QMShow.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TestDriver.h"

#include <gtest/gtest.h>


namespace {

using json = nlohmann::json;

// Builds a show with a single season numbered 1. The first `locked` episodes get access level "1"
// and the rest "0", so showWithEpisodes(3, 10) locks e0 to e2 and leaves e3 to e9 open.
std::shared_ptr<QMShow> showWithEpisodes(int locked, int total)
{
    json episodes = json::array();
    for (int i = 0; i < total; ++i)
        episodes.push_back({ { "id", fnd::format("e%d", i) }, { "accesslevel", i < locked ? "1" : "0" } });
    return std::make_shared<QMShow>(json { { "id", "s1" }, { "seasons", json::array({ { { "num", 1 }, { "episodes", episodes } } }) } });
}

// Answers for the button tap alone and keeps the index path of each one, so a test can check both
// how many taps came through and for which row.
class TapRecorder : public CRVNFeedTableViewCellDelegate {
public:
    bool answers(Operation operation) const override { return operation == Operation::CellButtonWasTappedAtIndexPath; }
    void cellButtonWasTappedAtIndexPath(const ui::IndexPath& indexPath) override { taps.push_back(indexPath); }
    std::vector<ui::IndexPath> taps;
};

TEST(SignInRowTest, TheMessageSaysWhatSigningInUnlocks)
{
    auto moviesCollection = std::make_shared<QMCollection>();
    moviesCollection->setIs_movies_collection(true);
    // The number in the message is the count of locked episodes, and "ALL" is used when that count
    // equals the total: 3 of 10 gives "3 MORE EPISODES", 4 of 4 gives "ALL 4 EPISODES", and 1 of 1
    // drops the number. An empty show matches too, 0 of 0, and reads "ALL 0 EPISODES", while 0 of
    // 6 falls through to the general line for shows.
    const std::pair<std::shared_ptr<QMContent>, const char*> cases[] = {
        { showWithEpisodes(3, 10), "TO UNLOCK 3 MORE EPISODES" },
        { showWithEpisodes(1, 5), "TO UNLOCK 1 MORE EPISODE" },
        { showWithEpisodes(1, 1), "TO UNLOCK ALL EPISODES" },
        { showWithEpisodes(4, 4), "TO UNLOCK ALL 4 EPISODES" },
        { showWithEpisodes(0, 0), "TO UNLOCK ALL 0 EPISODES" },
        { showWithEpisodes(0, 6), "TO UNLOCK MORE SHOWS" },
        { std::make_shared<QMMovie>(), "TO UNLOCK MORE MOVIES" },
        { moviesCollection, "TO UNLOCK MORE MOVIES" },
        { std::make_shared<QMCollection>(), "TO UNLOCK MORE CONTENT" },
        { nullptr, "TO UNLOCK MORE CONTENT" },
    };
    fnd::testing::ManualRunLoop loop;
    ui::TestDriver driver;
    for (const auto& [content, message] : cases) {
        SCOPED_TRACE(message);
        // A new cell for each case, so no message can be left over from the case before.
        auto cell = std::make_shared<QMFeedItemSignInTableViewCell>(ui::TableViewCellStyle::Default, "kSignInCell");
        cell->loadContentWithContent(content);
        EXPECT_EQ(cell->signInMessage()->text(), message);
        EXPECT_EQ(cell->signInLabel()->text(), "SIGN IN");
    }
}

TEST(SignInRowTest, TheBorderlessRowIsLowerAndStillReportsItsTaps)
{
    fnd::testing::ManualRunLoop loop;
    ui::TestDriver driver;
    auto delegate = std::make_shared<TapRecorder>();
    auto cell = std::make_shared<QMFeedItemSignInTableViewCell>(ui::TableViewCellStyle::Default, "kSignInCell");
    cell->setDelegate(delegate);
    cell->setIndexPath({ 0, 0 });
    cell->loadContentWithContent(showWithEpisodes(1, 2));

    // The argument says whether to hide, so false gives the bordered look. Both looks are set on
    // the same cell, which shows that the switch replaces the earlier height and border width.
    cell->shouldHideBorder(false);
    EXPECT_EQ(cell->cardHeightConstraint()->constant(), 35);
    EXPECT_EQ(cell->border()->layer().borderWidth(), 2);
    cell->shouldHideBorder(true);
    EXPECT_EQ(cell->cardHeightConstraint()->constant(), 20);
    EXPECT_EQ(cell->border()->layer().borderWidth(), 0);

    // The tap comes while the border is hidden, and the delegate gets the index path set on the
    // cell above.
    cell->didSelectFeed();
    EXPECT_EQ(delegate->taps, (std::vector<ui::IndexPath> { ui::IndexPath::indexPathForRow(0, 0) }));
}

} // namespace
