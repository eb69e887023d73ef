/*
 * Builds shapes as a flat list of elements, tracking the current point and the start of the open
 * subpath as it goes. Rectangles, arcs and ellipses are all reduced to moves, lines, cubic curves
 * and closes. A list begins with a MoveTo, because drawing without a current point inserts one and
 * closing without one does nothing. Bounds and hit tests replay the elements into a temporary
 * cairo context on each call.
 */
#include "platform/graphics/Path.h"

#include "platform/graphics/CairoPath.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gfx {

Path Path::rect(const Rect& r)
{
    Path path;
    path.addRect(r);
    return path;
}

Path Path::roundedRect(const Rect& r, double cornerRadius)
{
    Path path;
    path.addRoundedRect(r, cornerRadius);
    return path;
}

Path Path::ellipseInRect(const Rect& r)
{
    Path path;
    path.addEllipseInRect(r);
    return path;
}

void Path::moveTo(Point point)
{
    m_elements.push_back({ ElementType::MoveTo, { point } });
    m_current = m_subpathStart = point;
    m_hasCurrentPoint = true;
}

void Path::lineTo(Point point)
{
    if (!m_hasCurrentPoint) {
        moveTo(point);
        return;
    }
    m_elements.push_back({ ElementType::LineTo, { point } });
    m_current = point;
}

void Path::addQuadCurveTo(Point control, Point end)
{
    // Without a current point the curve starts at its control point.
    if (!m_hasCurrentPoint)
        moveTo(control);
    m_elements.push_back({ ElementType::QuadCurveTo, { control, end } });
    m_current = end;
}

void Path::addCurveTo(Point control1, Point control2, Point end)
{
    if (!m_hasCurrentPoint)
        moveTo(control1);
    m_elements.push_back({ ElementType::CurveTo, { control1, control2, end } });
    m_current = end;
}

void Path::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise)
{
    constexpr double twoPi = 2 * std::numbers::pi;
    radius = std::abs(radius);
    // Brings the sweep to the sign of the direction, at most one full turn. From 3π/2 to 0
    // clockwise, -3π/2 becomes π/2; from 0 to π/2 counterclockwise, π/2 becomes -3π/2. A sweep of
    // 5π is cut to π, but 4π stays a full turn instead of vanishing.
    double sweep = endAngle - startAngle;
    if (clockwise) {
        while (sweep < 0)
            sweep += twoPi;
        if (sweep > twoPi)
            sweep = std::fmod(sweep, twoPi) == 0 ? twoPi : std::fmod(sweep, twoPi);
    } else {
        while (sweep > 0)
            sweep -= twoPi;
        if (sweep < -twoPi)
            sweep = std::fmod(sweep, twoPi) == 0 ? -twoPi : std::fmod(sweep, twoPi);
    }
    auto pointAt = [&](double angle) { return Point { center.x + radius * std::cos(angle), center.y + radius * std::sin(angle) }; };
    Point start = pointAt(startAngle);
    if (m_hasCurrentPoint)
        lineTo(start);
    else
        moveTo(start);
    // Cubic segments of at most a quarter turn each.
    int segments = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    // The step keeps the sweep's sign: -3π/2 gives three steps of -π/2.
    double step = sweep / segments;
    // Length of the control arms relative to the radius, about 0.5523 for a quarter turn. It is
    // negative for a negative step, which points the arms the other way along the tangent.
    double k = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < segments; ++i) {
        double a0 = startAngle + step * i, a1 = a0 + step;
        Point p0 = pointAt(a0), p1 = pointAt(a1);
        Point c1 { p0.x - k * radius * std::sin(a0), p0.y + k * radius * std::cos(a0) };
        Point c2 { p1.x + k * radius * std::sin(a1), p1.y - k * radius * std::cos(a1) };
        addCurveTo(c1, c2, p1);
    }
}

void Path::addRect(const Rect& r)
{
    moveTo({ r.minX(), r.minY() });
    lineTo({ r.maxX(), r.minY() });
    lineTo({ r.maxX(), r.maxY() });
    lineTo({ r.minX(), r.maxY() });
    closePath();
}

void Path::addRoundedRect(const Rect& r, double cornerRadius)
{
    // A negative radius becomes 0, and 30 on a 100 x 40 rectangle becomes 20.
    double radius = std::clamp(cornerRadius, 0.0, std::min(std::abs(r.width()), std::abs(r.height())) / 2);
    if (radius <= 0) {
        addRect(r);
        return;
    }
    constexpr double pi = std::numbers::pi;
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    // Only the corners are spelled out: each addArc first draws a line from the current point to
    // its own start, and these lines are the four sides. The corners must therefore stay in this
    // order.
    moveTo({ x0 + radius, y0 });
    addArc({ x1 - radius, y0 + radius }, radius, -pi / 2, 0, true);
    addArc({ x1 - radius, y1 - radius }, radius, 0, pi / 2, true);
    addArc({ x0 + radius, y1 - radius }, radius, pi / 2, pi, true);
    addArc({ x0 + radius, y0 + radius }, radius, pi, 3 * pi / 2, true);
    closePath();
}

void Path::addEllipseInRect(const Rect& r)
{
    // A unit circle spans -1 to 1, hence the half sizes in the scale: a rectangle 40 wide at x =
    // 10 gets scale 20 and centre 30. Building it in a path of its own keeps the transform off
    // existing elements and avoids a joining line.
    Path circle;
    circle.addArc({ 0, 0 }, 1, 0, 2 * std::numbers::pi, true);
    circle.closePath();
    auto transform = AffineTransform::makeScale(r.width() / 2, r.height() / 2).concat(AffineTransform::makeTranslation(r.midX(), r.midY()));
    addPath(circle.transformed(transform));
}

void Path::addPath(const Path& other)
{
    for (const auto& element : other.m_elements) {
        m_elements.push_back(element);
        // Elements are copied as they are, so the current point and subpath start have to be
        // followed here for later calls to continue correctly.
        switch (element.type) {
        case ElementType::MoveTo:
            m_current = m_subpathStart = element.points[0];
            m_hasCurrentPoint = true;
            break;
        case ElementType::LineTo:
            m_current = element.points[0];
            break;
        case ElementType::QuadCurveTo:
            m_current = element.points[1];
            break;
        case ElementType::CurveTo:
            m_current = element.points[2];
            break;
        case ElementType::Close:
            m_current = m_subpathStart;
            break;
        }
    }
}

void Path::closePath()
{
    if (!m_hasCurrentPoint)
        return;
    // The current point remains set, so a line added next starts from the subpath's start without
    // a new MoveTo.
    m_elements.push_back({ ElementType::Close, {} });
    m_current = m_subpathStart;
}

Path Path::transformed(const AffineTransform& transform) const
{
    Path result;
    for (auto element : m_elements) {
        for (auto& point : element.points)
            point = transform.apply(point);
        result.m_elements.push_back(element);
    }
    // The tracked points move along, so that drawing added to the result continues from the
    // transformed position.
    result.m_current = transform.apply(m_current);
    result.m_subpathStart = transform.apply(m_subpathStart);
    result.m_hasCurrentPoint = m_hasCurrentPoint;
    return result;
}

namespace {

// A cairo context over a 1 x 1 surface, for geometry questions.
struct ScratchContext {
    // Must be declared before cr, whose initializer uses it. The tiny size does not matter, as
    // path extents and fill tests ignore the surface's bounds.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    ~ScratchContext()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
};

} // namespace

Rect Path::boundingBox() const
{
    if (m_elements.empty())
        return {};
    ScratchContext scratch;
    detail::appendPath(scratch.cr, *this);
    double x0, y0, x1, y1;
    cairo_path_extents(scratch.cr, &x0, &y0, &x1, &y1);
    return { x0, y0, x1 - x0, y1 - y0 };
}

bool Path::contains(Point point, FillRule rule) const
{
    if (m_elements.empty())
        return false;
    ScratchContext scratch;
    detail::appendPath(scratch.cr, *this);
    // Inside two nested circles of the same direction, winding counts 2 and answers true, while
    // even-odd answers false. Open subpaths are tested as if closed.
    cairo_set_fill_rule(scratch.cr, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    return cairo_in_fill(scratch.cr, point.x, point.y);
}

} // namespace gfx
