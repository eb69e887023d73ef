/*
 * Notes a place and a time when touches begin, then tests the travel on each move and once more at
 * the lift, until a direction matches or the time runs out. Once the state has left Possible,
 * evaluate does nothing more.
 */
#include "platform/ui/SwipeGestureRecognizer.h"

#include <cmath>

namespace ui {

void SwipeGestureRecognizer::touchesBegan(const TouchSet& touches)
{
    GestureRecognizer::touchesBegan(touches);
    if (static_cast<int>(numberOfTouches()) > m_touchesRequired) {
        setState(GestureRecognizerState::Failed);
        return;
    }
    // The place is taken again when a further finger lands, as that can shift the common location;
    // the time stays that of the first touch.
    m_start = locationInView(nullptr);
    if (!m_started && !touches.empty()) {
        m_started = true;
        m_startTime = touches.front()->timestamp();
    }
}

void SwipeGestureRecognizer::evaluate(fnd::TimePoint now)
{
    if (state() != GestureRecognizerState::Possible)
        return;
    if (fnd::toSeconds(now - m_startTime) > kMaximumDuration) {
        setState(GestureRecognizerState::Failed);
        return;
    }
    if (static_cast<int>(numberOfTouches()) != m_touchesRequired)
        return;
    gfx::Point p = locationInView(nullptr);
    double dx = p.x - m_start.x, dy = p.y - m_start.y;
    struct Candidate {
        uint32_t direction;
        double along, across;
    };
    // Each direction reads the same travel as forward and sideways parts. With dx = -60 and dy =
    // 20, left has 60 along and 20 across, within the 30 allowed.
    const Candidate candidates[] = {
        { SwipeDirectionRight, dx, dy },
        { SwipeDirectionLeft, -dx, dy },
        { SwipeDirectionDown, dy, dx },
        { SwipeDirectionUp, -dy, dx },
    };
    for (const auto& c : candidates) {
        if ((m_direction & c.direction) && c.along >= kMinimumDistance && std::abs(c.across) <= c.along / 2) {
            setState(GestureRecognizerState::Recognized);
            return;
        }
    }
}

void SwipeGestureRecognizer::touchesMoved(const TouchSet& touches)
{
    GestureRecognizer::touchesMoved(touches);
    if (!touches.empty())
        evaluate(touches.front()->timestamp());
}

void SwipeGestureRecognizer::touchesEnded(const TouchSet& touches)
{
    // Tested before the base class handles the lift, while the number of touches can still match.
    if (!touches.empty())
        evaluate(touches.front()->timestamp());
    GestureRecognizer::touchesEnded(touches);
    if (numberOfTouches() == 0 && state() == GestureRecognizerState::Possible)
        setState(GestureRecognizerState::Failed);
}

void SwipeGestureRecognizer::reset()
{
    GestureRecognizer::reset();
    m_started = false;
}

} // namespace ui
