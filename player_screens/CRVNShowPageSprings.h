#pragma once

#include <memory>
#include <string_view>

class CRVNAnimator;
namespace ui {
class View;
}

// The springs a full-screen screen plays while a show page opens over it and closes back to it: it
// shrinks to 0.8 and fades to 0.4 as the page flies in ("scaleDownAnimation", "fadeOutAnimation"),
// and grows and fades back to 1 from 0.1 s after the page starts leaving ("scaleUpAnimation",
// "fadeInAnimation"), the scale-up's completion ending the transition.
struct CRVNShowPageSprings {
    static constexpr double kBounciness = 5;
    static constexpr double kScaleSpeed = 20;
    static constexpr double kAlphaSpeed = 17;
    static constexpr double kBackgroundScale = 0.8;
    static constexpr double kBackgroundAlpha = 0.4;
    // The way back begins this long after the page starts closing.
    static constexpr double kReturnDelay = 0.1;
    static constexpr std::string_view kScaleDownKey = "scaleDownAnimation";
    static constexpr std::string_view kFadeOutKey = "fadeOutAnimation";
    static constexpr std::string_view kScaleUpKey = "scaleUpAnimation";
    static constexpr std::string_view kFadeInKey = "fadeInAnimation";
};
void playShowPageSprings(const std::shared_ptr<ui::View>& view, CRVNAnimator& animator, bool opening);
