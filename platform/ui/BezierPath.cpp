/*
 * Builds a path as a list of move, line, cubic and close elements and answers geometric questions
 * about it. Shapes, arcs and quadratic curves are all reduced to those elements, so code reading
 * the list needs no other kind. Each segment starts at the current point the one before it left,
 * and a close takes that point back to the start of the subpath. A list that is not empty begins
 * with a move, since a line, cubic or arc on an empty path adds one first and a close there is
 * ignored.
 */
#include "platform/ui/BezierPath.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace ui {

BezierPath BezierPath::bezierPathWithRect(const gfx::Rect& rect)
{
    BezierPath path;
    path.moveToPoint({ rect.minX(), rect.minY() });
    path.addLineToPoint({ rect.maxX(), rect.minY() });
    path.addLineToPoint({ rect.maxX(), rect.maxY() });
    path.addLineToPoint({ rect.minX(), rect.maxY() });
    path.closePath();
    return path;
}

// Starts at the right-hand point and runs through bottom, left and top (y down). For a 100 by 50
// rectangle at the origin, the first quarter goes from (100, 25) to (50, 50) with controls near
// (100, 38.8) and (77.6, 50).
BezierPath BezierPath::bezierPathWithOvalInRect(const gfx::Rect& rect)
{
    // Four cubic quarter-arcs: the usual 0.5523 control-point factor.
    constexpr double k = 0.5522847498;
    double cx = rect.midX(), cy = rect.midY(), rx = rect.width() / 2, ry = rect.height() / 2;
    BezierPath path;
    path.moveToPoint({ cx + rx, cy });
    path.addCurveToPoint({ cx, cy + ry }, { cx + rx, cy + k * ry }, { cx + k * rx, cy + ry });
    path.addCurveToPoint({ cx - rx, cy }, { cx - k * rx, cy + ry }, { cx - rx, cy + k * ry });
    path.addCurveToPoint({ cx, cy - ry }, { cx - rx, cy - k * ry }, { cx - k * rx, cy - ry });
    path.addCurveToPoint({ cx + rx, cy }, { cx + k * rx, cy - ry }, { cx + rx, cy - k * ry });
    path.closePath();
    return path;
}

BezierPath BezierPath::bezierPathWithRoundedRect(const gfx::Rect& rect, double cornerRadius)
{
    // A radius over half the shorter side would make opposite corners overlap: 30 on a 100 by 40
    // rectangle becomes 20. A negative radius becomes 0 and gives the plain rectangle.
    double r = std::clamp(cornerRadius, 0.0, std::min(rect.width(), rect.height()) / 2);
    if (r <= 0)
        return bezierPathWithRect(rect);
    constexpr double pi = std::numbers::pi;
    BezierPath path;
    path.moveToPoint({ rect.minX() + r, rect.minY() });
    path.addLineToPoint({ rect.maxX() - r, rect.minY() });
    // The arc starts where the line before it ended, so the joining line that addArcWithCenter
    // adds has no length beyond rounding.
    path.addArcWithCenter({ rect.maxX() - r, rect.minY() + r }, r, -pi / 2, 0, true);
    path.addLineToPoint({ rect.maxX(), rect.maxY() - r });
    path.addArcWithCenter({ rect.maxX() - r, rect.maxY() - r }, r, 0, pi / 2, true);
    path.addLineToPoint({ rect.minX() + r, rect.maxY() });
    path.addArcWithCenter({ rect.minX() + r, rect.maxY() - r }, r, pi / 2, pi, true);
    path.addLineToPoint({ rect.minX(), rect.minY() + r });
    path.addArcWithCenter({ rect.minX() + r, rect.minY() + r }, r, pi, 3 * pi / 2, true);
    path.closePath();
    return path;
}

BezierPath BezierPath::bezierPathWithArcCenter(gfx::Point center, double radius, double startAngle, double endAngle, bool clockwise)
{
    BezierPath path;
    path.addArcWithCenter(center, radius, startAngle, endAngle, clockwise);
    return path;
}

void BezierPath::moveToPoint(gfx::Point p)
{
    m_elements.push_back({ ElementType::MoveTo, { p, {}, {} } });
    m_current = m_subpathStart = p;
}

void BezierPath::addLineToPoint(gfx::Point p)
{
    if (m_elements.empty())
        return moveToPoint(p);
    m_elements.push_back({ ElementType::LineTo, { p, {}, {} } });
    m_current = p;
}

void BezierPath::addCurveToPoint(gfx::Point end, gfx::Point control1, gfx::Point control2)
{
    // With no current point to start from, the curve starts at its first control point.
    if (m_elements.empty())
        moveToPoint(control1);
    m_elements.push_back({ ElementType::CurveTo, { control1, control2, end } });
    m_current = end;
}

void BezierPath::addQuadCurveToPoint(gfx::Point end, gfx::Point control)
{
    gfx::Point start = m_current;
    // The cubic equal to a quadratic has its controls two thirds of the way from each end to the
    // single control: from (0, 0) to (6, 0) with control (3, 3), they are (2, 2) and (4, 2).
    gfx::Point c1 { start.x + 2.0 / 3 * (control.x - start.x), start.y + 2.0 / 3 * (control.y - start.y) };
    gfx::Point c2 { end.x + 2.0 / 3 * (control.x - end.x), end.y + 2.0 / 3 * (control.y - end.y) };
    addCurveToPoint(end, c1, c2);
}

void BezierPath::addArcWithCenter(gfx::Point center, double radius, double startAngle, double endAngle, bool clockwise)
{
    constexpr double twoPi = 2 * std::numbers::pi;
    double sweep = endAngle - startAngle;
    // The direction decides the sign of the sweep, whatever the order of the angles. From 0 to
    // pi/2 clockwise sweeps pi/2; counterclockwise, the same angles become -3pi/2, the long way
    // round. More than a full turn is cut to one.
    if (clockwise) {
        while (sweep < 0)
            sweep += twoPi;
        sweep = std::min(sweep, twoPi);
    } else {
        while (sweep > 0)
            sweep -= twoPi;
        sweep = std::max(sweep, -twoPi);
    }
    gfx::Point start { center.x + radius * std::cos(startAngle), center.y + radius * std::sin(startAngle) };
    if (m_elements.empty())
        moveToPoint(start);
    else
        addLineToPoint(start);
    // One cubic follows a circle closely only up to about a quarter turn, so the sweep is split:
    // 3pi/2 gives 3 segments. At least one is made, even for a zero sweep.
    int segments = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (std::numbers::pi / 2))));
    double step = sweep / segments;
    // The control distance as a share of the radius: a quarter turn gives about 0.5523, the oval's
    // factor. A negative step makes it negative, which turns the controls to the other direction
    // without a separate case.
    double k = 4.0 / 3.0 * std::tan(step / 4);
    double angle = startAngle;
    for (int i = 0; i < segments; ++i) {
        double a0 = angle, a1 = angle + step;
        gfx::Point p0 { center.x + radius * std::cos(a0), center.y + radius * std::sin(a0) };
        gfx::Point p1 { center.x + radius * std::cos(a1), center.y + radius * std::sin(a1) };
        gfx::Point c1 { p0.x - k * radius * std::sin(a0), p0.y + k * radius * std::cos(a0) };
        gfx::Point c2 { p1.x + k * radius * std::sin(a1), p1.y - k * radius * std::cos(a1) };
        addCurveToPoint(p1, c1, c2);
        angle = a1;
    }
}

void BezierPath::closePath()
{
    if (m_elements.empty())
        return;
    m_elements.push_back({ ElementType::Close, {} });
    // A segment added after the close starts from here, not from the last point drawn.
    m_current = m_subpathStart;
}

void BezierPath::appendPath(const BezierPath& other)
{
    m_elements.insert(m_elements.end(), other.m_elements.begin(), other.m_elements.end());
    // An empty path has no position to hand over, so the current point stays as it was.
    if (!other.m_elements.empty()) {
        m_current = other.m_current;
        m_subpathStart = other.m_subpathStart;
    }
}

void BezierPath::applyTransform(const gfx::AffineTransform& t)
{
    for (auto& element : m_elements) {
        for (auto& p : element.points)
            p = t.apply(p);
    }
    // The pen moves with the elements; otherwise the next segment or close would use the old
    // coordinates.
    m_current = t.apply(m_current);
    m_subpathStart = t.apply(m_subpathStart);
}

gfx::Rect BezierPath::bounds() const
{
    if (m_elements.empty())
        return {};
    // Inverted infinities let the first point set all four sides.
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    auto take = [&](gfx::Point p) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    };
    for (const auto& element : m_elements) {
        switch (element.type) {
        case ElementType::MoveTo:
        case ElementType::LineTo:
            take(element.points[0]);
            break;
        case ElementType::CurveTo:
            for (const auto& p : element.points)
                take(p);
            break;
        // A close has only filler points, which would wrongly stretch the box.
        case ElementType::Close:
            break;
        }
    }
    return { x0, y0, x1 - x0, y1 - y0 };
}

bool BezierPath::containsPoint(gfx::Point p) const
{
    // Flatten into polygons and count the non-zero winding number.
    int winding = 0;
    gfx::Point current, start;
    // Counts crossings to one side of p: +1 for an edge of rising y, -1 for falling y, with the
    // cross product telling the side. An end with y equal to p.y counts as below it, so a vertex
    // shared by two edges is not counted twice and horizontal edges count nothing. In a 10 by 10
    // rectangle at the origin, (5, 5) gets +1 from the right edge and nothing from the left one,
    // so it is inside.
    auto edge = [&](gfx::Point a, gfx::Point b) {
        if (a.y <= p.y) {
            if (b.y > p.y && (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y) > 0)
                ++winding;
        } else if (b.y <= p.y && (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y) < 0) {
            --winding;
        }
    };
    for (const auto& element : m_elements) {
        switch (element.type) {
        case ElementType::MoveTo:
            // An open subpath is closed by an implied edge before the next one starts; the last
            // one gets its edge after the loop.
            edge(current, start);
            current = start = element.points[0];
            break;
        case ElementType::LineTo:
            edge(current, element.points[0]);
            current = element.points[0];
            break;
        case ElementType::CurveTo: {
            constexpr int steps = 16;
            gfx::Point previous = current;
            // The curve is replaced by 16 chords. `current` must stay at the curve's start until
            // the loop ends, because each point is computed from it.
            for (int i = 1; i <= steps; ++i) {
                double t = static_cast<double>(i) / steps, u = 1 - t;
                const auto& c = element.points;
                gfx::Point q { u * u * u * current.x + 3 * u * u * t * c[0].x + 3 * u * t * t * c[1].x + t * t * t * c[2].x,
                    u * u * u * current.y + 3 * u * u * t * c[0].y + 3 * u * t * t * c[1].y + t * t * t * c[2].y };
                edge(previous, q);
                previous = q;
            }
            current = element.points[2];
            break;
        }
        case ElementType::Close:
            edge(current, start);
            current = start;
            break;
        }
    }
    edge(current, start);
    return winding != 0;
}

} // namespace ui
