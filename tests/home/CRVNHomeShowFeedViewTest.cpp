/*
 * Builds single rows of the home feed from small JSON items and checks when a row counts as
 * locked, how its badge fades, how title and picture are laid out and how a locked row is drawn.
 * Tests that need a row get it from rowFor, then run the loop so that fades and downloads can
 * happen before they look at the result. The device idiom and the animation engine are shared by
 * the process, so TearDown puts them back for the next test.
 */
#include "home/CRVNHomeShowFeedView.h"

#include "content/QMFeedItem.h"
#include "content/QMShow.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "util/CRVNDownloadManager.h"
#include "support/SnapshotTesting.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using nlohmann::json;

namespace {

// The text goes in under both name and title, so a test need not care which of the two the content
// reads.
std::shared_ptr<QMFeedItem> feedItem(const std::string& type, const std::string& accessLevel, const std::string& name = "Night Harbour",
    const std::optional<std::string>& imageURL = std::nullopt)
{
    json dictionary = { { "type", type }, { "display_label", "New episodes" },
        { "content", { { "id", "c1" }, { "name", name }, { "title", name }, { "accesslevel", accessLevel } } } };
    // Without an address the key is left out altogether. With one, all three scales share it, so
    // the number of requests does not depend on which scale is picked.
    if (imageURL)
        dictionary["feature_image"] = { { "v1x", *imageURL }, { "v2x", *imageURL }, { "v3x", *imageURL } };
    return std::make_shared<QMFeedItem>(dictionary);
}

// Adds nothing to QMShow, so a different lock result can come only from the object's exact class.
class ShowSubclass : public QMShow {
public:
    using QMShow::QMShow;
};

class HomeShowFeedViewTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        ui::AnimationEngine::shared().reset();
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
    }

    // A row of the given width and height in a window, loaded and laid out.
    std::shared_ptr<CRVNHomeShowFeedView> rowFor(const std::shared_ptr<QMFeedItem>& item, double width = 375, double height = 250)
    {
        window = ui::Window::create({ 0, 0, width, height });
        window->makeKeyAndVisible();
        auto row = CRVNHomeShowFeedView::create(item);
        row->setFrame({ 0, 0, width, height });
        window->addSubview(row);
        // The row is already in the window when its content loads, and layout comes last so that
        // the frames reflect the loaded texts and lock state. The badge's fade-in is still queued
        // on return; a test that wants the badge visible has to run the loop.
        row->loadContent();
        row->updateLockViewForUserAuthenticated(false);
        window->layoutIfNeeded();
        return row;
    }

    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
    std::shared_ptr<ui::Window> window;
};

TEST_F(HomeShowFeedViewTest, OnlyExactShowsAndCollectionsWithAccessOneAreLocked)
{
    struct Case {
        std::string type;
        std::string accessLevel;
        bool locked;
    };
    for (const auto& c : { Case { "Show", "1", true }, Case { "Collection", "1", true }, Case { "Show", "0", false },
             Case { "Episode", "1", false }, Case { "Movie", "1", false }, Case { "promo", "1", false } }) {
        auto item = feedItem(c.type, c.accessLevel);
        ASSERT_TRUE(item) << c.type;
        EXPECT_EQ(CRVNHomeShowFeedView::contentIsLocked(item->content()), c.locked) << c.type << " " << c.accessLevel;
    }
    // A subclass of the show class is never locked.
    EXPECT_FALSE(CRVNHomeShowFeedView::contentIsLocked(std::make_shared<ShowSubclass>(json { { "accesslevel", "1" } })));
    // The same dictionary in a plain QMShow is locked, so the refusal above comes from the class
    // and not from the data.
    EXPECT_TRUE(CRVNHomeShowFeedView::contentIsLocked(std::make_shared<QMShow>(json { { "accesslevel", "1" } })));
}

TEST_F(HomeShowFeedViewTest, ALockedShowShowsItsBadgeSignedOutAndFadesItOutOnSignIn)
{
    auto item = feedItem("Show", "1", "Night Harbour café");
    auto row = rowFor(item);
    const auto& labels = *row->labelView();
    EXPECT_EQ(labels.violatorLabel()->text(), "NEW EPISODES");
    EXPECT_EQ(labels.titleLabel()->text(), "NIGHT HARBOUR CAFÉ");
    EXPECT_FLOAT_EQ(labels.titleLabel()->alpha(), 0.6);
    EXPECT_FLOAT_EQ(row->backgroundImageView()->alpha(), 0.4);
    EXPECT_TRUE(labels.lockView()->locked());
    EXPECT_FALSE(labels.lockView()->isHidden());
    EXPECT_EQ(labels.lockView()->alpha(), 0) << "the fade is queued";
    loop.runFor(0.5);
    EXPECT_EQ(labels.lockView()->alpha(), 1);

    row->updateLockViewForUserAuthenticated(true);
    // The drawn alpha must lie strictly between 0 and 1 after 0.1 s and be 0 after 0.1 + 0.15 =
    // 0.25 s, which bounds the length of the fade from both sides.
    loop.runFor(0.1);
    const double midway = ui::ViewAnimation::presentationAlpha(*labels.lockView());
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 1);
    loop.runFor(0.15);
    EXPECT_EQ(ui::ViewAnimation::presentationAlpha(*labels.lockView()), 0);
}

TEST_F(HomeShowFeedViewTest, AnEpisodeNeverShowsTheBadge)
{
    auto item = feedItem("Episode", "1");
    auto row = rowFor(item);
    loop.runFor(0.5);
    EXPECT_FALSE(row->labelView()->locked());
    EXPECT_TRUE(row->labelView()->lockView()->isHidden());
}

TEST_F(HomeShowFeedViewTest, ALongTitleIsCutAtThreeLinesAndTheBlockIsCentred)
{
    auto row = rowFor(feedItem("Show", "1", "the long and winding story of the harbour town and all its night ferries across the bay"));
    const auto& title = *row->labelView()->titleLabel();
    EXPECT_EQ(title.numberOfLines(), 3);
    // A height above two line heights shows that the third line is in use; the limit of three,
    // plus one point for rounding, shows that no fourth is added.
    const double lineHeight = title.font().lineHeight();
    EXPECT_LE(title.frame().height(), 3 * lineHeight + 1);
    EXPECT_GT(title.frame().height(), 2 * lineHeight);
    const auto block = row->labelView()->frame();
    // The row is 375 by 250: its middle is at 250 / 2 = 125, and margins of 4% put the block's
    // edges at 15 and 360.
    EXPECT_NEAR(block.midY(), 125, 0.5);
    EXPECT_NEAR(block.minX(), 375 * 0.04, 0.01);
    EXPECT_NEAR(block.maxX(), 375 * 0.96, 0.01);
}

TEST_F(HomeShowFeedViewTest, ThePictureIsAskedForOnceAndTakesTheImagesRatio)
{
    // A 4 by 4 picture has a ratio of 1, so at the row's width of 375 it must become 375 high,
    // more than the row's own 250.
    server.reply("GET", "/square.png", qmtest::TestHttpReply::text(gfx::Image::imageWithColor(gfx::Color::red_(), { 4, 4 })->pngData().value(), "image/png"));
    auto row = rowFor(feedItem("Show", "1", "Square", server.url("/square.png")));
    ASSERT_TRUE(loop.runUntilIdle());
    ASSERT_TRUE(row->backgroundImageView()->image());
    window->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(row->backgroundImageView()->frame().height(), 375);
    const auto shown = row->backgroundImageView()->image();

    // The picture's file leaves the cache, so that asking for it again would reach the server: a
    // new layout asks for nothing.
    CRVNDownloadManager::sharedDownloadManager().removeAssetForURL(fnd::URL::parse(server.url("/square.png")));
    row->setNeedsLayout();
    window->layoutIfNeeded();
    ASSERT_TRUE(loop.runUntilIdle());
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(row->backgroundImageView()->image(), shown);
}

TEST_F(HomeShowFeedViewTest, NoImageLeavesTheRowBlack)
{
    auto row = rowFor(feedItem("Show", "0"));
    EXPECT_FALSE(row->backgroundImageView()->image());
    EXPECT_EQ(row->backgroundColor(), gfx::Color::black());
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(HomeShowFeedViewTest, TheAbstractBaseCannotBeMade)
{
    try {
        CRVNHomeShowFeedLabelViewBase::create<CRVNHomeShowFeedLabelViewBase>("a", "b", false, false);
        // FAIL returns from the test without throwing, so the handler below sees nothing but an
        // exception from create.
        FAIL() << "no exception";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "setupConstraints method needs to be implemented");
    }
}

// One locked row, signed out, on a phone and a tablet, against its references
// (QM_UPDATE_SNAPSHOTS=1 rewrites them).
TEST_F(HomeShowFeedViewTest, ALockedRowMatchesItsReferences)
{
    auto item = feedItem("Show", "1", "Night Harbour");
    auto row = rowFor(item);
    // Lets the queued badge fade finish, so that the rendering does not catch it half way.
    loop.runFor(0.5);
    qmtest::expectMatchesReferenceSnapshot(*ui::ViewRenderer::imageOfView(*row, 1), "tests/home/snapshots/home-feed-row-locked-375x250.png");

    // The idiom is switched before the second item and row are made, so both are built as on a
    // tablet.
    fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Pad);
    auto tabletItem = feedItem("Show", "1", "Night Harbour");
    auto tabletRow = rowFor(tabletItem, 1024, 400);
    loop.runFor(0.5);
    qmtest::expectMatchesReferenceSnapshot(*ui::ViewRenderer::imageOfView(*tabletRow, 1), "tests/home/snapshots/home-feed-row-locked-1024x400.png");
}

} // namespace
