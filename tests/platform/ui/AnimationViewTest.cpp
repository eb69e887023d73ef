/*
 * Drives view animations on a hand-stepped clock and compares two readings of a view: the model
 * value, which changes as soon as an animation block runs, and the presentation value, which moves
 * along the timing curve. The completion of a block tells whether its animation ran to the end.
 * The last test adds keyed animations straight to the shared AnimationEngine instead; those leave
 * the property itself changed, with no block setting it.
 */
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/AnimationProperties.h"
#include "platform/ui/AnimationTimingFunction.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SpringAnimation.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ui::ViewAnimation;

class AnimationViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::Screen::mainScreen().reset();
        ui::AnimationEngine::shared().reset();
    }
    // Completion blocks here capture locals of the test body by reference, so none may stay in the
    // shared engine once that body has returned.
    void TearDown() override { ui::AnimationEngine::shared().reset(); }

    fnd::testing::ManualRunLoop loop;
};

TEST_F(AnimationViewTest, ModelChangesAtOnceWhileThePresentationFollowsTheCurve)
{
    auto view = ui::View::create({ 0, 0, 100, 100 });
    std::vector<bool> completions;
    ViewAnimation::animateWithDuration(
        0.4, 0.1, ui::ViewAnimationOptionCurveLinear,
        [&] {
            view->setAlpha(0);
            view->setFrame({ 100, 0, 100, 100 });
        },
        [&](bool finished) { completions.push_back(finished); });

    EXPECT_EQ(view->alpha(), 0);
    EXPECT_EQ(view->frame().x(), 100);
    EXPECT_EQ(ViewAnimation::presentationAlpha(*view), 1) << "still before its delay";
    // The delay of 0.1 s, then 0.1 s of the 0.4 s run: a quarter of the linear curve, so alpha is
    // 1 - 0.25 = 0.75 and x is 0.25 * 100 = 25.
    loop.runFor(0.1 + 0.1);
    EXPECT_NEAR(ViewAnimation::presentationAlpha(*view), 0.75, 1e-9);
    EXPECT_NEAR(ViewAnimation::presentationFrame(*view).x(), 25, 1e-9);
    // Both frames are 100 by 100, so this change of frame is a pure move and shows up under
    // Center.
    EXPECT_TRUE(ViewAnimation::isAnimating(*view, ViewAnimation::Property::Center));
    loop.runFor(0.3);
    EXPECT_EQ(completions, std::vector<bool> { true });
    EXPECT_EQ(ViewAnimation::presentationFrame(*view), (gfx::Rect { 100, 0, 100, 100 }));
    EXPECT_FALSE(ViewAnimation::hasAnimations(*view));
}

TEST_F(AnimationViewTest, AReplacedAnimationCompletesUnfinishedAndTheNewOneStartsWhereItWas)
{
    auto view = ui::View::create({ 0, 0, 10, 10 });
    std::vector<std::string> events;
    ViewAnimation::animateWithDuration(
        1.0, 0, ui::ViewAnimationOptionCurveLinear, [&] { view->setAlpha(0); },
        [&](bool f) { events.push_back(std::string("fade out ") + (f ? "finished" : "cut")); });
    loop.runFor(0.5);
    // Starts halfway through the fade out and takes over from the 0.5 on screen, not from the
    // model's 0. Half of its run later the value is 0.5 + 0.5 * 0.5 = 0.75.
    ViewAnimation::animateWithDuration(
        0.5, 0, ui::ViewAnimationOptionCurveLinear, [&] { view->setAlpha(1); },
        [&](bool f) { events.push_back(std::string("fade in ") + (f ? "finished" : "cut")); });
    EXPECT_NEAR(ViewAnimation::presentationAlpha(*view), 0.5, 1e-9);
    loop.runFor(0.25);
    EXPECT_NEAR(ViewAnimation::presentationAlpha(*view), 0.75, 1e-9);
    loop.runFor(0.25);
    EXPECT_EQ(events, (std::vector<std::string> { "fade out cut", "fade in finished" }));

    // Nothing to animate: done on the next turn. Removal cuts a running block short.
    bool idle = false;
    // Alpha is 1 already. The completion still gets true, but from the run loop and not inside the
    // call.
    ViewAnimation::animateWithDuration(0.3, [&] { view->setAlpha(1); }, [&](bool f) { idle = f; });
    EXPECT_FALSE(idle);
    loop.runUntilIdle();
    EXPECT_TRUE(idle);
    // Stays empty until the completion runs, so the check below tells a call with false from no
    // call.
    std::optional<bool> removed;
    ViewAnimation::animateWithDuration(0.3, [&] { view->setCenter({ 50, 50 }); }, [&](bool f) { removed = f; });
    ViewAnimation::removeAllAnimations(*view);
    loop.runUntilIdle();
    EXPECT_EQ(removed, false);
    EXPECT_EQ(ViewAnimation::presentationCenter(*view), (gfx::Point { 50, 50 }));
}

TEST_F(AnimationViewTest, LayoutInsideAnAnimationBlockAnimatesTheNewFrames)
{
    auto strip = ui::View::create({ 0, 0, 375, 100 });
    auto content = ui::View::create();
    content->setTranslatesAutoresizingMaskIntoConstraints(false);
    strip->addSubview(content);
    strip->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|[content]|", 0, {}, { { "content", content } }));
    auto height = ui::LayoutConstraint::constraintWithItem(
        content, ui::LayoutAttribute::Height, ui::LayoutRelation::Equal, nullptr, ui::LayoutAttribute::NotAnAttribute, 0, 15);
    strip->addConstraint(height);
    strip->addConstraint(ui::LayoutConstraint::constraintWithItem(
        content, ui::LayoutAttribute::Top, ui::LayoutRelation::Equal, strip, ui::LayoutAttribute::Top, 1, 0));
    // A first pass outside a block gives the later animation its start height of 15.
    strip->layoutIfNeeded();
    EXPECT_EQ(content->frame().height(), 15);

    height->setConstant(51);
    bool done = false;
    // The new frame is set by the layout pass inside the block, which is what makes the height
    // animate.
    ViewAnimation::animateWithDuration(
        0.2, 0, ui::ViewAnimationOptionCurveEaseOut, [&] { strip->layoutIfNeeded(); }, [&](bool f) { done = f; });
    EXPECT_EQ(content->frame().height(), 51);
    loop.runFor(0.1);
    // The height has 51 - 15 = 36 points to go, and 0.1 s is half of the 0.2 s run.
    double expected = 15 + 36 * ui::AnimationTimingFunction::easeOut().value(0.5);
    EXPECT_NEAR(ViewAnimation::presentationFrame(*content).height(), expected, 1e-9);
    loop.runFor(0.1);
    EXPECT_TRUE(done);
}

TEST_F(AnimationViewTest, KeyedAnimationsDriveViewAndConstraintProperties)
{
    auto page = ui::View::create({ 0, 0, 375, 667 });
    auto list = ui::View::create();
    list->setTranslatesAutoresizingMaskIntoConstraints(false);
    page->addSubview(list);
    // A constant of 667 puts the top of the list at the bottom edge of the 667-point page; the
    // animation brings it to 0.
    auto top = ui::LayoutConstraint::constraintWithItem(
        list, ui::LayoutAttribute::Top, ui::LayoutRelation::Equal, page, ui::LayoutAttribute::Top, 1, 667);
    page->addConstraint(top);
    page->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|[list]|", 0, {}, { { "list", list } }));
    page->addConstraint(ui::LayoutConstraint::constraintWithItem(
        list, ui::LayoutAttribute::Height, ui::LayoutRelation::Equal, page, ui::LayoutAttribute::Height, 1, 0));
    page->layoutIfNeeded();

    auto& engine = ui::AnimationEngine::shared();
    auto move = ui::BasicAnimation::animationWithProperty(ui::AnimationProperties::propertyWithName("layoutConstraint.constant"));
    move->setToValue(0.0);
    move->setDuration(0.4 / 1.3);
    move->setTimingFunction(ui::AnimationTimingFunction::functionWithControlPoints(0.70, 0.96, 0.41, 0.98));
    // The begin time is a point on the media clock, not a delay, so the wait of 0.05 / 1.3, about
    // 0.038 s, is added to the current time.
    move->setBeginTime(ui::AnimationEngine::currentMediaTime() + 0.05 / 1.3);
    bool ended = false;
    move->setCompletionBlock([&](ui::Animation&, bool f) { ended = f; });
    engine.addAnimation(top, move, "moveUpAnimation");

    // The springs get a target but no duration; they stop once settled, hence the isRunning checks
    // in the wait below.
    auto fade = ui::SpringAnimation::animationWithProperty(ui::AnimationProperties::viewAlpha());
    fade->setToValue(0.4);
    fade->setSpringBounciness(5);
    fade->setSpringSpeed(17);
    engine.addAnimation(page, fade, "fadeOutAnimation");
    auto scale = ui::SpringAnimation::animationWithProperty(ui::AnimationProperties::viewScaleXY());
    scale->setToValue(gfx::Size { 0.8, 0.8 });
    scale->setSpringBounciness(5);
    scale->setSpringSpeed(20);
    engine.addAnimation(page, scale, "scaleDownAnimation");

    // The three animations end at different times, so the wait covers each of them, bounded by
    // five seconds.
    loop.runUntil([&] { return ended && !fade->isRunning() && !scale->isRunning(); }, std::chrono::seconds(5));
    EXPECT_TRUE(ended);
    EXPECT_EQ(top->constant(), 0);
    // The animation changed the constant; a layout pass turns it into the list's frame.
    page->layoutIfNeeded();
    EXPECT_EQ(list->frame().y(), 0);
    EXPECT_NEAR(page->alpha(), 0.4, 1e-6);
    EXPECT_NEAR(page->transform().a, 0.8, 1e-12);
    EXPECT_NEAR(page->transform().d, 0.8, 1e-12);
    EXPECT_EQ(ui::AnimationProperties::propertyWithName("no.such.property"), nullptr);
}

} // namespace
