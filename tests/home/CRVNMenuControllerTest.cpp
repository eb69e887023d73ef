/*
 * Builds a menu controller with its view and footer in a test window and checks what it shows,
 * tracks and tells its delegate. Tests call makeMenu, tap headers, rows or footer buttons, and run
 * the manual loop so that pending work takes effect before they look. Results come from the
 * recording delegate, the deep link list, the telemetry queue and the SDK call recorder. Table
 * sections and indices in the menu model are separate numberings, apart by the controller's hidden
 * offset. Some state outlives a single test, so setup and teardown reset it or measure from a
 * mark.
 */
#include "home/CRVNMenuController.h"

#include "content/CRVNVideoOnDemandResumeDataManager.h"
#include "content/QMEpisode.h"
#include "content/QMMenu.h"
#include "content/QMMenuCategory.h"
#include "content/QMShow.h"
#include "home/CRVNMenuCategoryView.h"
#include "home/CRVNMenuShowListCell.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/ReachabilityMonitor.h"
#include "platform/sdk/ProductAnalyticsClient.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/sdk/WebAnalyticsClient.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "tracking/QMTelemetryTracker.h"
#include "support/SnapshotTesting.h"
#include "util/CRVNReachabilityManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using json = nlohmann::json;
using Operation = CRVNMenuControllerDelegate::Operation;
using Status = CRVNReachabilityStatus;

namespace {

// Turns each delegate call into a string in one list, so a test can compare calls, their order and
// their number in a single check. Calls that should not happen show up as extra entries.
class RecordingMenuDelegate : public CRVNMenuControllerDelegate {
public:
    std::vector<std::string> heard;
    // Filled only by didSelectMenuItemWithContent, in step with its entries in heard.
    std::vector<std::shared_ptr<QMContent>> contents;
    // Operations the delegate claims not to handle. It starts empty, so by default answers() is
    // true for every operation.
    std::set<Operation> unanswered;

    bool answers(Operation operation) const override { return !unanswered.contains(operation); }
    void didSelectMenuItemWithContent(const std::shared_ptr<QMContent>& content) override
    {
        heard.push_back("didSelectMenuItemWithContent");
        contents.push_back(content);
    }
    void didClickOnSchedule() override { heard.push_back("didClickOnSchedule"); }
    void didClickOnSettings() override { heard.push_back("didClickOnSettings"); }
    void didClickOnSignIn() override { heard.push_back("didClickOnSignIn"); }
    void didClickOnSignOut() override { heard.push_back("didClickOnSignOut"); }
    void didClickOnSignOutFromSSO() override { heard.push_back("didClickOnSignOutFromSSO"); }
    void didClickOnLiveTvButton() override { heard.push_back("didClickOnLiveTvButton"); }
    // The id is joined to the entry, so comparing heard also checks which provider was passed on.
    void didClickOnProviderWatermarkWithProviderId(const std::string& providerId) override { heard.push_back("provider " + providerId); }
    void didClickOnResumeWatching() override { heard.push_back("didClickOnResumeWatching"); }
};

// The content store's menu: the synthetic "Resume Watching" row first, then the server's rows.
std::shared_ptr<QMMenu> sampleMenu()
{
    // Derives the partner id and link from the id: "QMS200" gives "P-QMS200" and "/api/QMS200".
    // The row selection test expects exactly these values in the show and in its tracking.
    auto item = [](std::string id, std::string type, std::string name) {
        return json { { "id", id }, { "link_type", type }, { "partner_api_id", "P-" + id }, { "name", name }, { "link_url", "/api/" + id } };
    };
    // The rows cover the different header behaviours: "Live TV" does not expand and has a deep
    // link, "Shows" and "Movies" expand into items, and "Extras" is marked expandable but has an
    // empty item list. The "Podcast" item under "Shows" takes up a row although no content can be
    // made from it.
    auto menu = std::make_shared<QMMenu>(json { { "menu_items",
        json::array({
            { { "display_label", "Live TV" }, { "link_type", "Live" }, { "expandable", false }, { "deep_link", "rivozodorovud://live" } },
            { { "display_label", "Shows" }, { "link_type", "Shows" }, { "expandable", true },
                { "items", json::array({ item("QMS100", "Show", "Lantern Bay"), item("QMS200", "Show", "Night Harbour"), item("QMX1", "Podcast", "Odd One") }) } },
            { { "display_label", "Movies" }, { "link_type", "Movies" }, { "expandable", true },
                { "items", json::array({ item("QMM1", "Movie", "The Long Tide") }) } },
            { { "display_label", "Extras" }, { "link_type", "Extras" }, { "expandable", true }, { "items", json::array() } },
        }) } });
    // Inserting at the front moves the server's rows up by one, which gives the model indices used
    // throughout: 0 Resume Watching, 1 Live TV, 2 Shows, 3 Movies, 4 Extras.
    menu->menuCategories().insert(menu->menuCategories().begin(), std::make_shared<QMMenuCategory>(std::string("Resume Watching"), std::string("ResumeWatching")));
    return menu;
}

// Holds the menu and its collaborators for one test. Nothing is built in SetUp beyond the model
// and the store, because tests differ in the flag, the size and whether a resume record exists
// before the controller is created.
class MenuControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::Application::sharedApplication().reset();
        net::ReachabilityMonitor::setStatusOverride(Status::ReachableViaWiFi);
        // Lets work started by the reset and the status override finish before the mark below is
        // taken, so that its events are not counted as the test's own.
        loop.runUntilIdle();
        // The tracker's queue is shared and is not emptied here, so the test remembers its present
        // length and reads from there on.
        m_firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
        sdk::SdkCallRecorder::shared().clear();
        // Any id resolves to an episode, so a saved resume record has content to go with it
        // without a real content store.
        resumeStore.setContentLookup([](const std::string&) { return std::make_shared<QMEpisode>(); });
    }
    void TearDown() override
    {
        // The manager is shared, so a sign-in or sign-out check left waiting by a test would
        // otherwise still be registered when the next one starts.
        CRVNReachabilityManager::sharedManager().removeReachabilityStatusChangeBlockWithKey(MenuReachabilityUniqueIdentifier);
        // Taking one alert away can let another come up, so this dismisses and settles up to three
        // times. The loop also runs when no alert is visible, which lets late work finish inside
        // this test.
        for (int shown = 0; shown < 3; ++shown) {
            if (auto alert = ui::AlertView::visibleAlertView())
                alert->dismissWithClickedButtonIndex(0, false);
            settle();
        }
        // The override is lifted last, so the settling above still runs under the status the test
        // chose.
        net::ReachabilityMonitor::setStatusOverride(std::nullopt);
    }

    // A menu filling a phone's window (or the tablet menu's width), with its footer, laid out.
    void makeMenu(bool resumeWatchingMenu, double width = 375, double height = 667)
    {
        // The controller gets its collaborators through this struct. The lambdas capture the
        // fixture and read its members when they are called, not when the menu is made, so a test
        // can set signedInWithSSO after makeMenu and still have it count.
        CRVNMenuController::Sources sources;
        sources.menu = menu;
        sources.resumeWatchingMenu = resumeWatchingMenu;
        sources.resumeStore = &resumeStore;
        sources.signedInWithSSO = [this] { return signedInWithSSO; };
        sources.openDeepLink = [this](const std::string& link, const std::shared_ptr<ui::Window>& in) {
            deepLinks.push_back(link);
            // A deep link has to be opened in the window the menu currently sits in.
            EXPECT_EQ(in, window);
        };
        // A second call replaces the window, views and controller but keeps the menu model, the
        // resume store and the delegate, so what those have gathered carries over.
        window = ui::Window::create({ 0, 0, width, height });
        window->makeKeyAndVisible();
        menuView = CRVNMenuView::create();
        footer = CRVNMenuFooterView::create();
        controller = CRVNMenuController::create(menuView, footer, sources);
        controller->setDelegate(delegate);
        // The views join the hierarchy before the constraints are added, since a constraint can
        // only be held by a view that contains both of the views it relates.
        window->addSubview(menuView);
        menuView->addSubview(footer);
        footer->setTranslatesAutoresizingMaskIntoConstraints(false);
        ui::LayoutConstraint::ViewMap views { { "footer", footer } };
        menuView->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|[footer]|", 0, {}, views));
        // The footer is pinned to the bottom at 140 points, so in a 667-point window it starts at
        // 527.
        menuView->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:[footer(140)]|", 0, {}, views));
        window->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|[menu]|", 0, {}, { { "menu", menuView } }));
        window->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:|[menu]|", 0, {}, { { "menu", menuView } }));
        menuView->setupConstraints();
        footer->setupConstraints();
        menuView->fadeMaskView()->setAlpha(0); // as an open menu shows it
        // Pending work goes first and layout second, so frames and headers read after this call
        // reflect both.
        loop.runUntilIdle();
        window->layoutIfNeeded();
    }

    const std::shared_ptr<ui::TableView>& table() const { return menuView->showsTableView(); }
    std::shared_ptr<CRVNMenuCategoryView> header(int section) const
    {
        // Gives null when the table has no header view for the section or when it is of another
        // class; callers have to allow for that.
        return std::dynamic_pointer_cast<CRVNMenuCategoryView>(table()->headerViewForSection(section));
    }
    std::vector<std::string> sectionTitles() const
    {
        std::vector<std::string> titles;
        for (int section = 0; section < table()->numberOfSections(); ++section)
            titles.push_back(header(section) ? header(section)->categoryTitle()->text() : "?");
        return titles;
    }
    // Takes a table section, not a model index: with the resume category hidden, section 1 is
    // "Shows" (model index 2), otherwise it is "Live TV". The assertions need a void function, and
    // a failed one leaves this helper while the calling test goes on.
    void tapHeader(int section)
    {
        ui::TestDriver driver;
        auto view = header(section);
        ASSERT_TRUE(view);
        ASSERT_TRUE(driver.tapView(*view)) << driver.lastError();
        loop.runUntilIdle();
    }
    // Where the table scrolls to show a section's first row at its top (within the content).
    double topOffsetOfFirstRow(int section) const
    {
        // A row near the end of the content cannot reach the top of the table, so its position is
        // limited to what the table can scroll to. A row at 400 with a maximum offset of 250 gives
        // 250. The minimum must not exceed the maximum, as std::clamp requires.
        return std::clamp(table()->rectForRowAtIndexPath({ section, 0 }).y(), table()->minimumContentOffset().y, table()->maximumContentOffset().y);
    }
    void saveResumeRecord()
    {
        // The record is stored first so that the array update works on a store that already has
        // it. Call this before makeMenu to start with the category visible, or afterwards and then
        // post the reload notification.
        resumeStore.updateVideoOnDemandResumeData(std::make_shared<CRVNVideoOnDemandResumeData>("QZVT1001", 30, 600));
        resumeStore.updateResumeWatchingVideosArray();
    }
    // Lets every reachability status arrive, every shown alert come up and every answered one go.
    void settle() { loop.runFor(2.0); }
    void setReachability(Status status)
    {
        net::ReachabilityMonitor::setStatusOverride(status);
        loop.runUntilIdle();
    }

    // The telemetry page events queued since the test began (their inner dictionaries).
    std::vector<json> pageEvents() const
    {
        std::vector<json> result;
        const auto& queue = QMTelemetryTracker::sharedManager().appEventsQueue();
        // Starts at the mark, so moving m_firstEvent forward drops earlier events from the result.
        for (size_t i = m_firstEvent; i < queue.size(); ++i) {
            auto wrapped = queue[i]->toMutableDictionary();
            // Each queued event is a dictionary wrapped under an outer key. The value of the first
            // entry is taken whatever that key is, so the wrapper must not be empty.
            result.push_back(wrapped.begin().value());
        }
        return result;
    }
    // The product-analytics button clicks, as their properties.
    static std::vector<json> buttonClicks()
    {
        std::vector<json> clicks;
        for (const auto& call : sdk::SdkCallRecorder::shared().callsTo(sdk::ProductAnalyticsClient::kService)) {
            // Other product-analytics calls are skipped. A click without properties still counts,
            // as an empty object, so it cannot slip past a check on the number of clicks.
            if (call.call == "logEvent" && call.arguments.value("eventType", "") == "Page navigation - Button click")
                clicks.push_back(call.arguments.value("properties", json::object()));
        }
        return clicks;
    }

    // Members are destroyed in reverse order, so the loop and the resume store, which the
    // controller holds by plain pointer, outlive the controller and the views.
    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<QMMenu> menu = sampleMenu();
    CRVNVideoOnDemandResumeDataManager resumeStore { fnd::UserDefaults::suiteNamed("menu-test-resume") };
    bool signedInWithSSO = false;
    std::vector<std::string> deepLinks;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<CRVNMenuView> menuView;
    std::shared_ptr<CRVNMenuFooterView> footer;
    std::shared_ptr<CRVNMenuController> controller;
    // Held by the fixture, so its record can still be read after a test has let go of the
    // controller.
    std::shared_ptr<RecordingMenuDelegate> delegate = std::make_shared<RecordingMenuDelegate>();
    size_t m_firstEvent = 0;
};

} // namespace

TEST_F(MenuControllerTest, WithTheFlagOffEveryCategoryShowsAndNothingObservesReloadMenu)
{
    makeMenu(/*resumeWatchingMenu=*/false);
    EXPECT_EQ(controller->hiddenOffset(), 0);
    EXPECT_FALSE(controller->observesReloadMenu());
    EXPECT_EQ(sectionTitles(), (std::vector<std::string> { "Resume Watching", "Live TV", "Shows", "Movies", "Extras" }));
    // With no hidden category the offset is 0, so section and model index are the same number.
    EXPECT_EQ(header(1)->tag(), 1);
}

TEST_F(MenuControllerTest, TheResumeWatchingCategoryHidesWhileThereIsNothingToResumeAndReturnsOnReloadMenu)
{
    makeMenu(/*resumeWatchingMenu=*/true);
    EXPECT_TRUE(controller->observesReloadMenu());
    // The store has no record yet, so model index 0 is left out and section n shows category n +
    // 1.
    EXPECT_EQ(controller->hiddenOffset(), 1);
    EXPECT_EQ(sectionTitles(), (std::vector<std::string> { "Live TV", "Shows", "Movies", "Extras" }));
    // Header tags are model indices, one more than the section.
    for (int section = 0; section < 4; ++section)
        EXPECT_EQ(header(section)->tag(), section + 1);

    // Saving alone is not what the test relies on: the notification makes the controller look at
    // the store again and rebuild its sections, and the layout pass then brings up the headers
    // that are read below.
    saveResumeRecord();
    fnd::NotificationCenter::defaultCenter().postNotificationName(kReloadMenuNotification);
    window->layoutIfNeeded();
    EXPECT_EQ(controller->hiddenOffset(), 0);
    EXPECT_EQ(sectionTitles(), (std::vector<std::string> { "Resume Watching", "Live TV", "Shows", "Movies", "Extras" }));
    EXPECT_EQ(header(0)->tag(), 0);

    // A menu that is gone observes nothing any more.
    std::weak_ptr<CRVNMenuController> weak = controller;
    // Expiry right after the reset shows that neither the views nor the notification centre keeps
    // the controller alive. Posting once more then shows that no registration still points at the
    // destroyed object.
    controller.reset();
    EXPECT_TRUE(weak.expired());
    fnd::NotificationCenter::defaultCenter().postNotificationName(kReloadMenuNotification);
}

TEST_F(MenuControllerTest, OpeningACategoryClosesTheOtherOpenOneAndScrollsItsFirstRowToTheTop)
{
    makeMenu(/*resumeWatchingMenu=*/true);
    // Nothing can be resumed here, so the offset is 1: section 1 is model index 2, and section 2
    // below is model index 3.
    tapHeader(1); // Shows
    EXPECT_TRUE(menu->menuCategories()[2]->expanded());
    EXPECT_EQ(table()->numberOfRowsInSection(1), 3);
    EXPECT_TRUE(header(1)->expanded());
    EXPECT_EQ(header(1)->rightItem()->displayedImageName(), "ui-icon-menu-arrow-up");
    EXPECT_EQ(header(2)->rightItem()->displayedImageName(), "ui-icon-menu-arrow-down");
    EXPECT_TRUE(header(0)->rightItem()->isHidden()); // "Live TV" opens nothing in place
    // The tap only runs the loop until it is idle. The extra second lets the animated scroll reach
    // its end before the offset is compared.
    loop.runFor(1);
    EXPECT_DOUBLE_EQ(table()->contentOffset().y, topOffsetOfFirstRow(1));

    // Rows: 60 points for the first, 45 for the others, under a 48-point header.
    EXPECT_EQ(table()->rectForRowAtIndexPath({ 1, 0 }).height(), 60);
    EXPECT_EQ(table()->rectForRowAtIndexPath({ 1, 1 }).height(), 45);
    EXPECT_EQ(table()->rectForHeaderInSection(1).height(), 48);
    auto cell = std::dynamic_pointer_cast<CRVNMenuShowListCell>(table()->cellForRowAtIndexPath({ 1, 1 }));
    ASSERT_TRUE(cell);
    // The cell shows the name in upper case; the model keeps "Night Harbour", which is the form
    // that tracking sends.
    EXPECT_EQ(cell->showTitle()->text(), "NIGHT HARBOUR");
    EXPECT_EQ(cell->reuseIdentifier(), "MenuShowListCellID");

    tapHeader(2); // Movies: Shows closes
    EXPECT_FALSE(menu->menuCategories()[2]->expanded());
    EXPECT_TRUE(menu->menuCategories()[3]->expanded());
    EXPECT_EQ(table()->numberOfRowsInSection(1), 0);
    EXPECT_EQ(table()->numberOfRowsInSection(2), 1);
    loop.runFor(1);
    // Kept so that the closing tap can be compared with the place where opening left the table.
    const double openedAt = table()->contentOffset().y;
    EXPECT_DOUBLE_EQ(openedAt, topOffsetOfFirstRow(2));

    tapHeader(2); // closing does not scroll
    EXPECT_DOUBLE_EQ(table()->contentOffset().y, openedAt);
    loop.runFor(1);
    EXPECT_FALSE(menu->menuCategories()[3]->expanded());
    EXPECT_EQ(table()->numberOfRowsInSection(2), 0);

    const auto events = pageEvents();
    // Three taps give three events. "Shows" was closed by opening "Movies", and that sends no
    // collapse event of its own.
    ASSERT_EQ(events.size(), 3u);
    std::vector<std::string> titles;
    for (const auto& event : events) {
        EXPECT_EQ(event.value("page_name", ""), "crv:menu");
        EXPECT_EQ(event["click"].value("element_type", ""), "cell");
        titles.push_back(event["click"].value("title", ""));
    }
    EXPECT_EQ(titles, (std::vector<std::string> { "expand shows", "expand movies", "collapse movies" }));
    // Opening and closing go to telemetry alone; product analytics and the delegate hear nothing.
    EXPECT_TRUE(buttonClicks().empty());
    EXPECT_TRUE(delegate->heard.empty());
}

TEST_F(MenuControllerTest, TheOpenStateLivesInTheSharedModelAndReachesTheNextMenu)
{
    makeMenu(/*resumeWatchingMenu=*/false);
    tapHeader(2); // Shows
    // The new controller and table are built over the same model object, whose expanded flag is
    // still set from the tap, so "Shows" starts out open with its three rows.
    makeMenu(/*resumeWatchingMenu=*/false);
    EXPECT_EQ(table()->numberOfRowsInSection(2), 3);
    EXPECT_TRUE(header(2)->expanded());
}

TEST_F(MenuControllerTest, AnExpandableCategoryWithoutItemsActsAsAPlainOneAndAnEmptyDeepLinkStillReachesTheRouter)
{
    makeMenu(/*resumeWatchingMenu=*/true);
    // Section 3 with an offset of 1 is model index 4. Being marked expandable is not enough to
    // open: without items the tap takes the deep link path, and the router is called once with an
    // empty string.
    tapHeader(3); // Extras: expandable, no items, no deep link
    EXPECT_FALSE(menu->menuCategories()[4]->expanded());
    EXPECT_EQ(deepLinks, (std::vector<std::string> { "" }));
    EXPECT_TRUE(pageEvents().empty());
    EXPECT_TRUE(buttonClicks().empty());
    EXPECT_TRUE(delegate->heard.empty());
}

TEST_F(MenuControllerTest, TheLiveCategoryTracksItsClickThenAsksForTheLiveStream)
{
    makeMenu(/*resumeWatchingMenu=*/true);
    tapHeader(0);
    // The two trackers name the entry differently, "Live" here and a longer title in telemetry,
    // and neither uses the row's label "Live TV".
    EXPECT_EQ(buttonClicks(), (std::vector<json> { { { "Page Name", "Menu" }, { "Button Name", "Live" } } }));
    const auto events = pageEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].value("event_type", ""), "click");
    EXPECT_EQ(events[0].value("page_name", ""), "crv:menu");
    EXPECT_EQ(events[0].value("site_section_level2", ""), "crv:menu"); // the layout type "menu"
    EXPECT_EQ(events[0]["click"], (json { { "element_type", "cell" }, { "title", "Live On Quillmere" }, { "is_locked", 1 } }));
    EXPECT_EQ(delegate->heard, (std::vector<std::string> { "didClickOnLiveTvButton" }));
    // The sample row does carry a deep link, so an empty list shows that the link type decides
    // before the link is looked at.
    EXPECT_TRUE(deepLinks.empty()); // the live entry never goes through its deep link
}

TEST_F(MenuControllerTest, TheResumeWatchingCategoryTracksAndAsksForTheResumeList)
{
    // Must come before makeMenu. With a record in the store the offset is 0 and section 0 is
    // "Resume Watching"; without one the tap below would land on "Live TV".
    saveResumeRecord();
    makeMenu(/*resumeWatchingMenu=*/true);
    tapHeader(0);
    const auto events = pageEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["click"], (json { { "element_type", "cell" }, { "title", "Resume Watching" } }));
    EXPECT_TRUE(buttonClicks().empty());
    EXPECT_EQ(delegate->heard, (std::vector<std::string> { "didClickOnResumeWatching" }));
}

TEST_F(MenuControllerTest, AShowRowOpensItsContentWithItsTrackingAndAnUnknownTypeDoesNothing)
{
    makeMenu(/*resumeWatchingMenu=*/true);
    tapHeader(1);
    // Opening the category has already queued an "expand shows" event. Clearing the recorder and
    // moving the mark leaves just the row's own tracking to be counted.
    sdk::SdkCallRecorder::shared().clear();
    m_firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();

    table()->userSelectRowAtIndexPath({ 1, 1 });
    ASSERT_EQ(delegate->contents.size(), 1u);
    auto show = std::dynamic_pointer_cast<QMShow>(delegate->contents[0]);
    ASSERT_TRUE(show);
    EXPECT_EQ(show->partner_api_id(), "P-QMS200");
    EXPECT_EQ(show->api_endpoint(), "/api/QMS200");
    EXPECT_EQ(buttonClicks(), (std::vector<json> { { { "Page Name", "Menu" }, { "Button Name", "Night Harbour" } } }));
    auto events = pageEvents();
    ASSERT_EQ(events.size(), 1u);
    // The position is counted from one, so row 1 is reported as 2. The title, link and partner id
    // come from the sample item.
    EXPECT_EQ(events[0]["click"], (json { { "element_type", "cell" }, { "title", "Night Harbour" }, { "uri", "/api/QMS200" },
                                      { "content_id", "P-QMS200" }, { "content_type", "Show" }, { "item_position", 2 } }));

    // The row exists, but its type yields no content, so the counts stay at 1: the delegate is not
    // called and nothing is tracked.
    table()->userSelectRowAtIndexPath({ 1, 2 }); // a "Podcast": no content for it
    EXPECT_EQ(delegate->contents.size(), 1u);
    EXPECT_EQ(pageEvents().size(), 1u);
    EXPECT_EQ(buttonClicks().size(), 1u);
}

// Only a definite "not reachable" stops a sign-in; an unknown status lets it through just as a
// working connection does.
TEST_F(MenuControllerTest, SignInChecksTheConnectionFirst)
{
    makeMenu(/*resumeWatchingMenu=*/false);
    struct Case {
        Status status;
        bool signsIn;
    };
    for (const Case& c : { Case { Status::NotReachable, false }, Case { Status::Unknown, true }, Case { Status::ReachableViaWiFi, true } }) {
        SCOPED_TRACE(static_cast<int>(c.status));
        delegate->heard.clear();
        // Undoes what a successful case leaves behind, a running indicator and a hidden sign-in
        // button, so the next case starts from the signed-out footer.
        footer->setUserIsAuthenticated(false);
        settle();
        setReachability(c.status);

        footer->handleSingleTapSignInButton();
        // The tap merely registers a block for the next status, and that status comes through the
        // run loop, which has not run since the tap.
        EXPECT_TRUE(delegate->heard.empty()); // nothing before the fresh status
        settle();
        // The block serves for one answer and is taken out whatever the status was, so later
        // status changes do not sign in again.
        EXPECT_FALSE(CRVNReachabilityManager::sharedManager().onStatusChangeBlocks().contains(MenuReachabilityUniqueIdentifier));
        auto alert = ui::AlertView::visibleAlertView();
        if (c.signsIn) {
            EXPECT_FALSE(alert);
            EXPECT_EQ(delegate->heard, (std::vector<std::string> { "didClickOnSignIn" }));
            EXPECT_TRUE(footer->activityIndicator()->isAnimating());
            EXPECT_TRUE(footer->signInButton()->isHidden());
        } else {
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->title(), "The internet connection appears to be offline");
            EXPECT_EQ(alert->message(), "Unable to sign in. Please check your connection and try signing in again.");
            EXPECT_EQ(alert->buttonTitleAtIndex(0), "Ok");
            EXPECT_EQ(alert->numberOfButtons(), 1);
            EXPECT_TRUE(delegate->heard.empty());
            EXPECT_FALSE(footer->activityIndicator()->isAnimating());
            // The alert has to be gone before the next case, which expects none to be visible.
            alert->dismissWithClickedButtonIndex(0, false);
            settle();
        }
    }
}

TEST_F(MenuControllerTest, ThePendingSignInCheckKeepsTheMenuAlive)
{
    makeMenu(/*resumeWatchingMenu=*/false);
    controller->menufooterViewSignInButtonWasPressed();
    std::weak_ptr<CRVNMenuController> weak = controller;
    controller.reset();
    // The waiting block holds the controller strongly, so dropping the fixture's pointer does not
    // destroy it. Once settle delivers the status, the delegate is told, the block goes and the
    // last reference goes with it.
    EXPECT_FALSE(weak.expired());
    settle();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(delegate->heard, (std::vector<std::string> { "didClickOnSignIn" }));
}

TEST_F(MenuControllerTest, SignOutAsksForConfirmationThenChecksTheConnection)
{
    makeMenu(/*resumeWatchingMenu=*/false);
    ui::TestDriver driver;
    struct Case {
        std::string answer;
        Status status;
        std::vector<std::string> heard;
        std::optional<std::string> offlineMessage;
    };
    // "No" ends the matter whatever the connection. "Yes" leads to the connection check, which
    // gives either an offline alert or the delegate call, and a mobile connection counts as being
    // online.
    const Case cases[] = {
        { "No", Status::ReachableViaWiFi, {}, std::nullopt },
        { "Yes", Status::NotReachable, {}, "Unable to sign out. Please check your connection and try signing out again." },
        { "Yes", Status::ReachableViaWWAN, { "didClickOnSignOut" }, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer + " " + std::to_string(static_cast<int>(c.status)));
        delegate->heard.clear();
        setReachability(c.status);
        controller->menuFooterViewSignOutButtonWasPressed();
        // The confirmation comes up through the run loop, so it can be looked up only after this.
        settle();
        auto confirmation = ui::AlertView::visibleAlertView();
        ASSERT_TRUE(confirmation);
        EXPECT_EQ(confirmation->title(), "");
        EXPECT_EQ(confirmation->message(), "Are you sure you want to sign out?");
        EXPECT_EQ(confirmation->buttonTitleAtIndex(0), "No");
        EXPECT_EQ(confirmation->buttonTitleAtIndex(1), "Yes");
        ASSERT_TRUE(driver.chooseAlertButton(c.answer)) << driver.lastError();
        // Covers the whole chain after the answer: the confirmation goes away, the status arrives,
        // and an offline alert appears if there is one.
        settle();
        EXPECT_EQ(delegate->heard, c.heard);
        auto offline = ui::AlertView::visibleAlertView();
        if (c.offlineMessage) {
            ASSERT_TRUE(offline);
            EXPECT_EQ(offline->title(), "The internet connection appears to be offline");
            EXPECT_EQ(offline->message(), *c.offlineMessage);
            ASSERT_TRUE(driver.chooseAlertButton("Ok"));
            settle();
        } else {
            EXPECT_FALSE(offline);
        }
    }
    // Each sign-out tap was tracked: a telemetry click and a web-analytics click.
    for (const auto& event : pageEvents())
        EXPECT_EQ(event["click"], (json { { "element_type", "button" }, { "title", "sign out" } }));
    // One event for each of the three cases, so the tap is tracked even when the answer is "No" or
    // the device is offline.
    EXPECT_EQ(pageEvents().size(), 3u);
    size_t webClicks = 0;
    for (const auto& call : sdk::SdkCallRecorder::shared().callsTo(sdk::WebAnalyticsClient::kService))
        webClicks += call.arguments.dump().find("sign out dialog confirmation") != std::string::npos;
    EXPECT_EQ(webClicks, 3u);
}

TEST_F(MenuControllerTest, SignOutThroughSingleSignOnNeedsNoConfirmationAndAGoneMenuHearsNoStatus)
{
    makeMenu(/*resumeWatchingMenu=*/false);
    // Set after makeMenu on purpose: the controller asks through its callback at the time of the
    // tap.
    signedInWithSSO = true;
    controller->menuFooterViewSignOutButtonWasPressed();
    settle();
    EXPECT_FALSE(ui::AlertView::visibleAlertView());
    EXPECT_EQ(delegate->heard, (std::vector<std::string> { "didClickOnSignOutFromSSO" }));

    // The sign-out check holds the menu weakly: a menu gone before the status sends nothing.
    signedInWithSSO = false;
    delegate->heard.clear();
    controller->menuFooterViewSignOutButtonWasPressed();
    settle();
    ui::TestDriver driver;
    auto confirmation = ui::AlertView::visibleAlertView();
    ASSERT_TRUE(confirmation);
    // Index 1 is "Yes". Calling the handler directly starts the connection check without running
    // the loop, so the controller can be released below while the status is still on its way.
    controller->alertViewClickedButtonAtIndex(*confirmation, 1);
    confirmation->dismissWithClickedButtonIndex(1, false);
    controller.reset();
    settle();
    EXPECT_TRUE(delegate->heard.empty());
    // The block is removed even though its menu is gone, so nothing is left behind in the shared
    // manager.
    EXPECT_FALSE(CRVNReachabilityManager::sharedManager().onStatusChangeBlocks().contains(MenuReachabilityUniqueIdentifier));
}

TEST_F(MenuControllerTest, FooterButtonsAndTheLogoReachOnlyADelegateThatAnswers)
{
    makeMenu(/*resumeWatchingMenu=*/false);
    ui::TestDriver driver;
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("menuFooterSchedule"));
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("menuFooterSettings"));
    controller->menuFooterViewProviderWatermarkWasPressedWithId("Harbourline");
    EXPECT_EQ(delegate->heard, (std::vector<std::string> { "didClickOnSchedule", "didClickOnSettings", "provider Harbourline" }));

    delegate->heard.clear();
    // The controller has to ask answers() before each of these calls. The delegate's methods would
    // still record if called, so an unchecked call would show up in heard.
    delegate->unanswered = { Operation::didClickOnSchedule, Operation::didClickOnLiveTvButton, Operation::didClickOnSignIn };
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("menuFooterSchedule"));
    tapHeader(1); // "Live TV"
    // The connection check runs all the same; whether the delegate answers matters when the status
    // arrives, which is why the test settles before looking.
    controller->menufooterViewSignInButtonWasPressed();
    settle();
    EXPECT_TRUE(delegate->heard.empty());
    // The count runs from the start of the test, so it also shows that the schedule, settings,
    // provider and sign-in presses queue no page event.
    EXPECT_EQ(pageEvents().size(), 1u); // the live click is still tracked
}

TEST_F(MenuControllerTest, TheSignInStateAndTheProviderGoToTheFooter)
{
    makeMenu(/*resumeWatchingMenu=*/false);
    // Starts the footer's indicator; setUserIsAuthenticated(true) below stops it again and brings
    // up the sign-out button.
    controller->beganAuthentication();
    loop.runUntilIdle();
    EXPECT_TRUE(footer->activityIndicator()->isAnimating());
    controller->setWaterMarkWithProviderId(std::string("Harbourline"), nullptr);
    controller->setUserIsAuthenticated(true);
    loop.runUntilIdle();
    EXPECT_EQ(footer->providerWatermark()->providerId(), "Harbourline");
    EXPECT_FALSE(footer->signOutButton()->isHidden());
    EXPECT_FALSE(footer->activityIndicator()->isAnimating());
}

TEST_F(MenuControllerTest, TheMenuViewStacksAndPlacesItsParts)
{
    // A view that has not been placed shows the defaults. The mask starts at 0.8 here, while
    // makeMenu sets it to 0 to stand for an open menu.
    auto fresh = CRVNMenuView::create();
    EXPECT_EQ(fresh->backgroundColor(), gfx::Color::rgb255(16, 16, 16));
    EXPECT_NEAR(fresh->fadeMaskView()->alpha(), 0.8, 1e-6);
    EXPECT_EQ(fresh->showsTableView()->style(), ui::TableViewStyle::Grouped);
    EXPECT_EQ(fresh->showsTableView()->separatorStyle(), ui::TableViewCellSeparatorStyle::None);
    EXPECT_EQ(fresh->showsTableView()->tableHeaderView()->frame().height(), 1);
    EXPECT_FALSE(fresh->loadingMenuIndicator()->isAnimating());
    // The order matters for what the mask covers: it lies over the table but under the title, the
    // loading indicator and the footer space, so those are not dimmed with it.
    const std::vector<std::shared_ptr<ui::View>> backToFront { fresh->showsTableView(), fresh->fadeMaskView(), fresh->titleView(),
        fresh->loadingMenuIndicator(), fresh->footerSpaceView() };
    EXPECT_EQ(fresh->subviews(), backToFront);

    makeMenu(/*resumeWatchingMenu=*/false);
    EXPECT_EQ(menuView->titleView()->frame(), (gfx::Rect { 0, 0, 375, 60 }));
    EXPECT_EQ(menuView->footerSpaceView()->frame(), (gfx::Rect { 0, 527, 375, 140 }));
    // The table starts under the 60-point title and runs 40 points past the top of the footer
    // space, ending at 567, which makes it 507 high.
    EXPECT_EQ(table()->frame(), (gfx::Rect { 0, 60, 375, 527 + 40 - 60 }));
    EXPECT_EQ(menuView->fadeMaskView()->frame(), (gfx::Rect { 0, 0, 375, 667 }));
    EXPECT_EQ(menuView->loadingMenuIndicator()->center(), table()->center());

    // Placing the menu again replaces the earlier placement.
    const size_t constraints = window->constraints().size();
    menuView->setupConstraints();
    window->layoutIfNeeded();
    // If a second setup left the old constraints in place, the count would grow.
    EXPECT_EQ(window->constraints().size(), constraints);
    EXPECT_EQ(table()->frame(), (gfx::Rect { 0, 60, 375, 507 }));
}

TEST_F(MenuControllerTest, TheTitleStripUnderlinesExactlyItsUpperCasedTitle)
{
    auto title = CRVNHomeMenuTitleView::create("Menu", gfx::Image::imageNamed("HomeMenu-underline"));
    title->setFrame({ 0, 0, 375, 60 });
    window = ui::Window::create({ 0, 0, 375, 667 });
    window->addSubview(title);
    // Called after the strip is in the window and has its frame, so the layout pass below has a
    // 60-point height to work within.
    title->setupConstraints();
    window->layoutIfNeeded();
    EXPECT_EQ(title->titleLabel()->text(), "MENU");
    EXPECT_EQ(title->titleLabel()->textColor(), gfx::Color::rgb255(9, 183, 194));
    const gfx::Rect label = title->titleLabel()->frame();
    const gfx::Rect underline = title->underlineImageView()->frame();
    EXPECT_EQ(label.x(), 15);
    EXPECT_EQ(underline.x(), label.x());
    EXPECT_EQ(underline.width(), label.width());
    // The underline begins where the label ends and fills the rest of the strip down to 60, so its
    // height depends on the height of the label's text.
    EXPECT_EQ(underline.y(), label.maxY());
    EXPECT_EQ(underline.maxY(), 60);
    EXPECT_GT(underline.height(), 0);
}

// The menu with its footer, "Shows" open, on a phone and at the tablet menu's width, against
// reference renderings (QM_UPDATE_SNAPSHOTS=1 rewrites them).
TEST_F(MenuControllerTest, TheMenuWithItsFooterMatchesItsReferences)
{
    struct Case {
        std::string name;
        double width, height;
    };
    for (const Case& c : { Case { "menu-375x667", 375, 667 }, Case { "menu-348x768", 348.16, 768 } }) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh model. The tap toggles a flag kept there, so with the old one
        // "Shows" would already be open and the second tap would close it.
        menu = sampleMenu();
        makeMenu(/*resumeWatchingMenu=*/true, c.width, c.height);
        tapHeader(1);
        // Lets the scroll finish, so that the picture does not catch the table on its way.
        loop.runFor(1);
        window->layoutIfNeeded();
        auto image = ui::ViewRenderer::imageOfView(*window, 1);
        qmtest::expectMatchesReferenceSnapshot(*image, "tests/home/snapshots/" + c.name + ".png");
    }
}
