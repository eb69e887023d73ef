// Internal to platform/graphics: replays a Path into a cairo context.
#pragma once

#include "platform/graphics/Path.h"

typedef struct _cairo cairo_t;

namespace gfx::detail {

// Adds the path's elements to the context's current path (in user space).
void appendPath(cairo_t* cr, const Path& path);

} // namespace gfx::detail
