/*
 * Draws a progress ring whose shown value is worked out from the main run loop's clock when it is
 * read, not stored. The animated setValue records a start value, target, start time and duration;
 * presentedValue interpolates between them, presentedFraction scales the result, and draw turns it
 * into an arc. While isAnimating holds, prepareFrame marks the view for drawing again.
 */
#include "platform/ui/CircularProgressView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui {

double CircularProgressView::clamp(double value) const
{
    // The upper bound is raised to at least 0 because std::clamp needs low <= high; a maximum of
    // -5 gives the range 0 ... 0.
    return std::clamp(value, 0.0, std::max(0.0, m_maximumValue));
}

double CircularProgressView::presentedValue() const
{
    // A zero duration means no animation, and leaving here also keeps the division below from
    // dividing by zero.
    if (m_animationDuration <= fnd::Duration::zero())
        return m_value;
    const auto elapsed = fnd::RunLoop::main().now() - m_animationStart;
    if (elapsed >= m_animationDuration)
        return m_value;
    // From 20 to 80 with a quarter of the duration gone: 20 + 60 * 0.25 = 35.
    const double t = std::max(0.0, static_cast<double>(elapsed.count()) / static_cast<double>(m_animationDuration.count()));
    return m_fromValue + (m_value - m_fromValue) * t;
}

void CircularProgressView::setValue(double value)
{
    setNeedsDisplay();
    m_value = clamp(value);
    m_animationDuration = fnd::Duration::zero();
}

void CircularProgressView::setValue(double value, fnd::Duration duration)
{
    setNeedsDisplay();
    // Must come before the fields below are overwritten, since presentedValue reads them; a change
    // of target in mid-animation then goes on from the value on screen.
    m_fromValue = presentedValue();
    m_value = clamp(value);
    m_animationStart = fnd::RunLoop::main().now();
    m_animationDuration = std::max(duration, fnd::Duration::zero());
    // The ring as it ends is drawn once more (in a window).
    if (Damage::isTracking()) {
        // At the end time isAnimating is already false, so prepareFrame no longer marks the view.
        // The weak pointer keeps the posted call from prolonging the view's life.
        fnd::RunLoop::main().postAfter(m_animationDuration, [weak = weak_from_this()] {
            if (auto view = weak.lock())
                view->setNeedsDisplay();
        });
    }
    // Announced once per view. The pointer shares ownership with the view but points at its
    // FrameSource base, so the view must already be held by a shared_ptr, as create() arranges.
    if (!m_announced) {
        m_announced = true;
        FrameSource::announce(std::shared_ptr<FrameSource>(shared_from_this(), this));
    }
}

bool CircularProgressView::isAnimating() const
{
    return !isHidden() && m_animationDuration > fnd::Duration::zero()
        && fnd::RunLoop::main().now() - m_animationStart < m_animationDuration;
}

void CircularProgressView::prepareFrame(fnd::TimePoint)
{
    if (isAnimating())
        setNeedsDisplay();
}

void CircularProgressView::setMaximumValue(double maximum)
{
    setNeedsDisplay();
    // Set before the two clamps, which read it. Lowering 100 to 50 turns a target of 80 into 50; a
    // running animation keeps its timing.
    m_maximumValue = maximum;
    m_value = clamp(m_value);
    m_fromValue = clamp(m_fromValue);
}

double CircularProgressView::presentedFraction() const
{
    if (m_maximumValue <= 0)
        return 0;
    return std::clamp(presentedValue() / m_maximumValue, 0.0, 1.0);
}

void CircularProgressView::draw(gfx::Context& context) const
{
    const gfx::Rect area = bounds();
    const double widest = std::max(m_progressLineWidth, m_emptyLineWidth);
    // Radius of the stroke's centre line, inset so the wider line stays within the bounds: 100 x
    // 60 with widths 10 and 5 gives 30 - 5 = 25.
    const double radius = std::min(area.width(), area.height()) / 2 - widest / 2;
    if (radius <= 0)
        return;
    const gfx::Point centre = area.center();
    constexpr double turn = 2 * std::numbers::pi;
    // Angles grow clockwise on the screen from three o'clock; the bottom is a quarter turn.
    const double start = turn / 4 + turn * m_progressRotationAngle / 100;
    const double sweep = turn * std::clamp(m_progressAngle, 0.0, 100.0) / 100;

    context.saveGState();
    if (m_innerBackgroundColor) {
        const double inner = radius - widest / 2;
        if (inner > 0) {
            context.setFillColor(*m_innerBackgroundColor);
            context.fillEllipseInRect({ centre.x - inner, centre.y - inner, inner * 2, inner * 2 });
        }
    }
    if (m_emptyLineWidth > 0 && sweep > 0) {
        gfx::Path track;
        track.addArc(centre, radius, start, start + sweep, true);
        context.setStrokeColor(m_emptyLineColor);
        context.setLineWidth(m_emptyLineWidth);
        context.setLineCap(m_emptyCap);
        context.strokePath(track);
    }
    // The fraction applies to the ring's sweep, not the full circle: 25 of 100 on an 80 percent
    // ring fills 0.2 of a turn.
    const double filled = sweep * presentedFraction();
    if (m_progressLineWidth > 0 && filled > 0) {
        gfx::Path arc;
        arc.addArc(centre, radius, start, start + filled, true);
        context.setStrokeColor(m_progressColor);
        context.setLineWidth(m_progressLineWidth);
        context.setLineCap(m_progressCap);
        context.strokePath(arc);
    }
    context.restoreGState();
}

} // namespace ui
