// A vector path in points, as the screens build them for shape-layer masks and drawn outlines:
// move, line, cubic and quadratic curves, arcs, rectangles, ovals and rounded rectangles. It keeps
// its elements for the drawing code and answers its bounding box and whether it contains a point
// (non-zero winding, curves flattened), which is all that hit testing and masks need here.
#pragma once

#include "platform/graphics/Geometry.h"

#include <vector>

namespace ui {

class BezierPath {
public:
    enum class ElementType { MoveTo, LineTo, CurveTo, Close };
    struct Element {
        ElementType type;
        // MoveTo/LineTo: points[0]; CurveTo: control 1, control 2, end.
        gfx::Point points[3];
        bool operator==(const Element&) const = default;
    };

    BezierPath() = default;
    static BezierPath bezierPathWithRect(const gfx::Rect& rect);
    static BezierPath bezierPathWithOvalInRect(const gfx::Rect& rect);
    static BezierPath bezierPathWithRoundedRect(const gfx::Rect& rect, double cornerRadius);
    // Angles in radians, clockwise in the flipped (y down) space the views use, as UIKit's.
    static BezierPath bezierPathWithArcCenter(gfx::Point center, double radius, double startAngle, double endAngle, bool clockwise);

    void moveToPoint(gfx::Point p);
    void addLineToPoint(gfx::Point p);
    void addCurveToPoint(gfx::Point end, gfx::Point control1, gfx::Point control2);
    void addQuadCurveToPoint(gfx::Point end, gfx::Point control);
    void addArcWithCenter(gfx::Point center, double radius, double startAngle, double endAngle, bool clockwise);
    void closePath();
    void appendPath(const BezierPath& other);
    void applyTransform(const gfx::AffineTransform& t);

    bool isEmpty() const { return m_elements.empty(); }
    const std::vector<Element>& elements() const { return m_elements; }
    gfx::Point currentPoint() const { return m_current; }
    // The smallest rectangle holding every point of the path, control points included.
    gfx::Rect bounds() const;
    bool containsPoint(gfx::Point p) const;

    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width) { m_lineWidth = width; }

    bool operator==(const BezierPath&) const = default;

private:
    std::vector<Element> m_elements;
    gfx::Point m_current;
    gfx::Point m_subpathStart;
    double m_lineWidth = 1;
};

} // namespace ui
