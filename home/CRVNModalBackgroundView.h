// The overlay's dimming: a black view, transparent when made, that fades to 0.9 when a page opens
// and back to 0 when it closes, then leaves its superview. Both fades run under one key, so a new
// one takes over from where the other is; a close's removal happens only when its fade ends.
#pragma once

#include "platform/ui/BasicAnimation.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

class CRVNModalBackgroundView : public ui::View {
public:
    static constexpr const char* kBackgroundFadeAnimationKey = "backgroundFadeAnimation";
    static constexpr double kPresentedAlpha = 0.9;
    static constexpr double kFadeDuration = 0.2;

    CRVNModalBackgroundView();
    static std::shared_ptr<CRVNModalBackgroundView> create() { return std::make_shared<CRVNModalBackgroundView>(); }

    std::string className() const override { return "CRVNModalBackgroundView"; }

    const std::shared_ptr<ui::BasicAnimation>& backgroundFadeAnimation() const { return m_backgroundFadeAnimation; }

    void presentModal();
    void dismissModal();

private:
    void fadeTo(double alpha);

    std::shared_ptr<ui::BasicAnimation> m_backgroundFadeAnimation;
};
