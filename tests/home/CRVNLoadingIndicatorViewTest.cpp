#include "home/CRVNLoadingIndicatorView.h"

#include "platform/foundation/ManualRunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "support/SnapshotTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace {

class LoadingIndicatorTest : public ::testing::Test {
protected:
    void SetUp() override { window->addSubview(screen); }

    size_t overlays() const
    {
        return static_cast<size_t>(std::count_if(screen->subviews().begin(), screen->subviews().end(),
            [](const auto& v) { return std::dynamic_pointer_cast<CRVNLoadingIndicatorView>(v) != nullptr; }));
    }

    fnd::testing::ManualRunLoop runLoop;
    std::shared_ptr<ui::Window> window = ui::Window::create({ 0, 0, 375, 667 });
    std::shared_ptr<ui::View> screen = ui::View::create({ 0, 0, 375, 667 });
};

} // namespace

TEST_F(LoadingIndicatorTest, ShowingTwiceAddsOneOverlayThatOneHideFadesOutAndRemoves)
{
    CRVNLoadingIndicatorView::showLoadingForView(screen);
    CRVNLoadingIndicatorView::showLoadingForView(screen);
    ASSERT_EQ(overlays(), 1u);
    auto overlay = CRVNLoadingIndicatorView::loadingViewForView(*screen);
    ASSERT_TRUE(overlay);
    EXPECT_EQ(screen->subviews().back(), overlay); // topmost
    EXPECT_EQ(overlay->backgroundColor(), gfx::Color::black().withAlpha(0.4));
    EXPECT_EQ(overlay->indicatorView()->activityIndicatorViewStyle(), ui::ActivityIndicatorViewStyle::White);
    EXPECT_TRUE(overlay->indicatorView()->isAnimating());
    runLoop.runFor(0.1);
    EXPECT_NEAR(ui::ViewAnimation::presentationAlpha(*overlay), 0.5, 0.2); // fading in over 0.2 s
    runLoop.runFor(0.15);
    EXPECT_DOUBLE_EQ(overlay->alpha(), 1);

    // It fills the view, follows its size, and centres the indicator.
    screen->setFrame({ 0, 0, 667, 375 });
    window->layoutIfNeeded();
    EXPECT_EQ(overlay->frame(), (gfx::Rect { 0, 0, 667, 375 }));
    EXPECT_EQ(overlay->indicatorView()->frame().center(), (gfx::Point { 333.5, 187.5 }));

    CRVNLoadingIndicatorView::hideLoadingForView(screen);
    runLoop.runFor(0.1);
    EXPECT_EQ(overlays(), 1u); // still fading out
    runLoop.runFor(0.15);
    EXPECT_EQ(overlays(), 0u);
    EXPECT_FALSE(overlay->superview());
    EXPECT_FALSE(CRVNLoadingIndicatorView::loadingViewForView(*screen));
    // Hiding a view without an overlay does nothing.
    CRVNLoadingIndicatorView::hideLoadingForView(screen);
    runLoop.runFor(0.3);
    EXPECT_EQ(overlays(), 0u);
}

TEST_F(LoadingIndicatorTest, OnlyTheViewsOwnSubviewsAreSearched)
{
    auto inner = ui::View::create({ 10, 10, 100, 100 });
    screen->addSubview(inner);
    CRVNLoadingIndicatorView::showLoadingForView(inner);
    EXPECT_TRUE(CRVNLoadingIndicatorView::loadingViewForView(*inner));
    EXPECT_FALSE(CRVNLoadingIndicatorView::loadingViewForView(*screen));
    // So the outer view gets an overlay of its own, and hiding it leaves the inner one.
    CRVNLoadingIndicatorView::showLoadingForView(screen);
    EXPECT_EQ(overlays(), 1u);
    CRVNLoadingIndicatorView::hideLoadingForView(screen);
    runLoop.runFor(0.3);
    EXPECT_EQ(overlays(), 0u);
    EXPECT_TRUE(CRVNLoadingIndicatorView::loadingViewForView(*inner));
}

// Showing while the overlay fades out takes it back: exactly one overlay remains, shown in full,
// and the end of the earlier fade-out removes nothing.
TEST_F(LoadingIndicatorTest, ShowingDuringTheFadeOutKeepsThatOverlay)
{
    CRVNLoadingIndicatorView::showLoadingForView(screen);
    runLoop.runFor(0.3);
    auto overlay = CRVNLoadingIndicatorView::loadingViewForView(*screen);
    CRVNLoadingIndicatorView::hideLoadingForView(screen);
    runLoop.runFor(0.1);
    EXPECT_TRUE(overlay->isHiding());
    CRVNLoadingIndicatorView::showLoadingForView(screen);
    EXPECT_FALSE(overlay->isHiding());
    runLoop.runFor(1);
    EXPECT_EQ(overlays(), 1u);
    EXPECT_EQ(CRVNLoadingIndicatorView::loadingViewForView(*screen), overlay);
    EXPECT_DOUBLE_EQ(overlay->alpha(), 1);
    // And it can still be hidden for good.
    CRVNLoadingIndicatorView::hideLoadingForView(screen);
    runLoop.runFor(0.3);
    EXPECT_EQ(overlays(), 0u);
}

// A screen under the overlay, on a phone and on a tablet, against reference renderings
// (QM_UPDATE_SNAPSHOTS=1 rewrites them).
TEST_F(LoadingIndicatorTest, TheOverlayOverAScreenMatchesItsReferences)
{
    for (gfx::Size size : { gfx::Size { 375, 667 }, gfx::Size { 1024, 768 } }) {
        const std::string name = "loading-overlay-" + std::to_string(static_cast<int>(size.width)) + "x" + std::to_string(static_cast<int>(size.height));
        SCOPED_TRACE(name);
        auto device = ui::Window::create({ 0, 0, size.width, size.height });
        auto content = ui::View::create({ 0, 0, size.width, size.height });
        content->setBackgroundColor(gfx::Color::rgb255(16, 16, 16));
        auto stripe = ui::View::create({ 0, size.height / 3, size.width, 60 });
        stripe->setBackgroundColor(gfx::Color::rgb255(9, 183, 194));
        content->addSubview(stripe);
        device->addSubview(content);
        CRVNLoadingIndicatorView::showLoadingForView(content);
        runLoop.runFor(0.3);
        device->layoutIfNeeded();
        auto image = ui::ViewRenderer::imageOfView(*device, 1);

        if (qmtest::expectMatchesReferenceSnapshot(*image, "tests/home/snapshots/" + name + ".png") == qmtest::SnapshotResult::Written)
            continue;
        // The dimmed stripe: 60 % of its colour over the screen.
        gfx::Color dimmed = image->pixelAt(5, static_cast<int>(size.height / 3) + 30);
        EXPECT_NEAR(dimmed.green, 183.0 / 255 * 0.6, 0.02);
    }
}
