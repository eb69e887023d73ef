/*
 * Builds, compares and blends small fixed-capacity vectors of numbers, of which only the first
 * m_count components are meaningful.
 */
#include "platform/ui/AnimationValue.h"

#include <algorithm>
#include <stdexcept>

namespace ui {

AnimationValue::AnimationValue(std::initializer_list<double> values)
{
    // Checked before the copy, which would otherwise write past the array.
    if (values.size() > m_values.size())
        throw std::invalid_argument("AnimationValue holds at most six components");
    std::copy(values.begin(), values.end(), m_values.begin());
    m_count = values.size();
}

bool AnimationValue::operator==(const AnimationValue& other) const
{
    return m_count == other.m_count && std::equal(m_values.begin(), m_values.begin() + m_count, other.m_values.begin());
}

AnimationValue AnimationValue::interpolate(const AnimationValue& from, const AnimationValue& to, double fraction)
{
    AnimationValue result = to;
    for (size_t i = 0; i < to.count(); ++i) {
        // A component that `from` lacks starts at its target and stays there: {0} to {10, 20} at
        // 0.5 gives {5, 20}. Fractions outside 0 to 1 extrapolate, which overshooting curves rely
        // on.
        double start = i < from.count() ? from[i] : to[i];
        result[i] = start + (to[i] - start) * fraction;
    }
    return result;
}

} // namespace ui
