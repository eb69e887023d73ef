/*
 * Exercises a tablet side menu end to end: opening and closing, left panels, detail pages, header
 * and footer. A test that needs the menu calls makeMenu first, acts through a method or a
 * simulated tap, then advances the run loop with settle and reads frames, alphas and view parents.
 * The recording owner writes down the callbacks it gets, so tests can compare their order and see
 * whether they came during the move. The waits are chosen around the animation lengths: 0.15 s for
 * the menu's move and a panel's slide, 0.05 s for the back fade and the details fades. Changing
 * one of those lengths means revisiting the waits throughout.
 */
#include "home/CRVNMenuControllerTablet.h"

#include "content/QMContent.h"
#include "content/QMMenu.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "support/AppScreenTracking.h"
#include "support/SnapshotTesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

using json = nlohmann::json;
using TabletOperation = CRVNMenuControllerDelegate::Operation;

namespace {

// The owner of a tablet menu: records what it hears, with whether the menu was still moving, and
// adopts installed panels as its children.
class RecordingTabletOwner : public CRVNMenuControllerDelegate {
public:
    // In call order. Tests clear it just before the step they examine, so front(), back() and
    // whole-list comparisons speak of that step alone.
    std::vector<std::string> heard;
    // Operations that answers() refuses. Empty by default, so an owner answers everything until a
    // test inserts one.
    std::set<TabletOperation> unanswered;
    std::shared_ptr<ui::ViewController> ownerController = std::make_shared<ui::ViewController>();
    // Returns false until makeMenu puts in a check of the real move animation, so note() can be
    // called without a menu.
    std::function<bool()> menuMoving = [] { return false; };

    bool answers(TabletOperation operation) const override { return !unanswered.contains(operation); }
    // The state is sampled at the moment of the call. A close heard during the move is stored as
    // "didCloseMenu (moving)", the same call after the move as plain "didCloseMenu", so one string
    // comparison checks both event and timing.
    void note(const std::string& what) { heard.push_back(menuMoving() ? what + " (moving)" : what); }
    void didSelectMenuItemWithContent(const std::shared_ptr<QMContent>&) override { note("didSelectMenuItemWithContent"); }
    void didClickOnLiveTvButton() override { note("didClickOnLiveTvButton"); }
    void didClickOnLeftButton() override { note("didClickOnLeftButton"); }
    void didClickOnCloseButton() override { note("didClickOnCloseButton"); }
    // The id becomes part of the entry, so "Brightwave" is stored as "didClickOnProviderWatermark
    // Brightwave".
    void didClickOnProviderWatermarkWithProviderId(const std::string& id) override { note("didClickOnProviderWatermark " + id); }
    void addViewController(const std::shared_ptr<ui::ViewController>& controller) override
    {
        // Noted before the adoption. A panel installed ahead of the move therefore leaves the
        // entry without the moving mark.
        note("addViewController");
        ownerController->addChildViewController(controller);
    }
    void didOpenMenu() override { note("didOpenMenu"); }
    void didCloseMenu() override { note("didCloseMenu"); }
    void didClickOnResumeWatching() override { note("didClickOnResumeWatching"); }
    void didClickOnSearch() override { note("didClickOnSearch"); }
};

// Covers three kinds of entry: one that does not expand, one that expands to two shows, and one
// that expands to an empty list.
std::shared_ptr<QMMenu> tabletMenuModel()
{
    // The other identifiers are derived from the id: "QMS100" gives the partner id "P-QMS100" and
    // the link "/api/QMS100".
    auto item = [](std::string id, std::string name) {
        return json { { "id", id }, { "link_type", "Show" }, { "partner_api_id", "P-" + id }, { "name", name }, { "link_url", "/api/" + id } };
    };
    return std::make_shared<QMMenu>(json { { "menu_items",
        json::array({
            { { "display_label", "Live TV" }, { "link_type", "Live" }, { "expandable", false } },
            { { "display_label", "Shows" }, { "link_type", "Shows" }, { "expandable", true },
                { "items", json::array({ item("QMS100", "Lantern Bay"), item("QMS200", "Night Harbour") }) } },
            { { "display_label", "Movies" }, { "link_type", "Movies" }, { "expandable", true }, { "items", json::array() } },
        }) } });
}

// A bare controller with a plain background is enough here, since the tests look at where a panel
// sits and who its parent is, not at its content.
std::shared_ptr<ui::ViewController> colouredPanel(gfx::Color colour)
{
    auto panel = std::make_shared<ui::ViewController>();
    panel->view()->setBackgroundColor(colour);
    return panel;
}

// A 1024 x 768 tablet window whose content view (the owner's screen) hosts the side menu.
class TabletMenuTest : public ::testing::Test {
protected:
    // The application, the animation engine and the current device are shared by all tests in the
    // process, so each test starts by resetting the first two and choosing the tablet idiom before
    // it builds a menu.
    void SetUp() override
    {
        ui::Application::sharedApplication().reset();
        ui::AnimationEngine::shared().reset();
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Pad);
    }
    // Runs while the fixture's window and menu still exist, as gtest destroys members afterwards.
    // The idiom goes back to Phone so that later tests in the same process don't run as a tablet.
    void TearDown() override
    {
        ui::AnimationEngine::shared().reset();
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
    }

    // May be called again within a test: it replaces window, content and menu but keeps the loop
    // and the current owner. A test that wants a fresh owner must assign it before the call,
    // because the delegate is set in here.
    void makeMenu(bool withOwner = true)
    {
        window = ui::Window::create({ 0, 0, 1024, 768 });
        window->makeKeyAndVisible();
        content = ui::View::create({ 0, 0, 1024, 768 });
        content->setBackgroundColor(gfx::Color::rgb255(40, 70, 110));
        window->addSubview(content);
        CRVNMenuController::Sources sources;
        sources.menu = tabletMenuModel();
        sources.signedInWithSSO = [] { return false; };
        sources.openDeepLink = [](const std::string&, const std::shared_ptr<ui::Window>&) {};
        menu = CRVNMenuControllerTablet::create(content, gfx::Image::imageNamed("ui_icon_close-color"), sources);
        if (withOwner) {
            // The owner stores this closure, so a strong pointer would let the owner keep the menu
            // alive. Once the menu is gone the lock fails and the answer is false.
            std::weak_ptr<CRVNMenuControllerTablet> weak = menu;
            owner->menuMoving = [weak] {
                auto tablet = weak.lock();
                return tablet && tablet->menuMoveAnimation()->isRunning();
            };
            menu->setDelegate(owner);
        }
        menu->setupConstraints();
        // No time passes, but the layout is forced, so frames can be read as soon as makeMenu
        // returns.
        settle(0);
    }

    // The loop runs before the layout because animations change constraint constants, and frames
    // follow them only at layout. In the other order a test could read frames from before the last
    // animation step.
    void settle(double seconds)
    {
        loop.runFor(seconds);
        window->layoutIfNeeded();
    }
    // Opens the menu and lets every animation end.
    void openFully(const std::shared_ptr<ui::ViewController>& panel = nullptr)
    {
        // This is a toggle: on a menu that is already open it would close it. Callers must
        // therefore start from a closed menu.
        menu->toggleMenuWithLeftViewController(panel);
        // Longer than the 0.15 s move, so the menu is at rest afterwards.
        settle(0.2);
    }

    // How far the menu has come out, in points: 0 when closed, 0.34 x 1024 = 348.16 when open.
    double constant() const { return menu->menuRightConstraint()->constant(); }
    // Runs opposite to the back fade: 0.8 when the menu is closed, 0 when it is open.
    double maskAlpha() const { return menu->menuView()->fadeMaskView()->alpha(); }
    // 0 when closed, 0.7 when open.
    double backFadeAlpha() const { return menu->menuBackFadeView()->alpha(); }

    // Declared first and so destroyed last, after the window, the menu and the owner.
    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::View> content;
    std::shared_ptr<CRVNMenuControllerTablet> menu;
    std::shared_ptr<RecordingTabletOwner> owner = std::make_shared<RecordingTabletOwner>();
};

} // namespace

TEST_F(TabletMenuTest, LaysOutASideMenuAThirdOfTheScreenWideJustOffTheLeftEdge)
{
    makeMenu();
    const auto& menuView = menu->menuView();
    // 0.34 x 1024 = 348.16, its frame snapped to whole pixels.
    const double pixel = 1 / ui::Screen::mainScreen().scale();
    // Half a pixel is allowed for the snapping. At a scale of 2, for example, a pixel is 0.5
    // points and the tolerance 0.25.
    EXPECT_NEAR(menuView->frame().size.width, 348.16, pixel / 2);
    EXPECT_NEAR(menuView->frame().origin.x, -348.16, pixel / 2);
    EXPECT_EQ(menuView->frame().size.height, 768);
    EXPECT_EQ(menu->menuHeaderView()->frame(), (gfx::Rect { 0, 0, menuView->frame().size.width, 64 }));
    // The footer sits at the bottom: 768 - 140 = 628.
    EXPECT_EQ(menu->menuFooterView()->frame(), (gfx::Rect { 0, 628, menuView->frame().size.width, 140 }));
    EXPECT_EQ(menu->menuBackFadeView()->frame(), (gfx::Rect { 0, 0, 1024, 768 }));
    // The details area begins at the menu's right edge, which is -348.16 + 348.16 = 0 while the
    // menu is closed, so it spans the full 1024 points.
    EXPECT_NEAR(menu->detailsContentView()->frame().origin.x, 0, 1e-9);
    EXPECT_EQ(menu->detailsContentView()->frame().size.width, 1024);

    // Back fade, details area and menu over the owner's screen, in that order; footer and header on
    // top of the menu; the title strip never shows.
    const auto& stack = content->subviews();
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_EQ(stack[0], menu->menuBackFadeView());
    EXPECT_EQ(stack[1], menu->detailsContentView());
    EXPECT_EQ(stack[2], menuView);
    const auto& inMenu = menuView->subviews();
    // Guards the index below: size() is unsigned, so size() - 2 would wrap round on a shorter
    // list.
    ASSERT_GE(inMenu.size(), 2u);
    EXPECT_EQ(inMenu[inMenu.size() - 2], menu->menuFooterView());
    EXPECT_EQ(inMenu.back(), menu->menuHeaderView());
    EXPECT_EQ(menuView->menuTitleView()->alpha(), 0);
    EXPECT_FLOAT_EQ(maskAlpha(), 0.8);
    EXPECT_EQ(backFadeAlpha(), 0);
    EXPECT_EQ(menu->detailsContentView()->alpha(), 0);
    EXPECT_FALSE(menu->isMenuOn());

    // Closed, the darkening layer takes no touches: the owner's screen stays usable.
    EXPECT_EQ(window->hitTest({ 500, 400 }), content);

    // Open, the details area starts at the menu's right edge.
    openFully();
    // The constant is not snapped to pixels, so it is held to 1e-9, while the frame that follows
    // from it gets half a pixel.
    EXPECT_NEAR(constant(), 348.16, 1e-9);
    EXPECT_NEAR(menu->detailsContentView()->frame().origin.x, 348.16, pixel / 2);
    // The right edge stays put, so the area gives up in width what its origin moves: about 676
    // points remain.
    EXPECT_EQ(menu->detailsContentView()->frame().origin.x + menu->detailsContentView()->frame().size.width, 1024);
}

TEST_F(TabletMenuTest, HeaderPlacesLogoButtonsAndTealCastButton)
{
    makeMenu();
    const auto& header = *menu->menuHeaderView();
    const gfx::Rect logo = header.corvaneLogo()->frame();
    const gfx::Rect left = header.leftButton()->frame();
    const gfx::Rect right = header.rightButton()->frame();
    const gfx::Rect cast = header.castButton()->frame();
    const double width = header.frame().size.width;
    const auto middle = [](const gfx::Rect& r) { return r.origin.y + r.size.height / 2; };

    EXPECT_EQ(logo.origin.y, 15);
    EXPECT_NEAR(logo.origin.x + logo.size.width / 2, width / 2, 1e-9);
    EXPECT_EQ(left.origin.x, 0);
    EXPECT_NEAR(right.origin.x + right.size.width, width, 1e-9);
    // A 20-point magnifier with 15 points of inset on every side.
    EXPECT_EQ(right.size, (gfx::Size { 50, 50 }));
    EXPECT_EQ(header.rightButton()->contentEdgeInsets(), (gfx::EdgeInsets { 15, 15, 15, 15 }));
    EXPECT_EQ(cast.size, (gfx::Size { 50, 50 }));
    // The cast button overlaps the right button by 10 points. In a header 348 points wide the
    // right button starts at 298 and the cast button spans 258 to 308. The overlap stays inside
    // the right button's 15-point inset, clear of its icon.
    EXPECT_NEAR(cast.origin.x + cast.size.width, right.origin.x + 10, 1e-9);
    // All three buttons share the logo's centre line, whatever their own heights are.
    for (const gfx::Rect& r : { left, right, cast })
        EXPECT_NEAR(middle(r), middle(logo), 1e-9);
    EXPECT_EQ(header.castButton()->tintColor(), gfx::Color::rgb255(24, 169, 181));
    EXPECT_EQ(header.backgroundColor(), gfx::Color::clear());
}

TEST_F(TabletMenuTest, OpensAndClosesOnTheClockWithTheBackFadeFirst)
{
    makeMenu();
    menu->toggleMenu();
    // menuOn flips when the toggle starts; the owner hears of the opening at once.
    EXPECT_TRUE(menu->isMenuOn());
    // The moving mark shows that the animation is already running when the owner is told.
    EXPECT_EQ(owner->heard, (std::vector<std::string> { "didOpenMenu (moving)" }));
    for (const auto& key : { CRVNMenuControllerTablet::kMoveAnimationKey })
        EXPECT_TRUE(ui::AnimationEngine::shared().animationForKey(menu->menuRightConstraint().get(), key));

    settle(0.05);
    // The back fade is complete at 0.05 s, while the move is still under way until 0.15 s.
    EXPECT_NEAR(backFadeAlpha(), 0.7, 1e-6);
    EXPECT_GT(constant(), 0);
    EXPECT_LT(constant(), 348.16);
    EXPECT_GT(maskAlpha(), 0);
    // Brings the total to 0.15 s, the end of the move.
    settle(0.1);
    EXPECT_NEAR(constant(), 348.16, 1e-9);
    EXPECT_NEAR(maskAlpha(), 0, 1e-6);
    EXPECT_NEAR(menu->menuView()->frame().origin.x, 0, 1e-9);
    // The darkened screen now takes touches.
    EXPECT_EQ(window->hitTest({ 500, 400 }), menu->menuBackFadeView());

    owner->heard.clear();
    menu->toggleMenu();
    EXPECT_FALSE(menu->isMenuOn());
    // No button was pressed: the closing toggle itself reports both events, in this order. They
    // are read without settling, so they came from within the call.
    EXPECT_EQ(owner->heard, (std::vector<std::string> { "didClickOnCloseButton (moving)", "didCloseMenu (moving)" }));
    settle(0.05);
    EXPECT_NEAR(backFadeAlpha(), 0, 1e-6);
    settle(0.1);
    EXPECT_NEAR(constant(), 0, 1e-9);
    EXPECT_NEAR(maskAlpha(), 0.8, 1e-6);
}

TEST_F(TabletMenuTest, OpeningBringsTheListBackToItsTop)
{
    makeMenu();
    const auto& table = menu->menuView()->showsTableView();
    // The content is made far taller than the screen, so an offset of 500 is a real scrolled
    // position.
    table->setContentSize({ 348, 3000 });
    table->setContentOffset({ 0, 500 });
    openFully();
    EXPECT_EQ(table->contentOffset(), (gfx::Point { 0, 0 }));
}

TEST_F(TabletMenuTest, AToggleCompletionRunsOnceWhenTheMoveEndsOrIsReplaced)
{
    makeMenu();
    int runs = 0;
    menu->toggleMenuWithCompletion([&] { ++runs; });
    // Still short of the 0.15 s move; the next 0.05 s reaches its end.
    settle(0.1);
    EXPECT_EQ(runs, 0);
    settle(0.05);
    EXPECT_EQ(runs, 1);
    // A plain toggle afterwards does not run it again.
    menu->toggleMenu();
    settle(0.2);
    EXPECT_EQ(runs, 1);

    // Replaced half-way by another move: it runs then, and only then.
    menu->toggleMenuWithCompletion([&] { ++runs; });
    settle(0.05);
    menu->toggleMenu();
    // Nothing has settled since the toggle, so the replaced move's completion ran inside that
    // call.
    EXPECT_EQ(runs, 2);
    settle(0.2);
    EXPECT_EQ(runs, 2);
    // The four toggles were open, close, open, close, so the menu must end closed even though the
    // third was cut short.
    EXPECT_NEAR(constant(), 0, 1e-9);
}

TEST_F(TabletMenuTest, APanelGivenToTheToggleCoversTheMenuAndStaysAcrossClosings)
{
    makeMenu();
    auto panel = colouredPanel(gfx::Color::rgb255(20, 20, 60));
    menu->toggleMenuWithLeftViewController(panel);
    // Installed at once, without a slide, and adopted by the owner.
    EXPECT_EQ(menu->leftViewController(), panel);
    // First in the list and without the moving mark: the panel is adopted before the menu starts
    // to move and before didOpenMenu.
    EXPECT_EQ(owner->heard.front(), "addViewController");
    EXPECT_EQ(panel->parentViewController(), owner->ownerController);
    EXPECT_EQ(panel->view()->superview(), content);
    EXPECT_EQ(content->subviews().back(), panel->view());
    // An unanimated panel is in place from the start; an animated one starts a screen height
    // lower.
    EXPECT_EQ(menu->leftViewControllerTopConstraint()->constant(), 0);
    settle(0.2);
    EXPECT_EQ(panel->view()->frame(), menu->menuView()->frame());

    menu->toggleMenu();
    // Halfway through the 0.15 s move, so matching frames here show that the panel travels with
    // the menu and doesn't just end beside it.
    settle(0.075);
    // It moves out with the menu.
    EXPECT_EQ(panel->view()->frame(), menu->menuView()->frame());
    settle(0.1);
    EXPECT_EQ(panel->view()->frame(), menu->menuView()->frame());
    EXPECT_EQ(panel->view()->frame().origin.x, menu->menuView()->frame().origin.x);
    // The right edge belongs at 0; less than 1 leaves room for pixel snapping.
    EXPECT_LT(panel->view()->frame().origin.x + panel->view()->frame().size.width, 1);
    EXPECT_EQ(menu->leftViewController(), panel);
    EXPECT_EQ(panel->view()->superview(), content);
}

TEST_F(TabletMenuTest, AnAnimatedPanelSlidesUpOverTheMenuAndAClosedOneSlidesDownAndGoes)
{
    makeMenu();
    openFully();
    auto panel = colouredPanel(gfx::Color::rgb255(20, 20, 60));
    menu->presentLeftViewController(panel, true);
    // Read without settling, so the call itself has already laid the panel out just below the
    // 768-point screen.
    EXPECT_EQ(panel->view()->frame().origin.y, 768);
    settle(0.075);
    EXPECT_GT(panel->view()->frame().origin.y, 0);
    EXPECT_LT(panel->view()->frame().origin.y, 768);
    settle(0.075);
    EXPECT_EQ(panel->view()->frame(), menu->menuView()->frame());

    menu->closeLeftViewControllerAnimation();
    // The panel must stay installed until its slide ends at 0.15 s; dropping it here would cut the
    // animation off.
    settle(0.1);
    EXPECT_EQ(menu->leftViewController(), panel);
    settle(0.05);
    EXPECT_EQ(menu->leftViewController(), nullptr);
    EXPECT_EQ(panel->view()->superview(), nullptr);
    EXPECT_EQ(panel->parentViewController(), nullptr);
}

TEST_F(TabletMenuTest, ANewPanelReplacesTheInstalledOne)
{
    makeMenu();
    auto schedule = colouredPanel(gfx::Color::rgb255(60, 20, 20));
    auto settings = colouredPanel(gfx::Color::rgb255(20, 60, 20));
    openFully(schedule);
    // The live choice closes the menu and leaves the schedule installed.
    menu->openLiveTV();
    settle(0.2);
    // The next openFully toggles, so this part relies on the live choice having closed the menu.
    // The schedule must still be there for the replacement to mean anything.
    ASSERT_EQ(menu->leftViewController(), schedule);

    owner->heard.clear();
    openFully(settings);
    EXPECT_EQ(menu->leftViewController(), settings);
    EXPECT_EQ(schedule->view()->superview(), nullptr);
    EXPECT_EQ(schedule->parentViewController(), nullptr);
    EXPECT_EQ(settings->parentViewController(), owner->ownerController);
    EXPECT_EQ(settings->view()->frame(), menu->menuView()->frame());
    EXPECT_EQ(owner->heard.front(), "addViewController");

    // The installed panel given again is shown again, not installed twice.
    settings->view()->setHidden(true);
    // The panel is already installed, so this call just makes it visible. The owner must not be
    // asked to adopt it a second time.
    menu->presentLeftViewController(settings, false);
    EXPECT_FALSE(settings->view()->isHidden());
    EXPECT_EQ(std::count(owner->heard.begin(), owner->heard.end(), "addViewController"), 1);
}

TEST_F(TabletMenuTest, ChoicesCloseTheMenuFirstAndAShowOrResumeChoiceTakesTheVisiblePanelAway)
{
    // A row names a choice, how to make it, the entry the owner should end up with, and whether
    // the visible panel is removed afterwards.
    struct Case {
        const char* name;
        std::function<void(CRVNMenuControllerTablet&)> choose;
        std::string heard;
        bool panelGoes;
    };
    const std::vector<Case> cases {
        { "show", [](auto& m) { m.presentShowWithContent(std::make_shared<QMContent>()); }, "didSelectMenuItemWithContent", true },
        { "resume watching", [](auto& m) { m.presentResumeWatching(); }, "didClickOnResumeWatching", true },
        { "live", [](auto& m) { m.openLiveFromMenu(); }, "didClickOnLiveTvButton", false },
        { "provider logo", [](auto& m) { m.menuFooterViewProviderWatermarkWasPressedWithId("Brightwave"); }, "didClickOnProviderWatermark Brightwave", false },
        { "search", [](auto& m) { m.menuHeaderViewRightButtonWasPressed(); }, "didClickOnSearch", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before makeMenu, which hands this owner to the new menu.
        owner = std::make_shared<RecordingTabletOwner>();
        makeMenu();
        auto panel = colouredPanel(gfx::Color::rgb255(20, 20, 60));
        openFully(panel);
        owner->heard.clear();

        c.choose(*menu);
        EXPECT_FALSE(menu->isMenuOn());
        // Stops 0.01 s before the move ends, so a choice reported too early would show up as a
        // third entry.
        settle(0.14);
        // Nothing yet: the menu is still moving.
        EXPECT_EQ(owner->heard, (std::vector<std::string> { "didClickOnCloseButton (moving)", "didCloseMenu (moving)" }));
        settle(0.01);
        EXPECT_NEAR(constant(), 0, 1e-9);
        ASSERT_EQ(owner->heard.size(), 3u);
        // The expected text has no moving mark, so this also proves that the choice was reported
        // after the move had ended.
        EXPECT_EQ(owner->heard[2], c.heard);
        // A visible panel slides down in 0.15 s and then goes.
        settle(0.1);
        EXPECT_EQ(menu->leftViewController(), panel);
        settle(0.05);
        // Comparing with panelGoes checks both ways: the panel is gone where it should go and
        // still installed where it should stay.
        EXPECT_EQ(menu->leftViewController() == nullptr, c.panelGoes);
        EXPECT_EQ(panel->view()->superview() == nullptr, c.panelGoes);
        EXPECT_EQ(panel->parentViewController() == nullptr, c.panelGoes);
    }
}

TEST_F(TabletMenuTest, AChoiceWithAHiddenPanelLeavesItInstalled)
{
    makeMenu();
    auto panel = colouredPanel(gfx::Color::rgb255(20, 20, 60));
    openFully(panel);
    panel->view()->setHidden(true);
    menu->presentResumeWatching();
    // Long enough for the 0.15 s move and a 0.15 s slide after it, so a panel due for removal
    // would be gone by now.
    settle(0.4);
    EXPECT_EQ(menu->leftViewController(), panel);
    EXPECT_EQ(owner->heard.back(), "didClickOnResumeWatching");
}

TEST_F(TabletMenuTest, ATapOnTheDarkenedScreenClosesMenuAndPanel)
{
    makeMenu();
    auto panel = colouredPanel(gfx::Color::rgb255(20, 20, 60));
    openFully(panel);
    ui::TestDriver driver;
    // x = 800 is well to the right of the open menu's edge at about 348, so the tap lands on the
    // darkened screen.
    ASSERT_TRUE(driver.tapAtPoint({ 800, 400 })) << driver.lastError();
    settle(0.4);
    EXPECT_FALSE(menu->isMenuOn());
    EXPECT_NEAR(constant(), 0, 1e-9);
    EXPECT_EQ(menu->leftViewController(), nullptr);
    EXPECT_EQ(panel->view()->superview(), nullptr);
}

TEST_F(TabletMenuTest, WithoutADelegateTheMenuIsAPlainPanel)
{
    makeMenu(/*withOwner=*/false);
    ui::TestDriver driver;
    // The left button toggles.
    menu->menuHeaderViewLeftButtonWasPressed();
    EXPECT_TRUE(menu->isMenuOn());
    settle(0.2);
    menu->menuHeaderViewLeftButtonWasPressed();
    EXPECT_FALSE(menu->isMenuOn());
    settle(0.2);

    // A player's preferences: a tap on the darkened screen runs the owner's close request (the
    // panel's own close, which closes the menu); without one the menu just closes. Either way the
    // panel, installed without animation, stays for the next opening.
    auto preferences = colouredPanel(gfx::Color::rgb255(20, 20, 60));
    int closeRequests = 0;
    menu->setPanelCloseRequest([&] {
        ++closeRequests;
        // Closing is the request's own job. If the tap toggled the menu as well, the two toggles
        // would cancel out and leave it open.
        menu->toggleMenu();
    });
    openFully(preferences);
    ASSERT_TRUE(driver.tapAtPoint({ 800, 400 })) << driver.lastError();
    settle(0.4);
    EXPECT_EQ(closeRequests, 1);
    EXPECT_FALSE(menu->isMenuOn());
    EXPECT_NEAR(constant(), 0, 1e-9);
    // Unlike the menu with an owner, where the same tap also takes the panel away.
    EXPECT_EQ(menu->leftViewController(), preferences);
    EXPECT_EQ(preferences->view()->superview(), content);
    menu->setPanelCloseRequest(nullptr);
    openFully();
    ASSERT_TRUE(driver.tapAtPoint({ 800, 400 })) << driver.lastError();
    settle(0.4);
    EXPECT_FALSE(menu->isMenuOn());
    // Still 1: the cleared request did not run, and the menu closed by itself.
    EXPECT_EQ(closeRequests, 1);

    // Search and every choice only close.
    for (const std::function<void()>& choose : std::vector<std::function<void()>> {
             [&] { menu->menuHeaderViewRightButtonWasPressed(); },
             [&] { menu->presentShowWithContent(std::make_shared<QMContent>()); },
             [&] { menu->openLiveTV(); },
         }) {
        if (!menu->isMenuOn())
            openFully();
        choose();
        settle(0.2);
        EXPECT_FALSE(menu->isMenuOn());
        EXPECT_NEAR(constant(), 0, 1e-9);
    }
}

TEST_F(TabletMenuTest, TheLeftButtonGoesToAnOwnerThatAnswersIt)
{
    makeMenu();
    ui::TestDriver driver;
    openFully();
    owner->heard.clear();
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("menuHeaderLeft")) << driver.lastError();
    // With an owner that answers, the button reports and does nothing more, so the menu stays
    // open.
    EXPECT_EQ(owner->heard, (std::vector<std::string> { "didClickOnLeftButton" }));
    EXPECT_TRUE(menu->isMenuOn());

    // From here the owner refuses this operation, and the same tap falls back to toggling the
    // menu, which is heard as a close.
    owner->unanswered.insert(TabletOperation::didClickOnLeftButton);
    owner->heard.clear();
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("menuHeaderLeft")) << driver.lastError();
    EXPECT_FALSE(menu->isMenuOn());
    EXPECT_EQ(owner->heard.front(), "didClickOnCloseButton (moving)");
}

TEST_F(TabletMenuTest, TheDetailsAreaShowsOnePageAndFadesItAway)
{
    makeMenu();
    openFully();
    auto first = colouredPanel(gfx::Color::rgb255(80, 20, 20));
    auto second = colouredPanel(gfx::Color::rgb255(20, 80, 20));
    const auto& area = menu->detailsContentView();

    menu->showDetailsViewController(first);
    EXPECT_EQ(menu->currentDetailsViewController(), first);
    settle(0.05);
    EXPECT_NEAR(area->alpha(), 1, 1e-6);
    EXPECT_EQ(first->view()->superview(), area);
    // Compared in the area's own coordinates: the page starts at its origin and fills it.
    EXPECT_EQ(first->view()->frame(), (gfx::Rect { gfx::Point {}, area->frame().size }));
    // Not made a child view controller.
    EXPECT_EQ(first->parentViewController(), nullptr);

    menu->showDetailsViewController(second);
    // The old page leaves at once, without a fade, so the area never holds two pages.
    EXPECT_EQ(first->view()->superview(), nullptr);
    EXPECT_EQ(second->view()->superview(), area);
    EXPECT_EQ(area->subviews().size(), 1u);

    menu->dismissDetailsViewController();
    settle(0.03);
    // At 0.03 s of the 0.05 s fade the page is still current; it is let go when the fade ends.
    EXPECT_EQ(menu->currentDetailsViewController(), second);
    settle(0.02);
    EXPECT_NEAR(area->alpha(), 0, 1e-6);
    EXPECT_EQ(menu->currentDetailsViewController(), nullptr);
    EXPECT_EQ(second->view()->superview(), nullptr);

    // A page shown while a dismissal still fades stays.
    menu->showDetailsViewController(first);
    settle(0.05);
    menu->dismissDetailsViewController();
    settle(0.02);
    menu->showDetailsViewController(second);
    // The dismissal had 0.03 s left when the second page was shown. Waiting 0.1 s goes past that
    // point, so a leftover completion would have removed the new page by now.
    settle(0.1);
    EXPECT_EQ(menu->currentDetailsViewController(), second);
    EXPECT_EQ(second->view()->superview(), area);
    EXPECT_EQ(first->view()->superview(), nullptr);
    EXPECT_NEAR(area->alpha(), 1, 1e-6);
}

TEST_F(TabletMenuTest, HeaderButtonsReportOnlyWhatTheDelegateAnswers)
{
    // Answers the left button in every case and the right one by a switch, so that the header's
    // check before each call can be seen.
    class HeaderListener : public CRVNMenuHeaderViewDelegate {
    public:
        std::vector<std::string> heard;
        bool answersRight = true;
        bool answers(Operation operation) const override { return operation != Operation::menuHeaderViewRightButtonWasPressed || answersRight; }
        void menuHeaderViewLeftButtonWasPressed() override { heard.push_back("left"); }
        void menuHeaderViewRightButtonWasPressed() override { heard.push_back("right"); }
    };
    auto header = CRVNMenuHeaderView::create(gfx::Image::imageNamed("Menu-HomeButton"), gfx::Image::imageNamed("search"));
    auto listener = std::make_shared<HeaderListener>();
    header->leftButtonTouchUp(); // no delegate: nothing
    header->setDelegate(listener);
    // Sent as control events, which also shows that the buttons are wired to the header.
    header->leftButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    header->rightButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    listener->answersRight = false;
    header->rightButtonTouchUp();
    // The last right press leaves no entry, because the listener had stopped answering it.
    EXPECT_EQ(listener->heard, (std::vector<std::string> { "left", "right" }));
    EXPECT_TRUE(header->leftButton()->imageForState(ui::ControlStateNormal));
}

TEST_F(TabletMenuTest, SnapshotOfTheOpenMenuOverATabletScreen)
{
    makeMenu();
    openFully();
    // Rendered at scale 1, so a point is a pixel and the image is 1024 x 768 whatever the screen's
    // own scale.
    qmtest::expectMatchesReferenceSnapshot(*ui::ViewRenderer::imageOfView(*window, 1), "tests/home/snapshots/tablet-menu-open-1024x768.png");
}

namespace {

// The schedule panel loads its list from the network, which no test here serves: its failure alert,
// once up, is dismissed, so that no presentation is left running when the test ends.
void dismissScheduleFailure(fnd::testing::ManualRunLoop& loop)
{
    // Gives up after five seconds; if no alert has come by then, the loop below has nothing to do.
    loop.runUntil([] { return ui::AlertView::visibleAlertView() != nullptr; }, std::chrono::seconds(5));
    // Looks again after each dismissal, as another alert may be showing by then.
    while (auto alert = ui::AlertView::visibleAlertView()) {
        alert->dismissWithClickedButtonIndex(0, false);
        loop.runFor(0.5);
    }
}

// What a panel's close button reports: the menu's screen on the tracking bus and its telemetry page views.
class MenuPageTracking : public qmtest::AppScreenTracking {
public:
    std::vector<json> pageViews() const
    {
        // The empty default lets an event without a type be passed over instead of throwing.
        return telemetryEvents([](const json& event) { return event.value("event_type", "") == "page_view"; });
    }
    void expectOneMenuPage() const
    {
        EXPECT_EQ(screens, std::vector<int> { 8 });
        const auto views = pageViews();
        // Guards views[0]. A failed ASSERT returns from this helper alone, and the calling test
        // carries on.
        ASSERT_EQ(views.size(), 1u);
        EXPECT_EQ(views[0]["page_name"], "crv:menu");
        EXPECT_EQ(views[0]["site_section_level2"], "crv:menu");
    }
};

} // namespace

// The footer's buttons install their containers as the left panel, sliding up in 0.15 s; a close
// button slides the panel away in 0.15 s, removes it and reports the menu's page again.
TEST_F(TabletMenuTest, TheFootersScheduleAndSettingsOpenPanelsThatTheirCloseButtonsTakeAway)
{
    struct Case {
        const char* button;
        const char* close;
    };
    // The schedule last: its list loads from the network, and its failure alert would cover the window.
    for (const Case& c : { Case { "SETTINGS", "settings-close" }, Case { "SCHEDULE", "schedule-close" } }) {
        SCOPED_TRACE(c.button);
        makeMenu();
        openFully();
        ui::TestDriver driver;
        // Goes through the real footer button by its caption, so the path from button to installed
        // panel is covered too.
        ASSERT_TRUE(driver.tapViewWithText(c.button)) << driver.lastError();
        auto panel = menu->leftViewController();
        ASSERT_TRUE(panel);
        // The container's type decides which delegate to check. The menu is cast to the matching
        // interface so that both sides of the comparison are pointers of the same type.
        if (auto schedule = std::dynamic_pointer_cast<CRVNScheduleNavigationController>(panel))
            EXPECT_EQ(schedule->scheduleDelegate(), std::static_pointer_cast<CRVNScheduleNavigationControllerDelegate>(menu));
        else if (auto settings = std::dynamic_pointer_cast<CRVNSettingsViewController>(panel))
            EXPECT_EQ(settings->settingsDelegate(), std::static_pointer_cast<CRVNSettingsViewControllerDelegate>(menu));
        else
            ADD_FAILURE() << "not a schedule or settings container";
        EXPECT_EQ(panel->parentViewController(), owner->ownerController);
        EXPECT_EQ(panel->view()->frame().origin.y, 768);
        settle(0.15);
        EXPECT_EQ(panel->view()->frame(), menu->menuView()->frame());

        // Created once the panel is open, so that the single page expected below is the one
        // reported by the close button.
        MenuPageTracking tracking;
        ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier(c.close)) << driver.lastError();
        settle(0.1);
        EXPECT_EQ(menu->leftViewController(), panel);
        EXPECT_GT(panel->view()->frame().origin.y, 0);
        settle(0.05);
        EXPECT_EQ(menu->leftViewController(), nullptr);
        EXPECT_EQ(panel->view()->superview(), nullptr);
        // The close button takes away the panel and leaves the menu open beneath it.
        EXPECT_TRUE(menu->isMenuOn());
        tracking.expectOneMenuPage();
    }
    dismissScheduleFailure(loop);
}

TEST_F(TabletMenuTest, ClosingTheSettingsHidesTheDetailPageAtOnce)
{
    makeMenu();
    openFully();
    menu->menuFooterViewSettingsButtonWasPressed();
    settle(0.15);
    auto page = colouredPanel(gfx::Color::rgb255(80, 20, 20));
    menu->didRequestDetailsViewController(page);
    settle(0.05);
    // The page must be fully visible first, or the zero alpha below could come from a fade that
    // never got going.
    ASSERT_NEAR(menu->detailsContentView()->alpha(), 1, 1e-6);
    menu->didClickSettingsCloseButton();
    // Read without settling: the page goes immediately, while the settings panel still needs its
    // 0.15 s slide.
    EXPECT_EQ(menu->detailsContentView()->alpha(), 0);
    EXPECT_EQ(menu->currentDetailsViewController(), nullptr);
    EXPECT_EQ(page->view()->superview(), nullptr);
    settle(0.15);
    EXPECT_EQ(menu->leftViewController(), nullptr);

    // A detail page's own dismissal fades it away.
    menu->menuFooterViewSettingsButtonWasPressed();
    settle(0.15);
    // The same page is used again, so a page that was removed can be shown a second time.
    menu->didRequestDetailsViewController(page);
    settle(0.05);
    menu->didRequestDetailsViewControllerDismissal();
    settle(0.05);
    EXPECT_NEAR(menu->detailsContentView()->alpha(), 0, 1e-6);
    EXPECT_EQ(menu->currentDetailsViewController(), nullptr);
}

// A show from the schedule closes the menu and the panel; the live stream closes only the menu.
TEST_F(TabletMenuTest, TheSchedulesShowAndLiveRequestsGoTheWayOfTheMenusOwn)
{
    struct Case {
        bool live;
        std::string heard;
        bool panelStays;
    };
    for (const Case& c : { Case { false, "didSelectMenuItemWithContent", false }, Case { true, "didClickOnLiveTvButton", true } }) {
        SCOPED_TRACE(c.heard);
        makeMenu();
        openFully();
        menu->menuFooterViewScheduleButtonWasPressed();
        settle(0.15);
        auto panel = menu->leftViewController();
        // Drops the entries from the opening and the schedule's installation.
        owner->heard.clear();
        if (c.live)
            menu->didSelectLiveTV();
        else
            menu->didSelectShowWithContent(std::make_shared<QMContent>());
        // 0.15 s for the menu's move plus 0.15 s for the panel's slide, which starts after it.
        settle(0.3);
        EXPECT_FALSE(menu->isMenuOn());
        ASSERT_FALSE(owner->heard.empty());
        EXPECT_EQ(owner->heard.back(), c.heard);
        // The local pointer keeps the panel alive, so the comparison holds even after the menu has
        // let it go.
        EXPECT_EQ(menu->leftViewController() == panel, c.panelStays);
        // Done in each round, since an alert left up would carry over into the next round's
        // window.
        dismissScheduleFailure(loop);
    }
}
