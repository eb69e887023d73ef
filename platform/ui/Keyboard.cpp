/*
 * Keeps the state of one shared keyboard, computes its frame from the screen, the input view and
 * the accessory height, and announces changes by notification. Both show overloads go through
 * present, which swaps the views, places them in the window and posts; hide mirrors it. Frames
 * depend on the current views and height, so the old frame has to be taken before these change. A
 * single delayed call carries the pending did-show or did-hide, and each newly announced change
 * cancels the one before.
 */
#include "platform/ui/Keyboard.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Color.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui {

Keyboard& Keyboard::sharedKeyboard()
{
    static Keyboard keyboard;
    return keyboard;
}

double Keyboard::height() const
{
    const Screen& screen = Screen::mainScreen();
    // A square screen counts as portrait.
    bool landscape = screen.bounds().width() > screen.bounds().height();
    double keys = screen.isPad() ? (landscape ? 352 : 264) : (landscape ? 162 : 216);
    if (m_inputView)
        keys = m_inputView->bounds().height();
    // A phone in portrait with a 44 point accessory gives 216 + 44 = 260.
    return keys + m_accessoryHeight;
}

gfx::Rect Keyboard::frameWhen(bool visible) const
{
    gfx::Rect screen = Screen::mainScreen().bounds();
    double h = height();
    // Hiding moves the frame without shrinking it: on a screen 667 high, a keyboard of 260 has its
    // top at 407 when shown and at 667 when hidden.
    return { 0, visible ? screen.maxY() - h : screen.maxY(), screen.width(), h };
}

gfx::Rect Keyboard::frame() const
{
    return frameWhen(m_visible);
}

nlohmann::json Keyboard::rectValue(const gfx::Rect& rect)
{
    return nlohmann::json::array({ rect.x(), rect.y(), rect.width(), rect.height() });
}

std::optional<gfx::Rect> Keyboard::rectFromValue(const nlohmann::json& value)
{
    if (!value.is_array() || value.size() != 4)
        return {};
    // Checked first because get<double>() throws on a value that is not a number; malformed input
    // gives an empty optional instead.
    for (const auto& number : value) {
        if (!number.is_number())
            return {};
    }
    return gfx::Rect { value[0].get<double>(), value[1].get<double>(), value[2].get<double>(), value[3].get<double>() };
}

void Keyboard::post(std::string_view name, const gfx::Rect& begin, const gfx::Rect& end)
{
    nlohmann::json info = {
        { std::string(UIKeyboardFrameBeginUserInfoKey), rectValue(begin) },
        { std::string(UIKeyboardFrameEndUserInfoKey), rectValue(end) },
        { std::string(UIKeyboardAnimationDurationUserInfoKey), kAnimationDuration },
        { std::string(UIKeyboardAnimationCurveUserInfoKey), kAnimationCurve },
    };
    fnd::NotificationCenter::defaultCenter().postNotificationName(name, nullptr, std::move(info));
}

void Keyboard::show(double accessoryHeight)
{
    // Without views or a window nothing is placed; the accessory height only enlarges the reported
    // frame.
    present(nullptr, nullptr, accessoryHeight, nullptr);
}

void Keyboard::show(std::shared_ptr<View> inputView, std::shared_ptr<View> accessoryView, Window* window)
{
    const double accessoryHeight = accessoryView ? accessoryView->bounds().height() : 0;
    present(std::move(inputView), std::move(accessoryView), accessoryHeight, window);
}

void Keyboard::present(std::shared_ptr<View> inputView, std::shared_ptr<View> accessoryView, double accessoryHeight, Window* window)
{
    const bool wasVisible = m_visible;
    // Taken before the members change, since frame() reads the input view's bounds and the
    // accessory height.
    const gfx::Rect shownBefore = frame();
    removeViews();
    m_inputView = std::move(inputView);
    m_accessoryView = std::move(accessoryView);
    m_accessoryHeight = accessoryHeight;
    // Coming up, the keyboard starts just below the screen at its new size.
    gfx::Rect begin = wasVisible ? shownBefore : frameWhen(false);
    m_visible = true;
    gfx::Rect end = frame();
    placeViews(window);
    // The views have been swapped by now, but an unchanged frame is not announced, and a did-show
    // still pending keeps its time.
    if (wasVisible && begin == end)
        return;
    // A hide followed by a show within 0.25 s therefore never posts the did-hide.
    if (m_pendingDidNotification)
        m_pendingDidNotification->cancel();
    // Posted after the state and views are updated, so an observer that asks for frame() gets the
    // same rectangle as `end`.
    post(UIKeyboardWillChangeFrameNotification, begin, end);
    post(UIKeyboardWillShowNotification, begin, end);
    m_pendingDidNotification = fnd::RunLoop::main().postAfter(fnd::fromSeconds(kAnimationDuration), [begin, end] {
        sharedKeyboard().post(UIKeyboardDidShowNotification, begin, end);
    });
}

void Keyboard::placeViews(Window* window)
{
    if (!window || (!m_inputView && !m_accessoryView))
        return;
    gfx::Rect shown = frame();
    const gfx::Rect windowFrame = window->frame();
    // The keys are not drawn: without an input view in their place the host holds the accessory
    // alone, where it sits above the keys, and what lies under the keys stays in sight and in reach.
    const double drawnHeight = m_inputView ? shown.height() : m_accessoryHeight;
    // The frame is in screen coordinates, so the window's origin is subtracted. With a 44 point
    // accessory above 216 points of keys, the host is 44 high, not 260.
    m_hostView = View::create({ shown.x() - windowFrame.x(), shown.y() - windowFrame.y(), shown.width(), drawnHeight });
    m_hostView->setBackgroundColor(gfx::Color::rgb255(209, 212, 217)); // the keyboard's backdrop
    m_hostView->setAccessibilityIdentifier(std::string(kHostIdentifier));
    double y = 0;
    // Accessory first, then input view: `y` stacks them downwards. Each is stretched to the
    // keyboard's width but keeps its own height, which the frame was computed from.
    for (const auto& view : { m_accessoryView, m_inputView }) {
        if (!view)
            continue;
        view->removeFromSuperview();
        double height = view->bounds().height();
        view->setFrame({ 0, y, shown.width(), height });
        m_hostView->addSubview(view);
        y += height;
    }
    window->addSubview(m_hostView);
}

void Keyboard::removeViews()
{
    // The views are detached but stay in their members; callers replace or clear those afterwards.
    if (m_hostView)
        std::exchange(m_hostView, nullptr)->removeFromSuperview();
    for (const auto& view : { m_accessoryView, m_inputView }) {
        if (view)
            view->removeFromSuperview();
    }
}

void Keyboard::hide()
{
    if (!m_visible)
        return;
    gfx::Rect begin = frame();
    m_visible = false;
    // Computed while the input view is still set, so `begin` and `end` have the same height;
    // clearing it first would bring back the keys' height.
    gfx::Rect end = frame();
    removeViews();
    m_inputView = nullptr;
    m_accessoryView = nullptr;
    if (m_pendingDidNotification)
        m_pendingDidNotification->cancel();
    post(UIKeyboardWillChangeFrameNotification, begin, end);
    post(UIKeyboardWillHideNotification, begin, end);
    m_pendingDidNotification = fnd::RunLoop::main().postAfter(fnd::fromSeconds(kAnimationDuration), [begin, end] {
        sharedKeyboard().post(UIKeyboardDidHideNotification, begin, end);
    });
}

void Keyboard::reset()
{
    // Unlike hide(), this posts nothing, and the did-notification still waiting is dropped.
    if (m_pendingDidNotification)
        std::exchange(m_pendingDidNotification, nullptr)->cancel();
    removeViews();
    m_inputView = nullptr;
    m_accessoryView = nullptr;
    m_visible = false;
    m_accessoryHeight = 0;
}

} // namespace ui
