// View animations, as UIView's animateWithDuration:delay:options:animations:completion: has them.
//
// Inside the animations block, changes of a view's centre, bounds (so its frame), transform,
// alpha and background colour take effect in the model at once; each also starts an animation of
// its presentation from the value shown before the change to the new one, after the delay, over
// the duration, along the options' curve (ease-in-out unless chosen otherwise). The presentation
// is a function of model, animation and the main run loop's clock: presentationFrame() and
// friends read it at any instant, and nothing runs per frame. A change inside the block that
// leaves a value as it was animates nothing.
//
// The completion runs once, on the run loop: at the end (finished = true), or as soon as every
// animation of the block has been replaced by a later animation of the same property or removed
// (finished = false). A block that animates nothing completes on the next turn with true.
// A change outside any block removes the property's running animation. Repeat (with or without
// autoreverse) runs until removed.
//
// Not supported: keyframes and the layout-subviews and allow-user-interaction options, which
// are accepted and ignored (touches reach animating views).
#pragma once

#include "platform/foundation/Clock.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/AnimationValue.h"

#include <functional>
#include <memory>
#include <vector>

namespace ui {

class View;

enum ViewAnimationOptions : unsigned {
    ViewAnimationOptionLayoutSubviews = 1u << 0,
    ViewAnimationOptionAllowUserInteraction = 1u << 1,
    ViewAnimationOptionBeginFromCurrentState = 1u << 2,
    ViewAnimationOptionRepeat = 1u << 3,
    ViewAnimationOptionAutoreverse = 1u << 4,
    ViewAnimationOptionCurveEaseInOut = 0u << 16,
    ViewAnimationOptionCurveEaseIn = 1u << 16,
    ViewAnimationOptionCurveEaseOut = 2u << 16,
    ViewAnimationOptionCurveLinear = 3u << 16,
};

class ViewAnimation {
public:
    enum class Property { Center, Bounds, Transform, Alpha, BackgroundColor };
    using Completion = std::function<void(bool finished)>;

    static void animateWithDuration(double duration, double delay, unsigned options,
        const std::function<void()>& animations, Completion completion = {});
    static void animateWithDuration(double duration, const std::function<void()>& animations, Completion completion = {})
    {
        animateWithDuration(duration, 0, 0, animations, std::move(completion));
    }
    // Runs the block with no animation, even inside another animation block.
    static void performWithoutAnimation(const std::function<void()>& actions);

    // Called by View's setters just before a property changes.
    static void propertyWillChange(View& view, Property property);

    // What the screen shows now.
    static AnimationValue presentationValue(const View& view, Property property);
    static gfx::Rect presentationFrame(const View& view);
    static gfx::Point presentationCenter(const View& view);
    static double presentationAlpha(const View& view);

    static bool isAnimating(const View& view, Property property);
    static bool hasAnimations(const View& view);
    // Whether any view that is still there is animating now.
    static bool anyAnimating();
    // The views in a view animation now.
    static std::vector<std::shared_ptr<const View>> animatingViews();
    // Ends the view's animations; their blocks complete with false.
    static void removeAllAnimations(const View& view);

    static AnimationValue modelValue(const View& view, Property property);
};

} // namespace ui
