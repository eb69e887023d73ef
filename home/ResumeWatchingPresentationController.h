// The pop-up panel's presentation: a black dimming layer fills the container under the panel, fades
// in to 0.6 alongside the presentation and out alongside the dismissal (then leaves the container);
// a tap on it dismisses the panel. The panel's frame is the animator's (ResumeWatchingAnimator).
// A presented screen with a text field calls the two keyboard hooks, which only log. Main thread only.
#pragma once

#include "platform/ui/PresentationController.h"

#include <memory>
#include <string>

namespace ui {
class GestureRecognizer;
class TapGestureRecognizer;
}

class ResumeWatchingPresentationController : public ui::PresentationController {
public:
    static constexpr double kDimmedAlpha = 0.6;

    // The platform's set-up, then the dimming layer.
    ResumeWatchingPresentationController(const std::shared_ptr<ui::ViewController>& presented, const std::shared_ptr<ui::ViewController>& presenting);

    const std::shared_ptr<ui::View>& dimmedView() const { return m_dimmedView; }
    const std::shared_ptr<ui::TapGestureRecognizer>& dimmedViewTapRecognizer() const { return m_tapRecognizer; }

    void presentationTransitionWillBegin() override;
    void dismissalTransitionWillBegin() override;
    // The tap on the dimming layer: the presenter dismisses the panel, animated.
    void handleTap(ui::GestureRecognizer& recognizer);

    void viewControllerWillShowKeyboard();
    void viewControllerWillHideKeyboard();
    // A rectangle as the log writes it: "{{x, y}, {width, height}}".
    static std::string describeRect(const gfx::Rect& rect);

private:
    void setupDimmedView();

    std::shared_ptr<ui::View> m_dimmedView;
    std::shared_ptr<ui::TapGestureRecognizer> m_tapRecognizer;
};
