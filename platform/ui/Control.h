// The base of buttons, switches and page controls: enabled, selected and highlighted states and
// target-action for control events. A control tracks its own touches: highlighted while the finger
// is inside, touch-up-inside when it lifts inside. A tap recognizer of a view above a control does
// not take the control's tap (the platform gives the control priority).
#pragma once

#include "platform/ui/View.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace ui {

enum ControlEvents : uint32_t {
    ControlEventTouchDown = 1 << 0,
    ControlEventTouchDownRepeat = 1 << 1,
    ControlEventTouchDragInside = 1 << 2,
    ControlEventTouchDragOutside = 1 << 3,
    ControlEventTouchDragEnter = 1 << 4,
    ControlEventTouchDragExit = 1 << 5,
    ControlEventTouchUpInside = 1 << 6,
    ControlEventTouchUpOutside = 1 << 7,
    ControlEventTouchCancel = 1 << 8,
    ControlEventValueChanged = 1 << 12,
    ControlEventPrimaryActionTriggered = 1 << 13,
    ControlEventAllTouchEvents = 0x00000FFF,
    ControlEventAllEvents = 0xFFFFFFFF,
};

// The states whose looks a button keeps apart.
enum ControlState : uint32_t {
    ControlStateNormal = 0,
    ControlStateHighlighted = 1 << 0,
    ControlStateDisabled = 1 << 1,
    ControlStateSelected = 1 << 2,
};

enum class ControlContentHorizontalAlignment { Center = 0, Left = 1, Right = 2, Fill = 3 };
enum class ControlContentVerticalAlignment { Center = 0, Top = 1, Bottom = 2, Fill = 3 };

class Control : public View {
public:
    // The sender is the control; the action may ignore it.
    using Action = std::function<void(Control&)>;

    using View::View;
    std::string className() const override { return "Control"; }

    bool isEnabled() const { return m_enabled; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted);
    // The combination of the flags above.
    uint32_t state() const;
    bool isTracking() const { return m_tracking; }
    bool isTouchInside() const { return m_touchInside; }

    ControlContentHorizontalAlignment contentHorizontalAlignment() const { return m_horizontalAlignment; }
    void setContentHorizontalAlignment(ControlContentHorizontalAlignment a) { m_horizontalAlignment = a; }
    ControlContentVerticalAlignment contentVerticalAlignment() const { return m_verticalAlignment; }
    void setContentVerticalAlignment(ControlContentVerticalAlignment a) { m_verticalAlignment = a; }

    // Returns a token for removeTarget.
    int addTarget(Action action, uint32_t events);
    void removeTarget(int token);
    void removeAllTargets() { m_targets.clear(); }
    uint32_t allControlEvents() const;
    // Runs the actions registered for any of `events`, in the order they were added.
    void sendActionsForControlEvents(uint32_t events);

    // A disabled control takes no touches (they go to the view behind it).
    std::shared_ptr<View> hitTest(gfx::Point point) override;

    // Whether a recognizer of a view above this control is kept out of its touches.
    virtual bool preventsGestureRecognizer(const GestureRecognizer& recognizer) const;

    void touchesBegan(const TouchSet& touches) override;
    void touchesMoved(const TouchSet& touches) override;
    void touchesEnded(const TouchSet& touches) override;
    void touchesCancelled(const TouchSet& touches) override;

protected:
    // Hooks for subclasses that act on a completed tap (switches toggle, page controls step).
    virtual void didTapInside(const Touch& /*touch*/) {}
    // Called when enabled, selected or highlighted changes.
    virtual void stateDidChange() {}

private:
    struct Target {
        int token;
        uint32_t events;
        Action action;
    };
    std::vector<Target> m_targets;
    int m_nextToken = 1;
    bool m_enabled = true;
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_tracking = false;
    bool m_touchInside = false;
    ControlContentHorizontalAlignment m_horizontalAlignment = ControlContentHorizontalAlignment::Center;
    ControlContentVerticalAlignment m_verticalAlignment = ControlContentVerticalAlignment::Center;
};

} // namespace ui
