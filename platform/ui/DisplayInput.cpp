/*
 * Turns a desktop's pointer, wheel, key and focus events into calls on the windows, the first
 * responder and the application. A press stores a finger in `m_press`, which later moves and the
 * release act on; while it is set, the wheel is ignored. Pointer places arrive in pixels and are
 * divided by the scale before a window sees them.
 */
#include "platform/ui/DisplayInput.h"

#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <utility>

namespace ui {

std::optional<DisplayInput::Finger> DisplayInput::putDown(gfx::Point points)
{
    auto window = TestDriver::windowAtPoint(points);
    if (!window)
        return std::nullopt;
    return Finger { window, window->beginTouch(points), points };
}

void DisplayInput::buttonPressed(gfx::Point pixels)
{
    if (m_press) // a press without its release (the release went elsewhere): the old finger lifts
        m_press->window->endTouch(m_press->touch, m_press->at);
    // Empty when no window lies there: the moves and the release that follow then do nothing.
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
    // The window that took the press gets the moves, even once the pointer has left it.
    m_press->window->moveTouch(m_press->touch, points);
}

void DisplayInput::buttonReleased(gfx::Point pixels)
{
    if (!m_press)
        return;
    auto finger = std::move(*m_press);
    // Emptied before the window is called, so that code run by the touch's end already finds no
    // finger down.
    m_press.reset();
    // A last move where the button comes up: a pointer held still before the release lifts a
    // finger at rest (no fling), one still moving lifts it moving.
    gfx::Point points = toPoints(pixels);
    finger.window->moveTouch(finger.touch, points);
    finger.window->endTouch(finger.touch, points);
}

bool DisplayInput::wheel(gfx::Point pixels, double right, double up, bool sideways)
{
    if (m_press)
        return false;
    // One notch toward the user is `up` -1: the swap gives `right` -1, the negation 1, a notch to
    // the right.
    if (sideways && right == 0)
        std::swap(right, up), right = -right;
    if (right == 0 && up == 0)
        return false;
    const gfx::Point points = toPoints(pixels);
    auto window = TestDriver::windowAtPoint(points);
    if (!window)
        return false;
    // Turning the wheel away from the user shows what is above.
    const gfx::Point notches { right, -up };
    for (auto view = window->hitTest(points); view; view = view->superview()) {
        if (view->wheelTurned(notches))
            return true;
        // The window itself is asked before the walk stops.
        if (view.get() == window.get())
            break;
    }
    return false;
}

void DisplayInput::textTyped(std::string_view utf8)
{
    Responder* responder = Responder::currentFirstResponder();
    // With no first responder both casts give null and the text is dropped.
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
            // Remembered so that regaining focus undoes only a resignation made here.
            m_resignedForFocus = true;
        }
        return;
    }
    // The state may have changed since: only an inactive application is made active.
    if (m_resignedForFocus && application.applicationState() == ApplicationState::Inactive)
        application.becomeActive();
    m_resignedForFocus = false;
}

} // namespace ui
