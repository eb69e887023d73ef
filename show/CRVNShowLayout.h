// The two kinds of layout constraint the show page layouts make over and over: one attribute of a
// view equal to an attribute of another (times a multiplier, plus a constant), and one attribute of
// a view equal to a fixed size.
#pragma once

#include "platform/ui/LayoutConstraint.h"

#include <memory>

namespace show_layout {

inline std::shared_ptr<ui::LayoutConstraint> pin(const std::shared_ptr<ui::View>& view, ui::LayoutAttribute attribute,
    const std::shared_ptr<ui::View>& other, ui::LayoutAttribute otherAttribute, double multiplier = 1, double constant = 0)
{
    return ui::LayoutConstraint::constraintWithItem(view, attribute, ui::LayoutRelation::Equal, other, otherAttribute, multiplier, constant);
}

inline std::shared_ptr<ui::LayoutConstraint> fixed(const std::shared_ptr<ui::View>& view, ui::LayoutAttribute attribute, double constant)
{
    return ui::LayoutConstraint::constraintWithItem(view, attribute, ui::LayoutRelation::Equal, nullptr, ui::LayoutAttribute::NotAnAttribute, 1,
        constant);
}

} // namespace show_layout
