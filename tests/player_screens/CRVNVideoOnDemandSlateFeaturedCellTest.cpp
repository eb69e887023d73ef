/*
 * Checks the featured video cell through its public surface: what filling it shows, where its
 * progress bar gets its value, when its picture is requested, how its countdown ring moves and
 * where its subviews sit. The fixture builds a new 160 by 90 cell for each test, together with a
 * run loop that the tests advance by hand. Resume records and the log sink are shared by the
 * process, so they are cleared after each test. Frames are read after layoutIfNeeded, because
 * filling a cell does not by itself place its views.
 */
#include "player_screens/CRVNVideoOnDemandSlateFeaturedCell.h"

#include "content/CRVNVideoOnDemandResumeData.h"
#include "content/CRVNVideoOnDemandResumeDataManager.h"
#include "content/QMCollection.h"
#include "content/QMEpisode.h"
#include "content/QMMovie.h"
#include "content/QMPromo.h"
#include "content/QMShow.h"
#include "content/QMVisualAsset.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/graphics/Image.h"
#include "support/TestHttpServer.h"
#include "util/ImageView+CRVNDownloadManager.h"

#include <gtest/gtest.h>

namespace {

// Builds the name from the id, so "p1" becomes "Video p1". Empty strings and zeros are set as they
// are: a season of 0 is how a test asks for a video without an episode title.
std::shared_ptr<QMVideo> makeVideo(const std::string& id, const std::string& access, const std::string& rating,
    int64_t season, int64_t number, const std::string& feedType)
{
    auto video = std::make_shared<QMVideo>();
    video->setName("Video " + id);
    video->setPartner_api_id(id);
    video->setAccessLevel(access);
    video->setTvRating(rating);
    video->setSeason_num(season);
    video->setNum(number);
    video->setType_for_feed(feedType);
    return video;
}

class SlateFeaturedCellTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The watch-progress test writes these ids to the shared store; left behind, they would
        // give a later cell progress for the same ids.
        for (const char* id : { "v-half", "v-done", "v-zero" })
            CRVNVideoOnDemandResumeDataManager::sharedManager().removeVideoResumeforVideoId(id);
        // The thumbnail test installs a sink that refers to a vector local to that test, so the
        // sink must not stay installed.
        fnd::setLogSink({});
    }

    // Declared before the cell, so it is built first and destroyed after it.
    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<CRVNVideoOnDemandSlateFeaturedCell> cell = CRVNVideoOnDemandSlateFeaturedCell::create({ 0, 0, 160, 90 });
};

// A show or collection with a promoted video takes its lock, rating and play icon from that video.
// Without one it falls back to its own access level, with no rating and no play icon.
TEST_F(SlateFeaturedCellTest, ContentKindsDecideLockRatingTitleAndPlayIcon)
{
    struct Case {
        std::string name;
        std::shared_ptr<QMContent> content;
        bool locked;
        std::string rating;
        std::string title; // "" : the title label keeps its text
        bool playIcon;
    };
    auto showWithPromo = std::make_shared<QMShow>();
    showWithPromo->setName("Harbour Lights");
    // The show itself is open with "0" while its promoted video is locked with "1", so the
    // expected lock can come from the video alone.
    showWithPromo->setAccessLevel("0");
    showWithPromo->setPromoted_video(makeVideo("p1", "1", "TV-14", 2, 5, "Episode"));
    auto showAlone = std::make_shared<QMShow>();
    showAlone->setName("Harbour Lights");
    showAlone->setAccessLevel("1");
    auto collectionWithPromo = std::make_shared<QMCollection>();
    collectionWithPromo->setName("Summer Nights");
    collectionWithPromo->setPromoted_video(makeVideo("p2", "0", "TV-PG", 0, 0, "Movie"));
    auto collectionAlone = std::make_shared<QMCollection>();
    collectionAlone->setName("Summer Nights");
    collectionAlone->setAccessLevel("0");
    auto movie = std::make_shared<QMMovie>();
    movie->setName("Sea Fever");
    // The word "true" has to count as locked just as "1" does.
    movie->setAccessLevel("true");
    movie->setTvRating("TV-MA");
    // Season 3 and number 7 give "S3 E7" even with no feed type, while the next video, with season
    // 0 and number 7, gives no title.
    auto videoNoFeedType = makeVideo("v1", "0", "TV-G", 3, 7, "");
    auto videoNoSeason = makeVideo("v2", "0", "TV-G", 0, 7, "");
    auto episode = std::make_shared<QMEpisode>();
    episode->setName("An Episode");
    // The access level, rating and numbers sit on the inner video, so the expected "S4 E12" and
    // "TV-14" show that the cell reads through the episode.
    episode->setVideo(makeVideo("e1", "1", "TV-14", 4, 12, "Clip"));
    auto promo = std::make_shared<QMPromo>();
    promo->setName("A Promo");

    for (const auto& c : { Case { "show+promo", showWithPromo, true, "TV-14", "S2 E5", true },
             Case { "show", showAlone, true, "", "", false },
             Case { "collection+promo", collectionWithPromo, false, "TV-PG", "", true },
             Case { "collection", collectionAlone, false, "", "", false },
             Case { "movie", movie, true, "TV-MA", "", true },
             Case { "video without feed type", videoNoFeedType, false, "TV-G", "S3 E7", true },
             Case { "video without season", videoNoSeason, false, "TV-G", "", true },
             Case { "episode", episode, true, "TV-14", "S4 E12", true },
             Case { "other", promo, true, "", "", true } }) {
        SCOPED_TRACE(c.name);
        auto item = CRVNVideoOnDemandSlateFeaturedCell::create({ 0, 0, 160, 90 });
        // A known text beforehand tells a label left alone from one that was cleared.
        item->titleLabel()->setText("before");
        item->updateContentWithContent(c.content, std::nullopt, false);
        EXPECT_EQ(item->lockView()->locked(), c.locked);
        EXPECT_FALSE(item->lockView()->isHidden());
        EXPECT_EQ(item->parentalRatingLabel()->text(), c.rating);
        EXPECT_EQ(item->titleLabel()->text(), c.title.empty() ? "before" : c.title);
        EXPECT_EQ(item->playImageView()->isHidden(), !c.playIcon);
    }
}

// Refills one cell several times, so the checks also cover replacing the state of the fill before.
// Without a collection title the label shows the content's name, and either text is put in
// capitals.
TEST_F(SlateFeaturedCellTest, CollectionLabelAndLockBadgeFollowTitleAndSignIn)
{
    auto movie = std::make_shared<QMMovie>();
    movie->setName("Sea Fever");
    movie->setAccessLevel("1");
    cell->updateContentWithContent(movie, std::nullopt, false);
    EXPECT_EQ(cell->collectionLabel()->text(), "SEA FEVER");
    EXPECT_EQ(cell->lockView()->textLabel()->text(), "SIGN IN");
    cell->updateContentWithContent(movie, std::string("More of movies"), true);
    EXPECT_EQ(cell->collectionLabel()->text(), "MORE OF MOVIES");
    EXPECT_TRUE(cell->lockView()->isHidden());
    movie->setAccessLevel("0");
    cell->updateContentWithContent(movie, std::nullopt, false);
    EXPECT_FALSE(cell->lockView()->isHidden());
    EXPECT_EQ(cell->lockView()->textLabel()->text(), "UNLOCKED");
    EXPECT_EQ(cell->lockView()->style(), CRVNLockViewStyleWhite);

    // Nothing for no content.
    cell->updateContentWithContent(nullptr, std::nullopt, true);
    EXPECT_FALSE(cell->lockView()->isHidden());
}

TEST_F(SlateFeaturedCellTest, WatchProgressComesFromTheResumeStore)
{
    auto& store = CRVNVideoOnDemandResumeDataManager::sharedManager();
    store.updateVideoOnDemandResumeData(std::make_shared<CRVNVideoOnDemandResumeData>("v-half", 600, 1200));
    // Position 100 of 1200 would be a bar of about 0.08; being marked as finished is what makes it
    // 1.
    auto done = std::make_shared<CRVNVideoOnDemandResumeData>("v-done", 100, 1200);
    store.finishedWatchingResumeData(done);
    // A total of 0 would make the fraction a division by zero, so this record has to be passed
    // over.
    store.updateVideoOnDemandResumeData(std::make_shared<CRVNVideoOnDemandResumeData>("v-zero", 300, 0));
    const auto accent = gfx::Color::rgb255(0, 171, 142);

    // The finished video goes first, so the accent colour checked after it shows that the tint is
    // set back and not just left at its default.
    cell->updateVideoProgress(*makeVideo("v-done", "0", "", 0, 0, ""));
    EXPECT_FLOAT_EQ(cell->progressView()->progress(), 1);
    EXPECT_EQ(cell->progressView()->progressTintColor(), gfx::Color::rgb255(18, 151, 229));

    cell->updateVideoProgress(*makeVideo("v-half", "0", "", 0, 0, ""));
    EXPECT_FLOAT_EQ(cell->progressView()->progress(), 0.5);
    EXPECT_EQ(cell->progressView()->progressTintColor(), accent);

    // No total time, and no record at all: the bar keeps what it shows.
    cell->updateVideoProgress(*makeVideo("v-zero", "0", "", 0, 0, ""));
    EXPECT_FLOAT_EQ(cell->progressView()->progress(), 0.5);
    cell->updateVideoProgress(*makeVideo("v-unknown", "0", "", 0, 0, ""));
    EXPECT_FLOAT_EQ(cell->progressView()->progress(), 0.5);

    // An episode reads its video's id; other kinds, and a missing id, show nothing watched.
    auto episode = std::make_shared<QMEpisode>();
    // Fills the bar to 1 again, so the drop to 0 for the show below is a real change.
    episode->setVideo(makeVideo("v-done", "0", "", 0, 0, ""));
    cell->updateVideoProgress(*episode);
    EXPECT_FLOAT_EQ(cell->progressView()->progress(), 1);
    cell->updateVideoProgress(QMShow());
    EXPECT_FLOAT_EQ(cell->progressView()->progress(), 0);
    EXPECT_EQ(cell->progressView()->progressTintColor(), accent);
}

TEST_F(SlateFeaturedCellTest, AMissingThumbnailIsLoggedAndClearsTheImage)
{
    std::vector<std::string> lines;
    fnd::setLogSink([&](std::string_view line) { lines.emplace_back(line); });
    // An image is put in first; otherwise a null image afterwards would not show that it was
    // cleared.
    cell->thumbnailImageView()->setImage(gfx::Image::imageNamed("Episode-PlayButton"));
    auto show = std::make_shared<QMShow>();
    show->setName("Harbour Lights");
    cell->loadAssetForContent(*show);
    EXPECT_EQ(cell->thumbnailImageView()->image(), nullptr);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("No thumbnail for: Harbour Lights"), std::string::npos);
}

// The item is filled before the row lays it out: its picture is asked for once, when the layout
// gives the thumbnail its size, and not again when the row fills it again (a reload).
TEST_F(SlateFeaturedCellTest, ThePictureIsAskedForOnceAtTheSizeItIsDrawn)
{
    qmtest::TestHttpServer pictures;
    // A 404 reply is enough, because the test counts requests and compares their addresses but
    // needs no picture.
    pictures.setFallback([](const qmtest::TestHttpRequest&) { return qmtest::TestHttpReply::json(nlohmann::json::object(), 404); });
    auto video = makeVideo("v-picture", "0", "", 1, 2, "Episode");
    const std::string path = "/slate/" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".jpg";
    video->setThumbnail(std::make_shared<QMVisualAsset>(nlohmann::json { { "v1x", pictures.url(path) } }));

    // A row fills the item it dequeues before giving it its place.
    auto cell = CRVNVideoOnDemandSlateFeaturedCell::create();
    cell->updateContentWithContent(video, std::nullopt, true);
    EXPECT_FALSE(crvn_image_view::downloadURL(*cell->thumbnailImageView())) << "asked for before the layout";
    cell->setFrame({ 0, 0, 160, 90 });
    cell->layoutIfNeeded();
    cell->updateContentWithContent(video, std::nullopt, true);
    cell->layoutIfNeeded();
    ASSERT_TRUE(loop.runUntil([&] { return pictures.requestCount() >= 1; }, std::chrono::seconds(10)));
    // One more second gives a second, unwanted request time to arrive before the count is taken.
    loop.runFor(1);

    const auto drawn = video->thumbnail()->assetURLForContainerSize(cell->thumbnailImageView()->frame().size);
    ASSERT_TRUE(drawn);
    EXPECT_GT(cell->thumbnailImageView()->frame().size.width, 0);
    const auto requests = pictures.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(pictures.url(requests[0].target), drawn->absoluteString());
}

// Follows a five-second countdown: presentedValue is the time that has passed, while value is the
// point the ring is heading for, one second further on. At the start they are 0 and 1, after half
// a second presentedValue is 0.5, and after 4 seconds value reaches the maximum of 5.
TEST_F(SlateFeaturedCellTest, TheRingRunsOneSecondAheadAndHidesAtTheEnd)
{
    const auto& ring = cell->circularProgressBar();
    EXPECT_TRUE(ring->isHidden());
    cell->beginTimerWithMaxTime(5, 0);
    EXPECT_FALSE(ring->isHidden());
    EXPECT_DOUBLE_EQ(ring->maximumValue(), 5);
    EXPECT_DOUBLE_EQ(ring->presentedValue(), 0);
    EXPECT_DOUBLE_EQ(ring->value(), 1);
    loop.runFor(0.5);
    EXPECT_DOUBLE_EQ(ring->presentedValue(), 0.5);
    loop.runFor(0.5);
    EXPECT_DOUBLE_EQ(ring->value(), 2);
    loop.runFor(3.0);
    EXPECT_DOUBLE_EQ(ring->value(), 5); // full at the last second
    EXPECT_FALSE(ring->isHidden());
    loop.runFor(1.0);
    EXPECT_TRUE(ring->isHidden());
    EXPECT_FALSE(cell->isCountingDown());

    // A restart at the current second, then a cancel.
    cell->beginTimerWithMaxTime(5, 3);
    EXPECT_DOUBLE_EQ(ring->presentedValue(), 3);
    EXPECT_DOUBLE_EQ(ring->value(), 4);
    cell->cancelCountdownTimer();
    EXPECT_TRUE(ring->isHidden());
    EXPECT_FALSE(cell->isCountingDown());
}

TEST_F(SlateFeaturedCellTest, ReuseResetsTheItemAndAReleasedItemStopsItsTimer)
{
    cell->titleLabel()->setText("S1 E1");
    cell->progressView()->setProgress(0.7f);
    cell->beginTimerWithMaxTime(5, 0);
    cell->prepareForReuse();
    EXPECT_EQ(cell->titleLabel()->text(), "");
    EXPECT_FLOAT_EQ(cell->progressView()->progress(), 0);
    EXPECT_TRUE(cell->circularProgressBar()->isHidden());
    EXPECT_EQ(cell->time(), 0);
    EXPECT_EQ(cell->countdownMax(), 0);

    cell->beginTimerWithMaxTime(5, 0);
    // Drops the fixture's pointer in mid-countdown; the 10 seconds that follow are twice the
    // countdown's length, enough for a leftover timer to fire.
    cell.reset();
    loop.runFor(10.0); // nothing left to fire on a released item
}

TEST_F(SlateFeaturedCellTest, SubviewsStackInOrderWithTheRingCentred)
{
    cell->layoutIfNeeded();
    // Later subviews are drawn over earlier ones, so the thumbnail must come first and the play
    // icon last.
    const auto& views = cell->contentView()->subviews();
    ASSERT_EQ(views.size(), 8u);
    EXPECT_EQ(views[0], cell->thumbnailImageView());
    EXPECT_EQ(views[1], cell->collectionLabel());
    EXPECT_EQ(views[4], cell->lockView());
    EXPECT_EQ(views[5], cell->progressView());
    EXPECT_EQ(views[6], cell->circularProgressBar());
    EXPECT_EQ(views[7], cell->playImageView());
    EXPECT_EQ(cell->playImageView()->image()->name(), "Episode-PlayButton");

    const auto ring = cell->circularProgressBar()->frame();
    EXPECT_DOUBLE_EQ(ring.size.width, 55);
    // 27.5 is half of the ring's 55 points, so these lines compare its centre with the cell's
    // centre at 80, 45.
    EXPECT_DOUBLE_EQ(ring.origin.x + 27.5, 80);
    EXPECT_DOUBLE_EQ(ring.origin.y + 27.5, 45);
    // The bar is inset 7.5 points at the sides and the bottom: 160 - 15 = 145 wide, with its lower
    // edge at 82.5 and its top at 80.
    const auto bar = cell->progressView()->frame();
    EXPECT_DOUBLE_EQ(bar.origin.x, 7.5);
    EXPECT_DOUBLE_EQ(bar.size.width, 145);
    EXPECT_DOUBLE_EQ(bar.size.height, 2.5);
    EXPECT_DOUBLE_EQ(bar.origin.y + bar.size.height, 90 - 7.5);
    // The labels are stacked upwards from the bar: the rating ends 4 points above it, at 76, and
    // the title ends 3.5 points above the rating's top.
    const auto rating = cell->parentalRatingLabel()->frame();
    EXPECT_DOUBLE_EQ(rating.origin.x, 12);
    EXPECT_DOUBLE_EQ(rating.origin.y + rating.size.height, bar.origin.y - 4);
    const auto title = cell->titleLabel()->frame();
    EXPECT_DOUBLE_EQ(title.origin.y + title.size.height, rating.origin.y - 3.5);
    const auto badge = cell->lockView()->frame();
    EXPECT_DOUBLE_EQ(badge.origin.x, rating.origin.x + rating.size.width + 9);

    // Content set after the first layout: the labels and the badge take the room their words need.
    auto episode = makeVideo("v-free", "0", "TV-PG", 2, 2, "Episode");
    cell->updateContentWithContent(episode, std::string("Up next"), false);
    cell->layoutIfNeeded();
    for (const auto& label : { cell->collectionLabel(), cell->titleLabel(), cell->lockView()->textLabel() }) {
        SCOPED_TRACE(label->text());
        EXPECT_GT(label->frame().size.width, 0);
        EXPECT_DOUBLE_EQ(label->frame().size.width, label->intrinsicContentSize().width);
    }
    const auto words = cell->lockView()->textLabel()->frame();
    EXPECT_DOUBLE_EQ(cell->lockView()->frame().size.width, words.origin.x + words.size.width);
}

} // namespace
