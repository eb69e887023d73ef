/*
 * Drives the phone menu controller through drags, toggles and list pulls on a 375 x 667 window and
 * checks where the menu rests, moves and ends up. Each test builds a home with makeHome, which
 * places the menu at its resting position P, the bottom of the last row. The tests then send
 * input, and settle runs the manual run loop past the animations before end states are read. A
 * shared recording delegate keeps the messages and progress reports, so the tests can compare
 * exact sequences as well as positions.
 */
#include "home/CRVNMenuControllerPhone.h"

#include "content/QMMenu.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "support/SnapshotTesting.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using json = nlohmann::json;
using Operation = CRVNMenuControllerDelegate::Operation;

namespace {

// Stands in for the home as the menu's delegate. Messages go into one ordered list and progress
// values into a separate one, so an exact comparison of the messages is not disturbed by the many
// reports an animation sends.
class RecordingPhoneMenuDelegate : public CRVNMenuControllerDelegate {
public:
    std::vector<std::string> heard;
    std::vector<float> progress;
    // The menu's top when each progress report came.
    std::vector<double> topAtReport;
    // Weak, so the recorder does not keep a menu alive. makeHome points it at the new menu before
    // setting the delegate.
    std::weak_ptr<CRVNMenuControllerPhone> menu;
    // Operations the delegate claims not to implement. It starts empty, so everything is answered
    // until a test inserts something.
    std::set<Operation> unanswered;

    bool answers(Operation operation) const override { return !unanswered.contains(operation); }
    void didTapOnMenuWhileClosed() override { heard.push_back("didTapOnMenuWhileClosed"); }
    void menuTransitionOpenDidComplete() override { heard.push_back("openDidComplete"); }
    void menuTransitionCloseDidComplete() override { heard.push_back("closeDidComplete"); }
    void menuTransitionOpenDidStart() override { heard.push_back("openDidStart"); }
    void menuTransitionWithProgress(float value) override
    {
        progress.push_back(value);
        // A report that arrives with no live menu adds to progress but not to topAtReport, so the
        // two lists must be checked for equal size before they are indexed together.
        if (auto phone = menu.lock())
            topAtReport.push_back(phone->topMenuViewConstraint()->constant());
    }
    void didOpenMenu() override { heard.push_back("didOpenMenu"); }
    void didCloseMenu() override { heard.push_back("didCloseMenu"); }

    long count(const std::string& what) const { return std::count(heard.begin(), heard.end(), what); }
};

// Covers the three shapes of a menu entry: one that does not expand, one that expands to two
// shows, and one that is expandable but has an empty item list.
std::shared_ptr<QMMenu> phoneMenuModel()
{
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

// A phone home screen in miniature: the scroll container (its top `scrollTop` below the window's)
// holding a hero area and, unless left out, a 139-point last row; over it the open container that
// spans the window and hosts the menu.
class PhoneMenuTest : public ::testing::Test {
protected:
    static constexpr double kLastRowHeight = 139;

    void SetUp() override
    {
        // The application and the animation engine are shared objects that outlive a test, so both
        // are reset before anything is built on them.
        ui::Application::sharedApplication().reset();
        ui::AnimationEngine::shared().reset();
        // The expected positions below are written for a 667-point screen. A fatal failure here
        // keeps the test body from running against another size.
        ASSERT_EQ(ui::Screen::mainScreen().bounds().size.height, 667);
    }
    void TearDown() override { ui::AnimationEngine::shared().reset(); }

    // Builds window, rows and menu anew, so a test may call it once per case. With a last row, P =
    // scrollTop + heroHeight + 139: a hero of 389 gives 528. The recording delegate is kept
    // between calls, so a looping test has to clear what it heard itself.
    void makeHome(double heroHeight, bool withLastRow = true, double scrollTop = 0)
    {
        window = ui::Window::create({ 0, 0, 375, 667 });
        window->setBackgroundColor(gfx::Color::black());
        window->makeKeyAndVisible();
        scrollContainer = ui::View::create();
        scrollContainer->setTranslatesAutoresizingMaskIntoConstraints(false);
        window->addSubview(scrollContainer);
        window->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|[c(375)]", 0, {}, { { "c", scrollContainer } }));
        // Kept in a member so a test can imitate scrolling by changing the constant, which shifts
        // the hero and the last row together.
        scrollTopConstraint = ui::LayoutConstraint::constraintWithItem(
            scrollContainer, ui::LayoutAttribute::Top, ui::LayoutRelation::Equal, window, ui::LayoutAttribute::Top, 1, scrollTop);
        window->addConstraint(scrollTopConstraint);
        hero = ui::View::create();
        hero->setBackgroundColor(gfx::Color::rgb255(40, 70, 110));
        hero->setTranslatesAutoresizingMaskIntoConstraints(false);
        scrollContainer->addSubview(hero);
        ui::LayoutConstraint::ViewMap views { { "hero", hero } };
        scrollContainer->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|[hero]|", 0, {}, views));
        // The hero hangs from the container's top and has no tie to its bottom, so the rows'
        // heights alone decide where the last row ends.
        scrollContainer->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:|[hero(h)]", 0, { { "h", heroHeight } }, views));
        if (withLastRow) {
            lastRow = ui::View::create();
            lastRow->setBackgroundColor(gfx::Color::rgb255(150, 60, 40));
            lastRow->setTranslatesAutoresizingMaskIntoConstraints(false);
            scrollContainer->addSubview(lastRow);
            views["row"] = lastRow;
            scrollContainer->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|[row]|", 0, {}, views));
            scrollContainer->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:[hero][row(h)]", 0, { { "h", kLastRowHeight } }, views));
        }
        // Added after the scroll container, so it lies above the rows and the menu it hosts covers
        // them.
        openContainer = ui::View::create({ 0, 0, 375, 667 });
        window->addSubview(openContainer);
        window->layoutIfNeeded();

        CRVNMenuController::Sources sources;
        sources.menu = phoneMenuModel();
        // Signed out, and with a deep link handler that does nothing, so the menu needs no account
        // and leads nowhere.
        sources.signedInWithSSO = [] { return false; };
        sources.openDeepLink = [](const std::string&, const std::shared_ptr<ui::Window>&) {};
        menu = CRVNMenuControllerPhone::create(openContainer, scrollContainer, lastRow, sources);
        delegate->menu = menu;
        menu->setDelegate(delegate);
        menu->setupConstraints();
        // The order matters from here. Pending loop work runs first, then layout gives the rows
        // their frames, then the menu takes its position from those frames, and a second layout
        // carries the new constant into the menu's own frame.
        loop.runUntilIdle();
        window->layoutIfNeeded();
        menu->updateMenuPositionRelativeToLastFeedMenuPosition();
        window->layoutIfNeeded();
    }

    // Reads the constraint's constant rather than the frame, so a test sees a move right after the
    // touch or scroll event, without a layout pass.
    double top() const { return menu->topMenuViewConstraint()->constant(); }
    double footerY() const { return menu->menuFooterView()->frame().origin.y; }
    double maskAlpha() const { return menu->menuView()->fadeMaskView()->alpha(); }
    double titleAlpha() const { return menu->menuView()->menuTitleView()->alpha(); }
    const std::shared_ptr<ui::TableView>& table() const { return menu->menuView()->showsTableView(); }

    // A drag on the rows that pulls the menu by `distance` (negative: up), then its release.
    void drag(double distance, float threshold = static_cast<float>(0.75 * kLastRowHeight))
    {
        // Two moves, to half and to the full distance, so the controller has to add up steps. With
        // -200 the touch goes 600, 500, 400. The default threshold is 104.25 points, so 120 opens
        // the menu. The release only starts the animation; call settle to reach the end state.
        menu->menuDidStartOpeningByDragdWithInitialTouchLocation({ 100, 600 });
        menu->menuIsBeingOpenedByDragWithCurrentTouchLocation({ 100, 600 + distance / 2 });
        menu->menuIsBeingOpenedByDragWithCurrentTouchLocation({ 100, 600 + distance });
        menu->checkMenuStateForOpenDragThreshold(threshold);
    }
    // A pull of the open list down by `distance`, in one scroll event.
    void pull(double distance) { table()->setContentOffset({ 0, -distance }); }
    // The default of 0.25 s outlasts the 0.2 s position animation. The layout afterwards brings
    // the frames in line with the constraints.
    void settle(double seconds = 0.25)
    {
        loop.runFor(seconds);
        window->layoutIfNeeded();
    }

    // Declared first, so it is built before the other members and destroyed after the window, the
    // menu and the delegate.
    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::View> scrollContainer;
    std::shared_ptr<ui::LayoutConstraint> scrollTopConstraint;
    std::shared_ptr<ui::View> hero;
    std::shared_ptr<ui::View> lastRow;
    std::shared_ptr<ui::View> openContainer;
    std::shared_ptr<CRVNMenuControllerPhone> menu;
    std::shared_ptr<RecordingPhoneMenuDelegate> delegate = std::make_shared<RecordingPhoneMenuDelegate>();
};

} // namespace

TEST_F(PhoneMenuTest, WaitsClosedBelowTheLastRowWithItsFooterUnderTheBottomEdge)
{
    makeHome(/*heroHeight=*/300);
    // 300 for the hero plus 139 for the last row.
    EXPECT_EQ(menu->restingPosition(), 439);
    EXPECT_EQ(top(), 439);
    EXPECT_EQ(menu->menuView()->frame(), (gfx::Rect { 0, 439, 375, 667 }));
    // The closed footer starts exactly at the window's bottom edge, so none of its 140 points
    // show.
    EXPECT_EQ(menu->menuFooterView()->frame(), (gfx::Rect { 0, 667, 375, 140 }));
    EXPECT_EQ(menu->menuFooterView()->superview(), openContainer);
    EXPECT_EQ(menu->menuView()->superview(), openContainer);
    EXPECT_EQ(menu->afterLastFeedMenuContainer()->frame(), (gfx::Rect { 0, 439, 375, 667 }));
    EXPECT_FLOAT_EQ(maskAlpha(), 0.8);
    EXPECT_FALSE(menu->isMenuOn());
    EXPECT_FALSE(menu->menuIsTransitioning());
    ASSERT_EQ(menu->menuView()->gestureRecognizers().size(), 1u);
    EXPECT_EQ(menu->menuView()->gestureRecognizers()[0], menu->openMenuTapRecognizer());

    // The resting place follows the rows as they scroll.
    scrollTopConstraint->setConstant(-100);
    // The rows must be laid out at their new place before the menu is moved, because its position
    // comes from them: 439 - 100 = 339.
    window->layoutIfNeeded();
    menu->updateMenuPositionRelativeToLastFeedMenuPosition();
    EXPECT_EQ(top(), 339);
}

TEST_F(PhoneMenuTest, WithoutALastRowTheMenuRestsAtTheScrollContainersTop)
{
    makeHome(/*heroHeight=*/300, /*withLastRow=*/false, /*scrollTop=*/50);
    // The hero's 300 points do not count here; without a last row only the container's own top
    // matters.
    EXPECT_EQ(menu->restingPosition(), 50);
    EXPECT_EQ(top(), 50);
}

TEST_F(PhoneMenuTest, ADragBeyondThreeQuartersOfTheLastRowOpensAndAShorterOneGoesBack)
{
    // 0.75 x 139 = 104.25.
    struct Case {
        double distance;
        bool opens;
    };
    // The distance counts by its size, not its direction: 110 exceeds 104.25 and opens the menu
    // even when the finger moved down, while 100 falls short and returns it to P.
    for (const Case& c : { Case { -110, true }, Case { -100, false }, Case { 110, true } }) {
        SCOPED_TRACE(c.distance);
        delegate->heard.clear();
        makeHome(/*heroHeight=*/389); // P = 528
        menu->menuDidStartOpeningByDragdWithInitialTouchLocation({ 100, 600 });
        EXPECT_TRUE(menu->menuIsTransitioning());
        menu->menuIsBeingOpenedByDragWithCurrentTouchLocation({ 100, 600 + c.distance });
        EXPECT_EQ(top(), 528 + c.distance);
        EXPECT_EQ(menu->yOffsetAccumulatedDrag(), c.distance);
        menu->checkMenuStateForOpenDragThreshold(static_cast<float>(0.75 * kLastRowHeight));
        EXPECT_EQ(menu->isMenuOn(), c.opens);
        auto position = menu->positionAnimation();
        // The duration comes from a float, and 0.2f widened to double is not equal to the double
        // 0.2, so the expected value goes through the same conversion.
        EXPECT_EQ(position->duration(), static_cast<double>(0.2f));
        EXPECT_TRUE(position->isRunning());
        settle();
        EXPECT_EQ(top(), c.opens ? 0 : 528);
        EXPECT_FLOAT_EQ(maskAlpha(), c.opens ? 0 : 0.8);
        EXPECT_FLOAT_EQ(titleAlpha(), c.opens ? 0 : 1);
        EXPECT_EQ(footerY(), c.opens ? 667 - 140 : 667);
        EXPECT_FALSE(menu->menuIsTransitioning());
        // The tap recognizer is present exactly when the menu ended closed.
        EXPECT_EQ(menu->menuView()->gestureRecognizers().empty(), c.opens);
        // A drag that falls short reports the completed close but no didCloseMenu, since the menu
        // had never been open.
        if (c.opens)
            EXPECT_EQ(delegate->heard, (std::vector<std::string> { "didOpenMenu", "openDidComplete" }));
        else
            EXPECT_EQ(delegate->heard, (std::vector<std::string> { "closeDidComplete" }));
    }
}

TEST_F(PhoneMenuTest, ADragAboveTheContainersTopStopsAtZeroAndCountsNothing)
{
    makeHome(/*heroHeight=*/389);
    menu->menuDidStartOpeningByDragdWithInitialTouchLocation({ 100, 600 });
    menu->menuIsBeingOpenedByDragWithCurrentTouchLocation({ 100, 100 });
    // The finger moved up 500 points: 528 - 500 = 28.
    EXPECT_EQ(top(), 28);
    menu->menuIsBeingOpenedByDragWithCurrentTouchLocation({ 100, 50 });
    // Another 50 points up would give -22, so the top is held at 0. The accumulated drag stays at
    // -500, but the last touch location still advances to 50. That is why the next move to 60
    // counts as 10 points down instead of being measured from 100.
    EXPECT_EQ(top(), 0);
    EXPECT_EQ(menu->yOffsetAccumulatedDrag(), -500);
    EXPECT_EQ(menu->lastYLocation(), 50);
    // From there a move down counts again.
    menu->menuIsBeingOpenedByDragWithCurrentTouchLocation({ 100, 60 });
    EXPECT_EQ(top(), 10);
    EXPECT_EQ(menu->yOffsetAccumulatedDrag(), -490);

    // A drag that stops over the hero area puts the menu back at its resting place at once.
    menu->menuDidStopOpeningByDragWithEndTouchLocation({ 100, 60 });
    EXPECT_EQ(top(), 528);
    EXPECT_FALSE(menu->menuIsTransitioning());
}

TEST_F(PhoneMenuTest, MaskTitleAndFooterFollowTheProgress)
{
    makeHome(/*heroHeight=*/389);
    // Closed is progress 0 and open is 1. The title fades as 1 - progress, the mask as 0.8 x (1 -
    // progress), and the footer rises by 140 x progress, here 70.
    menu->updateTransitionElementsWithProgress(0.5f);
    EXPECT_FLOAT_EQ(titleAlpha(), 0.5);
    EXPECT_FLOAT_EQ(maskAlpha(), 0.4);
    EXPECT_EQ(footerY(), 667 - 70);
    EXPECT_EQ(menu->menuFooterView()->frame().size, (gfx::Size { 375, 140 }));

    // A drag reports |accumulated drag| / P: 264 of 528.
    menu->menuDidStartOpeningByDragdWithInitialTouchLocation({ 100, 600 });
    menu->menuIsBeingOpenedByDragWithCurrentTouchLocation({ 100, 336 });
    EXPECT_FLOAT_EQ(titleAlpha(), 0.5);
    EXPECT_EQ(footerY(), 667 - 70);
}

TEST_F(PhoneMenuTest, ThePositionAnimationReportsProgressBeforeEveryFrame)
{
    makeHome(/*heroHeight=*/389);
    menu->toggleMenu();
    settle();
    ASSERT_GE(delegate->progress.size(), 12u);
    ASSERT_EQ(delegate->progress.size(), delegate->topAtReport.size());
    // During the animation progress is measured against the 667-point height, not against P as in
    // a drag. Each report matches the top still in place when it is sent, so the first one belongs
    // to 528, about 0.21, and not to the first moved frame.
    for (size_t i = 0; i < delegate->progress.size(); ++i)
        EXPECT_FLOAT_EQ(delegate->progress[i], static_cast<float>(1 - delegate->topAtReport[i] / 667)) << i;
    EXPECT_FLOAT_EQ(delegate->progress.front(), static_cast<float>(1 - 528.0 / 667));
    // Opening lowers the top steadily, so progress must never fall back.
    EXPECT_TRUE(std::is_sorted(delegate->progress.begin(), delegate->progress.end()));
    EXPECT_EQ(top(), 0);

    // A delegate that does not answer hears none.
    delegate->progress.clear();
    // Silencing the reports must not stop the animation itself: the menu still returns to 528.
    delegate->unanswered.insert(Operation::menuTransitionWithProgress);
    menu->toggleMenu();
    settle();
    EXPECT_TRUE(delegate->progress.empty());
    EXPECT_EQ(top(), 528);
}

TEST_F(PhoneMenuTest, PullingTheOpenListDownMovesTheMenuAndClosesItPastFortyPoints)
{
    struct Case {
        double pull;
        bool closes;
    };
    for (const Case& c : { Case { 100, true }, Case { 30, false } }) {
        SCOPED_TRACE(c.pull);
        makeHome(/*heroHeight=*/389);
        // Opens by drag rather than by toggle, since 200 is beyond the threshold.
        drag(-200);
        settle();
        delegate->heard.clear();

        pull(c.pull);
        // The menu follows the list at 0.65 of the pull: 100 points move it 65, and 30 points move
        // it 19.5.
        EXPECT_DOUBLE_EQ(top(), 0.65 * c.pull);
        EXPECT_EQ(table()->contentOffset().y, 0); // the list stays pinned
        // The first event of a pull leaves mask, title and footer as they were.
        EXPECT_FLOAT_EQ(maskAlpha(), 0);
        EXPECT_FLOAT_EQ(titleAlpha(), 0);
        EXPECT_EQ(footerY(), 667 - 140);

        // A pull has no explicit release here. It counts as ended once scroll events stop for a
        // while, and 0.01 s is too short for that.
        loop.runFor(0.01);
        EXPECT_TRUE(delegate->heard.empty()); // not yet released
        settle();
        EXPECT_EQ(menu->isMenuOn(), !c.closes);
        EXPECT_EQ(top(), c.closes ? 528 : 0);
        // The total goes back to zero whether the menu closed or sprang back, so the next pull
        // starts counting afresh.
        EXPECT_EQ(menu->yOffsetAccumulatedScroll(), 0);
        // A pull that springs back reports a completed opening but no didOpenMenu, because the
        // menu was on the whole time.
        if (c.closes)
            EXPECT_EQ(delegate->heard, (std::vector<std::string> { "didCloseMenu", "closeDidComplete" }));
        else
            EXPECT_EQ(delegate->heard, (std::vector<std::string> { "openDidComplete" }));
    }
}

TEST_F(PhoneMenuTest, LaterEventsOfAPullUpdateMaskTitleAndFooter)
{
    makeHome(/*heroHeight=*/389);
    drag(-200);
    settle();
    // Drops the reports of the opening, so the single value expected below must come from the
    // pull.
    delegate->progress.clear();
    pull(100);
    loop.runFor(0.01); // the pull goes on before it ends
    // The list was pinned back to 0 after the first event, so this adds 20 to the earlier 100
    // instead of replacing it: 0.65 x 120 = 78.
    pull(20);
    EXPECT_DOUBLE_EQ(top(), 0.65 * 120);
    // A pull measures progress against P: 1 - 78 / 528 is about 0.852, which leaves the title at
    // about 0.148.
    const float progress = static_cast<float>(1 - 78.0 / 528);
    EXPECT_FLOAT_EQ(titleAlpha(), 1 - progress);
    EXPECT_FLOAT_EQ(maskAlpha(), 0.8 - 0.8 * progress);
    EXPECT_DOUBLE_EQ(footerY(), 667 - 140 * static_cast<double>(progress));
    // One value for two events: the first event of the pull sends no report.
    EXPECT_EQ(delegate->progress, (std::vector<float> { progress }));
    settle();
    EXPECT_FALSE(menu->isMenuOn());
}

TEST_F(PhoneMenuTest, ClosingStopsAtTheScreensBottom)
{
    makeHome(/*heroHeight=*/761); // P = 900
    EXPECT_EQ(top(), 900);
    menu->toggleMenu();
    settle();
    EXPECT_EQ(top(), 0);
    menu->toggleMenu();
    settle();
    // P is 900, below the visible screen, so the close ends at 667, the smaller of the two.
    EXPECT_EQ(top(), 667);
    EXPECT_EQ(footerY(), 667);
}

TEST_F(PhoneMenuTest, ClosingScrollsTheListBackToItsTop)
{
    makeHome(/*heroHeight=*/389);
    menu->toggleMenu();
    settle();
    // Scrolls the open list's content up by 40, so the close has something to reset.
    table()->setContentOffset({ 0, 40 });
    menu->toggleMenu();
    EXPECT_TRUE(menu->resetScrollAnimation()->isRunning());
    settle();
    EXPECT_EQ(table()->contentOffset().y, 0);
    EXPECT_EQ(top(), 528); // the toggle's close ignores the list's scrolling
}

TEST_F(PhoneMenuTest, TogglesSendTheirMessagesAndLeaveTheRestingPlaceAlone)
{
    makeHome(/*heroHeight=*/389);
    menu->toggleMenu();
    EXPECT_TRUE(menu->openingViaToggle());
    EXPECT_FALSE(menu->closingViaToggle());
    EXPECT_TRUE(menu->isMenuOn());
    EXPECT_TRUE(menu->menuView()->gestureRecognizers().empty());
    // openDidStart belongs to the toggle; an opening by drag sends didOpenMenu without it.
    // didOpenMenu is already sent when the animation starts, not when it ends.
    EXPECT_EQ(delegate->heard, (std::vector<std::string> { "openDidStart", "didOpenMenu" }));
    // While opened by toggle the rows' moves leave the menu where it goes.
    menu->updateMenuPositionRelativeToLastFeedMenuPosition();
    settle();
    menu->updateMenuPositionRelativeToLastFeedMenuPosition();
    EXPECT_EQ(top(), 0);

    delegate->heard.clear();
    menu->toggleMenu();
    EXPECT_TRUE(menu->closingViaToggle());
    EXPECT_FALSE(menu->openingViaToggle());
    EXPECT_FALSE(menu->isMenuOn());
    settle();
    EXPECT_EQ(delegate->heard, (std::vector<std::string> { "didCloseMenu", "closeDidComplete" }));
    EXPECT_EQ(menu->menuView()->gestureRecognizers().size(), 1u);
    // The close completed: the list's scrolling is tracked again.
    EXPECT_FALSE(menu->closingViaToggle());

    // A delegate that answers nothing hears nothing.
    delegate->heard.clear();
    // Walks the enumeration's values from 0 to didClickOnSearch. An operation added after that one
    // would still be answered unless the bound is moved.
    for (int op = 0; op <= static_cast<int>(Operation::didClickOnSearch); ++op)
        delegate->unanswered.insert(static_cast<Operation>(op));
    menu->toggleMenu();
    settle();
    menu->toggleMenu();
    settle();
    EXPECT_TRUE(delegate->heard.empty());
}

// A menu that a toggle closed and a drag reopened still closes when its list is pulled down.
TEST_F(PhoneMenuTest, AfterAToggleCloseADragOpenedMenuClosesByPull)
{
    makeHome(/*heroHeight=*/389);
    menu->toggleMenu();
    settle();
    menu->toggleMenu();
    settle();
    // The 120-point drag opens the menu without the toggle. If the toggle's close were still
    // marked as under way, the pull below would be ignored.
    drag(-120);
    settle();
    ASSERT_TRUE(menu->isMenuOn());
    pull(100);
    EXPECT_DOUBLE_EQ(top(), 65);
    settle();
    EXPECT_FALSE(menu->isMenuOn());
    EXPECT_EQ(top(), 528);
    // One opening and one close by toggle, then one opening by drag and one close by pull.
    EXPECT_EQ(delegate->count("didOpenMenu"), 2);
    EXPECT_EQ(delegate->count("didCloseMenu"), 2);
}

TEST_F(PhoneMenuTest, DidOpenMenuOncePerOpeningAndTheTapRecognizerOnlyWhileClosed)
{
    makeHome(/*heroHeight=*/389);
    window->layoutIfNeeded();
    // A tap on the closed menu tells the home, which toggles it.
    ui::TestDriver driver;
    // The closed menu starts at 528, so a tap at 600 lands on it. The tap only sends a message;
    // the menu stays closed until the test toggles it as the home would.
    ASSERT_TRUE(driver.tapAtPoint({ 187, 600 })) << driver.lastError();
    loop.runUntilIdle();
    ASSERT_EQ(delegate->heard, (std::vector<std::string> { "didTapOnMenuWhileClosed" }));
    menu->toggleMenu();
    EXPECT_TRUE(menu->menuView()->gestureRecognizers().empty());
    settle();
    // A pull that springs back replays the opening, but it is the same opening.
    pull(20);
    settle();
    EXPECT_EQ(delegate->count("didOpenMenu"), 1);
    EXPECT_TRUE(menu->menuView()->gestureRecognizers().empty());

    menu->toggleMenu();
    EXPECT_TRUE(menu->menuView()->gestureRecognizers().empty()); // back only once closed
    settle();
    EXPECT_EQ(menu->menuView()->gestureRecognizers().size(), 1u);
    // Adding the recognizer a second time must not leave two of them, or one tap could be reported
    // twice.
    menu->addOpenMenuTapRecognizer();
    EXPECT_EQ(menu->menuView()->gestureRecognizers().size(), 1u);

    drag(-120);
    settle();
    EXPECT_EQ(delegate->count("didOpenMenu"), 2);
}

// The menu half way up (progress 0.5) and open on a phone, against reference renderings
// (QM_UPDATE_SNAPSHOTS=1 rewrites them).
TEST_F(PhoneMenuTest, HalfWayAndOpenMatchTheirReferences)
{
    makeHome(/*heroHeight=*/389);
    menu->menuDidStartOpeningByDragdWithInitialTouchLocation({ 100, 600 });
    // 264 points up from 528 puts the top at 264, which is progress 0.5.
    menu->menuIsBeingOpenedByDragWithCurrentTouchLocation({ 100, 336 });
    window->layoutIfNeeded();
    qmtest::expectMatchesReferenceSnapshot(*ui::ViewRenderer::imageOfView(*window, 1), "tests/home/snapshots/phone-menu-half-375x667.png");

    // 264 is well past 104.25, so releasing here opens the menu the rest of the way for the second
    // image.
    menu->checkMenuStateForOpenDragThreshold(static_cast<float>(0.75 * kLastRowHeight));
    settle();
    qmtest::expectMatchesReferenceSnapshot(*ui::ViewRenderer::imageOfView(*window, 1), "tests/home/snapshots/phone-menu-open-375x667.png");
}
