// Bar button items of the settings and provider-information screens: an image button pulled 15
// points toward the bar's edge, a spacer that balances it on the other side, and an empty item of
// an image's size. Main thread only.
#pragma once

#include "platform/graphics/Image.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Control.h"

#include <memory>
#include <vector>

// A fixed space of width -15, then an item whose custom view is a plain view the size of a button
// of (image width + 30) x image height, with content insets (-1, 0, 0, 0), the image for the normal
// state and the action on touch-up-inside.
std::vector<std::shared_ptr<ui::BarButtonItem>> leftBarButtonItemsWithImage(const std::shared_ptr<gfx::Image>& image,
    ui::Control::Action action);
// The same pair with a button of (width + 30) x 1 without image or action.
std::vector<std::shared_ptr<ui::BarButtonItem>> emptyRightBarButtonItemsWithWidth(double width);
// One item whose custom view is an empty plain view of (image width + 15) x image height.
std::shared_ptr<ui::BarButtonItem> clearBarButtonItemWithImage(const std::shared_ptr<gfx::Image>& image);
