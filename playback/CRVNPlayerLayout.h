// Helpers the player's views and its progress reports share: a constraint that pins one view's
// attribute to another's, whole seconds of a time as the reports carry them, and ids lower-cased
// byte by byte (ASCII letters only, so an id keeps its length and its other bytes).
#pragma once

#include "platform/ui/LayoutConstraint.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

namespace crvn_player {

inline std::shared_ptr<ui::LayoutConstraint> pin(const std::shared_ptr<ui::View>& view, ui::LayoutAttribute attribute,
    const std::shared_ptr<ui::View>& other, ui::LayoutAttribute otherAttribute, double constant, double multiplier = 1)
{
    return ui::LayoutConstraint::constraintWithItem(view, attribute, ui::LayoutRelation::Equal, other, otherAttribute, multiplier, constant);
}

// Whole seconds, truncated toward zero; a time that is not a number counts as 0, and one beyond
// what a report's integer holds is clamped.
inline int64_t wholeSeconds(double seconds)
{
    if (!std::isfinite(seconds))
        return 0;
    return static_cast<int64_t>(std::clamp(std::trunc(seconds), -9.0e15, 9.0e15));
}

inline std::string lowercased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace crvn_player
