/*
 * Holds what recognizers have in common: the touches they follow, their state and the actions to
 * run. The touch methods ask for a new state through setState, which goes to the arena when there
 * is one; the arena decides and comes back through applyState, where the state is stored and the
 * actions run. Without an arena the state is applied at once.
 */
#include "platform/ui/GestureRecognizer.h"

#include "platform/ui/GestureArena.h"
#include "platform/ui/View.h"

#include <algorithm>

namespace ui {

GestureRecognizer::GestureRecognizer(Action action)
{
    if (action)
        m_actions.push_back(std::move(action));
}

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::addTarget(Action action)
{
    if (action)
        m_actions.push_back(std::move(action));
}

void GestureRecognizer::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    if (enabled)
        return;
    // A running gesture is cancelled, which its actions hear of; an undecided one fails silently.
    // Both bypass arbitration, and forget then lets the recognizers waiting for this one go on.
    if (m_state == GestureRecognizerState::Began || m_state == GestureRecognizerState::Changed)
        applyState(GestureRecognizerState::Cancelled);
    else if (m_state == GestureRecognizerState::Possible && m_arena)
        applyState(GestureRecognizerState::Failed);
    if (m_arena)
        m_arena->forget(*this);
    reset();
}

void GestureRecognizer::requireGestureRecognizerToFail(std::shared_ptr<GestureRecognizer> other)
{
    // A recognizer required to fail before itself would stay undecided, waiting for its own
    // failure.
    if (other && other.get() != this)
        m_failureRequirements.push_back(other);
}

gfx::Point GestureRecognizer::locationInView(const View* view) const
{
    gfx::Point p = m_lastLocation;
    // The mean of the touches followed, in window coordinates: (10, 20) and (30, 40) give (20,
    // 30). With none left, the last known location serves, so an action run after the lift still
    // has a point.
    if (!m_touches.empty()) {
        p = {};
        for (const auto& touch : m_touches) {
            p.x += touch->locationInWindow().x;
            p.y += touch->locationInWindow().y;
        }
        p.x /= static_cast<double>(m_touches.size());
        p.y /= static_cast<double>(m_touches.size());
    }
    return view ? view->convertPointFromView(p, nullptr) : p;
}

void GestureRecognizer::trackTouches(const TouchSet& touches)
{
    for (const auto& touch : touches) {
        // A touch listed twice would weigh double in the mean.
        if (std::find(m_touches.begin(), m_touches.end(), touch) == m_touches.end())
            m_touches.push_back(touch);
        m_lastLocation = touch->locationInWindow();
    }
}

void GestureRecognizer::untrackTouches(const TouchSet& touches)
{
    for (const auto& touch : touches) {
        m_lastLocation = touch->locationInWindow();
        std::erase(m_touches, touch);
    }
}

void GestureRecognizer::touchesBegan(const TouchSet& touches)
{
    trackTouches(touches);
}

void GestureRecognizer::touchesMoved(const TouchSet& touches)
{
    // The followed touches are shared objects that carry their own new position, so only the
    // fallback location needs an update.
    for (const auto& touch : touches)
        m_lastLocation = touch->locationInWindow();
}

void GestureRecognizer::touchesEnded(const TouchSet& touches)
{
    untrackTouches(touches);
}

void GestureRecognizer::touchesCancelled(const TouchSet& touches)
{
    // One cancelled finger ends the whole gesture, even if others are still down.
    untrackTouches(touches);
    if (m_state == GestureRecognizerState::Began || m_state == GestureRecognizerState::Changed)
        setState(GestureRecognizerState::Cancelled);
    else if (m_state == GestureRecognizerState::Possible)
        setState(GestureRecognizerState::Failed);
}

void GestureRecognizer::reset()
{
    // Written directly, so going back to Possible neither asks the arena nor runs an action.
    m_state = GestureRecognizerState::Possible;
    m_touches.clear();
}

bool GestureRecognizer::canRecognizeSimultaneouslyWith(GestureRecognizer& other)
{
    // A yes from either delegate is enough; without delegates the two exclude each other.
    if (auto d = delegate(); d && d->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(*this, other))
        return true;
    if (auto d = other.delegate(); d && d->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(other, *this))
        return true;
    return false;
}

void GestureRecognizer::setState(GestureRecognizerState state)
{
    if (m_arena)
        m_arena->requestState(*this, state);
    else
        applyState(state);
}

void GestureRecognizer::applyState(GestureRecognizerState state)
{
    m_state = state;
    if (state == GestureRecognizerState::Possible || state == GestureRecognizerState::Failed)
        return;
    auto keepAlive = weak_from_this().lock(); // an action may remove this recognizer from its view
    // A copy, so an action may add targets while the loop runs; those are first called at the next
    // state change.
    auto actions = m_actions;
    for (auto& action : actions)
        action(*this);
}

} // namespace ui
