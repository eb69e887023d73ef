// Moves the pop-up panel: presenting, the incoming view starts at `originFrame` in the container,
// comes to the front and moves to `destinyFrame`; dismissing, the leaving view moves from where it
// is to `destinyFrame`. Both over `duration` seconds, then the transition completes. One per
// transition; the presenter fills in the four values. Main thread only.
#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/ui/ViewControllerTransitioning.h"

class ResumeWatchingAnimator : public ui::ViewControllerAnimatedTransitioning {
public:
    // The panel's side, and how long it takes to rise or sink.
    static constexpr double kPanelSide = 600;
    static constexpr double kDuration = 0.5;

    double duration() const { return m_duration; }
    void setDuration(double duration) { m_duration = duration; }
    bool presenting() const { return m_presenting; }
    void setPresenting(bool presenting) { m_presenting = presenting; }
    const gfx::Rect& originFrame() const { return m_originFrame; }
    void setOriginFrame(const gfx::Rect& frame) { m_originFrame = frame; }
    const gfx::Rect& destinyFrame() const { return m_destinyFrame; }
    void setDestinyFrame(const gfx::Rect& frame) { m_destinyFrame = frame; }

    // The panel centred in a presenter of `size`, and the same box just below its bottom edge.
    static gfx::Rect centredFrame(gfx::Size size);
    static gfx::Rect belowFrame(gfx::Size size);
    // The animator for presenting (rising) or dismissing (sinking) over a presenter of `size`.
    static std::shared_ptr<ResumeWatchingAnimator> forPresenterOfSize(gfx::Size size, bool presenting);

    double transitionDuration(const ui::ViewControllerContextTransitioning* context) const override;
    void animateTransition(std::shared_ptr<ui::ViewControllerContextTransitioning> context) override;

private:
    double m_duration = 0;
    bool m_presenting = false;
    gfx::Rect m_originFrame;
    gfx::Rect m_destinyFrame;
};
