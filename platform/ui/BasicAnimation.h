// A timed animation: from its start value to its target over `duration` seconds (0.4 unless set),
// along a timing curve (the system default unless set).
#pragma once

#include "platform/ui/Animation.h"
#include "platform/ui/AnimationTimingFunction.h"

namespace ui {

class BasicAnimation final : public Animation {
public:
    static constexpr double kDefaultDuration = 0.4;

    static std::shared_ptr<BasicAnimation> animation() { return std::make_shared<BasicAnimation>(); }
    static std::shared_ptr<BasicAnimation> animationWithProperty(std::shared_ptr<AnimationProperty> property)
    {
        auto animation = std::make_shared<BasicAnimation>();
        animation->setProperty(std::move(property));
        return animation;
    }

    double duration() const { return m_duration; }
    void setDuration(double seconds) { m_duration = seconds < 0 ? 0 : seconds; }
    const AnimationTimingFunction& timingFunction() const { return m_timingFunction; }
    void setTimingFunction(AnimationTimingFunction function) { m_timingFunction = function; }

protected:
    AnimationValue valueAt(fnd::TimePoint now, bool& done) override;
    std::optional<fnd::TimePoint> endTime() const override;

private:
    double m_duration = kDefaultDuration;
    AnimationTimingFunction m_timingFunction = AnimationTimingFunction::defaultFunction();
};

} // namespace ui
