/*
 * Checks the view helpers (shadow, clip masks, text drawn over an image, exclusive touch) and the
 * bar button builders by calling them on real views and reading back the resulting layer, picture,
 * taps or item frames. The screen scale, the application and the exclusive-touch rule are shared
 * by the process, so tests that depend on them set or reset them first. The touch test also
 * switches its rule off again at the end.
 */
#include "util/CRVNCustomButtons.h"
#include "util/CRVNViewAdditions.h"

#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/BezierPath.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CRVNViewAdditionsTest, TheDropShadowIsASoftBlackShadowToTheRightRasterizedAtTheScreensScale)
{
    // The scale is set before the call because the helper takes the rasterization scale from the
    // main screen; 3 shows that it is read and not assumed.
    ui::Screen::mainScreen().setScale(3);
    ui::Layer layer;
    setupDropShadow(layer);
    EXPECT_TRUE(layer.shouldRasterize());
    EXPECT_EQ(layer.rasterizationScale(), 3);
    EXPECT_EQ(layer.shadowColor(), gfx::Color::black());
    EXPECT_EQ(layer.shadowRadius(), 1.0);
    EXPECT_EQ(layer.shadowOpacity(), 0.5f);
    EXPECT_EQ(layer.shadowOffset(), (gfx::Size { 0.5, 0 }));
}

TEST(CRVNViewAdditionsTest, ClipMasksSetTheShapeMasksPathAndLeaveOtherMasksAlone)
{
    auto view = ui::View::create({ 10, 20, 300, 200 });
    auto mask = ui::ShapeLayer::layer();
    view->layer().setMask(mask);
    // Stands in for a path that was not set: no expected rectangle below has a negative size, so
    // the comparison fails instead of dereferencing null.
    auto path = [&] { return mask->path() ? mask->path()->bounds() : gfx::Rect(-1, -1, -1, -1); };

    clipContentInsideRect(*view, { 5, 6, 70, 80 });
    EXPECT_EQ(path(), gfx::Rect(5, 6, 70, 80));
    clipContentRelativeToCenterWithSize(*view, { 100, 50 });
    // Centred in the view's own coordinates, so its origin (10, 20) plays no part: x = (300 - 100)
    // / 2 = 100 and y = (200 - 50) / 2 = 75.
    EXPECT_EQ(path(), gfx::Rect(100, 75, 100, 50));
    clipContentRelativeToCenterWithSize(*view, { 400, 300 }); // larger than the view: it reaches beyond
    // The same sum goes negative without being clamped: (300 - 400) / 2 = -50 and (200 - 300) / 2
    // = -50.
    EXPECT_EQ(path(), gfx::Rect(-50, -50, 400, 300));
    unclipContent(*view);
    // Unclipping keeps the mask and widens its path to the view's full bounds, so the same mask
    // can clip again later.
    EXPECT_EQ(path(), gfx::Rect(0, 0, 300, 200));

    // Without a mask, or with a mask that is no shape layer, nothing happens.
    auto plain = ui::View::create({ 0, 0, 50, 50 });
    clipContentInsideRect(*plain, { 0, 0, 10, 10 });
    EXPECT_EQ(plain->layer().mask(), nullptr);
    auto layerMask = std::make_shared<ui::Layer>();
    plain->layer().setMask(layerMask);
    unclipContent(*plain);
    EXPECT_EQ(plain->layer().mask(), layerMask);
}

TEST(CRVNViewAdditionsTest, TextOverAnImageIsDrawnWhiteIntoAPictureOfTheView)
{
    auto imageView = ui::ImageView::create({ 0, 0, 120, 60 });
    auto background = gfx::Image::imageWithColor(gfx::Color::black(), { 120, 60 });
    auto font = gfx::Font::fontWithName("AvenirLTPro-Black", 30);
    ASSERT_TRUE(font);
    setImageWithText(*imageView, "NEW", *font, background);

    auto picture = imageView->image();
    ASSERT_TRUE(picture);
    // The text goes into a new image; the background passed in is not the one the view ends up
    // with.
    EXPECT_NE(picture, background);
    EXPECT_EQ(picture->size(), (gfx::Size { 120, 60 }));
    // White text over the black picture.
    int white = 0;
    for (int y = 0; y < picture->pixelHeight(); ++y) {
        for (int x = 0; x < picture->pixelWidth(); ++x) {
            auto pixel = picture->pixelAt(x, y);
            // The comparison yields 0 or 1, so the sum counts nearly white pixels. The thresholds
            // leave out the grey, antialiased edges of the letters.
            white += pixel.red > 0.9 && pixel.green > 0.9 && pixel.blue > 0.9;
        }
    }
    // A loose lower bound: it shows that text was drawn without depending on the exact shapes of
    // the glyphs.
    EXPECT_GT(white, 50);
    // The corner lies outside the centred text, so it must still show the opaque black background.
    auto corner = picture->pixelAt(0, 0);
    EXPECT_LT(corner.red, 0.1);
    EXPECT_GT(corner.alpha, 0.9);
}

TEST(CRVNViewAdditionsTest, WithTheRuleOnNoTwoViewsAreTouchedAtOnce)
{
    fnd::testing::ManualRunLoop loop;
    ui::Application::sharedApplication().reset();
    auto window = ui::Window::create({ 0, 0, 375, 667 });
    window->makeKeyAndVisible();
    std::vector<std::string> tapped;
    // The title is captured by value because the action outlives this call; the list of taps is
    // captured by reference and must outlive the buttons' use.
    auto addButton = [&](gfx::Rect frame, std::string title) {
        auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, frame);
        (void)button->addTarget([&tapped, title](ui::Control&) { tapped.push_back(title); }, ui::ControlEventTouchUpInside);
        window->addSubview(button);
        return button;
    };
    auto first = addButton({ 0, 0, 100, 100 }, "first");
    addButton({ 200, 0, 100, 100 }, "second");
    // The touches overlap: the second begins while the first is still down and is lifted before
    // it. Taps are recorded on release, which is why "second" comes first below.
    auto twoTouches = [&] {
        int a = window->beginTouch({ 50, 50 });
        int b = window->beginTouch({ 250, 50 });
        window->endTouch(b, { 250, 50 });
        window->endTouch(a, { 50, 50 });
    };

    EXPECT_FALSE(first->isExclusiveTouch());
    twoTouches();
    EXPECT_EQ(tapped, (std::vector<std::string> { "second", "first" }));

    tapped.clear();
    makeEveryViewTouchExclusive();
    EXPECT_TRUE(first->isExclusiveTouch());
    first->setExclusiveTouch(false); // a view's own setting does not undo the rule
    EXPECT_TRUE(first->isExclusiveTouch());
    // The rule also holds for a view created after it was switched on.
    EXPECT_TRUE(ui::View::create()->isExclusiveTouch());
    twoTouches();
    // The first button holds its touch when the second one begins, so the second button gets no
    // tap at all.
    EXPECT_EQ(tapped, (std::vector<std::string> { "first" }));
    // The rule is process-wide; left on, it would change how touches behave in tests that run
    // later.
    ui::View::setEveryViewExclusiveTouch(false);
}

TEST(CRVNCustomButtonsTest, TheLeftItemsPullAnImageButtonTowardTheEdge)
{
    auto image = gfx::Image::imageWithColor(gfx::Color::black(), { 12, 20 });
    int taps = 0;
    auto items = leftBarButtonItemsWithImage(image, [&](ui::Control&) { ++taps; });
    // Asserted, not just expected, because the lines below index into the items.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->systemItem(), ui::BarButtonSystemItem::FixedSpace);
    // The negative width of the fixed space is what pulls the item after it toward the edge.
    EXPECT_EQ(items[0]->width(), -15);

    auto container = items[1]->customView();
    ASSERT_TRUE(container);
    // The container is 30 points wider than the 12-point image, 12 + 30 = 42, and keeps its height
    // of 20.
    EXPECT_EQ(container->frame(), gfx::Rect(0, 0, 42, 20));
    ASSERT_EQ(container->subviews().size(), 1u);
    auto button = std::dynamic_pointer_cast<ui::Button>(container->subviews()[0]);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->frame(), gfx::Rect(0, 0, 42, 20));
    EXPECT_EQ(button->contentEdgeInsets(), (gfx::EdgeInsets { -1, 0, 0, 0 }));
    EXPECT_EQ(button->imageForState(ui::ControlStateNormal), image);
    button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(taps, 1);
}

TEST(CRVNCustomButtonsTest, TheSpacersAreEmptyItemsOfTheGivenSize)
{
    auto items = emptyRightBarButtonItemsWithWidth(12);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->width(), -15);
    auto container = items[1]->customView();
    ASSERT_TRUE(container);
    // The same 30 points are added to the given width, 12 + 30 = 42; with no image to take a
    // height from, it is 1.
    EXPECT_EQ(container->frame(), gfx::Rect(0, 0, 42, 1));
    ASSERT_EQ(container->subviews().size(), 1u);
    auto button = std::dynamic_pointer_cast<ui::Button>(container->subviews()[0]);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->frame(), gfx::Rect(0, 0, 42, 1));
    EXPECT_EQ(button->imageForState(ui::ControlStateNormal), nullptr);
    // No action is attached, so the spacer reacts to no control event.
    EXPECT_EQ(button->allControlEvents(), 0u);

    auto clear = clearBarButtonItemWithImage(gfx::Image::imageWithColor(gfx::Color::black(), { 12, 20 }));
    ASSERT_TRUE(clear->customView());
    // This item adds 15 points instead of 30: 12 + 15 = 27. It takes its size from the image but
    // holds no button.
    EXPECT_EQ(clear->customView()->frame(), gfx::Rect(0, 0, 27, 20));
    EXPECT_TRUE(clear->customView()->subviews().empty());
}

} // namespace
