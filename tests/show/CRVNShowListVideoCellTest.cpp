// The rows of the show page's list tab and of the browse lists, and the season header: the
// extra-info line, badge and its gap, play glyph and resume bar for each kind of item, the sign-in
// state, the titles, the thumbnail's asset, the row's layout, reuse, and the header on both devices.
#include "show/CRVNEpisodeVideoCell.h"
#include "show/CRVNSagaMovieVideoCell.h"
#include "show/CRVNShowEpisodeSection.h"

#include "content/CRVNVideoOnDemandResumeData.h"
#include "content/CRVNVideoOnDemandResumeDataManager.h"
#include "content/QMCollection.h"
#include "content/QMEpisode.h"
#include "content/QMMovie.h"
#include "content/QMShow.h"
#include "content/QMVideo.h"
#include "content/QMVisualAsset.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AnimationEngine.h"
#include "support/TestHttpServer.h"
#include "util/CRVNLabelAdditions.h"
#include "util/ImageCacheTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using json = nlohmann::json;

// One set of fields serves videos, movies and the video inside an episode. An empty date or rating
// stays in the JSON as an empty string, so those cases test empty values and not absent keys. The
// identifier matches the one the fixture clears and the resume tests store, and the default access
// level "1" makes the item locked.
json videoJson(std::string airDate, std::string rating, std::string access = "1")
{
    return { { "name", "The Keeper's Ledger" }, { "partner_api_id", "QM1001" }, { "num", 3 }, { "airdate", std::move(airDate) },
        { "tvrating", std::move(rating) }, { "accesslevel", std::move(access) } };
}

// The date, rating, access level and number are set on the inner video alone, so a row given an
// episode has to reach through to its video for them. The name is the same on both, so the title
// does not show which of them was read.
std::shared_ptr<QMEpisode> episodeOf(json video)
{
    auto episode = std::make_shared<QMEpisode>();
    episode->setName("The Keeper's Ledger");
    episode->setVideo(std::make_shared<QMVideo>(video));
    return episode;
}

class ShowListRowTest : public ::testing::Test {
protected:
    // The resume store sits on a named defaults suite that the tests share, so a record left
    // behind would fill the bar of a later test. It is removed both before and after, which also
    // covers a run that stopped halfway.
    void SetUp() override
    {
        ui::AnimationEngine::shared().reset();
        store.removeVideoResumeforVideoId("QM1001");
    }
    void TearDown() override
    {
        store.removeVideoResumeforVideoId("QM1001");
        ui::AnimationEngine::shared().reset();
    }

    // Builds a row in the order a list would: store, item, sign-in state, then size and layout.
    // Each test can read texts, alphas and frames from the result at once.
    template<typename Row>
    std::shared_ptr<Row> row(const std::shared_ptr<QMContent>& content, bool signedIn)
    {
        auto cell = Row::create(ui::TableViewCellStyle::Default, "row");
        // The store comes before the item, because filling in the item is what reads the resume
        // record and sets the bar. The row gets a plain pointer; the fixture's store outlives the
        // rows, which are local to the test bodies.
        cell->setResumeDataManager(&store);
        cell->setContentWithContent(content);
        // Called after the item is set, since the badge depends on both the item's lock and the
        // viewer's sign-in state.
        cell->updateLockViewForUserAuthenticated(signedIn);
        // 91 points is the taller height used by the browse lists, so the thumbnail is not exactly
        // 16:9 here.
        cell->setFrame({ 0, 0, 375, 91 });
        cell->layoutIfNeeded();
        return cell;
    }

    fnd::testing::ManualRunLoop loop;
    CRVNVideoOnDemandResumeDataManager store { fnd::UserDefaults::suiteNamed("cvrnvideoondemanddata") };
};

TEST_F(ShowListRowTest, TheExtraInfoLineBadgeGlyphAndBarFollowTheItem)
{
    auto collection = std::make_shared<QMCollection>(json { { "name", "Weekend Picks" }, { "accesslevel", "1" } });
    struct Case {
        const char* name;
        std::shared_ptr<QMContent> content;
        std::string extraInfo;
        double gap;
        bool badge;
        bool glyph;
    };
    // Where the week holding 1 January counts as week one, 28 December 2026 already belongs to
    // 2027, so a week-based year would print 12/28/27. Noon at -0500 is 17:00 UTC, which keeps the
    // same calendar day across the Americas and Europe. The gap is 18 when the line has text and 0
    // when it is empty, including when the date cannot be parsed.
    const Case cases[] = {
        // The last days of December keep their own year: "yy", not the week-based "YY".
        { "episode aired 2026-12-28, locked", episodeOf(videoJson("2026-12-28T12:00:00.000-0500", "TV-14")), "12/28/26 | TV-14", 18, true, true },
        { "video, rating only", std::make_shared<QMVideo>(videoJson("", "TV-14")), "TV-14", 18, true, true },
        { "video, date only", std::make_shared<QMVideo>(videoJson("2026-09-03T12:00:00.000-0500", "")), "09/03/26", 18, true, true },
        { "video, date that does not parse", std::make_shared<QMVideo>(videoJson("next week", "")), "", 0, true, true },
        { "movie, neither, free", std::make_shared<QMMovie>(videoJson("", "", "0")), "", 0, false, true },
        { "locked show", std::make_shared<QMShow>(json { { "name", "Lantern Bay" }, { "accesslevel", "1" } }), "", 0, true, false },
        { "locked collection", collection, "", 0, true, false },
        { "nothing", nullptr, "", 0, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The viewer is signed out in every case, so the badge depends on the item alone.
        auto cell = row<CRVNSagaMovieVideoCell>(c.content, /*signedIn=*/false);
        EXPECT_EQ(cell->extraInfo()->text(), c.extraInfo);
        EXPECT_EQ(cell->lockViewLeftConstraint()->constant(), c.gap);
        EXPECT_EQ(cell->locked(), c.badge);
        EXPECT_EQ(cell->lockView()->alpha(), c.badge ? 1 : 0);
        // The text follows the state even when the badge is transparent, so a free item carries
        // "UNLOCKED" unseen.
        EXPECT_EQ(cell->lockView()->textLabel()->text(), c.badge ? "SIGN IN" : "UNLOCKED");
        // Shows and collections have no glyph, while a row without an item keeps it.
        EXPECT_EQ(cell->playImageView()->isHidden(), !c.glyph);
        // Never started, or no video at all: an empty green bar.
        EXPECT_EQ(cell->progressView()->progress(), 0);
        EXPECT_EQ(cell->progressView()->progressTintColor(), CRVNShowListVideoCell::resumeTintColor());
        // The badge sits after the line, or at its start when the line is empty.
        EXPECT_DOUBLE_EQ(cell->lockView()->frame().x(), cell->extraInfo()->frame().maxX() + c.gap);
        EXPECT_DOUBLE_EQ(cell->lockView()->frame().midY(), cell->extraInfo()->frame().midY() - 1.5);
    }
}

TEST_F(ShowListRowTest, TheBadgeShowsOnlyForALockedItemWhileTheViewerIsSignedOut)
{
    auto locked = episodeOf(videoJson("", "TV-14", "1"));
    auto free = episodeOf(videoJson("", "TV-14", "0"));
    // The four combinations of lock and sign-in follow; a single one of them gives a visible
    // badge.
    EXPECT_EQ(row<CRVNEpisodeVideoCell>(locked, /*signedIn=*/false)->lockView()->alpha(), 1);
    EXPECT_EQ(row<CRVNEpisodeVideoCell>(locked, /*signedIn=*/true)->lockView()->alpha(), 0);
    EXPECT_EQ(row<CRVNEpisodeVideoCell>(free, /*signedIn=*/false)->lockView()->alpha(), 0);
    EXPECT_EQ(row<CRVNEpisodeVideoCell>(free, /*signedIn=*/true)->lockView()->alpha(), 0);

    // A row moving from a locked item to a free one hides the badge the viewer saw.
    auto cell = row<CRVNEpisodeVideoCell>(locked, /*signedIn=*/false);
    // Reuse by itself leaves the badge visible, so it has to be the next item that hides it.
    cell->prepareForReuse();
    cell->setContentWithContent(free);
    // Checked before the sign-in state is passed again: setting a free item is enough, so the old
    // badge does not linger until that call.
    EXPECT_EQ(cell->lockView()->alpha(), 0);
    cell->updateLockViewForUserAuthenticated(false);
    EXPECT_EQ(cell->lockView()->alpha(), 0);
}

TEST_F(ShowListRowTest, TheResumeBarShowsHowFarTheVideoWasWatched)
{
    auto episode = episodeOf(videoJson("", ""));
    // 300 watched out of 1200 gives 300 / 1200 = 0.25 of the bar.
    auto quarter = std::make_shared<CRVNVideoOnDemandResumeData>("QM1001", 300, 1200);
    // Stored before the row is built, because the bar is filled when the item is set.
    store.updateVideoOnDemandResumeData(quarter);
    auto cell = row<CRVNEpisodeVideoCell>(episode, true);
    EXPECT_FLOAT_EQ(cell->progressView()->progress(), 0.25f);
    EXPECT_EQ(cell->progressView()->progressTintColor(), CRVNShowListVideoCell::resumeTintColor());

    store.finishedWatchingResumeData(quarter);
    // The same item is set again so that the row reads the changed record from the store.
    cell->prepareForReuse();
    cell->setContentWithContent(episode);
    // A finished video fills the whole bar in the finished tint, not the quarter it showed before.
    EXPECT_FLOAT_EQ(cell->progressView()->progress(), 1.0f);
    EXPECT_EQ(cell->progressView()->progressTintColor(), CRVNShowListVideoCell::finishedTintColor());

    // A show after a finished video: the bar is emptied and green again.
    cell->prepareForReuse();
    // A show has no resume position of its own, so both the progress and the tint must be put
    // back; resetting the progress alone would leave the finished colour behind.
    cell->setContentWithContent(std::make_shared<QMShow>(json { { "name", "Lantern Bay" } }));
    EXPECT_EQ(cell->progressView()->progress(), 0);
    EXPECT_EQ(cell->progressView()->progressTintColor(), CRVNShowListVideoCell::resumeTintColor());
}

TEST_F(ShowListRowTest, TheTitlesOfEpisodeAndMovieRows)
{
    struct Case {
        const char* name;
        std::shared_ptr<QMContent> content;
        std::string number;
        std::string title;
    };
    // A missing name must give an empty title without losing the number.
    auto unnamed = std::make_shared<QMVideo>(json { { "num", 12 } });
    // The movie's JSON also holds number 3, yet its row shows none: the number belongs to episodes
    // and plain videos.
    const Case cases[] = {
        { "episode 3", episodeOf(videoJson("", "")), "3.", "The Keeper's Ledger" },
        { "video 3", std::make_shared<QMVideo>(videoJson("", "")), "3.", "The Keeper's Ledger" },
        { "video without a name", unnamed, "12.", "" },
        { "movie", std::make_shared<QMMovie>(videoJson("", "")), "", "The Keeper's Ledger" },
        { "show", std::make_shared<QMShow>(json { { "name", "Lantern Bay" } }), "", "Lantern Bay" },
        { "nothing", nullptr, "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every item goes through both kinds of row, including kinds a list may not pair with
        // them, so the title rule is shown to be the same in each.
        auto episodeRow = row<CRVNEpisodeVideoCell>(c.content, true);
        EXPECT_EQ(episodeRow->episode()->text(), c.number);
        EXPECT_EQ(episodeRow->title()->text(), c.title);
        EXPECT_EQ(row<CRVNSagaMovieVideoCell>(c.content, true)->title()->text(), c.title);
    }
}

TEST_F(ShowListRowTest, TheRowIsLaidOutAroundItsThumbnailOnItsOwnView)
{
    auto cell = row<CRVNEpisodeVideoCell>(episodeOf(videoJson("2026-12-28T12:00:00.000-0500", "TV-14")), false);
    // Subviews on the row itself, in order, after the content view.
    const auto& subviews = cell->subviews();
    const std::vector<std::shared_ptr<ui::View>> expected { cell->thumbnailImageView(), cell->playImageView(), cell->separator(), cell->extraInfo(),
        cell->lockView(), cell->progressView(), cell->episode(), cell->title() };
    // Guards the next line, which steps back from the end by the expected count and would leave
    // the list if there were fewer subviews.
    ASSERT_GE(subviews.size(), expected.size());
    // Compared from the end, so whatever views the platform's cell places first do not matter.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), subviews.end() - static_cast<long>(expected.size())));

    // At its natural height the thumbnail is 16:9; in a taller row (the browse lists' 91 points)
    // the 10-point margins hold and the ratio, a notch weaker, gives way.
    for (double height : { 88.5, 91.0 }) {
        SCOPED_TRACE(height);
        cell->setFrame({ 0, 0, 375, height });
        cell->layoutIfNeeded();
        // The 21 points are the two 10-point margins and the 1-point separator. A height of 88.5
        // leaves 67.5, which is 120 x 9 / 16, and 91 leaves 70.
        const double thumbnail = height - 21;
        EXPECT_EQ(cell->thumbnailImageView()->frame(), (gfx::Rect { 15, 10, 120, thumbnail }));
        // The bar is 2 points high and starts 3 above the thumbnail's bottom, so 1 point of
        // picture shows below it. At height 91 it runs from 77 to 79 and the thumbnail ends at 80.
        EXPECT_EQ(cell->progressView()->frame(), (gfx::Rect { 15, 10 + thumbnail - 3, 120, 2 }));
        EXPECT_EQ(cell->separator()->frame(), (gfx::Rect { 15, height - 1, 345, 1 }));
    }
    EXPECT_EQ(cell->thumbnailImageView()->contentMode(), ui::ContentMode::ScaleAspectFill);
    // From here on the frames are those of the loop's last pass, at height 91.
    EXPECT_EQ(cell->playImageView()->center(), cell->thumbnailImageView()->center());
    // The number and the name side by side, top-aligned with the thumbnail; the line under the name.
    EXPECT_EQ(cell->episode()->frame().y(), 10);
    // The left margin of 15, the thumbnail's 120 and another 15 add up to 150.
    EXPECT_EQ(cell->episode()->frame().x(), 150);
    EXPECT_DOUBLE_EQ(cell->title()->frame().x(), cell->episode()->frame().maxX() + 5);
    EXPECT_DOUBLE_EQ(cell->title()->frame().maxX(), 360);
    EXPECT_EQ(cell->extraInfo()->frame().x(), 150);
    // A lower bound only, because the exact distance depends on the height of the title's font.
    EXPECT_GT(cell->extraInfo()->frame().y(), cell->title()->frame().y() + 10);
    // Its natural height: 10 + 67.5 + 10 + 1.
    EXPECT_DOUBLE_EQ(cell->sizeThatFits({ 375, 1000 }).height, 88.5);

    // A movie row has no number label, so its title starts at 150, where an episode row puts the
    // number.
    auto movie = row<CRVNSagaMovieVideoCell>(std::make_shared<QMMovie>(videoJson("", "TV-PG")), false);
    EXPECT_EQ(movie->title()->frame().x(), 150);
    EXPECT_EQ(movie->title()->frame().y(), 10);
    EXPECT_DOUBLE_EQ(movie->title()->frame().maxX(), 360);
}

TEST_F(ShowListRowTest, ReuseEmptiesTheLinesAndTheBarButKeepsTheBadgeUntilTheNextItem)
{
    // A quarter-watched video gives the bar something to lose; without it, a progress of 0 after
    // reuse would prove nothing.
    store.updateVideoOnDemandResumeData(std::make_shared<CRVNVideoOnDemandResumeData>("QM1001", 300, 1200));
    auto cell = row<CRVNEpisodeVideoCell>(episodeOf(videoJson("2026-12-28T12:00:00.000-0500", "TV-14")), false);
    cell->prepareForReuse();
    EXPECT_EQ(cell->extraInfo()->text(), "");
    EXPECT_EQ(cell->episode()->text(), "");
    EXPECT_EQ(cell->title()->text(), "");
    EXPECT_EQ(cell->progressView()->progress(), 0);
    // The badge and its locked state survive reuse on purpose of this rule: the next item decides
    // them, as the test of the sign-in badge shows.
    EXPECT_EQ(cell->lockView()->alpha(), 1);
    EXPECT_TRUE(cell->locked());
}

TEST_F(ShowListRowTest, TheThumbnailComesFromTheItemsAssetAndACollectionFallsBackToItsPhonePoster)
{
    qmtest::TestHttpServer images;
    // Registers a one-colour picture and returns asset JSON pointing to it. All three sizes share
    // one address, so the server can answer whichever the row asks for. The lambda uses the server
    // by reference and so must not outlive it.
    auto asset = [&](std::string_view path, gfx::Color color) {
        images.reply("GET", std::string(path), qmtest::TestHttpReply::text(qmtest::pngBody(color), "image/png"));
        const std::string url = images.url(path);
        return json { { "v1x", url }, { "v2x", url }, { "v3x", url } };
    };
    const gfx::Color red = gfx::Color::rgba(1, 0, 0), blue = gfx::Color::rgba(0, 0, 1), green = gfx::Color::rgba(0, 1, 0);
    struct Case {
        const char* name;
        std::shared_ptr<QMContent> content;
        std::optional<gfx::Color> shown;
    };
    // This collection has both pictures in different colours, so red proves that the feature image
    // wins over the blue poster.
    auto featured = std::make_shared<QMCollection>(json { { "poster_phone_image", asset("/poster.png", blue) } });
    featured->setFeatureImage(std::make_shared<QMVisualAsset>(asset("/feature.png", red)));
    // The order matters because one row shows the cases in turn: each case without a picture
    // follows one that had it, so a leftover image would be noticed. The third case has a
    // thumbnail, which a collection does not fall back to.
    const Case cases[] = {
        { "collection with a feature image", featured, red },
        { "collection with a phone poster only", std::make_shared<QMCollection>(json { { "poster_phone_image", asset("/poster.png", blue) } }), blue },
        { "collection with neither", std::make_shared<QMCollection>(json { { "thumbnail", asset("/thumb.png", green) } }), std::nullopt },
        { "video with a thumbnail", std::make_shared<QMVideo>(json { { "thumbnail", asset("/thumb.png", green) } }), green },
        { "video without one", std::make_shared<QMVideo>(json::object()), std::nullopt },
    };
    auto cell = row<CRVNSagaMovieVideoCell>(nullptr, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cell->prepareForReuse();
        cell->setContentWithContent(c.content);
        // The picture arrives through the run loop, so it has to be drained before the image view
        // is read.
        ASSERT_TRUE(loop.runUntilIdle());
        const auto& image = cell->thumbnailImageView()->image();
        // Stops the test on a mismatch, because the pixel check below would otherwise dereference
        // a missing image.
        ASSERT_EQ(image != nullptr, c.shown.has_value());
        if (c.shown) {
            EXPECT_EQ(image->pixelAt(0, 0), *c.shown);
        }
    }
}

TEST(ShowEpisodeSectionTest, TheSeasonHeaderReadsSeasonNAndIsUnderlinedOnPhonesOnly)
{
    struct Case {
        fnd::UserInterfaceIdiom idiom;
        double width;
        bool underlined;
        double fontSize;
    };
    const Case cases[] = { { fnd::UserInterfaceIdiom::Phone, 375, true, 30 }, { fnd::UserInterfaceIdiom::Pad, 1024, false, 35 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // Set before the header is created, so that the font and the underline are chosen for this
        // device.
        fnd::Device::currentDevice().setUserInterfaceIdiom(c.idiom);
        auto header = CRVNShowEpisodeSection::create(2);
        header->setFrame({ 0, 0, c.width, 69 });
        header->layoutIfNeeded();
        EXPECT_EQ(header->seasonTitle()->text(), "SEASON 2");
        EXPECT_EQ(header->seasonTitle()->font().pointSize(), c.fontSize);
        EXPECT_EQ(header->underline()->isHidden(), !c.underlined);
        EXPECT_DOUBLE_EQ(header->seasonTitle()->frame().midX(), c.width / 2);
        // The title sits 2 points above the middle: 34.5 - 2 = 32.5 in a header 69 points high.
        EXPECT_DOUBLE_EQ(header->seasonTitle()->frame().midY(), 69.0 / 2 - 2);
        // The underline as wide as the text, 3 points into the title's bottom.
        EXPECT_NEAR(header->underline()->frame().width(), labelSizeContentBased(*header->seasonTitle()).width, 0.5);
        EXPECT_DOUBLE_EQ(header->underline()->frame().midX(), c.width / 2);
        EXPECT_DOUBLE_EQ(header->underline()->frame().y(), header->seasonTitle()->frame().maxY() - 3);
        EXPECT_EQ(header->separator()->frame().x(), 15);
        EXPECT_DOUBLE_EQ(header->separator()->frame().maxX(), c.width - 15);
        EXPECT_DOUBLE_EQ(header->separator()->frame().maxY(), 69);
        const std::vector<std::shared_ptr<ui::View>> order { header->separator(), header->seasonTitle(), header->underline() };
        EXPECT_EQ(header->subviews(), order);
    }
    // This test has no fixture to restore the shared device. The loop uses expectations, which do
    // not end the test on failure, so this line is still reached after a failed check.
    fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
}

} // namespace
