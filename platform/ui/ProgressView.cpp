/*
 * Stores a bar's progress and restyles the bar as it enters a window.
 */
#include "platform/ui/ProgressView.h"

#include "platform/ui/Appearance.h"

#include <algorithm>
#include <cmath>

namespace ui {

void ProgressView::setProgress(float progress, bool /*animated*/)
{
    setNeedsDisplay();
    // clamp would let NaN through, so it becomes 0.
    m_progress = std::isnan(progress) ? 0.0f : std::clamp(progress, 0.0f, 1.0f);
}

void ProgressView::didMoveToWindow()
{
    if (window())
        Appearance::applyTo(*this);
}

} // namespace ui
