// Drives the screens as a person would, for tests and the runner's scripts: taps (on a view found by
// accessibility identifier or visible text, or at a point), pans and swipes along a path over a
// duration on the run loop's clock, choosing an alert button by its title; and reads what is on
// screen: the presented chain, the visible view controller, and the key window's view tree as JSON.
//
// Every gesture goes through the real touch delivery (hit testing, recognizers, controls), so a view
// covered by another or out of touch is not reached, as it would not be for a person. Gestures move
// the run loop's clock (a tap takes 0.05 s; a pan its duration), so they need a manual clock.
#pragma once

#include "platform/graphics/Geometry.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class View;
class ViewController;
class Window;

class TestDriver {
public:
    // Time between touch-down and lift-off of a tap, and between the moves of a drag.
    static constexpr double kTapDuration = 0.05;
    static constexpr double kMoveInterval = 1.0 / 60;

    // The front-most shown window that takes a touch at `point` (alert windows first).
    static std::shared_ptr<Window> windowAtPoint(gfx::Point point);

    // Visible views only (not hidden, not transparent, inside a shown window), front-most first.
    static std::shared_ptr<View> findViewWithAccessibilityIdentifier(std::string_view identifier);
    static std::shared_ptr<View> findViewWithText(std::string_view text);
    static std::shared_ptr<View> findViewMatching(const std::function<bool(const View&)>& matches);

    // Each answers whether the touch reached a view; the reason for a miss goes to lastError().
    bool tapAtPoint(gfx::Point point);
    bool tapView(const View& view);
    bool tapViewWithAccessibilityIdentifier(std::string_view identifier);
    bool tapViewWithText(std::string_view text);
    // A drag through the points (window coordinates) over `duration` seconds, moving every 1/60 s.
    bool pan(const std::vector<gfx::Point>& path, double duration);
    bool swipe(gfx::Point from, gfx::Point to, double duration = 0.15);
    // Taps the button titled `title` of the alert on screen (either style).
    bool chooseAlertButton(std::string_view title);
    const std::string& lastError() const { return m_lastError; }

    // The key window's root controller and everything presented over it, bottom to top.
    static std::vector<std::shared_ptr<ViewController>> presentedChain();
    // The top of that chain, and inside a navigation controller its visible controller.
    static std::shared_ptr<ViewController> visibleViewController();

    // {"class", "frame": [x, y, w, h] in window coordinates, "hidden", "alpha", "text"?, "image"?,
    //  "accessibilityIdentifier"?, "enabled"? (controls), "subviews": [...]}.
    static nlohmann::json dumpView(const View& view);
    static nlohmann::json dumpKeyWindow();

private:
    bool fail(std::string reason);

    std::string m_lastError;
};

} // namespace ui
