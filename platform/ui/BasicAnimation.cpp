/*
 * Works out the animated value for a moment from the elapsed share of the duration, shaped by the
 * timing curve, until endTime is reached.
 */
#include "platform/ui/BasicAnimation.h"

#include <algorithm>
#include <cmath>

namespace ui {

AnimationValue BasicAnimation::valueAt(fnd::TimePoint now, bool& done)
{
    // From the end on, the exact target is returned, untouched by curve or interpolation rounding.
    if (now >= *endTime()) {
        done = true;
        return toValue();
    }
    done = false;
    double elapsed = fnd::toSeconds(now - m_startTime);
    // 0.1 s into 0.4 s gives 0.25; a time before the start gives 0.
    double progress = m_duration <= 0 ? 1.0 : std::clamp(elapsed / m_duration, 0.0, 1.0);
    return AnimationValue::interpolate(m_from, toValue(), m_timingFunction.value(progress));
}

std::optional<fnd::TimePoint> BasicAnimation::endTime() const
{
    // To the nearest nanosecond: the clock's resolution.
    auto ns = static_cast<int64_t>(std::llround(m_duration * 1e9));
    return m_startTime + fnd::Duration(ns);
}

} // namespace ui
