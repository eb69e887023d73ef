// The one layout rule the settings screens' content keeps: a view filling its container on all
// four sides. Main thread only.
#pragma once

#include <memory>

namespace ui {
class View;
}

namespace crvn_settings {

// Pins the view's four edges to the container's (the view then takes no autoresizing constraints).
void fillContainer(const std::shared_ptr<ui::View>& view, const std::shared_ptr<ui::View>& container);

} // namespace crvn_settings
