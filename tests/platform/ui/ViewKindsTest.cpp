/*
 * Checks the values that buttons, labels, image views, small controls and layers report after
 * their properties change, reading them back from the objects rather than from rendered pixels.
 * Button geometry is read only after a layout pass, since the setters alone need not have moved
 * the parts. The two tests that depend on time or taps create a manual run loop first, so that
 * time moves only when the test advances it. Expected numbers come from the frames and insets
 * given here, while text sizes are measured or compared, which keeps the tests independent of
 * exact font metrics.
 */
#include "platform/foundation/ManualRunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BezierPath.h"
#include "platform/ui/Button.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ui;

namespace {

// Sizes are in points: the placement tests below expect a 20 x 20 swatch to take up a 20 x 20
// frame.
std::shared_ptr<gfx::Image> swatch(double width, double height)
{
    return gfx::Image::imageWithColor(gfx::Color::black(), { width, height });
}

TEST(ViewKindsTest, ButtonShowsEachStatesValuesFallingBackToNormal)
{
    auto button = std::make_shared<Button>(ButtonType::Custom, gfx::Rect { 0, 0, 200, 44 });
    button->setTitle("Play", ControlStateNormal);
    button->setTitle("Playing", ControlStateSelected);
    button->setTitleColor(gfx::Color::whiteColor(), ControlStateNormal);
    button->setTitleColor(gfx::Color::gray(), ControlStateHighlighted);

    EXPECT_EQ(button->currentTitle(), "Play");
    // The fallback works for each value separately: highlighted has a colour but no title of its
    // own, so the title stays the normal one while the colour changes, on the label too.
    button->setHighlighted(true);
    EXPECT_EQ(button->currentTitle(), "Play");
    EXPECT_EQ(button->currentTitleColor(), gfx::Color::gray());
    EXPECT_EQ(button->titleLabel()->textColor(), gfx::Color::gray());
    button->setHighlighted(false);
    button->setSelected(true);
    EXPECT_EQ(button->currentTitle(), "Playing");
    EXPECT_EQ(button->titleLabel()->text(), "Playing");
    button->setHighlighted(true); // highlighted while selected falls back to selected
    EXPECT_EQ(button->currentTitle(), "Playing");
    // Both flags are cleared first so that disabled is the only state set. It has no title of its
    // own, so the normal one must come back rather than the selected one.
    button->setSelected(false);
    button->setHighlighted(false);
    button->setEnabled(false);
    EXPECT_EQ(button->currentTitle(), "Play");
    EXPECT_EQ(button->displayedText(), "Play");
}

// Insets are given as top, left, bottom, right. With 10 on each side, the 200 x 60 button leaves a
// room of 180 x 40 starting at (10, 10). The 20 x 20 image centred in it lands at x = 10 + (180 -
// 20) / 2 = 90 and y = 10 + (40 - 20) / 2 = 20.
TEST(ViewKindsTest, ButtonPlacesImageAndTitleWithinItsInsets)
{
    auto button = std::make_shared<Button>(ButtonType::Custom, gfx::Rect { 0, 0, 200, 60 });
    button->setImage(swatch(20, 20), ControlStateNormal);
    button->setContentEdgeInsets({ 10, 10, 10, 10 });
    button->layoutIfNeeded();
    EXPECT_EQ(button->imageView()->frame(), (gfx::Rect { 90, 20, 20, 20 }));
    // The intrinsic size is the image plus the content insets, 20 + 10 + 10 each way, whatever the
    // button's frame is.
    EXPECT_EQ(button->intrinsicContentSize(), (gfx::Size { 40, 40 }));

    // Aligned left, the image starts at the content inset plus its own left inset, 10 + 5 = 15.
    // Its vertical place stays centred at 20.
    button->setContentHorizontalAlignment(ControlContentHorizontalAlignment::Left);
    button->setImageEdgeInsets({ 0, 5, 0, 0 });
    button->layoutIfNeeded();
    EXPECT_EQ(button->imageView()->frame(), (gfx::Rect { 15, 20, 20, 20 }));

    button->setTitle("Watch", ControlStateNormal);
    button->layoutIfNeeded();
    gfx::Rect title = button->titleLabel()->frame();
    EXPECT_EQ(title.x(), 30); // right after the image (the image's insets move only the image)
    EXPECT_GT(title.width(), 0);
    EXPECT_GT(button->intrinsicContentSize().width, 40);
}

TEST(ViewKindsTest, CentredButtonInsetsShrinkTheRoomAndMoveThePartByHalf)
{
    auto button = std::make_shared<Button>(ButtonType::Custom, gfx::Rect { 0, 0, 200, 40 });
    button->setImage(swatch(20, 20), ControlStateNormal);
    button->setTitle("Watch", ControlStateNormal);
    button->layoutIfNeeded();
    // The title's width depends on the font, so it is read from the first layout, and the later
    // positions are expressed through it.
    const double titleWidth = button->titleLabel()->frame().width();
    const double left = (200 - 20 - titleWidth) / 2;
    EXPECT_DOUBLE_EQ(button->imageView()->frame().x(), left);
    EXPECT_DOUBLE_EQ(button->titleLabel()->frame().x(), left + 20);

    // The usual way to put the image after the title, 4 points apart.
    button->setTitleEdgeInsets({ 0, -(20 + 4), 0, 20 });
    button->setImageEdgeInsets({ 0, titleWidth + 4, 0, -titleWidth });
    button->setContentEdgeInsets({ 0, 0, 0, 0 });
    button->layoutIfNeeded();
    // A centred part moves by half of its left inset minus its right one. The title moves by (-24
    // - 20) / 2 = -22, from left + 20 to left - 2. The image moves by (titleWidth + 4 +
    // titleWidth) / 2 = titleWidth + 2. The title then ends at left + titleWidth - 2, 4 points
    // before the image.
    EXPECT_DOUBLE_EQ(button->titleLabel()->frame().x(), left - 2);
    EXPECT_DOUBLE_EQ(button->imageView()->frame().x(), left + titleWidth + 2);

    // A bottom inset lifts a centred title by half of it.
    const double centreY = button->titleLabel()->frame().midY();
    // This replaces the horizontal title insets as well, so only the vertical middle is compared.
    // The room shrinks from 40 to 20 points high, which raises its middle by 10.
    button->setTitleEdgeInsets({ 0, 0, 20, 0 });
    button->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(button->titleLabel()->frame().midY(), centreY - 10);
}

TEST(ViewKindsTest, LabelMeasuresItsTextAndWrapsOnlyWhenAllowed)
{
    auto label = Label::create();
    label->setFont(gfx::Font::systemFontOfSize(17));
    label->setText("Full episodes and clips");
    gfx::Size oneLine = label->intrinsicContentSize();
    EXPECT_GT(oneLine.width, 100);
    EXPECT_GT(oneLine.height, 15);
    EXPECT_EQ(label->sizeThatFits({ 60, 0 }), oneLine); // one line: no wrapping

    // Zero lifts the limit on lines. The height of 0 passed to sizeThatFits does not cap the
    // result either, so the text grows as tall as a width of 60 makes it.
    label->setNumberOfLines(0);
    gfx::Size wrapped = label->sizeThatFits({ 60, 0 });
    EXPECT_LE(wrapped.width, 60);
    // More than two lines are needed here, or the limit of two set next would cut nothing off and
    // its check would fail.
    EXPECT_GT(wrapped.height, oneLine.height * 2);

    label->setNumberOfLines(2);
    EXPECT_LT(label->sizeThatFits({ 60, 0 }).height, wrapped.height);

    // The attributed text carries its own 30 point font, which must win over the label's 17 point
    // one when measuring.
    gfx::AttributedString styled("Shows", gfx::TextAttributes::withFont(gfx::Font::boldSystemFontOfSize(30)));
    label->setAttributedText(styled);
    EXPECT_EQ(label->text(), "Shows");
    EXPECT_GT(label->intrinsicContentSize().height, oneLine.height);
    // Setting plain text discards the attributed text, and empty text measures as nothing at all,
    // not as one empty line.
    label->setText("Plain");
    EXPECT_FALSE(label->hasAttributedText());
    label->setText("");
    EXPECT_EQ(label->intrinsicContentSize(), (gfx::Size { 0, 0 }));
}

// A label keeps its measured size and baselines between layout passes: after each change that lays
// its text out otherwise, it answers what a new label made that way answers, read once before the
// change and again after it.
TEST(ViewKindsTest, ALabelsKeptSizeAndBaselinesFollowEachChange)
{
    using Change = std::function<void(Label&)>;
    // The changes accumulate, so their order matters: the line limit is lifted before the wrapping
    // width is set, since a label of one line would not wrap at it.
    const std::pair<const char*, Change> changes[] = {
        { "text", [](Label& l) { l.setText("Full episodes and clips of every show"); } },
        { "font", [](Label& l) { l.setFont(gfx::Font::boldSystemFontOfSize(24)); } },
        { "lines", [](Label& l) { l.setNumberOfLines(0); } },
        { "wrapping width", [](Label& l) { l.setPreferredMaxLayoutWidth(70); } },
        { "line breaks", [](Label& l) { l.setLineBreakMode(gfx::LineBreakMode::CharWrapping); } },
        { "attributed text", [](Label& l) { l.setAttributedText(gfx::AttributedString("Shows", gfx::TextAttributes::withFont(gfx::Font::systemFontOfSize(30)))); } },
        { "no text", [](Label& l) { l.setText(""); } },
        { "text again", [](Label& l) { l.setText("Live TV"); } },
    };
    auto label = Label::create();
    label->setText("Movies");
    std::vector<Change> made;
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        (void)label->intrinsicContentSize(); // measured, and kept
        (void)label->firstBaselineOffsetFromTop();
        change(*label);
        // The new label replays every change so far and is not measured until the end, so it
        // cannot hold a stale size. A mismatch therefore points to a value the first label failed
        // to drop.
        made.push_back(change);
        auto fresh = Label::create();
        fresh->setText("Movies");
        for (const auto& step : made)
            step(*fresh);
        EXPECT_EQ(label->intrinsicContentSize(), fresh->intrinsicContentSize());
        // Fitting to a given width is checked apart from the intrinsic size, since a change may
        // affect one and not the other.
        EXPECT_EQ(label->sizeThatFits({ 70, 0 }), fresh->sizeThatFits({ 70, 0 }));
        EXPECT_DOUBLE_EQ(label->firstBaselineOffsetFromTop(), fresh->firstBaselineOffsetFromTop());
        EXPECT_DOUBLE_EQ(label->lastBaselineOffsetFromBottom(), fresh->lastBaselineOffsetFromBottom());
    }
}

// A title of megabytes in a label of two lines is measured and drawn as the two lines it shows: as a
// title of a couple of kilobytes with the same beginning is, the text kept with the drawn layout
// no longer than those lines need.
TEST(ViewKindsTest, ALabelOfTwoLinesMeasuresAndDrawsAMegabyteTitleAsTheLinesItShows)
{
    const std::string sentence = "The Night the Lighthouse Keeper Sang to the Whales, and Other Stories. ";
    // Whole sentences are added until the size is reached, so a title may exceed it by part of a
    // sentence. Both titles start alike and more than fill two lines of 300 points.
    auto labelWith = [&](std::size_t size) {
        std::string title;
        while (title.size() < size)
            title += sentence;
        auto label = Label::create({ 0, 0, 300, 44 });
        label->setNumberOfLines(2);
        label->setText(title);
        return label;
    };
    auto ordinary = labelWith(2000);
    auto huge = labelWith(8 << 20);
    EXPECT_EQ(huge->sizeThatFits({ 300, 0 }), ordinary->sizeThatFits({ 300, 0 }));
    EXPECT_EQ(huge->drawnTextExtent(huge->bounds()), ordinary->drawnTextExtent(ordinary->bounds()));
    // Only the heights are compared: without a wrapping width the intrinsic width follows the
    // length of the text, and the two titles differ in that.
    EXPECT_EQ(huge->intrinsicContentSize().height, ordinary->intrinsicContentSize().height);
    EXPECT_GT(huge->intrinsicContentSize().width, 1366); // one line wider than any window
}

TEST(ViewKindsTest, ImageViewPlaysItsFramesOnTheClockAndStopsAfterItsRepeats)
{
    fnd::testing::ManualRunLoop loop;
    auto a = swatch(10, 10), b = swatch(10, 10), still = swatch(30, 20);
    auto view = std::make_shared<ImageView>(still);
    EXPECT_EQ(view->frame(), (gfx::Rect { 0, 0, 30, 20 }));
    // Two frames in one second show for 0.5 s each. At 0.6 s the second is up, and at 1.2 s the
    // second round is 0.2 s in, showing the first again. At 2.2 s both rounds are over and the
    // still image returns. The checks compare image pointers, so the frames may look alike.
    view->setAnimationImages({ a, b });
    view->setAnimationDuration(1);
    view->setAnimationRepeatCount(2);
    view->startAnimating();
    EXPECT_EQ(view->displayedImage(), a);
    loop.runFor(0.6);
    EXPECT_EQ(view->displayedImage(), b);
    loop.runFor(0.6);
    EXPECT_EQ(view->displayedImage(), a);
    loop.runFor(1.0);
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(view->displayedImage(), still);
}

TEST(ViewKindsTest, SwitchAndPageControlRespondToTaps)
{
    fnd::testing::ManualRunLoop loop;
    // The application is shared by the whole process, so it is reset to keep state left by another
    // test out of this one.
    Application::sharedApplication().reset();
    auto window = Window::create({ 0, 0, 375, 667 });
    window->makeKeyAndVisible();
    auto toggle = std::make_shared<Switch>(gfx::Rect { 10, 10, 0, 0 });
    int changes = 0;
    toggle->addTarget([&](Control&) { ++changes; }, ControlEventValueChanged);
    auto pages = std::make_shared<PageControl>(gfx::Rect { 0, 100, 375, 37 });
    pages->setNumberOfPages(3);
    window->addSubview(toggle);
    window->addSubview(pages);
    TestDriver driver;

    driver.tapView(*toggle);
    EXPECT_TRUE(toggle->isOn());
    // The single event counted below is the tap's; a second one here would make the count 2.
    toggle->setOn(false);
    EXPECT_EQ(changes, 1); // from code: no event

    // The page control spans x from 0 to 375, so a tap at 300 is in its right half and goes
    // forward, while one at 20 goes back. Three forward taps lead from page 0 to 1 to 2, and the
    // last stays there because 2 is the last of three pages.
    driver.tapAtPoint({ 300, 118 });
    EXPECT_EQ(pages->currentPage(), 1);
    driver.tapAtPoint({ 300, 118 });
    driver.tapAtPoint({ 300, 118 });
    EXPECT_EQ(pages->currentPage(), 2);
    driver.tapAtPoint({ 20, 118 });
    EXPECT_EQ(pages->currentPage(), 1);
    // Reducing the number of pages pulls the current page back into range, here from 1 to 0.
    pages->setNumberOfPages(1);
    EXPECT_EQ(pages->currentPage(), 0);
}

TEST(ViewKindsTest, SmallIndicatorsKeepTheirValuesInRange)
{
    ActivityIndicatorView spinner;
    EXPECT_TRUE(spinner.isHidden());
    spinner.startAnimating();
    EXPECT_FALSE(spinner.isHidden());
    spinner.stopAnimating();
    EXPECT_TRUE(spinner.isHidden());

    ProgressView progress;
    // Progress is clamped to between 0 and 1 when it is set, so the getter returns the limit and
    // not the value given.
    progress.setProgress(1.5f);
    EXPECT_EQ(progress.progress(), 1.0f);
    progress.setProgress(-1);
    EXPECT_EQ(progress.progress(), 0.0f);
}

TEST(ViewKindsTest, LayersKeepGradientAndMaskValues)
{
    auto gradient = GradientLayer::layer();
    gradient->setColors({ gfx::Color::clear(), gfx::Color::black(), gfx::Color::black() });
    // Without locations the colours are spread evenly, the middle one of three at 1 / 2; locations
    // set explicitly replace that.
    EXPECT_EQ(gradient->effectiveLocations(), (std::vector<double> { 0, 0.5, 1 }));
    gradient->setLocations({ 0, 0.8, 1 });
    EXPECT_EQ(gradient->effectiveLocations(), (std::vector<double> { 0, 0.8, 1 }));

    auto view = View::create({ 0, 0, 100, 100 });
    view->layer().addSublayer(gradient);
    EXPECT_EQ(gradient->superlayer(), &view->layer());
    auto mask = ShapeLayer::layer();
    mask->setPath(BezierPath::bezierPathWithRoundedRect({ 0, 0, 100, 100 }, 20));
    view->layer().setMask(mask);
    // The corner's arc is centred at (20, 20) with radius 20. The point (1, 1) is about 26.9 away
    // and so outside, while (1, 50) lies beside the straight part of the edge and is inside.
    EXPECT_TRUE(mask->containsPoint({ 50, 50 }));
    EXPECT_FALSE(mask->containsPoint({ 1, 1 })); // cut off by the rounded corner
    EXPECT_TRUE(mask->containsPoint({ 1, 50 }));
    // Rounding the corners must not shrink the path's bounds; the small tolerance allows for
    // floating-point error in the curves.
    gfx::Rect bounds = mask->path()->bounds();
    EXPECT_NEAR(bounds.x(), 0, 1e-9);
    EXPECT_NEAR(bounds.width(), 100, 1e-9);
    EXPECT_NEAR(bounds.height(), 100, 1e-9);
}

} // namespace
