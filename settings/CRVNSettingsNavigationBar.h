// The bar every settings screen shows: its title in "UniversLT-UltraCondensed" 30 pt (the colour
// stays the bar's own), a white bar, and on the left the screen's image button (the overview's
// close, the other screens' back) pulled toward the edge. The bar belongs to the settings stack, so
// what one screen sets stays for the screens pushed after it. Main thread only.
#pragma once

#include "platform/ui/Control.h"

#include <string>
#include <string_view>

namespace ui {
class NavigationBar;
class ScrollView;
class ViewController;
}

namespace crvn_settings {

inline constexpr std::string_view kTitleFontName = "UniversLT-UltraCondensed";
inline constexpr double kTitleFontSize = 30;
inline constexpr std::string_view kCloseImageName = "ui_icon_close-color.png";
inline constexpr std::string_view kBackImageName = "ui-icon-back-color.png";
// Marks the back button of the settings screens for scripts.
inline constexpr std::string_view kBackButtonIdentifier = "settings-back";

// The title font and the white bar tint.
void styleNavigationBar(ui::NavigationBar& bar);

// Gives the screen's navigation item the title and, as left items, the image button that runs the
// action (marked with the identifier), and styles the bar of the stack the screen is on, if any.
void setupNavigationBar(ui::ViewController& screen, std::string title, std::string_view imageName, std::string_view identifier,
    ui::Control::Action action);

// Keeps a scroll view's content clear of a bar that covers its top by `top` points, as a screen's
// automatic scroll-view insets would: the top inset, and the resting offset with it.
void setTopContentInset(ui::ScrollView& scrollView, double top);

} // namespace crvn_settings
