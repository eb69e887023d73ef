/*
 * Exercises ui::LayoutSolver by stating layouts as prioritised linear constraints and checking the
 * coordinates the solver settles on. Views are modelled as Box objects whose edges are expressions
 * over four variables, and c() turns a pair of expressions into a constraint. A test adds
 * constraints, may then change a constant, suggest a value or remove a rule, and calls
 * updateVariables() before it reads value() from the variables. Contradictions are observed
 * through return codes and through LogCapture, which diverts the global log sink while it lives.
 * One test uses the solver as its own reference, comparing an incrementally edited system with one
 * built from scratch.
 */
#include "platform/ui/LayoutSolver.h"

#include "platform/foundation/Log.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Solver = ui::LayoutSolver;
using Variable = Solver::Variable;
using Expression = Solver::Expression;
using Constraint = Solver::Constraint;
using Relation = Solver::Relation;

// Short names keep the constraint tables readable as equations, as in c(a.width, LE, 50).
constexpr Relation EQ = Relation::Equal;
constexpr Relation LE = Relation::LessThanOrEqual;
constexpr Relation GE = Relation::GreaterThanOrEqual;

// A view's frame as four variables.
struct Box {
    // The box name becomes part of the variable names, and those show up in log text:
    // Box("screen") yields "screen.width", which a later test looks for in the dropped-constraint
    // message.
    explicit Box(const std::string& name)
        : left(name + ".left"), top(name + ".top"), width(name + ".width"), height(name + ".height")
    {
    }
    Variable left, top, width, height;
    // The far edges and centres are expressions, not variables of their own, so a rule on right()
    // is really a rule on left and width together. With left fixed at 10, right() == 330 forces
    // width to 320.
    Expression right() const { return left + width; }
    Expression bottom() const { return top + height; }
    Expression centerX() const { return left + width * 0.5; }
    Expression centerY() const { return top + height * 0.5; }
};

// The constraint is held as lhs - rhs compared with 0, so offsets written on the right change
// sign. c(width, EQ, 80) carries the constant -80, and a later setConstant() has to pass -90 to
// ask for 90. Leaving out the priority makes the rule required.
Constraint c(const Expression& lhs, Relation r, const Expression& rhs, double priority = Solver::kRequired)
{
    return Constraint::make(lhs, r, rhs, priority);
}

// Captures log lines for the lifetime of the object.
class LogCapture {
public:
    LogCapture()
    {
        // The sink stores a pointer to this object, so a capture must stay where it was
        // constructed until it is destroyed. The line arrives as a view and is copied into an
        // owned string, which keeps it readable after the logging call has returned.
        fnd::setLogSink([this](std::string_view line) { m_lines.emplace_back(line); });
    }
    // Replaces the sink with an empty one, so that later log output does not reach a lambda whose
    // object is gone.
    ~LogCapture() { fnd::setLogSink({}); }
    const std::vector<std::string>& lines() const { return m_lines; }

private:
    std::vector<std::string> m_lines;
};

// Gives the container a fixed frame at the origin with four required rules. The constraints are
// not handed back, so a test that wants to change the screen size later has to create and keep its
// own width rule.
void pinScreen(Solver& solver, const Box& screen, double width, double height)
{
    (void)solver.addConstraint(c(screen.left, EQ, 0));
    (void)solver.addConstraint(c(screen.top, EQ, 0));
    (void)solver.addConstraint(c(screen.width, EQ, width));
    (void)solver.addConstraint(c(screen.height, EQ, height));
}

// Table-driven: a case builds its rules on a pinned screen and states the full frames expected for
// two boxes. The rules of a case have to determine all eight values, because all eight are
// compared.
TEST(LayoutSolverTest, SolvesTheLayoutsOfTheScreens)
{
    struct Case {
        const char* name;
        // Receives the solver with the screen already pinned. In the case lambdas the screen
        // parameter is called p.
        std::function<void(Solver&, const Box& screen, const Box& a, const Box& b)> build;
        double screenWidth, screenHeight;
        // Expected frame of a and b: left, top, width, height.
        double a[4];
        double b[4];
    };
    // Worked numbers for the less obvious cases. In the inequality case b.left is 375 - 40 = 335,
    // so a may reach 330 and is 320 wide; its height stops at 30, and b needs at least 60 although
    // it would like 0. In the hugging case a becomes 80 wide, since the 500 wish beats the 250
    // limit of 50 and satisfies the 750 minimum, while b's wish for 10 yields to its 750 minimum
    // of 50.
    const Case cases[] = {
        { "pinned to all edges with margins",
            [](Solver& s, const Box& p, const Box& a, const Box& b) {
                (void)s.addConstraint(c(a.left, EQ, p.left + 40));
                (void)s.addConstraint(c(a.right(), EQ, p.right() - 40));
                (void)s.addConstraint(c(a.top, EQ, p.top + 20));
                (void)s.addConstraint(c(a.height, EQ, 40));
                (void)s.addConstraint(c(b.left, EQ, p.left));
                (void)s.addConstraint(c(b.width, EQ, p.width));
                (void)s.addConstraint(c(b.top, EQ, a.bottom()));
                (void)s.addConstraint(c(b.bottom(), EQ, p.bottom()));
            },
            375, 667, { 40, 20, 295, 40 }, { 0, 60, 375, 607 } },
        { "width as a fraction of the container, the rest to its neighbour",
            [](Solver& s, const Box& p, const Box& a, const Box& b) {
                (void)s.addConstraint(c(b.width, EQ, p.width * 0.366));
                (void)s.addConstraint(c(b.right(), EQ, p.right()));
                (void)s.addConstraint(c(a.left, EQ, p.left));
                (void)s.addConstraint(c(a.right(), EQ, b.left));
                (void)s.addConstraint(c(a.top, EQ, p.top));
                (void)s.addConstraint(c(b.top, EQ, p.top));
                (void)s.addConstraint(c(a.height, EQ, p.height * 0.47526));
                (void)s.addConstraint(c(b.height, EQ, p.height));
            },
            1024, 768, { 0, 0, 1024 - 374.784, 768 * 0.47526 }, { 1024 - 374.784, 0, 374.784, 768 } },
        { "centred with a 16:9 height and a centre offset by a multiplier",
            [](Solver& s, const Box& p, const Box& a, const Box& b) {
                (void)s.addConstraint(c(a.width, EQ, p.width));
                (void)s.addConstraint(c(a.height, EQ, a.width * 0.5625));
                (void)s.addConstraint(c(a.centerX(), EQ, p.centerX()));
                (void)s.addConstraint(c(a.centerY(), EQ, p.centerY()));
                (void)s.addConstraint(c(b.width, EQ, 50));
                (void)s.addConstraint(c(b.height, EQ, 50));
                (void)s.addConstraint(c(b.centerX(), EQ, p.centerX() * 1.5));
                (void)s.addConstraint(c(b.centerY(), EQ, p.centerY()));
            },
            320, 568, { 0, 284 - 90, 320, 180 }, { 215, 259, 50, 50 } },
        { "a 750 top beats a 250 bottom; a 999 bottom beats a 100 height",
            [](Solver& s, const Box& p, const Box& a, const Box& b) {
                // a: header at the top (750), its bottom wanted at the container bottom only at 250.
                (void)s.addConstraint(c(a.left, EQ, p.left));
                (void)s.addConstraint(c(a.width, EQ, p.width));
                (void)s.addConstraint(c(a.height, EQ, 70));
                (void)s.addConstraint(c(a.top, EQ, p.top + 10, 750));
                (void)s.addConstraint(c(a.bottom(), EQ, p.bottom(), 250));
                // b: a collapsible box of height 0 at 100 whose content (60 high, starting 18
                // points above its top) ties its bottom at 999.
                (void)s.addConstraint(c(b.left, EQ, p.left));
                (void)s.addConstraint(c(b.width, EQ, p.width));
                (void)s.addConstraint(c(b.top, EQ, a.bottom()));
                (void)s.addConstraint(c(b.height, EQ, 0, 100));
                (void)s.addConstraint(c(b.bottom(), EQ, b.top - 18 + 60, 999));
            },
            375, 500, { 0, 10, 375, 70 }, { 0, 80, 375, 42 } },
        { "inequalities: a gap of at least 5 before a fixed 40 at the right edge",
            [](Solver& s, const Box& p, const Box& a, const Box& b) {
                (void)s.addConstraint(c(a.left, EQ, p.left + 10));
                (void)s.addConstraint(c(b.left, GE, a.right() + 5));
                (void)s.addConstraint(c(b.width, EQ, 40));
                (void)s.addConstraint(c(b.right(), EQ, p.right()));
                (void)s.addConstraint(c(a.width, EQ, 1000, 250)); // as wide as it may be
                (void)s.addConstraint(c(a.width, GE, 0));
                (void)s.addConstraint(c(a.top, EQ, 0));
                (void)s.addConstraint(c(a.height, LE, 30));
                (void)s.addConstraint(c(a.height, EQ, 100, 500));
                (void)s.addConstraint(c(b.top, EQ, 0));
                (void)s.addConstraint(c(b.height, GE, a.height * 2));
                (void)s.addConstraint(c(b.height, EQ, 0, 300));
            },
            375, 100, { 10, 0, 320, 30 }, { 335, 0, 40, 60 } },
        { "content hugging (250) loses to compression resistance (750) and a 500 wish",
            [](Solver& s, const Box& p, const Box& a, const Box& b) {
                (void)s.addConstraint(c(a.left, EQ, p.left));
                (void)s.addConstraint(c(a.top, EQ, p.top));
                (void)s.addConstraint(c(a.width, LE, 50, 250));
                (void)s.addConstraint(c(a.width, GE, 50, 750));
                (void)s.addConstraint(c(a.width, EQ, 80, 500));
                (void)s.addConstraint(c(a.height, EQ, 20));
                (void)s.addConstraint(c(b.left, EQ, a.right()));
                (void)s.addConstraint(c(b.top, EQ, p.top));
                (void)s.addConstraint(c(b.width, LE, 50, 250));
                (void)s.addConstraint(c(b.width, GE, 50, 750));
                (void)s.addConstraint(c(b.width, EQ, 10, 500));
                (void)s.addConstraint(c(b.height, EQ, 20));
            },
            375, 100, { 0, 0, 80, 20 }, { 80, 0, 50, 20 } },
    };
    for (const auto& k : cases) {
        // Adds the case name to a failure message, as the expectations below are shared by the
        // whole table.
        SCOPED_TRACE(k.name);
        // A new solver and new boxes per case keep the rules of one layout from influencing the
        // next.
        Solver solver;
        Box screen("screen"), a("a"), b("b");
        pinScreen(solver, screen, k.screenWidth, k.screenHeight);
        k.build(solver, screen, a, b);
        solver.updateVariables();
        // A tolerance is used because factors such as 0.366 and 0.47526 have no exact binary form.
        // Tests with simpler numbers compare with EXPECT_DOUBLE_EQ instead.
        EXPECT_NEAR(a.left.value(), k.a[0], 1e-6);
        EXPECT_NEAR(a.top.value(), k.a[1], 1e-6);
        EXPECT_NEAR(a.width.value(), k.a[2], 1e-6);
        EXPECT_NEAR(a.height.value(), k.a[3], 1e-6);
        EXPECT_NEAR(b.left.value(), k.b[0], 1e-6);
        EXPECT_NEAR(b.top.value(), k.b[1], 1e-6);
        EXPECT_NEAR(b.width.value(), k.b[2], 1e-6);
        EXPECT_NEAR(b.height.value(), k.b[3], 1e-6);
    }
}

// Moves a bar and the list below it by changing constants in a live solver, without removing or
// re-adding a constraint. The list's bottom is tied to the screen's bottom, so its height has to
// absorb whatever its top does.
TEST(LayoutSolverTest, AChangedConstantResolvesIncrementally)
{
    Solver solver;
    Box screen("screen"), bar("bar"), list("list");
    pinScreen(solver, screen, 375, 667);
    // Kept in a variable because setConstant() identifies the rule to change by its constraint.
    Constraint barTop = c(bar.top, EQ, screen.top - 65);
    (void)solver.addConstraint(barTop);
    (void)solver.addConstraint(c(bar.height, EQ, 65));
    // This link has to stay below required. With the bar's top at 700 its bottom is 765, and a
    // list starting there and ending at 667 would need a height of -98, which the required minimum
    // of 0 forbids. At 999 the link yields, and the list rests at 667 with height 0.
    Constraint listTop = c(list.top, EQ, bar.bottom(), 999);
    (void)solver.addConstraint(listTop);
    (void)solver.addConstraint(c(list.bottom(), EQ, screen.bottom()));
    (void)solver.addConstraint(c(list.height, GE, 0));
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(bar.top.value(), -65);
    // The bar's bottom is -65 + 65 = 0, so the list fills the full 667.
    EXPECT_DOUBLE_EQ(list.height.value(), 667);

    // The constraint reads "bar.top - screen.top + 65 == 0": its constant is the 65.
    EXPECT_TRUE(solver.setConstant(barTop, 0));
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(bar.top.value(), 0);
    EXPECT_DOUBLE_EQ(list.top.value(), 65);
    EXPECT_DOUBLE_EQ(list.height.value(), 602);

    // Pushed below the screen: the list cannot have a negative height, the 999 link gives way.
    EXPECT_TRUE(solver.setConstant(barTop, -700));
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(bar.top.value(), 700);
    EXPECT_DOUBLE_EQ(list.height.value(), 0);
    EXPECT_DOUBLE_EQ(list.top.value(), 667);

    EXPECT_TRUE(solver.setConstant(listTop, -10)); // list top = bar bottom + 10
    EXPECT_TRUE(solver.setConstant(barTop, 65));
    // Both constants change before this single update. The bar's bottom returns to 0 and the link,
    // now able to hold again, puts the list at 0 + 10, which shows that giving way earlier did not
    // remove the rule.
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(bar.top.value(), -65);
    EXPECT_DOUBLE_EQ(list.top.value(), 10);
}

TEST(LayoutSolverTest, IncrementalChangesAgreeWithAFreshSolve)
{
    // A row of boxes inside a 1000-point container: gaps are required, preferred widths have
    // distinct priorities (so the solution is unique), widths at least 10. Constants move twice in
    // a row (as a gesture moves one frame by frame) and a cap on one box's width comes and goes
    // between the moves, changing which rows hold what.
    constexpr int kCount = 12;
    // The fixed seed makes the engine repeat its sequence on each run. Setup and steps draw from
    // this one engine in turn, so adding or reordering a draw changes the whole scenario after it.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> widths(10, 150), gaps(0, 20);
    // These hold the current wanted values and are what build() reads. A constant changed in the
    // incremental solver must be recorded here as well, or the fresh system would solve a
    // different layout.
    std::vector<double> preferred(kCount), gap(kCount);
    for (int i = 0; i < kCount; ++i) {
        preferred[i] = widths(random);
        gap[i] = gaps(random);
    }

    // One solver with the handles needed to edit it later. Two instances exist during a step, the
    // long-lived one and a fresh one, and they share no boxes or constraints.
    struct System {
        Solver solver;
        std::vector<Box> boxes;
        std::vector<Constraint> widthWishes, gapRules;
        // The handle needed to remove the cap again. The outer optional of the same name holds the
        // box index and the limit, from which a fresh system makes its own constraint.
        Constraint cap;
    };
    std::optional<std::pair<int, double>> cap; // a box's widest, while there is one
    // Builds the row from the current preferred, gap and cap values. The required rules can be met
    // together throughout: gaps total at most 12 * 20 = 240 and minimum widths 12 * 10 = 120, well
    // inside 1000.
    auto build = [&](System& s) {
        Box container("container");
        pinScreen(s.solver, container, 1000, 100);
        for (int i = 0; i < kCount; ++i)
            s.boxes.emplace_back("box" + std::to_string(i));
        // Runs after the vector has its final size, because the loop takes references to elements
        // and growth would invalidate them.
        for (int i = 0; i < kCount; ++i) {
            const Box& box = s.boxes[i];
            // The first box hangs from the container's left edge, the others from the right edge
            // of their predecessor, so a change of one width or gap shifts the boxes after it.
            Expression previous = i == 0 ? Expression(container.left) : s.boxes[i - 1].right();
            s.gapRules.push_back(c(box.left, EQ, previous + gap[i]));
            (void)s.solver.addConstraint(s.gapRules.back());
            // Priorities run from 100 for box 0 to 320 for box 11. When the wishes do not fit into
            // 1000, boxes with lower priority shrink first, which settles who gives up space;
            // equal priorities would leave several equally good answers and make the comparison
            // meaningless.
            s.widthWishes.push_back(c(box.width, EQ, preferred[i], 100 + 20 * i));
            (void)s.solver.addConstraint(s.widthWishes.back());
            (void)s.solver.addConstraint(c(box.width, GE, 10));
            (void)s.solver.addConstraint(c(box.top, EQ, 0));
            (void)s.solver.addConstraint(c(box.height, EQ, 100));
        }
        (void)s.solver.addConstraint(c(s.boxes.back().right(), LE, container.right()));
        // Lets a fresh system include the cap that the incremental one currently has. It is empty
        // for the first build.
        if (cap) {
            s.cap = c(s.boxes[cap->first].width, LE, cap->second);
            (void)s.solver.addConstraint(s.cap);
        }
    };

    System incremental;
    build(incremental);
    std::uniform_int_distribution<int> pick(0, kCount - 1);
    for (int step = 0; step < 60; ++step) {
        int i = pick(random);
        // Steps 4, 9, 14 and so on toggle the cap: one adds it, the next removes it. The remaining
        // steps alternate by parity between a width wish and a gap.
        if (step % 5 == 4) {
            if (cap) {
                EXPECT_TRUE(incremental.solver.removeConstraint(incremental.cap));
                cap.reset();
            } else {
                // The limit lies between 20 and 50, above the required minimum width of 10, so
                // adding it cannot contradict that rule. Step 4, for instance, gives 20 + 5 * 4 =
                // 40.
                cap = std::make_pair(i, 20.0 + 5 * (step % 7));
                incremental.cap = c(incremental.boxes[i].width, LE, cap->second);
                EXPECT_EQ(incremental.solver.addConstraint(incremental.cap), Solver::AddResult::Added);
            }
        } else if (step % 2 == 0) {
            // The first of two moves without an update between them. Its value is deliberately not
            // stored, since the second move replaces it. The sign is negative because the rule is
            // held as width - preferred == 0.
            EXPECT_TRUE(incremental.solver.setConstant(incremental.widthWishes[i], -widths(random)));
            // The factor stretches the range to about 15 to 225, so that the row overflows the
            // container more often and boxes have to shrink.
            preferred[i] = widths(random) * 1.5;
            EXPECT_TRUE(incremental.solver.setConstant(incremental.widthWishes[i], -preferred[i]));
        } else {
            // The gap rule is held as left - previous - gap == 0, hence the negated value here
            // too.
            EXPECT_TRUE(incremental.solver.setConstant(incremental.gapRules[i], -gaps(random)));
            gap[i] = gaps(random);
            EXPECT_TRUE(incremental.solver.setConstant(incremental.gapRules[i], -gap[i]));
        }
        // Rebuilt in each step, after the edit has been recorded, so it has no history that could
        // hide an error in the incremental path.
        System fresh;
        build(fresh);
        incremental.solver.updateVariables();
        fresh.solver.updateVariables();
        SCOPED_TRACE("step " + std::to_string(step));
        for (int b = 0; b < kCount; ++b) {
            // An ASSERT ends the test at the first difference, because the following steps would
            // continue from the same diverged solver. Tops and heights are left out, as required
            // constants fix them.
            ASSERT_NEAR(incremental.boxes[b].left.value(), fresh.boxes[b].left.value(), 1e-6);
            ASSERT_NEAR(incremental.boxes[b].width.value(), fresh.boxes[b].width.value(), 1e-6);
        }
    }
}

// Peels rules off one variable from the strongest down: the required cap gives 50, then the 750
// wish gives 100, then the 250 wish gives 200. Weaker rules stay in the solver while they are
// overruled.
TEST(LayoutSolverTest, RemovingAConstraintGivesTheLowerPriorityBack)
{
    Solver solver;
    Variable x("x");
    Constraint strong = c(x, EQ, 100, 750);
    (void)solver.addConstraint(strong);
    (void)solver.addConstraint(c(x, EQ, 200, 250));
    Constraint cap = c(x, LE, 50);
    EXPECT_EQ(solver.addConstraint(cap), Solver::AddResult::Added);
    // Adding the same constraint again must not count twice; a single removal below is enough to
    // let x rise to 100.
    EXPECT_EQ(solver.addConstraint(cap), Solver::AddResult::AlreadyPresent);
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(x.value(), 50);

    EXPECT_TRUE(solver.removeConstraint(cap));
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(x.value(), 100);
    EXPECT_TRUE(solver.removeConstraint(strong));
    // Removing a constraint that is no longer there is reported by the return value, not by an
    // exception.
    EXPECT_FALSE(solver.removeConstraint(strong));
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(x.value(), 200);
    // The overruled 250 wish is the one constraint left.
    EXPECT_EQ(solver.constraintCount(), 1u);
}

// Required rules fix x at 10 and y at 15. Whatever disagrees with them is refused or dropped with
// one log line, and x and y must keep their values through it all.
TEST(LayoutSolverTest, ContradictingRequiredConstraintsAreLoggedAndTheLaterOneDropped)
{
    LogCapture log;
    Solver solver;
    Variable x("x"), y("y");
    (void)solver.addConstraint(c(x, EQ, 10));
    (void)solver.addConstraint(c(y, EQ, x + 5));
    // y is already 10 + 5 = 15, so 40 cannot hold.
    Constraint clash = c(y, EQ, 40);
    EXPECT_EQ(solver.addConstraint(clash), Solver::AddResult::Unsatisfiable);
    EXPECT_FALSE(solver.hasConstraint(clash));
    // Would need 10 >= 15, which checks that inequalities are refused in the same way as
    // equalities.
    Constraint inequalityClash = c(x, GE, y);
    EXPECT_EQ(solver.addConstraint(inequalityClash), Solver::AddResult::Unsatisfiable);
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(x.value(), 10);
    EXPECT_DOUBLE_EQ(y.value(), 15);
    // Must stop the test if it fails, since the next lines index into the vector.
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_NE(log.lines()[0].find("Unable to simultaneously satisfy constraints"), std::string::npos);
    EXPECT_NE(log.lines()[0].find("y - 40 == 0 (required)"), std::string::npos) << log.lines()[0];

    // A restatement that agrees is accepted; changing its constant to disagree drops it.
    Constraint restated = c(y - x, EQ, 5);
    EXPECT_EQ(solver.addConstraint(restated), Solver::AddResult::Added);
    // Asks for y - x == 6 while the difference is fixed at 5. A false result means that the rule
    // itself has left the solver, not that it kept its former constant.
    EXPECT_FALSE(solver.setConstant(restated, -6));
    EXPECT_FALSE(solver.hasConstraint(restated));
    // An inequality pushed past a requirement is dropped as well, and the rest stays solved.
    Constraint floor = c(y, GE, 0);
    (void)solver.addConstraint(floor);
    EXPECT_FALSE(solver.setConstant(floor, -20)); // y >= 20
    // Two refused additions and two failed constant changes make four lines; the accepted
    // restatement and the first form of the inequality logged nothing.
    EXPECT_EQ(log.lines().size(), 4u);
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(x.value(), 10);
    EXPECT_DOUBLE_EQ(y.value(), 15);
}

// A screen's width that must win: a bar pinned to both edges at a fixed width contradicts the new
// width, and one of the bar's constraints gives way (the last added that may), else the width.
TEST(LayoutSolverTest, AConstraintThatMustWinBreaksTheLastAddedOfTheOthersItContradicts)
{
    // The flags select between changing a width already present and adding it to a solver that
    // already holds the bar. The contradiction is the same in both: left, width and right together
    // imply a screen width of 375, and 667 is demanded.
    struct Case {
        const char* name;
        bool added; // the width goes in at 667 (else it changes from 375)
        const char* breakable; // which bar constraints may give way: "all", "width" or "none"
        const char* broken; // the one that gives way ("" for none: the screen's width goes)
    };
    const Case cases[] = {
        { "changed", false, "all", "right" },
        { "changed, only the width may give way", false, "width", "width" },
        { "changed, none may give way", false, "none", "" },
        { "added", true, "all", "right" },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        LogCapture log;
        Solver solver;
        Box screen("screen"), bar("bar");
        Variable other("other");
        (void)solver.addConstraint(c(screen.left, EQ, 0));
        Constraint screenWidth = c(screen.width, EQ, 375);
        if (!k.added)
            (void)solver.addConstraint(screenWidth);
        // The array order is the order of adding and therefore part of the test. "right" is the
        // latest rule involved in the contradiction, and "other" comes later still, to show that
        // being recent is not enough to be chosen.
        const std::pair<const char*, Constraint> rules[] = {
            { "left", c(bar.left, EQ, screen.left) },
            { "width", c(bar.width, EQ, 375) },
            { "right", c(bar.right(), EQ, screen.left + screen.width) },
            { "other", c(other, EQ, 5) }, // added last, in no contradiction
        };
        for (const auto& rule : rules)
            (void)solver.addConstraint(rule.second);
        // Maps a constraint back to its label. Whatever is not in the table counts as "screen",
        // which covers both screen rules.
        const auto nameOf = [&](const Constraint& constraint) {
            for (const auto& rule : rules)
                if (rule.second == constraint)
                    return std::string(rule.first);
            return std::string("screen");
        };
        // Refuses the screen's own rules in all cases, so "all" means all of the bar's rules and
        // "other".
        const Solver::Breakable breakable = [&](const Constraint& constraint) {
            const std::string name = nameOf(constraint);
            return name != "screen" && (std::string(k.breakable) == "all" || name == k.breakable);
        };

        std::vector<Constraint> broken;
        if (k.added) {
            screenWidth = c(screen.width, EQ, 667);
            EXPECT_EQ(solver.addConstraintBreaking(screenWidth, breakable, broken), Solver::AddResult::Added);
        } else {
            // Success is expected exactly when the case names a rule that gives way; otherwise the
            // changed width is dropped and the call returns false.
            EXPECT_EQ(solver.setConstantBreaking(screenWidth, -667, breakable, broken), *k.broken != 0);
        }
        std::vector<std::string> names;
        for (const auto& constraint : broken)
            names.push_back(nameOf(constraint));
        EXPECT_EQ(names, *k.broken ? std::vector<std::string> { k.broken } : std::vector<std::string> {});
        solver.updateVariables();
        // When the width rule itself goes, the result is still determined: the bar's three
        // remaining rules force screen.width back to 375.
        EXPECT_DOUBLE_EQ(screen.width.value(), *k.broken ? 667 : 375);
        EXPECT_TRUE(solver.hasConstraint(rules[3].second));
        EXPECT_DOUBLE_EQ(other.value(), 5);
        ASSERT_EQ(log.lines().size(), 1u);
        // The log must name the dropped rule by its description. The first letter picks "right" or
        // "width" from the table. If the screen's width goes, the message shows the new constant
        // 667, not the former 375.
        EXPECT_NE(log.lines()[0].find(*k.broken ? "dropping " + (*k.broken == 'r' ? rules[2] : rules[1]).second.description()
                                                : "dropping screen.width - 667 == 0"),
            std::string::npos)
            << log.lines()[0];
    }
}

// An edit variable follows suggestions as a strong wish, here at 999, so required rules still
// bound it. Since top is offset * 0.5 + 10, a suggestion of 40 gives 30, one of 300 is held at 100
// and gives 60, and -20 gives 0.
TEST(LayoutSolverTest, EditVariablesFollowSuggestedValuesWithinRequiredBounds)
{
    Solver solver;
    Variable offset("offset"), top("top");
    (void)solver.addConstraint(c(top, EQ, offset * 0.5 + 10));
    (void)solver.addConstraint(c(offset, LE, 100));
    solver.addEditVariable(offset, 999);
    EXPECT_TRUE(solver.hasEditVariable(offset));
    solver.suggestValue(offset, 40);
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(top.value(), 30);
    solver.suggestValue(offset, 300);
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(offset.value(), 100);
    EXPECT_DOUBLE_EQ(top.value(), 60);
    solver.suggestValue(offset, -20);
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(top.value(), 0);
    solver.removeEditVariable(offset);
    EXPECT_FALSE(solver.hasEditVariable(offset));
    // Suggesting a value needs a registered edit variable; after removal the call throws.
    EXPECT_THROW(solver.suggestValue(offset, 1), std::logic_error);
}

// Priorities have to act as near-strict levels, not as proportional weights. With proportional
// ones the ten wishes would add up to 2500 against 750 and pull x to 0.
TEST(LayoutSolverTest, HigherPrioritiesWinOverManyLowerOnes)
{
    // Ten 250 wishes pulling one way lose to a single 750 one.
    Solver solver;
    Variable x("x");
    for (int i = 0; i < 10; ++i)
        (void)solver.addConstraint(c(x, EQ, 0, 250));
    (void)solver.addConstraint(c(x, EQ, 100, 750));
    (void)solver.addConstraint(c(x, EQ, 90, 251));
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(x.value(), 100);
    // Neighbouring priorities must still differ in weight, while the step from 250 to 750 must
    // exceed a factor of 1000, which leaves ample room above the ten wishes used here.
    EXPECT_GT(Solver::weightForPriority(251), Solver::weightForPriority(250));
    EXPECT_GT(Solver::weightForPriority(750), 1000 * Solver::weightForPriority(250));
}

} // namespace
