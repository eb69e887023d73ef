/*
 * Pins a view to all four edges of its container with active layout constraints; a null view or
 * container leaves everything untouched.
 */
#include "settings/CRVNSettingsLayout.h"

#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"

#include <vector>

namespace crvn_settings {

void fillContainer(const std::shared_ptr<ui::View>& view, const std::shared_ptr<ui::View>& container)
{
    if (!view || !container)
        return;
    // Constraints derived from the autoresizing mask would otherwise compete with the four added
    // here.
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    std::vector<std::shared_ptr<ui::LayoutConstraint>> constraints;
    // Multiplier 1 and constant 0 make each edge equal the container's same edge.
    for (auto attribute : { ui::LayoutAttribute::Top, ui::LayoutAttribute::Bottom, ui::LayoutAttribute::Left, ui::LayoutAttribute::Right })
        constraints.push_back(ui::LayoutConstraint::constraintWithItem(view, attribute, ui::LayoutRelation::Equal, container, attribute, 1.0, 0.0));
    ui::LayoutConstraint::activateConstraints(constraints);
}

} // namespace crvn_settings
