// Gesture recognizers: objects attached to a view that watch the touches delivered through it and
// turn them into a gesture (a tap, a pan, a swipe, a long press), calling their actions as the
// gesture's state changes. Discrete gestures go from possible straight to ended (recognized) or
// failed; continuous ones go through began, changed (repeatedly) and ended or cancelled.
//
// Arbitration follows the platform: the first recognizer to leave the possible state wins and the
// others fail, unless the delegate lets the two recognize simultaneously; a recognizer may require
// another to fail first; a winner with cancelsTouchesInView cancels the touches of its view. The
// window's touch delivery runs this; timing comes from the main run loop's clock.
#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/ui/Responder.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class GestureArena;
class View;

enum class GestureRecognizerState {
    Possible = 0,
    Began = 1,
    Changed = 2,
    Ended = 3,
    Cancelled = 4,
    Failed = 5,
    Recognized = Ended,
};

class GestureRecognizer;

// Every operation is optional: the defaults are the platform's answers when no delegate is set.
class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
    virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch&) { return true; }
    virtual bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer&, GestureRecognizer&)
    {
        return false;
    }
    virtual bool gestureRecognizerShouldRequireFailureOfGestureRecognizer(GestureRecognizer&, GestureRecognizer&) { return false; }
};

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    using Action = std::function<void(GestureRecognizer&)>;

    explicit GestureRecognizer(Action action = {});
    virtual ~GestureRecognizer();
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    virtual std::string className() const { return "GestureRecognizer"; }

    void addTarget(Action action);
    void removeAllTargets() { m_actions.clear(); }

    GestureRecognizerState state() const { return m_state; }
    View* view() const { return m_view; }

    bool isEnabled() const { return m_enabled; }
    // Turning a recognizer off while it tracks a gesture cancels (or fails) it.
    void setEnabled(bool enabled);
    bool cancelsTouchesInView() const { return m_cancelsTouchesInView; }
    void setCancelsTouchesInView(bool cancels) { m_cancelsTouchesInView = cancels; }
    bool delaysTouchesBegan() const { return m_delaysTouchesBegan; }
    void setDelaysTouchesBegan(bool delays) { m_delaysTouchesBegan = delays; }

    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) { m_delegate = std::move(delegate); }

    // This recognizer waits until `other` fails; when `other` recognizes, this one fails.
    void requireGestureRecognizerToFail(std::shared_ptr<GestureRecognizer> other);
    const std::vector<std::weak_ptr<GestureRecognizer>>& failureRequirements() const { return m_failureRequirements; }

    // The centroid of the tracked touches (the last one's place once they lifted), in `view`'s space.
    virtual gfx::Point locationInView(const View* view) const;
    size_t numberOfTouches() const { return m_touches.size(); }

    // Subclasses read touches here and move their state with setState().
    virtual void touchesBegan(const TouchSet& touches);
    virtual void touchesMoved(const TouchSet& touches);
    virtual void touchesEnded(const TouchSet& touches);
    virtual void touchesCancelled(const TouchSet& touches);
    // Back to the possible state, forgetting the gesture; subclasses clear their own state too.
    virtual void reset();

    // Whether this recognizer and `other` may both recognize (asks both delegates).
    bool canRecognizeSimultaneouslyWith(GestureRecognizer& other);

    // Used by the view and the touch delivery.
    void setView(View* view) { m_view = view; }
    void setArena(GestureArena* arena) { m_arena = arena; }
    GestureArena* arena() const { return m_arena; }
    // Sets the state without arbitration and sends the actions (the arena's final step).
    void applyState(GestureRecognizerState state);
    const TouchSet& trackedTouches() const { return m_touches; }

protected:
    // Moves the state, as the platform's subclasses do: leaving the possible state asks whether the
    // gesture may begin and arbitrates with the other recognizers of the touch.
    void setState(GestureRecognizerState state);
    // Keeps the touches this recognizer follows (the base touches methods do this).
    void trackTouches(const TouchSet& touches);
    void untrackTouches(const TouchSet& touches);
    gfx::Point lastLocation() const { return m_lastLocation; }

private:
    std::vector<Action> m_actions;
    std::weak_ptr<GestureRecognizerDelegate> m_delegate;
    std::vector<std::weak_ptr<GestureRecognizer>> m_failureRequirements;
    TouchSet m_touches;
    gfx::Point m_lastLocation; // window coordinates
    View* m_view = nullptr;
    GestureArena* m_arena = nullptr;
    GestureRecognizerState m_state = GestureRecognizerState::Possible;
    bool m_enabled = true;
    bool m_cancelsTouchesInView = true;
    bool m_delaysTouchesBegan = false;
};

} // namespace ui
