// The window's touch delivery for one touch sequence (first finger down to last finger up): hit
// testing at touch-down, the exclusive-touch rule, the gesture recognizers of the touched view and
// its ancestors, their arbitration (first to recognize wins unless both may recognize together,
// failure requirements, should-begin questions), and delivery to the touched view unless a winning
// recognizer cancels it. A button's own tap is not taken by a tap recognizer of a view above it.
#pragma once

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Touch.h"

#include <map>
#include <memory>
#include <vector>

namespace ui {

class Window;

class GestureArena {
public:
    explicit GestureArena(Window& window) : m_window(window) {}
    ~GestureArena();

    int beginTouch(gfx::Point location);
    void moveTouch(int identifier, gfx::Point location);
    void endTouch(int identifier, gfx::Point location);
    void cancelTouch(int identifier);
    size_t activeTouchCount() const { return m_touches.size(); }

    // A recognizer of this sequence asks to move to `state`.
    void requestState(GestureRecognizer& recognizer, GestureRecognizerState state);
    // A recognizer left the sequence (disabled, removed from its view).
    void forget(GestureRecognizer& recognizer);

private:
    struct ActiveTouch {
        std::shared_ptr<Touch> touch;
        std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
        bool ignored = false; // refused by the exclusive-touch rule
        bool heldBegan = false; // waiting for a delaying recognizer to fail
        bool deliveredToView = false;
        bool cancelledForView = false;
    };

    bool isActive(const GestureRecognizer& recognizer) const;
    void failRecognizer(GestureRecognizer& recognizer);
    void resolvePending();
    void cancelTouchesOfViewFor(GestureRecognizer& recognizer);
    void deliverHeldBegans();
    void finishSequenceIfDone();
    std::vector<std::shared_ptr<GestureRecognizer>> requirementsOf(GestureRecognizer& recognizer);

    Window& m_window;
    std::map<int, ActiveTouch> m_touches;
    std::vector<std::shared_ptr<GestureRecognizer>> m_recognizers; // of the current sequence
    std::map<GestureRecognizer*, GestureRecognizerState> m_pending; // waiting for others to fail
    int m_nextIdentifier = 1;
    // For tap counts: where and when the last touch lifted, and its count.
    gfx::Point m_lastTapLocation;
    fnd::TimePoint m_lastTapTime {};
    int m_lastTapCount = 0;
};

} // namespace ui
