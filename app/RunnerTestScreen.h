// The screen the runner shows when no application delegate is installed: a handful of test views
// that a script can drive end to end (present and dismiss a screen, answer an alert, type, scroll a
// list, open a URL in the system), so that the runner, its script and its trace can be tried and
// tested on their own. Accessibility identifiers: "open", "alert", "share", "name", "list",
// "notice", and "close" on the presented screen.
//
// Controllers: RunnerTestController at the root presents RunnerDetailController (animated); the
// alert is titled "Hello" with "Cancel" and "OK"; "share" opens "https://www.example.com/share" in
// the system; "notice" posts the notification "RunnerTestNotice".
#pragma once

#include <memory>

namespace ui {
class Window;
}

namespace quillmere {

// Makes the window, shows it as the key window and returns it.
std::shared_ptr<ui::Window> showRunnerTestScreen();

} // namespace quillmere
