/*
 * Converts a touch's stored window points into a view's space; the null source view stands for the
 * window.
 */
#include "platform/ui/Touch.h"

#include "platform/ui/View.h"

namespace ui {

gfx::Point Touch::locationInView(const View* view) const
{
    return view ? view->convertPointFromView(m_location, nullptr) : m_location;
}

gfx::Point Touch::previousLocationInView(const View* view) const
{
    return view ? view->convertPointFromView(m_previousLocation, nullptr) : m_previousLocation;
}

} // namespace ui
