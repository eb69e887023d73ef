#include "platform/ui/Keyboard.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Screen.h"

namespace ui {

Keyboard& Keyboard::sharedKeyboard()
{
    static Keyboard keyboard;
    return keyboard;
}

double Keyboard::height() const
{
    const Screen& screen = Screen::mainScreen();
    bool landscape = screen.bounds().width() > screen.bounds().height();
    double keys = screen.isPad() ? (landscape ? 352 : 264) : (landscape ? 162 : 216);
    return keys + m_accessoryHeight;
}

gfx::Rect Keyboard::frameWhen(bool visible) const
{
    gfx::Rect screen = Screen::mainScreen().bounds();
    double h = height();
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
    gfx::Rect begin = frame();
    bool wasVisible = m_visible;
    m_accessoryHeight = accessoryHeight;
    m_visible = true;
    gfx::Rect end = frame();
    if (wasVisible && begin == end)
        return;
    if (m_pendingDidNotification)
        m_pendingDidNotification->cancel();
    post(UIKeyboardWillChangeFrameNotification, begin, end);
    post(UIKeyboardWillShowNotification, begin, end);
    m_pendingDidNotification = fnd::RunLoop::main().postAfter(fnd::fromSeconds(kAnimationDuration), [begin, end] {
        sharedKeyboard().post(UIKeyboardDidShowNotification, begin, end);
    });
}

void Keyboard::hide()
{
    if (!m_visible)
        return;
    gfx::Rect begin = frame();
    m_visible = false;
    gfx::Rect end = frame();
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
    if (m_pendingDidNotification)
        std::exchange(m_pendingDidNotification, nullptr)->cancel();
    m_visible = false;
    m_accessoryHeight = 0;
}

} // namespace ui
