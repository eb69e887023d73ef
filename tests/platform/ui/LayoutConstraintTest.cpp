#include "platform/foundation/Log.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutEngine.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using ui::LayoutAttribute;
using ui::LayoutConstraint;
using ui::LayoutRelation;
using A = LayoutAttribute;
constexpr auto EQ = LayoutRelation::Equal;
constexpr auto GE = LayoutRelation::GreaterThanOrEqual;
constexpr auto LE = LayoutRelation::LessThanOrEqual;

// A view with a natural size, as a label has from its text.
class SizedView : public ui::View {
public:
    explicit SizedView(gfx::Size size) : m_size(size) {}
    gfx::Size intrinsicContentSize() const override { return m_size; }
    void setSize(gfx::Size size)
    {
        m_size = size;
        invalidateIntrinsicContentSize();
    }

private:
    gfx::Size m_size;
};

class LayoutConstraintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::Screen::mainScreen().reset();
        fnd::setLogSink([this](std::string_view line) { log.emplace_back(line); });
    }
    void TearDown() override { fnd::setLogSink({}); }

    std::shared_ptr<ui::View> makeRoot(double width, double height)
    {
        return ui::View::create({ 0, 0, width, height });
    }
    template<typename T = ui::View, typename... Args>
    std::shared_ptr<T> addChild(const std::shared_ptr<ui::View>& parent, Args&&... args)
    {
        auto child = std::make_shared<T>(std::forward<Args>(args)...);
        child->setTranslatesAutoresizingMaskIntoConstraints(false);
        parent->addSubview(child);
        return child;
    }
    static std::shared_ptr<LayoutConstraint> make(const std::shared_ptr<ui::View>& a, A aa, LayoutRelation r,
        const std::shared_ptr<ui::View>& b, A ba, double multiplier = 1, double constant = 0, float priority = 1000)
    {
        auto c = LayoutConstraint::constraintWithItem(a, aa, r, b, ba, multiplier, constant);
        c->setPriority(priority);
        return c;
    }

    fnd::testing::ManualRunLoop loop;
    std::vector<std::string> log;
};

TEST_F(LayoutConstraintTest, LaysOutAPhonePlayerPageWithPinsRatiosAndPriorities)
{
    auto content = makeRoot(375, 667);
    auto player = addChild(content);
    auto header = addChild(content);
    auto body = addChild(content);
    // player: top, full width, 16:9 of the content's width
    content->addConstraint(make(player, A::Top, EQ, content, A::Top));
    content->addConstraint(make(player, A::Left, EQ, content, A::Left));
    content->addConstraint(make(player, A::Right, EQ, content, A::Right));
    auto playerHeight = make(player, A::Height, EQ, content, A::Width, 0.5625);
    content->addConstraint(playerHeight);
    // header: below the player at 750 (a 250 wish to sit at the very top loses), 70 high
    content->addConstraint(make(header, A::Top, EQ, player, A::Bottom, 1, 0, 750));
    content->addConstraint(make(header, A::Top, EQ, content, A::Top, 1, 0, 250));
    content->addConstraint(make(header, A::Height, EQ, nullptr, A::NotAnAttribute, 0, 70));
    content->addConstraint(make(header, A::Width, EQ, content, A::Width));
    content->addConstraint(make(header, A::CenterX, EQ, content, A::CenterX));
    // body: 18 above the header's bottom, down to the bottom, 15 inset on each side
    content->addConstraint(make(body, A::Top, EQ, header, A::Bottom, 1, -18));
    content->addConstraint(make(body, A::Bottom, EQ, content, A::Bottom));
    content->addConstraint(make(body, A::Leading, EQ, content, A::Leading, 1, 15));
    content->addConstraint(make(body, A::Trailing, EQ, content, A::Trailing, 1, -15));
    content->layoutIfNeeded();

    EXPECT_EQ(player->frame(), (gfx::Rect { 0, 0, 375, 211 })) << "210.9375 rounds to the half point";
    EXPECT_EQ(header->frame(), (gfx::Rect { 0, 211, 375, 70 }));
    EXPECT_EQ(body->frame(), (gfx::Rect { 15, 263, 345, 404 }));

    // Landscape: the height rule gives way to a bottom pin; the rest follows.
    content->removeConstraint(playerHeight);
    content->addConstraint(make(player, A::Bottom, EQ, content, A::Bottom));
    content->layoutIfNeeded();
    EXPECT_EQ(player->frame(), (gfx::Rect { 0, 0, 375, 667 }));
    EXPECT_EQ(header->frame().y(), 667);
    EXPECT_TRUE(log.empty());
}

TEST_F(LayoutConstraintTest, ChangingAConstantOrDeactivatingReSolvesOnTheNextLayout)
{
    auto page = makeRoot(375, 667);
    auto bar = addChild(page);
    auto top = make(bar, A::Top, EQ, page, A::Top, 1, -65);
    LayoutConstraint::activateConstraints({ top, make(bar, A::Height, EQ, nullptr, A::NotAnAttribute, 0, 65),
        make(bar, A::Left, EQ, page, A::Left), make(bar, A::Width, EQ, page, A::Width) });
    EXPECT_TRUE(top->isActive());
    EXPECT_EQ(top->owner(), page);
    page->layoutIfNeeded();
    EXPECT_EQ(bar->frame(), (gfx::Rect { 0, -65, 375, 65 }));

    top->setConstant(-20.25);
    EXPECT_EQ(bar->frame().y(), -65) << "frames move at the next layout";
    page->layoutIfNeeded();
    EXPECT_EQ(bar->frame().y(), -20.5) << "edges land on whole pixels (scale 2)";

    // A second, weaker top takes over when the first is deactivated, and gives way again.
    auto fallback = make(bar, A::Top, EQ, page, A::Top, 1, 100, 500);
    fallback->setActive(true);
    page->layoutIfNeeded();
    EXPECT_EQ(bar->frame().y(), -20.5);
    top->setActive(false);
    EXPECT_FALSE(top->isActive());
    page->layoutIfNeeded();
    EXPECT_EQ(bar->frame().y(), 100);
    fallback->setPriority(200);
    top->setActive(true);
    page->layoutIfNeeded();
    EXPECT_EQ(bar->frame().y(), -20.5);
}

// A page laid out on its own while it is out of the screen's tree (as a transition moves it) and
// then put back: the screen's layout follows the constant it had meanwhile and every later change.
TEST_F(LayoutConstraintTest, AConstantFollowsItsPageOutOfTheTreeAndBack)
{
    auto screen = makeRoot(1024, 768);
    auto page = addChild(screen);
    LayoutConstraint::activateConstraints({ make(page, A::Left, EQ, screen, A::Left), make(page, A::Top, EQ, screen, A::Top),
        make(page, A::Width, EQ, screen, A::Width), make(page, A::Height, EQ, screen, A::Height) });
    auto menu = addChild(page);
    auto right = make(menu, A::Right, EQ, page, A::Left);
    LayoutConstraint::activateConstraints({ right, make(menu, A::Top, EQ, page, A::Top), make(menu, A::Width, EQ, nullptr, A::NotAnAttribute, 0, 348),
        make(menu, A::Height, EQ, page, A::Height) });
    screen->layoutIfNeeded();
    EXPECT_EQ(menu->frame().x(), -348);

    page->removeFromSuperview();
    page->layoutIfNeeded();
    right->setConstant(100);
    page->layoutIfNeeded();
    EXPECT_EQ(menu->frame().x(), -248);
    screen->addSubview(page);
    screen->layoutIfNeeded();
    EXPECT_EQ(menu->frame().x(), -248);

    right->setConstant(348);
    screen->layoutIfNeeded();
    EXPECT_EQ(menu->frame().x(), 0);
    EXPECT_TRUE(log.empty());
}

// A screen's view is laid out on its own, then joins the window's tree: the window's engine takes
// its constraints over, and a later change of a constant still moves the views.
TEST_F(LayoutConstraintTest, ConstantsStillCountAfterTheRootJoinsAnotherTree)
{
    auto window = makeRoot(1024, 768);
    window->layoutIfNeeded();
    auto page = makeRoot(1024, 768);
    auto panel = addChild(page);
    auto right = make(panel, A::Right, EQ, page, A::Left);
    LayoutConstraint::activateConstraints({ right, make(panel, A::Width, EQ, page, A::Width, 0.25), make(panel, A::Top, EQ, page, A::Top),
        make(panel, A::Bottom, EQ, page, A::Bottom) });
    page->layoutIfNeeded();
    EXPECT_EQ(panel->frame(), (gfx::Rect { -256, 0, 256, 768 }));

    window->addSubview(page);
    window->layoutIfNeeded();
    // Another tree laid out meanwhile retires the page's own engine.
    makeRoot(10, 10)->layoutIfNeeded();
    right->setConstant(256);
    window->layoutIfNeeded();
    EXPECT_EQ(panel->frame(), (gfx::Rect { 0, 0, 256, 768 }));
}

// A reused cell waits outside its list, is given new words there and goes back in before the list
// is laid out again: the list's engine takes the words' new size, not the one it knew.
TEST_F(LayoutConstraintTest, ANaturalSizeChangedOutOfTheTreeCountsWhenTheViewComesBack)
{
    auto list = makeRoot(320, 200);
    auto cell = addChild(list);
    LayoutConstraint::activateConstraints({ make(cell, A::Left, EQ, list, A::Left), make(cell, A::Top, EQ, list, A::Top),
        make(cell, A::Width, EQ, list, A::Width), make(cell, A::Height, EQ, nullptr, A::NotAnAttribute, 0, 44) });
    auto words = addChild<SizedView>(cell, gfx::Size { 40, 12 });
    LayoutConstraint::activateConstraints({ make(words, A::Left, EQ, cell, A::Left, 1, 8), make(words, A::Top, EQ, cell, A::Top) });
    list->layoutIfNeeded();
    EXPECT_EQ(words->frame(), (gfx::Rect { 8, 0, 40, 12 }));

    const struct {
        const char* name;
        bool laidOutOutside;
    } cases[] = { { "given words while out", false }, { "laid out on its own while out", true } };
    double width = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cell->removeFromSuperview();
        width += 30;
        words->setSize({ width, 12 });
        if (c.laidOutOutside)
            cell->layoutIfNeeded();
        list->addSubview(cell);
        list->layoutIfNeeded();
        EXPECT_EQ(words->frame(), (gfx::Rect { 8, 0, width, 12 }));
    }
    EXPECT_TRUE(log.empty());
}

// A screen resized against its constraints keeps its size: the constraint of the contradiction
// added last gives way (logged), and counts again once a later size lets it.
TEST_F(LayoutConstraintTest, AResizedScreenKeepsItsSizeAndTheConstraintThatGaveWayCountsAgainWhereItFits)
{
    auto screen = makeRoot(500, 375);
    auto bar = addChild(screen);
    auto badge = addChild(screen);
    LayoutConstraint::activateConstraints({ make(bar, A::Left, EQ, screen, A::Left), make(bar, A::Right, EQ, screen, A::Right),
        make(bar, A::Top, EQ, screen, A::Top), make(bar, A::Height, EQ, nullptr, A::NotAnAttribute, 0, 10),
        make(badge, A::Left, EQ, screen, A::Left), make(badge, A::Right, LE, screen, A::Right),
        make(badge, A::Top, EQ, bar, A::Bottom), make(badge, A::Height, EQ, nullptr, A::NotAnAttribute, 0, 20) });
    screen->layoutIfNeeded();
    auto fixed = make(badge, A::Width, EQ, nullptr, A::NotAnAttribute, 0, 450);
    fixed->setActive(true);
    screen->layoutIfNeeded();
    EXPECT_EQ(badge->frame(), (gfx::Rect { 0, 10, 450, 20 }));
    EXPECT_TRUE(log.empty());

    screen->setFrame({ 0, 0, 375, 667 });
    screen->layoutIfNeeded();
    EXPECT_EQ(bar->frame(), (gfx::Rect { 0, 0, 375, 10 }));
    EXPECT_LE(badge->frame().maxX(), 375);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "Will attempt to recover by breaking constraint " + fixed->description());

    screen->setFrame({ 0, 0, 667, 375 });
    screen->layoutIfNeeded();
    EXPECT_EQ(bar->frame(), (gfx::Rect { 0, 0, 667, 10 }));
    EXPECT_EQ(badge->frame(), (gfx::Rect { 0, 10, 450, 20 }));
}

TEST_F(LayoutConstraintTest, AViewMovedElsewhereLeavesItsOldSuperviewsConstraintsBehind)
{
    auto screen = makeRoot(400, 300);
    auto first = addChild(screen);
    auto second = addChild(screen);
    LayoutConstraint::activateConstraints({ make(first, A::Left, EQ, screen, A::Left), make(first, A::Top, EQ, screen, A::Top),
        make(first, A::Width, EQ, nullptr, A::NotAnAttribute, 0, 200), make(first, A::Height, EQ, screen, A::Height),
        make(second, A::Left, EQ, first, A::Right), make(second, A::Top, EQ, screen, A::Top),
        make(second, A::Right, EQ, screen, A::Right), make(second, A::Height, EQ, screen, A::Height) });
    auto chip = addChild(first);
    chip->addConstraints({ make(chip, A::Width, EQ, nullptr, A::NotAnAttribute, 0, 50), make(chip, A::Height, EQ, nullptr, A::NotAnAttribute, 0, 50) });
    first->addConstraints({ make(chip, A::Left, EQ, first, A::Left, 1, 10), make(chip, A::Top, EQ, first, A::Top, 1, 10) });
    screen->layoutIfNeeded();
    EXPECT_EQ(chip->frame(), (gfx::Rect { 10, 10, 50, 50 }));

    // Its new superview pins it to the far corner; the first one's pins no longer hold it.
    second->addSubview(chip);
    second->addConstraints({ make(chip, A::Right, EQ, second, A::Right, 1, -10), make(chip, A::Bottom, EQ, second, A::Bottom, 1, -10) });
    screen->layoutIfNeeded();
    EXPECT_EQ(chip->frame(), (gfx::Rect { 140, 240, 50, 50 }));
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(LayoutConstraintTest, IntrinsicSizesHugAndResistByPriority)
{
    auto row = makeRoot(200, 40);
    auto title = addChild<SizedView>(row, gfx::Size { 120, 20 });
    auto badge = addChild<SizedView>(row, gfx::Size { 100, 16 });
    title->setContentHuggingPriority(260, ui::LayoutConstraintAxis::Horizontal);
    // [title]-10-[badge]-(>=0)-| with the badge's right edge wanted at the row's right at 750.
    row->addConstraint(make(title, A::Left, EQ, row, A::Left));
    row->addConstraint(make(badge, A::Left, EQ, title, A::Right, 1, 10));
    row->addConstraint(make(row, A::Right, GE, badge, A::Right));
    row->addConstraint(make(title, A::Top, EQ, row, A::Top));
    row->addConstraint(make(badge, A::CenterY, EQ, title, A::CenterY));
    row->layoutIfNeeded();
    // 230 points of content in 200: the badge (compression 750) and title (750) tie; the title
    // gives way once its resistance is lowered.
    title->setContentCompressionResistancePriority(749, ui::LayoutConstraintAxis::Horizontal);
    row->layoutIfNeeded();
    EXPECT_EQ(title->frame(), (gfx::Rect { 0, 0, 90, 20 }));
    EXPECT_EQ(badge->frame(), (gfx::Rect { 100, 2, 100, 16 }));

    // Shorter texts: both hug their content.
    title->setSize({ 50, 20 });
    badge->setSize({ 30, 10 });
    row->layoutIfNeeded();
    EXPECT_EQ(title->frame(), (gfx::Rect { 0, 0, 50, 20 }));
    EXPECT_EQ(badge->frame(), (gfx::Rect { 60, 5, 30, 10 }));

    // A 750 pin to the right edge beats the badge's 250 hugging (the title hugs harder, at 260).
    row->addConstraint(make(badge, A::Right, EQ, row, A::Right, 1, 0, 750));
    row->layoutIfNeeded();
    EXPECT_EQ(badge->frame(), (gfx::Rect { 60, 5, 140, 10 }));
    badge->setContentHuggingPriority(751, ui::LayoutConstraintAxis::Horizontal);
    row->layoutIfNeeded();
    EXPECT_EQ(badge->frame(), (gfx::Rect { 170, 5, 30, 10 }));
    EXPECT_EQ(title->frame(), (gfx::Rect { 0, 0, 160, 20 })) << "now the title stretches";
}

TEST_F(LayoutConstraintTest, PositionsWithMultipliersCountInTheCommonAncestorsSpace)
{
    auto root = makeRoot(1024, 768);
    auto container = addChild(root);
    auto dot = addChild(container);
    auto table = addChild(root);
    root->addConstraint(make(table, A::Width, EQ, root, A::Width, 0.366));
    root->addConstraint(make(table, A::Right, EQ, root, A::Right));
    root->addConstraint(make(table, A::Top, EQ, root, A::Top));
    root->addConstraint(make(table, A::Bottom, EQ, root, A::Bottom));
    root->addConstraint(make(container, A::Left, EQ, root, A::Left));
    root->addConstraint(make(container, A::Right, EQ, table, A::Left));
    root->addConstraint(make(container, A::Top, EQ, root, A::Top, 1, 100));
    root->addConstraint(make(container, A::Height, EQ, root, A::Height, 0.47526));
    container->addConstraint(make(dot, A::CenterX, EQ, container, A::CenterX, 1.5));
    container->addConstraint(make(dot, A::CenterY, EQ, container, A::CenterY));
    container->addConstraint(make(dot, A::Width, EQ, nullptr, A::NotAnAttribute, 0, 20));
    container->addConstraint(make(dot, A::Height, EQ, dot, A::Width));
    root->layoutIfNeeded();

    EXPECT_EQ(table->frame(), (gfx::Rect { 649, 0, 375, 768 })) << "374.784 wide, edges on pixels";
    EXPECT_EQ(container->frame(), (gfx::Rect { 0, 100, 649, 365 }));
    // Three quarters across the container, in the container's own space.
    EXPECT_EQ(dot->frame(), (gfx::Rect { 477, 172.5, 20, 20 }));
}

TEST_F(LayoutConstraintTest, FrameLaidOutViewsAnchorConstraintsAndFollowTheirFrames)
{
    auto root = makeRoot(375, 667);
    auto panel = ui::View::create({ 10, 50, 300, 200 }); // keeps its frame
    root->addSubview(panel);
    auto button = addChild(panel);
    panel->addConstraint(make(button, A::Right, EQ, panel, A::Right, 1, -8));
    panel->addConstraint(make(button, A::Bottom, EQ, panel, A::Bottom, 1, -8));
    panel->addConstraint(make(button, A::Width, EQ, nullptr, A::NotAnAttribute, 0, 44));
    panel->addConstraint(make(button, A::Height, EQ, nullptr, A::NotAnAttribute, 0, 44));
    root->layoutIfNeeded();
    EXPECT_EQ(panel->frame(), (gfx::Rect { 10, 50, 300, 200 }));
    EXPECT_EQ(button->frame(), (gfx::Rect { 248, 148, 44, 44 }));

    panel->setFrame({ 0, 0, 200, 100 });
    root->layoutIfNeeded();
    EXPECT_EQ(button->frame(), (gfx::Rect { 148, 48, 44, 44 }));

    // A view that leaves the tree takes its constraints' effect with it; coming back restores it.
    button->removeFromSuperview();
    root->layoutIfNeeded();
    EXPECT_EQ(ui::LayoutEngine::engineForView(*root)->installedConstraintCount(), 0u);
    panel->addSubview(button);
    root->layoutIfNeeded();
    EXPECT_EQ(ui::LayoutEngine::engineForView(*root)->installedConstraintCount(), 4u);
}

TEST_F(LayoutConstraintTest, AFrameLaidOutViewThatMovesChangesItsOwnConstraintsAndTheTreeIsNotReadAgain)
{
    // A table sets its rows' frames on every step of a scroll, a hero follows the scroll: a frame
    // set where the view stands changes nothing, and one that moves changes that view's frame
    // constraints alone. The row's top and height do not come back exactly from its stored centre,
    // as a table's summed row heights often do not.
    auto root = makeRoot(375, 667);
    const gfx::Rect rowFrame { 0, 209.0925, 375, 209.0625 };
    auto row = ui::View::create(rowFrame);
    root->addSubview(row);
    auto label = addChild(row);
    row->addConstraint(make(label, A::Left, EQ, row, A::Left, 1, 8));
    row->addConstraint(make(label, A::Top, EQ, row, A::Top, 1, 8));
    row->addConstraint(make(label, A::Right, EQ, row, A::Right, 1, -8));
    row->addConstraint(make(label, A::Height, EQ, nullptr, A::NotAnAttribute, 0, 20));
    root->layoutIfNeeded();
    auto engine = ui::LayoutEngine::engineForView(*root);
    const size_t reads = engine->treeReadCount();
    const auto labelInRoot = [&] { return label->convertRectToView(label->bounds(), root.get()); };

    const std::vector<std::pair<std::string, std::function<void()>>> settings {
        { "the same frame", [&] { row->setFrame(rowFrame); } },
        { "the frame it reads", [&] { row->setFrame(row->frame()); } },
        { "the same centre", [&] { row->setCenter(row->center()); } },
        { "the same bounds", [&] { row->setBounds(row->bounds()); } },
        { "the root's own frame", [&] { root->setFrame(root->frame()); } },
        { "moved", [&] { row->setFrame({ 0, 300, 375, 100 }); } },
        { "moved by its centre", [&] { row->setCenter({ 187.5, 400 }); } },
        { "narrowed", [&] { row->setFrame({ 20, 400, 200, 100 }); } },
        { "the root resized", [&] { root->setFrame({ 0, 0, 320, 568 }); } },
    };
    for (const auto& [name, setting] : settings) {
        setting();
        root->layoutIfNeeded();
        EXPECT_EQ(engine->treeReadCount(), reads) << name;
        const gfx::Rect frame = row->frame();
        EXPECT_EQ(labelInRoot(), (gfx::Rect { frame.x() + 8, frame.y() + 8, frame.width() - 16, 20 })) << name;
    }

    // A view joining the tree is read with it.
    row->addSubview(ui::View::create({ 0, 0, 10, 10 }));
    root->layoutIfNeeded();
    EXPECT_EQ(engine->treeReadCount(), reads + 1);
}

TEST_F(LayoutConstraintTest, ALayoutPassWithNothingChangedWritesNoFramesYetEachChangeIsLaidOut)
{
    // Every frame of a video or an animation lays the window out with nothing changed: the views
    // stay where the solution put them, which is not written into them again. A constrained view
    // moved by hand goes back, a changed constant moves it, and a new pixel scale rounds it anew.
    const double scale = ui::Screen::mainScreen().scale();
    ui::Screen::mainScreen().setScale(2);
    auto root = makeRoot(375, 667);
    auto box = addChild(root);
    auto left = make(box, A::Left, EQ, root, A::Left, 1, 10.3);
    root->addConstraint(left);
    root->addConstraint(make(box, A::Top, EQ, root, A::Top, 1, 20));
    root->addConstraint(make(box, A::Width, EQ, nullptr, A::NotAnAttribute, 0, 100));
    root->addConstraint(make(box, A::Height, EQ, nullptr, A::NotAnAttribute, 0, 50));
    root->layoutIfNeeded();
    auto engine = ui::LayoutEngine::engineForView(*root);
    const size_t applied = engine->solutionsApplied();
    EXPECT_EQ(box->frame(), (gfx::Rect { 10.5, 20, 100, 50 }));
    for (int frame = 0; frame < 3; ++frame) {
        box->setNeedsDisplay();
        root->layoutIfNeeded();
    }
    EXPECT_EQ(engine->solutionsApplied(), applied);
    EXPECT_EQ(box->frame(), (gfx::Rect { 10.5, 20, 100, 50 }));

    box->setFrame({ 0, 0, 30, 30 });
    root->layoutIfNeeded();
    EXPECT_EQ(box->frame(), (gfx::Rect { 10.5, 20, 100, 50 }));
    left->setConstant(15);
    root->layoutIfNeeded();
    EXPECT_EQ(box->frame(), (gfx::Rect { 15, 20, 100, 50 }));
    left->setConstant(10.3);
    ui::Screen::mainScreen().setScale(4);
    root->layoutIfNeeded();
    EXPECT_EQ(box->frame(), (gfx::Rect { 10.25, 20, 100, 50 }));
    ui::Screen::mainScreen().setScale(scale);
}

TEST_F(LayoutConstraintTest, ContentPinnedToAScrollViewsEdgesSizesTheScrollableArea)
{
    auto root = makeRoot(375, 667);
    auto scroll = addChild<ui::ScrollView>(root);
    auto footer = addChild(root);
    root->addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|[scroll]|", 0, {}, { { "scroll", scroll } }));
    root->addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|[footer]|", 0, {}, { { "footer", footer } }));
    root->addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:|-100-[scroll][footer(==67)]|", 0, {},
        { { "scroll", scroll }, { "footer", footer } }));
    // Outside the scroll view, its bottom is its frame's.
    auto badge = addChild(root);
    root->addConstraint(make(badge, A::Bottom, EQ, scroll, A::Bottom, 1, -10));
    root->addConstraint(make(badge, A::Left, EQ, root, A::Left));
    root->addConstraint(make(badge, A::Width, EQ, nullptr, A::NotAnAttribute, 0, 20));
    root->addConstraint(make(badge, A::Height, EQ, nullptr, A::NotAnAttribute, 0, 20));

    // The content: pinned on all four sides, as wide as the scroll view's frame, three rows tall.
    auto content = addChild(scroll);
    scroll->addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|[content]|", 0, {}, { { "content", content } }));
    scroll->addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:|[content]|", 0, {}, { { "content", content } }));
    scroll->addConstraint(make(content, A::Width, EQ, scroll, A::Width));
    std::vector<std::shared_ptr<ui::View>> rows;
    std::vector<std::shared_ptr<LayoutConstraint>> heights;
    for (int i = 0; i < 3; ++i) {
        rows.push_back(addChild(content));
        heights.push_back(make(rows.back(), A::Height, EQ, nullptr, A::NotAnAttribute, 0, 300));
        content->addConstraint(heights.back());
        content->addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|[row]|", 0, {}, { { "row", rows.back() } }));
        if (i == 0)
            content->addConstraint(make(rows[0], A::Top, EQ, content, A::Top));
        else
            content->addConstraint(make(rows[i], A::Top, EQ, rows[i - 1], A::Bottom));
    }
    content->addConstraint(make(rows.back(), A::Bottom, EQ, content, A::Bottom));
    // A view inside, centred on the scroll view: the centre is the frame's.
    auto marker = addChild(scroll);
    scroll->addConstraint(make(marker, A::CenterX, EQ, scroll, A::CenterX));
    scroll->addConstraint(make(marker, A::CenterY, EQ, scroll, A::CenterY));
    scroll->addConstraint(make(marker, A::Width, EQ, nullptr, A::NotAnAttribute, 0, 20));
    scroll->addConstraint(make(marker, A::Height, EQ, nullptr, A::NotAnAttribute, 0, 20));
    root->layoutIfNeeded();

    EXPECT_EQ(scroll->frame(), (gfx::Rect { 0, 100, 375, 500 }));
    EXPECT_EQ(content->frame(), (gfx::Rect { 0, 0, 375, 900 })) << "not squeezed into the visible 500";
    EXPECT_EQ(rows[2]->frame(), (gfx::Rect { 0, 600, 375, 300 }));
    EXPECT_EQ(scroll->contentSize(), (gfx::Size { 375, 900 }));
    EXPECT_EQ(scroll->maximumContentOffset().y, 400);
    EXPECT_EQ(badge->frame(), (gfx::Rect { 0, 570, 20, 20 }));
    EXPECT_EQ(marker->frame(), (gfx::Rect { 177.5, 240, 20, 20 }));
    EXPECT_TRUE(log.empty()) << log.front();

    // Scrolled, the layout stays; the content size follows the rows.
    scroll->setContentOffset({ 0, 300 });
    heights[1]->setConstant(100);
    root->layoutIfNeeded();
    EXPECT_EQ(content->frame(), (gfx::Rect { 0, 0, 375, 700 }));
    EXPECT_EQ(scroll->contentSize(), (gfx::Size { 375, 700 }));
    EXPECT_EQ(scroll->contentOffset(), (gfx::Point { 0, 300 }));

    // Content shorter than the scroll view is as short as it is.
    for (const auto& height : heights)
        height->setConstant(50);
    root->layoutIfNeeded();
    EXPECT_EQ(scroll->contentSize(), (gfx::Size { 375, 150 }));
}

TEST_F(LayoutConstraintTest, AScrollViewKeepsTheContentSizeSetByCodeWhenNoConstraintReachesItsFarEdges)
{
    auto root = makeRoot(375, 667);
    auto scroll = addChild<ui::ScrollView>(root);
    root->addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|[scroll]|", 0, {}, { { "scroll", scroll } }));
    root->addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:|[scroll]|", 0, {}, { { "scroll", scroll } }));
    scroll->setContentSize({ 375, 2000 });
    auto content = addChild(scroll);
    scroll->addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|-10-[content]", 0, {}, { { "content", content } }));
    scroll->addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:|-20-[content]", 0, {}, { { "content", content } }));
    scroll->addConstraint(make(content, A::Width, EQ, nullptr, A::NotAnAttribute, 0, 100));
    scroll->addConstraint(make(content, A::Height, EQ, nullptr, A::NotAnAttribute, 0, 100));
    root->layoutIfNeeded();
    EXPECT_EQ(content->frame(), (gfx::Rect { 10, 20, 100, 100 }));
    EXPECT_EQ(scroll->contentSize(), (gfx::Size { 375, 2000 }));

    // Pinned at the bottom only: the height follows, the width stays.
    scroll->addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:[content]-30-|", 0, {}, { { "content", content } }));
    root->layoutIfNeeded();
    EXPECT_EQ(scroll->contentSize(), (gfx::Size { 375, 150 }));
}

TEST_F(LayoutConstraintTest, ContradictionsAreLoggedAndTheLaterConstraintBroken)
{
    auto root = makeRoot(375, 667);
    auto box = addChild(root);
    root->addConstraint(make(box, A::Left, EQ, root, A::Left));
    root->addConstraint(make(box, A::Top, EQ, root, A::Top));
    root->addConstraint(make(box, A::Width, EQ, nullptr, A::NotAnAttribute, 0, 100));
    root->addConstraint(make(box, A::Height, EQ, nullptr, A::NotAnAttribute, 0, 50));
    auto clash = make(box, A::Width, EQ, root, A::Width);
    clash->setIdentifier("clash");
    root->addConstraint(clash);
    // Mixed attributes (a position against a size) are refused, not solved.
    root->addConstraint(make(box, A::CenterX, EQ, root, A::Width, 0.5));
    root->layoutIfNeeded();
    EXPECT_EQ(box->frame(), (gfx::Rect { 0, 0, 100, 50 }));
    ASSERT_EQ(log.size(), 3u);
    EXPECT_NE(log[0].find("Unable to simultaneously satisfy constraints"), std::string::npos);
    EXPECT_NE(log[1].find("Will attempt to recover by breaking constraint View:"), std::string::npos) << log[1];
    EXPECT_NE(log[1].find(".width == View:"), std::string::npos) << log[1];
    EXPECT_NE(log[2].find("Invalid pairing of layout attributes"), std::string::npos);

    // Pushing a required constant into a contradiction breaks that constraint, nothing else.
    auto tall = make(box, A::Bottom, LE, root, A::Bottom);
    root->addConstraint(tall);
    root->layoutIfNeeded();
    tall->setConstant(-700);
    root->layoutIfNeeded();
    EXPECT_EQ(box->frame(), (gfx::Rect { 0, 0, 100, 50 }));
    EXPECT_GE(log.size(), 5u);
}

} // namespace

// Where a label's text is drawn: its text block centred in the label's height.
struct DrawnBaselines {
    double first, last;
};
DrawnBaselines drawnBaselines(const ui::Label& label)
{
    gfx::TextLayoutOptions options;
    options.width = label.bounds().width();
    options.numberOfLines = label.numberOfLines();
    options.defaultAttributes = label.defaultAttributes();
    gfx::TextLayout layout(label.attributedText(), options);
    double top = label.frame().minY() + (label.bounds().height() - layout.size().height) / 2;
    return { top + layout.lines().front().baseline, top + layout.lines().back().baseline };
}

TEST_F(LayoutConstraintTest, ALabelsBaselinesComeFromItsFontAndItsLines)
{
    const gfx::Font font = gfx::Font::systemFontOfSize(20);
    auto label = ui::Label::create();
    label->setFont(font);
    EXPECT_EQ(label->firstBaselineOffsetFromTop(), 0) << "no text: the edges";
    EXPECT_EQ(label->lastBaselineOffsetFromBottom(), 0);

    label->setText("Harbour Lights");
    const double height = label->intrinsicContentSize().height;
    const double first = label->firstBaselineOffsetFromTop(), last = label->lastBaselineOffsetFromBottom();
    // The text is as tall as the font's ascent and descent; the label rounds it up to whole points
    // and centres it.
    EXPECT_NEAR(first, font.ascender() + (height - (font.ascender() - font.descender())) / 2, 0.01);
    EXPECT_NEAR(last, -font.descender() + (height - (font.ascender() - font.descender())) / 2, 0.01);
    EXPECT_NEAR(first + last, height, 1e-9) << "one line: both baselines are the same";

    // Three lines: the first baseline stays under the top, the last one over the bottom.
    label->setNumberOfLines(0);
    label->setText("Harbour\nLights\nAgain");
    const double tall = label->intrinsicContentSize().height;
    EXPECT_GT(tall, 2.5 * height);
    EXPECT_NEAR(label->firstBaselineOffsetFromTop(), first, 0.5);
    EXPECT_NEAR(label->lastBaselineOffsetFromBottom(), last, 0.5);

    auto plain = ui::View::create({ 0, 0, 50, 50 });
    EXPECT_EQ(plain->firstBaselineOffsetFromTop(), 0);
    EXPECT_EQ(plain->lastBaselineOffsetFromBottom(), 0);
}

TEST_F(LayoutConstraintTest, TextFieldsAndTextViewsReportTheBaselinesOfTheirLines)
{
    const gfx::Font font = gfx::Font::systemFontOfSize(20);
    const double textHeight = font.ascender() - font.descender();

    // A field centres its one line in its height (30 at the least).
    auto field = std::make_shared<ui::TextField>();
    field->setFont(font);
    field->setText("Harbour Lights");
    const double fieldHeight = field->intrinsicContentSize().height;
    EXPECT_NEAR(field->firstBaselineOffsetFromTop(), (fieldHeight - textHeight) / 2 + font.ascender(), 0.01);
    EXPECT_NEAR(field->firstBaselineOffsetFromTop() + field->lastBaselineOffsetFromBottom(), fieldHeight, 1e-9);

    // A text view's lines start under its top inset and end over its bottom inset.
    auto textView = ui::TextView::create({ 0, 0, 300, 200 });
    EXPECT_EQ(textView->firstBaselineOffsetFromTop(), 0) << "no text: the edges";
    textView->setFont(font);
    textView->setTextContainerInset({ 10, 0, 6, 0 });
    textView->setText("Harbour\nLights");
    EXPECT_NEAR(textView->firstBaselineOffsetFromTop(), 10 + font.ascender(), 0.01);
    EXPECT_NEAR(textView->lastBaselineOffsetFromBottom(), 6 - font.descender(), 0.01);
}

TEST_F(LayoutConstraintTest, BaselineConstraintsLineTextUpAsItIsDrawn)
{
    auto root = makeRoot(400, 300);
    auto title = addChild<ui::Label>(root);
    title->setFont(gfx::Font::boldSystemFontOfSize(30));
    title->setNumberOfLines(0);
    title->setText("The Long\nNight");
    auto caption = addChild<ui::Label>(root);
    caption->setFont(gfx::Font::systemFontOfSize(12));
    caption->setText("S2 E5");
    auto box = addChild(root);
    // The title's last line stands 40 above the bottom; the caption's text starts on that line, to
    // its right; a plain view's top edge is its first baseline.
    root->addConstraints({ make(title, A::Left, EQ, root, A::Left, 1, 10),
        make(title, A::LastBaseline, EQ, root, A::Bottom, 1, -40),
        make(caption, A::Left, EQ, title, A::Right, 1, 8),
        make(caption, A::FirstBaseline, EQ, title, A::LastBaseline),
        make(box, A::Left, EQ, root, A::Left), make(box, A::Width, EQ, nullptr, A::NotAnAttribute, 0, 10),
        make(box, A::Height, EQ, nullptr, A::NotAnAttribute, 0, 10),
        make(box, A::FirstBaseline, EQ, title, A::FirstBaseline) });
    root->layoutIfNeeded();

    // Frames land on half points (scale 2), so drawn baselines may be a quarter point off.
    EXPECT_NEAR(drawnBaselines(*title).last, 260, 0.25);
    EXPECT_NEAR(drawnBaselines(*caption).first, 260, 0.5);
    EXPECT_LT(caption->frame().minY(), 260);
    EXPECT_GT(caption->frame().maxY(), 260) << "the descent hangs below the line";
    EXPECT_NEAR(box->frame().minY(), drawnBaselines(*title).first, 0.5);

    // A bigger font moves the text, not the line.
    title->setFont(gfx::Font::boldSystemFontOfSize(44));
    root->layoutIfNeeded();
    EXPECT_NEAR(drawnBaselines(*title).last, 260, 0.25);
    EXPECT_NEAR(drawnBaselines(*caption).first, 260, 0.5);
    EXPECT_NEAR(box->frame().minY(), drawnBaselines(*title).first, 0.5);

    // A new text alone (no view or constraint came or went) moves what hangs on its baselines, also
    // on a label laid out by its frame.
    const double firstBefore = drawnBaselines(*title).first;
    title->setText("The Long\nCold\nNight");
    root->layoutIfNeeded();
    EXPECT_NEAR(drawnBaselines(*title).last, 260, 0.25);
    EXPECT_LT(drawnBaselines(*title).first, firstBefore - 20);
    EXPECT_NEAR(box->frame().minY(), drawnBaselines(*title).first, 0.5);
    auto framed = ui::Label::create({ 250, 20, 140, 120 });
    framed->setNumberOfLines(0);
    framed->setText("One");
    root->addSubview(framed);
    auto marker = addChild(root);
    root->addConstraints({ make(marker, A::Left, EQ, framed, A::Left), make(marker, A::Top, EQ, framed, A::LastBaseline),
        make(marker, A::Width, EQ, nullptr, A::NotAnAttribute, 0, 10), make(marker, A::Height, EQ, nullptr, A::NotAnAttribute, 0, 10) });
    const auto lastBaseline = [&] { return framed->frame().maxY() - framed->lastBaselineOffsetFromBottom(); };
    root->layoutIfNeeded();
    EXPECT_NEAR(marker->frame().minY(), lastBaseline(), 0.5);
    const double lastBefore = lastBaseline();
    framed->setText("One\nTwo\nThree");
    root->layoutIfNeeded();
    EXPECT_NE(lastBaseline(), lastBefore);
    EXPECT_NEAR(marker->frame().minY(), lastBaseline(), 0.5);
    EXPECT_TRUE(log.empty());
}
