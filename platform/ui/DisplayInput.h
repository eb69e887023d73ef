// What a desktop's mouse and keyboard do to the screens, through the same touch delivery as the
// test driver's gestures (hit testing, recognizers, controls):
//   - the left button held down is one finger: press, drag and release begin, move and end a touch
//     where the pointer is (points are the window's pixels divided by the screen's scale);
//   - each notch of the wheel goes to the view under the pointer and up through its superviews to
//     the first that takes it (View::wheelTurned): a scroll view moves its content at once, however
//     slowly or quickly the notches come; no finger goes down, so no gesture is started or lost;
//   - typed characters, backspace and return go to the first responder when it edits text (a text
//     field or a text view), as the on-screen keyboard would send them;
//   - losing the window's focus resigns the application's active state, regaining it restores it.
// Everything happens on the main run loop, at the time the event is handled.
#pragma once

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Geometry.h"

#include <memory>
#include <optional>
#include <string_view>

namespace ui {

class Window;

enum class DisplayKey { Backspace, Return };

class DisplayInput {
public:
    // `scale`: pixels per point of the window showing the screen.
    explicit DisplayInput(double scale) : m_scale(scale) {}
    ~DisplayInput() = default;
    DisplayInput(const DisplayInput&) = delete;
    DisplayInput& operator=(const DisplayInput&) = delete;

    void setScale(double scale) { m_scale = scale; }

    // Pointer positions in the display window's pixels.
    void buttonPressed(gfx::Point pixels);
    void pointerMoved(gfx::Point pixels);
    void buttonReleased(gfx::Point pixels);
    // Wheel notches as SDL reports them: positive `up` is the wheel turned away from the user (the
    // page scrolls up: what is above comes into view), positive `right` scrolls to the right. With
    // `sideways` (Shift held) a wheel that only turns up and down scrolls across: toward the user
    // scrolls to the right. Answers whether a view took the notches.
    bool wheel(gfx::Point pixels, double right, double up, bool sideways = false);

    void textTyped(std::string_view utf8);
    void keyPressed(DisplayKey key);

    void focusChanged(bool focused);

    bool isTouching() const { return m_press.has_value(); }

private:
    struct Finger {
        std::shared_ptr<Window> window;
        int touch = 0;
        gfx::Point at; // points
    };

    gfx::Point toPoints(gfx::Point pixels) const { return { pixels.x / m_scale, pixels.y / m_scale }; }
    std::optional<Finger> putDown(gfx::Point points);

    double m_scale;
    std::optional<Finger> m_press;
    bool m_resignedForFocus = false;
};

} // namespace ui
