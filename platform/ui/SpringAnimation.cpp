/*
 * Computes each component from the time since the start, without stepping from frame to frame: the
 * spring works on the distance to the target, which is added back afterwards. didStart fixes the
 * starting velocity, valueAt reads it on each call, and a new target during a run makes the
 * present position and velocity the new start.
 */
#include "platform/ui/SpringAnimation.h"

#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <cmath>

namespace ui {

void SpringAnimation::setSpringBounciness(double bounciness)
{
    // A value of 25 counts as 20. The spring is rebuilt from both numbers, which discards anything
    // given to setDynamics.
    m_bounciness = std::clamp(bounciness, 0.0, 20.0);
    m_spring = AnimationSpring::fromBouncinessAndSpeed(m_bounciness, m_speed);
}

void SpringAnimation::setSpringSpeed(double speed)
{
    m_speed = std::clamp(speed, 0.0, 20.0);
    m_spring = AnimationSpring::fromBouncinessAndSpeed(m_bounciness, m_speed);
}

void SpringAnimation::setDynamics(double tension, double friction, double mass)
{
    m_spring = AnimationSpring(tension, friction, mass);
}

AnimationValue SpringAnimation::velocityComponents() const
{
    // The target is copied for its number of components; those the set velocity lacks become zero.
    AnimationValue v = toValue();
    for (size_t i = 0; i < v.count(); ++i)
        v[i] = m_velocity && i < m_velocity->count() ? (*m_velocity)[i] : 0.0;
    return v;
}

void SpringAnimation::didStart(fnd::TimePoint now)
{
    Animation::didStart(now);
    m_startVelocity = velocityComponents();
}

void SpringAnimation::setToValue(AnimationValue value)
{
    if (hasStarted() && isRunning()) {
        // Restart the motion from the present position and velocity.
        auto now = fnd::RunLoop::main().now();
        double t = fnd::toSeconds(now - m_startTime);
        AnimationValue position = toValue(), velocity = toValue();
        for (size_t i = 0; i < toValue().count(); ++i) {
            double from = i < m_from.count() ? m_from[i] : toValue()[i];
            double v0 = i < m_startVelocity.count() ? m_startVelocity[i] : 0;
            auto state = m_spring.evaluate(from - toValue()[i], v0, t);
            position[i] = toValue()[i] + state.displacement;
            velocity[i] = state.velocity;
        }
        m_from = position;
        m_startVelocity = velocity;
        m_startTime = now;
    }
    // The target changes last, because the loop above measures its displacement from the old one.
    Animation::setToValue(std::move(value));
}

AnimationValue SpringAnimation::valueAt(fnd::TimePoint now, bool& done)
{
    double t = fnd::toSeconds(now - m_startTime);
    double threshold = property() ? property()->threshold() : 0.01;
    AnimationValue value = toValue();
    done = true;
    for (size_t i = 0; i < toValue().count(); ++i) {
        double from = i < m_from.count() ? m_from[i] : toValue()[i];
        double v0 = i < m_startVelocity.count() ? m_startVelocity[i] : 0;
        auto state = m_spring.evaluate(from - toValue()[i], v0, t);
        value[i] = toValue()[i] + state.displacement;
        // Both must be small: a spring crossing its target at speed has no distance left but is
        // not at rest. One moving component keeps the whole value going.
        if (std::fabs(state.displacement) >= threshold || std::fabs(state.velocity) >= threshold)
            done = false;
    }
    return done ? toValue() : value;
}

} // namespace ui
