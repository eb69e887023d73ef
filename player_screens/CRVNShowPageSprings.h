#pragma once

#include <memory>

class CRVNAnimator;
namespace ui {
class View;
}

// The springs a full-screen screen plays while a show page opens over it and closes back to it: it
// shrinks to 0.8 and fades to 0.4 as the page flies in ("scaleDownAnimation", "fadeOutAnimation"),
// and grows and fades back to 1 from 0.1 s after the page starts leaving ("scaleUpAnimation",
// "fadeInAnimation"), the scale-up's completion ending the transition.
void playShowPageSprings(const std::shared_ptr<ui::View>& view, CRVNAnimator& animator, bool opening);
