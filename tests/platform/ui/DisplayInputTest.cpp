// The desktop's mouse and keyboard on the screens, at a window scale of 2 (pixels are twice the
// points), on the manual clock.
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/DisplayInput.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

class ReturnDelegate : public TextFieldDelegate {
public:
    bool textFieldShouldReturn(TextField&) override
    {
        ++returns;
        return true;
    }
    int returns = 0;
};

class DisplayInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application::sharedApplication().reset();
        window = Window::create({ 0, 0, 375, 667 });
        root = std::make_shared<ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        Application::sharedApplication().launch();

        button = std::make_shared<Button>(ButtonType::System, gfx::Rect { 20, 20, 100, 44 });
        button->setTitle("Play", ControlStateNormal);
        button->addTarget([this](Control&) { ++buttonTaps; }, ControlEventTouchUpInside);
        root->view()->addSubview(button);

        scroll = ScrollView::create({ 0, 100, 375, 300 });
        scroll->setContentSize({ 375, 2000 });
        root->view()->addSubview(scroll);
    }

    // Points to the display window's pixels.
    static gfx::Point px(double x, double y) { return { x * 2, y * 2 }; }

    fnd::testing::ManualRunLoop loop;
    DisplayInput input { 2 };
    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> root;
    std::shared_ptr<Button> button;
    std::shared_ptr<ScrollView> scroll;
    int buttonTaps = 0;
};

TEST_F(DisplayInputTest, TheLeftButtonIsOneFingerAtThePointUnderThePointer)
{
    // A click on the button taps it; one beside it does not.
    input.buttonPressed(px(70, 42));
    loop.runFor(0.05);
    input.buttonReleased(px(70, 42));
    loop.runUntilIdle();
    EXPECT_EQ(buttonTaps, 1);
    input.buttonPressed(px(200, 42));
    input.buttonReleased(px(200, 42));
    EXPECT_EQ(buttonTaps, 1);

    // A drag over the scroll view pans its content by the distance in points.
    input.buttonPressed(px(180, 350));
    EXPECT_TRUE(input.isTouching());
    for (int step = 1; step <= 10; ++step) {
        loop.runFor(1.0 / 60);
        input.pointerMoved(px(180, 350 - 15 * step));
    }
    loop.runFor(0.3); // held still before lifting: no fling
    input.pointerMoved(px(180, 200));
    input.buttonReleased(px(180, 200));
    EXPECT_FALSE(input.isTouching());
    loop.runFor(1);
    // The pan starts once past its hysteresis (the first step), and the content rests where the
    // finger left it.
    EXPECT_GE(scroll->contentOffset().y, 130);
    EXPECT_LE(scroll->contentOffset().y, 150);
    EXPECT_EQ(window->activeTouchCount(), 0u);
}

TEST_F(DisplayInputTest, EachNotchOfTheWheelScrollsTheViewUnderThePointerAtOnceHoweverSlowlyItTurns)
{
    // Notches toward the user scroll down the page, a step each, at once, slow or quick.
    for (double apart : { 0.02, 0.06, 0.15, 1.0 }) {
        scroll->setContentOffset({ 0, 0 });
        for (int notch = 1; notch <= 4; ++notch) {
            EXPECT_TRUE(input.wheel(px(180, 250), 0, -1));
            EXPECT_EQ(scroll->contentOffset().y, notch * ScrollView::kWheelStep) << apart << " s apart";
            loop.runFor(apart);
        }
        loop.runFor(1);
        EXPECT_EQ(scroll->contentOffset().y, 4 * ScrollView::kWheelStep) << apart << " s apart";
    }
    EXPECT_EQ(window->activeTouchCount(), 0u);

    // Turned the other way, the page comes back to its top and no further; a notch there is taken
    // by no view.
    for (int notch = 0; notch < 4; ++notch)
        input.wheel(px(180, 250), 0, 1);
    EXPECT_EQ(scroll->contentOffset().y, 0);
    EXPECT_FALSE(input.wheel(px(180, 250), 0, 1));
    // A notch beside the scroll view scrolls nothing; a button still answers a click at once.
    EXPECT_FALSE(input.wheel(px(180, 42), 0, -1));
    input.buttonPressed(px(70, 42));
    input.buttonReleased(px(70, 42));
    EXPECT_EQ(buttonTaps, 1);
}

TEST_F(DisplayInputTest, TheWheelGoesToTheInnermostViewThatScrollsThatWayAndShiftTurnsItSideways)
{
    // A row that scrolls across inside the list, as the player grid's rows do.
    auto row = ScrollView::create({ 0, 20, 375, 100 });
    row->setContentSize({ 1500, 100 });
    scroll->addSubview(row);
    // A paging strip further down.
    auto pages = ScrollView::create({ 0, 150, 300, 100 });
    pages->setContentSize({ 1200, 100 });
    pages->setPagingEnabled(true);
    scroll->addSubview(pages);

    // Up and down over the row scrolls the list; across scrolls the row.
    input.wheel(px(180, 170), 0, -1);
    EXPECT_EQ(scroll->contentOffset().y, ScrollView::kWheelStep);
    EXPECT_EQ(row->contentOffset().x, 0);
    scroll->setContentOffset({ 0, 0 });
    input.wheel(px(180, 170), 1, 0);
    EXPECT_EQ(row->contentOffset().x, ScrollView::kWheelStep);
    // Shift with a wheel that turns only up and down: toward the user scrolls right, away left.
    input.wheel(px(180, 170), 0, -1, true);
    input.wheel(px(180, 170), 0, -1, true);
    EXPECT_EQ(row->contentOffset().x, 3 * ScrollView::kWheelStep);
    input.wheel(px(180, 170), 0, 1, true);
    EXPECT_EQ(row->contentOffset().x, 2 * ScrollView::kWheelStep);
    EXPECT_EQ(scroll->contentOffset().y, 0);
    // Sideways at the row's left edge: nothing around scrolls across, the list stays.
    row->setContentOffset({ 0, 0 });
    EXPECT_FALSE(input.wheel(px(180, 170), 0, 1, true));
    EXPECT_EQ(scroll->contentOffset().y, 0);

    // A paging strip moves a page a notch, quick notches included, and rests on the page.
    input.wheel(px(150, 300), 0, -1, true);
    input.wheel(px(150, 300), 0, -1, true);
    loop.runFor(1);
    EXPECT_EQ(pages->contentOffset().x, 600);
    input.wheel(px(150, 300), 0, 1, true);
    loop.runFor(1);
    EXPECT_EQ(pages->contentOffset().x, 300);

    // A view's wheel handler takes the notches before the scroll view's own scrolling.
    std::vector<gfx::Point> handled;
    row->setWheelHandler([&](gfx::Point notches) {
        handled.push_back(notches);
        return true;
    });
    input.wheel(px(180, 170), 0, -2);
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0], (gfx::Point { 0, 2 }));
    EXPECT_EQ(scroll->contentOffset().y, 0);
    EXPECT_EQ(window->activeTouchCount(), 0u);
}

// Clicks in quick succession at one place (a double click, or two clicks on neighbouring views) each
// reach their view's one-tap recognizer: none is lost to the run of taps they make.
TEST_F(DisplayInputTest, EachOfQuickClicksAtOnePlaceIsATap)
{
    auto left = View::create({ 20, 450, 40, 40 });
    auto right = View::create({ 62, 450, 40, 40 });
    std::vector<std::string> taps;
    for (const auto& [view, title] : { std::pair { left, "left" }, std::pair { right, "right" } }) {
        view->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&taps, name = std::string(title)](GestureRecognizer& tap) {
            if (tap.state() == GestureRecognizerState::Recognized)
                taps.push_back(name);
        }));
        root->view()->addSubview(view);
    }
    auto click = [&](double x, double y) {
        input.buttonPressed(px(x, y));
        loop.runFor(0.05);
        input.buttonReleased(px(x, y));
        loop.runFor(0.1);
    };
    click(50, 470);
    click(50, 470);
    click(70, 470);
    click(50, 470);
    EXPECT_EQ(taps, (std::vector<std::string> { "left", "left", "right", "left" }));
}

TEST_F(DisplayInputTest, KeysGoToTheTextBeingEdited)
{
    auto field = TextField::create({ 20, 450, 300, 40 });
    auto delegate = std::make_shared<ReturnDelegate>();
    field->setDelegate(delegate);
    auto notes = TextView::create();
    notes->setFrame({ 20, 500, 300, 100 });
    root->view()->addSubview(field);
    root->view()->addSubview(notes);

    // Nothing edits text yet: keys go nowhere.
    input.textTyped("x");
    input.keyPressed(DisplayKey::Backspace);
    EXPECT_EQ(field->text(), "");

    ASSERT_TRUE(field->becomeFirstResponder());
    input.textTyped("caf");
    input.textTyped("\xC3\xA9s"); // "és"
    input.keyPressed(DisplayKey::Backspace);
    EXPECT_EQ(field->text(), "caf\xC3\xA9");
    input.keyPressed(DisplayKey::Return);
    EXPECT_EQ(delegate->returns, 1);

    ASSERT_TRUE(notes->becomeFirstResponder());
    input.textTyped("a");
    input.keyPressed(DisplayKey::Return);
    input.textTyped("b");
    EXPECT_EQ(notes->text(), "a\nb");
    EXPECT_EQ(field->text(), "caf\xC3\xA9");
}

TEST_F(DisplayInputTest, TheWindowsFocusMakesTheApplicationActiveOrInactive)
{
    auto& application = Application::sharedApplication();
    input.focusChanged(true); // focus at the start changes nothing
    EXPECT_EQ(application.applicationState(), ApplicationState::Active);
    input.focusChanged(false);
    EXPECT_EQ(application.applicationState(), ApplicationState::Inactive);
    input.focusChanged(true);
    EXPECT_EQ(application.applicationState(), ApplicationState::Active);

    // In the background the application stays there, whatever the window's focus.
    application.enterBackground();
    input.focusChanged(false);
    input.focusChanged(true);
    EXPECT_EQ(application.applicationState(), ApplicationState::Background);
}

} // namespace
