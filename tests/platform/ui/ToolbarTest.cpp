/*
 * Checks bar button items from three sides: the properties of system items, their layout and taps
 * in a toolbar, and their use in a navigation bar. Items are descriptions; the bar makes the views
 * for them, so a test goes from item to view and taps by title. Handlers write names into a list
 * on the fixture, which shows both that a tap arrived and in which order. A new set of items takes
 * effect after the window is laid out.
 */
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ui;

namespace {

class ToolbarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application::sharedApplication().reset();
        Screen::mainScreen().setUserInterfaceIdiom(UserInterfaceIdiom::Phone);
        window = Window::create({ 0, 0, 375, 667 });
        window->makeKeyAndVisible();
    }
    void TearDown() override { Application::sharedApplication().reset(); }

    // Makes a system item that adds the given name to taps when it is pressed. The name is copied
    // into the handler, but the fixture is captured by pointer, so the handler must not run after
    // the test object is gone.
    std::shared_ptr<BarButtonItem> recorded(BarButtonSystemItem kind, const std::string& name)
    {
        return BarButtonItem::systemItem(kind, [this, name](BarButtonItem&) { taps.push_back(name); });
    }

    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<Window> window;
    std::vector<std::string> taps;
    TestDriver driver;
};

TEST_F(ToolbarTest, SystemItemsCarryTheirTitlesStylesAndKinds)
{
    struct Case {
        BarButtonSystemItem kind;
        std::string title;
        BarButtonItemStyle style;
    };
    for (const Case& c : { Case { BarButtonSystemItem::Done, "Done", BarButtonItemStyle::Done },
             Case { BarButtonSystemItem::Cancel, "Cancel", BarButtonItemStyle::Plain },
             Case { BarButtonSystemItem::FlexibleSpace, "", BarButtonItemStyle::Plain } }) {
        // Made with no handler: an item can be read without being given an action.
        auto item = BarButtonItem::systemItem(c.kind);
        EXPECT_EQ(item->systemItem(), c.kind);
        EXPECT_EQ(item->title(), c.title);
        EXPECT_EQ(item->style(), c.style);
        EXPECT_EQ(item->customView(), nullptr);
    }
    // A Done button is drawn in bold, a Cancel button in the regular face.
    auto done = BarButtonItem::buttonForItem(BarButtonItem::systemItem(BarButtonSystemItem::Done));
    auto cancel = BarButtonItem::buttonForItem(BarButtonItem::systemItem(BarButtonSystemItem::Cancel));
    // The bold font is built at the size of the Cancel title, so this also checks that both
    // buttons use the same size and differ in weight alone.
    EXPECT_EQ(done->titleLabel()->font(), gfx::Font::boldSystemFontOfSize(cancel->titleLabel()->font().pointSize()));
    EXPECT_FALSE(cancel->titleLabel()->font() == done->titleLabel()->font());
}

TEST_F(ToolbarTest, ItemsLineUpWithFlexibleSpacesSharingTheFreeWidthAndTakeTaps)
{
    auto toolbar = Toolbar::create();
    toolbar->setBarStyle(BarStyle::BlackTranslucent);
    toolbar->setTintColor(gfx::Color::rgb255(9, 183, 194));
    auto cancel = recorded(BarButtonSystemItem::Cancel, "cancel");
    auto done = recorded(BarButtonSystemItem::Done, "done");
    toolbar->setItems({ cancel, BarButtonItem::systemItem(BarButtonSystemItem::FlexibleSpace), done });
    toolbar->sizeToFit();
    // No width of its own: the screen's; the bar's height.
    EXPECT_EQ(toolbar->bounds().size, (gfx::Size { 375, Toolbar::kHeight }));
    // sizeToFit settles only the size, so the bar is given its place by hand before layout.
    toolbar->setFrame({ 0, 600, 375, 44 });
    window->addSubview(toolbar);
    window->layoutIfNeeded();

    auto cancelView = toolbar->viewForItem(*cancel);
    auto doneView = toolbar->viewForItem(*done);
    ASSERT_TRUE(cancelView && doneView);
    // A flexible space takes up width but has no view, so callers must be ready for null here.
    EXPECT_EQ(toolbar->viewForItem(*toolbar->items()[1]), nullptr);
    // Cancel starts one item spacing in from the left edge, and Done ends the same distance from
    // the right.
    EXPECT_EQ(cancelView->frame().x(), Toolbar::kItemSpacing);
    // The flexible space pushes Done to the right edge.
    EXPECT_DOUBLE_EQ(doneView->frame().maxX(), 375 - Toolbar::kItemSpacing);
    EXPECT_EQ(doneView->frame().height(), Toolbar::kHeight);
    // The buttons take the bar's tint.
    auto doneButton = std::dynamic_pointer_cast<Button>(doneView);
    // The cast fails if the bar uses some other kind of view for the item, and the colour below
    // could not be read.
    ASSERT_TRUE(doneButton);
    EXPECT_EQ(doneButton->currentTitleColor(), gfx::Color::rgb255(9, 183, 194));

    ASSERT_TRUE(driver.tapViewWithText("Done")) << driver.lastError();
    ASSERT_TRUE(driver.tapViewWithText("Cancel")) << driver.lastError();
    // Done was tapped first, so the list follows the taps and not the order of the items in the
    // bar.
    EXPECT_EQ(taps, (std::vector<std::string> { "done", "cancel" }));

    // Two flexible spaces share the free width: the middle item sits in the middle.
    auto middle = recorded(BarButtonSystemItem::Done, "middle");
    toolbar->setItems({ BarButtonItem::systemItem(BarButtonSystemItem::FlexibleSpace), middle,
        BarButtonItem::systemItem(BarButtonSystemItem::FlexibleSpace) });
    window->layoutIfNeeded();
    // Half of 375 is 187.5; the tolerance of 0.5 leaves room for rounding to whole points.
    EXPECT_NEAR(toolbar->viewForItem(*middle)->frame().center().x, 375.0 / 2, 0.5);
    // cancelView still holds the old view, which makes it possible to check that it has left the
    // bar.
    EXPECT_EQ(cancelView->superview(), nullptr); // the earlier items' views are gone
}

TEST_F(ToolbarTest, NavigationBarButtonsComeFromTheSameItemButtons)
{
    auto root = std::make_shared<ViewController>();
    // The items are set on the controller's navigation item before the navigation controller
    // exists, so the bar must pick them up when it is built.
    root->navigationItem().setRightBarButtonItems({ recorded(BarButtonSystemItem::Done, "done") });
    auto navigation = NavigationController::create(root);
    window->setRootViewController(navigation);
    window->layoutIfNeeded();
    ASSERT_TRUE(driver.tapViewWithText("Done")) << driver.lastError();
    // One tap must run the handler exactly once, just as it does in a toolbar.
    EXPECT_EQ(taps, std::vector<std::string> { "done" });
}

} // namespace
