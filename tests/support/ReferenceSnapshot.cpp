/*
 * Checks a rendered image pixel by pixel against a PNG under the source tree, or stores it there
 * as the new reference, and reports through the running googletest test.
 */
#include "support/ReferenceSnapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qmtest {

void expectMatchesReferenceSnapshot(const gfx::Image& image, const std::string& referencePath)
{
    const std::filesystem::path reference = std::filesystem::path(QM_SOURCE_DIR) / referencePath;
    // Only the variable's presence counts, so setting it to 0 also writes the reference.
    if (std::getenv("QM_UPDATE_SNAPSHOTS")) {
        std::filesystem::create_directories(reference.parent_path());
        ASSERT_TRUE(image.writePNGToFile(reference).ok());
        // The skip returns from this function alone; the caller's remaining statements still run.
        GTEST_SKIP() << "reference written to " << reference;
    }
    auto expected = gfx::Image::imageWithContentsOfFile(reference);
    ASSERT_TRUE(expected.ok()) << expected.error().localizedDescription() << " (QM_UPDATE_SNAPSHOTS=1 writes it)";
    // Both sizes must agree before the loop, which reads the two images at the same coordinates.
    ASSERT_EQ(expected.value()->pixelWidth(), image.pixelWidth()) << referencePath;
    ASSERT_EQ(expected.value()->pixelHeight(), image.pixelHeight()) << referencePath;
    int differing = 0;
    for (int y = 0; y < image.pixelHeight(); ++y) {
        for (int x = 0; x < image.pixelWidth(); ++x) {
            gfx::Color a = image.pixelAt(x, y), b = expected.value()->pixelAt(x, y);
            double delta = std::max({ std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue), std::abs(a.alpha - b.alpha) });
            // The worst of the four channels decides: a difference of 0.09 passes, 0.10 counts.
            if (delta > 24.0 / 255)
                ++differing;
        }
    }
    // Whole-number division: 100 x 50 pixels allow 25 differing ones, and fewer than 200 pixels
    // allow none.
    const int allowed = image.pixelWidth() * image.pixelHeight() / 200;
    const auto actualPath = std::filesystem::temp_directory_path() / ("quillmere-" + reference.filename().string());
    EXPECT_LE(differing, allowed) << "more than 0.5 % of the pixels of " << referencePath << " changed; the new rendering is in " << actualPath;
    if (differing > allowed)
        (void)image.writePNGToFile(actualPath);
}

} // namespace qmtest
