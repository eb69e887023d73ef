/*
 * Picks one of three optional image URLs by drawn width or screen scale and adds Akamai size and
 * quality tags to it. The container methods work out a pixel width, choose a URL and hand both to
 * taggedWithWidth, so a missing URL ends as nullopt.
 */
#include "content/QMVisualAsset.h"

#include "content/QMParser.h"
#include "platform/foundation/Device.h"
#include "util/CRVNAkamai.h"

#include <cmath>

namespace {

std::optional<fnd::URL> firstPresent(const std::optional<fnd::URL>& a, const std::optional<fnd::URL>& b, const std::optional<fnd::URL>& c)
{
    if (a)
        return a;
    if (b)
        return b;
    return c;
}

std::optional<fnd::URL> taggedWithWidth(const std::optional<fnd::URL>& url, double width)
{
    if (!url)
        return std::nullopt;
    // The quality tag goes onto the already sized URL. When no size tag can be added, the result
    // is nothing rather than the untagged URL.
    auto sized = URLWithAppendedAkamaiSizeTagWithWidth(*url, width, std::nullopt);
    if (!sized)
        return std::nullopt;
    return URLWithAppendedAkamaiQualityTag(*sized);
}

} // namespace

QMVisualAsset::QMVisualAsset(const nlohmann::json& dictionary)
{
    if (!dictionary.is_object())
        return;
    m_small = QMParser::NSURLConsistencyCheck(QMParser::valueForKey(dictionary, "v1x"));
    m_medium = QMParser::NSURLConsistencyCheck(QMParser::valueForKey(dictionary, "v2x"));
    m_high = QMParser::NSURLConsistencyCheck(QMParser::valueForKey(dictionary, "v3x"));
}

std::optional<fnd::URL> QMVisualAsset::imageURL() const
{
    double scale = fnd::Device::currentDevice().screenScale();
    if (scale == 3)
        return firstPresent(m_high, m_medium, m_small);
    if (scale == 2)
        return firstPresent(m_medium, m_small, m_high);
    return firstPresent(m_small, m_medium, m_high);
}

std::optional<fnd::URL> QMVisualAsset::urlForSize(gfx::Size pixels) const
{
    if (pixels.width >= 720)
        return m_high;
    if (pixels.width >= 360)
        return m_medium;
    return m_small;
}

gfx::Size QMVisualAsset::sizeFromPointsToPixels(gfx::Size points) const
{
    // A fractional scale counts as its whole part here: 100 points at scale 2.6 become 200 pixels.
    // imageURL compares the untruncated 2.6 and so uses the small-first order.
    double scale = std::trunc(fnd::Device::currentDevice().screenScale());
    return { points.width * scale, points.height * scale };
}

std::optional<fnd::URL> QMVisualAsset::assetURLForContainerSize(gfx::Size points) const
{
    gfx::Size pixels = sizeFromPointsToPixels(points);
    auto url = urlForSize(pixels);
    // urlForSize does not look at other resolutions, so an empty slot falls back to the scale
    // order. A width of 200 points at scale 2 is 400 pixels and selects medium; if that is empty,
    // small is tried, then high. The tag carries 400 in each case.
    if (!url)
        url = imageURL();
    return taggedWithWidth(url, pixels.width);
}

std::optional<fnd::URL> QMVisualAsset::assetURLForContainerWidth(gfx::Size points) const
{
    return taggedWithWidth(imageURL(), sizeFromPointsToPixels(points).width);
}

std::optional<fnd::URL> QMVisualAsset::assetURLForContainerWidthFloor(gfx::Size size, bool relativeToScreenScale) const
{
    double width = relativeToScreenScale ? sizeFromPointsToPixels(size).width : size.width;
    return taggedWithWidth(imageURL(), width);
}
