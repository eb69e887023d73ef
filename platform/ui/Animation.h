// A keyed property animation of the animation engine: it drives one AnimationProperty of one
// object from a start value to `toValue`. The start value is `fromValue` when set, else the
// property's value read when the animation starts. It starts at `beginTime` (media time, seconds
// of the main run loop's clock; 0 or a past time: on the engine's next turn) and calls its
// completion once, with finished = true when it reached its end and false when it was removed or
// replaced by another animation under the same key.
//
// An animation object may be added again once it is over (screens make them once and reuse them);
// adding it anew restarts it. BasicAnimation and SpringAnimation supply the motion.
#pragma once

#include "platform/foundation/Clock.h"
#include "platform/ui/AnimationProperty.h"
#include "platform/ui/AnimationValue.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {

class AnimationEngine;

class Animation : public std::enable_shared_from_this<Animation> {
public:
    using Completion = std::function<void(Animation& animation, bool finished)>;

    virtual ~Animation() = default;

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

    const std::shared_ptr<AnimationProperty>& property() const { return m_property; }
    void setProperty(std::shared_ptr<AnimationProperty> property) { m_property = std::move(property); }

    const std::optional<AnimationValue>& fromValue() const { return m_fromValue; }
    void setFromValue(std::optional<AnimationValue> value) { m_fromValue = std::move(value); }
    const AnimationValue& toValue() const { return m_toValue; }
    // A running animation heads for the new value from where it is.
    virtual void setToValue(AnimationValue value) { m_toValue = std::move(value); }

    double beginTime() const { return m_beginTime; }
    void setBeginTime(double mediaTime) { m_beginTime = mediaTime; }

    const Completion& completionBlock() const { return m_completion; }
    void setCompletionBlock(Completion completion) { m_completion = std::move(completion); }

    // Added to an object and not over yet (possibly waiting for its begin time).
    bool isRunning() const { return m_attached; }
    // Past its begin time.
    bool hasStarted() const { return m_started; }

protected:
    friend class AnimationEngine;

    // The value at `now`; sets `done` once the animation has reached its end.
    virtual AnimationValue valueAt(fnd::TimePoint now, bool& done) = 0;
    // Called when the animation starts with its resolved start value.
    virtual void didStart(fnd::TimePoint now) { m_startTime = now; }
    // The instant at which the animation will be over, when known in advance.
    virtual std::optional<fnd::TimePoint> endTime() const { return std::nullopt; }

    AnimationValue m_from;     // resolved start value
    fnd::TimePoint m_startTime {};

private:
    std::string m_name;
    std::shared_ptr<AnimationProperty> m_property;
    std::optional<AnimationValue> m_fromValue;
    AnimationValue m_toValue;
    double m_beginTime = 0;
    Completion m_completion;
    bool m_attached = false;
    bool m_started = false;
    uint64_t m_run = 0; // which add this run belongs to
};

} // namespace ui
