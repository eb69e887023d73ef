#include "platform/ui/LayoutEngine.h"

#include "platform/foundation/Log.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>

namespace ui {

namespace {

using Relation = LayoutSolver::Relation;
using Expression = LayoutSolver::Expression;

std::unordered_map<const View*, std::shared_ptr<LayoutEngine>>& engines()
{
    static std::unordered_map<const View*, std::shared_ptr<LayoutEngine>> map;
    return map;
}

std::shared_ptr<View> rootOf(const View& view)
{
    auto current = std::const_pointer_cast<View>(view.shared_from_this());
    while (auto parent = current->superview())
        current = parent;
    return current;
}

bool isHorizontalPosition(LayoutAttribute a)
{
    return a == LayoutAttribute::Left || a == LayoutAttribute::Right || a == LayoutAttribute::Leading
        || a == LayoutAttribute::Trailing || a == LayoutAttribute::CenterX;
}

bool isVerticalPosition(LayoutAttribute a)
{
    return a == LayoutAttribute::Top || a == LayoutAttribute::Bottom || a == LayoutAttribute::CenterY
        || a == LayoutAttribute::LastBaseline || a == LayoutAttribute::FirstBaseline;
}

bool isDimension(LayoutAttribute a) { return a == LayoutAttribute::Width || a == LayoutAttribute::Height; }

Relation solverRelation(LayoutRelation r)
{
    switch (r) {
    case LayoutRelation::LessThanOrEqual:
        return Relation::LessThanOrEqual;
    case LayoutRelation::GreaterThanOrEqual:
        return Relation::GreaterThanOrEqual;
    case LayoutRelation::Equal:
        break;
    }
    return Relation::Equal;
}

std::string variableName(const View& view, const char* what)
{
    std::string name = view.accessibilityIdentifier().empty() ? view.className() : view.accessibilityIdentifier();
    return name + "." + what;
}

} // namespace

std::shared_ptr<LayoutEngine> LayoutEngine::engineForView(const View& view)
{
    auto root = rootOf(view);
    auto& map = engines();
    auto it = map.find(root.get());
    if (it != map.end() && it->second->root() == root)
        return it->second;
    // Engines whose root has gone, or has joined another tree, are of no use any more.
    for (auto e = map.begin(); e != map.end();) {
        auto r = e->second->root();
        if (!r || r->superview())
            e = map.erase(e);
        else
            ++e;
    }
    auto engine = std::make_shared<LayoutEngine>(root);
    map[root.get()] = engine;
    return engine;
}

void LayoutEngine::updateLayout(View& view)
{
    if (view.weak_from_this().expired())
        return; // not held by a shared_ptr (being made or destroyed): no tree to solve
    engineForView(view)->update();
}

void LayoutEngine::intrinsicContentSizeDidChange(View& view)
{
    // Every engine that knows the view: one it has left (a reused cell waiting outside its list)
    // keeps the view's entry until it next solves, and takes the view back as it is. The tree stays
    // as it was: the next update changes that view's size constraints alone (a label whose text
    // changes a few times a second costs a few pivots, not a reading of the whole tree).
    queueChanged(view, &LayoutEngine::m_intrinsicChanged, &ViewEntry::intrinsicDirty);
}

void LayoutEngine::frameWillChange(View& view)
{
    ++s_frameChanges;
    // Only the engines that know the view: to the others its frame is no part of any constraint
    // (a view that comes to be one is read with the tree, as a constraint on it changes the tree).
    queueChanged(view, &LayoutEngine::m_framesChanged);
}

void LayoutEngine::queueChanged(const View& view, ChangedViews LayoutEngine::*queue, bool ViewEntry::*dirty)
{
    for (auto& [root, engine] : engines()) {
        auto entry = engine->m_views.find(&view);
        if (entry == engine->m_views.end())
            continue;
        if (dirty)
            entry->second.*dirty = true;
        auto& changed = (*engine).*queue;
        if (!(entry->second.*changed.queued)) {
            entry->second.*changed.queued = true;
            changed.views.push_back(&view);
        }
    }
}

void LayoutEngine::forgetChanged(ChangedViews& changed)
{
    for (const View* pointer : changed.views)
        if (auto it = m_views.find(pointer); it != m_views.end())
            it->second.*changed.queued = false;
    changed.views.clear();
}

bool LayoutEngine::takeChanged(ChangedViews& changed, const std::function<void(ViewEntry&, View&)>& update)
{
    const auto views = changed.views;
    forgetChanged(changed);
    for (const View* pointer : views) {
        auto it = m_views.find(pointer);
        if (it == m_views.end())
            continue;
        auto view = it->second.view.lock();
        if (!view || view.get() != pointer) {
            viewTreeDidChange();
            return false;
        }
        update(it->second, *view);
    }
    return true;
}

void LayoutEngine::updateChangedFrames()
{
    m_framesMoved = false;
    const bool taken = takeChanged(m_framesChanged, [this](ViewEntry& entry, View& view) {
        if (entry.translates || entry.isRoot)
            installFrameConstraints(entry, view);
        if (!entry.baselines[0].isNull())
            updateBaselines(entry, view);
    });
    // Constraints that gave way to frames count again where the frames now let them.
    if (taken && m_framesMoved && !m_brokenByFrames.empty())
        retryBrokenByFrames();
}

void LayoutEngine::updateChangedIntrinsics()
{
    takeChanged(m_intrinsicChanged, [this](ViewEntry& entry, View& view) {
        if (!entry.intrinsicDirty)
            return;
        if (!entry.translates)
            updateIntrinsic(entry, view);
        if (!entry.baselines[0].isNull())
            updateBaselines(entry, view);
    });
}

std::optional<double> LayoutEngine::compressedFittingHeight(View& root, double width, const View* excluded)
{
    if (root.weak_from_this().expired())
        return std::nullopt;
    // An engine of its own, linked to no constraint: the tree's engine and frames stay as they are.
    LayoutEngine engine(root.shared_from_this());
    engine.m_fitting = Fitting { width, excluded };
    engine.m_solver.setLogsConflicts(false);
    if (!engine.sync() || engine.m_installed.empty())
        return std::nullopt;
    engine.m_solver.updateVariables();
    return engine.m_views.at(&root).height.value();
}

LayoutEngine::LayoutEngine(const std::shared_ptr<View>& root) : m_root(root) { }

LayoutEngine::~LayoutEngine()
{
    if (m_fitting)
        return; // a measuring engine never linked the constraints
    for (auto& [pointer, installed] : m_installed) {
        // A constraint that another tree's engine has taken over (its root joined that tree) keeps
        // that engine: only a link to this one, expired by now, is dropped.
        if (auto constraint = installed.constraint.lock(); constraint && constraint->m_engine.expired())
            constraint->m_engine.reset();
    }
}

void LayoutEngine::update()
{
    // A frame-laid-out view may move when its superview's size changes (autoresizing): follow it
    // once more then.
    for (int round = 0; round < 2; ++round) {
        // A view queued, or one laid out by constraints that has been moved by hand since, may stand
        // off where the solution puts it.
        const bool queued = !m_framesChanged.views.empty() || !m_intrinsicChanged.views.empty();
        const bool read = m_syncedGeneration != s_treeGeneration || m_root.expired();
        if (m_syncedGeneration == s_treeGeneration && !m_framesChanged.views.empty())
            updateChangedFrames();
        if (m_syncedGeneration == s_treeGeneration && !m_intrinsicChanged.views.empty())
            updateChangedIntrinsics();
        if (m_syncedGeneration != s_treeGeneration || m_root.expired()) {
            forgetChanged(m_framesChanged); // a reading of the tree reads every frame
            forgetChanged(m_intrinsicChanged); // and asks every dirty view
            ++m_treeReads;
            if (!sync())
                return;
            m_syncedGeneration = s_treeGeneration;
        }
        // The same solution as the one applied last, with no view moved since: every view stands
        // where it puts it (a frame of a video or an animation lays nothing out again).
        const double scale = pixelScale();
        if (!queued && !read && m_solver.changeCount() == m_appliedChanges && scale == m_appliedScale
            && s_constrainedFrameChanges == m_appliedConstrainedChanges) {
            applyContentSizes([scale](double value) { return std::round(value * scale) / scale; });
            return;
        }
        m_solver.updateVariables();
        const uint64_t before = s_treeGeneration, framesBefore = s_frameChanges;
        apply();
        ++m_solutionsApplied;
        m_appliedChanges = m_solver.changeCount();
        m_appliedScale = scale;
        m_appliedConstrainedChanges = s_constrainedFrameChanges;
        if (s_treeGeneration == before && s_frameChanges == framesBefore)
            return; // no frame-laid-out view was moved
        bool moved = false;
        for (const ViewEntry* pointer : m_order) {
            const auto& entry = *pointer;
            auto view = entry.view.lock();
            if (view && entry.translates && !entry.isRoot) {
                gfx::Size size = view->bounds().size;
                gfx::Point c = view->center();
                gfx::Rect frame { c.x - size.width / 2, c.y - size.height / 2, size.width, size.height };
                moved = moved || frame != entry.frame;
            }
        }
        if (!moved)
            return;
    }
}

LayoutEngine::ViewEntry& LayoutEngine::entryFor(View& view)
{
    auto it = m_views.find(&view);
    if (it != m_views.end())
        return it->second;
    ViewEntry entry;
    entry.view = view.weak_from_this();
    entry.left = LayoutSolver::Variable(variableName(view, "left"));
    entry.top = LayoutSolver::Variable(variableName(view, "top"));
    entry.width = LayoutSolver::Variable(variableName(view, "width"));
    entry.height = LayoutSolver::Variable(variableName(view, "height"));
    entry.firstBaseline = LayoutSolver::Variable(variableName(view, "firstBaseline"));
    entry.lastBaseline = LayoutSolver::Variable(variableName(view, "lastBaseline"));
    entry.contentWidth = LayoutSolver::Variable(variableName(view, "contentWidth"));
    entry.contentHeight = LayoutSolver::Variable(variableName(view, "contentHeight"));
    return m_views.emplace(&view, std::move(entry)).first->second;
}

void LayoutEngine::removeFrameConstraints(ViewEntry& entry)
{
    for (const auto& c : entry.frameConstraints)
        m_solver.removeConstraint(c);
    entry.frameConstraints.clear();
}

void LayoutEngine::installFrameConstraints(ViewEntry& entry, View& view)
{
    gfx::Rect frame;
    if (entry.isRoot && m_fitting) {
        // The width is held; the height gives way to any constraint above the fitting level.
        entry.frame = { 0, 0, m_fitting->width, 0 };
        entry.frameConstraints = {
            LayoutSolver::Constraint(Expression(entry.left), Relation::Equal),
            LayoutSolver::Constraint(Expression(entry.top), Relation::Equal),
            LayoutSolver::Constraint(Expression(entry.width) - m_fitting->width, Relation::Equal),
            LayoutSolver::Constraint(Expression(entry.height), Relation::Equal, kLayoutPriorityFittingSizeLevel),
        };
        for (const auto& c : entry.frameConstraints)
            (void)m_solver.addConstraint(c);
        return;
    }
    if (entry.isRoot) {
        frame = { 0, 0, view.bounds().size.width, view.bounds().size.height };
    } else {
        gfx::Size size = view.bounds().size;
        gfx::Point c = view.center();
        frame = { c.x - size.width / 2, c.y - size.height / 2, size.width, size.height };
    }
    const auto allHeld = [&] {
        return std::all_of(entry.frameConstraints.begin(), entry.frameConstraints.end(), [&](const auto& c) { return m_solver.hasConstraint(c); });
    };
    if (!entry.frameConstraints.empty() && frame == entry.frame)
        return;
    m_framesMoved = true;
    if (!entry.frameConstraints.empty()) {
        if (allHeld()) {
            // Same shape, new numbers: change the constants in place.
            holdFrame(entry.frameConstraints[0], -frame.x());
            holdFrame(entry.frameConstraints[1], -frame.y());
            holdFrame(entry.frameConstraints[2], -frame.width());
            holdFrame(entry.frameConstraints[3], -frame.height());
            if (allHeld()) {
                entry.frame = frame;
                return;
            }
        }
        // One that a contradiction dropped (maybe only halfway through the change, the width new
        // and the height not yet) would ignore every later constant: the frame's constraints are
        // made afresh with the whole new frame.
        removeFrameConstraints(entry);
    }
    entry.frame = frame;
    Expression originX = 0, originY = 0;
    if (!entry.isRoot) {
        const auto& parent = m_views.at(entry.superview);
        originX = parent.left;
        originY = parent.top;
    }
    entry.frameConstraints = {
        LayoutSolver::Constraint(entry.left - originX - frame.x(), Relation::Equal),
        LayoutSolver::Constraint(entry.top - originY - frame.y(), Relation::Equal),
        LayoutSolver::Constraint(Expression(entry.width) - frame.width(), Relation::Equal),
        LayoutSolver::Constraint(Expression(entry.height) - frame.height(), Relation::Equal),
    };
    for (const auto& c : entry.frameConstraints) {
        std::vector<LayoutSolver::Constraint> broken;
        (void)m_solver.addConstraintBreaking(c, isInstalled(), broken);
        noteBroken(broken);
    }
}

LayoutSolver::Breakable LayoutEngine::isInstalled() const
{
    // Asked only about the few constraints of a contradiction.
    return [this](const LayoutSolver::Constraint& c) {
        return std::any_of(m_installed.begin(), m_installed.end(), [&](const auto& installed) { return installed.second.solverConstraint == c; });
    };
}

void LayoutEngine::holdFrame(const LayoutSolver::Constraint& frameConstraint, double constant)
{
    std::vector<LayoutSolver::Constraint> broken;
    (void)m_solver.setConstantBreaking(frameConstraint, constant, isInstalled(), broken);
    noteBroken(broken);
}

void LayoutEngine::noteBroken(const std::vector<LayoutSolver::Constraint>& broken)
{
    for (const auto& solverConstraint : broken) {
        for (const auto& [pointer, installed] : m_installed) {
            if (installed.solverConstraint != solverConstraint)
                continue;
            if (auto c = installed.constraint.lock(); c && !m_fitting)
                fnd::logMessage("Will attempt to recover by breaking constraint " + c->description());
            if (std::find(m_brokenByFrames.begin(), m_brokenByFrames.end(), pointer) == m_brokenByFrames.end())
                m_brokenByFrames.push_back(pointer);
        }
    }
}

void LayoutEngine::retryBrokenByFrames()
{
    std::vector<const LayoutConstraint*> still;
    for (const LayoutConstraint* pointer : m_brokenByFrames) {
        auto it = m_installed.find(pointer);
        if (it == m_installed.end() || m_solver.hasConstraint(it->second.solverConstraint))
            continue;
        auto c = it->second.constraint.lock();
        if (c && !reinstall(*c))
            still.push_back(pointer);
    }
    m_brokenByFrames = std::move(still);
}

void LayoutEngine::removeIntrinsic(ViewEntry& entry)
{
    for (auto& c : entry.intrinsic) {
        if (!c.isNull())
            m_solver.removeConstraint(c);
        c = {};
    }
}

void LayoutEngine::updateIntrinsic(ViewEntry& entry, View& view)
{
    entry.intrinsicDirty = false;
    gfx::Size size = view.intrinsicContentSize();
    for (int axis = 0; axis < 2; ++axis) {
        double value = axis == 0 ? size.width : size.height;
        auto ax = axis == 0 ? LayoutConstraintAxis::Horizontal : LayoutConstraintAxis::Vertical;
        const auto& variable = axis == 0 ? entry.width : entry.height;
        double priorities[2] = { view.contentCompressionResistancePriorityForAxis(ax), view.contentHuggingPriorityForAxis(ax) };
        Relation relations[2] = { Relation::GreaterThanOrEqual, Relation::LessThanOrEqual };
        for (int k = 0; k < 2; ++k) {
            auto& slot = entry.intrinsic[axis * 2 + k];
            if (value < 0) {
                if (!slot.isNull())
                    m_solver.removeConstraint(slot);
                slot = {};
                continue;
            }
            if (!slot.isNull() && slot.strength() == priorities[k] && m_solver.hasConstraint(slot)) {
                m_solver.setConstant(slot, -value);
                continue;
            }
            if (!slot.isNull())
                m_solver.removeConstraint(slot);
            slot = LayoutSolver::Constraint(Expression(variable) - value, relations[k], priorities[k]);
            (void)m_solver.addConstraint(slot);
        }
    }
}

void LayoutEngine::updateBaselines(ViewEntry& entry, const View& view)
{
    const double offsets[2] = { view.firstBaselineOffsetFromTop(), view.lastBaselineOffsetFromBottom() };
    if (entry.baselines[0].isNull()) {
        entry.baselines[0] = LayoutSolver::Constraint(entry.firstBaseline - entry.top - offsets[0], Relation::Equal);
        entry.baselines[1] = LayoutSolver::Constraint(entry.lastBaseline - entry.top - entry.height + offsets[1], Relation::Equal);
        for (const auto& c : entry.baselines)
            (void)m_solver.addConstraint(c);
    } else {
        if (offsets[0] != entry.baselineOffsets[0])
            m_solver.setConstant(entry.baselines[0], -offsets[0]);
        if (offsets[1] != entry.baselineOffsets[1])
            m_solver.setConstant(entry.baselines[1], offsets[1]);
    }
    entry.baselineOffsets[0] = offsets[0];
    entry.baselineOffsets[1] = offsets[1];
}

void LayoutEngine::removeBaselines(ViewEntry& entry)
{
    for (auto& c : entry.baselines) {
        if (!c.isNull())
            m_solver.removeConstraint(c);
        c = {};
    }
}

void LayoutEngine::removeEntry(ViewEntry& entry)
{
    removeFrameConstraints(entry);
    removeIntrinsic(entry);
    removeBaselines(entry);
}

Expression LayoutEngine::attributeExpression(const ViewEntry& e, LayoutAttribute attribute, bool content) const
{
    // The content's origin is the frame's: the content offset moves what is drawn, not the layout.
    switch (attribute) {
    case LayoutAttribute::Left:
    case LayoutAttribute::Leading:
        return e.left;
    case LayoutAttribute::Right:
    case LayoutAttribute::Trailing:
        return e.left + (content ? e.contentWidth : e.width);
    case LayoutAttribute::Top:
        return e.top;
    case LayoutAttribute::Bottom:
        return e.top + (content ? e.contentHeight : e.height);
    case LayoutAttribute::FirstBaseline:
        return e.firstBaseline;
    case LayoutAttribute::LastBaseline:
        return e.lastBaseline;
    case LayoutAttribute::Width:
        return e.width;
    case LayoutAttribute::Height:
        return e.height;
    case LayoutAttribute::CenterX:
        return e.left + Expression(e.width) * 0.5;
    case LayoutAttribute::CenterY:
        return e.top + Expression(e.height) * 0.5;
    case LayoutAttribute::NotAnAttribute:
        break;
    }
    return 0;
}

std::optional<LayoutEngine::Made> LayoutEngine::makeSolverConstraint(LayoutConstraint& constraint)
{
    auto first = constraint.firstItem();
    auto second = constraint.secondItem();
    LayoutAttribute a1 = constraint.firstAttribute();
    LayoutAttribute a2 = constraint.secondAttribute();
    bool valid = a1 != LayoutAttribute::NotAnAttribute;
    if (second)
        valid = valid
            && ((isDimension(a1) && isDimension(a2)) || (isHorizontalPosition(a1) && isHorizontalPosition(a2))
                || (isVerticalPosition(a1) && isVerticalPosition(a2)));
    if (!valid) {
        fnd::logMessage("Invalid pairing of layout attributes, constraint ignored: " + constraint.description());
        return std::nullopt;
    }

    Made made;
    const auto& e1 = m_views.at(first.get());
    Expression lhs;
    Expression rhs = constraint.constant();
    if (!isDimension(a1)) {
        // Positions count in the closest common ancestor's space. The offsets cancel out unless a
        // multiplier scales one side, or there is no second item (then: the superview's space).
        std::unordered_set<const View*> ancestors;
        for (auto v = first; v; v = v->superview())
            ancestors.insert(v.get());
        std::shared_ptr<View> container;
        if (second) {
            for (auto v = second; v && !container; v = v->superview()) {
                if (ancestors.count(v.get()))
                    container = v;
            }
        } else {
            container = first->superview() ? first->superview() : first;
        }
        // A scroll view with a view inside it: its edges are its content's.
        const bool contentEdges = second && first != second && dynamic_cast<const ScrollView*>(container.get());
        const auto inContent = [&](const std::shared_ptr<View>& item, LayoutAttribute attribute) {
            if (!contentEdges || item != container)
                return false;
            if (attribute == LayoutAttribute::Right || attribute == LayoutAttribute::Trailing) {
                made.contentOf = item.get();
                made.contentHorizontal = true;
            } else if (attribute == LayoutAttribute::Bottom) {
                made.contentOf = item.get();
                made.contentHorizontal = false;
            }
            return true;
        };
        lhs = attributeExpression(e1, a1, inContent(first, a1));
        const auto& c = m_views.at(container.get());
        Expression offset = isHorizontalPosition(a1) ? c.left : c.top;
        if (!second) {
            lhs = lhs - offset;
        } else {
            const auto& e2 = m_views.at(second.get());
            Expression other = attributeExpression(e2, a2, inContent(second, a2));
            if (constraint.multiplier() != 1) {
                lhs = lhs - offset;
                rhs = rhs + (other - offset) * constraint.multiplier();
            } else {
                rhs = rhs + other;
            }
        }
    } else {
        lhs = attributeExpression(e1, a1);
        if (second)
            rhs = rhs + attributeExpression(m_views.at(second.get()), a2) * constraint.multiplier();
    }
    made.constraint = LayoutSolver::Constraint::make(lhs, solverRelation(constraint.relation()), rhs, constraint.priority());
    return made;
}

bool LayoutEngine::sync()
{
    auto root = m_root.lock();
    if (!root)
        return false;

    // The tree, parents before children, with each view's place in that order and the end of its
    // subtree there: a view contains another when the other's place falls within its subtree.
    constexpr size_t kNoParent = SIZE_MAX;
    std::vector<View*> order;
    std::vector<size_t> parentPlace;
    std::unordered_map<const View*, size_t> placeOf;
    std::vector<std::pair<View*, size_t>> stack { { root.get(), kNoParent } };
    while (!stack.empty()) {
        auto [v, parent] = stack.back();
        stack.pop_back();
        if (m_fitting && v == m_fitting->excluded)
            continue;
        placeOf[v] = order.size();
        order.push_back(v);
        parentPlace.push_back(parent);
        const auto& subviews = v->subviews();
        for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
            stack.emplace_back(it->get(), order.size() - 1);
    }
    std::vector<size_t> subtreeEnd(order.size());
    for (size_t i = order.size(); i-- > 0;) {
        subtreeEnd[i] = std::max(subtreeEnd[i], i + 1);
        if (parentPlace[i] != kNoParent)
            subtreeEnd[parentPlace[i]] = std::max(subtreeEnd[parentPlace[i]], subtreeEnd[i]);
    }
    const auto holds = [&](size_t holder, const std::shared_ptr<View>& item) {
        auto it = item ? placeOf.find(item.get()) : placeOf.end();
        return it != placeOf.end() && it->second >= holder && it->second < subtreeEnd[holder];
    };

    // The constraints in force: held by a view of the tree that contains their items. A view moved
    // to another superview leaves its old superview's constraints on it behind, as UIKit removes them.
    std::vector<std::shared_ptr<LayoutConstraint>> active;
    for (size_t place = 0; place < order.size(); ++place) {
        for (const auto& c : order[place]->constraints()) {
            if (holds(place, c->firstItem()) && (!c->hasSecondItem() || holds(place, c->secondItem())))
                active.push_back(c);
        }
    }

    // The views they need: their items and the items' ancestors.
    for (auto& [pointer, entry] : m_views)
        entry.seen = false;
    auto need = [&](const std::shared_ptr<View>& view) {
        for (auto v = view; v; v = v == root ? nullptr : v->superview()) {
            auto& entry = entryFor(*v);
            if (entry.seen)
                break;
            entry.seen = true;
        }
    };
    for (const auto& c : active) {
        need(c->firstItem());
        if (auto second = c->secondItem())
            need(second);
    }

    // Constraints that went (or whose object was replaced at the same address) leave first.
    for (auto& [pointer, installed] : m_installed)
        installed.seen = false;
    for (const auto& c : active) {
        auto it = m_installed.find(c.get());
        if (it != m_installed.end() && it->second.constraint.lock() == c)
            it->second.seen = true;
    }
    for (auto it = m_installed.begin(); it != m_installed.end();) {
        if (it->second.seen) {
            ++it;
            continue;
        }
        m_solver.removeConstraint(it->second.solverConstraint);
        if (auto c = it->second.constraint.lock(); c && c->m_engine.lock().get() == this)
            c->m_engine.reset();
        it = m_installed.erase(it);
    }

    // Views that left.
    for (auto it = m_views.begin(); it != m_views.end();) {
        if (it->second.seen) {
            ++it;
            continue;
        }
        removeEntry(it->second);
        it = m_views.erase(it);
    }

    // Each view's own constraints: its frame (root, frame-laid-out views) or its intrinsic size.
    m_order.clear();
    m_framesMoved = false;
    for (View* v : order) {
        auto it = m_views.find(v);
        if (it == m_views.end())
            continue;
        auto& entry = it->second;
        m_order.push_back(&entry);
        auto parent = v->superview();
        bool isRoot = v == root.get();
        bool translates = isRoot || v->translatesAutoresizingMaskIntoConstraints();
        const View* superview = isRoot ? nullptr : parent.get();
        if (isRoot != entry.isRoot || translates != entry.translates || superview != entry.superview) {
            removeFrameConstraints(entry);
            removeIntrinsic(entry);
            entry.isRoot = isRoot;
            entry.translates = translates;
            entry.superview = superview;
            entry.intrinsicDirty = true;
        }
        entry.parent = superview ? &m_views.at(superview) : nullptr;
        if (translates)
            installFrameConstraints(entry, *v);
        else if (entry.intrinsicDirty)
            updateIntrinsic(entry, *v);
        if (m_fitting && !translates) {
            // Pressed short, a view that nothing holds up would shrink below nothing.
            for (const auto& size : { entry.width, entry.height })
                (void)m_solver.addConstraint(LayoutSolver::Constraint(Expression(size), Relation::GreaterThanOrEqual));
        }
    }

    // The baselines that constraints name, at the offsets their views report now.
    const auto isBaseline = [](LayoutAttribute a) { return a == LayoutAttribute::FirstBaseline || a == LayoutAttribute::LastBaseline; };
    std::unordered_set<View*> baselineViews;
    for (const auto& c : active) {
        if (isBaseline(c->firstAttribute()))
            baselineViews.insert(c->firstItem().get());
        if (isBaseline(c->secondAttribute()))
            if (auto second = c->secondItem())
                baselineViews.insert(second.get());
    }
    for (View* v : order) {
        if (baselineViews.count(v))
            updateBaselines(m_views.at(v), *v);
    }

    // Constraints that came.
    for (const auto& c : active) {
        if (m_installed.count(c.get())) {
            // Laid out meanwhile by the engine of a part of the tree that was detached for a while:
            // changes reach this engine again, and the constant is the one the constraint has now.
            if (!m_fitting && c->m_engine.lock().get() != this) {
                c->m_engine = weak_from_this();
                constantDidChange(*c);
            }
            continue;
        }
        auto made = makeSolverConstraint(*c);
        if (!made)
            continue;
        if (m_solver.addConstraint(made->constraint) == LayoutSolver::AddResult::Unsatisfiable && !m_fitting)
            fnd::logMessage("Will attempt to recover by breaking constraint " + c->description());
        m_installed.emplace(c.get(), Installed { c, made->constraint, true, made->contentOf, made->contentHorizontal });
        if (!m_fitting)
            c->m_engine = weak_from_this();
    }
    // Constraints that gave way to frames count again where the frames now let them.
    if (m_framesMoved && !m_brokenByFrames.empty())
        retryBrokenByFrames();
    findContentSizedViews();
    return true;
}

double LayoutEngine::pixelScale()
{
    const double scale = Screen::mainScreen().scale();
    return scale > 0 ? scale : 1;
}

void LayoutEngine::apply()
{
    const double scale = pixelScale();
    auto pixel = [scale](double value) { return std::round(value * scale) / scale; };
    for (const ViewEntry* pointer : m_order) {
        const auto& entry = *pointer;
        if (entry.translates || entry.isRoot)
            continue;
        auto view = entry.view.lock();
        if (!view)
            continue;
        const auto& parent = *entry.parent;
        double left = pixel(entry.left.value()), top = pixel(entry.top.value());
        double right = pixel(entry.left.value() + entry.width.value());
        double bottom = pixel(entry.top.value() + entry.height.value());
        double x = left - pixel(parent.left.value()), y = top - pixel(parent.top.value());
        gfx::Size size { right - left, bottom - top };
        gfx::Rect bounds = view->bounds();
        if (bounds.size != size)
            view->setBounds({ bounds.origin, size });
        gfx::Point center { x + size.width / 2, y + size.height / 2 };
        if (view->center() != center)
            view->setCenter(center);
    }
    applyContentSizes(pixel);
}

void LayoutEngine::findContentSizedViews()
{
    m_contentSized.clear();
    for (const auto& [pointer, installed] : m_installed) {
        if (!installed.contentOf)
            continue;
        auto& axes = m_contentSized[installed.contentOf];
        (installed.contentHorizontal ? axes.first : axes.second) = true;
    }
}

void LayoutEngine::applyContentSizes(const std::function<double(double)>& pixel)
{
    for (const auto& [pointer, axes] : m_contentSized) {
        auto it = m_views.find(pointer);
        if (it == m_views.end())
            continue;
        auto view = it->second.view.lock();
        auto* scrollView = dynamic_cast<ScrollView*>(view.get());
        if (!scrollView)
            continue;
        gfx::Size size = scrollView->contentSize();
        if (axes.first)
            size.width = std::max(0.0, pixel(it->second.contentWidth.value()));
        if (axes.second)
            size.height = std::max(0.0, pixel(it->second.contentHeight.value()));
        if (size != scrollView->contentSize())
            scrollView->setContentSize(size);
    }
}

std::optional<gfx::Rect> LayoutEngine::frameInRootOf(const View& view) const
{
    auto it = m_views.find(&view);
    if (it == m_views.end())
        return std::nullopt;
    const auto& e = it->second;
    return gfx::Rect { e.left.value(), e.top.value(), e.width.value(), e.height.value() };
}

void LayoutEngine::constantDidChange(LayoutConstraint& constraint)
{
    auto it = m_installed.find(&constraint);
    if (it == m_installed.end())
        return;
    if (!m_solver.hasConstraint(it->second.solverConstraint))
        return;
    if (!m_solver.setConstant(it->second.solverConstraint, -constraint.constant()))
        fnd::logMessage("Will attempt to recover by breaking constraint " + constraint.description());
}

void LayoutEngine::priorityDidChange(LayoutConstraint& constraint)
{
    (void)reinstall(constraint);
}

bool LayoutEngine::reinstall(LayoutConstraint& constraint)
{
    auto it = m_installed.find(&constraint);
    if (it == m_installed.end())
        return false;
    m_solver.removeConstraint(it->second.solverConstraint);
    auto made = makeSolverConstraint(constraint);
    if (!made) {
        m_installed.erase(it);
        constraint.m_engine.reset();
        findContentSizedViews();
        return false;
    }
    it->second.solverConstraint = made->constraint;
    it->second.contentOf = made->contentOf;
    it->second.contentHorizontal = made->contentHorizontal;
    findContentSizedViews();
    if (m_solver.addConstraint(made->constraint) != LayoutSolver::AddResult::Unsatisfiable)
        return true;
    if (!m_fitting)
        fnd::logMessage("Will attempt to recover by breaking constraint " + constraint.description());
    return false;
}

} // namespace ui
