/*
 * Drives a CRVNHomeHeaderView through button presses, menu animations and rendering, and checks
 * what its delegate hears, where its subviews sit, and which icons show. The fixture builds a
 * phone- or tablet-sized window with the header across its top, and each test then sends control
 * events or starts an animation and reads the result. Animations advance through the fixture's
 * manual run loop, so a test has to call runFor after starting one before it checks the end state.
 * The device idiom and the animation engine are shared by the whole process and are put back after
 * each test.
 */
#include "home/CRVNHomeHeaderView.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Control.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "support/SnapshotTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace {

using HeaderOperation = CRVNHomeHeaderViewDelegate::Operation;

// Writes down the presses it is told of, in order, and can be made to decline chosen operations
// through answers().
class RecordingHeaderDelegate : public CRVNHomeHeaderViewDelegate {
public:
    std::vector<std::string> heard;
    // Empty by default, so every operation is answered until a test puts one in here.
    std::set<HeaderOperation> unanswered;

    bool answers(HeaderOperation operation) const override { return !unanswered.contains(operation); }
    void homeHeaderViewMenuButtonWasPressed() override { heard.push_back("menu"); }
    void homeHeaderViewSearchButtonWasPressed() override { heard.push_back("search"); }
};

// Reads the angle in radians from the matrix: a pure rotation has a = cos and b = sin, so atan2(b,
// a) gives it back within -pi to pi. A half turn sits at the edge of that range, where the sign of
// a tiny b decides between pi and -pi.
double rotationOf(const ui::View& view)
{
    const auto t = view.layer().affineTransform();
    return std::atan2(t.b, t.a);
}

class HomeHeaderViewTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Runs before the fixture's members are destroyed, so the engine is reset while the
        // window, header and loop still exist.
        ui::AnimationEngine::shared().reset();
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
    }

    // Builds a fresh window and header, replacing those of an earlier call, so one test can go
    // from phone to tablet.
    void makeHeader(fnd::UserInterfaceIdiom idiom = fnd::UserInterfaceIdiom::Phone)
    {
        // Set before the header is created, so creation and layout both see the requested idiom.
        fnd::Device::currentDevice().setUserInterfaceIdiom(idiom);
        const double width = idiom == fnd::UserInterfaceIdiom::Pad ? 1024 : 375;
        window = ui::Window::create({ 0, 0, width, idiom == fnd::UserInterfaceIdiom::Pad ? 768.0 : 667.0 });
        window->setBackgroundColor(gfx::Color::rgb255(40, 40, 40));
        window->makeKeyAndVisible();
        header = CRVNHomeHeaderView::create();
        header->setFrame({ 0, 0, width, 80 });
        window->addSubview(header);
        // Forces layout now, because tests read frames without running the loop first.
        window->layoutIfNeeded();
    }

    // Declared first and so destroyed last: the header and window references are released while
    // the loop still exists.
    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<CRVNHomeHeaderView> header;
};

TEST_F(HomeHeaderViewTest, BothMenuButtonsAndBothSearchButtonsReachTheDelegate)
{
    makeHeader();
    auto delegate = std::make_shared<RecordingHeaderDelegate>();
    header->setDelegate(delegate);
    // Events go straight to the controls, so the close and teal search buttons can be pressed
    // although they start at alpha 0.
    for (const auto& button : { header->burgerButton(), header->closeButton(), header->searchButton(), header->searchButtonTeal() })
        button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(delegate->heard, (std::vector<std::string> { "menu", "menu", "search", "search" }));

    // A delegate that does not answer, and no delegate at all: nothing happens.
    delegate->unanswered = { HeaderOperation::homeHeaderViewMenuButtonWasPressed };
    header->burgerButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(delegate->heard.size(), 4u);
    // Drops the test's own reference; the press that follows has no recorder left to inspect and
    // only has to return without crashing.
    delegate.reset();
    header->searchButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
}

TEST_F(HomeHeaderViewTest, SubviewsStartWithTheWhiteIconsAndSitOnTheLogosLine)
{
    makeHeader();
    EXPECT_EQ(header->burgerButton()->accessibilityIdentifier(), "home-menu");
    EXPECT_EQ(header->closeButton()->accessibilityIdentifier(), "home-close");
    EXPECT_EQ(header->searchButton()->accessibilityIdentifier(), "home-search");
    EXPECT_EQ(header->castButton()->accessibilityIdentifier(), "home-cast");
    const std::vector<double> alphas { header->corvaneLogo()->alpha(), header->corvaneLogoGold()->alpha(), header->burgerButton()->alpha(),
        header->closeButton()->alpha(), header->searchButton()->alpha(), header->searchButtonTeal()->alpha(), header->castButton()->alpha(),
        header->tintedCastButton()->alpha() };
    // The list alternates each white item with its coloured or close counterpart, hence the 1, 0
    // pairs.
    EXPECT_EQ(alphas, (std::vector<double> { 1, 0, 1, 0, 1, 0, 1, 0 }));
    // The components are 24, 169 and 181 divided by 255, rounded to single precision.
    EXPECT_EQ(header->tintedCastButton()->tintColor(), gfx::Color::rgba(0.0941176488995552, 0.6627451181411743, 0.7098039388656616, 1));

    const auto logo = header->corvaneLogo()->frame();
    EXPECT_DOUBLE_EQ(logo.origin.y, 15);
    EXPECT_DOUBLE_EQ(logo.midX(), 375.0 / 2);
    const auto cast = header->castButton()->frame();
    EXPECT_DOUBLE_EQ(cast.width(), 50);
    EXPECT_DOUBLE_EQ(cast.height(), 50);
    // The cast button's 50-point frame overlaps the search button's left edge by 10 points.
    EXPECT_DOUBLE_EQ(cast.maxX(), header->searchButton()->frame().minX() + 10);
    EXPECT_DOUBLE_EQ(header->searchButton()->frame().maxX(), 375);
    EXPECT_DOUBLE_EQ(header->burgerButton()->frame().minX(), 0);
    for (const auto& view : std::vector<std::shared_ptr<ui::View>> { header->burgerButton(), header->searchButton(), header->castButton() })
        EXPECT_DOUBLE_EQ(view->frame().midY(), logo.midY());
    EXPECT_EQ(header->closeButton()->center(), header->burgerButton()->center());
    EXPECT_EQ(header->tintedCastButton()->frame(), cast);
}

TEST_F(HomeHeaderViewTest, ARequestWhileOpeningIsIgnoredAndTheOpenStateIsReached)
{
    makeHeader();
    header->menuOpenAnimation();
    EXPECT_TRUE(header->headerTransitioning());
    loop.runFor(0.05);
    // Comes 0.05 s into the opening, while the header is still transitioning, so it must neither
    // reverse the run nor be queued for later.
    header->menuCloseAnimation();
    loop.runFor(0.5);
    EXPECT_FALSE(header->headerTransitioning());
    EXPECT_TRUE(header->headerInMenuOpenState());
    EXPECT_NEAR(rotationOf(*header->closeButton()), std::numbers::pi, 1e-6);
    EXPECT_DOUBLE_EQ(header->closeButton()->alpha(), 1);
    EXPECT_DOUBLE_EQ(header->burgerButton()->alpha(), 0);
    EXPECT_DOUBLE_EQ(header->corvaneLogoGold()->alpha(), 1);
    EXPECT_DOUBLE_EQ(header->searchButtonTeal()->alpha(), 1);
    EXPECT_DOUBLE_EQ(header->castButton()->alpha(), 0);
    EXPECT_DOUBLE_EQ(header->tintedCastButton()->alpha(), 1);
}

TEST_F(HomeHeaderViewTest, OpenThenCloseLeavesOnlyTheWhiteIcons)
{
    makeHeader();
    header->menuOpenAnimation();
    // Lets the opening finish; a close request made during it would be ignored.
    loop.runFor(0.5);
    header->menuCloseAnimation();
    loop.runFor(0.5);
    EXPECT_FALSE(header->headerInMenuOpenState());
    EXPECT_FALSE(header->headerTransitioning());
    EXPECT_NEAR(rotationOf(*header->burgerButton()), 0, 1e-9);
    EXPECT_DOUBLE_EQ(header->burgerButton()->alpha(), 1);
    EXPECT_DOUBLE_EQ(header->closeButton()->alpha(), 0);
    EXPECT_DOUBLE_EQ(header->corvaneLogoGold()->alpha(), 0);
    EXPECT_DOUBLE_EQ(header->searchButtonTeal()->alpha(), 0);
    EXPECT_DOUBLE_EQ(header->castButton()->alpha(), 1);
    EXPECT_DOUBLE_EQ(header->tintedCastButton()->alpha(), 0);
    EXPECT_DOUBLE_EQ(header->corvaneLogo()->alpha(), 1);
    EXPECT_DOUBLE_EQ(header->searchButton()->alpha(), 1);
}

// The turn-in of each run waits 0.075 s from that run's start, however long after the bar's
// creation the run comes.
TEST_F(HomeHeaderViewTest, ARunAnHourLaterStillTurnsTheCloseButtonInAfterTheDelay)
{
    makeHeader();
    loop.runFor(3600);
    header->menuOpenAnimation();
    // No time is run between the start and this check, so both sides use the same clock reading.
    EXPECT_DOUBLE_EQ(header->rotationInAnimation()->beginTime(), ui::AnimationEngine::currentMediaTime() + CRVNHomeHeaderView::kTurnInDelay);
    // The float literal widened to double differs from 0.15 by about 6e-9, too much for a
    // comparison with plain 0.15.
    EXPECT_DOUBLE_EQ(header->rotationInAnimation()->duration(), static_cast<double>(0.15f));
    // At 0.05 s the 0.075 s delay has not passed, so the close button is still hidden.
    loop.runFor(0.05);
    EXPECT_DOUBLE_EQ(header->closeButton()->alpha(), 0);
    EXPECT_TRUE(header->headerTransitioning());
    loop.runFor(0.05);
    // At 0.10 s the turn-in is 0.025 s into its 0.15 s, one sixth of the way. The bounds accept
    // any angle from 135 degrees up to, but not including, 180, so they do not fix the easing.
    const double midway = rotationOf(*header->closeButton());
    EXPECT_GE(midway, 3 * std::numbers::pi / 4 - 1e-9);
    EXPECT_LT(midway, std::numbers::pi);
    loop.runFor(0.5);
    EXPECT_NEAR(rotationOf(*header->closeButton()), std::numbers::pi, 1e-6);
    EXPECT_TRUE(header->headerInMenuOpenState());
}

TEST_F(HomeHeaderViewTest, TabletFadesLogoSearchAndCastOutAndBack)
{
    makeHeader(fnd::UserInterfaceIdiom::Pad);
    header->tabletMenuOpenAnimation();
    loop.runFor(0.5);
    EXPECT_DOUBLE_EQ(header->corvaneLogo()->alpha(), 0);
    EXPECT_DOUBLE_EQ(header->searchButton()->alpha(), 0);
    EXPECT_DOUBLE_EQ(header->castButton()->alpha(), 0);
    // Unlike the phone's opening, the tablet's keeps the burger button visible and does not bring
    // in the gold logo.
    EXPECT_DOUBLE_EQ(header->burgerButton()->alpha(), 1);
    EXPECT_DOUBLE_EQ(header->corvaneLogoGold()->alpha(), 0);
    header->tabletMenuCloseAnimation();
    loop.runFor(0.5);
    EXPECT_DOUBLE_EQ(header->corvaneLogo()->alpha(), 1);
    EXPECT_DOUBLE_EQ(header->searchButton()->alpha(), 1);
    EXPECT_DOUBLE_EQ(header->castButton()->alpha(), 1);
}

// The bar closed and open on a phone, and closed on a tablet, against their references
// (QM_UPDATE_SNAPSHOTS=1 rewrites them).
TEST_F(HomeHeaderViewTest, HeaderLooksMatchTheirReferences)
{
    makeHeader();
    qmtest::expectMatchesReferenceSnapshot(*ui::ViewRenderer::imageOfView(*window, 1), "tests/home/snapshots/home-header-closed-375x667.png");
    header->menuOpenAnimation();
    // Rendering waits until the animation has ended, so the image shows a settled state and not a
    // frame in between.
    loop.runFor(0.5);
    qmtest::expectMatchesReferenceSnapshot(*ui::ViewRenderer::imageOfView(*window, 1), "tests/home/snapshots/home-header-open-375x667.png");

    // Starts again with a closed header in a 1024 by 768 window; the tablet is then compared open
    // as well.
    makeHeader(fnd::UserInterfaceIdiom::Pad);
    qmtest::expectMatchesReferenceSnapshot(*ui::ViewRenderer::imageOfView(*window, 1), "tests/home/snapshots/home-header-closed-1024x768.png");
    header->tabletMenuOpenAnimation();
    loop.runFor(0.5);
    qmtest::expectMatchesReferenceSnapshot(*ui::ViewRenderer::imageOfView(*window, 1), "tests/home/snapshots/home-header-open-1024x768.png");
}

} // namespace
