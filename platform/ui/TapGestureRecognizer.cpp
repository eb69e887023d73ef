#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>
#include <cmath>

namespace ui {

void TapGestureRecognizer::touchesBegan(const TouchSet& touches)
{
    GestureRecognizer::touchesBegan(touches);
    if (m_maxTouches == 0 && !touches.empty())
        m_start = touches.front()->locationInWindow();
    m_maxTouches = std::max(m_maxTouches, static_cast<int>(numberOfTouches()));
    if (m_maxTouches > m_touchesRequired)
        setState(GestureRecognizerState::Failed);
}

void TapGestureRecognizer::touchesMoved(const TouchSet& touches)
{
    GestureRecognizer::touchesMoved(touches);
    for (const auto& touch : touches) {
        gfx::Point p = touch->locationInWindow();
        if (std::hypot(p.x - m_start.x, p.y - m_start.y) > kAllowableMovement) {
            setState(GestureRecognizerState::Failed);
            return;
        }
    }
}

void TapGestureRecognizer::touchesEnded(const TouchSet& touches)
{
    GestureRecognizer::touchesEnded(touches);
    if (state() != GestureRecognizerState::Possible || numberOfTouches() > 0 || touches.empty())
        return;
    if (m_maxTouches != m_touchesRequired) {
        setState(GestureRecognizerState::Failed);
        return;
    }
    // Quick taps at one place count on (the touch's tap count); each run of the required number
    // completes the gesture: a one-tap recognizer takes every click of a quick double click, a
    // double-tap one every second tap.
    const int taps = std::max(1, touches.front()->tapCount());
    if ((taps - 1) % m_tapsRequired + 1 == m_tapsRequired)
        setState(GestureRecognizerState::Recognized);
    // Fewer taps than required: still possible (the next tap may complete it); the touch delivery
    // fails it when the sequence ends.
}

void TapGestureRecognizer::reset()
{
    GestureRecognizer::reset();
    m_maxTouches = 0;
}

} // namespace ui
