/*
 * Passes each touch to the gesture recognizers first and to the touched view after them, so a
 * recognizer that wins can take the touch away in time. Recognizers answer by asking for a state
 * through requestState, which grants it, turns it into a failure, or parks it in m_pending until
 * the recognizers it depends on are decided. Every failure made through failRecognizer runs
 * resolvePending, which sends parked requests through requestState again. Once the last touch is
 * gone, the recognizers are detached and reset for the next sequence.
 */
#include "platform/ui/GestureArena.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Control.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <utility>
#include <cmath>

namespace ui {

namespace {

// Quick taps at about the same place count up (double taps).
constexpr double kMultipleTapInterval = 0.35;
constexpr double kMultipleTapDistance = 20;

bool isRecognizing(GestureRecognizerState state)
{
    return state == GestureRecognizerState::Began || state == GestureRecognizerState::Changed
        || state == GestureRecognizerState::Ended;
}

bool isFinished(GestureRecognizerState state)
{
    return state == GestureRecognizerState::Ended || state == GestureRecognizerState::Cancelled
        || state == GestureRecognizerState::Failed;
}

} // namespace

GestureArena::~GestureArena()
{
    // Recognizers are shared with their views and may outlive the arena, so their pointer back to
    // it must be cleared.
    for (auto& recognizer : m_recognizers)
        recognizer->setArena(nullptr);
}

int GestureArena::beginTouch(gfx::Point location)
{
    int identifier = m_nextIdentifier++;
    auto window = std::static_pointer_cast<Window>(m_window.shared_from_this());
    auto hit = m_window.hitTest(location);
    auto now = fnd::RunLoop::main().now();
    ActiveTouch active;
    active.touch = std::make_shared<Touch>(identifier, window, hit, location, now);

    // The interval runs from the last lift to this touch-down. After a single tap lifted at 1.00
    // s, a touch at 1.30 s and 12 points away gets a count of 2; at 1.40 s it would be too late
    // and starts afresh.
    double sinceLastTap = fnd::toSeconds(now - m_lastTapTime);
    double distance = std::hypot(location.x - m_lastTapLocation.x, location.y - m_lastTapLocation.y);
    if (m_lastTapCount > 0 && sinceLastTap <= kMultipleTapInterval && distance <= kMultipleTapDistance)
        active.touch->setTapCount(m_lastTapCount + 1);

    // Exclusive touch: an exclusive view being touched shuts others out, and is shut out itself
    // while another view is touched.
    for (const auto& [id, other] : m_touches) {
        if (other.ignored || !other.touch->view())
            continue;
        const auto& otherView = other.touch->view();
        // Only the new touch is refused; those already down go on. A second finger on the same
        // view is let in, exclusive or not.
        if (otherView != hit && (otherView->isExclusiveTouch() || (hit && hit->isExclusiveTouch())))
            active.ignored = true;
    }
    if (!hit)
        active.ignored = true;
    // A refused touch is stored all the same: its later moves and lift need an entry to find, and
    // it keeps the sequence open until it is lifted.
    if (active.ignored) {
        m_touches.emplace(identifier, std::move(active));
        return identifier;
    }

    auto* control = dynamic_cast<Control*>(hit.get());
    for (View* v = hit.get(); v; v = v->superview().get()) {
        for (const auto& recognizer : v->gestureRecognizers()) {
            // A finished recognizer takes no new fingers until the end of the sequence resets it.
            if (!recognizer->isEnabled() || isFinished(recognizer->state()))
                continue;
            // A control is asked only about recognizers on the views above it; those attached to
            // the control itself are always candidates here.
            if (control && v != hit.get() && control->preventsGestureRecognizer(*recognizer))
                continue;
            if (auto d = recognizer->delegate(); d && !d->gestureRecognizerShouldReceiveTouch(*recognizer, *active.touch))
                continue;
            active.recognizers.push_back(recognizer);
            // A recognizer joins the touch's own list for every finger, but the arena's list once,
            // however many fingers it follows.
            if (std::find(m_recognizers.begin(), m_recognizers.end(), recognizer) == m_recognizers.end()) {
                m_recognizers.push_back(recognizer);
                recognizer->setArena(this);
            }
        }
        if (dynamic_cast<Window*>(v))
            break;
    }
    // Copies, since a recognizer's action may call forget, which edits the stored lists. One that
    // has left or finished meanwhile is caught by the test inside the loop.
    auto touch = active.touch;
    auto recognizers = active.recognizers;
    auto& entry = m_touches.emplace(identifier, std::move(active)).first->second;
    for (auto& recognizer : recognizers) {
        if (recognizer->arena() == this && !isFinished(recognizer->state()))
            recognizer->touchesBegan({ touch });
    }

    // The callbacks may have ended this very touch, and then the reference to its entry no longer
    // holds. While the entry exists, the reference stays good, as a map does not move its
    // elements.
    auto it = m_touches.find(identifier);
    if (it == m_touches.end())
        return identifier;
    bool delayed = std::any_of(recognizers.begin(), recognizers.end(), [](const auto& r) {
        return r->delaysTouchesBegan() && r->state() == GestureRecognizerState::Possible;
    });
    if (entry.cancelledForView) {
        // A recognizer won at touch-down already.
    } else if (delayed) {
        // The view hears nothing yet; deliverHeldBegans sends the began when the delaying
        // recognizers are decided, at a later move or at the lift.
        entry.heldBegan = true;
    } else {
        // Marked before the call, so if a recognizer wins while the view handles its began, the
        // view still gets the matching cancel.
        entry.deliveredToView = true;
        hit->touchesBegan({ touch });
    }
    return identifier;
}

void GestureArena::moveTouch(int identifier, gfx::Point location)
{
    auto it = m_touches.find(identifier);
    if (it == m_touches.end())
        return;
    auto touch = it->second.touch;
    touch->update(TouchPhase::Moved, location, fnd::RunLoop::main().now());
    if (it->second.ignored)
        return;
    auto recognizers = it->second.recognizers;
    for (auto& recognizer : recognizers) {
        if (recognizer->arena() == this && !isFinished(recognizer->state()))
            recognizer->touchesMoved({ touch });
    }
    // Comes before the move is delivered, so that a view whose began was held sees began first and
    // moved second.
    deliverHeldBegans();
    it = m_touches.find(identifier);
    if (it != m_touches.end() && it->second.deliveredToView && !it->second.cancelledForView)
        touch->view()->touchesMoved({ touch });
}

void GestureArena::endTouch(int identifier, gfx::Point location)
{
    auto it = m_touches.find(identifier);
    if (it == m_touches.end())
        return;
    auto touch = it->second.touch;
    touch->update(TouchPhase::Ended, location, fnd::RunLoop::main().now());
    // Kept for the next beginTouch to count from. A cancelled touch does not come here and leaves
    // these values alone.
    m_lastTapLocation = location;
    m_lastTapTime = touch->timestamp();
    m_lastTapCount = touch->tapCount();
    if (!it->second.ignored) {
        auto recognizers = it->second.recognizers;
        for (auto& recognizer : recognizers) {
            if (recognizer->arena() == this && !isFinished(recognizer->state()))
                recognizer->touchesEnded({ touch });
        }
        // Recognizers still waiting when the last finger lifts have failed.
        if (m_touches.size() == 1) {
            // Two passes. The first fails the undecided recognizers that wait for nobody, which
            // lets parked requests go ahead: an unfinished double tap fails here and the single
            // tap waiting for it wins. The second fails whatever is still parked, as nothing more
            // can release it.
            for (auto& recognizer : std::vector(m_recognizers)) {
                if (recognizer->state() == GestureRecognizerState::Possible && !m_pending.contains(recognizer.get()))
                    failRecognizer(*recognizer);
            }
            for (auto& recognizer : std::vector(m_recognizers)) {
                if (m_pending.erase(recognizer.get()))
                    recognizer->applyState(GestureRecognizerState::Failed);
            }
        }
        // The recognizers are settled by now, so a quick tap that was held back reaches its view
        // as began and ended in a row.
        deliverHeldBegans();
        it = m_touches.find(identifier);
        if (it != m_touches.end() && it->second.deliveredToView && !it->second.cancelledForView)
            touch->view()->touchesEnded({ touch });
    }
    m_touches.erase(identifier);
    finishSequenceIfDone();
}

void GestureArena::cancelTouch(int identifier)
{
    auto it = m_touches.find(identifier);
    if (it == m_touches.end())
        return;
    auto touch = it->second.touch;
    touch->update(TouchPhase::Cancelled, touch->locationInWindow(), fnd::RunLoop::main().now());
    if (!it->second.ignored) {
        auto recognizers = it->second.recognizers;
        for (auto& recognizer : recognizers) {
            if (recognizer->arena() == this && !isFinished(recognizer->state()))
                recognizer->touchesCancelled({ touch });
        }
        // Held begans are not released on this path: a view that never heard of the touch is not
        // told of its cancellation either.
        it = m_touches.find(identifier);
        if (it != m_touches.end() && it->second.deliveredToView && !it->second.cancelledForView)
            touch->view()->touchesCancelled({ touch });
    }
    m_touches.erase(identifier);
    finishSequenceIfDone();
}

void GestureArena::finishSequenceIfDone()
{
    if (!m_touches.empty())
        return;
    // Continuous gestures still running when every finger lifted are left to their recognizer's own
    // touchesEnded; whatever is not finished now is cancelled.
    auto recognizers = std::exchange(m_recognizers, {});
    m_pending.clear();
    for (auto& recognizer : recognizers) {
        // Detached first, so state changes made from now on apply directly and are not arbitrated
        // by this arena.
        recognizer->setArena(nullptr);
        if (recognizer->state() == GestureRecognizerState::Began || recognizer->state() == GestureRecognizerState::Changed)
            recognizer->applyState(GestureRecognizerState::Cancelled);
        recognizer->reset();
    }
}

bool GestureArena::isActive(const GestureRecognizer& recognizer) const
{
    return std::any_of(m_recognizers.begin(), m_recognizers.end(), [&](const auto& r) { return r.get() == &recognizer; });
}

// Joins the requirements declared on the recognizer with those its delegate names, asked afresh at
// every call. Declared ones that are gone or take no part in this sequence are left out, as
// nothing would ever decide them. The same recognizer may appear twice, which does not matter to
// callers that only read states.
std::vector<std::shared_ptr<GestureRecognizer>> GestureArena::requirementsOf(GestureRecognizer& recognizer)
{
    std::vector<std::shared_ptr<GestureRecognizer>> required;
    for (const auto& weak : recognizer.failureRequirements()) {
        if (auto other = weak.lock(); other && isActive(*other))
            required.push_back(other);
    }
    for (auto& other : m_recognizers) {
        if (other.get() == &recognizer)
            continue;
        if (auto d = recognizer.delegate(); d && d->gestureRecognizerShouldRequireFailureOfGestureRecognizer(recognizer, *other))
            required.push_back(other);
    }
    return required;
}

void GestureArena::requestState(GestureRecognizer& recognizer, GestureRecognizerState state)
{
    // Applying a state runs actions, and one of them may drop the last other reference to the
    // recognizer.
    auto keep = recognizer.shared_from_this();
    // Only the step out of Possible is arbitrated. A continuous gesture takes it to Began, a
    // discrete one straight to Ended; later changes are applied as asked.
    bool beginning = recognizer.state() == GestureRecognizerState::Possible
        && (state == GestureRecognizerState::Began || state == GestureRecognizerState::Ended);
    if (!beginning) {
        if (state == GestureRecognizerState::Failed)
            return failRecognizer(recognizer);
        recognizer.applyState(state);
        return;
    }

    bool allowed = true;
    if (auto d = recognizer.delegate(); d && !d->gestureRecognizerShouldBegin(recognizer))
        allowed = false;
    if (allowed && recognizer.view() && !recognizer.view()->gestureRecognizerShouldBegin(recognizer))
        allowed = false;
    // Whoever is recognizing already keeps its place: a newcomer gets in beside it only if both
    // may recognize together.
    for (auto& other : m_recognizers) {
        if (!allowed)
            break;
        if (other.get() != &recognizer && isRecognizing(other->state()) && !recognizer.canRecognizeSimultaneouslyWith(*other))
            allowed = false;
    }
    // A refusal counts as a failure, so recognizers waiting for this one can move on.
    if (!allowed)
        return failRecognizer(recognizer);

    // A requirement that has recognized defeats this recognizer, and an undecided one parks it. A
    // single tap that needs a double tap to fail has its Ended stored here, and its state stays
    // Possible until resolvePending asks again.
    for (auto& required : requirementsOf(recognizer)) {
        if (isRecognizing(required->state()))
            return failRecognizer(recognizer);
        if (required->state() == GestureRecognizerState::Possible) {
            m_pending[&recognizer] = state;
            return;
        }
    }

    m_pending.erase(&recognizer);
    // Applied before the rivals fail: each failure may wake a parked request, which must already
    // find this recognizer among the winners.
    recognizer.applyState(state);
    // The winner makes the others fail, unless they may recognize together.
    for (auto& other : std::vector(m_recognizers)) {
        if (other.get() != &recognizer && other->state() == GestureRecognizerState::Possible
            && !recognizer.canRecognizeSimultaneouslyWith(*other)) {
            m_pending.erase(other.get());
            failRecognizer(*other);
        }
    }
    if (recognizer.cancelsTouchesInView())
        cancelTouchesOfViewFor(recognizer);
}

void GestureArena::failRecognizer(GestureRecognizer& recognizer)
{
    // Ends the mutual calls between failing and resolving when a recognizer is reached a second
    // time.
    if (recognizer.state() == GestureRecognizerState::Failed)
        return;
    m_pending.erase(&recognizer);
    recognizer.applyState(GestureRecognizerState::Failed);
    resolvePending();
}

void GestureArena::resolvePending()
{
    // A pending recognizer goes ahead once everything it waits for has failed.
    bool progressed = true;
    while (progressed) {
        progressed = false;
        // Works on a copy of the map and starts over after each request, because requestState may
        // add or remove other entries.
        for (auto& [pending, state] : std::map(m_pending)) {
            auto keep = pending->shared_from_this();
            bool waiting = false;
            for (auto& required : requirementsOf(*pending)) {
                // Only an undecided requirement keeps the request waiting. One that has won ends
                // the wait too, and requestState then turns the request into a failure.
                if (required->state() == GestureRecognizerState::Possible)
                    waiting = true;
            }
            if (!waiting) {
                auto wanted = state;
                // Removed before asking, so that requestState can park it anew without the entry
                // being erased afterwards.
                m_pending.erase(pending);
                // Reset to possible so that the request goes through arbitration again.
                requestState(*pending, wanted);
                progressed = true;
                break;
            }
        }
    }
}

void GestureArena::cancelTouchesOfViewFor(GestureRecognizer& recognizer)
{
    for (auto& [id, active] : m_touches) {
        if (active.ignored || active.cancelledForView)
            continue;
        // Touches this recognizer does not follow stay with their views, so winning with one
        // finger need not disturb another.
        if (std::find_if(active.recognizers.begin(), active.recognizers.end(), [&](const auto& r) { return r.get() == &recognizer; })
            == active.recognizers.end())
            continue;
        // Set before the view is called. From here on the view gets no further moves or end for
        // this touch, and a second winner does not cancel it twice. A began still held is dropped,
        // so the view never learns of the touch.
        active.cancelledForView = true;
        active.heldBegan = false;
        if (active.deliveredToView) {
            active.touch->view()->touchesCancelled({ active.touch });
        }
    }
}

void GestureArena::deliverHeldBegans()
{
    // Looks at every touch, not just the one that moved, since a recognizer failing for one finger
    // may release another's began.
    for (auto& [id, active] : m_touches) {
        if (!active.heldBegan)
            continue;
        bool stillDelayed = std::any_of(active.recognizers.begin(), active.recognizers.end(), [](const auto& r) {
            return r->delaysTouchesBegan() && r->state() == GestureRecognizerState::Possible;
        });
        if (stillDelayed)
            continue;
        active.heldBegan = false;
        if (!active.cancelledForView) {
            active.deliveredToView = true;
            active.touch->view()->touchesBegan({ active.touch });
        }
    }
}

void GestureArena::forget(GestureRecognizer& recognizer)
{
    // The map is keyed by raw pointer, so the entry must go before the recognizer can be
    // destroyed.
    m_pending.erase(&recognizer);
    recognizer.setArena(nullptr);
    std::erase_if(m_recognizers, [&](const auto& r) { return r.get() == &recognizer; });
    for (auto& [id, active] : m_touches)
        std::erase_if(active.recognizers, [&](const auto& r) { return r.get() == &recognizer; });
    // Runs after the removal: a recognizer that waited for this one no longer finds it in the
    // sequence and may now go ahead.
    resolvePending();
}

} // namespace ui
