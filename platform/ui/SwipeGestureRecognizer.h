// Recognizes a swipe: the fingers travel at least 50 points in one of the permitted directions
// within half a second, staying within half that distance sideways. Discrete.
#pragma once

#include "platform/foundation/Clock.h"
#include "platform/ui/GestureRecognizer.h"

#include <cstdint>

namespace ui {

enum SwipeGestureRecognizerDirection : uint32_t {
    SwipeDirectionRight = 1 << 0,
    SwipeDirectionLeft = 1 << 1,
    SwipeDirectionUp = 1 << 2,
    SwipeDirectionDown = 1 << 3,
};

class SwipeGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    std::string className() const override { return "SwipeGestureRecognizer"; }

    // Right unless set.
    uint32_t direction() const { return m_direction; }
    void setDirection(uint32_t direction) { m_direction = direction; }
    int numberOfTouchesRequired() const { return m_touchesRequired; }
    void setNumberOfTouchesRequired(int touches) { m_touchesRequired = touches; }

    void touchesBegan(const TouchSet& touches) override;
    void touchesMoved(const TouchSet& touches) override;
    void touchesEnded(const TouchSet& touches) override;
    void reset() override;

    static constexpr double kMinimumDistance = 50;
    static constexpr double kMaximumDuration = 0.5;

private:
    void evaluate(fnd::TimePoint now);

    gfx::Point m_start;
    fnd::TimePoint m_startTime {};
    bool m_started = false;
    uint32_t m_direction = SwipeDirectionRight;
    int m_touchesRequired = 1;
};

} // namespace ui
