/*
 * Asks the attached checker about each point; without one, answers false.
 */
#include "playback/WwUIWebView.h"

#include "playback/JSInterface.h"

bool WwUIWebView::pointInside(gfx::Point point) const
{
    return m_activeAreaChecker && m_activeAreaChecker->isInActiveArea(point.x, point.y);
}
