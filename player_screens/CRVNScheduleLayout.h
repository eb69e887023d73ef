// The one way the programme panel and the schedule rows write their constraints: an attribute of
// one view tied to an attribute of another (or to nothing, for a fixed size), at a priority.
#pragma once

#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"

#include <memory>

inline std::shared_ptr<ui::LayoutConstraint> scheduleConstraint(const std::shared_ptr<ui::View>& view, ui::LayoutAttribute attribute,
    const std::shared_ptr<ui::View>& other, ui::LayoutAttribute otherAttribute, double constant = 0,
    ui::LayoutPriority priority = ui::kLayoutPriorityRequired)
{
    auto constraint = ui::LayoutConstraint::constraintWithItem(view, attribute, ui::LayoutRelation::Equal, other,
        other ? otherAttribute : ui::LayoutAttribute::NotAnAttribute, 1, constant);
    constraint->setPriority(priority);
    return constraint;
}

// A fixed width or height.
inline std::shared_ptr<ui::LayoutConstraint> scheduleSize(const std::shared_ptr<ui::View>& view, ui::LayoutAttribute attribute,
    double size, ui::LayoutPriority priority = ui::kLayoutPriorityRequired)
{
    return scheduleConstraint(view, attribute, nullptr, ui::LayoutAttribute::NotAnAttribute, size, priority);
}
