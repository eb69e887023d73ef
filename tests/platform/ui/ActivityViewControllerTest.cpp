/*
 * Presents a share sheet from a plain root controller and checks where it lies and what it
 * reports. The fixture opens a window of a chosen size, and a manual run loop carries the
 * animations forward. One test cancels the sheet on a phone screen, the other hangs it from a
 * button on a tablet. The device idiom is shared state, so the tablet test sets it before opening
 * the window.
 */
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

class ActivityViewControllerTest : public ::testing::Test {
protected:
    void open(gfx::Rect screen)
    {
        window = Window::create(screen);
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        loop.runFor(0.1);
    }
    // The idiom outlives the fixture, and the phone test does not set it itself, so a tablet idiom
    // left behind would change its layout.
    void TearDown() override
    {
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
        Application::sharedApplication().reset();
    }

    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
    TestDriver driver;
};

} // namespace

TEST_F(ActivityViewControllerTest, TheSheetShowsItsItemsOverTheScreenAndCancellingReportsNothingShared)
{
    Application::sharedApplication().reset();
    open({ 0, 0, 375, 667 });
    auto sheet = std::make_shared<ActivityViewController>(std::vector<std::string> { "Watch Lantern Bay, on Quillmere", "https://example.com/v/1" });
    std::vector<std::string> outcomes;
    // The last word records whether the sheet is still presented when the handler runs. The
    // expected "none cancelled gone" thus proves that the handler comes after the dismissal, with
    // no activity type.
    sheet->setCompletionWithItemsHandler([&](std::optional<std::string> type, bool completed) {
        outcomes.push_back(type.value_or("none") + (completed ? " shared" : " cancelled") + (root->presentedViewController() ? " over" : " gone"));
    });
    root->presentViewController(sheet, true);
    loop.runFor(0.4);
    EXPECT_EQ(root->view()->window(), window.get()); // the screen stays beneath
    EXPECT_TRUE(TestDriver::findViewWithText("Watch Lantern Bay, on Quillmere"));
    EXPECT_TRUE(TestDriver::findViewWithText("https://example.com/v/1"));
    // On a phone the sheet rises from the bottom edge.
    gfx::Rect frame = sheet->sheetFrame();
    // The sheet ends 10 points above the bottom edge (667 - 10 = 657) and is centred across the
    // width (375 / 2 = 187.5).
    EXPECT_NEAR(frame.maxY(), 657, 0.5);
    EXPECT_NEAR(frame.midX(), 187.5, 0.5);

    ASSERT_TRUE(driver.tapViewWithText("Cancel"));
    loop.runFor(0.4);
    EXPECT_EQ(outcomes, (std::vector<std::string> { "none cancelled gone" }));
    EXPECT_FALSE(root->presentedViewController());
}

TEST_F(ActivityViewControllerTest, OnATabletTheSheetHangsBelowItsSourceRectangle)
{
    Application::sharedApplication().reset();
    fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Pad);
    open({ 0, 0, 1024, 768 });
    auto button = std::make_shared<Button>(ButtonType::Custom);
    button->setFrame({ 900, 20, 44, 44 });
    root->view()->addSubview(button);
    auto sheet = std::make_shared<ActivityViewController>(std::vector<std::string> { "Watch" });
    sheet->setPopoverSourceView(button);
    // The rectangle is in the button's own coordinates, so this covers the whole button although
    // its frame starts at 900, 20.
    sheet->setPopoverSourceRect({ 0, 0, 44, 44 });
    root->presentViewController(sheet, false);
    loop.runFor(0.1);
    gfx::Rect frame = sheet->sheetFrame();
    EXPECT_DOUBLE_EQ(frame.width(), ActivityViewController::kTabletSheetWidth);
    // The button's lower edge is at 20 + 44 = 64, and 64 + 10 = 74.
    EXPECT_NEAR(frame.minY(), 74, 0.5); // 10 points below the button
    // The right edge stops 10 points inside the screen: 1024 - 10 = 1014.
    EXPECT_NEAR(frame.maxX(), 1014, 0.5); // kept on screen
}
