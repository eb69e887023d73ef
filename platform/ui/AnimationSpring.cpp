/*
 * Computes the motion of a damped spring directly from the elapsed time, and converts designers'
 * bounciness and speed into the tension and friction this needs. The conversion first works on the
 * tools' own scale and only then maps to physical units. evaluate then picks one of three
 * closed-form solutions by the damping ratio, keeping no state between calls, so instants may be
 * asked for in any order.
 */
#include "platform/ui/AnimationSpring.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

double normalize(double value, double start, double end) { return (value - start) / (end - start); }
double projectNormal(double n, double start, double end) { return start + n * (end - start); }
double linearInterpolation(double t, double start, double end) { return t * end + (1 - t) * start; }
// Eases out: t = 0.5 already covers 2 x 0.5 - 0.25 = 0.75 of the way.
double quadraticOutInterpolation(double t, double start, double end)
{
    return linearInterpolation(2 * t - t * t, start, end);
}

// The friction that just avoids overshoot at a given tension, fitted in three ranges (the
// prototyping tools' "no bounce" curve).
double frictionWithoutBounce(double tension)
{
    if (tension <= 0)
        return 0;
    if (tension <= 18)
        return 0.0007 * std::pow(tension, 3) - 0.031 * tension * tension + 0.64 * tension + 1.28;
    if (tension <= 44)
        return 0.000044 * std::pow(tension, 3) - 0.006 * tension * tension + 0.36 * tension + 2.0;
    return 0.00000045 * std::pow(tension, 3) - 0.000332 * tension * tension + 0.1078 * tension + 5.84;
}

// The tools' tension and friction scales to physical ones.
double tensionFromToolValue(double value) { return value == 0 ? 0 : (value - 30.0) * 3.62 + 194.0; }
double frictionFromToolValue(double value) { return value == 0 ? 0 : (value - 8.0) * 3.0 + 25.0; }

} // namespace

// Tension and mass are kept above zero because dampingRatio and evaluate divide by them or their
// roots. Zero friction is allowed and gives a spring that never settles.
AnimationSpring::AnimationSpring(double tension, double friction, double mass)
    : m_tension(std::max(tension, 1e-6))
    , m_friction(std::max(friction, 0.0))
    , m_mass(std::max(mass, 1e-6))
{
}

// Speed alone sets the tension; bounciness then lowers the friction from the no-bounce value
// towards 0.01. With both at 17, b = 0.4 and s = 0.5: the tool tension is 100.25 (physical 448.3),
// and the no-bounce friction of about 13.76 drops 64% of the way to about 4.96 (physical 15.9).
AnimationSpring AnimationSpring::fromBouncinessAndSpeed(double bounciness, double speed)
{
    double b = projectNormal(normalize(bounciness / 1.7, 0, 20.0), 0.0, 0.8);
    double s = normalize(speed / 1.7, 0, 20.0);
    double toolTension = projectNormal(s, 0.5, 200);
    double toolFriction = quadraticOutInterpolation(b, frictionWithoutBounce(toolTension), 0.01);
    return AnimationSpring(tensionFromToolValue(toolTension), frictionFromToolValue(toolFriction), 1);
}

double AnimationSpring::dampingRatio() const { return m_friction / (2 * std::sqrt(m_tension * m_mass)); }

AnimationSpring::State AnimationSpring::evaluate(double x0, double v0, double t) const
{
    // m x'' + c x' + k x = 0
    double omega = std::sqrt(m_tension / m_mass);
    double zeta = dampingRatio();
    if (t <= 0)
        return { x0, v0 };
    // The small band around 1 keeps nearly critical springs out of this branch and the next, where
    // wd or r2 - r1 would approach zero as a divisor.
    if (zeta < 1 - 1e-9) {
        double wd = omega * std::sqrt(1 - zeta * zeta);
        double decay = std::exp(-zeta * omega * t);
        double a = x0;
        // Chosen so that the velocity at t = 0 equals v0.
        double b = (v0 + zeta * omega * x0) / wd;
        double cosine = std::cos(wd * t), sine = std::sin(wd * t);
        double x = decay * (a * cosine + b * sine);
        double v = decay * ((b * wd - zeta * omega * a) * cosine - (a * wd + zeta * omega * b) * sine);
        return { x, v };
    }
    if (zeta > 1 + 1e-9) {
        double root = omega * std::sqrt(zeta * zeta - 1);
        double r1 = -zeta * omega + root;
        double r2 = -zeta * omega - root;
        // c1 and c2 solve c1 + c2 = x0 and c1 r1 + c2 r2 = v0, the state at release.
        double c2 = (v0 - r1 * x0) / (r2 - r1);
        double c1 = x0 - c2;
        double e1 = std::exp(r1 * t), e2 = std::exp(r2 * t);
        return { c1 * e1 + c2 * e2, c1 * r1 * e1 + c2 * r2 * e2 };
    }
    // Critical damping: with omega = 10, x0 = 1 and v0 = 0, b is 10 and after 0.1 s the
    // displacement is 2/e, about 0.74.
    double decay = std::exp(-omega * t);
    double b = v0 + omega * x0;
    return { (x0 + b * t) * decay, (b - omega * (x0 + b * t)) * decay };
}

} // namespace ui
