// The screen-stack walks shared by the reset, the deep-link router and the screens: the visible
// screen of a window, and the unwinding of any screen to the home screen or to the window's root.
// Main thread only.
//
// Each unwinding step dismisses the screen (animated) and carries on from the application window's
// new visible screen once the dismissal completes. A walk that reaches a screen with nothing left to
// dismiss (the window's root, or a screen that is not presented) stops there without running its
// completion, so it always ends.
#pragma once

#include <functional>
#include <memory>

namespace ui {
class ViewController;
class Window;
}
class CRVNHomeViewController;

using CRVNHomeCompletion = std::function<void(const std::shared_ptr<CRVNHomeViewController>&)>;

// The application's window: the back-most shown window (alert windows sit above it). Null when no
// window is shown.
std::shared_ptr<ui::Window> applicationWindow();

// Navigation containers answer their visible screen, tab containers their selected screen, any other
// screen the screen it presents, down to the screen that presents nothing.
std::shared_ptr<ui::ViewController> getVisibleViewControllerFrom(const std::shared_ptr<ui::ViewController>& screen);
// Starts from the window's root.
std::shared_ptr<ui::ViewController> visibleViewController(const ui::Window& window);

// Unwinds until the visible screen is exactly a CRVNHomeViewController, then runs the completion with
// it. A player screen first gets ready for the unwinding (CRVNPlayerViewController's override).
void dismissViewControllerToRootHomeViewControllerRecursivelyOnCompletion(const std::shared_ptr<ui::ViewController>& screen,
    CRVNHomeCompletion completion);
// The same, started on the main loop after `delay` seconds (0: on its next turn).
void dismissViewControllerToRootHomeViewControllerRecursivelyOnCompletion(const std::shared_ptr<ui::ViewController>& screen,
    CRVNHomeCompletion completion, double delay);
// The shared step that the player's override ends with.
void dismissViewControllerToRootHomeViewControllerStep(const std::shared_ptr<ui::ViewController>& screen, CRVNHomeCompletion completion);

// Unwinds until the visible screen is of the class of the window's root, then runs the completion.
void dismissToRootViewControllerOnCompletion(const std::shared_ptr<ui::ViewController>& screen, std::function<void()> completion);
