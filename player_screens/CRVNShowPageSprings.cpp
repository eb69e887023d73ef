/*
 * Moves a screen back behind an opening show page, or forward again as the page closes, with one
 * spring for scale and one for alpha. Both directions use the same builder and differ in target
 * values, start time and animation keys; on the way back the scale spring also ends the animator's
 * transition.
 */
#include "player_screens/CRVNShowPageSprings.h"

#include "home/CRVNAnimator.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/AnimationProperties.h"
#include "platform/ui/SpringAnimation.h"

#include <string>

namespace {

using Constants = CRVNShowPageSprings;

// Both springs share the bounciness and differ in speed, 20 for scale and 17 for alpha.
std::shared_ptr<ui::SpringAnimation> showPageSpring(std::shared_ptr<ui::AnimationProperty> property, ui::AnimationValue to, double speed)
{
    auto spring = ui::SpringAnimation::animationWithProperty(std::move(property));
    spring->setToValue(std::move(to));
    spring->setSpringBounciness(Constants::kBounciness);
    spring->setSpringSpeed(speed);
    return spring;
}

} // namespace

void playShowPageSprings(const std::shared_ptr<ui::View>& view, CRVNAnimator& animator, bool opening)
{
    const double scale = opening ? Constants::kBackgroundScale : 1.0;
    auto scaling = showPageSpring(ui::AnimationProperties::viewScaleXY(), gfx::Size { scale, scale }, Constants::kScaleSpeed);
    auto fading = showPageSpring(ui::AnimationProperties::viewAlpha(), opening ? Constants::kBackgroundAlpha : 1.0, Constants::kAlphaSpeed);
    if (!opening) {
        // The show page leaves first; the screen comes back a moment later and ends the transition.
        const double begin = ui::AnimationEngine::currentMediaTime() + Constants::kReturnDelay;
        // Both springs get the same start, so at media time 50.0 they begin together at 50.1.
        scaling->setBeginTime(begin);
        fading->setBeginTime(begin);
        // Held weakly so that the spring does not keep the animator alive; if it is gone, there is
        // no transition left to end.
        std::weak_ptr<CRVNAnimator> transition = animator.shared_from_this();
        scaling->setCompletionBlock([transition](ui::Animation&, bool) {
            if (auto running = transition.lock())
                running->endTransition();
        });
    }
    auto& engine = ui::AnimationEngine::shared();
    engine.addAnimation(view, scaling, std::string(opening ? Constants::kScaleDownKey : Constants::kScaleUpKey));
    engine.addAnimation(view, fading, std::string(opening ? Constants::kFadeOutKey : Constants::kFadeInKey));
}
