/*
 * Turns touch events into a drag by tracking two window points, the base where translation is zero
 * and the current location, plus a short queue of timed samples. The touch handlers update the
 * location and the queue before they change the state, so translation and velocity are current
 * when the state moves on. The samples also mark the start of a gesture: reset empties them, and
 * the next touch-down then sets a new base.
 */
#include "platform/ui/PanGestureRecognizer.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

#include <cmath>

namespace ui {

void PanGestureRecognizer::touchesBegan(const TouchSet& touches)
{
    GestureRecognizer::touchesBegan(touches);
    if (static_cast<int>(numberOfTouches()) > m_maximumTouches) {
        // Too many fingers fail the gesture only before it is recognized; a drag already under way
        // keeps its state.
        if (state() == GestureRecognizerState::Possible)
            setState(GestureRecognizerState::Failed);
        return;
    }
    m_current = locationInView(nullptr);
    // Only the first touch-down sets the base, so a finger added later does not move the zero
    // point.
    if (m_samples.empty())
        m_base = m_current;
    addSample(touches);
}

void PanGestureRecognizer::addSample(const TouchSet& touches)
{
    auto now = touches.empty() ? fnd::RunLoop::main().now() : touches.front()->timestamp();
    m_samples.push_back({ now, m_current });
    // Drops the oldest sample only while the next one is also at least 0.1 s old, which leaves one
    // sample at or before the edge of the window. With samples at 0, 0.05, 0.12 and 0.20 s, only
    // the first goes.
    while (m_samples.size() > 2 && m_samples.front().time < now - fnd::fromSeconds(0.1) && m_samples[1].time <= now - fnd::fromSeconds(0.1))
        m_samples.pop_front();
}

void PanGestureRecognizer::touchesMoved(const TouchSet& touches)
{
    GestureRecognizer::touchesMoved(touches);
    m_current = locationInView(nullptr);
    addSample(touches);
    if (state() == GestureRecognizerState::Possible) {
        if (static_cast<int>(numberOfTouches()) < m_minimumTouches)
            return;
        // A move of (6, 8) is exactly 10 long and begins the drag. The base stays put, so the
        // first translation reported already includes this distance.
        if (std::hypot(m_current.x - m_base.x, m_current.y - m_base.y) >= kHysteresis)
            setState(GestureRecognizerState::Began);
    } else if (state() == GestureRecognizerState::Began || state() == GestureRecognizerState::Changed) {
        setState(GestureRecognizerState::Changed);
    }
}

void PanGestureRecognizer::touchesEnded(const TouchSet& touches)
{
    gfx::Point before = m_current;
    GestureRecognizer::touchesEnded(touches);
    if (!touches.empty())
        m_current = touches.front()->locationInWindow();
    // Lifting in place adds no sample, so the velocity still comes from the last movement.
    if (m_current != before)
        addSample(touches);
    if (numberOfTouches() > 0)
        return;
    if (state() == GestureRecognizerState::Began || state() == GestureRecognizerState::Changed)
        setState(GestureRecognizerState::Ended);
    else if (state() == GestureRecognizerState::Possible)
        setState(GestureRecognizerState::Failed);
}

void PanGestureRecognizer::touchesCancelled(const TouchSet& touches)
{
    GestureRecognizer::touchesCancelled(touches);
}

void PanGestureRecognizer::reset()
{
    GestureRecognizer::reset();
    m_samples.clear();
}

gfx::Point PanGestureRecognizer::translationInView(const View* view) const
{
    if (!view)
        return { m_current.x - m_base.x, m_current.y - m_base.y };
    gfx::Point a = view->convertPointFromView(m_base, nullptr);
    gfx::Point b = view->convertPointFromView(m_current, nullptr);
    return { b.x - a.x, b.y - a.y };
}

void PanGestureRecognizer::setTranslation(gfx::Point translation, const View* view)
{
    if (!view) {
        m_base = { m_current.x - translation.x, m_current.y - translation.y };
        return;
    }
    gfx::Point current = view->convertPointFromView(m_current, nullptr);
    // Moves the base instead of storing an offset: afterwards current minus base equals the
    // requested translation. The samples are untouched, so velocity does not change.
    m_base = view->convertPointToView({ current.x - translation.x, current.y - translation.y }, nullptr);
}

gfx::Point PanGestureRecognizer::velocityInView(const View* view) const
{
    if (m_samples.size() < 2)
        return {};
    const Sample& last = m_samples.back();
    // Falls back to the sample just before the last when none of the earlier ones lies within 0.1
    // s of it.
    const Sample* reference = &m_samples[m_samples.size() - 2];
    for (const auto& sample : m_samples) {
        if (&sample != &last && sample.time >= last.time - fnd::fromSeconds(0.1)) {
            reference = &sample;
            break;
        }
    }
    double dt = fnd::toSeconds(last.time - reference->time);
    // Samples with equal timestamps would otherwise divide by zero.
    if (dt <= 0)
        return {};
    gfx::Point a = reference->location, b = last.location;
    if (view) {
        a = view->convertPointFromView(a, nullptr);
        b = view->convertPointFromView(b, nullptr);
    }
    return { (b.x - a.x) / dt, (b.y - a.y) / dt };
}

} // namespace ui
