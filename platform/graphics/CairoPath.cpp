/*
 * Replays a Path's elements in order as cairo calls, each segment starting at the current point
 * the one before it left.
 */
#include "platform/graphics/CairoPath.h"

#include <cairo.h>

namespace gfx::detail {

// The context's existing path is not cleared here, so callers wanting this path alone call
// cairo_new_path first.
void appendPath(cairo_t* cr, const Path& path)
{
    for (const auto& element : path.elements()) {
        const auto& p = element.points;
        switch (element.type) {
        case Path::ElementType::MoveTo:
            cairo_move_to(cr, p[0].x, p[0].y);
            break;
        case Path::ElementType::LineTo:
            cairo_line_to(cr, p[0].x, p[0].y);
            break;
        case Path::ElementType::QuadCurveTo: {
            // Raised to a cubic: controls two thirds of the way from each end to the quadratic's.
            double x0, y0;
            // The element holds no start point, so cairo supplies it: from (0,0), control (3,3)
            // and end (6,0) give cubic controls (2,2) and (4,2).
            cairo_get_current_point(cr, &x0, &y0);
            cairo_curve_to(cr, x0 + 2.0 / 3 * (p[0].x - x0), y0 + 2.0 / 3 * (p[0].y - y0),
                p[1].x + 2.0 / 3 * (p[0].x - p[1].x), p[1].y + 2.0 / 3 * (p[0].y - p[1].y), p[1].x, p[1].y);
            break;
        }
        case Path::ElementType::CurveTo:
            cairo_curve_to(cr, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
            break;
        case Path::ElementType::Close:
            cairo_close_path(cr);
            break;
        }
    }
}

} // namespace gfx::detail
