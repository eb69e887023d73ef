// Recognizes a drag: begins once the fingers moved 10 points from where they came down, changes
// with every move, ends when they lift. Translation is measured from the touch-down place (and can
// be reset with setTranslation); velocity in points per second comes from the last tenth of a second
// of movement, on the run loop's clock.
#pragma once

#include "platform/foundation/Clock.h"
#include "platform/ui/GestureRecognizer.h"

#include <deque>
#include <limits>

namespace ui {

class PanGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    std::string className() const override { return "PanGestureRecognizer"; }

    int minimumNumberOfTouches() const { return m_minimumTouches; }
    void setMinimumNumberOfTouches(int touches) { m_minimumTouches = touches; }
    int maximumNumberOfTouches() const { return m_maximumTouches; }
    void setMaximumNumberOfTouches(int touches) { m_maximumTouches = touches; }

    // In `view`'s coordinates (the window's when null).
    gfx::Point translationInView(const View* view) const;
    void setTranslation(gfx::Point translation, const View* view);
    gfx::Point velocityInView(const View* view) const;

    void touchesBegan(const TouchSet& touches) override;
    void touchesMoved(const TouchSet& touches) override;
    void touchesEnded(const TouchSet& touches) override;
    void touchesCancelled(const TouchSet& touches) override;
    void reset() override;

    static constexpr double kHysteresis = 10;

private:
    struct Sample {
        fnd::TimePoint time;
        gfx::Point location;
    };
    void addSample(const TouchSet& touches);

    gfx::Point m_base; // window coordinates: where translation is zero
    gfx::Point m_current;
    std::deque<Sample> m_samples;
    int m_minimumTouches = 1;
    int m_maximumTouches = std::numeric_limits<int>::max();
};

} // namespace ui
