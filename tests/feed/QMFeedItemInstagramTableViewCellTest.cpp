// The Instagram card with the post service asking a real server on 127.0.0.1: the post it shows,
// its tap before and after the photo, the caption a turn after the reply, failed look-ups, its two
// sides, and reuse with replies that come late.
#include "feed/QMFeedItemInstagramTableViewCell.h"

#include "config/CRVNConfiguration.h"
#include "content/CRVNInstagramService.h"
#include "content/QMInstagram.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/LayoutConstraint.h"
#include "support/TestHttpServer.h"
#include "util/ImageCacheTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>

namespace {

using nlohmann::json;
using qmtest::TestHttpReply;

class InstagramCardSelections : public CRVNFeedTableViewCellDelegate {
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

// Runs `look` once on every turn of the main queue, from now until it answers true (or 5 s of real
// time pass): it sees what a turn leaves for the next one.
void lookEveryTurn(std::function<bool()> look)
{
    struct Turns {
        std::function<bool()> look;
        std::chrono::steady_clock::time_point until;
        static void next(const std::shared_ptr<Turns>& turns)
        {
            fnd::RunLoop::main().post([turns] {
                if (!turns->look() && std::chrono::steady_clock::now() < turns->until)
                    next(turns);
            });
        }
    };
    Turns::next(std::make_shared<Turns>(Turns { std::move(look), std::chrono::steady_clock::now() + std::chrono::seconds(5) }));
}

class InstagramCardTest : public ::testing::Test {
protected:
    struct Post {
        std::optional<std::string> caption;
        std::chrono::milliseconds delay {};
    };

    void SetUp() override
    {
        ui::AnimationEngine::shared().reset();
        auto& configuration = CRVNConfiguration::sharedConfiguration();
        m_savedBaseURL = configuration.instagramServicePostBaseURL();
        m_savedPrefixURL = configuration.instagramServicePostPrefixURL();
        configuration.setInstagramServicePostBaseURL(server.url("/"));
        configuration.setInstagramServicePostPrefixURL(server.url("/p/"));
        CRVNInstagramService::sharedService().setupRequestManagers();
        // The oEmbed look-up names the post's page; the photos are PNGs of the post's colour.
        server.setFallback([this](const qmtest::TestHttpRequest& request) {
            const auto asked = request.params.find("url");
            const std::string prefix = server.url("/p/");
            if (request.path != "/oembed" || asked == request.params.end() || asked->second.rfind(prefix, 0) != 0)
                return TestHttpReply::text("No Media Match", "text/plain", 404);
            const auto post = posts.find(asked->second.substr(prefix.size()));
            if (post == posts.end())
                return TestHttpReply::text("No Media Match", "text/plain", 404);
            json body { { "author_name", "lanternbay" }, { "thumbnail_url", server.url("/photos/" + post->first + ".png") } };
            if (post->second.caption)
                body["title"] = *post->second.caption;
            auto reply = TestHttpReply::json(body);
            reply.delay = post->second.delay;
            return reply;
        });
    }
    void TearDown() override
    {
        loop.runFor(1.0);
        ui::AnimationEngine::shared().reset();
        auto& configuration = CRVNConfiguration::sharedConfiguration();
        configuration.setInstagramServicePostBaseURL(m_savedBaseURL);
        configuration.setInstagramServicePostPrefixURL(m_savedPrefixURL);
        CRVNInstagramService::sharedService().setupRequestManagers();
        // The server's handler reads this fixture's members, which are gone before the server is.
        server.stop();
    }

    void servePhoto(const std::string& id, gfx::Color color, std::chrono::milliseconds delay = {})
    {
        auto reply = TestHttpReply::text(qmtest::pngBody(color), "image/png");
        reply.delay = delay;
        server.reply("GET", "/photos/" + id + ".png", reply);
    }
    static std::shared_ptr<QMInstagram> item(const std::string& id)
    {
        return std::make_shared<QMInstagram>(json { { "type", "instagram" }, { "url_id", id } });
    }

    // A card of a 375-point row, laid out.
    std::shared_ptr<QMFeedItemInstagramTableViewCell> card(long alignment = QMFeedItemAlignmentTypeDefault)
    {
        auto cell = std::make_shared<QMFeedItemInstagramTableViewCell>(ui::TableViewCellStyle::Default, "kInstagramCell");
        cell->setFrame({ 0, 0, 375, 187.5 });
        cell->cellContainer();
        if (alignment != QMFeedItemAlignmentTypeDefault)
            cell->rebuildConstraintsForAlignmentType(alignment);
        cell->layoutIfNeeded();
        return cell;
    }

    // Title and caption.
    static std::vector<std::string> texts(const QMFeedItemInstagramTableViewCell& cell)
    {
        return { cell.titleLabel()->text(), cell.descriptionLabel()->text() };
    }

    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
    std::map<std::string, Post> posts;

private:
    std::string m_savedBaseURL;
    std::string m_savedPrefixURL;
};

TEST_F(InstagramCardTest, ATapDoesNothingBeforeThePhotoAndOpensTheInstagramPageAfterIt)
{
    posts["LB1"] = { "The lamp room at dusk." };
    servePhoto("LB1", gfx::Color::red_(), std::chrono::milliseconds(300));
    // The card in a feed (the table) on a screen, so that its reference point is the screen's.
    auto screen = ui::View::create({ 0, 0, 375, 667 });
    auto feed = ui::View::create({ 0, 100, 375, 500 });
    screen->addSubview(feed);
    auto cell = card();
    feed->addSubview(cell);
    cell->setFrame({ 0, 50, 375, 200 });
    cell->layoutIfNeeded();
    cell->setFeedContainer(feed);
    cell->setIndexPath({ 0, 4 });
    auto delegate = std::make_shared<InstagramCardSelections>();
    cell->setDelegate(delegate);

    EXPECT_EQ(cell->feedType(), 2);
    EXPECT_DOUBLE_EQ(cell->feedHeightMultiplier(), 0.46);
    EXPECT_EQ(texts(*cell), (std::vector<std::string> { "Instagram", "" }));
    cell->loadContentWithFeedItemInstagram(item("LB1"));
    EXPECT_EQ(cell->requestedPostID(), "LB1");
    cell->didSelectFeed();
    EXPECT_TRUE(delegate->selections.empty());

    // The post is there, its photo still on its way: the card is not ready to open.
    ASSERT_TRUE(loop.runUntil([&] { return !cell->descriptionLabel()->text().empty(); }));
    ASSERT_EQ(cell->photoView()->image(), nullptr);
    ASSERT_TRUE(cell->feedContent().is_object());
    cell->didSelectFeed();
    EXPECT_TRUE(delegate->selections.empty());

    ASSERT_TRUE(loop.runUntil([&] { return cell->photoView()->image() != nullptr; }));
    EXPECT_EQ(cell->photoView()->image()->pixelAt(0, 0), gfx::Color::red_());
    EXPECT_EQ(texts(*cell), (std::vector<std::string> { "Instagram", "The lamp room at dusk." }));
    EXPECT_EQ(cell->descriptionLabel()->attributedText().attributesAtIndex(0).paragraphStyle.value_or(gfx::ParagraphStyle {}).lineSpacing, 3);
    cell->didSelectFeed();
    ASSERT_EQ(delegate->selections.size(), 1u);
    const auto& selection = delegate->selections[0];
    EXPECT_EQ(selection.contentType, 2);
    EXPECT_EQ(selection.indexPath, (ui::IndexPath { 0, 4 }));
    EXPECT_EQ(selection.content, (json { { "title", "INSTAGRAM" }, { "instagramHandler", "lanternbay" }, { "description", "The lamp room at dusk." },
                                     { "photoURL", server.url("/photos/LB1.png") }, { "profilePhoto", "ShowFeedModule-InstagramThumbnaiExample.png" },
                                     { "timePosted", "3 HOURS AGO" }, { "instagramPostURL", server.url("/p/LB1") } }));
    // The card's centre on the screen: the row starts at 150, the card is inset 7 above and 8 below.
    EXPECT_EQ(selection.referencePoint, (gfx::Point { 187.5, 150 + 7 + (200 - 15) / 2.0 }));

    // Without a delegate that answers, a tap stays a tap.
    cell->setDelegate(std::make_shared<CRVNFeedTableViewCellDelegate>());
    cell->didSelectFeed();
    EXPECT_EQ(delegate->selections.size(), 1u);
}

// The reply sets the content and asks for the photo at once; the caption shows on a later turn of
// the main queue, never in the reply's own.
TEST_F(InstagramCardTest, TheCaptionShowsOneTurnOfTheMainQueueAfterTheReply)
{
    posts["LB1"] = { "Nets drying on the quay." };
    servePhoto("LB1", gfx::Color::rgb255(0, 0, 255));
    auto cell = card();
    cell->loadContentWithFeedItemInstagram(item("LB1"));
    bool contentWithoutCaption = false;
    lookEveryTurn([&] {
        if (!cell->feedContent().is_object())
            return false;
        if (cell->descriptionLabel()->text().empty()) {
            contentWithoutCaption = true;
            return false;
        }
        return true;
    });
    ASSERT_TRUE(loop.runUntil([&] { return !cell->descriptionLabel()->text().empty(); }));
    EXPECT_TRUE(contentWithoutCaption) << "the caption came in the reply's own turn";
    EXPECT_EQ(cell->descriptionLabel()->text(), "Nets drying on the quay.");
}

// A post that does not come, or comes without a caption, leaves an inert card showing "Instagram"
// only, and the error is logged.
TEST_F(InstagramCardTest, AFailedLookUpLeavesAnInertCardAndIsLogged)
{
    posts["untitled"] = { std::nullopt };
    servePhoto("untitled", gfx::Color::red_());
    qmtest::TestHttpServer gone;
    const std::string goneURL = gone.url("/");
    gone.stop();
    const struct {
        const char* name;
        std::string id;
        bool serverGone;
        const char* logged;
    } cases[] = {
        { "a post without caption", "untitled", false, "Error Domain=InstagramPostErrorDomain Code=-1" },
        { "no such post", "missing", false, "Error Domain=" },
        { "no server", "untitled", true, "Error Domain=" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qmtest::LogLines log;
        CRVNConfiguration::sharedConfiguration().setInstagramServicePostBaseURL(c.serverGone ? goneURL : server.url("/"));
        CRVNInstagramService::sharedService().setupRequestManagers();
        auto delegate = std::make_shared<InstagramCardSelections>();
        auto cell = card();
        cell->setDelegate(delegate);
        cell->loadContentWithFeedItemInstagram(item(c.id));
        ASSERT_TRUE(loop.runUntilIdle());
        EXPECT_EQ(texts(*cell), (std::vector<std::string> { "Instagram", "" }));
        EXPECT_EQ(cell->photoView()->image(), nullptr);
        EXPECT_TRUE(cell->feedContent().is_null());
        cell->didSelectFeed();
        EXPECT_TRUE(delegate->selections.empty());
        EXPECT_EQ(log.countContaining(c.logged), 1u);
    }
}

// Even rows (alignment 1) put the photo at the right with the left stroke over its edge; odd rows
// (0) and a new card (2) put it at the left with the right stroke.
TEST_F(InstagramCardTest, ThePhotoSitsAtTheRowsSideWithTheStrokeOnTheTextSide)
{
    const struct {
        long alignment;
        bool photoRight;
    } cases[] = { { 1, true }, { 0, false }, { 2, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alignment);
        auto cell = card(c.alignment);
        const auto container = cell->cellContainer()->frame();
        const auto photo = cell->photoView()->frame();
        // The card: 345 wide, as high as the row less its insets; the photo a square of its height.
        ASSERT_DOUBLE_EQ(container.width(), 345);
        ASSERT_DOUBLE_EQ(container.height(), 187.5 - 15);
        EXPECT_DOUBLE_EQ(photo.width(), container.height());
        EXPECT_DOUBLE_EQ(photo.height(), container.height());
        EXPECT_DOUBLE_EQ(photo.minY(), 0);
        EXPECT_DOUBLE_EQ(photo.minX(), c.photoRight ? 345 - container.height() : 0);
        EXPECT_EQ(cell->photoView()->contentMode(), ui::ContentMode::ScaleAspectFill);
        EXPECT_EQ(cell->brushStrokeLeft()->isHidden(), !c.photoRight);
        EXPECT_EQ(cell->brushStrokeRight()->isHidden(), c.photoRight);
        const auto stroke = (c.photoRight ? cell->brushStrokeLeft() : cell->brushStrokeRight())->frame();
        EXPECT_DOUBLE_EQ(stroke.height(), container.height());
        EXPECT_GT(stroke.width(), 0);
        if (c.photoRight)
            EXPECT_DOUBLE_EQ(stroke.maxX(), photo.minX() + 2);
        else
            EXPECT_DOUBLE_EQ(stroke.minX(), photo.maxX() - 2);
        // The logo, the heading and the caption on the other side, 20 in from each end.
        const double textLeft = c.photoRight ? 20 : photo.maxX() + 20;
        const double textRight = c.photoRight ? photo.minX() - 20 : 345 - 20;
        EXPECT_EQ(cell->InstagramIconView()->frame(), (gfx::Rect { textLeft, 20, 14, 14 }));
        const auto title = cell->titleLabel()->frame();
        EXPECT_DOUBLE_EQ(title.minX(), textLeft + 14 + 7);
        EXPECT_DOUBLE_EQ(title.minY(), 22);
        EXPECT_EQ(title.size, cell->titleLabel()->intrinsicContentSize());
        const auto caption = cell->descriptionLabel()->frame();
        EXPECT_DOUBLE_EQ(caption.minX(), textLeft);
        EXPECT_DOUBLE_EQ(caption.maxX(), textRight);
        EXPECT_DOUBLE_EQ(caption.minY(), title.maxY() + 6);

        // A caption longer than the card has room for stops 22 above its bottom.
        std::string longCaption;
        for (int sentence = 0; sentence < 12; ++sentence)
            longCaption += "The fog rolls in over the harbour. ";
        cell->descriptionLabel()->setText(longCaption);
        cell->setNeedsLayout();
        cell->layoutIfNeeded();
        EXPECT_LE(cell->descriptionLabel()->frame().maxY(), container.height() - 22 + 0.5);
        EXPECT_DOUBLE_EQ(cell->descriptionLabel()->frame().minX(), textLeft);
    }
}

TEST_F(InstagramCardTest, SwitchingSidesAgainAndAgainKeepsTheSameNumberOfConstraints)
{
    auto cell = card(1);
    auto count = [&cell] {
        return cell->cellContainer()->constraints().size() + cell->InstagramIconView()->constraints().size()
            + cell->titleLabel()->constraints().size();
    };
    // Each side has its own number (the caption repeats its left edge at the right only), and
    // switching back and forth never adds to it.
    std::map<long, size_t> counts { { 1, count() } };
    for (int row = 0; row < 20; ++row) {
        const long alignment = row % 2 == 0 ? 0 : 1;
        cell->rebuildConstraintsForAlignmentType(alignment);
        cell->layoutIfNeeded();
        const auto first = counts.emplace(alignment, count()).first->second;
        EXPECT_EQ(count(), first) << "row " << row;
    }
    EXPECT_EQ(counts[1], counts[0] + 1);
    // The last switch (row 19, odd, alignment 1) put the photo back at the right.
    EXPECT_DOUBLE_EQ(cell->photoView()->frame().maxX(), 345);
}

// A reused card is empty until its new post arrives, and a reply (or a caption still queued) for
// the post it asked for before it was reused never reaches it.
TEST_F(InstagramCardTest, AReusedCardShowsOnlyThePostItAskedForLast)
{
    posts["slow"] = { "The lamp room at dusk.", std::chrono::milliseconds(150) };
    posts["quick"] = { "Nets drying on the quay." };
    servePhoto("slow", gfx::Color::red_());
    servePhoto("quick", gfx::Color::rgb255(0, 0, 255));
    auto cell = card();
    cell->loadContentWithFeedItemInstagram(item("quick"));
    ASSERT_TRUE(loop.runUntil([&] { return cell->photoView()->image() != nullptr; }));
    ASSERT_EQ(cell->descriptionLabel()->text(), "Nets drying on the quay.");

    cell->prepareForReuse();
    EXPECT_EQ(texts(*cell), (std::vector<std::string> { "Instagram", "" }));
    EXPECT_EQ(cell->photoView()->image(), nullptr);
    EXPECT_TRUE(cell->feedContent().is_null());
    EXPECT_FALSE(cell->requestedPostID());

    // Asked for the slow post, reused for the quick one: the slow reply comes last and is dropped.
    cell->loadContentWithFeedItemInstagram(item("slow"));
    cell->prepareForReuse();
    cell->loadContentWithFeedItemInstagram(item("quick"));
    ASSERT_TRUE(loop.runUntilIdle());
    EXPECT_EQ(texts(*cell), (std::vector<std::string> { "Instagram", "Nets drying on the quay." }));
    EXPECT_EQ(cell->feedContent().value("photoURL", ""), server.url("/photos/quick.png"));
    ASSERT_NE(cell->photoView()->image(), nullptr);
    EXPECT_EQ(cell->photoView()->image()->pixelAt(0, 0), gfx::Color::rgb255(0, 0, 255));

    // A reply that lands between the reuse and the next configuration is dropped too.
    cell->loadContentWithFeedItemInstagram(item("slow"));
    cell->prepareForReuse();
    ASSERT_TRUE(loop.runUntilIdle());
    EXPECT_EQ(texts(*cell), (std::vector<std::string> { "Instagram", "" }));
    EXPECT_TRUE(cell->feedContent().is_null());
    EXPECT_EQ(cell->photoView()->image(), nullptr);

    // Reused in the turn between the reply and its caption: the caption stays away.
    cell->loadContentWithFeedItemInstagram(item("quick"));
    bool reused = false;
    lookEveryTurn([&] {
        if (!cell->feedContent().is_object())
            return false;
        cell->prepareForReuse();
        reused = true;
        return true;
    });
    ASSERT_TRUE(loop.runUntil([&] { return reused; }));
    ASSERT_TRUE(loop.runUntilIdle());
    EXPECT_EQ(texts(*cell), (std::vector<std::string> { "Instagram", "" }));
}

} // namespace
