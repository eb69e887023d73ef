/*
 * Drives a menu footer view inside a phone-sized window and checks its visibility, taps and
 * layout. The view's state calls only queue their work on the main queue, so a test makes a call,
 * runs the manual loop until it is idle, and then reads which views show. Taps go through the test
 * driver by accessibility identifier, or straight to the view's handlers, and end up in a
 * recording delegate whose list is compared in order. Layout tests read frames after a layout
 * pass, and the last test compares a rendered image with a stored reference.
 */
#include "home/CRVNMenuFooterView.h"

#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "signin/CRVNDistributorsDistributorItem.h"
#include "support/SnapshotTesting.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using Operation = CRVNMenuFooterViewDelegate::Operation;

// Writes each call down as a short word, so one comparison checks both which calls arrived and
// their order. An operation listed in `unanswered` is reported as not answered; the set starts
// empty, so by default the delegate answers everything.
class RecordingFooterDelegate : public CRVNMenuFooterViewDelegate {
public:
    std::vector<std::string> heard;
    std::set<Operation> unanswered;

    bool answers(Operation operation) const override { return !unanswered.contains(operation); }
    void menuFooterViewScheduleButtonWasPressed() override { heard.push_back("schedule"); }
    void menuFooterViewSettingsButtonWasPressed() override { heard.push_back("settings"); }
    void menufooterViewSignInButtonWasPressed() override { heard.push_back("signIn"); }
    void menuFooterViewSignOutButtonWasPressed() override { heard.push_back("signOut"); }
    void menuFooterViewProviderWatermarkWasPressedWithId(const std::string& providerId) override { heard.push_back("logo " + providerId); }
};

// The loop is declared first, so it is built before the window and footer and destroyed after
// them. Nothing queued runs until a test runs the loop itself.
class MenuFooterTest : public ::testing::Test {
protected:
    // A footer of the given width at the bottom of a phone's window, laid out.
    void makeFooter(double width = 375)
    {
        // Replaces the window and footer of an earlier call, which lets one test try several
        // widths.
        window = ui::Window::create({ 0, 0, width, 667 });
        window->makeKeyAndVisible();
        footer = CRVNMenuFooterView::create();
        footer->setFrame({ 0, 667 - 140, width, 140 });
        window->addSubview(footer);
        // The footer is already in the window here, and the layout pass comes last, so a test can
        // read frames as soon as this helper returns.
        footer->setupConstraints();
        footer->setDelegate(delegate);
        window->layoutIfNeeded();
    }

    // Which of the sign-in area's views show: sign-in, sign-out, logo, spinner.
    std::vector<bool> shown() const
    {
        // The order is fixed by the comparisons below: { true, false, false, false } is the
        // signed-out look, { false, true, true, false } the signed-in one, and { false, false,
        // false, true } is authentication in progress.
        return { !footer->signInButton()->isHidden(), !footer->signOutButton()->isHidden(), !footer->providerWatermark()->isHidden(),
            !footer->activityIndicator()->isHidden() };
    }

    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<CRVNMenuFooterView> footer;
    std::shared_ptr<RecordingFooterDelegate> delegate = std::make_shared<RecordingFooterDelegate>();
};

} // namespace

TEST_F(MenuFooterTest, StartsSignedOutOnlyOnceTheMainQueueHasRun)
{
    makeFooter();
    // Before the main queue runs nothing is hidden yet, the spinner aside (stopped and hidden).
    EXPECT_EQ(shown(), (std::vector<bool> { true, true, true, false }));
    // The initial signed-out state is itself queued work, so only this run hides the sign-out
    // button and the logo.
    loop.runUntilIdle();
    EXPECT_EQ(shown(), (std::vector<bool> { true, false, false, false }));
    EXPECT_FALSE(footer->activityIndicator()->isAnimating());
    EXPECT_EQ(footer->signInButton()->currentTitle(), "Sign in to your TV provider to access all content");
    EXPECT_EQ(footer->signOutButton()->currentTitle(), "SIGN OUT");
    EXPECT_EQ(footer->signInButton()->displayedImageName(), "HomeMenuFooter-forward");
}

TEST_F(MenuFooterTest, TheLastStateCallWinsInTheOrderTheMainQueueRunsThem)
{
    makeFooter();
    loop.runUntilIdle();

    footer->beganAuthentication();
    EXPECT_EQ(shown(), (std::vector<bool> { true, false, false, false })); // not before the queue runs
    loop.runUntilIdle();
    EXPECT_EQ(shown(), (std::vector<bool> { false, false, false, true }));
    EXPECT_TRUE(footer->activityIndicator()->isAnimating());

    // Signing in has to undo the authentication look as well: the spinner goes away and both
    // signed-in views appear.
    footer->setUserIsAuthenticated(true);
    loop.runUntilIdle();
    EXPECT_EQ(shown(), (std::vector<bool> { false, true, true, false }));

    // Began, then signed out, before the queue runs: the sign-in button is back and the spinner stopped.
    footer->beganAuthentication();
    // Both changes are now waiting in the queue. They run in the order of the calls, so the
    // signed-out state is applied last and decides what shows.
    footer->setUserIsAuthenticated(false);
    loop.runUntilIdle();
    EXPECT_EQ(shown(), (std::vector<bool> { true, false, false, false }));
    EXPECT_FALSE(footer->activityIndicator()->isAnimating());

    // The spinner stops one turn after the visibility change.
    footer->beganAuthentication();
    loop.runUntilIdle();
    footer->setIsUserSignedIn(true);
    std::vector<bool> seenInBetween;
    // The probe is queued behind the visibility change but ahead of the spinner's stop, which
    // joins the queue only when that change runs. It therefore sees { true, true }: still
    // spinning, with the sign-out button already visible. It writes through a reference, so the
    // vector must outlive the run below.
    fnd::RunLoop::main().post([&] { seenInBetween = { footer->activityIndicator()->isAnimating(), !footer->signOutButton()->isHidden() }; });
    loop.runUntilIdle();
    EXPECT_EQ(seenInBetween, (std::vector<bool> { true, true }));
    EXPECT_FALSE(footer->activityIndicator()->isAnimating());
}

TEST_F(MenuFooterTest, QueuedStateChangesOfAFooterThatIsGoneDoNothing)
{
    auto gone = CRVNMenuFooterView::create();
    gone->beganAuthentication();
    std::weak_ptr<CRVNMenuFooterView> weak = gone;
    gone.reset();
    // Expiry right after the reset shows that the queued change does not keep the footer alive.
    // The run that follows must then get through that change without its footer.
    EXPECT_TRUE(weak.expired());
    loop.runUntilIdle();
}

TEST_F(MenuFooterTest, TapsReachOnlyADelegateThatAnswers)
{
    makeFooter();
    ui::TestDriver driver;
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("menuFooterSchedule")) << driver.lastError();
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("menuFooterSettings")) << driver.lastError();
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("menuFooterSignIn")) << driver.lastError();
    loop.runUntilIdle();
    EXPECT_EQ(delegate->heard, (std::vector<std::string> { "schedule", "settings", "signIn" }));

    // The sign-out button is hidden while signed out, so the footer has to be signed in before
    // that button can be tapped.
    footer->setUserIsAuthenticated(true);
    loop.runUntilIdle();
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("menuFooterSignOut")) << driver.lastError();
    // No provider has been set in this test; the handler passes on the id it is given.
    footer->providerWatermarkButtonTappedWithId("Harbourline");
    EXPECT_EQ(delegate->heard, (std::vector<std::string> { "schedule", "settings", "signIn", "signOut", "logo Harbourline" }));

    delegate->heard.clear();
    // Schedule, sign-out and the logo are now refused while settings is still answered, so of the
    // four actions below only "settings" may be recorded.
    delegate->unanswered = { Operation::menuFooterViewScheduleButtonWasPressed, Operation::menuFooterViewSignOutButtonWasPressed,
        Operation::menuFooterViewProviderWatermarkWasPressedWithId };
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("menuFooterSchedule"));
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("menuFooterSignOut"));
    footer->providerWatermarkButtonTappedWithId("Harbourline");
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("menuFooterSettings"));
    EXPECT_EQ(delegate->heard, (std::vector<std::string> { "settings" }));

    // With no delegate a tap must still go through without harm. The list is not cleared first, so
    // the single "settings" expected is the one from before.
    footer->setDelegate({});
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("menuFooterSettings"));
    EXPECT_EQ(delegate->heard, (std::vector<std::string> { "settings" }));
}

TEST_F(MenuFooterTest, ALogoTapOfTheProviderPassesItsIdThrough)
{
    makeFooter();
    auto item = std::make_shared<CRVNDistributorsDistributorItem>();
    // The name differs from the id on purpose of the check: a footer that reported the name would
    // record "logo Harbourline Cable" and fail.
    item->setName("Harbourline Cable");
    footer->setWaterMarkWithProviderId(std::string("Harbourline"), item);
    footer->setUserIsAuthenticated(true);
    loop.runUntilIdle();
    EXPECT_EQ(footer->providerWatermark()->providerId(), "Harbourline");
    footer->providerWatermark()->providerButtonTapped();
    EXPECT_EQ(delegate->heard, (std::vector<std::string> { "logo Harbourline" }));
}

TEST_F(MenuFooterTest, LaysOutItsPartsByTheFooterNumbers)
{
    makeFooter();
    loop.runUntilIdle();
    window->layoutIfNeeded();
    EXPECT_EQ(footer->backgroundView()->frame(), (gfx::Rect { 0, 0, 375, 140 }));
    // The lower band fills the footer to its end: 75 + 65 = 140.
    EXPECT_EQ(footer->bottomBlueView()->frame(), (gfx::Rect { 0, 75, 375, 65 }));
    EXPECT_EQ(footer->horizontalStroke()->frame(), (gfx::Rect { 10, 76, 355, 2 }));
    // The stroke is centred, (375 - 2) / 2 = 186.5. Each button keeps 4 points from it and from
    // the footer's side: 4 + 178.5 = 182.5 on the left, and 188.5 + 4 = 192.5 on the right.
    EXPECT_EQ(footer->verticalStroke()->frame(), (gfx::Rect { 186.5, 22, 2, 43 }));
    EXPECT_EQ(footer->scheduleButton()->frame(), (gfx::Rect { 4, 22, 178.5, 38 }));
    EXPECT_EQ(footer->settingsButton()->frame(), (gfx::Rect { 192.5, 22, 178.5, 38 }));
    EXPECT_EQ(footer->signInButton()->frame(), (gfx::Rect { 0, 80, 375, 60 }));
    gfx::Rect signOut = footer->signOutButton()->frame();
    EXPECT_EQ(signOut.maxX(), 375 - 19);
    EXPECT_EQ(signOut.y(), 100);
    EXPECT_EQ(signOut.height(), 40);
    // The button takes its natural width, so its left edge, and with it the logo's right edge,
    // depends on the title's font. That is why those edges are compared with each other and not
    // with fixed numbers.
    EXPECT_EQ(signOut.width(), footer->signOutButton()->intrinsicContentSize().width);
    gfx::Rect logo = footer->providerWatermark()->frame();
    EXPECT_EQ(logo.x(), 19);
    EXPECT_EQ(logo.maxX(), signOut.x());
    // 78 is the lower edge of the horizontal stroke, 76 + 2. The logo keeps 16 points from it and
    // from the footer's bottom.
    EXPECT_EQ(logo.y(), 78 + 16);
    EXPECT_EQ(logo.maxY(), 140 - 16);
    // The sign-out title sits in the button's upper half.
    EXPECT_LT(footer->signOutButton()->titleLabel()->center().y, 20);
    // The spinner is centred on the sign-in button.
    EXPECT_EQ(footer->activityIndicator()->center(), (gfx::Point { 187.5, 110 }));
}

TEST_F(MenuFooterTest, TheSignInTitleFollowsTheWidthWithItsArrowAfterIt)
{
    // 270 gives a font of exactly 10 points; the other two give fractions, such as 375 / 27 =
    // 13.89, so a rounded size would fail.
    for (double width : { 270.0, 375.0, 348.16 }) {
        SCOPED_TRACE(width);
        makeFooter(width);
        loop.runUntilIdle();
        // The insets are worked out from the widths of the previous layout, so this second pass is
        // needed after the one in makeFooter.
        window->layoutIfNeeded();
        const auto& button = footer->signInButton();
        EXPECT_DOUBLE_EQ(button->titleLabel()->font().pointSize(), width / 27);
        // The insets move the arrow after the title, 5 points apart, by the parts' widths of the
        // layout before (the platform's placement by such insets is tested with the button itself).
        const double arrowWidth = button->imageView()->frame().width();
        EXPECT_EQ(arrowWidth, footer->signInButtonImage()->size().width);
        EXPECT_EQ(button->titleEdgeInsets(), (gfx::EdgeInsets { 0, -(arrowWidth + 5), 0, arrowWidth }));
        const gfx::EdgeInsets image = button->imageEdgeInsets();
        EXPECT_GT(-image.right, width / 2);
        // The arrow moves right by the title's width and the gap: a title 200 wide gives a right
        // inset of -200 and a left inset of 205.
        EXPECT_EQ(image.left, -image.right + 5);
        EXPECT_GT(button->imageView()->frame().x(), button->titleLabel()->frame().x());
        EXPECT_NEAR(button->imageView()->center().y, button->titleLabel()->center().y, 0.01);
        // The title reads whole inside the footer, the arrow after it.
        const auto title = button->titleLabel()->frame();
        EXPECT_GE(title.x(), 0);
        // A label narrower than its natural width would cut the title short.
        EXPECT_GE(title.width(), button->titleLabel()->intrinsicContentSize().width - 0.01);
        EXPECT_LE(button->imageView()->frame().maxX(), button->bounds().width());
    }
    // The loop is not run here, so the font size must come from layout alone and not from queued
    // work.
    makeFooter(270);
    EXPECT_DOUBLE_EQ(footer->signInButton()->titleLabel()->font().pointSize(), 10);
}

TEST_F(MenuFooterTest, IconButtonsCentreTheirIconTenPointsUpWithTheLabelTwentyBelowIt)
{
    makeFooter();
    const auto& button = footer->scheduleButton();
    EXPECT_EQ(button->buttonLabel()->text(), "SCHEDULE");
    EXPECT_EQ(footer->settingsButton()->buttonLabel()->text(), "SETTINGS");
    // 178.5 x 38 rounds up to 179 x 38; the icon is 26 x 26: x = ceil(89.5 - 13), y = ceil(19 - 13 - 10).
    EXPECT_EQ(button->buttonImageView()->frame(), (gfx::Rect { 77, -4, 26, 26 }));
    // The icon's centre is (77 + 13, -4 + 13) = (90, 9), and the label's is 20 below that.
    EXPECT_EQ(button->buttonLabel()->center(), (gfx::Point { 90, 29 }));
    EXPECT_EQ(button->buttonImageView()->displayedImageName(), "MenuFooter-Schedule-Icon");
}

// The signed-in footer: the provider (here one without a logo image, so its name) with "SIGN OUT"
// beside it, against its reference rendering (QM_UPDATE_SNAPSHOTS=1 rewrites it).
TEST_F(MenuFooterTest, TheSignedInFooterMatchesItsReference)
{
    makeFooter();
    window->setBackgroundColor(gfx::Color::rgb255(16, 16, 16));
    auto item = std::make_shared<CRVNDistributorsDistributorItem>();
    item->setName("Harbourline");
    footer->setWaterMarkWithProviderId(std::string("Harbourline"), item);
    footer->setUserIsAuthenticated(true);
    // Gives the queued state change time to run before the layout and the rendering.
    loop.runFor(1);
    window->layoutIfNeeded();
    auto image = ui::ViewRenderer::imageOfView(*footer, 1);
    qmtest::expectMatchesReferenceSnapshot(*image, "tests/home/snapshots/menu-footer-signed-in-375x140.png");
}
