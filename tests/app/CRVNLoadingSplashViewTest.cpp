#include "app/CRVNLoadingSplashView.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ViewRenderer.h"
#include "signin/CRVNAuth.h"
#include "tests/support/TestHttpServer.h"
#include "util/ImageView+CRVNDownloadManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

double brightness(gfx::Color color)
{
    return (color.red + color.green + color.blue) / 3;
}

class LoadingSplashViewTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(kDistributorSimpleThumbnailKey);
    }

    fnd::testing::ManualRunLoop loop;
};

// The splash as the runner shows it, on each device at its screen size: the artwork is there, the
// logo sits where it belongs, and the drawing shows both.
TEST_F(LoadingSplashViewTest, EachDeviceDrawsItsArtworkWithTheLogoAndTheWatermarkInPlace)
{
    struct Case {
        fnd::UserInterfaceIdiom idiom;
        gfx::Rect screen;
        const char* background;
        const char* logo;
        double logoCenterMultiplier;
    };
    for (const auto& c : { Case { fnd::UserInterfaceIdiom::Phone, { 0, 0, 375, 667 }, "splash-bg-phone", "splash-lg-phone", 0.9 },
             Case { fnd::UserInterfaceIdiom::Pad, { 0, 0, 1024, 768 }, "splash-bg-tablet", "splash-lg-tablet", 1.0 } }) {
        SCOPED_TRACE(c.background);
        fnd::Device::currentDevice().setUserInterfaceIdiom(c.idiom);
        auto splash = CRVNLoadingSplashView::create();
        splash->setFrame(c.screen);
        splash->layoutIfNeeded();
        const double width = c.screen.size.width;
        const double height = c.screen.size.height;

        ASSERT_TRUE(splash->splashBackgroundImageView()->image());
        ASSERT_TRUE(splash->splashLogoImageView()->image());
        EXPECT_EQ(splash->splashBackgroundImageView()->image()->name(), c.background);
        EXPECT_EQ(splash->splashLogoImageView()->image()->name(), c.logo);
        EXPECT_EQ(splash->splashBackgroundImageView()->frame(), c.screen);
        const auto logo = splash->splashLogoImageView()->frame();
        EXPECT_DOUBLE_EQ(logo.size.width, 289);
        EXPECT_DOUBLE_EQ(logo.size.height, 186);
        // Frames land on whole points.
        EXPECT_NEAR(logo.origin.x + logo.size.width / 2, width / 2, 1.0);
        EXPECT_NEAR(logo.origin.y + logo.size.height / 2, height / 2 * c.logoCenterMultiplier, 1.0);
        const auto watermark = splash->providerWatermarkView()->frame();
        // 160 x 53, centred, its bottom 30 points above the splash's bottom.
        EXPECT_EQ(watermark, gfx::Rect((width - 160) / 2, height - 30 - 53, 160, 53));

        auto drawn = ui::ViewRenderer::imageOfView(*splash, 1);
        ASSERT_TRUE(drawn);
        ASSERT_EQ(drawn->pixelWidth(), static_cast<int>(width));
        ASSERT_EQ(drawn->pixelHeight(), static_cast<int>(height));
        // A dark, opaque sky behind everything.
        for (auto corner : { gfx::Point { 1, 1 }, gfx::Point { width - 2, height - 2 } }) {
            const auto sky = drawn->colorAtPoint(corner);
            EXPECT_EQ(sky.alpha, 1);
            EXPECT_LT(brightness(sky), 0.3);
        }
        // The light wordmark across the logo's lower part.
        int lit = 0;
        for (double x = logo.origin.x; x < logo.origin.x + logo.size.width; ++x)
            lit += brightness(drawn->colorAtPoint({ x, logo.origin.y + logo.size.height * 0.85 })) > 0.7;
        EXPECT_GT(lit, 20);
    }
}

// The phone's 2x screen shows the 2x artwork pixel for pixel: the wordmark's edges are as sharp as
// drawn, where the 1x files scaled up would smear each edge over several pixels.
TEST_F(LoadingSplashViewTest, TheTwiceAsLargeArtworkDrawsSharpEdgesOnThe2xScreen)
{
    ASSERT_EQ(fnd::Device::currentDevice().screenScale(), 2);
    auto splash = CRVNLoadingSplashView::create();
    splash->setFrame({ 0, 0, 375, 667 });
    splash->layoutIfNeeded();
    const auto& logoImage = splash->splashLogoImageView()->image();
    ASSERT_TRUE(logoImage);
    EXPECT_EQ(logoImage->scale(), 2);
    EXPECT_EQ(splash->splashBackgroundImageView()->image()->scale(), 2);

    auto drawn = ui::ViewRenderer::imageOfView(*splash);
    ASSERT_EQ(drawn->pixelWidth(), 750);
    ASSERT_EQ(drawn->pixelHeight(), 1334);

    // Along a row through the wordmark, each pixel is the 2x logo over the 2x sky.
    const auto folder = std::filesystem::path(QM_SOURCE_DIR) / "resources" / "images";
    auto logo = gfx::Image::imageWithContentsOfFile(folder / "splash-lg-phone@2x.png");
    auto sky = gfx::Image::imageWithContentsOfFile(folder / "splash-bg-phone@2x.png");
    ASSERT_TRUE(logo.ok());
    ASSERT_TRUE(sky.ok());
    const auto frame = splash->splashLogoImageView()->frame();
    const int left = static_cast<int>(frame.origin.x * 2), top = static_cast<int>(frame.origin.y * 2);
    ASSERT_EQ(left, frame.origin.x * 2) << "the logo lies on whole pixels";
    ASSERT_EQ(top, frame.origin.y * 2);
    const int row = static_cast<int>(logo.value()->pixelHeight() * 0.85);
    int edges = 0, blurred = 0, widestBlur = 0, side = -1;
    for (int x = 0; x < logo.value()->pixelWidth(); ++x) {
        SCOPED_TRACE("x = " + std::to_string(x));
        const gfx::Color over = logo.value()->pixelAt(x, row);
        const gfx::Color under = sky.value()->pixelAt(left + x, top + row);
        const gfx::Color shown = drawn->pixelAt(left + x, top + row);
        EXPECT_NEAR(shown.red, over.red * over.alpha + under.red * (1 - over.alpha), 3.0 / 255);
        EXPECT_NEAR(shown.green, over.green * over.alpha + under.green * (1 - over.alpha), 3.0 / 255);
        EXPECT_NEAR(shown.blue, over.blue * over.alpha + under.blue * (1 - over.alpha), 3.0 / 255);
        // From the dark sky to the light letters with at most one pixel of antialiasing between.
        const double light = brightness(shown);
        if (light > 0.3 && light < 0.7) {
            widestBlur = std::max(widestBlur, ++blurred);
            continue;
        }
        blurred = 0;
        const int now = light >= 0.7 ? 1 : 0;
        edges += side == 0 && now == 1;
        side = now;
    }
    EXPECT_GT(edges, 3);
    EXPECT_LE(widestBlur, 1);
}

TEST_F(LoadingSplashViewTest, TheWatermarkShowsTheStoredProviderLogoOrNothing)
{
    auto plain = CRVNLoadingSplashView::create();
    const auto& empty = plain->providerWatermarkView();
    ASSERT_TRUE(loop.runUntilIdle());
    EXPECT_FALSE(empty->currentProviderView());
    EXPECT_EQ(empty->alignment(), CRVNProviderWatermarkAlignmentFill);
    EXPECT_TRUE(empty->blackTint());

    // Only the ask is checked here (the logo is not served): the watermark's own tests fetch logos.
    qmtest::TestHttpServer server;
    const std::string logoURL = server.url("/providers/riverline/main.png");
    fnd::UserDefaults::standardUserDefaults().setString(logoURL, kDistributorSimpleThumbnailKey);
    auto signedIn = CRVNLoadingSplashView::create();
    ASSERT_TRUE(loop.runUntilIdle());
    const auto& logoView = signedIn->providerWatermarkView()->providerImageView();
    ASSERT_TRUE(logoView);
    EXPECT_EQ(signedIn->providerWatermarkView()->currentProviderView(), logoView);
    EXPECT_EQ(crvn_image_view::downloadURL(*logoView), fnd::URL::parse(logoURL));
}

// The runner draws the splash at the screen's scale: every artwork has a 2x file of twice the pixels.
TEST_F(LoadingSplashViewTest, EveryArtworkHasItsTwiceAsLargeFile)
{
    const auto folder = std::filesystem::path(QM_SOURCE_DIR) / "resources" / "images";
    for (const char* name : { "splash-bg-phone", "splash-bg-tablet", "splash-lg-phone", "splash-lg-tablet" }) {
        SCOPED_TRACE(name);
        auto single = gfx::Image::imageWithContentsOfFile(folder / (std::string(name) + ".png"));
        auto twice = gfx::Image::imageWithContentsOfFile(folder / (std::string(name) + "@2x.png"));
        ASSERT_TRUE(single.ok());
        ASSERT_TRUE(twice.ok());
        EXPECT_EQ(twice.value()->pixelWidth(), 2 * single.value()->pixelWidth());
        EXPECT_EQ(twice.value()->pixelHeight(), 2 * single.value()->pixelHeight());
    }
    const auto logo = gfx::Image::imageWithContentsOfFile(folder / "splash-lg-phone.png");
    ASSERT_TRUE(logo.ok());
    EXPECT_EQ(logo.value()->pixelWidth(), 289);
    EXPECT_EQ(logo.value()->pixelHeight(), 186);
}

} // namespace
