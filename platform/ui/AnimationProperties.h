// The animatable properties of views, layers and layout constraints that the animation engine
// knows by name, as the screens use them: "view.alpha", "view.frame", "view.center",
// "view.bounds", "view.backgroundColor", "view.scaleXY", "layer.opacity", "layer.rotation",
// "layer.cornerRadius", "layer.scaleXY" and "layoutConstraint.constant". Scale and rotation read
// and write the transform, keeping the other part of it (a scale keeps the rotation and
// translation; a rotation keeps the scale and translation).
#pragma once

#include "platform/ui/AnimationProperty.h"

#include <memory>
#include <string_view>

namespace ui {

class AnimationProperties {
public:
    static std::shared_ptr<AnimationProperty> viewAlpha();
    static std::shared_ptr<AnimationProperty> viewFrame();
    static std::shared_ptr<AnimationProperty> viewCenter();
    static std::shared_ptr<AnimationProperty> viewBounds();
    static std::shared_ptr<AnimationProperty> viewBackgroundColor();
    static std::shared_ptr<AnimationProperty> viewScaleXY();
    static std::shared_ptr<AnimationProperty> layerOpacity();
    static std::shared_ptr<AnimationProperty> layerRotation();
    static std::shared_ptr<AnimationProperty> layerCornerRadius();
    static std::shared_ptr<AnimationProperty> layerScaleXY();
    static std::shared_ptr<AnimationProperty> layoutConstraintConstant();

    // One of the above by its name; null for another name.
    static std::shared_ptr<AnimationProperty> propertyWithName(std::string_view name);
};

} // namespace ui
