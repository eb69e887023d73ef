// A circular progress ring: a track arc and a progress arc over an optional inner disc. The value
// runs from 0 to maximumValue and may be animated towards a target over a duration, on the main run
// loop's clock; the renderer draws the presented value. No value text is drawn.
//
// Angles: `progressAngle` is the share of the full circle the ring covers, in percent (100: the whole
// circle); `progressRotationAngle` turns the ring's start clockwise from the bottom, in percent of a
// turn (50: the filled arc starts at the top). The progress arc grows clockwise from the start.
// While an animation runs the ring is a frame source, so displays keep drawing it as it moves.
#pragma once

#include "platform/foundation/Clock.h"
#include "platform/graphics/Context.h"
#include "platform/ui/FrameSource.h"
#include "platform/ui/View.h"

#include <optional>

namespace ui {

class CircularProgressView : public View, public FrameSource {
public:
    using View::View;
    static std::shared_ptr<CircularProgressView> create(const gfx::Rect& frame = {})
    {
        return std::make_shared<CircularProgressView>(frame);
    }
    std::string className() const override { return "CircularProgressView"; }

    // The target value (the end of a running animation).
    double value() const { return m_value; }
    // The value shown now: the target, or on its way to it while an animation runs.
    double presentedValue() const;
    // Sets the value at once (a running animation is dropped); clamped to 0 ... maximumValue.
    void setValue(double value);
    // Animates the shown value from what is shown now to `value`, linearly over `duration`.
    void setValue(double value, fnd::Duration duration);
    double maximumValue() const { return m_maximumValue; }
    // A maximum of 0 or less shows an empty ring.
    void setMaximumValue(double maximum);
    // The shown value as a share of the maximum, 0 ... 1.
    double presentedFraction() const;

    const gfx::Color& progressColor() const { return m_progressColor; }
    void setProgressColor(gfx::Color color) { changeContent(m_progressColor, color); }
    double progressLineWidth() const { return m_progressLineWidth; }
    void setProgressLineWidth(double width) { changeContent(m_progressLineWidth, width); }
    gfx::LineCap progressCapType() const { return m_progressCap; }
    void setProgressCapType(gfx::LineCap cap) { changeContent(m_progressCap, cap); }
    const gfx::Color& emptyLineColor() const { return m_emptyLineColor; }
    void setEmptyLineColor(gfx::Color color) { changeContent(m_emptyLineColor, color); }
    double emptyLineWidth() const { return m_emptyLineWidth; }
    void setEmptyLineWidth(double width) { changeContent(m_emptyLineWidth, width); }
    gfx::LineCap emptyCapType() const { return m_emptyCap; }
    void setEmptyCapType(gfx::LineCap cap) { changeContent(m_emptyCap, cap); }
    double progressAngle() const { return m_progressAngle; }
    void setProgressAngle(double percent) { changeContent(m_progressAngle, percent); }
    double progressRotationAngle() const { return m_progressRotationAngle; }
    void setProgressRotationAngle(double percent) { changeContent(m_progressRotationAngle, percent); }
    // The disc inside the ring; none unless set.
    const std::optional<gfx::Color>& innerBackgroundColor() const { return m_innerBackgroundColor; }
    void setInnerBackgroundColor(std::optional<gfx::Color> color) { changeContent(m_innerBackgroundColor, color); }

    void draw(gfx::Context& context) const;

    // FrameSource: animating while a value animation runs and the ring is shown (marked for drawing
    // at each frame, and as it ends).
    bool isAnimating() const override;
    void prepareFrame(fnd::TimePoint when) override;

private:
    double clamp(double value) const;

    double m_value = 0;
    double m_maximumValue = 100;
    // A running animation: from, over [start, start + duration].
    double m_fromValue = 0;
    fnd::TimePoint m_animationStart {};
    fnd::Duration m_animationDuration {};
    gfx::Color m_progressColor = gfx::Color::whiteColor();
    double m_progressLineWidth = 10;
    gfx::LineCap m_progressCap = gfx::LineCap::Round;
    gfx::Color m_emptyLineColor = gfx::Color::white(0.5);
    double m_emptyLineWidth = 5;
    gfx::LineCap m_emptyCap = gfx::LineCap::Round;
    double m_progressAngle = 80;
    double m_progressRotationAngle = 0;
    std::optional<gfx::Color> m_innerBackgroundColor;
    bool m_announced = false;
};

} // namespace ui
