// Remote images straight into image views: the view's latest request alone sets its image.
#include "platform/ui/ImageViewLoading.h"

#include "platform/foundation/ManualRunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using qmtest::TestHttpReply;

// The encoded bytes travel in a string so that they can serve directly as a reply body.
std::string loaderPng(gfx::Color color)
{
    return gfx::Image::imageWithColor(color, { 2, 2 })->pngData().value();
}

// The server offers a quick red image, a slow blue one and a text that is no image. Tests pick a
// pair of paths to decide which reply comes in first.
class ImageViewLoadingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.reply("GET", "/red.png", TestHttpReply::text(loaderPng(gfx::Color::red_()), "image/png"));
        auto slow = TestHttpReply::text(loaderPng(gfx::Color::rgba(0, 0, 1)), "image/png");
        // Long enough for the red reply to overtake this one when both are asked for together.
        slow.delay = std::chrono::milliseconds(150);
        server.reply("GET", "/slow-blue.png", slow);
        server.reply("GET", "/text", TestHttpReply::text("not an image"));
    }
    std::optional<fnd::URL> url(std::string_view path) const { return fnd::URL::parse(server.url(path)); }

    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
    std::shared_ptr<ui::ImageView> view = ui::ImageView::create({ 0, 0, 20, 20 });
};

TEST_F(ImageViewLoadingTest, SetsTheRepliedImageOnTheView)
{
    ui::setImageWithURL(view, url("/red.png"));
    // The request counts as pending from the call until its reply has been handled, which takes a
    // run of the loop.
    EXPECT_TRUE(ui::hasImageRequest(*view));
    ASSERT_TRUE(loop.runUntilIdle());
    ASSERT_NE(view->image(), nullptr);
    EXPECT_EQ(view->image()->pixelAt(0, 0), gfx::Color::red_());
    EXPECT_FALSE(ui::hasImageRequest(*view));
    EXPECT_EQ(server.requests().size(), 1u);
}

// Both orders are needed: first the replaced reply is the late one and must not overwrite the
// newer image, then it is the early one.
TEST_F(ImageViewLoadingTest, ALaterRequestOfTheSameViewReplacesTheEarlierOne)
{
    ui::setImageWithURL(view, url("/slow-blue.png"));
    ui::setImageWithURL(view, url("/red.png"));
    ASSERT_TRUE(loop.runUntilIdle());
    ASSERT_NE(view->image(), nullptr);
    EXPECT_EQ(view->image()->pixelAt(0, 0), gfx::Color::red_());

    // The other way round: the quick reply is dropped once the view asked again.
    auto other = ui::ImageView::create();
    ui::setImageWithURL(other, url("/red.png"));
    ui::setImageWithURL(other, url("/slow-blue.png"));
    ASSERT_TRUE(loop.runUntilIdle());
    ASSERT_NE(other->image(), nullptr);
    EXPECT_EQ(other->image()->pixelAt(0, 0), gfx::Color::rgba(0, 0, 1));
}

TEST_F(ImageViewLoadingTest, FailuresNoAddressAndGoneViewsLeaveThingsAsTheyAre)
{
    const auto kept = gfx::Image::imageWithColor(gfx::Color::black(), { 1, 1 });
    // The null entry stands for no address. Its cast gives the list a single element type, which a
    // bare nullptr would prevent.
    for (const char* path : { "/missing.png", "/text", static_cast<const char*>(nullptr) }) {
        SCOPED_TRACE(path ? path : "no address");
        view->setImage(kept);
        ui::setImageWithURL(view, path ? url(path) : std::nullopt);
        ASSERT_TRUE(loop.runUntilIdle());
        // Compares pointers, so the view must hold the very same image object and not just equal
        // pixels.
        EXPECT_EQ(view->image(), kept);
    }
    // No address also cancels what the view asked before.
    ui::setImageWithURL(view, url("/slow-blue.png"));
    ui::setImageWithURL(view, std::nullopt);
    // The request is gone at once, before the loop has run.
    EXPECT_FALSE(ui::hasImageRequest(*view));
    ASSERT_TRUE(loop.runUntilIdle());
    EXPECT_EQ(view->image(), kept);

    // A view that went away gets nothing (and nothing crashes).
    auto gone = ui::ImageView::create();
    ui::setImageWithURL(gone, url("/slow-blue.png"));
    // Drops the test's reference while the slow reply is still due; the loop must nevertheless
    // become idle.
    gone.reset();
    EXPECT_TRUE(loop.runUntilIdle());
}

} // namespace
