// Recognizes a tap: the required number of fingers down and up again without moving more than
// 10 points, the required number of times in quick succession. Discrete: recognized at lift-off.
#pragma once

#include "platform/ui/GestureRecognizer.h"

namespace ui {

class TapGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    std::string className() const override { return "TapGestureRecognizer"; }

    int numberOfTapsRequired() const { return m_tapsRequired; }
    void setNumberOfTapsRequired(int taps) { m_tapsRequired = taps; }
    int numberOfTouchesRequired() const { return m_touchesRequired; }
    void setNumberOfTouchesRequired(int touches) { m_touchesRequired = touches; }

    void touchesBegan(const TouchSet& touches) override;
    void touchesMoved(const TouchSet& touches) override;
    void touchesEnded(const TouchSet& touches) override;
    void reset() override;

private:
    static constexpr double kAllowableMovement = 10;
    gfx::Point m_start;
    int m_tapsRequired = 1;
    int m_touchesRequired = 1;
    int m_maxTouches = 0;
};

} // namespace ui
