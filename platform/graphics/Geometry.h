// Points, sizes, rectangles, insets and affine transforms in points (doubles), with the handful of
// rectangle operations the screens use. Plain values; no drawing here.
#pragma once

#include <algorithm>
#include <cmath>

namespace gfx {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
    // A negative side counts as empty, just as a zero one does.
    bool isEmpty() const { return width <= 0 || height <= 0; }
};

struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(Point origin, Size size) : origin(origin), size(size) {}
    Rect(double x, double y, double width, double height) : origin { x, y }, size { width, height } {}

    bool operator==(const Rect&) const = default;

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    // The four edges come out in order even when a side is negative: x 10 with width -4 spans 6 to
    // 10.
    double minX() const { return std::min(origin.x, origin.x + size.width); }
    double minY() const { return std::min(origin.y, origin.y + size.height); }
    double maxX() const { return std::max(origin.x, origin.x + size.width); }
    double maxY() const { return std::max(origin.y, origin.y + size.height); }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    Point center() const { return { midX(), midY() }; }
    bool isEmpty() const { return size.isEmpty(); }

    // The minimum edges belong to the rectangle and the maximum edges do not, so a point on the
    // border between two adjoining rectangles lies in just one of them.
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    bool intersects(const Rect& other) const
    {
        // The comparisons are strict: rectangles that merely touch, such as 0 to 10 and 10 to 20,
        // do not intersect.
        return minX() < other.maxX() && other.minX() < maxX() && minY() < other.maxY() && other.minY() < maxY();
    }
    Rect intersection(const Rect& other) const
    {
        double x0 = std::max(minX(), other.minX()), y0 = std::max(minY(), other.minY());
        double x1 = std::min(maxX(), other.maxX()), y1 = std::min(maxY(), other.maxY());
        // Without a shared area, touching edges included, the result is the zero rectangle at the
        // origin, so its position means nothing.
        if (x1 <= x0 || y1 <= y0)
            return {};
        return { x0, y0, x1 - x0, y1 - y0 };
    }
    // The smallest rectangle holding both; an empty one adds nothing.
    Rect unionWith(const Rect& other) const
    {
        if (isEmpty())
            return other;
        if (other.isEmpty())
            return *this;
        double x0 = std::min(minX(), other.minX()), y0 = std::min(minY(), other.minY());
        return { x0, y0, std::max(maxX(), other.maxX()) - x0, std::max(maxY(), other.maxY()) - y0 };
    }
    Rect offsetBy(double dx, double dy) const { return { origin.x + dx, origin.y + dy, size.width, size.height }; }
    // Takes dx and dy off both opposite sides; negative values grow the rectangle. The size is not
    // held at zero: a width of 10 inset by 6 becomes -2, which isEmpty() reports.
    Rect insetBy(double dx, double dy) const { return { origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy }; }
    // Rounds outward, so the result covers the whole rectangle: x 0.5 with width 1 becomes 0 to 2.
    Rect integral() const
    {
        double x0 = std::floor(minX()), y0 = std::floor(minY());
        return { x0, y0, std::ceil(maxX()) - x0, std::ceil(maxY()) - y0 };
    }
};

struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    bool operator==(const EdgeInsets&) const = default;
};

// Each edge moves inward by its own amount: a 100 x 50 rectangle at the origin with 10 at top and
// bottom and 5 at left and right becomes 90 x 30 at (5, 10). As in insetBy(), the size may turn
// negative.
inline Rect insetRect(const Rect& r, const EdgeInsets& i)
{
    return { r.origin.x + i.left, r.origin.y + i.top, r.size.width - i.left - i.right, r.size.height - i.top - i.bottom };
}

// [a b 0; c d 0; tx ty 1], applied to row vectors as Core Graphics does.
struct AffineTransform {
    // The defaults form the identity, which identity() relies on.
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    bool operator==(const AffineTransform&) const = default;
    static AffineTransform identity() { return {}; }
    static AffineTransform makeScale(double sx, double sy) { return { sx, 0, 0, sy, 0, 0 }; }
    static AffineTransform makeTranslation(double x, double y) { return { 1, 0, 0, 1, x, y }; }
    // A quarter turn takes (1, 0) to (0, 1), which looks clockwise where y grows downward.
    static AffineTransform makeRotation(double radians)
    {
        double cs = std::cos(radians), sn = std::sin(radians);
        return { cs, sn, -sn, cs, 0, 0 };
    }
    // An exact comparison: a full turn made by makeRotation() leaves a tiny sine and is not the
    // identity.
    bool isIdentity() const { return *this == identity(); }
    // this, then `t`.
    AffineTransform concat(const AffineTransform& t) const
    {
        // Order matters: scaling by 2 and then moving by 10 takes x 1 to 12, while the reverse
        // order gives 22.
        return { a * t.a + b * t.c, a * t.b + b * t.d, c * t.a + d * t.c, c * t.b + d * t.d,
            tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty };
    }
    // This and the next two put the new step before the existing transform, so a translation by 10
    // that is then scaled(2, 2) takes x 1 to 12.
    AffineTransform scaled(double sx, double sy) const { return makeScale(sx, sy).concat(*this); }
    AffineTransform translated(double x, double y) const { return makeTranslation(x, y).concat(*this); }
    AffineTransform rotated(double radians) const { return makeRotation(radians).concat(*this); }
    Point apply(Point p) const { return { a * p.x + c * p.y + tx, b * p.x + d * p.y + ty }; }
    AffineTransform inverted() const
    {
        double det = a * d - b * c;
        // A transform that flattens the plane has no inverse and comes back unchanged; the result
        // does not tell the caller so.
        if (det == 0)
            return *this;
        // For a scale of 2 with tx 10 this gives a scale of 0.5 with tx -5, which takes 12 back to
        // 1.
        return { d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det };
    }
};

} // namespace gfx
