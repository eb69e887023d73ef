// A spring animation: the value moves to its target like a damped spring released from the start
// value (with an initial velocity when one is set), overshooting as its bounciness allows, and
// ends once both its distance to the target and its velocity are under the property's threshold.
// The spring is set by bounciness (0-20, 4 unless set) and speed (0-20, 12 unless set), or
// directly by tension, friction and mass; whichever was set last counts.
//
// Changing the target of a running spring keeps its position and velocity: it turns towards the
// new target without a jump.
#pragma once

#include "platform/ui/Animation.h"
#include "platform/ui/AnimationSpring.h"

#include <optional>

namespace ui {

class SpringAnimation final : public Animation {
public:
    static std::shared_ptr<SpringAnimation> animation() { return std::make_shared<SpringAnimation>(); }
    static std::shared_ptr<SpringAnimation> animationWithProperty(std::shared_ptr<AnimationProperty> property)
    {
        auto animation = std::make_shared<SpringAnimation>();
        animation->setProperty(std::move(property));
        return animation;
    }

    double springBounciness() const { return m_bounciness; }
    void setSpringBounciness(double bounciness);
    double springSpeed() const { return m_speed; }
    void setSpringSpeed(double speed);
    double dynamicsTension() const { return m_spring.tension(); }
    double dynamicsFriction() const { return m_spring.friction(); }
    double dynamicsMass() const { return m_spring.mass(); }
    void setDynamics(double tension, double friction, double mass = 1);
    const AnimationSpring& spring() const { return m_spring; }

    // Units per second, component by component; zero unless set.
    const std::optional<AnimationValue>& velocity() const { return m_velocity; }
    void setVelocity(std::optional<AnimationValue> velocity) { m_velocity = std::move(velocity); }

    void setToValue(AnimationValue value) override;

protected:
    AnimationValue valueAt(fnd::TimePoint now, bool& done) override;
    void didStart(fnd::TimePoint now) override;

private:
    AnimationValue velocityComponents() const;

    double m_bounciness = 4;
    double m_speed = 12;
    AnimationSpring m_spring = AnimationSpring::fromBouncinessAndSpeed(4, 12);
    std::optional<AnimationValue> m_velocity;
    AnimationValue m_startVelocity;
};

} // namespace ui
