#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace {

// The title's vertical adjustment moves the title label, or a title view, by its points from the
// bar's middle, and stays with the bar for the items pushed after it.
TEST(NavigationBarTest, TheTitleVerticalAdjustmentMovesTheTitleByItsPoints)
{
    for (double adjustment : { 0.0, 4.0, -3.0 }) {
        SCOPED_TRACE(adjustment);
        auto root = std::make_shared<ui::ViewController>();
        root->navigationItem().setTitle("SETTINGS");
        auto navigation = ui::NavigationController::create(root);
        auto window = ui::Window::create({ 0, 0, 375, 667 });
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        auto bar = navigation->navigationBar();
        bar->setTitleVerticalPositionAdjustment(adjustment);
        window->layoutIfNeeded();
        ASSERT_TRUE(bar->titleLabel());
        EXPECT_EQ(bar->titleLabel()->frame().minY(), adjustment);
        EXPECT_EQ(bar->titleLabel()->frame().height(), ui::NavigationBar::kHeight);

        auto next = std::make_shared<ui::ViewController>();
        next->navigationItem().setTitleView(ui::View::create({ 0, 0, 100, 20 }));
        navigation->pushViewController(next, false);
        window->layoutIfNeeded();
        ASSERT_TRUE(next->navigationItem().titleView()->superview());
        EXPECT_EQ(next->navigationItem().titleView()->frame(), gfx::Rect(137.5, 12 + adjustment, 100, 20));
    }
}

} // namespace
