// Shapes to fill, stroke or clip to: lines, quadratic and cubic curves, arcs, rectangles, rounded
// rectangles and ellipses, in points with y growing downwards (as views see them). Arcs follow the
// screen-space convention of bezier paths: `clockwise` turns clockwise as seen on the screen, that
// is towards growing angles. Arcs and ellipses are kept as cubic curves, so a path transforms
// exactly. A plain value.
#pragma once

#include "platform/graphics/Geometry.h"

#include <array>
#include <vector>

namespace gfx {

enum class FillRule {
    Winding,
    EvenOdd,
};

class Path {
public:
    enum class ElementType {
        MoveTo,
        LineTo,
        QuadCurveTo,
        CurveTo,
        Close,
    };
    struct Element {
        ElementType type;
        std::array<Point, 3> points {}; // MoveTo/LineTo: [0]; QuadCurveTo: control, end; CurveTo: c1, c2, end
        bool operator==(const Element&) const = default;
    };

    static Path rect(const Rect& rect);
    static Path roundedRect(const Rect& rect, double cornerRadius);
    static Path ellipseInRect(const Rect& rect);

    void moveTo(Point point);
    // Without a current point, a line starts the path at its end point.
    void lineTo(Point point);
    void addQuadCurveTo(Point control, Point end);
    void addCurveTo(Point control1, Point control2, Point end);
    // An arc of a circle; with a current point, a straight line first joins it to the arc's start.
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    void addRect(const Rect& rect);
    // The radius is limited to half the shorter side.
    void addRoundedRect(const Rect& rect, double cornerRadius);
    void addEllipseInRect(const Rect& rect);
    void addPath(const Path& other);
    void closePath();

    Path transformed(const AffineTransform& transform) const;
    bool isEmpty() const { return m_elements.empty(); }
    const std::vector<Element>& elements() const { return m_elements; }
    // The current point: the end of the last element (the subpath's start after a close).
    Point currentPoint() const { return m_current; }
    // The smallest rectangle holding the shape (curves' control points excluded).
    Rect boundingBox() const;
    bool contains(Point point, FillRule rule = FillRule::Winding) const;

    bool operator==(const Path&) const = default;

private:
    std::vector<Element> m_elements;
    Point m_current;
    Point m_subpathStart;
    bool m_hasCurrentPoint = false;
};

} // namespace gfx
