#include "platform/ui/ScrollView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/PanGestureRecognizer.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Release speeds below this (points per second) are taken as a finger that stopped.
constexpr double kMinimumFlingVelocity = 50;
// A paging release this fast goes on to the next page even short of half way.
constexpr double kPagingFlingVelocity = 200;
// How fast a paging snap and a bounce back from a rubber band settle (1/s).
constexpr double kSnapRate = 10;
// A motion is over once less than this remains (points).
constexpr double kRestDistance = 0.5;

double rubberBand(double overshoot, double dimension)
{
    if (dimension <= 0)
        return 0;
    return (1 - 1 / (overshoot * 0.55 / dimension + 1)) * dimension;
}

double easeInOut(double t)
{
    return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
}

} // namespace

ScrollView::ScrollView() : ScrollView(gfx::Rect {}) {}

ScrollView::ScrollView(const gfx::Rect& frame) : View(frame)
{
    setClipsToBounds(true);
    setupPan();
}

ScrollView::~ScrollView()
{
    if (m_motionTimer)
        m_motionTimer->invalidate();
}

void ScrollView::setupPan()
{
    // The recognizer is a member attached to this view: its action never outlives `this`.
    m_pan = std::make_shared<PanGestureRecognizer>([this](GestureRecognizer& recognizer) { handlePan(recognizer); });
    addGestureRecognizer(m_pan);
}

void ScrollView::setContentSize(gfx::Size size)
{
    m_contentSize = size;
}

void ScrollView::setContentInset(const gfx::EdgeInsets& insets)
{
    m_contentInset = insets;
}

gfx::Point ScrollView::minimumContentOffset() const
{
    return { -m_contentInset.left, -m_contentInset.top };
}

gfx::Point ScrollView::maximumContentOffset() const
{
    gfx::Point minimum = minimumContentOffset();
    gfx::Size size = bounds().size;
    return { std::max(minimum.x, m_contentSize.width + m_contentInset.right - size.width),
        std::max(minimum.y, m_contentSize.height + m_contentInset.bottom - size.height) };
}

gfx::Point ScrollView::clampedOffset(gfx::Point offset) const
{
    gfx::Point minimum = minimumContentOffset(), maximum = maximumContentOffset();
    return { std::clamp(offset.x, minimum.x, maximum.x), std::clamp(offset.y, minimum.y, maximum.y) };
}

gfx::Point ScrollView::rubberBandedOffset(gfx::Point offset) const
{
    if (!m_bounces)
        return clampedOffset(offset);
    gfx::Point minimum = minimumContentOffset(), maximum = maximumContentOffset();
    gfx::Size size = bounds().size;
    auto band = [](double value, double low, double high, double dimension) {
        if (value < low)
            return low - rubberBand(low - value, dimension);
        if (value > high)
            return high + rubberBand(value - high, dimension);
        return value;
    };
    return { band(offset.x, minimum.x, maximum.x, size.width), band(offset.y, minimum.y, maximum.y, size.height) };
}

bool ScrollView::canScrollHorizontally() const
{
    return m_alwaysBounceHorizontal || m_contentSize.width + m_contentInset.left + m_contentInset.right > bounds().width();
}

bool ScrollView::canScrollVertically() const
{
    return m_alwaysBounceVertical || m_contentSize.height + m_contentInset.top + m_contentInset.bottom > bounds().height();
}

void ScrollView::setContentOffset(gfx::Point offset)
{
    stopScrolling();
    applyContentOffset(offset);
}

void ScrollView::setContentOffset(gfx::Point offset, bool animated)
{
    if (!animated) {
        setContentOffset(offset);
        return;
    }
    stopScrolling();
    if (offset == contentOffset())
        return;
    startMotion(offset, kScrollAnimationDuration, /*rate=*/0, /*decelerating=*/false);
}

void ScrollView::scrollRectToVisible(const gfx::Rect& rect, bool animated)
{
    // What shows is the bounds less the content inset (the part a keyboard or a bar covers).
    const gfx::EdgeInsets& inset = m_contentInset;
    const double width = std::max(0.0, bounds().width() - inset.left - inset.right);
    const double height = std::max(0.0, bounds().height() - inset.top - inset.bottom);
    double x = contentOffset().x + inset.left;
    double y = contentOffset().y + inset.top;
    if (rect.maxX() > x + width)
        x = rect.maxX() - width;
    if (rect.minX() < x)
        x = rect.minX();
    if (rect.maxY() > y + height)
        y = rect.maxY() - height;
    if (rect.minY() < y)
        y = rect.minY();
    setContentOffset(clampedOffset({ x - inset.left, y - inset.top }), animated);
}

void ScrollView::setScrollEnabled(bool enabled)
{
    m_scrollEnabled = enabled;
    m_pan->setEnabled(enabled);
}

void ScrollView::applyContentOffset(gfx::Point offset)
{
    if (offset == contentOffset())
        return;
    gfx::Rect b = bounds();
    b.origin = offset;
    setBounds(b);
    contentOffsetDidChange();
    if (auto delegate = m_delegate.lock())
        delegate->scrollViewDidScroll(*this);
}

void ScrollView::stopScrolling()
{
    if (m_motionTimer)
        std::exchange(m_motionTimer, nullptr)->invalidate();
    m_motionPace.reset();
    m_motion.reset();
    m_decelerating = false;
}

void ScrollView::startMotion(gfx::Point to, double duration, double rate, bool decelerating)
{
    stopScrolling();
    m_decelerating = decelerating;
    m_motion = Motion { contentOffset(), to, fnd::RunLoop::main().now(), duration, rate };
    if (duration <= 0) {
        applyContentOffset(to);
        finishMotion();
        return;
    }
    m_motionPace.emplace();
    m_motionTimer = fnd::Timer::scheduledTimerWithTimeInterval(kFrameInterval, /*repeats=*/true,
        [this](fnd::Timer&) {
            // The timer is a member, invalidated in the destructor; a delegate callback may drop
            // the last reference to this view while a step runs.
            auto keepAlive = weak_from_this().lock();
            stepMotion();
        });
}

void ScrollView::stepMotion()
{
    if (!m_motion)
        return;
    Motion motion = *m_motion;
    // The content shrank under a fling's target (a loading row replaced by shorter rows): the view
    // heads for the new edge at once, back from past it if it got there, rather than coasting on.
    if (m_decelerating && clampedOffset(motion.to) != motion.to) {
        const gfx::Point offset = contentOffset();
        const gfx::Point edge = clampedOffset(motion.to);
        const double distance = std::max(std::abs(edge.x - offset.x), std::abs(edge.y - offset.y));
        const double duration = distance > kRestDistance ? std::log(distance / kRestDistance) / kSnapRate : 0;
        startMotion(edge, std::max(duration, kFrameInterval), kSnapRate, /*decelerating=*/true);
        return;
    }
    double t = fnd::toSeconds(fnd::RunLoop::main().now() - motion.start);
    // The frame within half a frame of the end lands on the end (the ticks round to nanoseconds).
    if (t >= motion.duration - kFrameInterval / 2) {
        applyContentOffset(motion.to);
        finishMotion();
        return;
    }
    double progress;
    if (motion.rate > 0)
        progress = (1 - std::exp(-motion.rate * t)) / (1 - std::exp(-motion.rate * motion.duration));
    else
        progress = easeInOut(t / motion.duration);
    applyContentOffset({ motion.from.x + (motion.to.x - motion.from.x) * progress,
        motion.from.y + (motion.to.y - motion.from.y) * progress });
}

void ScrollView::finishMotion()
{
    bool decelerated = m_decelerating;
    stopScrolling();
    // The content may have shrunk while the view coasted to where it was flung (a loading row
    // replaced by shorter rows): it comes back to the new edge before it comes to rest.
    const gfx::Point offset = contentOffset();
    const gfx::Point edge = clampedOffset(offset);
    if (decelerated && edge != offset && !m_dragging) {
        const double distance = std::max(std::abs(edge.x - offset.x), std::abs(edge.y - offset.y));
        const double duration = distance > kRestDistance ? std::log(distance / kRestDistance) / kSnapRate : 0;
        startMotion(edge, std::max(duration, kFrameInterval), kSnapRate, /*decelerating=*/true);
        return;
    }
    if (auto delegate = m_delegate.lock()) {
        if (decelerated)
            delegate->scrollViewDidEndDecelerating(*this);
        else
            delegate->scrollViewDidEndScrollingAnimation(*this);
    }
}

gfx::Point ScrollView::restingOffsetForRelease(gfx::Point offset, gfx::Point velocity) const
{
    gfx::Point clamped = clampedOffset(offset);
    if (clamped != offset)
        return clamped; // released past an edge: back to it
    if (m_pagingEnabled) {
        gfx::Size page = bounds().size;
        auto snap = [&](double value, double pageSize, double speed, double start) {
            if (pageSize <= 0)
                return value;
            double position = value / pageSize;
            double startPage = std::round(start / pageSize);
            double target = std::round(position);
            if (speed > kPagingFlingVelocity)
                target = std::floor(position) + 1;
            else if (speed < -kPagingFlingVelocity)
                target = std::ceil(position) - 1;
            // A fling moves one page at most from where the drag began.
            target = std::clamp(target, startPage - 1, startPage + 1);
            return target * pageSize;
        };
        return clampedOffset({ snap(offset.x, page.width, velocity.x, m_dragStartOffset.x),
            snap(offset.y, page.height, velocity.y, m_dragStartOffset.y) });
    }
    double rate = -1000 * std::log(std::clamp(m_decelerationRate, 0.5, 0.9999));
    auto project = [&](double value, double speed) {
        return std::abs(speed) < kMinimumFlingVelocity ? value : value + speed / rate;
    };
    return clampedOffset({ project(offset.x, velocity.x), project(offset.y, velocity.y) });
}

void ScrollView::dismissKeyboardIfNeeded()
{
    if (m_keyboardDismissMode == ScrollViewKeyboardDismissMode::None)
        return;
    if (Responder* responder = Responder::currentFirstResponder())
        responder->resignFirstResponder();
}

bool ScrollView::gestureRecognizerShouldBegin(GestureRecognizer& recognizer)
{
    if (&recognizer != m_pan.get())
        return View::gestureRecognizerShouldBegin(recognizer);
    if (!m_scrollEnabled)
        return false;
    bool horizontal = canScrollHorizontally(), vertical = canScrollVertically();
    gfx::Point t = m_pan->translationInView(nullptr);
    // A drag across the only scrolling axis is left to the views around (a row's swipe, an outer list).
    if (horizontal && !vertical)
        return std::abs(t.x) > std::abs(t.y);
    if (vertical && !horizontal)
        return std::abs(t.y) >= std::abs(t.x);
    return horizontal || vertical;
}

void ScrollView::handlePan(GestureRecognizer&)
{
    gfx::Point translation = m_pan->translationInView(nullptr);
    switch (m_pan->state()) {
    case GestureRecognizerState::Began: {
        m_lockedHorizontal = m_lockedVertical = false;
        if (m_directionalLockEnabled) {
            m_lockedHorizontal = std::abs(translation.x) >= std::abs(translation.y);
            m_lockedVertical = !m_lockedHorizontal;
        }
        // The content follows the finger from here on, not from where it came down.
        m_pan->setTranslation({ 0, 0 }, nullptr);
        beginDragging();
        break;
    }
    case GestureRecognizerState::Changed: {
        gfx::Point target = m_dragStartOffset;
        if (canScrollHorizontally() && !m_lockedVertical)
            target.x -= translation.x;
        if (canScrollVertically() && !m_lockedHorizontal)
            target.y -= translation.y;
        applyContentOffset(rubberBandedOffset(target));
        break;
    }
    case GestureRecognizerState::Ended:
    case GestureRecognizerState::Cancelled: {
        gfx::Point velocity;
        if (m_pan->state() == GestureRecognizerState::Ended) {
            gfx::Point fingerVelocity = m_pan->velocityInView(nullptr);
            if (canScrollHorizontally() && !m_lockedVertical)
                velocity.x = -fingerVelocity.x;
            if (canScrollVertically() && !m_lockedHorizontal)
                velocity.y = -fingerVelocity.y;
        }
        endDragging(velocity);
        break;
    }
    default:
        break;
    }
}

void ScrollView::beginDragging()
{
    stopScrolling();
    m_dragStartOffset = contentOffset();
    m_tracking = true;
    m_dragging = true;
    dismissKeyboardIfNeeded();
    if (auto delegate = m_delegate.lock())
        delegate->scrollViewWillBeginDragging(*this);
}

void ScrollView::endDragging(gfx::Point velocity)
{
    m_tracking = false;
    gfx::Point offset = contentOffset();
    gfx::Point target = restingOffsetForRelease(offset, velocity);
    if (auto delegate = m_delegate.lock())
        delegate->scrollViewWillEndDragging(*this, velocity, target);
    m_dragging = false;
    bool willDecelerate = target != offset;
    if (auto delegate = m_delegate.lock())
        delegate->scrollViewDidEndDragging(*this, willDecelerate);
    if (!willDecelerate)
        return;
    if (auto delegate = m_delegate.lock())
        delegate->scrollViewWillBeginDecelerating(*this);
    bool backToEdge = clampedOffset(offset) != offset;
    double rate = (m_pagingEnabled || backToEdge) ? kSnapRate : -1000 * std::log(std::clamp(m_decelerationRate, 0.5, 0.9999));
    double distance = std::max(std::abs(target.x - offset.x), std::abs(target.y - offset.y));
    double duration = distance > kRestDistance ? std::log(distance / kRestDistance) / rate : 0;
    startMotion(target, std::max(duration, kFrameInterval), rate, /*decelerating=*/true);
}

bool ScrollView::wheelTurned(gfx::Point notches)
{
    if (View::wheelTurned(notches))
        return true;
    if (!m_scrollEnabled || m_dragging || m_zooming)
        return false;
    const bool horizontal = canScrollHorizontally() && notches.x != 0;
    const bool vertical = canScrollVertically() && notches.y != 0;
    if (!horizontal && !vertical)
        return false;
    // Notches coming faster than a page's snap or a fling settles build on where it was heading.
    gfx::Point from = contentOffset();
    if (m_motion)
        from = clampedOffset(m_motion->to);
    gfx::Point step { horizontal ? notches.x * kWheelStep : 0, vertical ? notches.y * kWheelStep : 0 };
    gfx::Point velocity;
    if (m_pagingEnabled) {
        // A page at a time: a short move and a fling's release carry the content on to the next.
        const gfx::Size page = bounds().size;
        auto toward = [](double value) { return value > 0 ? 1.0 : value < 0 ? -1.0 : 0.0; };
        step = { toward(step.x) * std::min(1.0, page.width / 4), toward(step.y) * std::min(1.0, page.height / 4) };
        velocity = { toward(step.x) * 2 * kPagingFlingVelocity, toward(step.y) * 2 * kPagingFlingVelocity };
    }
    const gfx::Point to = clampedOffset({ from.x + step.x, from.y + step.y });
    if (to == clampedOffset(contentOffset()) && !m_motion)
        return false; // at the edge already: the views around may scroll
    stopScrolling();
    applyContentOffset(from);
    beginDragging();
    applyContentOffset(to);
    endDragging(velocity);
    return true;
}

void ScrollView::setZoomScale(double scale, bool /*animated*/)
{
    scale = std::clamp(scale, m_minimumZoomScale, std::max(m_minimumZoomScale, m_maximumZoomScale));
    auto delegate = m_delegate.lock();
    auto view = delegate ? delegate->viewForZoomingInScrollView(*this) : nullptr;
    if (!view) {
        m_zoomScale = scale;
        return;
    }
    if (m_zoomBaseSize.width <= 0 && m_zoomBaseSize.height <= 0)
        m_zoomBaseSize = view->bounds().size;
    m_zoomScale = scale;
    view->setTransform(gfx::AffineTransform::makeScale(scale, scale));
    gfx::Size scaled { m_zoomBaseSize.width * scale, m_zoomBaseSize.height * scale };
    view->setCenter({ scaled.width / 2, scaled.height / 2 });
    setContentSize(scaled);
    applyContentOffset(clampedOffset(contentOffset()));
    if (delegate) {
        delegate->scrollViewDidZoom(*this);
        delegate->scrollViewDidEndZooming(*this, view.get(), scale);
    }
}

} // namespace ui
