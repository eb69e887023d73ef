/*
 * Checks the animation system from its curves up to its engine: timing functions and springs as
 * pure mathematics, then whole animations driven by a manual run loop. A test adds an animation to
 * an object under a key; at each frame the engine computes a value and writes it through an
 * animation property, and at the end it calls the completion block with whether the animation
 * finished. The engine is shared, so the fixture resets it around each test. Expected values are
 * mostly worked out from the elapsed time.
 */
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/AnimationSpring.h"
#include "platform/ui/AnimationTimingFunction.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/SpringAnimation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using ui::AnimationEngine;
using ui::AnimationTimingFunction;
using ui::AnimationValue;

// Something with an animatable number, and a record of every value written to it.
struct Dial {
    // Tests also assign this directly. Such assignments do not appear in the list of writes, which
    // only the property's setter fills, so the list shows what the engine did.
    double value = 0;
    std::vector<double> writes;
};

// Gives the engine a way to read and write the dial. The getter matters when an animation has no
// from value: it then starts from what the dial holds.
std::shared_ptr<ui::AnimationProperty> dialProperty()
{
    return ui::AnimationProperty::make<Dial>(
        "dial.value", [](Dial& d) { return AnimationValue(d.value); },
        [](Dial& d, const AnimationValue& v) {
            d.value = v.toDouble();
            d.writes.push_back(d.value);
        });
}

// Cubic Bézier coordinate, written out independently of the implementation.
double bezier(double t, double p1, double p2)
{
    // The end points are fixed at 0 and 1, so the term for the first one vanishes and the last one
    // leaves t cubed. Only the two control values remain as arguments, and the same formula serves
    // for x and for y.
    return 3 * std::pow(1 - t, 2) * t * p1 + 3 * (1 - t) * t * t * p2 + t * t * t;
}

class AnimationTest : public ::testing::Test {
protected:
    // Animations left in the shared engine by another test would add to the counts and keep frames
    // running, hence a reset before as well as after.
    void SetUp() override { AnimationEngine::shared().reset(); }
    void TearDown() override { AnimationEngine::shared().reset(); }

    fnd::testing::ManualRunLoop loop;
    AnimationEngine& engine = AnimationEngine::shared();
};

TEST(AnimationTimingFunctionTest, MapsProgressThroughTheCubicCurve)
{
    struct Case {
        const char* name;
        AnimationTimingFunction function;
    };
    const Case cases[] = {
        { "linear", AnimationTimingFunction::linear() },
        { "ease in", AnimationTimingFunction::easeIn() },
        { "ease out", AnimationTimingFunction::easeOut() },
        { "ease in ease out", AnimationTimingFunction::easeInEaseOut() },
        { "default", AnimationTimingFunction::defaultFunction() },
        { "page move curve", AnimationTimingFunction::functionWithControlPoints(0.70, 0.96, 0.41, 0.98) },
        { "overlay fade curve", AnimationTimingFunction::functionWithControlPoints(1.0, 0.01, 0.71, 0.77) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& f = c.function;
        // The ends are compared exactly, and progress outside 0 to 1 is held at the nearer end.
        EXPECT_EQ(f.value(0), 0);
        EXPECT_EQ(f.value(1), 1);
        EXPECT_EQ(f.value(-0.5), 0);
        EXPECT_EQ(f.value(1.5), 1);
        // A point of the curve at parameter t: the function maps its x to its y.
        for (double t : { 0.05, 0.25, 0.5, 0.8, 0.97 }) {
            // For the page move curve at t = 0.5, x = 0.375 * 0.70 + 0.375 * 0.41 + 0.125 =
            // 0.54125 and y = 0.375 * 0.96 + 0.375 * 0.98 + 0.125 = 0.8525, so value(0.54125) must
            // give 0.8525. The function has to solve x for t first, which is what this checks.
            double x = bezier(t, f.x1(), f.x2());
            EXPECT_NEAR(f.value(x), bezier(t, f.y1(), f.y2()), 1e-9) << "t=" << t;
        }
    }
    EXPECT_DOUBLE_EQ(AnimationTimingFunction::linear().value(0.3), 0.3);
    // This curve is symmetric about its middle, so half the time gives half the way; ease out is
    // ahead of that point and ease in behind it.
    EXPECT_NEAR(AnimationTimingFunction::easeInEaseOut().value(0.5), 0.5, 1e-12);
    EXPECT_GT(AnimationTimingFunction::easeOut().value(0.5), 0.5);
    EXPECT_LT(AnimationTimingFunction::easeIn().value(0.5), 0.5);
}

TEST(AnimationSpringTest, BouncinessAndSpeedBecomeTensionAndFriction)
{
    auto standard = ui::AnimationSpring::fromBouncinessAndSpeed(4, 12);
    EXPECT_NEAR(standard.tension(), 342.1, 0.5);
    EXPECT_NEAR(standard.friction(), 30.5, 0.5);
    auto transition = ui::AnimationSpring::fromBouncinessAndSpeed(5, 20);
    EXPECT_NEAR(transition.tension(), 511.9, 0.5);
    EXPECT_NEAR(transition.friction(), 35.3, 0.5);
    // A ratio below 1 means the spring swings past its target. With a mass of 1 it is 35.3 / (2 *
    // sqrt(511.9)), about 0.78.
    EXPECT_LT(transition.dampingRatio(), 1);
    // No bounciness: (nearly) critically damped, no overshoot worth the name.
    auto calm = ui::AnimationSpring::fromBouncinessAndSpeed(0, 5);
    EXPECT_GT(calm.dampingRatio(), 0.9);
}

TEST(AnimationSpringTest, ClosedFormFollowsTheSpringEquation)
{
    // Each row is tension, friction and mass. The damping ratio is friction / (2 * sqrt(tension *
    // mass)): about 0.78, exactly 1 and about 1.77, so each of the three forms of the solution is
    // covered.
    const ui::AnimationSpring springs[] = {
        { 511.9, 35.3, 1 }, // under-damped
        { 100, 20, 1 },     // critically damped
        { 100, 50, 2 },     // over-damped
    };
    for (const auto& spring : springs) {
        SCOPED_TRACE(spring.dampingRatio());
        // The arguments are the displacement from the target, the velocity and the time; at time 0
        // the first two must come back unchanged.
        auto start = spring.evaluate(-0.6, 2, 0);
        EXPECT_DOUBLE_EQ(start.displacement, -0.6);
        EXPECT_DOUBLE_EQ(start.velocity, 2);
        for (double t : { 0.01, 0.1, 0.3 }) {
            // m x'' + c x' + k x = 0, with x'' from the velocity's difference quotient.
            double h = 1e-6;
            auto s = spring.evaluate(-0.6, 2, t);
            auto later = spring.evaluate(-0.6, 2, t + h);
            auto earlier = spring.evaluate(-0.6, 2, t - h);
            // A central difference around t checks that the reported velocity really is the slope
            // of the displacement. The smallest t, 0.01, is far above h, so t - h stays positive.
            EXPECT_NEAR((later.displacement - earlier.displacement) / (2 * h), s.velocity, 1e-5);
            double acceleration = (later.velocity - earlier.velocity) / (2 * h);
            EXPECT_NEAR(spring.mass() * acceleration + spring.friction() * s.velocity + spring.tension() * s.displacement,
                0, 1e-3);
        }
        EXPECT_NEAR(spring.evaluate(-0.6, 2, 30).displacement, 0, 1e-6);
    }
}

TEST_F(AnimationTest, BasicAnimationPassesThroughItsCurveAndEndsExactlyAtItsDuration)
{
    auto dial = std::make_shared<Dial>();
    auto animation = ui::BasicAnimation::animationWithProperty(dialProperty());
    // Differs from the dial's own 0 on purpose: the first frame must write 10, not go on from the
    // present value.
    animation->setFromValue(AnimationValue(10));
    animation->setToValue(AnimationValue(70));
    animation->setDuration(0.3);
    animation->setTimingFunction(AnimationTimingFunction::linear());
    std::vector<bool> completions;
    animation->setCompletionBlock([&](ui::Animation&, bool finished) { completions.push_back(finished); });
    engine.addAnimation(dial, animation, "move");

    EXPECT_EQ(dial->value, 0) << "nothing moves before the engine's turn";
    EXPECT_TRUE(animation->isRunning());
    // Runs the first frame without any animation time passing, so the value is exactly the from
    // value.
    loop.runUntilIdle();
    EXPECT_EQ(dial->value, 10);
    loop.runFor(0.1); // six frames
    // A third of the 0.3 s has passed: 10 + 60 / 3 = 30, and after two thirds 10 + 40 = 50.
    EXPECT_NEAR(dial->value, 30, 1e-9);
    loop.runFor(0.1);
    EXPECT_NEAR(dial->value, 50, 1e-9);
    loop.runFor(0.1);
    EXPECT_EQ(dial->value, 70);
    EXPECT_EQ(completions, std::vector<bool> { true });
    EXPECT_FALSE(animation->isRunning());
    EXPECT_EQ(engine.animationCount(), 0u);
    // 0.3 s at 60 frames a second is 18 frames, and the write at the start makes 19; the last
    // frame is itself the end.
    EXPECT_EQ(dial->writes.size(), 19u) << "the start, 60 frames a second, the end";

    // The engine stops its frames once idle.
    size_t writes = dial->writes.size();
    loop.runFor(1.0);
    EXPECT_EQ(dial->writes.size(), writes);
}

TEST_F(AnimationTest, ALaterBeginTimeStartsFromTheValueThenAndUsesTheDefaultDuration)
{
    auto dial = std::make_shared<Dial>();
    dial->value = 5;
    auto animation = ui::BasicAnimation::animationWithProperty(dialProperty());
    // Neither a from value nor a duration is set, so the test covers what the animation falls back
    // on for both.
    animation->setToValue(AnimationValue(0));
    animation->setTimingFunction(AnimationTimingFunction::easeOut());
    animation->setBeginTime(AnimationEngine::currentMediaTime() + 0.05);
    bool done = false;
    animation->setCompletionBlock([&](ui::Animation&, bool finished) { done = finished; });
    engine.addAnimation(dial, animation, "fade");
    dial->value = 1; // set after adding, before the begin time: this is the start value

    loop.runFor(0.04);
    EXPECT_EQ(dial->value, 1);
    // The 1 was assigned by the test itself; until the begin time the engine must not write at
    // all.
    EXPECT_TRUE(dial->writes.empty());
    loop.runFor(0.01);
    EXPECT_EQ(dial->value, 1);
    // When the begin time comes, the engine writes the start value once, although it equals what
    // is already there.
    ASSERT_EQ(dial->writes.size(), 1u);
    loop.runFor(0.2); // half of 0.4 s
    // The way is from 1 down to 0, so the value is 1 less the eased progress.
    EXPECT_NEAR(dial->value, 1 - AnimationTimingFunction::easeOut().value(0.5), 1e-9);
    loop.runFor(0.2);
    EXPECT_EQ(dial->value, 0);
    EXPECT_TRUE(done);
}

TEST_F(AnimationTest, ANewAnimationUnderTheSameKeyReplacesTheRunningOne)
{
    auto dial = std::make_shared<Dial>();
    std::vector<std::string> events;
    auto first = ui::BasicAnimation::animationWithProperty(dialProperty());
    // With no from value, it starts from the dial's 0 and reaches 50 halfway through its second.
    first->setToValue(AnimationValue(100));
    first->setDuration(1);
    first->setTimingFunction(AnimationTimingFunction::linear());
    first->setCompletionBlock([&](ui::Animation&, bool f) { events.push_back(std::string("first ") + (f ? "finished" : "stopped")); });
    engine.addAnimation(dial, first, "slide");
    loop.runFor(0.5);
    EXPECT_NEAR(dial->value, 50, 1e-9);

    auto second = ui::BasicAnimation::animationWithProperty(dialProperty());
    second->setToValue(AnimationValue(0));
    second->setDuration(0.25);
    second->setTimingFunction(AnimationTimingFunction::linear());
    second->setCompletionBlock([&](ui::Animation&, bool f) { events.push_back(std::string("second ") + (f ? "finished" : "stopped")); });
    engine.addAnimation(dial, second, "slide");
    EXPECT_EQ(events, std::vector<std::string> { "first stopped" }) << "at once, when replaced";
    // The key now leads to the second animation, and it is listed once: replacing leaves no trace
    // of the first.
    EXPECT_EQ(engine.animationForKey(dial.get(), "slide"), second);
    EXPECT_EQ(engine.animationKeys(dial.get()), std::vector<std::string> { "slide" });

    loop.runFor(0.15); // frames count from the latest start
    // The second runs from 50 to 0 in 0.25 s, and 0.15 s is three fifths of that: 50 * (1 - 0.6) =
    // 20.
    EXPECT_NEAR(dial->value, 20, 1e-9) << "from where the first one left it";
    loop.runFor(0.1);
    EXPECT_EQ(dial->value, 0);
    EXPECT_EQ(events, (std::vector<std::string> { "first stopped", "second finished" }));

    // Made once, used again: adding it anew restarts it.
    second->setFromValue(AnimationValue(8));
    engine.addAnimation(dial, second, "slide");
    loop.runFor(0.25);
    EXPECT_EQ(dial->value, 0);
    EXPECT_EQ(events.back(), "second finished");
    EXPECT_EQ(events.size(), 3u);
}

TEST_F(AnimationTest, RemovedAnimationsAndVanishedObjectsEndUnfinished)
{
    auto dial = std::make_shared<Dial>();
    auto other = std::make_shared<Dial>();
    std::vector<std::string> events;
    auto make = [&](const std::string& name) {
        auto a = ui::BasicAnimation::animationWithProperty(dialProperty());
        a->setToValue(AnimationValue(1));
        // The name is captured by value because the block runs long after this helper has
        // returned; the event list outlives the animations and can be held by reference.
        a->setCompletionBlock([&events, name](ui::Animation&, bool f) { events.push_back(name + (f ? " finished" : " stopped")); });
        return a;
    };
    engine.addAnimation(dial, make("a"), "a");
    engine.addAnimation(dial, make("b"), "b");
    engine.addAnimation(other, make("c"), "c");
    loop.runFor(0.1);
    engine.removeAnimation(dial.get(), "a");
    // An unknown key is ignored: no event is added, and the other animations go on.
    engine.removeAnimation(dial.get(), "missing");
    EXPECT_EQ(events, std::vector<std::string> { "a stopped" });
    // The engine does not keep its target alive. Dropping the last owner ends "c" as unfinished at
    // a following frame, and 0.02 s is long enough for one, since a frame takes about 0.0167 s.
    other.reset();
    loop.runFor(0.02);
    EXPECT_EQ(events, (std::vector<std::string> { "a stopped", "c stopped" }));
    // Like removal by key, this calls the completion block at once, without a turn of the loop.
    // With the default 0.4 s, "b" was still under way.
    engine.removeAllAnimations(dial.get());
    EXPECT_EQ(events.back(), "b stopped");
    EXPECT_EQ(engine.animationCount(), 0u);
}

TEST_F(AnimationTest, SpringOvershootsSettlesOnItsTargetAndTurnsSmoothlyToANewOne)
{
    auto dial = std::make_shared<Dial>();
    dial->value = 1;
    auto spring = ui::SpringAnimation::animationWithProperty(dialProperty());
    spring->setToValue(AnimationValue(0.4));
    spring->setSpringBounciness(5);
    spring->setSpringSpeed(17);
    bool finished = false;
    double finishedAt = 0;
    double start = AnimationEngine::currentMediaTime();
    spring->setCompletionBlock([&](ui::Animation&, bool f) {
        finished = f;
        finishedAt = AnimationEngine::currentMediaTime() - start;
    });
    engine.addAnimation(dial, spring, "fadeOutAnimation");

    // Values at chosen instants, from the closed form of the same spring.
    auto expected = [&](double t) { return 0.4 + spring->spring().evaluate(0.6, 0, t).displacement; };
    loop.runFor(0.05);
    EXPECT_NEAR(dial->value, expected(0.05), 1e-9);
    loop.runFor(0.05);
    EXPECT_NEAR(dial->value, expected(0.1), 1e-9);
    // The time a spring takes follows from its settings and not from a set duration, so the test
    // waits for the completion block, for 5 s at most.
    loop.runUntil([&] { return finished; }, 5s);
    EXPECT_TRUE(finished);
    // Exact equality: a spring only draws ever nearer to its target, so the value must be set to
    // it when the animation ends.
    EXPECT_EQ(dial->value, 0.4);
    EXPECT_GT(finishedAt, 0.2);
    EXPECT_LT(finishedAt, 1.5);
    double lowest = *std::min_element(dial->writes.begin(), dial->writes.end());
    EXPECT_LT(lowest, 0.39) << "a bouncy spring passes its target";

    // Retargeting mid-flight: no jump, and it ends on the new target.
    auto scale = ui::SpringAnimation::animationWithProperty(dialProperty());
    scale->setToValue(AnimationValue(0.8));
    scale->setSpringBounciness(5);
    scale->setSpringSpeed(20);
    engine.addAnimation(dial, scale, "scale");
    loop.runFor(0.1);
    double before = dial->value;
    scale->setToValue(AnimationValue(1.0));
    // A tick with no time passed since the change of target. The value must stay where it was,
    // though the distance to the target has just grown by 0.2.
    engine.tick();
    EXPECT_NEAR(dial->value, before, 1e-12);
    loop.runFor(0.05);
    EXPECT_GT(dial->value, before);
    loop.runUntil([&] { return !scale->isRunning(); }, 5s);
    EXPECT_EQ(dial->value, 1.0);
}

TEST_F(AnimationTest, SpringsAnimateSeveralComponentsTogether)
{
    struct Card {
        // Two numbers in one value, to show that one spring carries both.
        gfx::Size scale { 1, 1 };
    };
    auto card = std::make_shared<Card>();
    auto property = ui::AnimationProperty::make<Card>(
        "scaleXY", [](Card& c) { return AnimationValue(c.scale); },
        [](Card& c, const AnimationValue& v) { c.scale = v.toSize(); }, 0.005);
    auto spring = ui::SpringAnimation::animationWithProperty(property);
    spring->setToValue(AnimationValue(gfx::Size { 0.95, 0.8 }));
    spring->setSpringBounciness(5);
    spring->setSpringSpeed(18);
    spring->setBeginTime(AnimationEngine::currentMediaTime() + 0.1);
    engine.addAnimation(card, spring, "scale");
    loop.runFor(0.1);
    // The begin time has only just been reached, so the card still has its starting scale.
    EXPECT_EQ(card->scale, (gfx::Size { 1, 1 }));
    loop.runFor(0.05);
    EXPECT_LT(card->scale.width, 1);
    // Both parts follow the same spring, but the height has 0.2 to go and the width 0.05, so early
    // on the height is the smaller.
    EXPECT_LT(card->scale.height, card->scale.width);
    loop.runUntil([&] { return !spring->isRunning(); }, 5s);
    // The animation ends for both parts at once, each exactly on its own target.
    EXPECT_EQ(card->scale, (gfx::Size { 0.95, 0.8 }));
}

} // namespace
