#pragma once

// When Context::drawImage puts a picture on whole pixels of its target, and what that costs in
// groups: for drawing code that wants to know before it draws.

#include "platform/graphics/Context.h"

#include <cstdint>
#include <optional>

namespace gfx {

// The size in device pixels (unrounded) of an image drawn into `rect` on `context` at `quality` when
// it lands on whole pixels (upright, at the default filter or kept at high quality; a picture shown for a moment only when
// much smaller than its pixels), nothing otherwise. Such an image drawn with an alpha and no shadow
// is painted with that alpha: the pixels a group of it composited with that alpha would give.
std::optional<Size> imageSizeOnPixels(const Context& context, InterpolationQuality quality, const Image& image, const Rect& rect, ScaledCopy copy);

// How many groups all contexts have pushed so far: transparency layers, and drawings made through a
// group for their alpha, shadow or blend mode (each group holds pixels of its own while it lasts).
std::uint64_t groupsPushed();

} // namespace gfx
