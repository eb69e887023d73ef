#include "platform/ui/ViewRenderer.h"

#include "platform/foundation/ManualRunLoop.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/ImageOnPixels.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/CircularProgressView.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/WebView.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/VisualEffectView.h"
#include "platform/ui/Window.h"
#include "support/SnapshotTesting.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numbers>

using namespace ui;

namespace {

const gfx::Color kWhite = gfx::Color::whiteColor();
const gfx::Color kRed = gfx::Color::rgb255(255, 0, 0);
const gfx::Color kBlue = gfx::Color::rgb255(0, 0, 255);
const gfx::Color kGreen = gfx::Color::rgb255(0, 255, 0);

void expectColor(gfx::Color actual, gfx::Color expected, double tolerance = 3.0 / 255)
{
    EXPECT_NEAR(actual.red, expected.red, tolerance);
    EXPECT_NEAR(actual.green, expected.green, tolerance);
    EXPECT_NEAR(actual.blue, expected.blue, tolerance);
    EXPECT_NEAR(actual.alpha, expected.alpha, tolerance);
}

// How many pixels of a rectangle (in points of a scale-2 image) pass a test.
template<typename Predicate>
int countPixels(const gfx::Image& image, const gfx::Rect& rect, Predicate predicate)
{
    int count = 0;
    for (int y = static_cast<int>(rect.minY() * 2); y < static_cast<int>(rect.maxY() * 2); ++y) {
        for (int x = static_cast<int>(rect.minX() * 2); x < static_cast<int>(rect.maxX() * 2); ++x)
            count += predicate(image.pixelAt(x, y));
    }
    return count;
}

// Each colour byte (red, green, blue) of the whole pixels of a window `width` x `height` pixels (a
// fractional scale's part of a pixel at the edge left out) in two pictures of it: visit(x, y, a, b).
template<typename Visit>
void forEachColourByte(const gfx::Image& a, const gfx::Image& b, double width, double height, Visit visit)
{
    cairo_surface_t* as = a.cairoSurface();
    cairo_surface_t* bs = b.cairoSurface();
    cairo_surface_flush(as);
    cairo_surface_flush(bs);
    const int stride = cairo_image_surface_get_stride(as);
    const unsigned char* ad = cairo_image_surface_get_data(as);
    const unsigned char* bd = cairo_image_surface_get_data(bs);
    for (int y = 0; y < static_cast<int>(height); ++y) {
        for (int x = 0; x < static_cast<int>(width); ++x) {
            for (int channel = 0; channel < 3; ++channel) {
                const size_t i = static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4 + channel;
                visit(x, y, ad[i], bd[i]);
            }
        }
    }
}

class ViewRendererTest : public ::testing::Test {
protected:
    ViewRendererTest()
    {
        window = Window::create({ 0, 0, 100, 80 });
        window->setBackgroundColor(kWhite);
    }

    std::shared_ptr<View> addView(const gfx::Rect& frame, gfx::Color color, View* parent = nullptr)
    {
        auto view = View::create(frame);
        view->setBackgroundColor(color);
        (parent ? *parent : *window).addSubview(view);
        return view;
    }

    std::shared_ptr<gfx::Image> render(double scale = 2) { return ViewRenderer::imageOfView(*window, scale); }

    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<Window> window;
};

} // namespace

TEST_F(ViewRendererTest, DrawsBackgroundsAtTheDeviceScaleBackToFront)
{
    addView({ 10, 10, 40, 40 }, kRed);
    addView({ 30, 30, 40, 40 }, kBlue);
    auto image = render();
    EXPECT_EQ(image->pixelWidth(), 200);
    EXPECT_EQ(image->pixelHeight(), 160);
    EXPECT_EQ(image->scale(), 2);
    expectColor(image->colorAtPoint({ 5, 5 }), kWhite);
    expectColor(image->colorAtPoint({ 20, 20 }), kRed);
    expectColor(image->colorAtPoint({ 40, 40 }), kBlue);
    expectColor(image->colorAtPoint({ 69.75, 69.75 }), kBlue);
    expectColor(image->colorAtPoint({ 70.25, 70.25 }), kWhite);
}

TEST_F(ViewRendererTest, HiddenAndTransparentViewsDrawNothingAndAlphaBlendsTheWholeSubtree)
{
    addView({ 0, 0, 20, 20 }, kRed)->setHidden(true);
    addView({ 20, 0, 20, 20 }, kRed)->setAlpha(0);
    auto faded = addView({ 50, 0, 40, 40 }, kRed);
    faded->setAlpha(0.5);
    addView({ 0, 0, 20, 20 }, kBlue, faded.get()); // covers its parent: no red shows through
    auto image = render();
    expectColor(image->colorAtPoint({ 10, 10 }), kWhite);
    expectColor(image->colorAtPoint({ 30, 10 }), kWhite);
    expectColor(image->colorAtPoint({ 60, 10 }), gfx::Color::rgba(0.5, 0.5, 1));
    expectColor(image->colorAtPoint({ 80, 30 }), gfx::Color::rgba(1, 0.5, 0.5));
}

TEST_F(ViewRendererTest, CornerRadiusBordersAndClippingShapeTheView)
{
    auto rounded = addView({ 10, 10, 60, 60 }, kRed);
    rounded->layer().setCornerRadius(20);
    rounded->layer().setBorderWidth(4);
    rounded->layer().setBorderColor(kBlue);
    rounded->setClipsToBounds(true);
    addView({ 40, 40, 60, 60 }, kGreen, rounded.get()); // sticks out of its parent's bounds
    auto image = render();
    expectColor(image->colorAtPoint({ 11, 11 }), kWhite); // cut corner
    expectColor(image->colorAtPoint({ 40, 11 }), kBlue); // border along the top edge
    expectColor(image->colorAtPoint({ 40, 20 }), kRed);
    expectColor(image->colorAtPoint({ 60, 60 }), kGreen);
    expectColor(image->colorAtPoint({ 68.5, 55 }), kBlue); // the border stays over the subviews
    expectColor(image->colorAtPoint({ 80, 60 }), kWhite); // clipped to the parent
}

TEST_F(ViewRendererTest, TransformsTurnAndScaleAViewAboutItsCentre)
{
    auto bar = addView({ 40, 10, 20, 60 }, kRed); // a tall bar in the middle
    bar->setTransform(gfx::AffineTransform::makeRotation(std::numbers::pi / 2));
    auto image = render();
    expectColor(image->colorAtPoint({ 50, 15 }), kWhite);
    expectColor(image->colorAtPoint({ 25, 40 }), kRed);
    expectColor(image->colorAtPoint({ 75, 40 }), kRed);
}

TEST_F(ViewRendererTest, ShadowsGradientsAndShapeMasksAreDrawn)
{
    auto card = addView({ 10, 10, 30, 30 }, kRed);
    card->layer().setShadowOpacity(1);
    card->layer().setShadowRadius(0);
    card->layer().setShadowOffset({ 5, 5 });

    auto gradientHost = addView({ 50, 0, 50, 80 }, gfx::Color::clear());
    auto gradient = GradientLayer::layer();
    gradient->setFrame({ 0, 0, 50, 80 });
    gradient->setColors({ kRed, kBlue });
    gradientHost->layer().addSublayer(gradient);

    auto masked = addView({ 10, 50, 30, 30 }, kGreen);
    auto mask = ShapeLayer::layer();
    mask->setPath(BezierPath::bezierPathWithRect({ 0, 0, 15, 30 }));
    masked->layer().setMask(mask);

    auto image = render();
    expectColor(image->colorAtPoint({ 42, 42 }), gfx::Color::black()); // the hard shadow, 5 points down and right
    expectColor(image->colorAtPoint({ 38, 8 }), kWhite);
    expectColor(image->colorAtPoint({ 75, 0.25 }), kRed, 6.0 / 255);
    expectColor(image->colorAtPoint({ 75, 79.75 }), kBlue, 6.0 / 255);
    expectColor(image->colorAtPoint({ 15, 60 }), kGreen);
    expectColor(image->colorAtPoint({ 30, 60 }), kWhite); // outside the mask's path
}

TEST_F(ViewRendererTest, ImageViewsPlaceTheirImageByContentMode)
{
    auto image = gfx::Image::imageWithColor(kBlue, { 10, 20 }, 2);
    auto fit = ImageView::create({ 0, 0, 40, 40 });
    fit->setImage(image);
    fit->setContentMode(ContentMode::ScaleAspectFit);
    window->addSubview(fit);
    auto topLeft = ImageView::create({ 50, 0, 40, 40 });
    topLeft->setImage(image);
    topLeft->setContentMode(ContentMode::TopLeft);
    window->addSubview(topLeft);

    auto snapshot = render();
    expectColor(snapshot->colorAtPoint({ 20, 20 }), kBlue);
    expectColor(snapshot->colorAtPoint({ 5, 20 }), kWhite); // fitted: 20 x 40 in the middle
    expectColor(snapshot->colorAtPoint({ 35, 20 }), kWhite);
    expectColor(snapshot->colorAtPoint({ 55, 15 }), kBlue);
    expectColor(snapshot->colorAtPoint({ 65, 15 }), kWhite);
    expectColor(snapshot->colorAtPoint({ 55, 25 }), kWhite);
}

TEST_F(ViewRendererTest, LabelsDrawTheirTextCentredVerticallyInTheirColour)
{
    auto label = Label::create({ 0, 20, 100, 40 });
    label->setText("HH");
    label->setFont(gfx::Font::boldSystemFontOfSize(20));
    label->setTextColor(kRed);
    label->setTextAlignment(gfx::TextAlignment::Center);
    window->addSubview(label);
    auto image = render();

    // Find the ink of the text: red pixels only, inside the label, around its middle.
    double minX = 1e9, maxX = -1, minY = 1e9, maxY = -1;
    for (int y = 0; y < image->pixelHeight(); ++y) {
        for (int x = 0; x < image->pixelWidth(); ++x) {
            gfx::Color c = image->pixelAt(x, y);
            if (c.green < 0.5) {
                EXPECT_GT(c.red, 0.9);
                minX = std::min(minX, x / 2.0), maxX = std::max(maxX, x / 2.0);
                minY = std::min(minY, y / 2.0), maxY = std::max(maxY, y / 2.0);
            }
        }
    }
    ASSERT_GE(maxX, 0) << "no text was drawn";
    EXPECT_NEAR((minX + maxX) / 2, 50, 1.5);
    auto font = gfx::Font::boldSystemFontOfSize(20);
    EXPECT_NEAR(maxY - minY, font.capHeight(), 1.0);
    // The line box is centred: its baseline sits ascender below the top of the centred line.
    double lineTop = 20 + (40 - font.lineHeight()) / 2;
    EXPECT_NEAR(maxY, lineTop + font.ascender(), 1.0);

    // Drawn again after a change, the label shows it (its layout is reused only while nothing it
    // was made from changed): the ink's width in a colour.
    const auto inkWidth = [&](gfx::Color colour) {
        auto drawn = render();
        double left = 1e9, right = -1;
        for (int y = 40; y < 120; ++y) {
            for (int x = 0; x < drawn->pixelWidth(); ++x) {
                const gfx::Color c = drawn->pixelAt(x, y);
                if (std::abs(c.red - colour.red) < 0.1 && std::abs(c.green - colour.green) < 0.1 && std::abs(c.blue - colour.blue) < 0.1)
                    left = std::min(left, x / 2.0), right = std::max(right, x / 2.0);
            }
        }
        return right < 0 ? 0.0 : right - left;
    };
    const double twoLetters = inkWidth(kRed);
    label->setText("HHHH");
    EXPECT_GT(inkWidth(kRed), twoLetters * 1.8);
    label->setTextColor(kBlue);
    EXPECT_EQ(inkWidth(kRed), 0);
    EXPECT_GT(inkWidth(kBlue), twoLetters * 1.8);
    label->setFont(gfx::Font::boldSystemFontOfSize(10));
    EXPECT_LT(inkWidth(kBlue), twoLetters * 1.2);
}

TEST_F(ViewRendererTest, ASmallScreenMatchesItsReferenceSnapshot)
{
    auto header = addView({ 0, 0, 100, 24 }, gfx::Color::rgb255(20, 30, 60));
    auto title = Label::create({ 4, 2, 92, 20 });
    title->setText("QUILLMERE");
    title->setFont(gfx::Font::fontWithName("AvenirLTPro-Black", 14).value());
    title->setTextColor(kWhite);
    title->setTextAlignment(gfx::TextAlignment::Center);
    header->addSubview(title);
    auto tile = addView({ 8, 32, 40, 40 }, gfx::Color::rgb255(230, 80, 40));
    tile->layer().setCornerRadius(8);
    tile->layer().setShadowOpacity(0.5);
    tile->layer().setShadowRadius(2);
    tile->layer().setShadowOffset({ 0, 2 });
    auto badge = ImageView::create({ 56, 36, 32, 32 });
    badge->setImage(gfx::Image::imageNamed("test-swatch"));
    window->addSubview(badge);

    qmtest::expectMatchesReferenceSnapshot(*render(), "tests/platform/ui/snapshots/small-screen.png");
}

TEST_F(ViewRendererTest, WritesAWindowAsAPNGFile)
{
    addView({ 10, 10, 20, 20 }, kRed);
    auto path = qmtest::dataDirectory() / "window.png";
    auto written = ViewRenderer::writePNGToFile(*window, path, 1);
    ASSERT_TRUE(written.ok());
    auto read = gfx::Image::imageWithContentsOfFile(path);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value()->size(), (gfx::Size { 100, 80 }));
    expectColor(read.value()->pixelAt(15, 15), kRed);
}

TEST_F(ViewRendererTest, AnimatingViewsAreDrawnAsTheyShowAtTheMoment)
{
    auto view = addView({ 0, 0, 20, 20 }, kRed);
    ViewAnimation::animateWithDuration(1.0, 0, ViewAnimationOptionCurveLinear, [&] {
        view->setAlpha(0);
        view->setCenter({ 60, 10 });
    });
    loop.runFor(std::chrono::milliseconds(500));
    auto image = render();
    expectColor(image->colorAtPoint({ 5, 10 }), kWhite); // moved away from its start already
    expectColor(image->colorAtPoint({ 35, 10 }), gfx::Color::rgba(1, 0.5, 0.5), 4.0 / 255); // half-way, half faded
    expectColor(image->colorAtPoint({ 55, 10 }), kWhite); // not at its end yet
}

namespace {

// A picture with detail in every pixel and partly transparent: colour ramps across, alpha down,
// alternate pixels lighter, so any difference in filtering or compositing shows.
std::shared_ptr<gfx::Image> translucentRamps(int width, int height, double scale)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t alpha = 96 + static_cast<uint32_t>(y * 159 / height);
            auto premultiplied = [&](uint32_t value) { return value * alpha / 255; };
            const uint32_t pixel = alpha << 24 | premultiplied(static_cast<uint32_t>(x * 255 / width)) << 16
                | premultiplied(static_cast<uint32_t>((x + y) % 2 ? 200 : 40)) << 8 | premultiplied(static_cast<uint32_t>(255 - y * 255 / height));
            std::memcpy(data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4, &pixel, 4);
        }
    }
    cairo_surface_mark_dirty(surface);
    return gfx::Image::imageWithSurface(surface, scale);
}

// The largest difference in any channel of any pixel (255 when the sizes differ).
int largestDifference(const gfx::Image& a, const gfx::Image& b)
{
    cairo_surface_t* sa = a.cairoSurface();
    cairo_surface_t* sb = b.cairoSurface();
    cairo_surface_flush(sa);
    cairo_surface_flush(sb);
    const int height = cairo_image_surface_get_height(sa), stride = cairo_image_surface_get_stride(sa);
    if (height != cairo_image_surface_get_height(sb) || stride != cairo_image_surface_get_stride(sb)
        || cairo_image_surface_get_width(sa) != cairo_image_surface_get_width(sb))
        return 255;
    const unsigned char* da = cairo_image_surface_get_data(sa);
    const unsigned char* db = cairo_image_surface_get_data(sb);
    int largest = 0;
    for (size_t i = 0; i < static_cast<size_t>(height) * stride; ++i)
        largest = std::max(largest, std::abs(da[i] - db[i]));
    return largest;
}

// Draws the scene `build` makes (with a white window of 100 x 80 points, `faded` the view under
// test) at `scale`, as it is and with an empty subview in `faded` (which then draws through a group
// like any view holding more than one thing): the same pixels, to `tolerance` levels, the first
// without a group unless `group`.
void expectTheSameAsThroughAGroup(const std::function<void(Window& scene, std::shared_ptr<View>& faded)>& build, double scale, bool group,
    int tolerance)
{
    auto draw = [&](bool withEmptySubview, uint64_t& groups) {
        auto scene = Window::create({ 0, 0, 100, 80 });
        scene->setBackgroundColor(kWhite);
        std::shared_ptr<View> faded;
        build(*scene, faded);
        if (withEmptySubview)
            faded->addSubview(View::create({ 0, 0, 1, 1 })); // draws nothing, but is something more
        const uint64_t before = gfx::groupsPushed();
        auto image = ViewRenderer::imageOfView(*scene, scale);
        groups = gfx::groupsPushed() - before;
        return image;
    };
    uint64_t directGroups = 0, groupGroups = 0;
    auto direct = draw(false, directGroups);
    auto grouped = draw(true, groupGroups);
    EXPECT_EQ(groupGroups, 1u);
    EXPECT_EQ(directGroups, group ? 1u : 0u);
    EXPECT_LE(largestDifference(*direct, *grouped), tolerance);
}

} // namespace

// A view that shows one picture and nothing else fades by painting the picture with its alpha: the
// very pixels of compositing a group of it with that alpha (the way any other view fades), with no
// group's pixels held. The group's pixels are those of the same view holding an empty subview. An
// enlarged picture is scaled as it is drawn, and the group's pixels start elsewhere than the
// window's: cairo's sample positions may round differently, by one level at a few pixels.
// Views that draw more than their picture, or whose picture does not land on whole pixels
// (turned), still fade through a group.
TEST_F(ViewRendererTest, APictureAloneFadesWithoutAGroupToTheSamePixels)
{
    struct Case {
        const char* name;
        double alpha;
        double scale;
        gfx::Rect frame;
        ContentMode mode;
        bool clips; // the view and its parent clip to their bounds
        bool turned;
        bool group; // drawn through a group all the same
        int tolerance; // levels
    };
    // The picture is 120 x 80 pixels at scale 2 (60 x 40 points).
    const Case cases[] = {
        { "at its size, half faded", 0.5, 2, { 10, 10, 60, 40 }, ContentMode::ScaleToFill, false, false, false, 0 },
        { "enlarged at a fractional place", 0.3, 2, { 7.3, 5.6, 80.4, 55.1 }, ContentMode::ScaleToFill, false, false, false, 1 },
        { "shrunk at the window scale 1.79", 0.75, 1.79, { 3.3, 2.7, 41, 27 }, ContentMode::ScaleToFill, false, false, false, 0 },
        { "aspect fill cut to its bounds", 0.6, 2, { 0, 0, 100, 30 }, ContentMode::ScaleAspectFill, true, false, false, 0 },
        { "nearly invisible at scale 3", 0.02, 3, { 20, 10, 50, 50 }, ContentMode::ScaleAspectFit, false, false, false, 1 },
        { "nearly opaque", 0.99, 2, { 12.25, 4.75, 66, 44 }, ContentMode::Center, false, false, false, 0 },
        { "turned", 0.5, 2, { 20, 10, 60, 40 }, ContentMode::ScaleToFill, false, true, true, 0 },
    };
    const auto picture = translucentRamps(120, 80, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectTheSameAsThroughAGroup(
            [&](Window& scene, std::shared_ptr<View>& faded) {
                auto parent = View::create({ 0, 10, 100, 60 });
                parent->setClipsToBounds(c.clips);
                scene.addSubview(parent);
                auto imageView = ImageView::create(c.frame);
                imageView->setImage(picture);
                imageView->setContentMode(c.mode);
                imageView->setClipsToBounds(c.clips);
                imageView->setAlpha(c.alpha);
                if (c.turned)
                    imageView->setTransform(gfx::AffineTransform::makeRotation(0.3));
                parent->addSubview(imageView);
                faded = imageView;
            },
            c.scale, c.group, c.tolerance);
    }
}

// A view that only fills its square background (a dimming layer over a picture) is drawn with its
// opacity as the fill's alpha, to the very pixels of the group of it, with no group's pixels held;
// round corners still take a group.
TEST_F(ViewRendererTest, ABackgroundAloneFadesWithoutAGroupToTheSamePixels)
{
    struct Case {
        const char* name;
        gfx::Color color;
        double alpha;
        double scale;
        gfx::Rect frame;
        double cornerRadius;
        bool group;
    };
    const Case cases[] = {
        { "black dimming at the phone's scale", gfx::Color::black(), 0.15, 2, { 0, 0, 100, 60 }, 0, false },
        { "translucent colour at a fractional place", gfx::Color::rgba(0.2, 0.6, 0.9, 0.7), 0.45, 1.79, { 3.3, 7.6, 55.5, 31.2 }, 0, false },
        { "nearly opaque at scale 3", gfx::Color::rgba(0.9, 0.1, 0.3), 0.97, 3, { 10.1, 0, 40, 40.4 }, 0, false },
        { "round corners", gfx::Color::black(), 0.5, 2, { 10, 10, 50, 30 }, 6, true },
    };
    const auto picture = translucentRamps(200, 120, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectTheSameAsThroughAGroup(
            [&](Window& scene, std::shared_ptr<View>& faded) {
                auto under = ImageView::create({ 0, 0, 100, 60 });
                under->setImage(picture);
                scene.addSubview(under);
                auto dimming = View::create(c.frame);
                dimming->setBackgroundColor(c.color);
                dimming->setAlpha(c.alpha);
                dimming->layer().setCornerRadius(c.cornerRadius);
                scene.addSubview(dimming);
                faded = dimming;
            },
            c.scale, c.group, 0);
    }
}

// A picture fading in as it arrives (the animation on the clock) is drawn with its alpha of the
// moment, without a group, all of it: where an aspect-filled picture reaches beyond the view's
// bounds (the view not clipping) it shows there faded too, as it shows there once opaque.
TEST_F(ViewRendererTest, APictureFadingInOnTheClockShowsAllOfItselfAtItsAlphaOfTheMoment)
{
    auto imageView = ImageView::create({ 10, 30, 60, 20 });
    imageView->setImage(gfx::Image::imageWithColor(kRed, { 60, 40 }, 2));
    imageView->setContentMode(ContentMode::ScaleAspectFill); // 60 x 40 about the view's centre: y 20 to 60
    window->addSubview(imageView);
    imageView->setAlpha(0);
    ViewAnimation::animateWithDuration(1.0, 0, ViewAnimationOptionCurveLinear, [&] { imageView->setAlpha(1); });
    loop.runFor(std::chrono::milliseconds(250));
    const uint64_t before = gfx::groupsPushed();
    auto image = render();
    EXPECT_EQ(gfx::groupsPushed(), before);
    const gfx::Color quarter = gfx::Color::rgba(1, 0.75, 0.75);
    expectColor(image->colorAtPoint({ 40, 40 }), quarter, 4.0 / 255);
    expectColor(image->colorAtPoint({ 40, 23 }), quarter, 4.0 / 255); // beyond the bounds
    expectColor(image->colorAtPoint({ 40, 57 }), quarter, 4.0 / 255);
    expectColor(image->colorAtPoint({ 40, 15 }), kWhite);
    expectColor(image->colorAtPoint({ 5, 40 }), kWhite);
}

// A faded view that paints nothing of its own (a caption holding a title and a badge) fades all it
// holds wherever that draws: italic glyphs below the title's and the caption's bounds, a picture
// filling beyond its view, a turned badge's shadow. Each pixel is the opaque scene's blended
// halfway with the white under it; a caption that clips shows only its bounds' part of them.
TEST_F(ViewRendererTest, AViewThatPaintsNothingFadesAllItHoldsWhereverItDraws)
{
    const auto picture = translucentRamps(120, 80, 2);
    for (const bool clips : { false, true }) {
        for (const double scale : { 1.79, 2.0 }) {
            SCOPED_TRACE(testing::Message() << (clips ? "clipping" : "not clipping") << " at " << scale);
            auto draw = [&](double alpha) {
                auto scene = Window::create({ 0, 0, 100, 80 });
                scene->setBackgroundColor(kWhite);
                auto caption = View::create({ 10, 20, 70, 40 });
                caption->setClipsToBounds(clips);
                caption->setAlpha(alpha);
                scene->addSubview(caption);
                auto title = Label::create({ 0, 30, 70, 10 });
                title->setFont(gfx::Font::italicSystemFontOfSize(18));
                title->setTextColor(kRed);
                title->setText("Wjgy fly");
                caption->addSubview(title);
                auto art = ImageView::create({ 20, -4, 30, 10 }); // filled, 30 x 20 about its centre
                art->setImage(picture);
                art->setContentMode(ContentMode::ScaleAspectFill);
                caption->addSubview(art);
                auto badge = View::create({ 58, 4, 10, 10 });
                badge->setBackgroundColor(kBlue);
                badge->setTransform(gfx::AffineTransform::makeRotation(0.4));
                badge->layer().setShadowOpacity(1);
                badge->layer().setShadowRadius(2);
                badge->layer().setShadowOffset({ 4, 4 });
                caption->addSubview(badge);
                return ViewRenderer::imageOfView(*scene, scale);
            };
            const auto faded = draw(0.5), opaque = draw(1);
            int largest = 0, outsideShown = 0;
            // The caption's bounds in pixels; its edges (on fractions of pixels) are left out.
            const double left = 10 * scale, right = 80 * scale, top = 20 * scale, bottom = 60 * scale;
            forEachColourByte(*faded, *opaque, 100 * scale, 80 * scale, [&](int x, int y, int f, int o) {
                const bool inside = x >= left && x + 1 <= right && y >= top && y + 1 <= bottom;
                if (!inside && x + 1 > left - 1 && x < right + 1 && y + 1 > top - 1 && y < bottom + 1)
                    return;
                const int expected = clips && !inside ? 255 : (255 + o + 1) / 2;
                largest = std::max(largest, std::abs(f - expected));
                if (!inside && f < 250)
                    ++outsideShown;
            });
            EXPECT_LE(largest, 2);
            EXPECT_EQ(outsideShown > 0, !clips); // the scene draws beyond the caption
        }
    }
}

// A faded label that is only its text, or a faded view holding such labels, gathers just where the text
// lands: every kind of text shows all of itself at the alpha (the faded pixels are the opaque ones half
// over white), short words at the left of a wide label, lines centred, a shadow, underlines, an italic
// overhang, an attached picture, a font shrunk to fit.
TEST_F(ViewRendererTest, AFadedLabelShowsAllOfItsTextAtItsAlpha)
{
    const auto picture = translucentRamps(24, 24, 2);
    struct Case {
        const char* label;
        std::function<void(Label&)> set;
    };
    const Case cases[] = {
        { "a word at the left", [](Label& l) { l.setText("Wjgy"); } },
        { "lines centred", [](Label& l) {
             l.setNumberOfLines(0);
             l.setTextAlignment(gfx::TextAlignment::Center);
             l.setText("Show title goes here and wraps");
         } },
        { "right aligned with a shadow", [](Label& l) {
             l.setTextAlignment(gfx::TextAlignment::Right);
             l.setShadowColor(kBlue);
             l.setShadowOffset({ -3, 4 }); // within the bounds: a label's group ends at its bounds
             l.setText("Shadowed");
         } },
        { "underlined italic", [](Label& l) {
             gfx::TextAttributes attributes = gfx::TextAttributes::withFont(gfx::Font::italicSystemFontOfSize(22), kRed);
             attributes.underlineStyle = gfx::UnderlineStyle::Single;
             l.setAttributedText(gfx::AttributedString("fly Wf", attributes));
         } },
        { "an attached picture", [&](Label& l) {
             gfx::AttributedString text("Go ", gfx::TextAttributes::withFont(gfx::Font::systemFontOfSize(16), kRed));
             text.append(gfx::AttributedString::attributedStringWithAttachment({ picture, 0, -6, 24, 24 }));
             l.setAttributedText(text);
         } },
        { "shrunk to fit", [](Label& l) {
             l.setAdjustsFontSizeToFitWidth(true);
             l.setMinimumScaleFactor(0.5);
             l.setText("A title far too long for this label's width");
         } },
    };
    for (const auto& c : cases) {
        for (const int way : { 0, 1, 2, 3 }) {
            const bool held = way >= 2;
            const double scale = way % 2 ? 2.0 : 1.79;
            SCOPED_TRACE(testing::Message() << c.label << (held ? " in a faded view" : "") << " at " << scale);
            auto draw = [&](double alpha) {
                auto scene = Window::create({ 0, 0, 200, 80 });
                scene->setBackgroundColor(kWhite);
                auto holder = View::create({ 5, 5, 190, 70 });
                scene->addSubview(holder);
                auto label = Label::create(held ? gfx::Rect { 5, 5, 180, 60 } : gfx::Rect { 10, 10, 180, 60 });
                label->setFont(gfx::Font::boldSystemFontOfSize(20));
                label->setTextColor(kRed);
                c.set(*label);
                (held ? holder : label)->setAlpha(alpha);
                (held ? *holder : *scene).addSubview(label);
                if (held) { // a second label in the view, its text overlapping the first's
                    auto other = Label::create({ 0, 30, 120, 30 });
                    other->setTextColor(kBlue);
                    other->setText("Other");
                    holder->addSubview(other);
                }
                return ViewRenderer::imageOfView(*scene, scale);
            };
            const auto faded = draw(0.5), opaque = draw(1);
            int largest = 0, drawn = 0;
            forEachColourByte(*faded, *opaque, 200 * scale, 80 * scale, [&](int, int, int f, int o) {
                largest = std::max(largest, std::abs(f - (255 + o + 1) / 2));
                drawn += o < 128;
            });
            EXPECT_LE(largest, 2);
            EXPECT_GT(drawn, 100); // the text is there to fade
        }
    }
}

TEST_F(ViewRendererTest, ALabelBreaksItsLinesForItsWidthAndUnderlinesEachLineUnderItsBaseline)
{
    window->setFrame({ 0, 0, 200, 100 });
    auto font = gfx::Font::boldSystemFontOfSize(20);
    gfx::TextAttributes attributes = gfx::TextAttributes::withFont(font, kRed);
    attributes.underlineStyle = gfx::UnderlineStyle::Single;
    gfx::AttributedString text("SHOW TITLE GOES HERE", attributes);
    auto label = Label::create({ 0, 0, 200, 100 });
    label->setNumberOfLines(0);
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setAttributedText(text);
    window->addSubview(label);

    gfx::TextLayoutOptions options;
    options.width = 200;
    options.alignment = gfx::TextAlignment::Center;
    options.defaultAttributes = label->defaultAttributes();
    gfx::TextLayout layout(text, options);
    // "SHOW TITLE " fits 200 points of this font; the rest goes on the second line.
    ASSERT_EQ(layout.lines().size(), 2u);
    EXPECT_EQ(layout.lines()[0].range, (gfx::TextRange { 0, 11 }));
    EXPECT_EQ(layout.lines()[1].range, (gfx::TextRange { 11, 9 }));

    auto image = render();
    double top = (100 - layout.size().height) / 2; // the label centres its text block
    for (const auto& line : layout.lines()) {
        SCOPED_TRACE(line.range.location);
        // The underline: the longest red run of a pixel row between the baseline and the line's bottom.
        int bestRow = -1, bestStart = 0, bestLength = 0;
        for (int y = static_cast<int>((top + line.baseline) * 2); y < static_cast<int>((top + line.rect.maxY()) * 2); ++y) {
            int start = 0, length = 0;
            for (int x = 0; x < image->pixelWidth(); ++x) {
                gfx::Color c = image->pixelAt(x, y);
                bool red = c.red > 0.6 && c.green < 0.4;
                length = red ? length + 1 : 0;
                if (red && length == 1)
                    start = x;
                if (length > bestLength)
                    bestRow = y, bestStart = start, bestLength = length;
            }
        }
        ASSERT_GE(bestRow, 0) << "no underline drawn";
        double y = bestRow / 2.0, left = bestStart / 2.0, right = (bestStart + bestLength) / 2.0;
        EXPECT_GT(y, top + line.baseline);
        EXPECT_LT(y, top + line.baseline + font.descender() * -1 + 1);
        // As wide as the line's text, centred like it.
        EXPECT_NEAR(left, line.glyphBounds.minX(), 2.5);
        EXPECT_GE(right, line.glyphBounds.maxX() - 1);
        EXPECT_LE(right, line.rect.maxX() + 1);
    }
}

TEST_F(ViewRendererTest, ControlsDrawTheirStockLooksByState)
{
    window->setFrame({ 0, 0, 320, 200 });
    auto progress = std::make_shared<ProgressView>(gfx::Rect { 10, 10, 100, 4 });
    progress->setProgress(0.25f);
    progress->setProgressTintColor(kBlue);
    progress->setTrackTintColor(kGreen);
    window->addSubview(progress);
    auto on = std::make_shared<Switch>(gfx::Rect { 10, 30, 51, 31 });
    on->setOn(true);
    on->setOnTintColor(kRed);
    window->addSubview(on);
    auto off = std::make_shared<Switch>(gfx::Rect { 70, 30, 51, 31 });
    window->addSubview(off);
    auto spinning = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::Gray);
    spinning->setFrame({ 130, 30, 20, 20 });
    spinning->setColor(kBlue);
    spinning->startAnimating();
    window->addSubview(spinning);
    auto stopped = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::Gray);
    stopped->setFrame({ 160, 30, 20, 20 });
    stopped->setHidesWhenStopped(false);
    stopped->setColor(kRed);
    window->addSubview(stopped);
    auto web = WebView::create({ 200, 0, 120, 80 });
    web->loadHTMLString("<html><head><title>Page</title></head><body style='margin:8px'><b>WWWW</b>"
                        "<p style='color:#808080;margin:4px 0'>WWWWW</p></body></html>",
        "https://www.example.com/page");
    window->addSubview(web);
    loop.runUntilIdle();
    auto pages = std::make_shared<PageControl>(gfx::Rect { 10, 70, 100, 37 });
    pages->setNumberOfPages(3);
    pages->setCurrentPage(1);
    pages->setCurrentPageIndicatorTintColor(kRed);
    pages->setPageIndicatorTintColor(kBlue);
    window->addSubview(pages);

    auto image = render();
    auto inkIn = [&](gfx::Rect rect, auto predicate) { return countPixels(*image, rect, predicate); };
    auto dark = [](gfx::Color c) { return c.red + c.green + c.blue < 1.5; };
    // Progress: the first quarter in the progress tint, the rest in the track tint.
    expectColor(image->colorAtPoint({ 20, 12 }), kBlue);
    expectColor(image->colorAtPoint({ 80, 12 }), kGreen);
    // Switches: on fills its track with the on tint and puts the white thumb on the right; off
    // leaves the track white with the thumb on the left.
    expectColor(image->colorAtPoint({ 18, 45 }), kRed);
    expectColor(image->colorAtPoint({ 46, 45 }), kWhite);
    expectColor(image->colorAtPoint({ 112, 45 }), kWhite);
    // The spinner shows while animating; a stopped one that stays visible shows too.
    EXPECT_GT(inkIn({ 130, 30, 20, 20 }, [](gfx::Color c) { return c.blue > 0.5 && c.red < 0.5; }), 20);
    EXPECT_GT(inkIn({ 160, 30, 20, 20 }, [](gfx::Color c) { return c.red > 0.5 && c.blue < 0.5; }), 20);
    // Page dots: the current one in its tint between the others.
    expectColor(image->colorAtPoint({ 60, 88.5 }), kRed);
    expectColor(image->colorAtPoint({ 44, 88.5 }), kBlue);
    expectColor(image->colorAtPoint({ 76, 88.5 }), kBlue);
    // The web view: its page on white, the bold line in black and the grey paragraph under it.
    expectColor(image->colorAtPoint({ 316, 76 }), kWhite);
    EXPECT_GT(inkIn({ 200, 8, 120, 20 }, dark), 40);
    EXPECT_GT(inkIn({ 200, 28, 120, 24 }, [](gfx::Color c) { return c.red < 0.8 && std::abs(c.red - c.blue) < 0.05; }), 20);
}

TEST_F(ViewRendererTest, TextFieldsShowTheirPlaceholderUntilTheyHoldTextAndHideSecureText)
{
    window->setFrame({ 0, 0, 200, 120 });
    auto makeField = [&](double y, std::string text, bool secure) {
        auto field = TextField::create({ 0, y, 200, 40 });
        field->setPlaceholder("WWWWWW");
        field->setText(std::move(text));
        field->setSecureTextEntry(secure);
        field->setTextColor(kRed);
        field->setFont(gfx::Font::systemFontOfSize(20));
        window->addSubview(field);
    };
    makeField(0, "", false);
    makeField(40, "WWWWWW", false);
    makeField(80, "WWWWWW", true);
    auto image = render();
    auto count = [&](double top, auto predicate) { return countPixels(*image, { 0, top, 200, 40 }, predicate); };
    auto red = [](gfx::Color c) { return c.red > 0.8 && c.green < 0.3; };
    auto grey = [](gfx::Color c) { return c.red < 0.9 && std::abs(c.red - c.blue) < 0.05 && std::abs(c.red - c.green) < 0.05; };
    EXPECT_EQ(count(0, red), 0);
    EXPECT_GT(count(0, grey), 100); // the placeholder, in grey
    int shown = count(40, red);
    EXPECT_GT(shown, 100);
    EXPECT_EQ(count(40, grey), 0);
    // Bullets instead of the letters: far less ink than six W's.
    int bullets = count(80, red);
    EXPECT_GT(bullets, 20);
    EXPECT_LT(bullets, shown / 2);
}

TEST_F(ViewRendererTest, TableRowsDrawSeparatorsAndTheirStockAccessories)
{
    class Rows : public TableViewDataSource {
    public:
        int tableViewNumberOfRowsInSection(TableView&, int) override { return 3; }
        std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView&, const IndexPath& indexPath) override
        {
            auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "row");
            cell->setAccessoryType(indexPath.row == 0 ? TableViewCellAccessoryType::DisclosureIndicator
                    : indexPath.row == 1             ? TableViewCellAccessoryType::Checkmark
                                                     : TableViewCellAccessoryType::None);
            cell->setTintColor(kBlue);
            return cell;
        }
    };
    window->setFrame({ 0, 0, 200, 132 });
    auto rows = std::make_shared<Rows>();
    auto table = TableView::create({ 0, 0, 200, 132 });
    table->setDataSource(rows);
    table->setSeparatorColor(kRed);
    window->addSubview(table);
    window->layoutIfNeeded();
    auto image = render();
    // The separator under each row, from 15 points in.
    expectColor(image->colorAtPoint({ 5, 43.75 }), kWhite);
    expectColor(image->colorAtPoint({ 100, 43.75 }), kRed);
    expectColor(image->colorAtPoint({ 100, 87.75 }), kRed);
    auto inkIn = [&](gfx::Rect rect, auto predicate) { return countPixels(*image, rect, predicate); };
    gfx::Rect accessory0 { 200 - TableViewCell::kAccessoryWidth, 4, TableViewCell::kAccessoryWidth, 36 };
    auto grey = [](gfx::Color c) { return c.red < 0.95 && std::abs(c.red - c.blue) < 0.05; };
    auto blue = [](gfx::Color c) { return c.blue > 0.8 && c.red < 0.5; };
    EXPECT_GT(inkIn(accessory0, grey), 20); // the grey chevron
    EXPECT_GT(inkIn(accessory0.offsetBy(0, 44), blue), 20); // the checkmark in the tint
    EXPECT_EQ(inkIn(accessory0.offsetBy(0, 88), grey) + inkIn(accessory0.offsetBy(0, 88), blue), 0);
}

TEST_F(ViewRendererTest, ASingleLineLabelThatAdjustsItsFontShrinksToItsWidth)
{
    // "TV-PG" at 40 pt is some 140 pt wide; in a 60 pt label it shrinks to about 17 pt.
    auto label = Label::create({ 20, 20, 60, 40 });
    label->setText("TV-PG");
    label->setFont(gfx::Font::boldSystemFontOfSize(40));
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.05);
    window->addSubview(label);
    auto image = render(1);
    int top = 80, bottom = -1, left = 100, right = -1;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 100; ++x) {
            if (image->pixelAt(x, y).red < 0.5) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    EXPECT_LT(bottom - top + 1, 16); // capitals some 12 pt high
    EXPECT_GE(left, 20);
    EXPECT_LE(right, 80);
    EXPECT_GT(right - left + 1, 45); // the whole text across the label, not a letter and an ellipsis
}

TEST_F(ViewRendererTest, AGradientMaskLetsTheViewThroughByItsAlphaAndNothingOutsideItsBounds)
{
    // Red, masked from transparent at the top to opaque at the bottom; the mask ends 10 short of the
    // view's right edge.
    auto masked = addView({ 0, 0, 60, 80 }, kRed);
    auto mask = GradientLayer::layer();
    mask->setFrame({ 0, 0, 50, 80 });
    mask->setColors({ gfx::Color::black().withAlpha(0), kBlue });
    masked->layer().setMask(mask);
    masked->setAlpha(0.5); // the view's own alpha still applies, over the masked picture

    auto image = render();
    expectColor(image->colorAtPoint({ 25, 0.25 }), kWhite, 6.0 / 255);
    expectColor(image->colorAtPoint({ 25, 40 }), gfx::Color::rgba(1, 0.75, 0.75, 1), 6.0 / 255);
    expectColor(image->colorAtPoint({ 25, 79.75 }), gfx::Color::rgba(1, 0.5, 0.5, 1), 6.0 / 255);
    expectColor(image->colorAtPoint({ 55, 79.75 }), kWhite); // beyond the mask's bounds
}

TEST_F(ViewRendererTest, TheCircularProgressRingAnimatesOnTheClockAndFillsClockwiseFromTheTop)
{
    auto ring = CircularProgressView::create({ 20, 10, 60, 60 });
    ring->setMaximumValue(4);
    ring->setValue(1);
    ring->setProgressColor(kRed);
    ring->setProgressLineWidth(6);
    ring->setProgressCapType(gfx::LineCap::Butt);
    ring->setEmptyLineColor(kBlue);
    ring->setEmptyLineWidth(6);
    ring->setEmptyCapType(gfx::LineCap::Butt);
    ring->setProgressAngle(100);
    ring->setProgressRotationAngle(50);
    ring->setInnerBackgroundColor(kGreen);
    window->addSubview(ring);

    // A quarter: the top-right quadrant is filled, the rest is track, the middle is the disc.
    auto image = render();
    expectColor(image->colorAtPoint({ 60.5, 16.5 }), kRed); // upper right, on the ring (radius 27)
    expectColor(image->colorAtPoint({ 39.5, 16.5 }), kBlue); // upper left
    expectColor(image->colorAtPoint({ 50, 67 }), kBlue); // bottom
    expectColor(image->colorAtPoint({ 50, 40 }), kGreen);

    // Animated to 3 over 2 s: half-way it shows 2 (the right half), at the end 3.
    ring->setValue(3, fnd::fromSeconds(2));
    EXPECT_DOUBLE_EQ(ring->value(), 3);
    EXPECT_DOUBLE_EQ(ring->presentedValue(), 1);
    EXPECT_TRUE(ring->isAnimating());
    loop.runFor(1.0);
    EXPECT_DOUBLE_EQ(ring->presentedValue(), 2);
    image = render();
    expectColor(image->colorAtPoint({ 60.5, 63.5 }), kRed); // lower right
    expectColor(image->colorAtPoint({ 39.5, 63.5 }), kBlue); // lower left
    loop.runFor(5.0);
    EXPECT_DOUBLE_EQ(ring->presentedValue(), 3);
    EXPECT_DOUBLE_EQ(ring->presentedFraction(), 0.75);
    EXPECT_FALSE(ring->isAnimating());

    // Values are kept within 0 ... maximum; a new maximum clamps the value.
    ring->setValue(9);
    EXPECT_DOUBLE_EQ(ring->value(), 4);
    ring->setMaximumValue(2);
    EXPECT_DOUBLE_EQ(ring->value(), 2);
    ring->setValue(-1);
    EXPECT_DOUBLE_EQ(ring->presentedFraction(), 0);
    ring->setMaximumValue(0);
    EXPECT_DOUBLE_EQ(ring->presentedFraction(), 0);
}

TEST_F(ViewRendererTest, VisualEffectViewBlursAndTintsWhatLiesUnderIt)
{
    // A sharp red stripe across the window; effect views over its left and right halves, the right
    // one half transparent (drawn through a transparency layer of its own).
    addView({ 0, 38, 100, 4 }, kRed);
    auto dark = std::make_shared<VisualEffectView>(BlurEffectStyle::Dark);
    dark->setFrame({ 0, 20, 50, 40 });
    window->addSubview(dark);
    auto faded = std::make_shared<VisualEffectView>(BlurEffectStyle::Light);
    faded->setFrame({ 50, 20, 50, 40 });
    faded->setAlpha(0.5);
    window->addSubview(faded);
    auto image = render(1);

    // Outside the effects nothing changes.
    expectColor(image->pixelAt(25, 5), kWhite);
    // Under the dark effect the white is darkened; the stripe is spread over its neighbours: less
    // red on it, some red beside it, and its own redness still the strongest.
    auto redness = [](gfx::Color c) { return c.red - c.green; };
    const auto onStripe = image->pixelAt(25, 39), beside = image->pixelAt(25, 33), far = image->pixelAt(25, 24);
    EXPECT_LT(far.red, 0.5);
    EXPECT_GT(redness(onStripe), redness(beside));
    EXPECT_GT(redness(beside), redness(far) + 0.01);
    EXPECT_LT(redness(onStripe), 0.5);
    // The half-transparent effect blurs the same backdrop: the stripe is spread there too.
    const auto fadedOn = image->pixelAt(75, 39), fadedBeside = image->pixelAt(75, 33);
    EXPECT_LT(redness(fadedOn), 0.9);
    EXPECT_GT(redness(fadedBeside), 0.02);
    expectColor(image->pixelAt(75, 5), kWhite);
}

namespace {

// A layer that counts how often it is drawn.
class CountingLayer : public Layer {
public:
    void drawContents(gfx::Context&) const override { ++draws; }
    mutable int draws = 0;
};

std::shared_ptr<CountingLayer> countDraws(View& view)
{
    auto layer = std::make_shared<CountingLayer>();
    layer->setFrame(view.bounds());
    view.layer().addSublayer(layer);
    return layer;
}

} // namespace

// What lies wholly under an opaque view drawn after it is not drawn at all: a screen under a
// full-screen one, also when the opaque part is a subview of a clear container. What shows at an
// edge, through a corner, translucency or a turn is drawn.
TEST_F(ViewRendererTest, ViewsWhollyCoveredByAnOpaqueViewAreNotDrawn)
{
    auto screen = addView({ 0, 0, 100, 80 }, kRed);
    auto row = addView({ 10, 10, 50, 20 }, kGreen, screen.get());
    auto screenDraws = countDraws(*screen), rowDraws = countDraws(*row);
    auto container = addView({ 0, 0, 100, 80 }, gfx::Color::clear());
    auto cover = addView({ 0, 0, 100, 80 }, kBlue, container.get());

    auto image = render();
    EXPECT_EQ(screenDraws->draws, 0);
    EXPECT_EQ(rowDraws->draws, 0);
    expectColor(image->colorAtPoint({ 20, 20 }), kBlue);
    // A page laid out beyond the window (a portrait page under a landscape player) shows only its
    // part inside it.
    screen->setFrame({ 0, 0, 80, 140 });
    screenDraws->draws = 0;
    render();
    EXPECT_EQ(screenDraws->draws, 0);
    screen->setFrame({ 0, 0, 100, 80 });

    const struct {
        const char* what;
        std::function<void()> change;
        std::function<void()> undo;
    } cases[] = {
        { "an edge shows", [&] { cover->setFrame({ 1, 0, 99, 80 }); }, [&] { cover->setFrame({ 0, 0, 100, 80 }); } },
        { "translucent", [&] { cover->setAlpha(0.99); }, [&] { cover->setAlpha(1); } },
        { "translucent colour", [&] { cover->setBackgroundColor(kBlue.withAlpha(0.5)); }, [&] { cover->setBackgroundColor(kBlue); } },
        { "round corners", [&] { cover->layer().setCornerRadius(4); }, [&] { cover->layer().setCornerRadius(0); } },
        { "turned", [&] { cover->setTransform(gfx::AffineTransform::makeRotation(0.01)); }, [&] { cover->setTransform({}); } },
        { "hidden", [&] { container->setHidden(true); }, [&] { container->setHidden(false); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        screenDraws->draws = 0;
        render();
        EXPECT_EQ(screenDraws->draws, 1);
        c.undo();
    }
    // Views drawn over it that together cover it, overlapping or edge to edge on fractions of a
    // point (a page rising over the one that leaves it), hide it as one would; a gap between them
    // shows it.
    container->setHidden(true);
    auto leaving = addView({ 0, -18.3, 100, 60.1 }, kBlue);
    auto rising = addView({ 0, 41.8, 60.7, 38.2 }, kGreen);
    auto beside = addView({ 60.7, 30, 39.3, 50 }, kWhite);
    screenDraws->draws = 0;
    image = render();
    EXPECT_EQ(screenDraws->draws, 0);
    expectColor(image->colorAtPoint({ 30, 60 }), kGreen);
    EXPECT_TRUE(ViewRenderer::coverWithOpaqueColour({ leaving.get(), rising.get(), beside.get() }, { 0, 0, 100, 80 }));
    EXPECT_FALSE(ViewRenderer::coverWithOpaqueColour({ leaving.get(), rising.get() }, { 0, 0, 100, 80 }));
    beside->setFrame({ 60.8, 30, 39.2, 50 });
    image = render();
    EXPECT_EQ(screenDraws->draws, 1);
    expectColor(image->colorAtPoint({ 60.75, 60 }), kRed, 0.5); // the screen shows through the gap
    for (const auto& view : { leaving, rising, beside })
        view->removeFromSuperview();
    container->setHidden(false);

    // The row (drawn by its screen) is its screen's business: covered within it by a sibling.
    cover->setFrame({ 0, 0, 100, 40 }); // the screen's lower half shows
    addView({ 0, 0, 70, 35 }, kWhite, screen.get());
    screenDraws->draws = rowDraws->draws = 0;
    image = render();
    EXPECT_EQ(screenDraws->draws, 1);
    EXPECT_EQ(rowDraws->draws, 0);
    expectColor(image->colorAtPoint({ 20, 60 }), kRed);
}

// A still picture without an alpha channel hides what lies under it as an opaque background does
// (a page's picture over the clip's player under it); one with an alpha channel, one showing frames
// or one fitted inside its view (bars beside it) leaves that drawn.
TEST_F(ViewRendererTest, AStillOpaquePictureHidesWhatLiesUnderIt)
{
    auto picture = [](int width, int height) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 0, 1, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        return gfx::Image::imageWithSurface(surface, 2);
    };
    auto page = addView({ 0, 0, 100, 80 }, kRed);
    page->setClipsToBounds(true);
    auto under = addView({ 0, 0, 100, 80 }, kBlue, page.get());
    auto underDraws = countDraws(*under);
    auto art = ImageView::create({ -20, 0, 140, 80 });
    art->setImage(picture(280, 160));
    art->setContentMode(ContentMode::ScaleAspectFill);
    page->addSubview(art);
    auto image = render();
    EXPECT_EQ(underDraws->draws, 0);
    expectColor(image->colorAtPoint({ 0.5, 0.5 }), kGreen);
    expectColor(image->colorAtPoint({ 99.5, 79.5 }), kGreen);

    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        { "an alpha channel", [&] { art->setImage(gfx::Image::imageWithColor(kGreen, { 140, 80 }, 2)); } },
        { "fitted, with bars", [&] {
             art->setImage(picture(280, 100));
             art->setContentMode(ContentMode::ScaleAspectFit);
         } },
        { "showing frames", [&] {
             art->setAnimationImages({ picture(280, 160), picture(280, 160) });
             art->startAnimating();
         } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        underDraws->draws = 0;
        render();
        EXPECT_EQ(underDraws->draws, 1);
        art->stopAnimating();
        art->setAnimationImages({});
        art->setImage(picture(280, 160));
        art->setContentMode(ContentMode::ScaleAspectFill);
    }
}

// A background wholly under an opaque subview is left unfilled; wherever the subview lets something
// through (an edge, translucency, a corner, a turn, a scrolled view's other part), it is filled.
TEST_F(ViewRendererTest, ABackgroundShowsWhereverItsOpaqueSubviewLetsItThrough)
{
    auto parent = addView({ 0, 0, 100, 80 }, kRed);
    auto cover = addView({ 0, 0, 100, 80 }, kBlue, parent.get());
    expectColor(render()->colorAtPoint({ 0.5, 0.5 }), kBlue);
    EXPECT_TRUE(ViewRenderer::coversWithOpaqueColour(*parent, { 0, 0, 100, 80 }));
    EXPECT_FALSE(ViewRenderer::coversWithOpaqueColour(*parent, { 0, 0, 100, 81 }));

    const struct {
        const char* what;
        std::function<void()> change;
        std::function<void()> undo;
        gfx::Point where;
    } cases[] = {
        { "an edge shows", [&] { cover->setFrame({ 1, 0, 99, 80 }); }, [&] { cover->setFrame({ 0, 0, 100, 80 }); }, { 0.5, 40 } },
        { "translucent", [&] { cover->setAlpha(0.5); }, [&] { cover->setAlpha(1); }, { 50, 40 } },
        { "round corners", [&] { cover->layer().setCornerRadius(10); }, [&] { cover->layer().setCornerRadius(0); }, { 0.5, 0.5 } },
        { "turned", [&] { cover->setTransform(gfx::AffineTransform::makeRotation(0.1)); }, [&] { cover->setTransform({}); }, { 99.5, 0.5 } },
        { "scrolled", [&] { parent->setBounds({ 0, 40, 100, 80 }); }, [&] { parent->setBounds({ 0, 0, 100, 80 }); }, { 50, 79.5 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        const gfx::Color seen = render()->colorAtPoint(c.where);
        EXPECT_GT(seen.red, 0.3);
        c.undo();
    }
}
