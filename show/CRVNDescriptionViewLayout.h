// Small layout helpers that the ready-made description views share: an equal constraint between two
// items at a priority, and a label set up for constraints in a colour and font.
#pragma once

#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"

#include <memory>
#include <optional>

namespace crvn_description_layout {

// holder gets `view.attribute == other.otherAttribute + constant` at the priority.
inline void pin(ui::View& holder, const std::shared_ptr<ui::View>& view, ui::LayoutAttribute attribute, const std::shared_ptr<ui::View>& other,
    ui::LayoutAttribute otherAttribute, double constant, ui::LayoutPriority priority = ui::kLayoutPriorityRequired)
{
    auto constraint = ui::LayoutConstraint::constraintWithItem(view, attribute, ui::LayoutRelation::Equal, other, otherAttribute, 1, constant);
    constraint->setPriority(priority);
    holder.addConstraint(constraint);
}

// A label laid out by constraints, in the colour and alignment, in the font when there is one.
inline std::shared_ptr<ui::Label> label(gfx::Color color, const std::optional<gfx::Font>& font, gfx::TextAlignment alignment = gfx::TextAlignment::Left)
{
    auto label = ui::Label::create();
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setTextAlignment(alignment);
    label->setTextColor(color);
    if (font)
        label->setFont(*font);
    return label;
}

} // namespace crvn_description_layout
