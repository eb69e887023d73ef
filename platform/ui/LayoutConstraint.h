// A layout constraint, as Auto Layout has it: firstItem.firstAttribute (relation)
// secondItem.secondAttribute x multiplier + constant, at a priority from 1 to 1000 (1000:
// required). A constraint takes effect once it is added to a view (View::addConstraint, usually
// the closest common ancestor of its items) or activated (setActive(true) adds it there); the
// layout engine of the items' view tree then solves it on the next layoutIfNeeded(). Changing the
// constant of an installed constraint re-solves incrementally; the priority of an installed one
// may change between optional values (a change to or from required reinstalls it).
//
// Items are held weakly: a constraint whose view is gone, or whose views are in different trees,
// does nothing. Positions with a multiplier other than 1 are taken in the coordinate space of the
// items' closest common ancestor (so `centerX = superview.centerX x 1.5` lands at three quarters of
// the superview's width), as UIKit does. Leading and trailing are left and right (left-to-right text).
#pragma once

#include "platform/foundation/Error.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class LayoutEngine;
class View;

enum class LayoutAttribute {
    NotAnAttribute = 0,
    Left = 1,
    Right = 2,
    Top = 3,
    Bottom = 4,
    Leading = 5,
    Trailing = 6,
    Width = 7,
    Height = 8,
    CenterX = 9,
    CenterY = 10,
    LastBaseline = 11,
    FirstBaseline = 12,
};

enum class LayoutRelation { LessThanOrEqual = -1, Equal = 0, GreaterThanOrEqual = 1 };

enum class LayoutConstraintAxis { Horizontal = 0, Vertical = 1 };

using LayoutPriority = float;
inline constexpr LayoutPriority kLayoutPriorityRequired = 1000;
inline constexpr LayoutPriority kLayoutPriorityDefaultHigh = 750;
inline constexpr LayoutPriority kLayoutPriorityDefaultLow = 250;
inline constexpr LayoutPriority kLayoutPriorityFittingSizeLevel = 50;

// Options of the visual format: how the views of a format line up across its direction.
enum LayoutFormatOptions : unsigned {
    LayoutFormatAlignAllLeft = 1u << 1,
    LayoutFormatAlignAllRight = 1u << 2,
    LayoutFormatAlignAllTop = 1u << 3,
    LayoutFormatAlignAllBottom = 1u << 4,
    LayoutFormatAlignAllLeading = 1u << 5,
    LayoutFormatAlignAllTrailing = 1u << 6,
    LayoutFormatAlignAllCenterX = 1u << 9,
    LayoutFormatAlignAllCenterY = 1u << 10,
    LayoutFormatAlignAllLastBaseline = 1u << 11,
    LayoutFormatAlignmentMask = 0xFFFFu,
    LayoutFormatDirectionLeadingToTrailing = 0,
    LayoutFormatDirectionLeftToRight = 1u << 16,
    LayoutFormatDirectionRightToLeft = 2u << 16,
    LayoutFormatDirectionMask = 0x3u << 16,
};

class LayoutConstraint : public std::enable_shared_from_this<LayoutConstraint> {
public:
    using ViewMap = std::map<std::string, std::shared_ptr<View>>;
    using MetricMap = std::map<std::string, double>;

    static std::shared_ptr<LayoutConstraint> constraintWithItem(const std::shared_ptr<View>& view1,
        LayoutAttribute attribute1, LayoutRelation relation, const std::shared_ptr<View>& view2,
        LayoutAttribute attribute2, double multiplier, double constant);

    // The constraints of a visual-format string ("H:|-10-[a]-(>=5)-[b(==40)]|"). A string that
    // does not parse, or names a view or metric that is not given, logs the reason and gives no
    // constraints; VisualFormat::constraints answers the error itself.
    static std::vector<std::shared_ptr<LayoutConstraint>> constraintsWithVisualFormat(const std::string& format,
        unsigned options, const MetricMap& metrics, const ViewMap& views);

    static void activateConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
    static void deactivateConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);

    LayoutConstraint(const std::shared_ptr<View>& view1, LayoutAttribute attribute1, LayoutRelation relation,
        const std::shared_ptr<View>& view2, LayoutAttribute attribute2, double multiplier, double constant);
    ~LayoutConstraint();
    LayoutConstraint(const LayoutConstraint&) = delete;
    LayoutConstraint& operator=(const LayoutConstraint&) = delete;

    std::shared_ptr<View> firstItem() const { return m_firstItem.lock(); }
    LayoutAttribute firstAttribute() const { return m_firstAttribute; }
    LayoutRelation relation() const { return m_relation; }
    std::shared_ptr<View> secondItem() const { return m_secondItem.lock(); }
    // Made with a second item (which may be gone since).
    bool hasSecondItem() const { return m_hasSecondItem; }
    LayoutAttribute secondAttribute() const { return m_secondAttribute; }
    double multiplier() const { return m_multiplier; }

    double constant() const { return m_constant; }
    void setConstant(double constant);
    LayoutPriority priority() const { return m_priority; }
    void setPriority(LayoutPriority priority);
    const std::string& identifier() const { return m_identifier; }
    void setIdentifier(std::string identifier) { m_identifier = std::move(identifier); }

    // Whether the constraint is held by a view (added or activated).
    bool isActive() const { return !m_owner.expired(); }
    void setActive(bool active);
    // The view that holds it.
    std::shared_ptr<View> owner() const { return m_owner.lock(); }

    // "<label>.left == <label>.right + 10 @750", for logs.
    std::string description() const;

private:
    friend class LayoutEngine;
    friend class View;

    std::weak_ptr<View> m_firstItem;
    std::weak_ptr<View> m_secondItem;
    std::weak_ptr<View> m_owner;
    LayoutAttribute m_firstAttribute;
    LayoutAttribute m_secondAttribute;
    LayoutRelation m_relation;
    double m_multiplier;
    double m_constant;
    bool m_hasSecondItem;
    LayoutPriority m_priority = kLayoutPriorityRequired;
    std::string m_identifier;
    // The engine that has it in its solver, if any.
    std::weak_ptr<LayoutEngine> m_engine;
};

} // namespace ui
