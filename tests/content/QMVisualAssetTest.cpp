/*
 * Checks which of an asset's three image URLs is chosen and how the resize query is added to it.
 * Two rules of choice are covered: the screen scale, with fallback to another resolution, and the
 * pixel width of a container, with fixed thresholds. The device scale and the WiFi answer are
 * process-wide state, so the fixture installs its own answer before each test and clears both
 * afterwards.
 */
#include "content/QMThumbnail.h"
#include "content/QMVisualAsset.h"

#include "platform/foundation/Device.h"
#include "util/CRVNAkamai.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

constexpr const char* kSmall = "https://img.example.com/a@1x.jpg";
constexpr const char* kMedium = "https://img.example.com/a@2x.jpg";
constexpr const char* kHigh = "https://img.example.com/a@3x.jpg";

class QMVisualAssetTest : public ::testing::Test {
protected:
    // The callback reads the member each time it is asked, so a test can switch m_onWiFi halfway
    // through and the next URL reflects it.
    void SetUp() override { setAkamaiReachableViaWiFiTest([this] { return m_onWiFi; }); }
    void TearDown() override
    {
        // The callback captures this fixture, which is destroyed after each test; left installed,
        // it would refer to a dead object. The device is shared as well, so without the reset a
        // scale set here would leak into later tests.
        setAkamaiReachableViaWiFiTest(nullptr);
        fnd::Device::currentDevice().reset();
    }
    static void setScale(double scale) { fnd::Device::currentDevice().setScreenScale(scale); }
    static std::string text(const std::optional<fnd::URL>& url) { return url ? url->absoluteString() : "(none)"; }

    bool m_onWiFi = true;
    QMVisualAsset m_full { json { { "v1x", kSmall }, { "v2x", kMedium }, { "v3x", kHigh } } };
};

} // namespace

TEST_F(QMVisualAssetTest, ImageURLFollowsTheScreenScaleAndFallsBack)
{
    struct Case {
        json asset;
        double scale;
        std::string expected;
    } cases[] = {
        { { { "v1x", kSmall }, { "v2x", kMedium }, { "v3x", kHigh } }, 3, kHigh },
        { { { "v1x", kSmall }, { "v2x", kMedium }, { "v3x", kHigh } }, 2, kMedium },
        { { { "v1x", kSmall }, { "v2x", kMedium }, { "v3x", kHigh } }, 1, kSmall },
        { { { "v1x", kSmall } }, 3, kSmall },
        { { { "v3x", kHigh } }, 1, kHigh },
        { { { "v3x", kHigh }, { "v1x", kSmall } }, 2, kSmall },
        { { { "v2x", "/images/a@2x.jpg" }, { "v3x", kHigh } }, 2, kHigh },
        { json::object(), 2, "(none)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asset.dump() + " at scale " + std::to_string(c.scale));
        setScale(c.scale);
        EXPECT_EQ(text(QMVisualAsset(c.asset).imageURL()), c.expected);
        EXPECT_EQ(text(QMThumbnail(c.asset).imageURL()), c.expected);
    }
}

TEST_F(QMVisualAssetTest, ContainerWidthInPixelsPicksTheResolution)
{
    // The width in pixels is points times scale: 179 × 2 = 358 is still small, 180 × 2 = 360
    // starts medium, 359.5 × 2 = 719 is its last whole pixel, and 360 × 2 = 720 starts high. The
    // rows at scale 3 reach the same limits from other point widths, as in 120 × 3 = 360.
    struct Case {
        double scale;
        double points;
        std::string expected;
    } cases[] = {
        { 2, 179, std::string(kSmall) + "?resize=358px:*&output-quality=90" },
        { 2, 180, std::string(kMedium) + "?resize=360px:*&output-quality=90" },
        { 2, 359.5, std::string(kMedium) + "?resize=719px:*&output-quality=90" },
        { 2, 360, std::string(kHigh) + "?resize=720px:*&output-quality=90" },
        { 3, 119, std::string(kSmall) + "?resize=357px:*&output-quality=90" },
        { 3, 120, std::string(kMedium) + "?resize=360px:*&output-quality=90" },
        { 3, 240, std::string(kHigh) + "?resize=720px:*&output-quality=90" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.points) + " points at scale " + std::to_string(c.scale));
        setScale(c.scale);
        EXPECT_EQ(text(m_full.assetURLForContainerSize({ c.points, 100 })), c.expected);
    }
}

TEST_F(QMVisualAssetTest, UrlForSizeHasNoFallbackButTheContainerURLFallsBackToTheScreenScale)
{
    setScale(2);
    QMVisualAsset withoutHigh(json { { "v1x", kSmall }, { "v2x", kMedium } });
    EXPECT_FALSE(withoutHigh.urlForSize({ 800, 10 }));
    // The size counts as pixels here: 400 lies in the medium range of 360 to 719. Taken as points
    // at scale 2 it would be 800 and find nothing, as in the line above.
    EXPECT_EQ(text(withoutHigh.urlForSize({ 400, 10 })), kMedium);
    // 400 points want the high resolution; the medium one comes instead, tagged with the width asked for.
    m_onWiFi = false;
    // The tag is 400 × 2 = 800 pixels, and the quality drops from 90 to 70 because the device is
    // now off WiFi.
    EXPECT_EQ(text(withoutHigh.assetURLForContainerSize({ 400, 300 })), std::string(kMedium) + "?resize=800px:*&output-quality=70");
}

TEST_F(QMVisualAssetTest, EmptyAssetAnswersNoURLFromEveryOperation)
{
    // Three sources without a usable URL: an empty object, an object whose values are a number, a
    // relative path and null, and a bare text that is no object at all.
    for (const json& source : { json::object(), json { { "v1x", 12 }, { "v2x", "a@2x.jpg" }, { "v3x", nullptr } }, json("v1x") }) {
        SCOPED_TRACE(source.dump());
        QMVisualAsset asset(source);
        EXPECT_FALSE(asset.imageURL());
        EXPECT_FALSE(asset.urlForSize({ 100, 100 }));
        EXPECT_FALSE(asset.assetURLForContainerSize({ 100, 100 }));
        EXPECT_FALSE(asset.assetURLForContainerWidth({ 100, 100 }));
    }
}

TEST_F(QMVisualAssetTest, PixelSizeUsesTheWholeScreenScale)
{
    setScale(2.5);
    // The fraction of the scale is dropped, not rounded: 2.5 counts as 2 and gives 200 by 100,
    // where rounding up would give 300 by 150.
    EXPECT_EQ(m_full.sizeFromPointsToPixels({ 100, 50 }), (gfx::Size { 200, 100 }));
    setScale(3);
    EXPECT_EQ(m_full.sizeFromPointsToPixels({ 100, 50 }), (gfx::Size { 300, 150 }));
}

TEST_F(QMVisualAssetTest, WidthTaggedURLsTagTheScreenScaleImage)
{
    setScale(3);
    // The image follows the scale alone: 100 × 3 = 300 pixels would pick the small image under the
    // container thresholds, yet the high one is returned.
    EXPECT_EQ(text(m_full.assetURLForContainerWidth({ 100, 10 })), std::string(kHigh) + "?resize=300px:*&output-quality=90");
    // The width is cut to whole points, 100.7 to 100. The last argument decides whether it is then
    // multiplied by the scale: false leaves 100, and true in the next line gives 300.
    EXPECT_EQ(text(m_full.assetURLForContainerWidthFloor({ 100.7, 10 }, false)), std::string(kHigh) + "?resize=100px:*&output-quality=90");
    EXPECT_EQ(text(m_full.assetURLForContainerWidthFloor({ 100, 10 }, true)), std::string(kHigh) + "?resize=300px:*&output-quality=90");
}
