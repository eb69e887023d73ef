// Decoded pictures that no view shows: kept up to a budget, the least recently shown let go first.
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ui;

namespace {

// 10 x 10 pixels: 400 bytes decoded.
constexpr std::size_t kPictureBytes = 400;

std::shared_ptr<gfx::Image> picture(double red)
{
    const auto png = gfx::Image::imageWithColor(gfx::Color::rgba(red, 0.5, 0.2), { 10, 10 })->pngData().value();
    auto image = gfx::Image::imageWithDataDecodedWhenWanted(png).value();
    image->cairoSurface(); // drawn once
    return image;
}

class ImageViewPicturesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application::sharedApplication().reset();
        window = Window::create({ 0, 0, 320, 480 });
        window->makeKeyAndVisible();
        clip = View::create({ 0, 0, 320, 100 });
        clip->setClipsToBounds(true);
        window->addSubview(clip);
        budget = ImageView::setHiddenPicturesBudget(2 * kPictureBytes);
        ImageView::letGoOfPicturesNotShown(); // what other tests left is let go, or shown
    }
    void TearDown() override { ImageView::setHiddenPicturesBudget(budget); }

    std::shared_ptr<ImageView> shownView(std::shared_ptr<gfx::Image> image, View& parent)
    {
        auto view = ImageView::create({ 0, 0, 10, 10 });
        view->setImage(std::move(image));
        parent.addSubview(view);
        return view;
    }

    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<Window> window;
    std::shared_ptr<View> clip;
    std::size_t budget = 0;
};

// Each way of not being shown, one after the other: beyond the budget of two pictures the one
// hidden longest is let go (its views share one picture decoded again when wanted), and the others,
// a picture a shown view shares and a picture that cannot be decoded again, stay.
TEST_F(ImageViewPicturesTest, LetsGoOfTheLeastRecentlyShownBeyondTheBudget)
{
    auto shared = picture(0.1);
    auto drawn = gfx::Image::imageWithColor(gfx::Color::black(), { 10, 10 });
    auto removed = shownView(picture(0.2), *window);
    auto removedTwin = shownView(removed->image(), *window);
    auto hidden = shownView(picture(0.3), *window);
    auto scrolledAway = shownView(picture(0.4), *clip);
    auto sharedHidden = shownView(shared, *window);
    auto sharedShown = shownView(shared, *window);
    auto drawnHidden = shownView(drawn, *window);
    EXPECT_EQ(ImageView::letGoOfPicturesNotShown(), 0u);

    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        { "out of the window", [&] {
             removed->removeFromSuperview();
             removedTwin->removeFromSuperview();
         } },
        { "hidden", [&] { hidden->setHidden(true); } },
        { "outside a clipping view", [&] { scrolledAway->setFrame({ 0, 150, 10, 10 }); } },
        { "one of two views hidden", [&] { sharedHidden->setHidden(true); } },
        { "a drawn picture hidden", [&] { drawnHidden->setHidden(true); } },
    };
    const std::weak_ptr<gfx::Image> firstHidden = removed->image();
    for (const auto& [name, step] : steps) {
        step();
        const std::size_t letGo = ImageView::letGoOfPicturesNotShown();
        EXPECT_EQ(letGo, name == "outside a clipping view" ? kPictureBytes : 0u) << name;
    }
    EXPECT_TRUE(firstHidden.expired());
    ASSERT_TRUE(removed->image());
    EXPECT_FALSE(removed->image()->isDecoded());
    EXPECT_EQ(removed->image(), removedTwin->image());
    EXPECT_NEAR(removed->image()->pixelAt(5, 5).red, 0.2, 0.01);
    for (const auto& kept : { hidden, scrolledAway })
        EXPECT_TRUE(kept->image()->isDecoded());
    EXPECT_EQ(sharedHidden->image(), shared);
    EXPECT_EQ(drawnHidden->image(), drawn);

    // Shown again, the picture let go is kept as any shown one, and the oldest hidden one goes.
    window->addSubview(removed);
    removed->image()->cairoSurface();
    EXPECT_EQ(ImageView::letGoOfPicturesNotShown(), 0u);
    removed->removeFromSuperview();
    EXPECT_EQ(ImageView::letGoOfPicturesNotShown(), kPictureBytes);
    EXPECT_FALSE(hidden->image()->isDecoded());
    EXPECT_TRUE(scrolledAway->image()->isDecoded());
    EXPECT_TRUE(removed->image()->isDecoded());
}

} // namespace
