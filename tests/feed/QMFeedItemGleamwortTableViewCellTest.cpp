// The curated news card: its content type line, its size beside the thumbnail, where a tap goes,
// and what reuse clears.
#include "feed/QMFeedItemGleamwortTableViewCell.h"

#include "content/QMGleamwortItem.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "support/TestHttpServer.h"
#include "util/ImageCacheTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Records the addresses a card hands to its delegate. Those it gives to the system are read from
// the application object instead, so a test can tell the two routes apart.
class OpenRecorder : public CRVNFeedTableViewCellDelegate {
public:
    bool answers(Operation operation) const override { return operation == Operation::CellRequestedToOpenUrl; }
    void cellRequestedToOpenUrl(const fnd::URL& url) override { opened.push_back(url.absoluteString()); }
    std::vector<std::string> opened;
};

// Resets the shared animation engine on both sides of each test, and lets the loop run for a
// second before the second reset so that pending work ends in the test that began it.
class NewsCardTest : public ::testing::Test {
protected:
    void SetUp() override { ui::AnimationEngine::shared().reset(); }
    void TearDown() override
    {
        loop.runFor(1.0);
        ui::AnimationEngine::shared().reset();
    }
    std::shared_ptr<QMFeedItemGleamwortTableViewCell> makeCell()
    {
        return std::make_shared<QMFeedItemGleamwortTableViewCell>(ui::TableViewCellStyle::Default, QMFeedItemGleamwortTableViewCell::kReuseIdentifier);
    }

    fnd::testing::ManualRunLoop loop;
    ui::TestDriver driver;
};

TEST_F(NewsCardTest, TheContentTypeLineNamesTheKindOrNews)
{
    // Hyphens become spaces and letters become capitals. The result is not trimmed: "q-and-a-"
    // keeps a space at its end.
    const std::vector<std::pair<std::string, std::string>> cases {
        { "", "NEWS" },
        { "behind-the-scenes", "BEHIND THE SCENES" },
        { "Interview", "INTERVIEW" },
        { "q-and-a-", "Q AND A " },
    };
    for (const auto& [type, shown] : cases) {
        SCOPED_TRACE(type);
        auto cell = makeCell();
        nlohmann::json item { { "parsedTitle", "Storm season" } };
        // An empty type here means that the item has no "contentType" key, which is the case that
        // falls back to "NEWS".
        if (!type.empty())
            item["contentType"] = type;
        cell->loadContentWithGleamwortItem(std::make_shared<QMGleamwortItem>(item));
        EXPECT_EQ(cell->contentTypeLabel()->text(), shown);
        EXPECT_EQ(cell->titleLabel()->text(), "Storm season");
    }
}

TEST_F(NewsCardTest, TheRowIsAsHighAsTheThumbnailWhateverTheTitle)
{
    // The second title starts with 600 letters without a break, then has words that can wrap.
    // Neither may stretch the row.
    for (const std::string& title : { std::string("Short"), std::string(600, 'w') + " long title" }) {
        auto cell = makeCell();
        EXPECT_EQ(cell->feedHeightMultiplier(), 0);
        EXPECT_EQ(cell->feedItemType(), QMFeedItemAlignmentTypeDefault);
        cell->loadContentWithGleamwortItem(std::make_shared<QMGleamwortItem>(nlohmann::json { { "parsedTitle", title } }));
        // 2000 is far more height than the card needs, so the answer is its own height and not the
        // limit.
        const double height = cell->sizeThatFits({ 375, 2000 }).height;
        // The thumbnail is half of the 345-point card, 172.5 wide, and 9/16 of that high: 97.03.
        // With 7 above and 8 below, the row is 112.03.
        EXPECT_NEAR(height, 7 + 97.03 + 8, 0.01);
        cell->setFrame({ 0, 0, 375, height });
        cell->layoutIfNeeded();
        EXPECT_NEAR(cell->thumbnailImageView()->frame().size.width, 172.5, 0.01);
        // The text starts 7.5 after the thumbnail: 172.5 + 7.5 = 180.
        EXPECT_NEAR(cell->contentTypeLabel()->frame().origin.x, 180, 0.01);
        EXPECT_NEAR(cell->contentTypeLabel()->frame().origin.y, 7.5, 0.01);
        // The title beside the thumbnail, 5 under the content type.
        EXPECT_NEAR(cell->titleLabel()->frame().origin.x, 180, 0.01);
        EXPECT_NEAR(cell->titleLabel()->frame().origin.y, cell->contentTypeLabel()->frame().maxY() + 5, 0.01);
        // Clipping keeps a title too long for the fixed height from drawing over the neighbouring
        // rows.
        EXPECT_TRUE(cell->cellContainer()->clipsToBounds());
    }
}

TEST_F(NewsCardTest, ATapOpensWebAddressesInTheBrowserAndOtherSchemesButScriptsInTheSystem)
{
    // `opened` lists what must reach the delegate and `system` what must reach the application.
    // Both are empty when a tap has to do nothing.
    struct Case {
        nlohmann::json embed;
        std::vector<std::string> opened;
        std::vector<std::string> system;
    };
    // Schemes are compared without regard to case: "HTTP" goes to the browser and "JavaScript" is
    // refused like its lower-case form. The address itself is passed on unchanged, capitals
    // included. The null entry stands for an item without "embedUrl".
    const std::vector<Case> cases {
        { "https://news.example/a", { "https://news.example/a" }, {} },
        { "http://news.example/b", { "http://news.example/b" }, {} },
        { "tel://5550100", {}, { "tel://5550100" } },
        { "javascript:alert(1)", {}, {} },
        { "JavaScript:alert(1)", {}, {} },
        { "itms-apps://store/app/1", {}, { "itms-apps://store/app/1" } },
        { "HTTP://news.example/c", { "HTTP://news.example/c" }, {} },
        { nullptr, {}, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.embed.dump());
        // "javascript" is listed as openable on purpose, so that the refusal has to come from the
        // card and not from the system.
        ui::Application::sharedApplication().setOpenableSchemes({ "http", "https", "tel", "javascript", "itms-apps" });
        // The application object is shared and its list grows from case to case, so the entries
        // before this one are skipped when comparing.
        const size_t systemBefore = ui::Application::sharedApplication().openedURLs().size();
        auto delegate = std::make_shared<OpenRecorder>();
        auto cell = makeCell();
        cell->setDelegate(delegate);
        // "url" is present in every case and expected in none of the results, not even when
        // "embedUrl" is missing: a tap does not fall back to it.
        nlohmann::json item { { "parsedTitle", "Storm season" }, { "url", "https://news.example/other" } };
        if (!c.embed.is_null())
            item["embedUrl"] = c.embed;
        cell->loadContentWithGleamwortItem(std::make_shared<QMGleamwortItem>(item));
        cell->didSelectFeed();
        EXPECT_EQ(delegate->opened, c.opened);
        const auto& system = ui::Application::sharedApplication().openedURLs();
        EXPECT_EQ(std::vector<std::string>(system.begin() + static_cast<long>(systemBefore), system.end()), c.system);
    }
}

TEST_F(NewsCardTest, AReusedCardKeepsOnlyItsContentTypeUntilTheNextItem)
{
    qmtest::TestHttpServer images;
    images.reply("GET", "/thumb.png", qmtest::TestHttpReply::text(qmtest::pngBody(gfx::Color::red_()), "image/png"));
    auto cell = makeCell();
    cell->loadContentWithGleamwortItem(std::make_shared<QMGleamwortItem>(nlohmann::json {
        { "parsedTitle", "Storm season" }, { "contentType", "behind-the-scenes" }, { "thumbnailImageUrl", images.url("/thumb.png") } }));
    // Waits for the thumbnail to arrive. The check after it makes sure there is a picture to
    // clear, or the test of reuse would prove nothing.
    ASSERT_TRUE(loop.runUntilIdle());
    ASSERT_NE(cell->thumbnailImageView()->image(), nullptr);

    cell->prepareForReuse();
    EXPECT_EQ(cell->thumbnailImageView()->image(), nullptr);
    EXPECT_EQ(cell->titleLabel()->text(), "");
    // The old kind may stay because loading the next item sets this line in either case, to that
    // item's kind or to "NEWS".
    EXPECT_EQ(cell->contentTypeLabel()->text(), "BEHIND THE SCENES");
}

} // namespace

namespace {

// The title wraps beside the thumbnail instead of ending on its first line, and the card stays as
// high as its thumbnail.
TEST_F(NewsCardTest, ALongTitleWrapsBesideTheThumbnail)
{
    auto cell = makeCell();
    cell->loadContentWithGleamwortItem(std::make_shared<QMGleamwortItem>(nlohmann::json { { "parsedTitle", "Short" } }));
    // 112.03 is the card's own height, 7 + 97.03 + 8, so the title gets the room it has in a real
    // row.
    cell->setFrame({ 0, 0, 375, 112.03 });
    cell->layoutIfNeeded();
    // The height of one line is measured on the same label, so the comparison below does not
    // depend on the font's metrics.
    const double oneLine = cell->titleLabel()->frame().height();
    ASSERT_GT(oneLine, 0);

    // Loaded into the same card without reuse in between. The new text alone must make the label
    // grow at the next layout.
    cell->loadContentWithGleamwortItem(std::make_shared<QMGleamwortItem>(nlohmann::json { { "parsedTitle", "How the fog signal scenes were filmed on the harbour" } }));
    cell->layoutIfNeeded();
    EXPECT_GE(cell->titleLabel()->frame().height(), 2 * oneLine);
    // The title must wrap 7.5 before the card's right edge, and 0.01 allows for rounding. Without
    // this check, a label that ran past the edge could pass.
    EXPECT_LE(cell->titleLabel()->frame().maxX(), cell->cellContainer()->bounds().width() - 7.5 + 0.01);
    EXPECT_NEAR(cell->sizeThatFits({ 375, 2000 }).height, 7 + 97.03 + 8, 0.01);
}

} // namespace
