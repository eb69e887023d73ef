/*
 * Compares a rendering with its stored PNG, or replaces that PNG on request, and tells the caller
 * which of the two happened. Mismatches are recorded as non-fatal failures, so the calling test
 * goes on and has to look at the result itself if it wants to skip.
 */
#include "SnapshotTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace qmtest {

SnapshotResult expectMatchesReferenceSnapshot(const gfx::Image& image, std::string_view reference)
{
    const std::filesystem::path path = std::filesystem::path(QM_SOURCE_DIR) / reference;
    if (std::getenv("QM_UPDATE_SNAPSHOTS")) {
        std::filesystem::create_directories(path.parent_path());
        EXPECT_TRUE(image.writePNGToFile(path).ok()) << path;
        // Nothing was compared on this path; the caller learns it from this value.
        return SnapshotResult::Written;
    }
    auto expected = gfx::Image::imageWithContentsOfFile(path);
    if (!expected.ok()) {
        ADD_FAILURE() << path << ": " << expected.error().localizedDescription() << " (QM_UPDATE_SNAPSHOTS=1 writes it)";
        // Matched means only that no reference was written. The failure is already recorded with
        // googletest, here and on the paths below.
        return SnapshotResult::Matched;
    }
    const auto& want = *expected.value();
    const auto actualPath = std::filesystem::temp_directory_path() / ("quillmere-" + path.filename().string());
    // Checked before the pixel loop, which uses one set of coordinates for both images.
    if (want.pixelWidth() != image.pixelWidth() || want.pixelHeight() != image.pixelHeight()) {
        (void)image.writePNGToFile(actualPath);
        ADD_FAILURE() << path << ": the rendering is " << image.pixelWidth() << " x " << image.pixelHeight() << " pixels, the reference "
                      << want.pixelWidth() << " x " << want.pixelHeight() << "; the rendering is in " << actualPath;
        return SnapshotResult::Matched;
    }
    long differing = 0;
    for (int y = 0; y < image.pixelHeight(); ++y) {
        for (int x = 0; x < image.pixelWidth(); ++x) {
            const gfx::Color a = image.pixelAt(x, y), b = want.pixelAt(x, y);
            const double delta = std::max({ std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue), std::abs(a.alpha - b.alpha) });
            if (delta > 24.0 / 255)
                ++differing;
        }
    }
    // The cast comes first so that the product is computed as a long. A 640 x 360 picture has
    // 230400 pixels, so 1152 may differ.
    const long allowed = static_cast<long>(image.pixelWidth()) * image.pixelHeight() / 200;
    if (differing > allowed) {
        (void)image.writePNGToFile(actualPath);
        ADD_FAILURE() << path << ": " << differing << " pixels changed (at most " << allowed << " may); the rendering is in " << actualPath;
    }
    return SnapshotResult::Matched;
}

} // namespace qmtest
