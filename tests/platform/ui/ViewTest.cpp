/*
 * Checks the geometry, tree, hit-testing and layout behaviour of View by building small view trees
 * by hand and comparing frames, orders and pointers with worked-out values. The tests share no
 * fixture, and each makes its own views, with a Window at the top where window coordinates or a
 * layout pass matter. Plain numbers are compared exactly, while values that went through a
 * rotation or a point conversion get a small tolerance. The layout pass test also needs a
 * ManualRunLoop, because scheduled layout happens on a later turn of the loop.
 */
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace ui;

namespace {

// Compares each coordinate within 1e-9, since a chain of offsets and transforms can leave rounding
// errors that an exact comparison would reject.
void expectPointNear(gfx::Point actual, gfx::Point expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

class LayoutCountingView : public View {
public:
    using View::View;
    // Only counts the passes and does not call the base method, so the counter shows how often
    // layout reached this view and nothing else.
    void layoutSubviews() override { ++layouts; }
    int layouts = 0;
};

// Adds a subview while it is being made, as a web view does with its page's scroll view.
class ViewBuiltWithASubview : public View {
public:
    // The base class and then inner are initialised before this body runs, so inner exists when it
    // is added. No shared_ptr owns the object yet at that moment, which is what makes the
    // superview link worth testing.
    explicit ViewBuiltWithASubview(const gfx::Rect& frame) : View(frame) { addSubview(inner); }
    std::shared_ptr<View> inner = View::create({ 0, 10, 50, 50 });
};

} // namespace

TEST(ViewTest, FrameCentreAndBoundsStayConsistentUnderTransforms)
{
    auto view = View::create({ 10, 20, 100, 50 });
    EXPECT_EQ(view->center(), (gfx::Point { 60, 45 }));
    EXPECT_EQ(view->bounds(), (gfx::Rect { 0, 0, 100, 50 }));

    view->setTransform(gfx::AffineTransform::makeScale(2, 2));
    // Scaling keeps the centre (60, 45) and doubles the size to 200 by 100, so the origin becomes
    // 60 - 100 = -40 and 45 - 50 = -5. The bounds keep the unscaled size.
    EXPECT_EQ(view->frame(), (gfx::Rect { -40, -5, 200, 100 }));
    EXPECT_EQ(view->bounds().size, (gfx::Size { 100, 50 }));

    // Setting a transform replaces the earlier one. The quarter turn swaps the sides of the
    // original 100 by 50, giving 50 by 100 with no trace of the scale.
    view->setTransform(gfx::AffineTransform::makeRotation(std::numbers::pi / 2));
    gfx::Rect rotated = view->frame();
    EXPECT_NEAR(rotated.width(), 50, 1e-9);
    EXPECT_NEAR(rotated.height(), 100, 1e-9);
    EXPECT_NEAR(rotated.midX(), 60, 1e-9);

    view->setTransform(gfx::AffineTransform::identity());
    view->setCenter({ 0, 0 });
    EXPECT_EQ(view->frame(), (gfx::Rect { -50, -25, 100, 50 }));
}

TEST(ViewTest, ConvertsPointsThroughOffsetsBoundsOriginsAndTransforms)
{
    auto window = Window::create({ 0, 0, 375, 667 });
    auto outer = View::create({ 10, 20, 200, 200 });
    auto scrolled = View::create({ 5, 5, 100, 100 });
    scrolled->setBounds({ 0, 30, 100, 100 }); // scrolled down by 30
    auto inner = View::create({ 10, 40, 20, 20 });
    window->addSubview(outer);
    outer->addSubview(scrolled);
    scrolled->addSubview(inner);

    // The point goes up one level at a time: (10, 40) in scrolled, less its bounds origin (0, 30)
    // and plus its position (5, 5) makes (15, 15) in outer, and outer's (10, 20) makes (25, 35). A
    // null view stands for the window's coordinates.
    expectPointNear(inner->convertPointToView({ 0, 0 }, nullptr), { 25, 35 });
    expectPointNear(inner->convertPointFromView({ 25, 35 }, nullptr), { 0, 0 });
    expectPointNear(inner->convertPointToView({ 1, 2 }, outer.get()), { 16, 17 });
    expectPointNear(outer->convertPointToView({ 16, 17 }, inner.get()), { 1, 2 });
    EXPECT_EQ(inner->frameInWindow(), (gfx::Rect { 25, 35, 20, 20 }));

    outer->setTransform(gfx::AffineTransform::makeScale(2, 2)); // about its centre (110, 120)
    // The point is (15, 15) in outer, whose own centre is (100, 100). The offset of -85 each way
    // doubles to -170, so the result is (-60, -50).
    expectPointNear(inner->convertPointToView({ 0, 0 }, nullptr), { 110 + 2 * (15 - 100), 120 + 2 * (15 - 100) });
    gfx::Point there = inner->convertPointToView({ 3, 4 }, nullptr);
    expectPointNear(inner->convertPointFromView(there, nullptr), { 3, 4 });
}

TEST(ViewTest, SubviewsAddedWhileTheirSuperviewWasMadeConvertThroughIt)
{
    auto window = Window::create({ 0, 0, 375, 667 });
    auto outer = View::create({ 0, 44, 375, 600 });
    auto built = std::make_shared<ViewBuiltWithASubview>(gfx::Rect { 20, 0, 300, 300 });
    window->addSubview(outer);
    outer->addSubview(built);
    EXPECT_EQ(built->inner->superview(), built);
    // The origins add up through all the levels: x is 0 + 20 + 0 = 20 and y is 44 + 0 + 10 = 54.
    EXPECT_EQ(built->inner->frameInWindow(), (gfx::Rect { 20, 54, 50, 50 }));
    expectPointNear(built->inner->convertPointFromView({ 25, 60 }, nullptr), { 5, 6 });
}

TEST(ViewTest, SubviewOrderOperationsKeepEachViewOnce)
{
    auto parent = View::create();
    auto a = View::create(), b = View::create(), c = View::create(), d = View::create();
    parent->addSubview(a);
    parent->addSubview(b);
    parent->addSubview(c);
    // Spells the subviews from back to front, one letter each, so a view listed twice or lost
    // changes the string. It reads the parent anew at each call.
    auto order = [&] {
        std::string s;
        for (auto& v : parent->subviews())
            s += v == a ? 'a' : v == b ? 'b' : v == c ? 'c' : 'd';
        return s;
    };
    EXPECT_EQ(order(), "abc");
    parent->bringSubviewToFront(*a);
    EXPECT_EQ(order(), "bca");
    parent->sendSubviewToBack(*c);
    EXPECT_EQ(order(), "cba");
    parent->insertSubviewAtIndex(d, 1);
    EXPECT_EQ(order(), "cdba");
    // The view is already a subview, so it is taken out before the place is found: "cdba" without
    // a is "cdb", and a goes just below d to give "cadb".
    parent->insertSubviewBelowSubview(a, *d);
    EXPECT_EQ(order(), "cadb");
    parent->insertSubviewAboveSubview(c, *b);
    EXPECT_EQ(order(), "adbc");
    parent->addSubview(a); // re-adding moves to the front
    EXPECT_EQ(order(), "dbca");
    b->removeFromSuperview();
    EXPECT_EQ(order(), "dca");
    EXPECT_EQ(b->superview(), nullptr);

    auto other = View::create();
    other->addSubview(c); // moving to another parent takes it out of the first
    EXPECT_EQ(order(), "da");
    EXPECT_EQ(c->superview(), other);
    // c is now a subview of other, so adding other to c would close a cycle in the tree; the call
    // throws instead.
    EXPECT_THROW(c->addSubview(other), std::logic_error);
}

TEST(ViewTest, SubviewsKnowTheirWindowAndSuperviewWeakly)
{
    auto window = Window::create();
    auto parent = View::create();
    auto child = View::create();
    parent->addSubview(child);
    EXPECT_EQ(child->window(), nullptr);
    window->addSubview(parent);
    EXPECT_EQ(child->window(), window.get());
    parent->removeFromSuperview();
    EXPECT_EQ(child->window(), nullptr);

    std::weak_ptr<View> weakParent = parent;
    // After the removal this variable holds the last strong reference. The view goes away although
    // child is still alive, which proves that a subview does not own its superview.
    parent.reset();
    EXPECT_TRUE(weakParent.expired());
    EXPECT_EQ(child->superview(), nullptr);
}

TEST(ViewTest, HitTestingSkipsHiddenTransparentAndNonInteractiveViews)
{
    auto root = View::create({ 0, 0, 300, 300 });
    auto target = View::create({ 0, 0, 100, 100 });
    auto hidden = View::create({ 0, 0, 100, 100 });
    auto transparent = View::create({ 0, 0, 100, 100 });
    auto inert = View::create({ 0, 0, 100, 100 });
    auto inertChild = View::create({ 0, 0, 100, 100 });
    // The four siblings cover the same square and target is added first, so it lies at the back.
    // It can only be hit at (50, 50) if the three in front of it are passed over, along with the
    // child of inert.
    root->addSubview(target);
    root->addSubview(hidden);
    root->addSubview(transparent);
    root->addSubview(inert);
    inert->addSubview(inertChild);
    hidden->setHidden(true);
    transparent->setAlpha(0.005);
    inert->setUserInteractionEnabled(false);

    EXPECT_EQ(root->hitTest({ 50, 50 }), target);
    EXPECT_EQ(root->hitTest({ 150, 150 }), root);
    EXPECT_EQ(root->hitTest({ 350, 50 }), nullptr);

    // Subviews outside their parent's bounds take no touches there.
    auto outside = View::create({ 200, 200, 200, 200 });
    // In root's coordinates this view covers (200, 200) to (400, 400) and so contains the tested
    // point, but target ends at 100. The search never gets past target's bounds and answers root.
    target->addSubview(outside);
    EXPECT_EQ(root->hitTest({ 250, 250 }), root);
}

TEST(ViewTest, LayoutPassRunsOnTheNextTurnAndAfterSizeChangesOnly)
{
    // Declared first, so it is destroyed after the window and the view that schedule layout on it.
    fnd::testing::ManualRunLoop loop;
    auto window = Window::create();
    auto view = std::make_shared<LayoutCountingView>(gfx::Rect { 0, 0, 100, 100 });
    window->addSubview(view);
    loop.runUntilIdle();
    EXPECT_EQ(view->layouts, 1);

    // Moving the centre leaves the size alone, so no new pass is due.
    view->setCenter({ 10, 10 });
    loop.runUntilIdle();
    EXPECT_EQ(view->layouts, 1);

    // The new width and the explicit request both ask for layout, yet they merge into one pass:
    // the count stays 1 until layoutIfNeeded makes it 2, and the later turn of the loop finds
    // nothing left to do.
    view->setFrame({ 0, 0, 120, 100 });
    view->setNeedsLayout();
    EXPECT_EQ(view->layouts, 1);
    view->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 2);
    loop.runUntilIdle();
    EXPECT_EQ(view->layouts, 2);
}

TEST(ViewTest, AutoresizingSubviewsFollowTheirSuperviewsSize)
{
    auto parent = View::create({ 0, 0, 100, 100 });
    auto fill = View::create({ 10, 10, 80, 80 });
    fill->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    auto pinnedRight = View::create({ 70, 0, 20, 20 });
    pinnedRight->setAutoresizingMask(AutoresizingFlexibleLeftMargin);
    auto fixed = View::create({ 0, 0, 20, 20 });
    parent->addSubview(fill);
    parent->addSubview(pinnedRight);
    parent->addSubview(fixed);

    // The parent grows by 100 across and 50 down. The flexible sizes take that growth (80 to 180
    // and 80 to 130), the flexible left margin takes all 100 (70 to 170), and a view without a
    // mask stays put.
    parent->setFrame({ 0, 0, 200, 150 });
    EXPECT_EQ(fill->frame(), (gfx::Rect { 10, 10, 180, 130 }));
    EXPECT_EQ(pinnedRight->frame(), (gfx::Rect { 170, 0, 20, 20 }));
    EXPECT_EQ(fixed->frame(), (gfx::Rect { 0, 0, 20, 20 }));
}
