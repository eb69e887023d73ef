// The image of an artwork in up to three resolutions (reply keys "v1x", "v2x", "v3x"). Screens ask it for
// the one URL that fits where the image is drawn: the resolution is chosen from the container's width in
// pixels, or from the screen scale without a size, and the URL is tagged for the image network so that
// the image arrives resized and compressed. Reads the screen scale on every call and caches nothing.
#pragma once

#include "platform/foundation/URL.h"
#include "platform/graphics/Geometry.h"

#include <nlohmann/json.hpp>

#include <optional>

class QMVisualAsset {
public:
    QMVisualAsset() = default;
    explicit QMVisualAsset(const nlohmann::json& dictionary);

    // The resolution for the screen scale: scale 3 tries high, medium, small; scale 2 medium, small,
    // high; any other scale small, medium, high.
    std::optional<fnd::URL> imageURL() const;
    // By the width in pixels: high from 720, medium from 360, small below; no fallback.
    std::optional<fnd::URL> urlForSize(gfx::Size pixels) const;
    // Points times the screen scale truncated to a whole number.
    gfx::Size sizeFromPointsToPixels(gfx::Size points) const;
    // The URL for a container (urlForSize on its pixel size, else imageURL) with the image network's
    // size tag (the pixel width) and quality tag appended.
    std::optional<fnd::URL> assetURLForContainerSize(gfx::Size points) const;
    // imageURL tagged with the container's pixel width.
    std::optional<fnd::URL> assetURLForContainerWidth(gfx::Size points) const;
    // imageURL tagged with the width, converted to pixels only when relativeToScreenScale is set.
    std::optional<fnd::URL> assetURLForContainerWidthFloor(gfx::Size size, bool relativeToScreenScale) const;

    const std::optional<fnd::URL>& small() const { return m_small; }
    const std::optional<fnd::URL>& medium() const { return m_medium; }
    const std::optional<fnd::URL>& high() const { return m_high; }

private:
    std::optional<fnd::URL> m_small;
    std::optional<fnd::URL> m_medium;
    std::optional<fnd::URL> m_high;
};
