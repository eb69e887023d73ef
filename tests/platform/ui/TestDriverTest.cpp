/*
 * Builds small view trees under a root controller in a 375 by 667 key window and checks what
 * TestDriver says about them: the dump of the tree, taps found by visible text, and the presented
 * controllers. TestDriver's static calls are given no window, so they depend on the shared
 * application state that the fixture prepares before each test. Animated presentations and pushes
 * are given 0.3 seconds on the manual loop before the controllers are read.
 */
#include "platform/foundation/ManualRunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

class TestDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application is shared by all tests in the process, so it is reset before the new
        // window becomes key; the static driver calls would otherwise start from what an earlier
        // test left.
        Application::sharedApplication().reset();
        window = Window::create({ 0, 0, 375, 667 });
        root = std::make_shared<ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }

    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> root;
    TestDriver driver;
};

TEST_F(TestDriverTest, DumpsTheKeyWindowsTreeWithWindowFramesTextsAndImages)
{
    auto panel = View::create({ 10, 20, 200, 100 });
    panel->setAlpha(0.5);
    panel->setAccessibilityIdentifier("panel");
    auto label = Label::create({ 5, 5, 100, 20 });
    label->setText("Latest");
    auto image = ImageView::create({ 0, 50, 20, 20 });
    image->setImage(gfx::Image::imageWithColor(gfx::Color::black(), { 20, 20 }));
    image->setHidden(true);
    panel->addSubview(label);
    panel->addSubview(image);
    root->view()->addSubview(panel);

    auto dump = TestDriver::dumpKeyWindow();
    EXPECT_EQ(dump["class"], "Window");
    auto& rootView = dump["subviews"][0];
    EXPECT_EQ(rootView["frame"], nlohmann::json({ 0, 0, 375, 667 }));
    auto& panelNode = rootView["subviews"][0];
    EXPECT_EQ(panelNode["accessibilityIdentifier"], "panel");
    EXPECT_EQ(panelNode["alpha"], 0.5);
    auto& labelNode = panelNode["subviews"][0];
    EXPECT_EQ(labelNode["class"], "Label");
    EXPECT_EQ(labelNode["text"], "Latest");
    // Frames in the dump are in window coordinates: the label sits at 5, 5 in a panel at 10, 20,
    // which gives 15, 25.
    EXPECT_EQ(labelNode["frame"], nlohmann::json({ 15, 25, 100, 20 }));
    // A hidden view stays in the dump, marked as hidden, so subview indexes still match the real
    // tree.
    EXPECT_EQ(panelNode["subviews"][1]["hidden"], true);
    // A view that shows no text has no "text" key at all, rather than an empty one.
    EXPECT_FALSE(panelNode.contains("text"));
}

TEST_F(TestDriverTest, TapsByVisibleTextAndReadsThePresentedChain)
{
    auto next = std::make_shared<ViewController>();
    auto button = std::make_shared<Button>(ButtonType::System, gfx::Rect { 100, 300, 150, 44 });
    button->setTitle("Watch now", ControlStateNormal);
    button->addTarget([&](Control&) { root->presentViewController(next, true); }, ControlEventTouchUpInside);
    root->view()->addSubview(button);

    EXPECT_FALSE(driver.tapViewWithText("Not there"));
    EXPECT_NE(driver.lastError().find("Not there"), std::string::npos);
    ASSERT_TRUE(driver.tapViewWithText("Watch now"));
    // The tap starts an animated presentation, so the loop must run before the chain is read.
    loop.runFor(0.3);
    EXPECT_EQ(TestDriver::presentedChain(), (std::vector<std::shared_ptr<ViewController>> { root, next }));
    EXPECT_EQ(TestDriver::visibleViewController(), next);
    // The button is now covered: it cannot be found or tapped.
    EXPECT_FALSE(driver.tapViewWithText("Watch now"));
}

// A view that a clipping ancestor cuts away entirely is not on screen: the search goes on to the
// next match behind it, as a finger would.
TEST_F(TestDriverTest, AViewClippedAwayIsPassedOverForTheOneBehindIt)
{
    int tapped = 0;
    auto behind = std::make_shared<Button>(ButtonType::System, gfx::Rect { 20, 400, 150, 44 });
    behind->setTitle("Watch now", ControlStateNormal);
    behind->addTarget([&](Control&) { tapped = 2; }, ControlEventTouchUpInside);
    root->view()->addSubview(behind);
    auto frame = View::create({ 20, 100, 300, 80 });
    frame->setClipsToBounds(true);
    auto front = std::make_shared<Button>(ButtonType::System, gfx::Rect { 0, 10, 150, 44 });
    front->setTitle("Watch now", ControlStateNormal);
    front->addTarget([&](Control&) { tapped = 1; }, ControlEventTouchUpInside);
    frame->addSubview(front);
    // Added last, the frame lies in front of the other button, so its own button is the first
    // match as long as some of it shows.
    root->view()->addSubview(frame);

    struct Case {
        double frameHeight;
        int tapped;
    };
    // Whole, partly cut (still reachable), cut away by a shrunken frame, cut away by one of no height.
    for (const Case& c : { Case { 80, 1 }, Case { 40, 1 }, Case { 8, 2 }, Case { 0, 2 } }) {
        SCOPED_TRACE(c.frameHeight);
        // The front button spans 10 to 54 inside the frame. A height of 40 still leaves its top 30
        // points to tap, while a height of 8 ends above the button, so the tap must reach the one
        // behind.
        frame->setFrame({ 20, 100, 300, c.frameHeight });
        // Cleared on each pass, so a tap that does nothing cannot pass on the value left by the
        // pass before.
        tapped = 0;
        ASSERT_TRUE(driver.tapViewWithText("Watch now")) << driver.lastError();
        EXPECT_EQ(tapped, c.tapped);
    }
}

TEST_F(TestDriverTest, VisibleControllerLooksInsideANavigationController)
{
    auto first = std::make_shared<ViewController>();
    first->setTitle("Settings");
    auto navigation = NavigationController::create(first);
    // Presented without animation, so the push can follow at once with no run of the loop between
    // them.
    root->presentViewController(navigation, false);
    auto second = std::make_shared<ViewController>();
    second->setTitle("Help");
    navigation->pushViewController(second, true);
    loop.runFor(0.3);
    EXPECT_EQ(TestDriver::visibleViewController(), second);
    EXPECT_TRUE(TestDriver::findViewWithText("Help"));

    ASSERT_TRUE(driver.tapViewWithText("Settings")); // the back button
    loop.runFor(0.3);
    EXPECT_EQ(TestDriver::visibleViewController(), first);
}

} // namespace
