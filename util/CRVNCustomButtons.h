// Bar button items of the settings and provider-information screens: an image button pulled 15
// points toward the bar's edge, a spacer that balances it on the other side, and an empty item of
// an image's size; and the plain image buttons that title bars show as their close button.
// Main thread only.
#pragma once

#include "platform/graphics/Image.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"

#include <memory>
#include <string_view>
#include <vector>

// A custom button of the frame showing the image in the normal state, marked for scripts with the
// accessibility identifier (unless empty), that runs the action on touch-up-inside.
std::shared_ptr<ui::Button> imageButtonWithFrame(const std::shared_ptr<gfx::Image>& image, const gfx::Rect& frame,
    std::string_view identifier, ui::Control::Action action);
// A title bar's close button: the named image at its own size (24 x 24 points when the image is
// missing), as imageButtonWithFrame makes it.
std::shared_ptr<ui::Button> closeButtonWithImageNamed(std::string_view imageName, std::string_view identifier, ui::Control::Action action);

// A fixed space of width -15, then an item whose custom view is a plain view the size of a button
// of (image width + 30) x image height, with content insets (-1, 0, 0, 0), the image for the normal
// state and the action on touch-up-inside. The button carries the identifier, unless empty.
std::vector<std::shared_ptr<ui::BarButtonItem>> leftBarButtonItemsWithImage(const std::shared_ptr<gfx::Image>& image,
    ui::Control::Action action, std::string_view identifier = {});
// The same pair with a button of (width + 30) x 1 without image or action.
std::vector<std::shared_ptr<ui::BarButtonItem>> emptyRightBarButtonItemsWithWidth(double width);
// One item whose custom view is an empty plain view of (image width + 15) x image height.
std::shared_ptr<ui::BarButtonItem> clearBarButtonItemWithImage(const std::shared_ptr<gfx::Image>& image);
