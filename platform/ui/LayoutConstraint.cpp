/*
 * Creates constraints between views, switches them on and off, and gives views the lists that hold
 * them. Activating a constraint adds it to the closest view holding both items, and deactivating
 * removes it from that owner. The view's list owns the constraint, which refers back to its owner
 * and its engine through weak links that are locked for each use. Changes to the constant or
 * priority reach the engine through one link and ask the owner for layout through the other.
 */
#include "platform/ui/LayoutConstraint.h"

#include "platform/foundation/Log.h"
#include "platform/ui/LayoutEngine.h"
#include "platform/ui/View.h"
#include "platform/ui/VisualFormat.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <unordered_set>

namespace ui {

namespace {

const char* attributeName(LayoutAttribute attribute)
{
    switch (attribute) {
    case LayoutAttribute::NotAnAttribute:
        return "notAnAttribute";
    case LayoutAttribute::Left:
        return "left";
    case LayoutAttribute::Right:
        return "right";
    case LayoutAttribute::Top:
        return "top";
    case LayoutAttribute::Bottom:
        return "bottom";
    case LayoutAttribute::Leading:
        return "leading";
    case LayoutAttribute::Trailing:
        return "trailing";
    case LayoutAttribute::Width:
        return "width";
    case LayoutAttribute::Height:
        return "height";
    case LayoutAttribute::CenterX:
        return "centerX";
    case LayoutAttribute::CenterY:
        return "centerY";
    case LayoutAttribute::LastBaseline:
        return "lastBaseline";
    case LayoutAttribute::FirstBaseline:
        return "firstBaseline";
    }
    // Reached only by a value outside the enumerators listed above.
    return "?";
}

std::string viewLabel(const std::shared_ptr<View>& view)
{
    if (!view)
        return "nil";
    // The identifier is preferred; without one the address tells apart views of the same class.
    if (!view->accessibilityIdentifier().empty())
        return view->className() + "(" + view->accessibilityIdentifier() + ")";
    std::ostringstream out;
    out << view->className() << ":" << static_cast<const void*>(view.get());
    return out.str();
}

// The closest view holding both items (or the first item's superview when there is no second).
std::shared_ptr<View> closestCommonAncestor(const std::shared_ptr<View>& a, const std::shared_ptr<View>& b)
{
    // A root view has no superview and holds the constraint itself.
    if (!b)
        return a->superview() ? a->superview() : a;
    // Both walks start at the views themselves, so either can be the answer: a child pinned to its
    // parent yields the parent. The second walk goes upwards, so the first match is the closest.
    std::unordered_set<const View*> ancestors;
    for (auto v = a; v; v = v->superview())
        ancestors.insert(v.get());
    for (auto v = b; v; v = v->superview()) {
        if (ancestors.count(v.get()))
            return v;
    }
    // The views are in separate trees; setActive logs this and leaves the constraint inactive.
    return nullptr;
}

} // namespace

std::shared_ptr<LayoutConstraint> LayoutConstraint::constraintWithItem(const std::shared_ptr<View>& view1,
    LayoutAttribute attribute1, LayoutRelation relation, const std::shared_ptr<View>& view2,
    LayoutAttribute attribute2, double multiplier, double constant)
{
    return std::make_shared<LayoutConstraint>(view1, attribute1, relation, view2, attribute2, multiplier, constant);
}

// Without a second item its attribute and multiplier are dropped, whatever was passed, which
// leaves the first attribute related to the constant alone. Whether there was a second item is
// stored apart, so description() still prints that side once the view can no longer be reached.
LayoutConstraint::LayoutConstraint(const std::shared_ptr<View>& view1, LayoutAttribute attribute1,
    LayoutRelation relation, const std::shared_ptr<View>& view2, LayoutAttribute attribute2, double multiplier,
    double constant)
    : m_firstItem(view1)
    , m_secondItem(view2)
    , m_firstAttribute(attribute1)
    , m_secondAttribute(view2 ? attribute2 : LayoutAttribute::NotAnAttribute)
    , m_relation(relation)
    , m_multiplier(view2 ? multiplier : 0)
    , m_constant(constant)
    , m_hasSecondItem(view2 != nullptr)
{
    if (!view1)
        throw std::invalid_argument("LayoutConstraint: a constraint needs a first item");
}

LayoutConstraint::~LayoutConstraint() = default;

std::vector<std::shared_ptr<LayoutConstraint>> LayoutConstraint::constraintsWithVisualFormat(
    const std::string& format, unsigned options, const MetricMap& metrics, const ViewMap& views)
{
    auto result = VisualFormat::constraints(format, options, metrics, views);
    if (!result.ok()) {
        // A format that fails to parse yields no constraints at all: the error is only logged, and
        // the caller sees an empty list.
        fnd::logMessage(result.error().localizedDescription());
        return {};
    }
    return std::move(result).value();
}

void LayoutConstraint::setConstant(double constant)
{
    if (constant == m_constant)
        return;
    // Stored before the engine is told, since the engine is handed the constraint itself and not
    // the new value.
    m_constant = constant;
    if (auto engine = m_engine.lock())
        engine->constantDidChange(*this);
    if (auto owner = m_owner.lock())
        owner->setNeedsLayout();
}

void LayoutConstraint::setPriority(LayoutPriority priority)
{
    // Clamped before the comparison, so a value above required on a constraint already required
    // changes nothing, and 0 is stored as 1.
    priority = std::clamp(priority, 1.0f, kLayoutPriorityRequired);
    if (priority == m_priority)
        return;
    m_priority = priority;
    if (auto engine = m_engine.lock())
        engine->priorityDidChange(*this);
    if (auto owner = m_owner.lock())
        owner->setNeedsLayout();
}

void LayoutConstraint::setActive(bool active)
{
    if (active == isActive())
        return;
    if (!active) {
        // Removal goes through the owner, whose list may hold the last reference;
        // shared_from_this() keeps the constraint alive during the call.
        if (auto owner = m_owner.lock())
            owner->removeConstraint(shared_from_this());
        return;
    }
    auto first = firstItem();
    auto second = secondItem();
    auto holder = first ? closestCommonAncestor(first, second) : nullptr;
    if (!holder) {
        fnd::logMessage("Unable to activate constraint with anchors that have no common ancestor: " + description());
        return;
    }
    holder->addConstraint(shared_from_this());
}

void LayoutConstraint::activateConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints)
{
    // Handled one by one in order: a constraint without a common ancestor is logged and skipped,
    // and the rest are still activated.
    for (const auto& constraint : constraints)
        constraint->setActive(true);
}

void LayoutConstraint::deactivateConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints)
{
    for (const auto& constraint : constraints)
        constraint->setActive(false);
}

std::string LayoutConstraint::description() const
{
    std::ostringstream out;
    out << viewLabel(firstItem()) << "." << attributeName(m_firstAttribute);
    out << (m_relation == LayoutRelation::Equal ? " == " : m_relation == LayoutRelation::LessThanOrEqual ? " <= " : " >= ");
    bool hasSecond = m_hasSecondItem;
    if (hasSecond) {
        out << viewLabel(secondItem()) << "." << attributeName(m_secondAttribute);
        // A multiplier of 1 and a constant of 0 are left out, and the sign becomes the operator: a
        // multiplier of 2 and constant of -8 at priority 750 end in " * 2 - 8 @750".
        if (m_multiplier != 1)
            out << " * " << m_multiplier;
        if (m_constant != 0)
            out << (m_constant < 0 ? " - " : " + ") << std::fabs(m_constant);
    } else {
        // With no second item the constant is the whole right side, so it is printed even when 0.
        out << m_constant;
    }
    if (m_priority < kLayoutPriorityRequired)
        out << " @" << m_priority;
    return out.str();
}

// --- View's share of Auto Layout -----------------------------------------------------------------

void View::addConstraint(std::shared_ptr<LayoutConstraint> constraint)
{
    if (!constraint)
        return;
    // A constraint is in one view's list at a time: adding it again to its owner does nothing, and
    // adding it elsewhere takes it from the old owner first. The by-value parameter keeps it alive
    // in between.
    if (auto owner = constraint->m_owner.lock()) {
        if (owner.get() == this)
            return;
        owner->removeConstraint(constraint);
    }
    // Set before the push, which moves the pointer away and leaves the parameter null.
    constraint->m_owner = weak_from_this();
    m_constraints.push_back(std::move(constraint));
    LayoutEngine::viewTreeDidChange();
    setNeedsLayout();
}

void View::addConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints)
{
    for (const auto& constraint : constraints)
        addConstraint(constraint);
}

void View::removeConstraint(const std::shared_ptr<LayoutConstraint>& constraint)
{
    // Found by identity, not by equal content; a constraint this view does not hold is ignored.
    auto it = std::find(m_constraints.begin(), m_constraints.end(), constraint);
    if (it == m_constraints.end())
        return;
    (*it)->m_owner.reset();
    // May destroy the constraint, so its owner link is cleared first, and the parameter, which may
    // refer to this very element, is not used afterwards.
    m_constraints.erase(it);
    LayoutEngine::viewTreeDidChange();
    setNeedsLayout();
}

void View::removeConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints)
{
    // The list passed must not be this view's own, as each removal erases from that one during the
    // loop.
    for (const auto& constraint : constraints)
        removeConstraint(constraint);
}

float View::contentHuggingPriorityForAxis(LayoutConstraintAxis axis) const
{
    return m_contentHugging[axis == LayoutConstraintAxis::Vertical ? 1 : 0];
}

void View::setContentHuggingPriority(float priority, LayoutConstraintAxis axis)
{
    // Index 0 is the horizontal axis and 1 the vertical, as in the getter. The engine is told even
    // when the value stays the same.
    m_contentHugging[axis == LayoutConstraintAxis::Vertical ? 1 : 0] = std::clamp(priority, 1.0f, 1000.0f);
    LayoutEngine::intrinsicContentSizeDidChange(*this);
}

float View::contentCompressionResistancePriorityForAxis(LayoutConstraintAxis axis) const
{
    return m_compressionResistance[axis == LayoutConstraintAxis::Vertical ? 1 : 0];
}

void View::setContentCompressionResistancePriority(float priority, LayoutConstraintAxis axis)
{
    // Kept within 1 to 1000 like the hugging priority, so 0 does not switch the resistance off but
    // stores the weakest value, 1.
    m_compressionResistance[axis == LayoutConstraintAxis::Vertical ? 1 : 0] = std::clamp(priority, 1.0f, 1000.0f);
    LayoutEngine::intrinsicContentSizeDidChange(*this);
}

} // namespace ui
