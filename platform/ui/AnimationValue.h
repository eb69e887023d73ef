// The value of an animated property: one to six numbers (an alpha, a point, a size, a rectangle,
// a colour's components, an affine transform's six). Animations interpolate component by component.
#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

#include <array>
#include <cstddef>
#include <initializer_list>

namespace ui {

class AnimationValue {
public:
    AnimationValue() = default;
    AnimationValue(double v) : m_values { v, 0, 0, 0, 0, 0 }, m_count(1) {}
    AnimationValue(std::initializer_list<double> values);
    AnimationValue(gfx::Point p) : AnimationValue({ p.x, p.y }) {}
    AnimationValue(gfx::Size s) : AnimationValue({ s.width, s.height }) {}
    AnimationValue(const gfx::Rect& r) : AnimationValue({ r.origin.x, r.origin.y, r.size.width, r.size.height }) {}
    AnimationValue(const gfx::Color& c) : AnimationValue({ c.red, c.green, c.blue, c.alpha }) {}
    AnimationValue(const gfx::AffineTransform& t) : AnimationValue({ t.a, t.b, t.c, t.d, t.tx, t.ty }) {}

    size_t count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    double operator[](size_t i) const { return m_values[i]; }
    double& operator[](size_t i) { return m_values[i]; }
    bool operator==(const AnimationValue& other) const;

    double toDouble() const { return m_values[0]; }
    gfx::Point toPoint() const { return { m_values[0], m_values[1] }; }
    gfx::Size toSize() const { return { m_values[0], m_values[1] }; }
    gfx::Rect toRect() const { return { m_values[0], m_values[1], m_values[2], m_values[3] }; }
    gfx::Color toColor() const { return { m_values[0], m_values[1], m_values[2], m_values[3] }; }
    gfx::AffineTransform toTransform() const
    {
        return { m_values[0], m_values[1], m_values[2], m_values[3], m_values[4], m_values[5] };
    }

    // from + (to - from) x fraction, component by component; the count is to's.
    static AnimationValue interpolate(const AnimationValue& from, const AnimationValue& to, double fraction);

private:
    std::array<double, 6> m_values {};
    size_t m_count = 0;
};

} // namespace ui
