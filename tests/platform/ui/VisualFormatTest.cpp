/*
 * Turns visual format strings into layout constraints and checks them at three depths: the frames
 * they lead to, the constraints themselves, and the error text for strings that do not parse.
 * Fixture supplies a root view of 375 by 100, three subviews under the names a, b and c, and named
 * metrics. Its layout method parses each string, adds the result to the root and solves at once,
 * after which a test reads the frames. Constraints pile up on the root, so independent cases need
 * a fixture each.
 */
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/VisualFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ui::LayoutConstraint;
using ui::VisualFormat;

struct Fixture {
    Fixture()
    {
        ui::Screen::mainScreen().reset();
        root = ui::View::create({ 0, 0, 375, 100 });
        // Mask translation is turned off so that the subviews get their frames from the parsed
        // constraints alone. They start without a size or position.
        for (const char* name : { "a", "b", "c" }) {
            auto v = ui::View::create();
            v->setTranslatesAutoresizingMaskIntoConstraints(false);
            root->addSubview(v);
            views[name] = v;
        }
    }
    // Must return void for ASSERT_TRUE to work here. A string that fails to parse ends this method
    // before the layout step, but the calling test goes on. The options apply to every string of
    // the call, so strings that need different options go in separate calls.
    void layout(const std::vector<std::string>& formats, unsigned options = 0)
    {
        for (const auto& f : formats) {
            auto result = VisualFormat::constraints(f, options, metrics, views);
            ASSERT_TRUE(result.ok()) << result.error().localizedDescription();
            root->addConstraints(result.value());
        }
        root->layoutIfNeeded();
    }
    gfx::Rect frame(const std::string& name) { return views[name]->frame(); }

    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<ui::View> root;
    LayoutConstraint::ViewMap views;
    // The value 16.3 is not a multiple of a half. The case that uses gap expects x to be 16.5, so
    // solved frames are rounded to half points.
    LayoutConstraint::MetricMap metrics { { "gap", 16.3 }, { "wide", 120 }, { "low", 250 } };
};

TEST(VisualFormatTest, LinesOfViewsBecomeTheirFrames)
{
    // Holds the strings to add together and the frames expected for a and b; c takes no part in
    // these cases.
    struct Case {
        std::vector<std::string> formats;
        gfx::Rect a, b;
    };
    // In the second case the required parts leave a width of 375 - 10 - 5 - 40 = 320, so the wish
    // for 500 at priority 250 gives way. In the third, a bare "-" means 20 at the superview's edge
    // and 8 between views, so each width is (375 - 40 - 8) / 2 = 163.5 and b starts at 20 + 163.5
    // + 8 = 191.5.
    const std::vector<Case> cases = {
        { { "H:|[a]|", "V:|[a]|", "H:|[b(0)]", "V:|[b(0)]" }, { 0, 0, 375, 100 }, { 0, 0, 0, 0 } },
        { { "H:|-10-[a]-(>=5)-[b(==40)]|", "V:|[a(20)]", "V:|[b(20)]", "H:[a(500@250)]" }, { 10, 0, 320, 20 }, { 335, 0, 40, 20 } },
        { { "H:|-[a]-[b(==a)]-|", "V:|-[a]-|", "V:[b(30)]|" }, { 20, 20, 163.5, 60 }, { 191.5, 70, 163.5, 30 } },
        { { "H:|-gap-[a(wide)]", "H:[b(>=wide,<=wide@low)]-(-8)-|", "V:|-7-[a]-(-8)-|", "V:|[b]|" },
            { 16.5, 7, 120, 101 }, { 263, 0, 120, 100 } },
        { { " H: | - 15 - [a] - 15 - | ", "V:|[a(40)][b]|", "H:|[b]|" }, { 15, 0, 345, 40 }, { 0, 40, 375, 60 } },
    };
    // The fourth case uses spacings of -8, which push a view past the edge: b starts at 375 + 8 -
    // 120 = 263, and a is 100 - 7 + 8 = 101 high.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formats.front());
        // A new fixture for each case, because constraints left from the case before would
        // conflict with the next ones.
        Fixture f;
        f.layout(c.formats);
        EXPECT_EQ(f.frame("a"), c.a);
        EXPECT_EQ(f.frame("b"), c.b);
    }
}

TEST(VisualFormatTest, AlignmentOptionsLineViewsUpAcrossTheFormat)
{
    Fixture f;
    // Only a gets a vertical position, from 10 to 40 with its centre at 25. The alignment option
    // then ties the other centres to it, so b with height 10 starts at 20 and c with height 20 at
    // 15.
    f.layout({ "V:|-10-[a(30)]" });
    f.layout({ "H:|[a(50)]-[b(60)]-[c(70)]" }, ui::LayoutFormatAlignAllCenterY);
    f.layout({ "V:[b(10)]", "V:[c(20)]" });
    EXPECT_EQ(f.frame("b"), (gfx::Rect { 58, 20, 60, 10 }));
    EXPECT_EQ(f.frame("c"), (gfx::Rect { 126, 15, 70, 20 }));

    // A horizontal string already sets the horizontal positions, so aligning left edges as well is
    // refused with an error.
    auto sameAxis = VisualFormat::constraints("H:[a][b]", ui::LayoutFormatAlignAllLeft, {}, f.views);
    ASSERT_FALSE(sameAxis.ok());
    EXPECT_NE(sameAxis.error().localizedDescription().find("not allowed for layout that is also horizontal"), std::string::npos);
}

TEST(VisualFormatTest, MakesLeadingTrailingConstraintsWithRelationsAndPriorities)
{
    Fixture f;
    auto result = VisualFormat::constraints("H:|-10-[a]-(>=5@750)-[b(==40)]|", 0, {}, f.views);
    ASSERT_TRUE(result.ok());
    const auto& list = result.value();
    // One constraint for each part of the string, in reading order: the leading space, the gap,
    // the fixed width and the trailing edge. The size is asserted because the lines below index
    // the list.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0]->firstItem(), f.views["a"]);
    EXPECT_EQ(list[0]->firstAttribute(), ui::LayoutAttribute::Leading);
    EXPECT_EQ(list[0]->secondItem(), f.root);
    EXPECT_EQ(list[0]->constant(), 10);
    // The later view is the first item and the earlier view's trailing edge the second, so the gap
    // reads as b's leading edge being at least a's trailing edge plus 5.
    EXPECT_EQ(list[1]->firstItem(), f.views["b"]);
    EXPECT_EQ(list[1]->relation(), ui::LayoutRelation::GreaterThanOrEqual);
    EXPECT_EQ(list[1]->secondAttribute(), ui::LayoutAttribute::Trailing);
    EXPECT_EQ(list[1]->priority(), 750);
    EXPECT_EQ(list[2]->firstAttribute(), ui::LayoutAttribute::Width);
    EXPECT_EQ(list[2]->secondItem(), nullptr);
    EXPECT_EQ(list[2]->constant(), 40);
    EXPECT_EQ(list[3]->firstItem(), f.root) << "the superview's trailing edge comes first";
    EXPECT_EQ(list[3]->firstAttribute(), ui::LayoutAttribute::Trailing);
}

TEST(VisualFormatTest, BadStringsAreErrorsThatPointAtTheProblem)
{
    struct Case {
        const char* format;
        const char* message;
    };
    // Most entries break one rule each. A priority of 1001 is just past the top of the range, and
    // an unknown letter before the colon is not taken as an axis, so the parser complains that a
    // view should start there.
    const Case cases[] = {
        { "", "Expected '['" },
        { "H:|[a", "Expected ']'" },
        { "H:|[nobody]|", "nobody is not a key in the views dictionary." },
        { "H:|-margin-[a]", "margin is not a key in the metrics dictionary." },
        { "H:|[a(>=)]", "Expected a number, metric or view name" },
        { "H:|[a(==40@1001)]", "A priority must be between 1 and 1000" },
        { "H:|[a]-10", "Expected '-' after a spacing" },
        { "H:|[a]-10-", "Expected a view after the spacing" },
        { "H:|[a]|junk", "Unexpected text after the closing '|'" },
        { "X:|[a]|", "Expected '['" },
        { "H:|[a(40]", "Expected ')'" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        Fixture f;
        auto result = VisualFormat::constraints(c.format, 0, f.metrics, f.views);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().domain, VisualFormat::kErrorDomain);
        std::string text = result.error().localizedDescription();
        EXPECT_NE(text.find("Unable to parse constraint format"), std::string::npos);
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        // The message quotes the whole string followed by a space and a line break, so the reader
        // sees what was parsed. This holds for the empty string too.
        EXPECT_NE(text.find(std::string(c.format) + " \n"), std::string::npos) << text;
    }

    // A view without a superview cannot use '|'; the convenience logs and gives nothing.
    auto loose = ui::View::create();
    // The name is in the map, so the lookup succeeds and only the missing superview can make this
    // fail.
    EXPECT_FALSE(VisualFormat::constraints("H:|[x]|", 0, {}, { { "x", loose } }).ok());
    EXPECT_TRUE(LayoutConstraint::constraintsWithVisualFormat("H:|[x]|", 0, {}, { { "x", loose } }).empty());
}

} // namespace
