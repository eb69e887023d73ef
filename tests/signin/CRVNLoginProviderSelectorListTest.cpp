/*
 * Checks the searchable list of providers: first the name filter and the sort order as plain
 * functions, then the whole screen, driven by taps and typing in a window. A screen test puts its
 * provider list on the shared sign-in service, lets showList build the screen, and reads the
 * outcome from the table, the navigation item and a recording delegate. Each showList call
 * replaces the screen and its navigation controller, so tests can repeat their steps per device.
 * The delegate stays the same for the whole test and keeps its calls across screens unless they
 * are cleared.
 */
#include "config/CRVNConfiguration.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/sdk/WebAnalyticsClient.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/TextField.h"
#include "player_screens/CRVNRotationHandler.h"
#include "signin/CRVNDistributorsDistributorItem.h"
#include "signin/CRVNLoginProviderSelectorListCell.h"
#include "signin/CRVNLoginProviderSelectorListViewController.h"
#include "tests/signin/ProviderPickerTestSupport.h"
#include "tests/support/TestHttpServer.h"
#include "tracking/QMTEvent.h"
#include "tracking/QMTPageEvent.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/CRVNAppFonts.h"

#include <gtest/gtest.h>

namespace {

using pickertest::provider;
using pickertest::providerList;
using Items = CRVNLoginProviderSelectorListController::Items;

std::vector<std::string> namesOf(const Items& items)
{
    std::vector<std::string> names;
    // An item without a name becomes "?", so it shows up in a comparison instead of dropping out
    // of the list.
    for (const auto& item : items)
        names.push_back(item->name().value_or("?"));
    return names;
}

std::shared_ptr<CRVNDistributorsModel> namedProviders(const std::vector<std::string>& names)
{
    std::vector<std::string> items;
    // The id carries the position in the given list: the third name gets "p2". A test can thus
    // tell which provider was chosen even after the screen has sorted or filtered the names.
    for (size_t i = 0; i < names.size(); ++i)
        items.push_back(provider("p" + std::to_string(i), "1", names[i]));
    return providerList(items);
}

// What the sign-in navigation controller hears from the list screen, with what was true then.
class RecordingListDelegate : public CRVNLoginProviderSelectorListViewControllerDelegate {
public:
    void didBackButtonClicked() override
    {
        calls.push_back("back");
        // Both values are read inside the call, since the tests ask what was already true when the
        // delegate heard, not what became true later.
        maskAtBack = CRVNRotationHandler::sharedHandler().allowedInterfaceOrientation();
        orientationAtBack = ui::Application::sharedApplication().deviceOrientation();
    }
    void didListItemSelected(const std::string& providerId) override
    {
        // Records the id and the position the sign-in service held at that moment, for example
        // "selected p0 at 1".
        calls.push_back("selected " + providerId + " at " + std::to_string(CRVNAuth::sharedAuth().cableProviderPosition()));
        if (auto list = screen.lock()) {
            filteredAtSelection = list->providerSelectorController()->tableIsFiltered();
            searchingAtSelection = list->navigationItem().titleView() == list->searchBar();
        }
    }
    std::vector<std::string> calls;
    // Weak, so that the recorder does not keep alive a screen that showList has replaced.
    std::weak_ptr<CRVNLoginProviderSelectorListViewController> screen;
    uint32_t maskAtBack = 0;
    ui::DeviceOrientation orientationAtBack = ui::DeviceOrientation::Unknown;
    // Both flags start with the value the test rejects, so a selection that never arrives cannot
    // pass for a search that has ended.
    bool filteredAtSelection = true;
    bool searchingAtSelection = true;
};

class ProviderListTest : public pickertest::PickerTest {
protected:
    void TearDown() override
    {
        // A sink may capture a test's local variables by reference, and a failed ASSERT leaves the
        // test early. Removing the sink here covers both ways out, before the base fixture is torn
        // down.
        sdk::SdkCallRecorder::shared().setSink({});
        pickertest::PickerTest::TearDown();
    }

    // The list screen as the root of a navigation controller on the device.
    void showList(fnd::UserInterfaceIdiom idiom)
    {
        fnd::Device::currentDevice().setUserInterfaceIdiom(idiom); // the screen's size, for the bar
        screen = CRVNLoginProviderSelectorListViewController::create();
        screen->setDelegate(delegate);
        // Points the recorder at the newest screen, whose search state it samples when a row is
        // selected.
        delegate->screen = screen;
        navigation = ui::NavigationController::create(screen);
        show(idiom, navigation);
    }
    // Looks the table up through the current screen, so after another showList it gives the new
    // screen's table.
    const std::shared_ptr<ui::TableView>& table() const { return screen->providerSelectorController()->listView()->tableView(); }
    // The names in row order as the table has them now: the matches during a search, otherwise the
    // whole sorted list.
    std::vector<std::string> shownNames() const { return namesOf(screen->providerSelectorController()->getCurrentArray()); }
    void type(std::string_view text)
    {
        // Works with the search bar closed or already open, because the search button moves to the
        // left of the bar while searching. A failed ASSERT returns from this helper but does not
        // stop the calling test.
        ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("providerListSearchButton")) << driver.lastError();
        screen->searchBar()->searchField()->insertText(text);
        loop.runFor(0.5); // the fade of the reload
    }

    ui::TestDriver driver;
    std::shared_ptr<RecordingListDelegate> delegate = std::make_shared<RecordingListDelegate>();
    std::shared_ptr<CRVNLoginProviderSelectorListViewController> screen;
    std::shared_ptr<ui::NavigationController> navigation;
};

// Chosen to tell the matching rules apart: "co" starts a word in the first two, sits inside a word
// in the third, and the last two bring an accent and a sign. Sorted for the screen they read Blue
// Co, C+ Cable, Cox, Taco Town, Éclair TV.
const std::vector<std::string> kFilterNames { "Cox", "Blue Co", "Taco Town", "Éclair TV", "C+ Cable" };

} // namespace

TEST(ProviderListFilter, KeepsNamesWithAWordStartingWithTheTextInAnyCaseOrAccentTakenLiterally)
{
    const CRVNLoginProviderSelectorListFilter filter(kFilterNames);
    struct Case {
        const char* text;
        // Positions in kFilterNames, in ascending order.
        std::vector<size_t> kept;
    };
    // "co" keeps Cox and the second word of Blue Co, but not Taco Town, which is also why "aco"
    // finds nothing. "co." would match Cox if the dot were a pattern character; taken literally,
    // it matches no name. The empty text keeps nothing here, so showing the full list for it is up
    // to the screen's controller.
    for (const auto& c : { Case { "co", { 0, 1 } }, Case { "CO", { 0, 1 } }, Case { "ecl", { 3 } }, Case { "ÉCL", { 3 } }, Case { "c+", { 4 } },
             Case { "(", {} }, Case { "+", { 4 } }, Case { "town", { 2 } }, Case { "aco", {} }, Case { "co.", {} }, Case { "1", {} }, Case { "", {} },
             Case { "\xff", {} } }) { // a byte that is no UTF-8 matches nothing, and does not fail
        EXPECT_EQ(filter.matchingIndices(c.text), c.kept) << c.text;
    }
}

TEST(ProviderListOrder, SortsByTheUpperCasedNameInCodePointOrderAndFindsFirstLettersCaseSensitively)
{
    auto model = namedProviders({ "cox", "ATT", "4 Star", "Éclair" });
    // Digits come before letters in code point order and É comes after Z, so "4 Star" is first and
    // "Éclair" last.
    EXPECT_EQ(namesOf(CRVNLoginProviderSelectorListController::sortedByName(model->distributor())),
        (std::vector<std::string> { "4 Star", "ATT", "cox", "Éclair" }));

    // Compared as DAN and DISH, "dan" comes first; comparing the names as written would put the
    // capital D ahead.
    auto dishes = CRVNLoginProviderSelectorListController::sortedByName(namedProviders({ "Dish", "dan" })->distributor());
    ASSERT_EQ(namesOf(dishes), (std::vector<std::string> { "dan", "Dish" }));
    struct Case {
        const char* title;
        size_t row;
    };
    // The lookup minds case although the sort does not: "D" skips "dan" and lands on row 1. A
    // title that starts no name, such as "Q", gives row 0.
    for (const auto& c : { Case { "D", 1 }, Case { "d", 0 }, Case { "#", 0 }, Case { "Q", 0 } })
        EXPECT_EQ(CRVNLoginProviderSelectorListController::indexForFirstChar(c.title, dishes), c.row) << c.title;
    // An empty list also gives 0, the same as a match in the first row, so a caller has to check
    // that there are rows before scrolling.
    EXPECT_EQ(CRVNLoginProviderSelectorListController::indexForFirstChar("D", {}), 0u);
}

TEST_F(ProviderListTest, TheIndexShowsWhileUnfilteredAndATitleScrollsItsFirstNameToTheTop)
{
    std::vector<std::string> names = kFilterNames;
    // The fillers bring the list to 25 rows, 1250 high at 50 each, so that a row in the middle can
    // be scrolled right to the top.
    for (const char* filler : { "Alder", "Birch", "Cedar", "Dish", "Elm", "Fir", "Gum", "Hazel", "Ivy", "Juniper", "Kauri", "Larch", "Maple", "Oak", "Pine", "Rowan", "Spruce", "Teak", "Willow", "Yew" })
        names.push_back(filler);
    CRVNAuth::sharedAuth().setDistributorsModel(namedProviders(names));
    showList(fnd::UserInterfaceIdiom::Phone);

    auto expectedTitles = std::vector<std::string> { "#" };
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        expectedTitles.emplace_back(1, letter);
    EXPECT_EQ(table()->sectionIndexTitles(), expectedTitles);
    EXPECT_DOUBLE_EQ(table()->rectForRowAtIndexPath({ 0, 1 }).height(), 50);

    const auto shown = shownNames();
    // Sorted, the names run Alder, Birch, Blue Co, C+ Cable, Cedar, Cox, Dish, so this is 6 and
    // the offset expected below is 300.
    const auto dish = std::find(shown.begin(), shown.end(), "Dish") - shown.begin();
    // The index holds one view per title with "#" first, so A is 1 and D is 4.
    ASSERT_TRUE(driver.tapView(*table()->sectionIndexView()->subviews()[4])) << driver.lastError(); // "D"
    EXPECT_DOUBLE_EQ(table()->contentOffset().y, 50.0 * static_cast<double>(dish));
    EXPECT_EQ(delegate->calls, std::vector<std::string> {}); // no row was chosen
    ASSERT_TRUE(driver.tapView(*table()->sectionIndexView()->subviews()[0])) << driver.lastError(); // "#"
    EXPECT_DOUBLE_EQ(table()->contentOffset().y, 0);

    // Each call replaces the fixture's screen, so the button checked afterwards belongs to the
    // tablet's.
    auto snapshotOf = [&](fnd::UserInterfaceIdiom idiom, const char* name) { showList(idiom); return snapshot(name); };
    auto phone = snapshotOf(fnd::UserInterfaceIdiom::Phone, "provider-list-phone");
    ASSERT_TRUE(phone);
    snapshotOf(fnd::UserInterfaceIdiom::Pad, "provider-list-tablet");
    // The button across the bottom: black, 60 high.
    const auto button = screen->providerSelectorController()->listView()->providerNotListedButton();
    EXPECT_DOUBLE_EQ(button->bounds().height(), 60);
    EXPECT_EQ(button->backgroundColor(), gfx::Color::black());
}

// Pushed from the grid, the usual way in, the list's bar shows the items it sets while it loads:
// the title, its own back image instead of the platform's "Back", and the search button that works.
TEST_F(ProviderListTest, PushedOnTheSignInNavigationItsBarShowsTheTitleBackAndSearch)
{
    CRVNAuth::sharedAuth().setDistributorsModel(namedProviders(kFilterNames));
    for (auto idiom : { fnd::UserInterfaceIdiom::Phone, fnd::UserInterfaceIdiom::Pad }) {
        SCOPED_TRACE(idiom == fnd::UserInterfaceIdiom::Pad ? "tablet" : "phone");
        fnd::Device::currentDevice().setUserInterfaceIdiom(idiom);
        // A plain root controller takes the grid's place. With something beneath the list, the
        // platform would offer its own "Back" if the screen did not set a button.
        navigation = ui::NavigationController::create(std::make_shared<ui::ViewController>());
        show(idiom, navigation);
        screen = CRVNLoginProviderSelectorListViewController::create();
        screen->setDelegate(delegate);
        navigation->pushViewController(screen, true);
        // The push is animated, so the bar is read once the transition has had time to finish.
        loop.runFor(0.5);
        auto bar = navigation->navigationBar();
        ASSERT_TRUE(bar->titleLabel());
        EXPECT_EQ(bar->titleLabel()->text(), "SELECT A PROVIDER");
        EXPECT_FALSE(ui::TestDriver::findViewWithAccessibilityIdentifier("Back"));
        EXPECT_TRUE(ui::TestDriver::findViewWithAccessibilityIdentifier("providerListBackButton"));
        ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("providerListSearchButton")) << driver.lastError();
        // Finding the button would not prove that it works; the search bar taking the title's
        // place does.
        EXPECT_EQ(screen->navigationItem().titleView(), screen->searchBar());
    }
}

TEST_F(ProviderListTest, SearchingFiltersHidesTheIndexAndAnEmptyTextShowsEverythingWithTheBarStillOpen)
{
    CRVNAuth::sharedAuth().setDistributorsModel(namedProviders(kFilterNames));
    // The phone comes last because the checks after the loop go on with the screen of the final
    // pass.
    for (auto idiom : { fnd::UserInterfaceIdiom::Pad, fnd::UserInterfaceIdiom::Phone }) {
        showList(idiom);
        type("co");
        EXPECT_EQ(screen->navigationItem().titleView(), screen->searchBar());
        // While searching, the search button moves from the right to the left, and Cancel takes
        // the place it left.
        EXPECT_EQ(screen->navigationItem().leftBarButtonItem(), screen->searchBarButton());
        EXPECT_EQ(screen->navigationItem().rightBarButtonItem(), screen->cancelBarButton());
        // Matches keep the sorted order of the screen, not the order in which the names were
        // given, where Cox comes first.
        EXPECT_EQ(shownNames(), (std::vector<std::string> { "Blue Co", "Cox" }));
        EXPECT_TRUE(table()->sectionIndexTitles().empty());
        EXPECT_FALSE(table()->sectionIndexView());
        snapshot(idiom == fnd::UserInterfaceIdiom::Pad ? "provider-list-co-tablet" : "provider-list-co-phone");
    }
    // The search field: the application's search font, no magnifier, the placeholder.
    const auto& field = screen->searchBar()->searchField();
    EXPECT_EQ(field->font(), *CRVNAppFonts::fontWithName(CRVNAppFonts::kFlamaSemicondensedBasic, 20, 20));
    EXPECT_EQ(field->leftViewMode(), ui::TextFieldViewMode::Never);
    EXPECT_EQ(screen->searchBar()->placeholder(), "Type to search");

    // Empties the field one character at a time, without Cancel: the list must come back because
    // the text is empty, while the search stays open.
    field->deleteBackward();
    field->deleteBackward();
    loop.runFor(0.5);
    EXPECT_EQ(shownNames().size(), kFilterNames.size());
    // "#" and the 26 letters, so the index is back as well.
    EXPECT_EQ(table()->sectionIndexTitles().size(), 27u);
    EXPECT_EQ(screen->navigationItem().titleView(), screen->searchBar());

    // Leaves the table without rows, so that Cancel has to restore the full list from nothing.
    type("(");
    EXPECT_TRUE(shownNames().empty());
    ASSERT_TRUE(driver.tapViewWithText("CANCEL")) << driver.lastError();
    EXPECT_EQ(screen->navigationItem().titleView(), nullptr);
    EXPECT_EQ(screen->navigationItem().title(), "SELECT A PROVIDER");
    EXPECT_EQ(screen->navigationItem().leftBarButtonItem(), screen->backBarButton());
    EXPECT_EQ(screen->navigationItem().rightBarButtonItem(), screen->searchBarButton());
    EXPECT_EQ(screen->searchBar()->text(), "");
    EXPECT_EQ(shownNames().size(), kFilterNames.size());
}

TEST_F(ProviderListTest, AChosenRowEndsTheSearchFirstAndReportsItsFilteredPosition)
{
    CRVNAuth::sharedAuth().setDistributorsModel(namedProviders(kFilterNames)); // ids p0 ... p4 in this order
    showList(fnd::UserInterfaceIdiom::Phone);
    type("co");
    ASSERT_EQ(shownNames(), (std::vector<std::string> { "Blue Co", "Cox" }));
    // Row 1 of the two matches. In the full sorted list Cox is row 2, after Blue Co and C+ Cable,
    // so the position reported below shows which list it was counted in.
    auto cox = table()->cellForRowAtIndexPath({ 0, 1 });
    ASSERT_TRUE(cox);
    ASSERT_TRUE(driver.tapView(*cox)) << driver.lastError();
    EXPECT_EQ(delegate->calls, std::vector<std::string> { "selected p0 at 1" });
    // The search has ended by the time the delegate hears, so the row's provider and position must
    // be taken from the filtered list before it is reset.
    EXPECT_FALSE(delegate->filteredAtSelection);
    EXPECT_FALSE(delegate->searchingAtSelection);
    EXPECT_EQ(shownNames().size(), kFilterNames.size());
}

TEST_F(ProviderListTest, ProviderNotListedGoesToAnalyticsThenTelemetryThenPushesTheHelpPage)
{
    qmtest::TestHttpServer server;
    server.reply("GET", "/activate/help", qmtest::TestHttpReply::text("<html><body><h1>Verify your TV provider</h1></body></html>", "text/html"));
    auto& configuration = CRVNConfiguration::sharedConfiguration();
    // The configuration is shared by the whole process; the address is kept so that the last line
    // can put it back.
    const auto savedFAQ = configuration.corvaneFAQURL();
    configuration.setCorvaneFAQURL(server.url("/activate/help"));
    showList(fnd::UserInterfaceIdiom::Phone); // no provider list: the button still works
    EXPECT_EQ(table()->numberOfRowsInSection(0), 0);

    auto& telemetry = QMTelemetryTracker::sharedManager();
    // The queue is shared too and may already hold events, so the test compares sizes instead of
    // expecting an empty queue.
    const size_t telemetryBefore = telemetry.appEventsQueue().size();
    std::vector<std::string> order;
    // The sink runs while the analytics call is being made, which is how the order is tested: at
    // that moment telemetry must not have grown and the help page must not be on the stack.
    sdk::SdkCallRecorder::shared().setSink([&](const sdk::SdkCall& call) {
        if (call.service == sdk::WebAnalyticsClient::kService) {
            order.push_back(call.arguments.dump().find("my provider isn't listed") != std::string::npos ? "analytics" : "other analytics");
            EXPECT_EQ(telemetry.appEventsQueue().size(), telemetryBefore); // telemetry comes after
            EXPECT_EQ(navigation->viewControllers().size(), 1u);
        }
    });
    ASSERT_TRUE(driver.tapViewWithText("MY PROVIDER ISN'T LISTED")) << driver.lastError();
    ASSERT_EQ(order, std::vector<std::string> { "analytics" });
    ASSERT_EQ(telemetry.appEventsQueue().size(), telemetryBefore + 1);
    // The event's fields sit one level down, under the first key, so the checks read that entry's
    // value.
    const auto event = telemetry.appEventsQueue().back()->toMutableDictionary().begin().value();
    EXPECT_EQ(event.value("event_type", ""), QMTPageEvent::eventTypeForCode(QMTPageEventCodeClick).value_or("?"));
    const auto text = event.dump();
    // The fields are looked for in the dumped text, whatever depth they are nested at. dump()
    // without an indent writes no space after the colon, so these strings must have none either.
    const auto pageName = "\"page_name\":\"" + QMTelemetryTracker::pageNameForGenericPage(std::string("mvpdpicker")) + "\"";
    for (const std::string& expected : { pageName, std::string("\"site_section_level2\":\"crv:mvpdpicker\""), std::string("\"element_type\":\"button\""),
             std::string("\"title\":\"my provider isn't listed\"") })
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in " << text;

    loop.runFor(0.5);
    auto help = std::dynamic_pointer_cast<CRVNWebViewController>(navigation->topViewController());
    ASSERT_TRUE(help);
    // The screen is converted to its delegate base before comparing, because a base may lie at
    // another address within the object.
    EXPECT_EQ(help->delegate().get(), static_cast<CRVNWebViewControllerDelegate*>(screen.get()));
    ASSERT_TRUE(help->webView());
    // Waits for both conditions: a view that has not begun to load is not loading either, but it
    // has no content yet.
    loop.runUntil([&] { return !help->webView()->isLoading() && !help->webView()->html().empty(); });
    EXPECT_NE(help->webView()->html().find("Verify your TV provider"), std::string::npos);
    EXPECT_EQ(help->webView()->currentURL(), server.url("/activate/help"));

    ASSERT_TRUE(driver.tapViewWithText("CLOSE")) << driver.lastError();
    loop.runFor(0.5);
    EXPECT_EQ(navigation->topViewController(), screen);
    configuration.setCorvaneFAQURL(savedFAQ);
}

TEST_F(ProviderListTest, BackOnPhonesTurnsToPortraitBeforeTheDelegateHears)
{
    for (auto idiom : { fnd::UserInterfaceIdiom::Phone, fnd::UserInterfaceIdiom::Pad }) {
        showList(idiom);
        // The recorder serves both passes, so the phone's "back" would otherwise still be there
        // for the tablet.
        delegate->calls.clear();
        // Starts from a free mask and a landscape device, so that a turn to portrait is visible on
        // phones and its absence on tablets.
        CRVNRotationHandler::sharedHandler().allowAnyOrientation();
        ui::Application::sharedApplication().setDeviceOrientation(ui::DeviceOrientation::LandscapeLeft);
        ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("providerListBackButton")) << driver.lastError();
        EXPECT_EQ(delegate->calls, std::vector<std::string> { "back" });
        const bool phone = idiom == fnd::UserInterfaceIdiom::Phone;
        EXPECT_EQ(delegate->maskAtBack, phone ? ui::InterfaceOrientationMaskPortrait : ui::InterfaceOrientationMaskAllButUpsideDown);
        EXPECT_EQ(delegate->orientationAtBack, phone ? ui::DeviceOrientation::Portrait : ui::DeviceOrientation::LandscapeLeft);
    }
}

TEST_F(ProviderListTest, AnEmptyListIgnoresTheIndex)
{
    showList(fnd::UserInterfaceIdiom::Phone);
    // No provider list is set, yet the index still shows its titles, so a tap can ask for a row
    // that does not exist.
    ASSERT_TRUE(table()->sectionIndexView());
    // The title is "C". The lookup answers row 0 for an empty list, and the table must not try to
    // scroll to it.
    ASSERT_TRUE(driver.tapView(*table()->sectionIndexView()->subviews()[3])) << driver.lastError();
    EXPECT_DOUBLE_EQ(table()->contentOffset().y, 0);
}
