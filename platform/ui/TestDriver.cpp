/*
 * Plays touches into the application's windows and reads back what they show. The finders walk the
 * shown windows front to back and return a view; a tap turns that view into a point, looks for the
 * window whose hit test accepts the point and sends touch-down and lift-off there, running the
 * main run loop in between. Pans take the same path with moves added. A miss goes through fail(),
 * which keeps the reason for lastError(). The controller chain and dumpKeyWindow() read the key
 * window only.
 */
#include "platform/ui/TestDriver.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace ui {

namespace {

std::vector<std::shared_ptr<Window>> windowsFrontToBack()
{
    // The reversal relies on the application listing its windows back to front. It works on a
    // local copy, so the application's own order stays as it is.
    auto windows = Application::sharedApplication().windows();
    std::reverse(windows.begin(), windows.end());
    std::erase_if(windows, [](const auto& w) { return w->isHidden(); });
    // What is on screen has been laid out, as the display would have done before showing it.
    for (auto& window : windows)
        window->layoutIfNeeded();
    return windows;
}

std::shared_ptr<View> findVisible(const std::function<bool(const View&)>& matches)
{
    // Front-most first: later subviews before earlier ones, children before their parent. `clip` is
    // what the clipping ancestors leave of the window: a view of some size wholly outside it is cut
    // away, and so is everything in it.
    using Search = std::function<std::shared_ptr<View>(const std::shared_ptr<View>&, const std::optional<gfx::Rect>&)>;
    // A std::function rather than a plain lambda, because the search calls itself. Returning null
    // for a hidden or nearly transparent view also drops its whole subtree, so a visible child of
    // a hidden parent is not found.
    Search search = [&](const std::shared_ptr<View>& view, const std::optional<gfx::Rect>& clip) -> std::shared_ptr<View> {
        if (view->isHidden() || view->alpha() < 0.01)
            return nullptr;
        const gfx::Rect frame = view->frameInWindow();
        // An empty frame is let through on purpose: a container of zero size can still have
        // subviews that draw outside it. With a clip of (0, 0, 320, 480), a row at y 500 and 44
        // high is cut, while a zero-height view at the same place is still searched.
        if (clip && !frame.isEmpty() && frame.intersection(*clip).isEmpty())
            return nullptr;
        std::optional<gfx::Rect> inner = clip;
        // The clip only ever shrinks on the way down, and it is passed by value, so one subview's
        // clip does not affect its siblings.
        if (view->clipsToBounds())
            inner = clip ? frame.intersection(*clip) : frame;
        const auto& subviews = view->subviews();
        for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
            if (auto found = search(*it, inner))
                return found;
        }
        return matches(*view) ? view : nullptr;
    };
    for (auto& window : windowsFrontToBack()) {
        if (auto found = search(window, std::nullopt))
            return found;
    }
    return nullptr;
}

// The middle of the part of the view that lies in its window.
std::optional<gfx::Point> tapPointFor(const View& view)
{
    // A view that hangs over the window's edge is tapped on the part inside: in a window 320 wide,
    // a view from x 300 to 340 keeps 300 to 320 and gets x 310. Without a window, or wholly
    // outside it, there is no point to tap.
    Window* window = view.window();
    if (!window)
        return std::nullopt;
    gfx::Rect rect = view.frameInWindow().intersection(window->bounds());
    if (rect.isEmpty())
        return std::nullopt;
    return rect.center();
}

} // namespace

std::shared_ptr<Window> TestDriver::windowAtPoint(gfx::Point point)
{
    // A window whose hit test finds nothing lets the point through to the window behind it.
    for (auto& window : windowsFrontToBack()) {
        if (window->hitTest(point))
            return window;
    }
    return nullptr;
}

std::shared_ptr<View> TestDriver::findViewWithAccessibilityIdentifier(std::string_view identifier)
{
    return findVisible([&](const View& v) { return v.accessibilityIdentifier() == identifier; });
}

std::shared_ptr<View> TestDriver::findViewMatching(const std::function<bool(const View&)>& matches)
{
    return findVisible(matches);
}

std::shared_ptr<View> TestDriver::findViewWithText(std::string_view text)
{
    return findVisible([&](const View& v) {
        // The whole text must match, not a part of it. An empty accessibility label is never
        // compared, or a search for "" would match every view without a label.
        auto shown = v.displayedText();
        return (shown && *shown == text) || (!v.accessibilityLabel().empty() && v.accessibilityLabel() == text);
    });
}

bool TestDriver::fail(std::string reason)
{
    // Logged before the string is moved from. The answer is always false, so callers can write
    // `return fail(...)`. A later success does not clear m_lastError, so it is meaningful only
    // right after a failed call.
    fnd::logMessage("Test driver: " + reason);
    m_lastError = std::move(reason);
    return false;
}

bool TestDriver::tapAtPoint(gfx::Point point)
{
    auto window = windowAtPoint(point);
    if (!window)
        return fail("no view takes a touch at (" + std::to_string(point.x) + ", " + std::to_string(point.y) + ")");
    int touch = window->beginTouch(point);
    // The finger stays down while the loop runs, so timers due in that time fire as they would
    // under a real tap. The shared_ptr keeps the window alive even if one of them closes it.
    fnd::RunLoop::main().runFor(fnd::fromSeconds(kTapDuration));
    window->endTouch(touch, point);
    // Runs the work that the lift-off left ready, so the caller sees its effects when this
    // returns.
    fnd::RunLoop::main().runReady();
    return true;
}

bool TestDriver::tapView(const View& view)
{
    // Only the point is passed on, so the touch goes to whatever the hit test finds there. True
    // therefore means that some view took the touch, not necessarily this one.
    auto point = tapPointFor(view);
    if (!point)
        return fail("the view " + view.className() + " is not on screen");
    return tapAtPoint(*point);
}

bool TestDriver::tapViewWithAccessibilityIdentifier(std::string_view identifier)
{
    auto view = findViewWithAccessibilityIdentifier(identifier);
    if (!view)
        return fail("no visible view with accessibility identifier \"" + std::string(identifier) + "\"");
    return tapView(*view);
}

bool TestDriver::tapViewWithText(std::string_view text)
{
    auto view = findViewWithText(text);
    if (!view)
        return fail("no visible view shows \"" + std::string(text) + "\"");
    return tapView(*view);
}

bool TestDriver::pan(const std::vector<gfx::Point>& path, double duration)
{
    if (path.empty())
        return fail("a pan needs at least one point");
    auto window = windowAtPoint(path.front());
    if (!window)
        return fail("no view takes a touch where the pan starts");
    // Lengths along the path, to move at an even speed.
    std::vector<double> lengths { 0 };
    // Running totals: the path (0,0), (30,0), (30,10) gives 0, 30, 40.
    for (size_t i = 1; i < path.size(); ++i)
        lengths.push_back(lengths.back() + std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y));
    double total = lengths.back();
    // Maps a fraction of the whole length to a point. On the path above, 0.5 is 20 along, two
    // thirds into the first segment: (20,0); 0.875 is 35 along, halfway into the second: (30,5).
    // The last segment takes whatever rounding leaves over, and a segment of no length counts as
    // finished, which avoids dividing by zero. A path of one point skips the loop and stays there.
    auto pointAt = [&](double fraction) {
        double target = fraction * total;
        for (size_t i = 1; i < path.size(); ++i) {
            if (target <= lengths[i] || i + 1 == path.size()) {
                double segment = lengths[i] - lengths[i - 1];
                double t = segment > 0 ? std::clamp((target - lengths[i - 1]) / segment, 0.0, 1.0) : 1.0;
                return gfx::Point { path[i - 1].x + t * (path[i].x - path[i - 1].x), path[i - 1].y + t * (path[i].y - path[i - 1].y) };
            }
        }
        return path.back();
    };
    int touch = window->beginTouch(path.front());
    // The default swipe of 0.15 s makes 9 moves. At least one move is made even for a duration of
    // 0, and dividing the duration by the step count keeps the total time exact when it is no
    // multiple of 1/60 s.
    int steps = std::max(1, static_cast<int>(std::round(duration / kMoveInterval)));
    for (int step = 1; step <= steps; ++step) {
        fnd::RunLoop::main().runFor(fnd::fromSeconds(duration / steps));
        // Every move goes to the window that took the touch-down, even when the path leaves it.
        // The last step has fraction 1 and so reaches the end of the path before lift-off.
        window->moveTouch(touch, pointAt(static_cast<double>(step) / steps));
    }
    window->endTouch(touch, path.back());
    fnd::RunLoop::main().runReady();
    return true;
}

bool TestDriver::swipe(gfx::Point from, gfx::Point to, double duration)
{
    return pan({ from, to }, duration);
}

bool TestDriver::chooseAlertButton(std::string_view title)
{
    // The alert on screen: an alert view's window first, then the key window's presented alert.
    std::shared_ptr<AlertController> alert;
    for (auto& window : windowsFrontToBack()) {
        if (!window->rootViewController())
            continue;
        // Goes on to the end of the chain, so of several alerts presented over one another the
        // topmost is chosen. The search stops at the first window, from the front, that has one.
        for (auto c = window->rootViewController(); c; c = c->presentedViewController()) {
            if (auto a = std::dynamic_pointer_cast<AlertController>(c))
                alert = a;
        }
        if (alert)
            break;
    }
    if (!alert)
        return fail("no alert is on screen");
    for (const auto& action : alert->actions()) {
        // The first action with this exact title wins if two share it. Its button is tapped like
        // any other view, so it must be on screen and within reach of a touch.
        if (action->title() == title) {
            auto button = alert->buttonForAction(*action);
            if (!button)
                return fail("the alert's button \"" + std::string(title) + "\" is not shown");
            return tapView(*button);
        }
    }
    return fail("the alert has no button \"" + std::string(title) + "\"");
}

std::vector<std::shared_ptr<ViewController>> TestDriver::presentedChain()
{
    std::vector<std::shared_ptr<ViewController>> chain;
    auto window = Application::sharedApplication().keyWindow();
    if (!window)
        return chain;
    for (auto c = window->rootViewController(); c; c = c->presentedViewController())
        chain.push_back(c);
    return chain;
}

std::shared_ptr<ViewController> TestDriver::visibleViewController()
{
    auto chain = presentedChain();
    if (chain.empty())
        return nullptr;
    auto top = chain.back();
    // Only the top of the chain is looked into; a navigation controller with something presented
    // over it is not asked.
    if (auto navigation = std::dynamic_pointer_cast<NavigationController>(top))
        return navigation->visibleViewController();
    return top;
}

nlohmann::json TestDriver::dumpView(const View& view)
{
    // Hidden and transparent views are included, unlike in the finders, and no layout is run
    // first, so frames are as they stand. Keys without a value are left out, so a reader must
    // treat them as optional.
    gfx::Rect frame = view.frameInWindow();
    nlohmann::json node = {
        { "class", view.className() },
        { "frame", { frame.x(), frame.y(), frame.width(), frame.height() } },
        { "hidden", view.isHidden() },
        { "alpha", std::round(view.alpha() * 10000) / 10000 }, // opacity is stored as a float
    };
    if (auto text = view.displayedText())
        node["text"] = *text;
    if (auto image = view.displayedImageName())
        node["image"] = *image;
    if (!view.accessibilityIdentifier().empty())
        node["accessibilityIdentifier"] = view.accessibilityIdentifier();
    if (const auto* control = dynamic_cast<const Control*>(&view))
        node["enabled"] = control->isEnabled();
    if (const auto* button = dynamic_cast<const Button*>(&view))
        node["titleColor"] = button->currentTitleColor().hexString();
    // Made as an array explicitly, so that a view without subviews gives [] and not null. The
    // order is that of the view's own list, back to front.
    nlohmann::json subviews = nlohmann::json::array();
    for (const auto& subview : view.subviews())
        subviews.push_back(dumpView(*subview));
    node["subviews"] = std::move(subviews);
    return node;
}

nlohmann::json TestDriver::dumpKeyWindow()
{
    auto window = Application::sharedApplication().keyWindow();
    // Without a key window the result is JSON null.
    return window ? dumpView(*window) : nlohmann::json();
}

} // namespace ui
