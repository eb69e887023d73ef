/*
 * Turns a held touch into a gesture by racing a run loop timer against movement and lifting. The
 * right number of touches starts the timer; if it fires first the gesture begins, and otherwise
 * the gesture fails.
 */
#include "platform/ui/LongPressGestureRecognizer.h"

#include <cmath>

namespace ui {

LongPressGestureRecognizer::~LongPressGestureRecognizer()
{
    cancelTimer();
}

void LongPressGestureRecognizer::cancelTimer()
{
    // The member is emptied before the cancel, so calling this twice does nothing more.
    if (auto timer = std::exchange(m_timer, nullptr))
        timer->cancel();
}

void LongPressGestureRecognizer::touchesBegan(const TouchSet& touches)
{
    GestureRecognizer::touchesBegan(touches);
    // One finger too many fails a waiting press, but a gesture that has begun goes on.
    if (static_cast<int>(numberOfTouches()) > m_touchesRequired) {
        cancelTimer();
        if (state() == GestureRecognizerState::Possible)
            setState(GestureRecognizerState::Failed);
        return;
    }
    if (static_cast<int>(numberOfTouches()) != m_touchesRequired)
        return;
    m_start = locationInView(nullptr);
    cancelTimer();
    // The weak pointer keeps a waiting timer from holding the recognizer alive.
    m_timer = fnd::RunLoop::main().postAfter(fnd::fromSeconds(m_minimumPressDuration), [weak = weak_from_this()] {
        auto self = std::static_pointer_cast<LongPressGestureRecognizer>(weak.lock());
        if (!self)
            return;
        self->m_timer = nullptr;
        if (self->state() == GestureRecognizerState::Possible && self->numberOfTouches() > 0)
            self->setState(GestureRecognizerState::Began);
    });
}

void LongPressGestureRecognizer::touchesMoved(const TouchSet& touches)
{
    GestureRecognizer::touchesMoved(touches);
    gfx::Point p = locationInView(nullptr);
    if (state() == GestureRecognizerState::Possible) {
        // Measured from the start in a straight line: 6 across and 9 down is about 10.8, over the
        // default 10.
        if (std::hypot(p.x - m_start.x, p.y - m_start.y) > m_allowableMovement) {
            cancelTimer();
            setState(GestureRecognizerState::Failed);
        }
    } else if (state() == GestureRecognizerState::Began || state() == GestureRecognizerState::Changed) {
        setState(GestureRecognizerState::Changed);
    }
}

void LongPressGestureRecognizer::touchesEnded(const TouchSet& touches)
{
    GestureRecognizer::touchesEnded(touches);
    // The gesture ends with the last finger, not the first.
    if (numberOfTouches() > 0)
        return;
    cancelTimer();
    if (state() == GestureRecognizerState::Began || state() == GestureRecognizerState::Changed)
        setState(GestureRecognizerState::Ended);
    else if (state() == GestureRecognizerState::Possible)
        setState(GestureRecognizerState::Failed);
}

void LongPressGestureRecognizer::reset()
{
    GestureRecognizer::reset();
    cancelTimer();
}

} // namespace ui
