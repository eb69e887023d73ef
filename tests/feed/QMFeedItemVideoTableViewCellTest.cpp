// The video card: its lines for each kind of item, the lock badge by sign-in and resume state,
// the progress bar from the resume store, taps and reuse.
#include "feed/QMFeedItemVideoTableViewCell.h"

#include "content/CRVNVideoOnDemandResumeData.h"
#include "content/CRVNVideoOnDemandResumeDataManager.h"
#include "content/QMCollection.h"
#include "content/QMEpisode.h"
#include "content/QMShow.h"
#include "content/QMVideo.h"
#include "content/QMVisualAsset.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TestDriver.h"
#include "support/TestHttpServer.h"
#include "util/ImageCacheTestSupport.h"

#include <gtest/gtest.h>

namespace {

using json = nlohmann::json;

// Answers for the two things a tap on this card can ask for, playing a video by its id or opening
// a content item, and records them apart so that a test can tell which one happened.
class RecordingDelegate : public CRVNFeedTableViewCellDelegate {
public:
    bool answers(Operation operation) const override
    {
        return operation == Operation::CellRequestedToPlayVideoWithId || operation == Operation::CellRequestedToHandleContent;
    }
    void cellRequestedToPlayVideoWithId(const std::string& videoId) override { played.push_back(videoId); }
    void cellRequestedToHandleContent(const std::shared_ptr<QMContent>& content) override { opened.push_back(content); }
    std::vector<std::string> played;
    std::vector<std::shared_ptr<QMContent>> opened;
};

// The partner id "PV25" ties the tests together: it is the key of the resume records and the id
// the delegate is asked to play. Access level "1" makes the video locked, and the feed type
// decides whether the season and episode code is shown.
json videoJson(int64_t season, int64_t episode, std::string typeForFeed = "Episode")
{
    return { { "_id", "V1" }, { "name", "The Long Tide" }, { "partner_api_id", "PV25" }, { "season_num", season }, { "num", episode },
        { "airdate", "2026-12-28T12:00:00.000+0000" }, { "tvrating", "TV-14" }, { "accesslevel", "1" },
        { "type_for_feed", typeForFeed } };
}

// The season, episode number, date and rating sit on the episode's video, while the first line
// takes its name from the show. An empty show name leaves the code alone, as in "S3E7".
std::shared_ptr<QMEpisode> episodeOf(std::string showName, int64_t season, int64_t episode)
{
    auto item = std::make_shared<QMEpisode>();
    item->setName("The Long Tide");
    item->setVideo(std::make_shared<QMVideo>(videoJson(season, episode)));
    auto show = std::make_shared<QMShow>();
    show->setName(std::move(showName));
    item->setShow(show);
    return item;
}

// Gives each card the same resume store and delegate, so a test sets the stage by writing a record
// before it calls show().
class VideoCardTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ui::AnimationEngine::shared().reset();
        // The store is backed by a named defaults suite, so a record can outlast the test that
        // wrote it and would turn a plain card into a resumed one.
        store.removeVideoResumeforVideoId("PV25"); // what an earlier test saved
    }
    void TearDown() override { ui::AnimationEngine::shared().reset(); }

    // Builds a card in the order a feed would: the store and delegate first, then the content,
    // which reads the resume record, and the sign-in state last. A record written after this call
    // is not what the card was loaded with.
    std::shared_ptr<QMFeedItemVideoTableViewCell> show(const std::shared_ptr<QMContent>& content, bool signedIn)
    {
        auto cell = std::make_shared<QMFeedItemVideoTableViewCell>(ui::TableViewCellStyle::Default, "kVideoCell");
        // The cell gets a plain pointer to the fixture's store. The cards are locals of the test
        // bodies, so they are gone before the store is.
        cell->setResumeDataManager(&store);
        cell->setDelegate(delegate);
        cell->loadContentWithContent(content);
        cell->setIsUserAuthenticated(signedIn);
        return cell;
    }
    // Saves how far the video was watched and its length, both in seconds. Finishing is a second
    // step on the same data, after the position has been stored.
    void record(double resume, double total, bool finished = false)
    {
        auto data = std::make_shared<CRVNVideoOnDemandResumeData>("PV25", resume, total);
        store.updateVideoOnDemandResumeData(data);
        if (finished)
            store.finishedWatchingResumeData(data);
    }
    // A hidden badge is squeezed by its width constraint and also made transparent. This checks
    // that the two agree before it reports the badge as shown, so each caller tests that rule as
    // well.
    static bool badgeShown(const QMFeedItemVideoTableViewCell& cell)
    {
        const auto& info = *cell.infoView();
        EXPECT_EQ(info.lockViewWidthConstraintInstalled(), info.lockView()->alpha() == 0);
        return !info.lockViewWidthConstraintInstalled();
    }

    fnd::testing::ManualRunLoop loop;
    ui::TestDriver driver;
    CRVNVideoOnDemandResumeDataManager store { fnd::UserDefaults::suiteNamed("cvrnvideoondemanddata") };
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(VideoCardTest, LinesAndBadgeFollowTheItemTheViewerAndTheResumeRecord)
{
    struct Case {
        const char* name;
        std::shared_ptr<QMContent> content;
        bool signedIn;
        // Seconds watched and total length; empty means that the store holds no record for the
        // video.
        std::optional<std::pair<double, double>> resume;
        std::string violator;
        std::string dateLine;
        bool badge;
        float progress;
    };
    // The minutes left are whole minutes, rounded down: 600 - 300 = 300 seconds gives 5, 600 - 570
    // = 30 gives 0, and 125 - 5 = 120 gives 2. The bar shows watched over total, so 5 / 125 =
    // 0.04. A resume record hides the badge even for a viewer who is signed out. Season 0 drops
    // the code, and a clip has neither show name nor code, which leaves "RESUME WATCHING " with
    // its trailing space.
    const Case cases[] = {
        { "locked episode, signed out", episodeOf("Lantern Bay", 2, 5), false, {}, "LANTERN BAY - S2E5", "12/28/2026 | TV-14", true, 0 },
        { "locked episode, signed in", episodeOf("Lantern Bay", 2, 5), true, {}, "LANTERN BAY - S2E5", "12/28/2026 | TV-14", false, 0 },
        { "named show, season 0", episodeOf("Lantern Bay", 0, 5), false, {}, "LANTERN BAY", "12/28/2026 | TV-14", true, 0 },
        { "unnamed show", episodeOf("", 3, 7), true, {}, "S3E7", "12/28/2026 | TV-14", false, 0 },
        { "video of an episode", std::make_shared<QMVideo>(videoJson(2, 5)), true, {}, "S2E5", "12/28/2026 | TV-14", false, 0 },
        { "clip with a season", std::make_shared<QMVideo>(videoJson(2, 5, "Clip")), true, {}, "", "12/28/2026 | TV-14", false, 0 },
        { "resumed half way, locked, signed out", episodeOf("Lantern Bay", 2, 5), false, std::pair { 300.0, 600.0 },
            "RESUME WATCHING LANTERN BAY - S2E5", "5 MINS LEFT", false, 0.5f },
        { "resumed near the end", episodeOf("Lantern Bay", 2, 5), true, std::pair { 570.0, 600.0 }, "RESUME WATCHING LANTERN BAY - S2E5",
            "0 MINS LEFT", false, 0.95f },
        { "clip resumed", std::make_shared<QMVideo>(videoJson(2, 5, "Clip")), true, std::pair { 5.0, 125.0 }, "RESUME WATCHING ",
            "2 MINS LEFT", false, 0.04f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one video id, so the record of the case before has to go first.
        store.removeVideoResumeforVideoId("PV25");
        if (c.resume)
            record(c.resume->first, c.resume->second);
        auto cell = show(c.content, c.signedIn);
        const auto& info = *cell->infoView();
        EXPECT_EQ(info.violatorView()->violatorText(), c.violator);
        EXPECT_EQ(info.descLabel()->text(), "THE LONG TIDE");
        EXPECT_EQ(info.airDateLabel()->text(), c.dateLine);
        EXPECT_EQ(badgeShown(*cell), c.badge);
        // The gap separates the badge from the date line and closes to 0 with the badge, so a
        // hidden badge takes up no room.
        EXPECT_EQ(info.lockViewLeftConstraint()->constant(), c.badge ? QMFeedItemVideoInfoView::kLockGapAfterDate : 0);
        // The lock view stays in its locked state even while hidden; width and transparency alone
        // decide whether the badge is seen.
        EXPECT_TRUE(info.lockView()->locked());
        EXPECT_FLOAT_EQ(cell->progressView()->progress(), c.progress);
        EXPECT_EQ(cell->progressView()->progressTintColor(), QMFeedItemVideoTableViewCell::resumeTintColor());
        EXPECT_FALSE(cell->playImageView()->isHidden());
    }
}

TEST_F(VideoCardTest, AFinishedVideoFillsTheBarInBlueAndKeepsItsLines)
{
    // Watched to 590 of 600 and then marked finished. The bar shows a full 1.0 instead of 590 /
    // 600, and the card goes back to its ordinary lines. The badge returns too for this signed-out
    // viewer, since a finished video is no longer one to resume.
    record(590, 600, true);
    auto cell = show(episodeOf("Lantern Bay", 2, 5), false);
    EXPECT_FLOAT_EQ(cell->progressView()->progress(), 1.0f);
    EXPECT_EQ(cell->progressView()->progressTintColor(), QMFeedItemVideoTableViewCell::finishedTintColor());
    EXPECT_EQ(cell->infoView()->violatorView()->violatorText(), "LANTERN BAY - S2E5");
    EXPECT_EQ(cell->infoView()->airDateLabel()->text(), "12/28/2026 | TV-14");
    EXPECT_TRUE(badgeShown(*cell));
}

TEST_F(VideoCardTest, TheDateLineShowsWhatTheVideoHas)
{
    struct Case {
        const char* airDate;
        const char* rating;
        const char* expected;
    };
    // The separator appears when both parts are present. A date that cannot be read counts as no
    // date, so the rating then stands alone.
    const Case cases[] = {
        { "2026-12-28T12:00:00.000+0000", "", "12/28/2026" },
        { "", "TV-PG", "TV-PG" },
        { "not a date", "TV-PG", "TV-PG" },
        { "", "", "" },
        // The calendar year, also in the days that belong to the next year's first week.
        { "2025-12-30T12:00:00.000+0000", "TV-MA", "12/30/2025 | TV-MA" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.airDate);
        // This local hides the json alias for the rest of the loop body.
        auto json = videoJson(1, 1);
        json["airdate"] = c.airDate;
        json["tvrating"] = c.rating;
        // An open video shows no badge even to a signed-out viewer.
        json["accesslevel"] = "0";
        auto cell = show(std::make_shared<QMVideo>(json), false);
        EXPECT_EQ(cell->infoView()->airDateLabel()->text(), c.expected);
        EXPECT_FALSE(badgeShown(*cell));
    }
}

TEST_F(VideoCardTest, TapsPlayTheVideoOrOpenTheShowOrCollection)
{
    auto collection = std::make_shared<QMCollection>();
    auto showItem = std::make_shared<QMShow>();
    auto noVideo = std::make_shared<QMEpisode>();
    struct Case {
        const char* name;
        std::shared_ptr<QMContent> content;
        std::vector<std::string> played;
        bool opened;
        bool playIcon;
    };
    // A tap plays when the item leads to a video id and opens when it is a show or a collection.
    // An episode without its video and a bare content item do neither, yet they keep the play
    // icon: the icon is hidden by the kind of item, not by whether a tap has anything to play.
    const Case cases[] = {
        { "episode", episodeOf("Lantern Bay", 2, 5), { "PV25" }, false, true },
        { "video", std::make_shared<QMVideo>(videoJson(1, 1)), { "PV25" }, false, true },
        { "show", showItem, {}, true, false },
        { "collection", collection, {}, true, false },
        { "episode without its video", noVideo, {}, false, true },
        { "promotion", std::make_shared<QMContent>(json::object()), {}, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both lists are cleared because all the cases report to the same delegate.
        delegate->played.clear();
        delegate->opened.clear();
        auto cell = show(c.content, false);
        EXPECT_EQ(cell->playImageView()->isHidden(), !c.playIcon);
        cell->didSelectFeed();
        EXPECT_EQ(delegate->played, c.played);
        EXPECT_EQ(delegate->opened.size(), c.opened ? 1u : 0u);
        if (c.opened) {
            // Compares pointers, so the delegate must receive the very object the card was loaded
            // with and not an equal one.
            EXPECT_EQ(delegate->opened.front(), c.content);
        }
    }
}

TEST_F(VideoCardTest, ALockedShowOrCollectionShowsTheBadgeWithoutADateGap)
{
    // The access level comes from the show itself here. There is no video to supply a date or
    // rating, so the badge has no date line to stand clear of and its gap is 0.
    auto showItem = std::make_shared<QMShow>(json { { "accesslevel", "1" }, { "name", "Lantern Bay" } });
    auto cell = show(showItem, false);
    EXPECT_TRUE(badgeShown(*cell));
    EXPECT_EQ(cell->infoView()->lockViewLeftConstraint()->constant(), 0);
    EXPECT_EQ(cell->infoView()->violatorView()->violatorText(), "");
}

TEST_F(VideoCardTest, ReuseClearsTheCardAndTheNextItemGetsItsOwnState)
{
    // A half-watched video gives the card a bar, resume lines and a hidden badge, so each of the
    // checks after the reuse has something that must have been cleared.
    record(300, 600);
    auto cell = show(episodeOf("Lantern Bay", 2, 5), false);
    cell->prepareForReuse();
    EXPECT_EQ(cell->content(), nullptr);
    EXPECT_FLOAT_EQ(cell->progressView()->progress(), 0);
    // The play icon stays hidden on an empty card until the next item decides whether it has one.
    EXPECT_TRUE(cell->playImageView()->isHidden());
    EXPECT_EQ(cell->infoView()->violatorView()->violatorText(), "");
    EXPECT_EQ(cell->infoView()->airDateLabel()->text(), "");
    EXPECT_EQ(cell->infoView()->descLabel()->text(), "");

    // The same video comes back without its record. The card must work out its state anew: had it
    // kept the earlier resume state, the badge would stay hidden.
    store.removeVideoResumeforVideoId("PV25");
    cell->loadContentWithContent(episodeOf("Lantern Bay", 2, 5));
    cell->setIsUserAuthenticated(false);
    EXPECT_FALSE(cell->infoView()->canResumeWatching());
    EXPECT_TRUE(badgeShown(*cell));
}

// A reused card never shows the picture of its previous item: not when the next item has its own,
// nor when it has none while the previous one is still on its way.
TEST_F(VideoCardTest, AReusedCardShowsOnlyThePictureOfItsItem)
{
    qmtest::TestHttpServer images;
    // Serves a one-colour picture at the path and returns a video that uses it as its thumbnail.
    // The 30 millisecond delay keeps the reply outstanding while the test reuses the card.
    auto picture = [&](std::string_view path, gfx::Color color) {
        auto reply = qmtest::TestHttpReply::text(qmtest::pngBody(color), "image/png");
        reply.delay = std::chrono::milliseconds(30);
        images.reply("GET", std::string(path), reply);
        const std::string url = images.url(path);
        auto item = std::make_shared<QMVideo>(videoJson(1, 1));
        // All three sizes point to the same address, so the screen scale has no say in which
        // picture is asked for.
        item->setThumbnail(std::make_shared<QMVisualAsset>(json { { "v1x", url }, { "v2x", url }, { "v3x", url } }));
        return item;
    };
    const gfx::Color blue = gfx::Color::rgba(0, 0, 1);
    auto cell = show(picture("/red.png", gfx::Color::red_()), false);
    // The red picture has been asked for but the loop has not run since, so its reply is still to
    // come when the card moves on to the blue one.
    cell->prepareForReuse();
    cell->loadContentWithContent(picture("/blue.png", blue));
    // Running until idle gives a late red reply its chance to land, so the blue pixel below holds
    // after all the loading is over.
    ASSERT_TRUE(loop.runUntilIdle());
    ASSERT_NE(cell->videoImageView()->image(), nullptr);
    EXPECT_EQ(cell->videoImageView()->image()->pixelAt(0, 0), blue);

    cell->prepareForReuse();
    cell->loadContentWithContent(picture("/green.png", gfx::Color::rgba(0, 1, 0)));
    cell->prepareForReuse();
    // This item has no thumbnail, so no new request takes the place of the green one. The card
    // must drop the green picture because of the reuse itself, and its image stays null.
    cell->loadContentWithContent(std::make_shared<QMVideo>(videoJson(1, 2)));
    ASSERT_TRUE(loop.runUntilIdle());
    EXPECT_EQ(cell->videoImageView()->image(), nullptr);
}

} // namespace
