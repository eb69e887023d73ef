/*
 * Feeds touches into a key window and checks which buttons and gesture recognizers answer, and in
 * what order. The fixture gives each test a new window whose root view takes the test's views and
 * recognizers. Touches come either as whole gestures from the driver or step by step through the
 * window, where the number returned by beginTouch names the finger in later calls. Callbacks write
 * to logs local to the test, and the expectations compare those logs with the expected sequence.
 * Long presses also need the manual run loop to move time on.
 */
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

class GestureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The shared application outlives a single test, so it is reset before this test's window
        // becomes key.
        Application::sharedApplication().reset();
        window = Window::create({ 0, 0, 375, 667 });
        controller = std::make_shared<ViewController>();
        window->setRootViewController(controller);
        window->makeKeyAndVisible();
        root = controller->view();
    }

    // The button logs its title on a touch up inside. The title is copied into the callback but
    // the log is held by reference, so the log must live as long as touches are sent. The parent
    // keeps the button, which is why callers may ignore the result.
    std::shared_ptr<Button> addButton(const std::shared_ptr<View>& parent, gfx::Rect frame, std::string title, std::vector<std::string>& log)
    {
        auto button = std::make_shared<Button>(ButtonType::Custom, frame);
        button->setTitle(title, ControlStateNormal);
        button->addTarget([&log, title](Control&) { log.push_back(title); }, ControlEventTouchUpInside);
        parent->addSubview(button);
        return button;
    }

    // Declared first, so it exists before SetUp builds the window and is destroyed after the
    // driver, the views and the window.
    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> controller;
    std::shared_ptr<View> root;
    TestDriver driver;
};

// The target's centre is (80, 135) in the window: 20 + 10 + 50 across and 100 + 10 + 25 down. Hit
// testing has to pass over two later, covering siblings there to find it.
TEST_F(GestureTest, TapReachesTheRightButtonThroughNestedViewsPastHiddenAndInertSiblings)
{
    std::vector<std::string> tapped;
    auto panel = View::create({ 20, 100, 300, 300 });
    root->addSubview(panel);
    auto row = View::create({ 10, 10, 280, 100 });
    panel->addSubview(row);
    auto target = addButton(row, { 0, 0, 100, 50 }, "Play", tapped);
    target->setAccessibilityIdentifier("play");
    // Above the target: a hidden button and a view that takes no touches, both covering it.
    auto hidden = addButton(row, { 0, 0, 100, 50 }, "Hidden", tapped);
    hidden->setHidden(true);
    auto overlay = View::create({ 0, 0, 280, 100 });
    overlay->setUserInteractionEnabled(false);
    // This button is itself enabled; only its parent's setting keeps touches from it.
    addButton(overlay, { 0, 0, 100, 50 }, "Inert", tapped);
    row->addSubview(overlay);
    // A sibling panel beside it with its own button.
    addButton(root, { 200, 500, 100, 50 }, "Other", tapped);

    EXPECT_TRUE(driver.tapViewWithAccessibilityIdentifier("play"));
    EXPECT_TRUE(driver.tapAtPoint({ 250, 525 }));
    EXPECT_EQ(tapped, (std::vector<std::string> { "Play", "Other" }));

    // A view with user interaction off hides its whole subtree from touches.
    row->setUserInteractionEnabled(false);
    // The driver reports success although no button reacts, so the unchanged log size below is the
    // real check.
    EXPECT_TRUE(driver.tapViewWithAccessibilityIdentifier("play"));
    EXPECT_EQ(tapped.size(), 2u);
}

TEST_F(GestureTest, ButtonActionsFollowTheFingerAndADisabledButtonIgnoresIt)
{
    std::vector<std::string> events;
    auto button = std::make_shared<Button>(ButtonType::Custom, gfx::Rect { 100, 100, 100, 50 });
    root->addSubview(button);
    button->addTarget([&](Control&) { events.push_back("down"); }, ControlEventTouchDown);
    button->addTarget([&](Control&) { events.push_back("up inside"); }, ControlEventTouchUpInside);
    button->addTarget([&](Control&) { events.push_back("up outside"); }, ControlEventTouchUpOutside);

    int touch = window->beginTouch({ 150, 125 });
    EXPECT_TRUE(button->isHighlighted());
    window->moveTouch(touch, { 300, 300 });
    // (300, 300) lies outside the button's 100..200 by 100..150, so the highlight goes while the
    // finger is still down. The button goes on following that touch, which is why its end arrives
    // as "up outside".
    EXPECT_FALSE(button->isHighlighted());
    window->endTouch(touch, { 300, 300 });
    EXPECT_EQ(events, (std::vector<std::string> { "down", "up outside" }));

    button->setEnabled(false);
    driver.tapAtPoint({ 150, 125 });
    // Still the two events from before: the disabled button reported neither the down nor the up.
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(GestureTest, PanReportsTranslationAndVelocityOnTheClock)
{
    auto surface = View::create({ 0, 0, 375, 667 });
    root->addSubview(surface);
    auto pan = std::make_shared<PanGestureRecognizer>();
    std::vector<GestureRecognizerState> states;
    std::vector<gfx::Point> translations;
    gfx::Point endVelocity;
    pan->addTarget([&](GestureRecognizer& r) {
        // The cast holds because this callback is attached to a pan recognizer alone.
        auto& p = static_cast<PanGestureRecognizer&>(r);
        states.push_back(p.state());
        translations.push_back(p.translationInView(surface.get()));
        // The velocity is taken inside the callback, since the recognizer is back at Possible by
        // the time the driver returns.
        if (p.state() == GestureRecognizerState::Ended)
            endVelocity = p.velocityInView(surface.get());
    });
    surface->addGestureRecognizer(pan);

    // 200 points to the right in 0.5 s: 400 points per second.
    ASSERT_TRUE(driver.pan({ { 50, 300 }, { 250, 300 } }, 0.5));
    // Stops the test before the indexing below, which needs a first, a second and a last state.
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ(states.front(), GestureRecognizerState::Began);
    EXPECT_EQ(states[1], GestureRecognizerState::Changed);
    EXPECT_EQ(states.back(), GestureRecognizerState::Ended);
    // The full 250 - 50 = 200, so the distance travelled before the pan was recognized is counted
    // too.
    EXPECT_NEAR(translations.back().x, 200, 1e-6);
    EXPECT_NEAR(translations.back().y, 0, 1e-6);
    EXPECT_NEAR(endVelocity.x, 400, 1);
    EXPECT_NEAR(endVelocity.y, 0, 1e-6);
    EXPECT_EQ(pan->state(), GestureRecognizerState::Possible); // reset once the fingers lifted
}

TEST_F(GestureTest, SettingTheTranslationMovesItsZeroToTheCurrentPlace)
{
    auto pan = std::make_shared<PanGestureRecognizer>();
    std::vector<double> xs;
    pan->addTarget([&](GestureRecognizer& r) {
        auto& p = static_cast<PanGestureRecognizer&>(r);
        xs.push_back(p.translationInView(nullptr).x);
        // Must follow the reading above; zeroing first would log only zeros.
        p.setTranslation({ 0, 0 }, nullptr); // incremental, as screens that move a view by the delta do
    });
    root->addGestureRecognizer(pan);
    int touch = window->beginTouch({ 100, 100 });
    window->moveTouch(touch, { 115, 100 });
    window->moveTouch(touch, { 125, 100 });
    window->moveTouch(touch, { 160, 100 });
    window->endTouch(touch, { 160, 100 });
    // Each move counts from the one before: 115 - 100 = 15, 125 - 115 = 10, 160 - 125 = 35, and
    // the end adds no movement.
    EXPECT_EQ(xs, (std::vector<double> { 15, 10, 35, 0 }));
}

TEST_F(GestureTest, APanThatBeginsCancelsTheButtonsTouchUnlessTold)
{
    std::vector<std::string> events;
    auto button = addButton(root, { 0, 0, 375, 200 }, "Button", events);
    button->addTarget([&](Control&) { events.push_back("cancel"); }, ControlEventTouchCancel);
    auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& r) {
        // Only the beginning is logged, so later pan callbacks don't clutter the order being
        // compared.
        if (r.state() == GestureRecognizerState::Began)
            events.push_back("pan began");
    });
    root->addGestureRecognizer(pan);

    // The path stays inside the button, so without the pan this touch would end as a tap on it.
    driver.pan({ { 100, 100 }, { 120, 100 } }, 0.2);
    // The pan's callback runs before the button hears of the cancel.
    EXPECT_EQ(events, (std::vector<std::string> { "pan began", "cancel" }));

    events.clear();
    pan->setCancelsTouchesInView(false);
    driver.pan({ { 100, 100 }, { 120, 100 } }, 0.2);
    EXPECT_EQ(events, (std::vector<std::string> { "pan began", "Button" }));

    events.clear();
    pan->setEnabled(false);
    driver.pan({ { 100, 100 }, { 120, 100 } }, 0.2);
    EXPECT_EQ(events, (std::vector<std::string> { "Button" }));
}

// The recognizer sits on the button's superview. At (50, 50) only the button answers, while (200,
// 200) is outside its 100 by 100 frame and reaches the recognizer.
TEST_F(GestureTest, ATapRecognizerAboveAButtonLeavesTheButtonItsTap)
{
    std::vector<std::string> events;
    addButton(root, { 0, 0, 100, 100 }, "Button", events);
    auto tap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { events.push_back("tap"); });
    root->addGestureRecognizer(tap);
    driver.tapAtPoint({ 50, 50 });
    driver.tapAtPoint({ 200, 200 });
    EXPECT_EQ(events, (std::vector<std::string> { "Button", "tap" }));
}

// Gives the same answer for any pair of recognizers, and says yes unless allow is changed.
class Simultaneous : public GestureRecognizerDelegate {
public:
    bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer&, GestureRecognizer&) override
    {
        return allow;
    }
    bool allow = true;
};

TEST_F(GestureTest, TwoRecognizersRecognizeTogetherOnlyWhenTheDelegateAllows)
{
    auto inner = View::create({ 0, 0, 200, 200 });
    root->addSubview(inner);
    int innerPans = 0, outerPans = 0;
    auto innerPan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& r) {
        // The comparison adds 1 only on Began, so this counts gestures and not callbacks.
        innerPans += r.state() == GestureRecognizerState::Began;
    });
    auto outerPan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& r) {
        outerPans += r.state() == GestureRecognizerState::Began;
    });
    inner->addGestureRecognizer(innerPan);
    root->addGestureRecognizer(outerPan);

    driver.pan({ { 50, 50 }, { 150, 50 } }, 0.2);
    EXPECT_EQ(innerPans, 1); // the deepest view's recognizer goes first and wins
    EXPECT_EQ(outerPans, 0);

    auto delegate = std::make_shared<Simultaneous>();
    // Only the inner recognizer has a delegate, so the consent of one of the two is enough for
    // both to begin.
    innerPan->setDelegate(delegate);
    driver.pan({ { 50, 50 }, { 150, 50 } }, 0.2);
    // The counts run on from the first pan: 1 + 1 inner, 0 + 1 outer.
    EXPECT_EQ(innerPans, 2);
    EXPECT_EQ(outerPans, 1);
}

TEST_F(GestureTest, SwipeNeedsDirectionDistanceAndSpeed)
{
    int swipes = 0;
    auto swipe = std::make_shared<SwipeGestureRecognizer>([&](GestureRecognizer&) { ++swipes; });
    swipe->setDirection(SwipeDirectionLeft);
    root->addGestureRecognizer(swipe);

    // One row that must be recognized and four that must not. The good one covers 150 points in
    // 0.15 s, or 1000 points per second; the slow one takes 3 s for the same path, or 50. The
    // short one covers 30 points, and the steep one goes 80 left but 100 down.
    struct Case {
        const char* name;
        gfx::Point from, to;
        double duration;
        int expected;
    };
    const Case cases[] = {
        { "quick swipe left", { 300, 300 }, { 150, 300 }, 0.15, 1 },
        { "wrong direction", { 150, 300 }, { 300, 300 }, 0.15, 0 },
        { "too short", { 300, 300 }, { 270, 300 }, 0.15, 0 },
        { "too slow", { 300, 300 }, { 150, 300 }, 3.0, 0 },
        { "too steep", { 300, 300 }, { 220, 400 }, 0.15, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one recognizer and counter, so the count starts afresh for each.
        swipes = 0;
        driver.swipe(c.from, c.to, c.duration);
        EXPECT_EQ(swipes, c.expected);
    }
}

TEST_F(GestureTest, LongPressBeginsAfterItsDurationOnTheClock)
{
    std::vector<GestureRecognizerState> states;
    auto press = std::make_shared<LongPressGestureRecognizer>([&](GestureRecognizer& r) { states.push_back(r.state()); });
    root->addGestureRecognizer(press);

    int touch = window->beginTouch({ 100, 100 });
    loop.runFor(0.49);
    EXPECT_TRUE(states.empty());
    // No duration is set, so this is the recognizer's default: nothing at 0.49 s, begun at 0.49 +
    // 0.01 = 0.5 s with the finger still down.
    loop.runFor(0.01);
    EXPECT_EQ(states, (std::vector<GestureRecognizerState> { GestureRecognizerState::Began }));
    window->endTouch(touch, { 100, 100 });
    EXPECT_EQ(states.back(), GestureRecognizerState::Ended);

    states.clear();
    driver.tapAtPoint({ 100, 100 }); // too short
    // Runs well past the half second, to show that a press cut short does not begin late.
    loop.runFor(1);
    EXPECT_TRUE(states.empty());
}

TEST_F(GestureTest, ExclusiveTouchViewShutsOtherTouchesOut)
{
    std::vector<std::string> events;
    auto exclusive = addButton(root, { 0, 0, 100, 100 }, "Exclusive", events);
    exclusive->setExclusiveTouch(true);
    addButton(root, { 200, 0, 100, 100 }, "Other", events);

    int first = window->beginTouch({ 50, 50 });
    int second = window->beginTouch({ 250, 50 });
    // The second finger lifts while the first still holds the exclusive button; had its touch been
    // delivered, "Other" would be logged first.
    window->endTouch(second, { 250, 50 });
    window->endTouch(first, { 50, 50 });
    EXPECT_EQ(events, (std::vector<std::string> { "Exclusive" }));
}

} // namespace
