// The toolbar the feedback form's fields put above the keyboard: black translucent, tinted in the
// accent colour, sized to fit, holding the given items.
#pragma once

#include "platform/graphics/Color.h"
#include "platform/ui/Toolbar.h"

#include <memory>
#include <vector>

namespace crvn_settings {

inline std::shared_ptr<ui::Toolbar> formKeyboardToolbar(std::vector<std::shared_ptr<ui::BarButtonItem>> items)
{
    auto toolbar = ui::Toolbar::create();
    toolbar->setBarStyle(ui::BarStyle::BlackTranslucent);
    toolbar->setTintColor(gfx::Color::rgb255(9, 183, 194));
    toolbar->setItems(std::move(items));
    toolbar->sizeToFit();
    return toolbar;
}

} // namespace crvn_settings
