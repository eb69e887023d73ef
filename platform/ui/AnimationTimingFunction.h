// Timing curves of timed animations: a cubic Bézier from (0, 0) to (1, 1) with two control points,
// as Core Animation's media timing functions. value(p) maps the elapsed fraction p of an
// animation's duration to the fraction of the change shown at that instant.
#pragma once

namespace ui {

class AnimationTimingFunction {
public:
    // The named curves, with Core Animation's control points.
    static AnimationTimingFunction linear() { return { 0, 0, 1, 1 }; }
    static AnimationTimingFunction easeIn() { return { 0.42, 0, 1, 1 }; }
    static AnimationTimingFunction easeOut() { return { 0, 0, 0.58, 1 }; }
    static AnimationTimingFunction easeInEaseOut() { return { 0.42, 0, 0.58, 1 }; }
    // The system default of timed animations.
    static AnimationTimingFunction defaultFunction() { return { 0.25, 0.1, 0.25, 1 }; }

    // Control points (x1, y1) and (x2, y2); x values are clamped to [0, 1].
    AnimationTimingFunction(double x1, double y1, double x2, double y2);
    static AnimationTimingFunction functionWithControlPoints(double x1, double y1, double x2, double y2)
    {
        return { x1, y1, x2, y2 };
    }

    double value(double progress) const;

    double x1() const { return m_x1; }
    double y1() const { return m_y1; }
    double x2() const { return m_x2; }
    double y2() const { return m_y2; }
    bool operator==(const AnimationTimingFunction&) const = default;

private:
    double m_x1, m_y1, m_x2, m_y2;
};

} // namespace ui
