// A scroll view: a window onto content larger than itself. The content offset is the bounds'
// origin, so moving it moves every subview; it changes by code (setContentOffset, animated or not)
// or by the user's drag through the view's own pan recognizer, and either way the delegate hears
// scrollViewDidScroll. Content insets widen the scrollable range; a drag past an edge rubber-bands
// when the view bounces and stops at the edge when it does not.
//
// When a drag ends with speed, the view decelerates to a target offset (projected from the release
// velocity by the deceleration rate, clamped to the content, snapped to a page when paging is on;
// the delegate may change it in scrollViewWillEndDragging) along an exponential ease-out, driven by
// a 60 Hz timer on the main run loop's clock, so a test on the manual clock sees every step. The
// delegate hears, in order: WillBeginDragging, DidScroll (each move), WillEndDragging,
// DidEndDragging(willDecelerate), WillBeginDecelerating, DidScroll (each step), DidEndDecelerating.
// An animated setContentOffset ends with DidEndScrollingAnimation instead.
//
// Zooming scales the delegate's viewForZoomingInScrollView and the content size with it, within the
// minimum and maximum zoom scale. The scroll indicators are flags only (nothing is drawn for them).
#pragma once

#include "platform/foundation/Timer.h"
#include "platform/ui/FrameSource.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <optional>

namespace ui {

class PanGestureRecognizer;
class ScrollView;

// Every operation is optional.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    // `targetContentOffset` is where the view will come to rest; the delegate may move it.
    virtual void scrollViewWillEndDragging(ScrollView&, gfx::Point /*velocity*/, gfx::Point& /*targetContentOffset*/) {}
    virtual void scrollViewDidEndDragging(ScrollView&, bool /*willDecelerate*/) {}
    virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
    virtual std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) { return nullptr; }
    virtual void scrollViewDidZoom(ScrollView&) {}
    virtual void scrollViewDidEndZooming(ScrollView&, View* /*view*/, double /*scale*/) {}
};

enum class ScrollViewKeyboardDismissMode { None = 0, OnDrag = 1, Interactive = 2 };
enum class ScrollViewIndicatorStyle { Default = 0, Black = 1, White = 2 };

class ScrollView : public View {
public:
    // The platform's deceleration rates: the share of velocity kept per millisecond.
    static constexpr double kDecelerationRateNormal = 0.998;
    static constexpr double kDecelerationRateFast = 0.99;
    // Duration of an animated setContentOffset or scroll to a rect.
    static constexpr double kScrollAnimationDuration = 0.3;
    static constexpr double kFrameInterval = 1.0 / 60;

    ScrollView();
    explicit ScrollView(const gfx::Rect& frame);
    ~ScrollView() override;
    static std::shared_ptr<ScrollView> create(const gfx::Rect& frame = {}) { return std::make_shared<ScrollView>(frame); }

    std::string className() const override { return "ScrollView"; }

    std::shared_ptr<ScrollViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { m_delegate = std::move(delegate); }

    gfx::Size contentSize() const { return m_contentSize; }
    void setContentSize(gfx::Size size);
    gfx::Point contentOffset() const { return bounds().origin; }
    // Moves the content at once (stopping any animation or deceleration), or animated over 0.3 s.
    void setContentOffset(gfx::Point offset);
    void setContentOffset(gfx::Point offset, bool animated);
    const gfx::EdgeInsets& contentInset() const { return m_contentInset; }
    void setContentInset(const gfx::EdgeInsets& insets);
    const gfx::EdgeInsets& scrollIndicatorInsets() const { return m_scrollIndicatorInsets; }
    void setScrollIndicatorInsets(const gfx::EdgeInsets& insets) { m_scrollIndicatorInsets = insets; }

    // The offsets the content rests between (the minimum is minus the top/left inset).
    gfx::Point minimumContentOffset() const;
    gfx::Point maximumContentOffset() const;
    // Scrolls the least needed to show the rect (in content coordinates) in the part of the bounds
    // that the content inset leaves.
    void scrollRectToVisible(const gfx::Rect& rect, bool animated);

    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled);
    bool isPagingEnabled() const { return m_pagingEnabled; }
    void setPagingEnabled(bool enabled) { m_pagingEnabled = enabled; }
    bool bounces() const { return m_bounces; }
    void setBounces(bool bounces) { m_bounces = bounces; }
    bool alwaysBounceVertical() const { return m_alwaysBounceVertical; }
    void setAlwaysBounceVertical(bool bounce) { m_alwaysBounceVertical = bounce; }
    bool alwaysBounceHorizontal() const { return m_alwaysBounceHorizontal; }
    void setAlwaysBounceHorizontal(bool bounce) { m_alwaysBounceHorizontal = bounce; }
    bool isDirectionalLockEnabled() const { return m_directionalLockEnabled; }
    void setDirectionalLockEnabled(bool enabled) { m_directionalLockEnabled = enabled; }
    bool scrollsToTop() const { return m_scrollsToTop; }
    void setScrollsToTop(bool scrolls) { m_scrollsToTop = scrolls; }
    double decelerationRate() const { return m_decelerationRate; }
    void setDecelerationRate(double rate) { m_decelerationRate = rate; }
    ScrollViewKeyboardDismissMode keyboardDismissMode() const { return m_keyboardDismissMode; }
    void setKeyboardDismissMode(ScrollViewKeyboardDismissMode mode) { m_keyboardDismissMode = mode; }

    bool showsVerticalScrollIndicator() const { return m_showsVerticalIndicator; }
    void setShowsVerticalScrollIndicator(bool shows) { m_showsVerticalIndicator = shows; }
    bool showsHorizontalScrollIndicator() const { return m_showsHorizontalIndicator; }
    void setShowsHorizontalScrollIndicator(bool shows) { m_showsHorizontalIndicator = shows; }
    ScrollViewIndicatorStyle indicatorStyle() const { return m_indicatorStyle; }
    void setIndicatorStyle(ScrollViewIndicatorStyle style) { m_indicatorStyle = style; }
    // Counts the flashes asked for (nothing is drawn).
    void flashScrollIndicators() { ++m_indicatorFlashCount; }
    int indicatorFlashCount() const { return m_indicatorFlashCount; }

    // The state of the user's interaction.
    bool isTracking() const { return m_tracking; }
    bool isDragging() const { return m_dragging; }
    bool isDecelerating() const { return m_decelerating; }
    // Whether an animated setContentOffset (or scroll to a rect) is running.
    bool isScrollAnimating() const { return m_motion.has_value() && !m_decelerating; }
    // Stops a running deceleration or scroll animation where it is, without callbacks.
    void stopScrolling();

    // Zoom.
    double zoomScale() const { return m_zoomScale; }
    void setZoomScale(double scale, bool animated = false);
    double minimumZoomScale() const { return m_minimumZoomScale; }
    void setMinimumZoomScale(double scale) { m_minimumZoomScale = scale; }
    double maximumZoomScale() const { return m_maximumZoomScale; }
    void setMaximumZoomScale(double scale) { m_maximumZoomScale = scale; }
    bool isZooming() const { return m_zooming; }
    bool bouncesZoom() const { return m_bouncesZoom; }
    void setBouncesZoom(bool bounces) { m_bouncesZoom = bounces; }

    // How far one notch of a desktop's wheel moves the content, in points.
    static constexpr double kWheelStep = 48;
    // A notch moves the content at once, kWheelStep points along the axes the content scrolls on
    // (a paging view: to the next page), to the edge and no further, as a drag that ends at rest
    // would: the delegate hears WillBeginDragging, DidScroll, WillEndDragging (velocity 0 but a
    // page's fling), DidEndDragging, and a deceleration when it moved the target. A notch along an
    // axis the view does not scroll, or past an edge it already rests at, is left to the views
    // around. A wheel handler set on the view takes the notches first.
    bool wheelTurned(gfx::Point notches) override;

    // The recognizer that drags the content; screens may add their own conditions to it.
    const std::shared_ptr<PanGestureRecognizer>& panGestureRecognizer() const { return m_pan; }

    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;

protected:
    // Called after every change of the content offset, before the delegate hears of it: subclasses
    // that place content by the visible rect (tables, collections) do it here.
    virtual void contentOffsetDidChange() {}
    // The offset where the content comes to rest after a drag released with `velocity`.
    virtual gfx::Point restingOffsetForRelease(gfx::Point offset, gfx::Point velocity) const;
    // Whether the content scrolls along each axis (larger than the view, or always bouncing).
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;

private:
    struct Motion {
        gfx::Point from;
        gfx::Point to;
        fnd::TimePoint start;
        double duration = 0;
        double rate = 0; // exponential ease-out rate (1/s); 0: ease-in-out
    };

    void setupPan();
    void handlePan(GestureRecognizer& recognizer);
    void beginDragging();
    // The drag ends with the content moving at `velocity` (points per second).
    void endDragging(gfx::Point velocity);
    void applyContentOffset(gfx::Point offset);
    void startMotion(gfx::Point to, double duration, double rate, bool decelerating);
    void stepMotion();
    void finishMotion();
    void dismissKeyboardIfNeeded();
    gfx::Point clampedOffset(gfx::Point offset) const;
    gfx::Point rubberBandedOffset(gfx::Point offset) const;

    std::weak_ptr<ScrollViewDelegate> m_delegate;
    std::shared_ptr<PanGestureRecognizer> m_pan;
    std::shared_ptr<fnd::Timer> m_motionTimer;
    std::optional<DisplayRateMotion> m_motionPace; // while the timer runs
    std::optional<Motion> m_motion;
    gfx::Size m_contentSize;
    gfx::EdgeInsets m_contentInset;
    gfx::EdgeInsets m_scrollIndicatorInsets;
    gfx::Point m_dragStartOffset;
    gfx::Size m_zoomBaseSize;
    double m_decelerationRate = kDecelerationRateNormal;
    double m_zoomScale = 1;
    double m_minimumZoomScale = 1;
    double m_maximumZoomScale = 1;
    ScrollViewKeyboardDismissMode m_keyboardDismissMode = ScrollViewKeyboardDismissMode::None;
    ScrollViewIndicatorStyle m_indicatorStyle = ScrollViewIndicatorStyle::Default;
    int m_indicatorFlashCount = 0;
    bool m_scrollEnabled = true;
    bool m_pagingEnabled = false;
    bool m_bounces = true;
    bool m_alwaysBounceVertical = false;
    bool m_alwaysBounceHorizontal = false;
    bool m_directionalLockEnabled = false;
    bool m_scrollsToTop = true;
    bool m_showsVerticalIndicator = true;
    bool m_showsHorizontalIndicator = true;
    bool m_tracking = false;
    bool m_dragging = false;
    bool m_decelerating = false;
    bool m_zooming = false;
    bool m_bouncesZoom = true;
    bool m_lockedHorizontal = false;
    bool m_lockedVertical = false;
};

} // namespace ui
