// The Auto Layout engine of one view tree: it turns the constraints held by the tree's views into
// a LayoutSolver system and the solution into frames.
//
// A constraint is in force while the view holding it is one of its items or an ancestor of both, as
// UIKit requires: a view moved to another superview leaves its old superview's constraints on it
// behind. Each view that a constraint mentions, and each of its ancestors, gets four variables (left,
// top, width, height in the coordinates of the tree's root). The root keeps its own bounds; a view
// that translates its autoresizing mask into constraints keeps its frame (required constraints
// built from it, which win a contradiction: the tree's constraints in it give way, logged as UIKit
// does, and are tried again whenever frames move); any other view is placed by its constraints
// plus its intrinsic content size (content hugging: size <= intrinsic, 250 unless set; compression
// resistance: size >= intrinsic, 750 unless set). View::layoutIfNeeded() asks the engine to update: it installs and removes
// constraints that came or went (and views that joined or left), follows frames set by hand and
// intrinsic sizes that were invalidated, solves, and sets the frames of the constraint-laid-out
// views, with edges rounded to the screen's pixels, as UIKit does. Constant changes reach the
// solver at once and re-solve incrementally. A view whose baseline a constraint names gets two more
// variables, held at the offsets that View::firstBaselineOffsetFromTop() and
// lastBaselineOffsetFromBottom() report (asked again whenever the tree or an intrinsic size changes, so
// a new text or font moves them); baseline constraints stay linear. While no tree changes
// (viewTreeDidChange), an update reads back only the solution.
//
// A scroll view's edges (left, right, top, bottom, leading, trailing), in a constraint with a view
// inside it, are the edges of its content: right = left + content width, bottom = top + content
// height, two more variables of the scroll view; its width, height and centres stay its frame's. A
// scroll view whose far content edge (right or bottom) such a constraint names has its content size
// set on that axis from the solution, so content pinned on all four sides sizes the scrollable area.
//
// An engine belongs to the root of a tree and is found through any of its views; when the root
// joins another tree, the new root's engine takes over.
#pragma once

#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/LayoutSolver.h"

#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace ui {

class View;

class LayoutEngine : public std::enable_shared_from_this<LayoutEngine> {
public:
    // The engine of the tree that `view` belongs to, made when first asked.
    static std::shared_ptr<LayoutEngine> engineForView(const View& view);
    // Solves the tree of `view` and sets the frames of its constraint-laid-out views.
    static void updateLayout(View& view);
    // The view's intrinsic content size or its hugging or compression priorities changed.
    static void intrinsicContentSizeDidChange(View& view);
    // The height that the constraints of the tree under `root` give it at `width` when it is as
    // short as they let it be (the compressed fitting size): the root's width is held, its height
    // only pulled towards 0 at the fitting-size priority, and no frame is moved. `excluded` (a view
    // of the tree) and the views under it are left out. Nothing when no constraint is in force.
    static std::optional<double> compressedFittingHeight(View& root, double width, const View* excluded = nullptr);
    // Something the engines mirror has changed in some view tree: a view joined or left a tree, a
    // view gained or lost a constraint, or a frame-laid-out view (or a root) moved or changed size.
    // Until then an update skips re-reading the tree: a changed constant alone costs the solver's
    // few pivots and the frames it moved.
    static void viewTreeDidChange() { ++s_treeGeneration; }
    // A frame-laid-out view (or a root) is about to move or change size, in the tree it is in: the
    // next update changes that view's frame constraints alone (a view following a scroll on every
    // frame costs a few pivots, not a reading of the whole tree).
    static void frameWillChange(View& view);
    // A view laid out by constraints is about to be moved or sized by other code than layout: the
    // next update writes the solution into the frames again.
    static void constrainedFrameWillChange() { ++s_constrainedFrameChanges; }

    explicit LayoutEngine(const std::shared_ptr<View>& root);
    ~LayoutEngine();
    LayoutEngine(const LayoutEngine&) = delete;
    LayoutEngine& operator=(const LayoutEngine&) = delete;

    std::shared_ptr<View> root() const { return m_root.lock(); }
    void update();

    // The solution for a view of the tree, in the root's coordinates (after update()).
    std::optional<gfx::Rect> frameInRootOf(const View& view) const;
    size_t installedConstraintCount() const { return m_installed.size(); }
    // How many times an update has read the whole tree (the costly part of one).
    size_t treeReadCount() const { return m_treeReads; }
    // How many times an update has written the solution into the views' frames.
    size_t solutionsApplied() const { return m_solutionsApplied; }
    LayoutSolver& solver() { return m_solver; }

    // From LayoutConstraint: an installed constraint's constant or priority changed.
    void constantDidChange(LayoutConstraint& constraint);
    void priorityDidChange(LayoutConstraint& constraint);

private:
    struct ViewEntry {
        std::weak_ptr<View> view;
        LayoutSolver::Variable left, top, width, height;
        const View* superview = nullptr;
        const ViewEntry* parent = nullptr; // the superview's entry (the map's nodes stay put)
        bool translates = false;
        bool isRoot = false;
        // The frame (or the root's size) that the frame constraints hold.
        gfx::Rect frame;
        std::vector<LayoutSolver::Constraint> frameConstraints;
        // Intrinsic size: [width >=, width <=, height >=, height <=].
        LayoutSolver::Constraint intrinsic[4];
        // The baselines, once a constraint names one: first = top + offset, last = bottom - offset,
        // with the offsets the view reported at the last sync.
        LayoutSolver::Variable firstBaseline, lastBaseline;
        // A scroll view's content size, once a constraint with a view inside it names a content edge.
        LayoutSolver::Variable contentWidth, contentHeight;
        LayoutSolver::Constraint baselines[2];
        double baselineOffsets[2] = { 0, 0 };
        bool intrinsicDirty = true;
        bool intrinsicQueued = false; // in m_intrinsicChanged
        bool frameQueued = false; // in m_framesChanged
        bool seen = false;
    };
    struct Installed {
        std::weak_ptr<LayoutConstraint> constraint;
        LayoutSolver::Constraint solverConstraint;
        bool seen = false;
        // The scroll view whose far content edge the constraint names, and on which axis.
        const View* contentOf = nullptr;
        bool contentHorizontal = false;
    };
    // A solver constraint, and the scroll view content edge it names (if any).
    struct Made {
        LayoutSolver::Constraint constraint;
        const View* contentOf = nullptr;
        bool contentHorizontal = false;
    };

    bool sync();
    void apply();
    // The pixels a point that frames are rounded to.
    static double pixelScale();
    ViewEntry& entryFor(View& view);
    void installFrameConstraints(ViewEntry& entry, View& view);
    void removeFrameConstraints(ViewEntry& entry);
    // Frames win a contradiction: the tree's constraints in it give way (logged) and are tried again
    // whenever frames move (retryBrokenByFrames).
    void holdFrame(const LayoutSolver::Constraint& frameConstraint, double constant);
    LayoutSolver::Breakable isInstalled() const;
    void noteBroken(const std::vector<LayoutSolver::Constraint>& broken);
    void retryBrokenByFrames();
    // Makes the constraint's solver form afresh and adds it; false when it is left out.
    bool reinstall(LayoutConstraint& constraint);
    void updateIntrinsic(ViewEntry& entry, View& view);
    // Known views changed since the last update, each once (the mark on its entry says it is in).
    struct ChangedViews {
        bool ViewEntry::*queued;
        std::vector<const View*> views;
    };
    // In every engine that knows the view: the view queued in that engine's `queue`, its entry's
    // `dirty` mark set (when one is named).
    static void queueChanged(const View& view, ChangedViews LayoutEngine::*queue, bool ViewEntry::*dirty = nullptr);
    void forgetChanged(ChangedViews& changed);
    // Empties the queue, calling `update` with the entry of each view still known; false when one
    // has gone (or another view was made at its address): the tree is then to be read again.
    bool takeChanged(ChangedViews& changed, const std::function<void(ViewEntry&, View&)>& update);
    // The size constraints (and baselines) of the views whose intrinsic size changed since the last
    // update, while the tree stayed as it was.
    void updateChangedIntrinsics();
    // The frame constraints of the frame-laid-out views (and roots) that moved since the last
    // update, while the tree stayed as it was.
    void updateChangedFrames();
    void removeIntrinsic(ViewEntry& entry);
    void updateBaselines(ViewEntry& entry, const View& view);
    void removeBaselines(ViewEntry& entry);
    void removeEntry(ViewEntry& entry);
    std::optional<Made> makeSolverConstraint(LayoutConstraint& constraint);
    // `content`: the view is a scroll view and the other item lies inside it (its edges are then the
    // content's).
    LayoutSolver::Expression attributeExpression(const ViewEntry& entry, LayoutAttribute attribute, bool content = false) const;
    void findContentSizedViews();
    void applyContentSizes(const std::function<double(double)>& pixel);

    static inline uint64_t s_treeGeneration = 1;
    static inline uint64_t s_frameChanges = 0; // frameWillChange calls so far
    static inline uint64_t s_constrainedFrameChanges = 0; // constrainedFrameWillChange calls so far

    // Set while the engine measures a fitting size: the root's width, and the subtree left out.
    struct Fitting {
        double width = 0;
        const View* excluded = nullptr;
    };
    std::optional<Fitting> m_fitting;

    std::weak_ptr<View> m_root;
    uint64_t m_syncedGeneration = 0; // s_treeGeneration when sync() last read the tree
    size_t m_treeReads = 0;
    size_t m_solutionsApplied = 0;
    uint64_t m_appliedChanges = UINT64_MAX; // the solver's change count when its solution was last applied
    double m_appliedScale = 0; // and the pixels a point it was rounded to
    uint64_t m_appliedConstrainedChanges = 0; // and s_constrainedFrameChanges after it was
    LayoutSolver m_solver;
    std::unordered_map<const View*, ViewEntry> m_views;
    std::unordered_map<const LayoutConstraint*, Installed> m_installed;
    std::vector<const ViewEntry*> m_order; // entries in tree order at the last sync
    ChangedViews m_framesChanged { &ViewEntry::frameQueued, {} }; // frame-laid-out views and roots that moved
    ChangedViews m_intrinsicChanged { &ViewEntry::intrinsicQueued, {} }; // views whose intrinsic size changed
    bool m_framesMoved = false; // a frame constraint was made or changed in this sync
    std::vector<const LayoutConstraint*> m_brokenByFrames; // installed, given way to frames
    // The scroll views whose content size constraints give, with the axes (horizontal, vertical).
    std::unordered_map<const View*, std::pair<bool, bool>> m_contentSized;
};

} // namespace ui
