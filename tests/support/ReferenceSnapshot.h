// Rendered pictures compared with the reference PNGs committed beside the tests. With the
// environment variable QM_UPDATE_SNAPSHOTS set, the picture is written as the new reference instead
// (and the test skipped): look at it before committing it.
#pragma once

#include "platform/graphics/Image.h"

#include <filesystem>
#include <string>

namespace qmtest {

// The reference's path from the source tree's root ("tests/playback/snapshots/video-phone.png").
// Fails the test when the sizes differ or more than 0.5 % of the pixels differ by more than a
// little (anti-aliasing may differ between library versions; a changed drawing differs a lot); the
// picture that differs is then written to the temporary directory, under the reference's name.
void expectMatchesReferenceSnapshot(const gfx::Image& image, const std::string& referencePath);

} // namespace qmtest
