/*
 * Turns a touch sequence into control events and runs the actions registered for them.
 * touchesBegan starts tracking, and the later touch handlers do nothing without it, so a sequence
 * that began while the control was disabled stays silent. Tracking follows the first touch of each
 * set. State changes pass through the setters, which call stateDidChange only when a value really
 * changes.
 */
#include "platform/ui/Control.h"

#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>
#include <utility>

namespace ui {

void Control::setEnabled(bool enabled)
{
    setNeedsDisplay();
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    // Cleared directly rather than through setHighlighted, so stateDidChange runs once for both
    // changes.
    if (!enabled)
        m_highlighted = false;
    stateDidChange();
}

void Control::setSelected(bool selected)
{
    setNeedsDisplay();
    if (m_selected == selected)
        return;
    m_selected = selected;
    stateDidChange();
}

void Control::setHighlighted(bool highlighted)
{
    setNeedsDisplay();
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    stateDidChange();
}

// Combines the flags as bits: highlighted and selected together give 1 | 4 = 5.
uint32_t Control::state() const
{
    uint32_t state = ControlStateNormal;
    if (m_highlighted)
        state |= ControlStateHighlighted;
    if (!m_enabled)
        state |= ControlStateDisabled;
    if (m_selected)
        state |= ControlStateSelected;
    return state;
}

// Tokens count up and aren't handed out again after a removal, so an old token can't remove a
// newer target. The action must be callable, as calling an empty std::function throws.
int Control::addTarget(Action action, uint32_t events)
{
    int token = m_nextToken++;
    m_targets.push_back({ token, events, std::move(action) });
    return token;
}

void Control::removeTarget(int token)
{
    std::erase_if(m_targets, [&](const Target& t) { return t.token == token; });
}

uint32_t Control::allControlEvents() const
{
    uint32_t events = 0;
    for (const auto& target : m_targets)
        events |= target.events;
    return events;
}

void Control::sendActionsForControlEvents(uint32_t events)
{
    // A copy, and the control kept alive: an action may remove targets or the control itself.
    auto keep = weak_from_this().lock();
    // A target removed by an action during this pass still runs if its turn is yet to come, and
    // one added waits for the next event.
    auto targets = m_targets;
    for (auto& target : targets) {
        // One shared bit is enough, and a target runs once per call even when several of its
        // events match.
        if (target.events & events)
            target.action(*this);
    }
}

std::shared_ptr<View> Control::hitTest(gfx::Point point)
{
    if (!m_enabled)
        return nullptr;
    return View::hitTest(point);
}

bool Control::preventsGestureRecognizer(const GestureRecognizer& recognizer) const
{
    // A single-finger single tap above the control would take the control's own action away.
    auto* tap = dynamic_cast<const TapGestureRecognizer*>(&recognizer);
    return tap && tap->numberOfTapsRequired() == 1 && tap->numberOfTouchesRequired() == 1;
}

void Control::touchesBegan(const TouchSet& touches)
{
    if (touches.empty() || !m_enabled)
        return;
    // Held for the whole method, since setHighlighted can reach subclass code before the members
    // are used again.
    auto keep = weak_from_this().lock();
    m_tracking = true;
    m_touchInside = true;
    setHighlighted(true);
    uint32_t events = ControlEventTouchDown;
    if (touches.front()->tapCount() > 1)
        events |= ControlEventTouchDownRepeat;
    sendActionsForControlEvents(events);
}

void Control::touchesMoved(const TouchSet& touches)
{
    if (touches.empty() || !m_tracking)
        return;
    auto keep = weak_from_this().lock();
    bool inside = pointInside(touches.front()->locationInView(this));
    // Swapping in the new value while keeping the old one shows a crossing of the edge: a move
    // from inside to outside sends DragOutside together with DragExit.
    bool wasInside = std::exchange(m_touchInside, inside);
    setHighlighted(inside);
    uint32_t events = inside ? ControlEventTouchDragInside : ControlEventTouchDragOutside;
    if (inside != wasInside)
        events |= inside ? ControlEventTouchDragEnter : ControlEventTouchDragExit;
    sendActionsForControlEvents(events);
}

void Control::touchesEnded(const TouchSet& touches)
{
    if (touches.empty() || !m_tracking)
        return;
    auto keep = weak_from_this().lock();
    bool inside = pointInside(touches.front()->locationInView(this));
    // Tracking and highlight end before any action runs, so actions see the control at rest.
    m_tracking = false;
    m_touchInside = false;
    setHighlighted(false);
    if (inside) {
        // The hook comes before the actions, so a subclass that changes its value here has the new
        // value ready when they read it.
        didTapInside(*touches.front());
        sendActionsForControlEvents(ControlEventTouchUpInside | ControlEventPrimaryActionTriggered);
    } else {
        sendActionsForControlEvents(ControlEventTouchUpOutside);
    }
}

void Control::touchesCancelled(const TouchSet& /*touches*/)
{
    // A cancel after the touch has already ended sends no event.
    if (!m_tracking)
        return;
    auto keep = weak_from_this().lock();
    m_tracking = false;
    m_touchInside = false;
    setHighlighted(false);
    sendActionsForControlEvents(ControlEventTouchCancel);
}

} // namespace ui
