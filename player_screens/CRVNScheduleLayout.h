// The one way the programme panel and the schedule rows write their constraints: an attribute of
// one view tied to an attribute of another (or to nothing, for a fixed size), at a priority.
#pragma once

#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <memory>

inline std::shared_ptr<ui::LayoutConstraint> scheduleConstraint(const std::shared_ptr<ui::View>& view, ui::LayoutAttribute attribute,
    const std::shared_ptr<ui::View>& other, ui::LayoutAttribute otherAttribute, double constant = 0,
    ui::LayoutPriority priority = ui::kLayoutPriorityRequired)
{
    auto constraint = ui::LayoutConstraint::constraintWithItem(view, attribute, ui::LayoutRelation::Equal, other,
        other ? otherAttribute : ui::LayoutAttribute::NotAnAttribute, 1, constant);
    constraint->setPriority(priority);
    return constraint;
}

// A fixed width or height.
inline std::shared_ptr<ui::LayoutConstraint> scheduleSize(const std::shared_ptr<ui::View>& view, ui::LayoutAttribute attribute,
    double size, ui::LayoutPriority priority = ui::kLayoutPriorityRequired)
{
    return scheduleConstraint(view, attribute, nullptr, ui::LayoutAttribute::NotAnAttribute, size, priority);
}

// Where a programme panel stands while the rows under it scroll: with the rows' offset `y`, the
// body's height `h` as laid out on load, the body's current frame height and the height by which
// the rows start above the body's bottom edge (`overlap`):
// - the body's texts fade as 1 - y / (bodyFrameHeight - overlap), kept within [0, 1]; a body no
//   taller than the overlap has nothing to fade: shown while the rows are not scrolled up, hidden
//   once they are;
// - the shadow's top, in the rows' content: y + h - overlap while pulled down (y < 0), y once the
//   body is gone (y > h - overlap), h - overlap in between;
// - the clipping frame's height: h - y, within [0, h].
struct SchedulePanelCollapse {
    double contentAlpha;
    double shadowTop;
    double containerHeight;
};

inline SchedulePanelCollapse schedulePanelCollapse(double y, double h, double bodyFrameHeight, double overlap)
{
    SchedulePanelCollapse collapse {};
    const double fadeSpan = bodyFrameHeight - overlap;
    collapse.contentAlpha = fadeSpan > 0 ? std::clamp(1 - y / fadeSpan, 0.0, 1.0) : (y <= 0 ? 1.0 : 0.0);
    if (y < 0)
        collapse.shadowTop = y + h - overlap;
    else if (y <= h - overlap)
        collapse.shadowTop = h - overlap;
    else
        collapse.shadowTop = y;
    collapse.containerHeight = std::min(h, std::max(h - y, 0.0));
    return collapse;
}
