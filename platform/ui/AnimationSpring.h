// The motion of a damped spring: a unit moving towards its rest point under a tension (stiffness),
// a friction (damping) and a mass, solved in closed form, so the position and velocity at any
// instant come from the elapsed time alone (no integration error, no dependence on frame times).
//
// Springs are usually described by "bounciness" (0-20: how much it overshoots) and "speed" (0-20:
// how fast it gets there). fromBouncinessAndSpeed() turns those into tension and friction with
// the conversion that designers' prototyping tools use, so a spring described that way behaves as
// they drew it.
#pragma once

namespace ui {

class AnimationSpring {
public:
    AnimationSpring(double tension, double friction, double mass = 1);
    static AnimationSpring fromBouncinessAndSpeed(double bounciness, double speed);

    double tension() const { return m_tension; }
    double friction() const { return m_friction; }
    double mass() const { return m_mass; }
    // friction / (2 sqrt(tension x mass)): below 1 the spring overshoots.
    double dampingRatio() const;

    struct State {
        double displacement; // from the rest point
        double velocity;
    };
    // Where a spring released at `displacement` with `velocity` is after `t` seconds.
    State evaluate(double displacement, double velocity, double t) const;

private:
    double m_tension;
    double m_friction;
    double m_mass;
};

} // namespace ui
