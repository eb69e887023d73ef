// The tweet card with the microblogging kit asking a real server on 127.0.0.1: the post it shows,
// its tap before and after the post, failed look-ups, its two sides, and reuse with replies that
// come late.
#include "feed/QMFeedItemTwitterTableViewCell.h"

#include "content/QMTweet.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/graphics/ImageContext.h"
#include "platform/sdk/MicrobloggingKit.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewRenderer.h"
#include "support/TestHttpServer.h"
#include "util/ImageCacheTestSupport.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using qmtest::TestHttpReply;

class SelectionRecorder : public CRVNFeedTableViewCellDelegate {
public:
    bool answers(Operation operation) const override { return operation == Operation::DidSelectCellWithContent; }
    void didSelectCell(QMFeedItemTableViewCell&, const ui::IndexPath& indexPath, const json& content, long contentType,
        gfx::Point referencePoint) override
    {
        selections.push_back({ indexPath, content, contentType, referencePoint });
    }
    struct Selection {
        ui::IndexPath indexPath;
        json content;
        long contentType = 0;
        gfx::Point referencePoint;
    };
    std::vector<Selection> selections;
};

class TweetCardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::AnimationEngine::shared().reset();
        sdk::MicrobloggingKit::shared().start(server.baseURL());
        server.reply("GET", "/lanternbay.png", TestHttpReply::text(qmtest::pngBody(gfx::Color::red_()), "image/png"));
    }
    void TearDown() override
    {
        loop.runFor(1.0);
        ui::AnimationEngine::shared().reset();
        sdk::MicrobloggingKit::shared().start("");
    }

    json post(const std::string& id, const std::string& text, const std::string& name, const std::string& screenName) const
    {
        return { { "id", id }, { "text", text }, { "permalink", server.url("/" + screenName + "/status/" + id) },
            { "author", { { "name", name }, { "screen_name", screenName }, { "profile_image_url", server.url("/" + screenName + ".png") } } } };
    }
    void servePost(const std::string& id, const std::string& text, const std::string& name, const std::string& screenName,
        std::chrono::milliseconds delay = {})
    {
        auto reply = TestHttpReply::json(post(id, text, name, screenName));
        reply.delay = delay;
        server.reply("GET", "/posts/" + id, reply);
    }
    static std::shared_ptr<QMTweet> tweet(const std::string& id) { return std::make_shared<QMTweet>(json { { "type", "tweet" }, { "url_id", id } }); }

    // A card of a 375-point row, laid out.
    std::shared_ptr<QMFeedItemTwitterTableViewCell> card(long alignment = QMFeedItemAlignmentTypeDefault)
    {
        auto cell = std::make_shared<QMFeedItemTwitterTableViewCell>(ui::TableViewCellStyle::Default, "kTwitterCell");
        cell->setFrame({ 0, 0, 375, 187.5 });
        cell->cellContainer();
        if (alignment != QMFeedItemAlignmentTypeDefault)
            cell->rebuildConstraintsForAlignmentType(alignment);
        cell->layoutIfNeeded();
        return cell;
    }

    static std::vector<std::string> texts(const QMFeedItemTwitterTableViewCell& cell)
    {
        return { cell.titleLabel()->text(), cell.userNameLabel()->text(), cell.twitterHandleLabel()->text(), cell.tweetLabel()->text() };
    }

    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
};

TEST_F(TweetCardTest, ATapDoesNothingBeforeThePostAndOpensTheTweetPageAfterIt)
{
    servePost("101", "The lamp is lit.", "Lantern Bay", "lanternbay");
    // The card in a feed (the table) on a screen, so that its reference point is the screen's.
    auto screen = ui::View::create({ 0, 0, 375, 667 });
    auto feed = ui::View::create({ 0, 100, 375, 500 });
    screen->addSubview(feed);
    auto cell = card();
    feed->addSubview(cell);
    cell->setFrame({ 0, 50, 375, 200 });
    cell->setFeedContainer(feed);
    cell->setIndexPath({ 0, 7 });
    auto delegate = std::make_shared<SelectionRecorder>();
    cell->setDelegate(delegate);

    EXPECT_EQ(cell->feedType(), 1);
    EXPECT_DOUBLE_EQ(cell->feedHeightMultiplier(), 0.46);
    cell->loadContentWithFeedItemTwitter(tweet("101"));
    cell->didSelectFeed();
    EXPECT_TRUE(delegate->selections.empty());
    EXPECT_EQ(texts(*cell), (std::vector<std::string> { "TWEET", "", "", "" }));

    ASSERT_TRUE(loop.runUntilIdle());
    EXPECT_EQ(texts(*cell), (std::vector<std::string> { "TWEET", "Lantern Bay", "@lanternbay", "The lamp is lit." }));
    ASSERT_NE(cell->userPhotoView()->image(), nullptr);
    EXPECT_EQ(cell->userPhotoView()->image()->pixelAt(0, 0), gfx::Color::red_());
    EXPECT_EQ(cell->alpha(), 1);
    cell->didSelectFeed();
    ASSERT_EQ(delegate->selections.size(), 1u);
    const auto& selection = delegate->selections[0];
    EXPECT_EQ(selection.contentType, 1);
    EXPECT_EQ(selection.indexPath, (ui::IndexPath { 0, 7 }));
    EXPECT_EQ(selection.content, (json { { "title", "TWITTER" }, { "tweet", "The lamp is lit." }, { "userPhotoURL", server.url("/lanternbay.png") },
                                     { "userName", "Lantern Bay" }, { "twitterHandle", "@lanternbay" },
                                     { "tweetPostURL", server.url("/lanternbay/status/101") } }));
    // The card's centre on the screen: the row starts at 150, the card is inset 7 above and 8 below.
    EXPECT_EQ(selection.referencePoint, (gfx::Point { 187.5, 150 + 7 + (200 - 15) / 2.0 }));

    // Without a delegate that answers, a tap stays a tap.
    cell->setDelegate(std::make_shared<CRVNFeedTableViewCellDelegate>());
    cell->didSelectFeed();
    EXPECT_EQ(delegate->selections.size(), 1u);
}

// An author's picture of another shape than the square it fills (16:9 here, red and blue at its ends,
// green across its middle) is cut to the square, not squeezed into it.
TEST_F(TweetCardTest, AWidePictureFillsThePhotosSquareWithoutBeingSqueezed)
{
    gfx::ImageContext drawing({ 160, 90 }, true, 1);
    auto& context = drawing.context();
    for (const auto& [x, width, color] : { std::tuple { 0.0, 40.0, gfx::Color::red_() }, std::tuple { 40.0, 80.0, gfx::Color { 0, 1, 0, 1 } },
             std::tuple { 120.0, 40.0, gfx::Color { 0, 0, 1, 1 } } }) {
        context.setFillColor(color);
        context.fillRect({ x, 0, width, 90 });
    }
    server.reply("GET", "/wide.png", TestHttpReply::text(drawing.image()->pngData().value(), "image/png"));
    servePost("102", "Wide.", "Wide", "wide");
    auto cell = card();
    cell->loadContentWithFeedItemTwitter(tweet("102"));
    ASSERT_TRUE(loop.runUntilIdle());
    const auto& photo = *cell->userPhotoView();
    ASSERT_NE(photo.image(), nullptr);
    ASSERT_GT(photo.bounds().width(), 0);
    EXPECT_EQ(photo.bounds().width(), photo.bounds().height());
    loop.runFor(1.0); // the card's fade-in
    const auto shown = ui::ViewRenderer::imageOfView(photo, 1);
    const int side = static_cast<int>(shown->size().width);
    // Squeezed, the square's left eighth would be red; cut, only the middle 9/16 of the picture shows.
    for (int x : { side / 8, side / 2, side - side / 8 })
        EXPECT_EQ(shown->pixelAt(x, side / 2), (gfx::Color { 0, 1, 0, 1 })) << x << " of " << side;
}

// A post that does not come leaves an inert card showing "TWEET" only, and says why in the log.
TEST_F(TweetCardTest, AFailedLookUpLeavesAnInertCardAndIsLogged)
{
    qmtest::TestHttpServer gone;
    const std::string goneURL = gone.baseURL();
    gone.stop();
    const struct {
        const char* name;
        std::string apiURL;
    } cases[] = {
        { "no such post", server.baseURL() },
        { "no server", goneURL },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qmtest::LogLines log;
        sdk::MicrobloggingKit::shared().start(c.apiURL);
        auto delegate = std::make_shared<SelectionRecorder>();
        auto cell = card();
        cell->setDelegate(delegate);
        cell->loadContentWithFeedItemTwitter(tweet("404"));
        ASSERT_TRUE(loop.runUntilIdle());
        EXPECT_EQ(texts(*cell), (std::vector<std::string> { "TWEET", "", "", "" }));
        EXPECT_EQ(cell->userPhotoView()->image(), nullptr);
        EXPECT_TRUE(cell->feedContent().is_null());
        cell->didSelectFeed();
        EXPECT_TRUE(delegate->selections.empty());
        EXPECT_EQ(log.countContaining("Tweet 404 not loaded"), 1u);
    }
}

// Even rows (alignment 1) put the photo at the right with the left stroke over its edge; odd rows
// (0) and a new card (2) put it at the left with the right stroke.
TEST_F(TweetCardTest, ThePhotoSitsAtTheRowsSideWithTheStrokeOnTheTextSide)
{
    const struct {
        long alignment;
        bool photoRight;
    } cases[] = { { 1, true }, { 0, false }, { 2, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alignment);
        auto cell = card(c.alignment);
        const auto container = cell->cellContainer()->frame();
        const auto photo = cell->userPhotoView()->frame();
        // The card: 345 wide, as high as the row less its insets; the photo a square of its height.
        ASSERT_DOUBLE_EQ(container.width(), 345);
        ASSERT_DOUBLE_EQ(container.height(), 187.5 - 15);
        EXPECT_DOUBLE_EQ(photo.width(), container.height());
        EXPECT_DOUBLE_EQ(photo.height(), container.height());
        EXPECT_DOUBLE_EQ(photo.minY(), 0);
        EXPECT_DOUBLE_EQ(photo.minX(), c.photoRight ? 345 - container.height() : 0);
        EXPECT_EQ(cell->brushStrokeLeft()->isHidden(), !c.photoRight);
        EXPECT_EQ(cell->brushStrokeRight()->isHidden(), c.photoRight);
        const auto stroke = (c.photoRight ? cell->brushStrokeLeft() : cell->brushStrokeRight())->frame();
        EXPECT_DOUBLE_EQ(stroke.height(), container.height());
        EXPECT_GT(stroke.width(), 0);
        if (c.photoRight)
            EXPECT_DOUBLE_EQ(stroke.maxX(), photo.minX() + 2);
        else
            EXPECT_DOUBLE_EQ(stroke.minX(), photo.maxX() - 2);
        // The texts span the other side, 20 in from each end.
        const double textLeft = c.photoRight ? 20 : photo.maxX() + 20;
        const double textRight = c.photoRight ? photo.minX() - 20 : 345 - 20;
        EXPECT_DOUBLE_EQ(cell->twitterIconView()->frame().minX(), textLeft);
        EXPECT_DOUBLE_EQ(cell->twitterIconView()->frame().minY(), 20);
        EXPECT_DOUBLE_EQ(cell->titleLabel()->frame().minX(), textLeft + 15 + 7);
        EXPECT_DOUBLE_EQ(cell->titleLabel()->frame().minY(), 19);
        for (const auto& label : { cell->tweetLabel(), cell->twitterHandleLabel(), cell->userNameLabel() }) {
            EXPECT_DOUBLE_EQ(label->frame().minX(), textLeft);
            EXPECT_DOUBLE_EQ(label->frame().maxX(), textRight);
        }
        EXPECT_DOUBLE_EQ(cell->userNameLabel()->frame().maxY(), container.height() - 20);
        EXPECT_DOUBLE_EQ(cell->twitterHandleLabel()->frame().maxY(), cell->userNameLabel()->frame().minY() - 1);
        EXPECT_DOUBLE_EQ(cell->tweetLabel()->frame().minY(), cell->titleLabel()->frame().maxY() + 4);
    }
}

TEST_F(TweetCardTest, SwitchingSidesAgainAndAgainKeepsTheSameNumberOfConstraints)
{
    auto cell = card(1);
    auto count = [&cell] {
        size_t constraints = cell->cellContainer()->constraints().size();
        for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> { cell->twitterIconView(), cell->titleLabel(),
                 cell->userNameLabel(), cell->twitterHandleLabel() })
            constraints += view->constraints().size();
        return constraints;
    };
    const size_t first = count();
    for (int row = 0; row < 20; ++row) {
        cell->rebuildConstraintsForAlignmentType(row % 2 == 0 ? 0 : 1);
        cell->layoutIfNeeded();
        EXPECT_EQ(count(), first) << "row " << row;
    }
    // The last switch (row 19, odd, alignment 1) put the photo back at the right.
    EXPECT_DOUBLE_EQ(cell->userPhotoView()->frame().maxX(), 345);
}

// A reused card is empty until its new post arrives, and a reply for the post it asked for before
// it was reused never reaches it, whether it comes before or after the new one.
TEST_F(TweetCardTest, AReusedCardShowsOnlyThePostItAskedForLast)
{
    servePost("1", "The lamp is lit.", "Lantern Bay", "lanternbay", std::chrono::milliseconds(150));
    servePost("2", "Breakfast is at seven.", "The Inn at Gull Point", "gullpointinn");
    auto cell = card();
    cell->loadContentWithFeedItemTwitter(tweet("2"));
    ASSERT_TRUE(loop.runUntilIdle());
    ASSERT_EQ(cell->twitterHandleLabel()->text(), "@gullpointinn");

    cell->prepareForReuse();
    EXPECT_EQ(texts(*cell), (std::vector<std::string> { "TWEET", "", "", "" }));
    EXPECT_EQ(cell->userPhotoView()->image(), nullptr);
    EXPECT_TRUE(cell->feedContent().is_null());
    EXPECT_FALSE(cell->requestedPostID());

    // Asked for post 1 (slow), reused for post 2 (quick): post 1's reply comes last and is dropped.
    cell->loadContentWithFeedItemTwitter(tweet("1"));
    cell->prepareForReuse();
    cell->loadContentWithFeedItemTwitter(tweet("2"));
    ASSERT_TRUE(loop.runUntilIdle());
    EXPECT_EQ(texts(*cell), (std::vector<std::string> { "TWEET", "The Inn at Gull Point", "@gullpointinn", "Breakfast is at seven." }));
    EXPECT_EQ(cell->feedContent().value("twitterHandle", ""), "@gullpointinn");

    // A reply that lands between the reuse and the next configuration is dropped too.
    cell->loadContentWithFeedItemTwitter(tweet("1"));
    cell->prepareForReuse();
    ASSERT_TRUE(loop.runUntilIdle());
    EXPECT_EQ(texts(*cell), (std::vector<std::string> { "TWEET", "", "", "" }));
    EXPECT_TRUE(cell->feedContent().is_null());
}

} // namespace
