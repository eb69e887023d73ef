/*
 * Builds the named read/write pairs through which animations drive views, layers and layout
 * constraints. A factory creates its property on the first call, keeps it in a function-local
 * static and hands out that same shared object from then on, so callers share one immutable
 * instance per name. The plain properties go straight to a getter and a setter, while the scale
 * and rotation ones take the transform apart with scaleOf and rotationOf and rebuild it with
 * compose. A property casts the type-erased object back to the type given to make without a check,
 * so a "view." property must only be applied to a View, and likewise for the others.
 */
#include "platform/ui/AnimationProperties.h"

#include "platform/ui/Layer.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"

#include <cmath>

namespace ui {

namespace {

// Takes the lengths of the (a, b) and (c, d) rows, which a rotation leaves unchanged: a = 0, b =
// 2, c = -3, d = 0 gives width 2 and height 3. Being square roots, the results are never negative.
gfx::Size scaleOf(const gfx::AffineTransform& t)
{
    return { std::sqrt(t.a * t.a + t.b * t.b), std::sqrt(t.c * t.c + t.d * t.d) };
}

// The angle of the (a, b) row in radians, between -pi and pi: a = 0, b = 2 gives pi/2. A turn of
// 3pi/2 therefore reads back as -pi/2, which matters when an animation starts from the current
// value.
double rotationOf(const gfx::AffineTransform& t) { return std::atan2(t.b, t.a); }

// The inverse of scaleOf and rotationOf: the scale has to come before the rotation, or an uneven
// scale would not read back from the rows. Only scale, rotation and translation go in, so nothing
// else of a transform is carried over.
gfx::AffineTransform compose(gfx::Size scale, double rotation, double tx, double ty)
{
    gfx::AffineTransform t = gfx::AffineTransform::makeScale(scale.width, scale.height).concat(gfx::AffineTransform::makeRotation(rotation));
    // Set after the concatenation so that the translation is neither scaled nor rotated.
    t.tx = tx;
    t.ty = ty;
    return t;
}

constexpr double kPointThreshold = 0.01;
// Tighter than the point threshold because a scale is multiplied by the size: 0.005 on a side of
// 200 points is still 1 point.
constexpr double kScaleThreshold = 0.005;
// In radians, a little over half a degree.
constexpr double kRotationThreshold = 0.01;
constexpr double kColorThreshold = 0.01;

} // namespace

std::shared_ptr<AnimationProperty> AnimationProperties::viewAlpha()
{
    static auto p = AnimationProperty::make<View>(
        "view.alpha", [](View& v) { return AnimationValue(v.alpha()); },
        [](View& v, const AnimationValue& value) { v.setAlpha(value.toDouble()); }, 0.01);
    return p;
}

std::shared_ptr<AnimationProperty> AnimationProperties::viewFrame()
{
    static auto p = AnimationProperty::make<View>(
        "view.frame", [](View& v) { return AnimationValue(v.frame()); },
        [](View& v, const AnimationValue& value) { v.setFrame(value.toRect()); }, kPointThreshold);
    return p;
}

std::shared_ptr<AnimationProperty> AnimationProperties::viewCenter()
{
    static auto p = AnimationProperty::make<View>(
        "view.center", [](View& v) { return AnimationValue(v.center()); },
        [](View& v, const AnimationValue& value) { v.setCenter(value.toPoint()); }, kPointThreshold);
    return p;
}

std::shared_ptr<AnimationProperty> AnimationProperties::viewBounds()
{
    static auto p = AnimationProperty::make<View>(
        "view.bounds", [](View& v) { return AnimationValue(v.bounds()); },
        [](View& v, const AnimationValue& value) { v.setBounds(value.toRect()); }, kPointThreshold);
    return p;
}

// A view without a background colour reads as clear, so interpolation has four components to start
// from. Writing always sets a colour, so the view does not go back to having none.
std::shared_ptr<AnimationProperty> AnimationProperties::viewBackgroundColor()
{
    static auto p = AnimationProperty::make<View>(
        "view.backgroundColor",
        [](View& v) { return AnimationValue(v.backgroundColor().value_or(gfx::Color::clear())); },
        [](View& v, const AnimationValue& value) { v.setBackgroundColor(value.toColor()); }, kColorThreshold);
    return p;
}

std::shared_ptr<AnimationProperty> AnimationProperties::viewScaleXY()
{
    static auto p = AnimationProperty::make<View>(
        "view.scaleXY", [](View& v) { return AnimationValue(scaleOf(v.transform())); },
        [](View& v, const AnimationValue& value) {
            // Read afresh on each write rather than captured once, so a rotation or translation
            // set between two frames survives this one.
            auto t = v.transform();
            v.setTransform(compose(value.toSize(), rotationOf(t), t.tx, t.ty));
        },
        kScaleThreshold);
    return p;
}

std::shared_ptr<AnimationProperty> AnimationProperties::layerOpacity()
{
    static auto p = AnimationProperty::make<Layer>(
        "layer.opacity", [](Layer& l) { return AnimationValue(l.opacity()); },
        [](Layer& l, const AnimationValue& value) { l.setOpacity(static_cast<float>(value.toDouble())); }, 0.01);
    return p;
}

std::shared_ptr<AnimationProperty> AnimationProperties::layerRotation()
{
    static auto p = AnimationProperty::make<Layer>(
        "layer.rotation", [](Layer& l) { return AnimationValue(rotationOf(l.affineTransform())); },
        [](Layer& l, const AnimationValue& value) {
            // The scale comes from the current transform on each write, so a scale animation can
            // run on the same layer at the same time.
            auto t = l.affineTransform();
            l.setAffineTransform(compose(scaleOf(t), value.toDouble(), t.tx, t.ty));
        },
        kRotationThreshold);
    return p;
}

std::shared_ptr<AnimationProperty> AnimationProperties::layerCornerRadius()
{
    static auto p = AnimationProperty::make<Layer>(
        "layer.cornerRadius", [](Layer& l) { return AnimationValue(l.cornerRadius()); },
        [](Layer& l, const AnimationValue& value) { l.setCornerRadius(value.toDouble()); }, kPointThreshold);
    return p;
}

std::shared_ptr<AnimationProperty> AnimationProperties::layerScaleXY()
{
    static auto p = AnimationProperty::make<Layer>(
        "layer.scaleXY", [](Layer& l) { return AnimationValue(scaleOf(l.affineTransform())); },
        [](Layer& l, const AnimationValue& value) {
            auto t = l.affineTransform();
            l.setAffineTransform(compose(value.toSize(), rotationOf(t), t.tx, t.ty));
        },
        kScaleThreshold);
    return p;
}

std::shared_ptr<AnimationProperty> AnimationProperties::layoutConstraintConstant()
{
    static auto p = AnimationProperty::make<LayoutConstraint>(
        "layoutConstraint.constant", [](LayoutConstraint& c) { return AnimationValue(c.constant()); },
        [](LayoutConstraint& c, const AnimationValue& value) { c.setConstant(value.toDouble()); }, kPointThreshold);
    return p;
}

std::shared_ptr<AnimationProperty> AnimationProperties::propertyWithName(std::string_view name)
{
    using Factory = std::shared_ptr<AnimationProperty> (*)();
    // Holds the factories, not the properties, so a property is built only when its name is first
    // asked for. The names repeat the strings given to make and must be kept in step with them; a
    // new property needs a row here to be found by name.
    static const std::pair<std::string_view, Factory> table[] = {
        { "view.alpha", viewAlpha },
        { "view.frame", viewFrame },
        { "view.center", viewCenter },
        { "view.bounds", viewBounds },
        { "view.backgroundColor", viewBackgroundColor },
        { "view.scaleXY", viewScaleXY },
        { "layer.opacity", layerOpacity },
        { "layer.rotation", layerRotation },
        { "layer.cornerRadius", layerCornerRadius },
        { "layer.scaleXY", layerScaleXY },
        { "layoutConstraint.constant", layoutConstraintConstant },
    };
    for (const auto& [n, factory] : table) {
        if (n == name)
            return factory();
    }
    return nullptr;
}

} // namespace ui
