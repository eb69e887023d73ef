#include "platform/ui/DisplayInput.h"

#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace ui {

DisplayInput::~DisplayInput()
{
    if (m_wheelEnd)
        m_wheelEnd->cancel();
}

std::optional<DisplayInput::Finger> DisplayInput::putDown(gfx::Point points)
{
    auto window = TestDriver::windowAtPoint(points);
    if (!window)
        return std::nullopt;
    return Finger { window, window->beginTouch(points), points };
}

void DisplayInput::buttonPressed(gfx::Point pixels)
{
    endWheel();
    if (m_press) // a press without its release (the release went elsewhere): the old finger lifts
        m_press->window->endTouch(m_press->touch, m_press->at);
    m_press = putDown(toPoints(pixels));
}

void DisplayInput::pointerMoved(gfx::Point pixels)
{
    if (!m_press)
        return;
    gfx::Point points = toPoints(pixels);
    if (points == m_press->at)
        return;
    m_press->at = points;
    m_press->window->moveTouch(m_press->touch, points);
}

void DisplayInput::buttonReleased(gfx::Point pixels)
{
    if (!m_press)
        return;
    auto finger = std::move(*m_press);
    m_press.reset();
    // A last move where the button comes up: a pointer held still before the release lifts a
    // finger at rest (no fling), one still moving lifts it moving.
    gfx::Point points = toPoints(pixels);
    finger.window->moveTouch(finger.touch, points);
    finger.window->endTouch(finger.touch, points);
}

void DisplayInput::wheel(gfx::Point pixels, double right, double up)
{
    if (m_press || (right == 0 && up == 0))
        return;
    // The content follows the wheel: turning it away from the user shows what is above, as a
    // finger moving down would.
    gfx::Point step { -right * kWheelStep, up * kWheelStep };
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!m_wheel) {
            m_wheel = putDown(toPoints(pixels));
            if (!m_wheel)
                return;
        }
        gfx::Rect bounds = m_wheel->window->bounds();
        gfx::Point to { std::clamp(m_wheel->at.x + step.x, bounds.minX(), bounds.maxX() - 1),
            std::clamp(m_wheel->at.y + step.y, bounds.minY(), bounds.maxY() - 1) };
        if (to != m_wheel->at) {
            m_wheel->at = to;
            m_wheel->window->moveTouch(m_wheel->touch, to);
            break;
        }
        // The finger reached the window's edge: it lifts and goes down again under the pointer.
        endWheel();
    }
    if (m_wheelEnd)
        m_wheelEnd->cancel();
    m_wheelEnd = fnd::RunLoop::main().postAfter(fnd::fromSeconds(kWheelPause), [this] { endWheel(); });
}

void DisplayInput::endWheel()
{
    if (m_wheelEnd) {
        m_wheelEnd->cancel();
        m_wheelEnd.reset();
    }
    if (!m_wheel)
        return;
    auto finger = std::move(*m_wheel);
    m_wheel.reset();
    // Resting in place before lifting: no fling.
    finger.window->moveTouch(finger.touch, finger.at);
    finger.window->endTouch(finger.touch, finger.at);
}

void DisplayInput::textTyped(std::string_view utf8)
{
    Responder* responder = Responder::currentFirstResponder();
    if (auto* field = dynamic_cast<TextField*>(responder))
        field->insertText(utf8);
    else if (auto* textView = dynamic_cast<TextView*>(responder))
        textView->insertText(utf8);
}

void DisplayInput::keyPressed(DisplayKey key)
{
    Responder* responder = Responder::currentFirstResponder();
    auto* field = dynamic_cast<TextField*>(responder);
    auto* textView = dynamic_cast<TextView*>(responder);
    if (key == DisplayKey::Backspace) {
        if (field)
            field->deleteBackward();
        else if (textView)
            textView->deleteBackward();
    } else {
        if (field)
            field->pressReturn();
        else if (textView)
            textView->insertText("\n");
    }
}

void DisplayInput::focusChanged(bool focused)
{
    auto& application = Application::sharedApplication();
    if (!focused) {
        if (application.applicationState() == ApplicationState::Active) {
            application.resignActive();
            m_resignedForFocus = true;
        }
        return;
    }
    if (m_resignedForFocus && application.applicationState() == ApplicationState::Inactive)
        application.becomeActive();
    m_resignedForFocus = false;
}

} // namespace ui
