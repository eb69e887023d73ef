// One finger on the screen, from touch-down to lift-off: where it is (window coordinates), where it
// was at the previous event, its phase, the time of its last change on the run loop's clock, the
// number of quick taps it ends, and the view it began in (chosen by hit testing at touch-down).
#pragma once

#include "platform/foundation/Clock.h"
#include "platform/graphics/Geometry.h"

#include <memory>

namespace ui {

class View;
class Window;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

class Touch {
public:
    Touch(int identifier, std::shared_ptr<Window> window, std::shared_ptr<View> view, gfx::Point location, fnd::TimePoint timestamp)
        : m_identifier(identifier), m_window(std::move(window)), m_view(std::move(view)), m_location(location),
          m_previousLocation(location), m_timestamp(timestamp)
    {
    }

    int identifier() const { return m_identifier; }
    TouchPhase phase() const { return m_phase; }
    fnd::TimePoint timestamp() const { return m_timestamp; }
    int tapCount() const { return m_tapCount; }
    const std::shared_ptr<Window>& window() const { return m_window; }
    // The view the touch began in; nothing when it began outside every view that takes touches.
    const std::shared_ptr<View>& view() const { return m_view; }

    gfx::Point locationInWindow() const { return m_location; }
    gfx::Point previousLocationInWindow() const { return m_previousLocation; }
    // In the given view's coordinates; window coordinates when `view` is null.
    gfx::Point locationInView(const View* view) const;
    gfx::Point previousLocationInView(const View* view) const;

    // Used by the window's touch delivery.
    void update(TouchPhase phase, gfx::Point location, fnd::TimePoint timestamp)
    {
        m_phase = phase;
        m_previousLocation = m_location;
        m_location = location;
        m_timestamp = timestamp;
    }
    void setTapCount(int count) { m_tapCount = count; }

private:
    int m_identifier;
    std::shared_ptr<Window> m_window;
    std::shared_ptr<View> m_view;
    gfx::Point m_location;
    gfx::Point m_previousLocation;
    fnd::TimePoint m_timestamp;
    TouchPhase m_phase = TouchPhase::Began;
    int m_tapCount = 1;
};

} // namespace ui
