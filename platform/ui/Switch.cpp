/*
 * Takes only the origin from a given frame, fixes the size at 51 by 31, and flips before reporting
 * a tap.
 */
#include "platform/ui/Switch.h"

namespace ui {

Switch::Switch()
    : Switch(gfx::Rect {})
{
}

Switch::Switch(const gfx::Rect& frame)
    : Control(gfx::Rect { frame.origin, { 51, 31 } })
{
}

void Switch::setOn(bool on, bool /*animated*/)
{
    setNeedsDisplay();
    m_on = on;
}

void Switch::didTapInside(const Touch& /*touch*/)
{
    m_on = !m_on;
    sendActionsForControlEvents(ControlEventValueChanged);
}

} // namespace ui
