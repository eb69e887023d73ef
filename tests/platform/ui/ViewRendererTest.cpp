#include "platform/ui/ViewRenderer.h"

#include "platform/foundation/ManualRunLoop.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

    auto image = render();
    std::filesystem::path reference = std::filesystem::path(QM_SOURCE_DIR) / "tests/platform/ui/snapshots/small-screen.png";
    if (std::getenv("QM_UPDATE_SNAPSHOTS")) {
        ASSERT_TRUE(image->writePNGToFile(reference).ok());
        GTEST_SKIP() << "reference written to " << reference;
    }
    auto expected = gfx::Image::imageWithContentsOfFile(reference);
    ASSERT_TRUE(expected.ok()) << expected.error().localizedDescription() << " (QM_UPDATE_SNAPSHOTS=1 writes it)";
    ASSERT_EQ(expected.value()->pixelWidth(), image->pixelWidth());
    ASSERT_EQ(expected.value()->pixelHeight(), image->pixelHeight());
    // Anti-aliasing may differ a little between library versions; a changed drawing differs a lot.
    int differing = 0;
    for (int y = 0; y < image->pixelHeight(); ++y) {
        for (int x = 0; x < image->pixelWidth(); ++x) {
            gfx::Color a = image->pixelAt(x, y), b = expected.value()->pixelAt(x, y);
            double delta = std::max({ std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue), std::abs(a.alpha - b.alpha) });
            if (delta > 24.0 / 255)
                ++differing;
        }
    }
    auto actualPath = std::filesystem::temp_directory_path() / "quillmere-small-screen.png";
    EXPECT_LE(differing, image->pixelWidth() * image->pixelHeight() / 200)
        << "more than 0.5 % of the pixels changed; the new rendering is in " << actualPath;
    if (differing > image->pixelWidth() * image->pixelHeight() / 200)
        (void)image->writePNGToFile(actualPath);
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
