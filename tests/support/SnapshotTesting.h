// Comparison of a rendered image with a reference snapshot committed in the source tree.
// QM_UPDATE_SNAPSHOTS=1 in the environment writes the reference instead (the test is then skipped).
#pragma once

#include "platform/graphics/Image.h"

#include <string_view>

namespace qmtest {

enum class SnapshotResult { Matched, Written };

// Fails the current test when the image's size differs from the reference's or more than 0.5 % of
// its pixels differ by more than a little (anti-aliasing may differ between library versions; a
// changed drawing differs a lot); the new rendering is then written beside the temporary folder's
// files and named in the failure. `reference` is relative to the source tree.
SnapshotResult expectMatchesReferenceSnapshot(const gfx::Image& image, std::string_view reference);

} // namespace qmtest
