#include "platform/ui/AnimationTimingFunction.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// One coordinate of the Bézier with end points 0 and 1: 3(1-t)^2 t c1 + 3(1-t) t^2 c2 + t^3.
double bezier(double t, double c1, double c2)
{
    double u = 1 - t;
    return 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t;
}

double bezierSlope(double t, double c1, double c2)
{
    double u = 1 - t;
    return 3 * u * u * c1 + 6 * u * t * (c2 - c1) + 3 * t * t * (1 - c2);
}

} // namespace

AnimationTimingFunction::AnimationTimingFunction(double x1, double y1, double x2, double y2)
    : m_x1(std::clamp(x1, 0.0, 1.0))
    , m_y1(y1)
    , m_x2(std::clamp(x2, 0.0, 1.0))
    , m_y2(y2)
{
}

double AnimationTimingFunction::value(double progress) const
{
    if (progress <= 0)
        return 0;
    if (progress >= 1)
        return 1;
    // Find t with x(t) = progress: Newton's method, bisection where the slope is too flat. x is
    // monotonic because both x control points lie in [0, 1].
    double t = progress;
    for (int i = 0; i < 8; ++i) {
        double error = bezier(t, m_x1, m_x2) - progress;
        if (std::fabs(error) < 1e-12)
            return bezier(t, m_y1, m_y2);
        double slope = bezierSlope(t, m_x1, m_x2);
        if (std::fabs(slope) < 1e-9)
            break;
        t -= error / slope;
    }
    double lo = 0, hi = 1;
    t = std::clamp(t, 0.0, 1.0);
    for (int i = 0; i < 60; ++i) {
        double x = bezier(t, m_x1, m_x2);
        if (std::fabs(x - progress) < 1e-12)
            break;
        if (x < progress)
            lo = t;
        else
            hi = t;
        t = (lo + hi) / 2;
    }
    return bezier(t, m_y1, m_y2);
}

} // namespace ui
