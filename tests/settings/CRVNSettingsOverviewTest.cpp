// The settings container, its overview and the list: the rows, the TV-provider row after a signed-in
// answer, what each row opens on phones and tablets (with and without an owner beside the list),
// the close, and the page tracking.
#include "settings/CRVNAdChoicesCell.h"
#include "settings/CRVNSettingsAppInfoViewController.h"
#include "settings/CRVNSettingsFeedbackViewController.h"
#include "settings/CRVNSettingsHelpAndFaqViewController.h"
#include "settings/CRVNSettingsListView.h"
#include "settings/CRVNSettingsOverviewController.h"
#include "settings/CRVNSettingsOverviewViewController.h"
#include "settings/CRVNSettingsPreferencesViewController.h"
#include "settings/CRVNSettingsViewController.h"
#include "settings/CRVNSettingsWebviewViewController.h"
#include "settings/TvProviderInfoViewController.h"

#include "SettingsTestSupport.h"
#include "config/CRVNConfiguration.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/sdk/ProductAnalyticsClient.h"
#include "platform/sdk/ProviderAuthenticationClient.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/sdk/WebAnalyticsClient.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "player_screens/CRVNRotationHandler.h"
#include "signin/CRVNAuth.h"
#include "tests/support/TestHttpServer.h"
#include "tracking/CRVNAppNavigationTrackData.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/QMTelemetryTracker.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using namespace settingstest;
using SettingsOverviewTest = SettingsScreenTest;
using Operation = CRVNSettingsOverviewControllerDelegate::Operation;

// The order counts: tests address these rows by index in section 1, where 5 is "Terms of Use" and
// 6 is "Ad Choices". Moving an item means changing those index paths too.
const std::vector<std::string> kRows { "Preferences", "Help", "Feedback", "App Info", "Privacy Policy", "Terms of Use", "Ad Choices",
    "About Nielsen Measurements" };

// Reads the titles from the cells on display. A row without a cell gives "(not shown)" instead of
// being skipped, so the result keeps one entry per row and a mismatch points at the right place.
std::vector<std::string> rowTitles(ui::TableView& table, int section)
{
    std::vector<std::string> titles;
    for (int row = 0; row < table.numberOfRowsInSection(section); ++row) {
        auto cell = table.cellForRowAtIndexPath({ section, row });
        // The ad-choices cell keeps its title in a label of its own, so it has to be told apart
        // before textLabel is read. For a null cell the cast is null too, and the else branch
        // deals with it.
        if (auto adChoices = std::dynamic_pointer_cast<CRVNAdChoicesCell>(cell))
            titles.push_back(adChoices->title()->text());
        else
            titles.push_back(cell ? cell->textLabel()->text() : "(not shown)");
    }
    return titles;
}

// Signed out the list shows the eight items and no TV-provider row; a signed-in answer adds that row
// above them, on the main queue. The help screen's list never shows it.
TEST_F(SettingsOverviewTest, TheTVProviderRowFollowsTheSignedInAnswerOnlyWhereTheListMayShowIt)
{
    struct Case {
        const char* name;
        bool signedIn;
        bool mayShow;
        // The expected number of rows in section 0, which is 1 only when signedIn and mayShow are
        // both true.
        int providerRows;
    };
    for (const Case& c : { Case { "signed out", false, true, 0 }, Case { "signed in", true, true, 1 },
             Case { "signed in, help list", true, false, 0 } }) {
        SCOPED_TRACE(c.name);
        sdk::ProviderAuthenticationStandInAnswers answers;
        answers.authenticated = c.signedIn;
        sdk::ProviderAuthenticationClient::setStandInAnswers(answers);
        auto auth = CRVNAuth::create(sdk::ProviderAuthenticationClient::createStandIn);

        auto listView = CRVNSettingsListView::create(kRows);
        // Whether the row may show and whom to ask are both settled before loadContent, so the
        // list has them by the time the answer arrives.
        listView->setShouldShowTVProviderPage(c.mayShow);
        listView->setAuth(auth);
        listView->setFrame({ 0, 0, 375, 600 });
        listView->loadContent();
        listView->setupConstraints();
        listView->layoutIfNeeded();
        auto& table = *listView->tableView();
        // Nothing has run on the loop yet, so even the signed-in case has no provider row here.
        // This shows that the answer arrives later and not within loadContent.
        EXPECT_EQ(table.numberOfRowsInSection(0), 0);
        loop.runUntilIdle();
        // The answer can change the number of rows, so the list is laid out again before its cells
        // are read.
        listView->layoutIfNeeded();
        // The list remembers the sign-in even where it may not show the row: in the help-list case
        // this is true while section 0 stays empty.
        EXPECT_EQ(listView->userIsSignedIn(), c.signedIn);
        ASSERT_EQ(table.numberOfRowsInSection(0), c.providerRows);
        if (c.providerRows) {
            EXPECT_EQ(rowTitles(table, 0), std::vector<std::string> { "TV Provider" });
        }
        EXPECT_EQ(rowTitles(table, 1), kRows);
        EXPECT_EQ(table.frame(), gfx::Rect(0, 0, 375, 600));

        // Every row 52 points with the caret; the ad-choices row is its own cell with its mark.
        auto adChoices = std::dynamic_pointer_cast<CRVNAdChoicesCell>(table.cellForRowAtIndexPath({ 1, 6 }));
        ASSERT_TRUE(adChoices);
        EXPECT_EQ(adChoices->reuseIdentifier(), "AdChoicesCellID");
        EXPECT_EQ(adChoices->frame().height(), 52);
        EXPECT_TRUE(adChoices->iconImageView()->image());
        // The mark sits 15 points to the right of the title's end, with one point of tolerance for
        // rounded text widths.
        EXPECT_NEAR(adChoices->iconImageView()->frame().minX(), adChoices->title()->frame().maxX() + 15, 1);
        auto plain = table.cellForRowAtIndexPath({ 1, 0 });
        EXPECT_EQ(plain->reuseIdentifier(), "cell");
        EXPECT_EQ(plain->frame().height(), 52);
        // Asserted first, because the next line uses an unchecked static cast on the same
        // accessory view.
        ASSERT_TRUE(std::dynamic_pointer_cast<ui::ImageView>(plain->accessoryView()));
        EXPECT_TRUE(std::static_pointer_cast<ui::ImageView>(plain->accessoryView())->image());
    }

    // A list gone before the answer takes nothing from it.
    sdk::ProviderAuthenticationStandInAnswers answers;
    answers.authenticated = true;
    sdk::ProviderAuthenticationClient::setStandInAnswers(answers);
    auto auth = CRVNAuth::create(sdk::ProviderAuthenticationClient::createStandIn);
    auto gone = CRVNSettingsListView::create(kRows);
    gone->setAuth(auth);
    gone->loadContent();
    // Watches the list without owning it, so that the reset below drops this test's only strong
    // reference while the answer is still waiting on the loop.
    std::weak_ptr<CRVNSettingsListView> weakGone = gone;
    gone.reset();
    loop.runUntilIdle();
    // After the loop has run nothing may own the list any more, so neither the auth object nor the
    // pending answer may hold a lasting strong reference to it.
    EXPECT_TRUE(weakGone.expired());
}

// Notes each operation in the order it arrives, so a test can compare the whole sequence, and can
// be told to leave one operation unanswered.
class RecordingOverviewDelegate : public CRVNSettingsOverviewControllerDelegate {
public:
    // An empty optional is unequal to every operation, so with silent unset all of them are
    // answered. Once it is set, just that one gives false.
    bool answers(Operation operation) const override { return operation != silent; }
    void preferencesButtonClicked() override { sent.push_back(Operation::preferencesButtonClicked); }
    void helpAndFaqsButtonClicked() override { sent.push_back(Operation::helpAndFaqsButtonClicked); }
    void feedbackButtonClicked() override { sent.push_back(Operation::feedbackButtonClicked); }
    void appInfoButtonClicked() override { sent.push_back(Operation::appInfoButtonClicked); }
    void privacyPolicyButtonClicked() override { sent.push_back(Operation::privacyPolicyButtonClicked); }
    void termsOfUseButtonClicked() override { sent.push_back(Operation::termsOfUseButtonClicked); }
    void nielsenOptOutButtonClicked() override { sent.push_back(Operation::nielsenOptOutButtonClicked); }
    void adChoicesClicked() override { sent.push_back(Operation::adChoicesClicked); }
    void tvProviderClicked() override { sent.push_back(Operation::tvProviderClicked); }
    std::vector<Operation> sent;
    // The one operation that answers() turns down, empty by default.
    std::optional<Operation> silent;
};

// The overview acts on the tapped row's title: with the titles in another order each row still
// opens its own screen; an unknown title, or an operation the delegate does not answer, sends nothing.
TEST_F(SettingsOverviewTest, ARowOpensTheScreenOfItsTitleWhateverItsPlace)
{
    auto content = ui::View::create({ 0, 0, 375, 600 });
    auto controller = std::make_shared<CRVNSettingsOverviewController>();
    auto delegate = std::make_shared<RecordingOverviewDelegate>();
    // The content view and the delegate are set before loadContent, which builds the list that is
    // then found inside this content view.
    controller->setContentView(content);
    controller->setDelegate(delegate);
    controller->loadContent();
    controller->setupConstraints();
    EXPECT_EQ(controller->data(), kRows);
    EXPECT_TRUE(controller->settingsListView()->shouldShowTVProviderPage());
    EXPECT_EQ(controller->settingsListView()->superview(), content);

    // Traced by row: 0 sends the Nielsen opt-out, 1 ad choices, 2 help, 3 nothing because its
    // title is unknown, and 4 preferences. Index 7 is past the five titles and sends nothing, and
    // the provider call adds the last entry, so seven calls leave five operations.
    controller->setData({ "About Nielsen Measurements", "Ad Choices", "Help", "Something else", "Preferences" });
    for (int row = 0; row < 5; ++row)
        controller->didListItemClicked(row);
    controller->didListItemClicked(7); // past the titles
    controller->didTVProviderItemClicked();
    EXPECT_EQ(delegate->sent, (std::vector<Operation> { Operation::nielsenOptOutButtonClicked, Operation::adChoicesClicked,
                                  Operation::helpAndFaqsButtonClicked, Operation::preferencesButtonClicked, Operation::tvProviderClicked }));

    delegate->sent.clear();
    // Row 2 is still "Help" from the data set above, so the one difference from the first round is
    // that the delegate no longer answers this operation.
    delegate->silent = Operation::helpAndFaqsButtonClicked;
    controller->didListItemClicked(2);
    EXPECT_TRUE(delegate->sent.empty());
}

// On a phone every row pushes its screen onto the settings stack, the legal pages included; each
// screen's back comes back to the overview, and the close dismisses the presented settings.
TEST_F(SettingsOverviewTest, OnAPhoneEveryRowPushesItsScreenAndTheCloseDismissesTheSettings)
{
    open(fnd::UserInterfaceIdiom::Phone);
    ASSERT_EQ(root->presentedViewController(), settings);
    auto overview = settings->overviewViewController();
    ASSERT_TRUE(overview);
    EXPECT_EQ(overview->navigationItem().title(), "SETTINGS");
    EXPECT_EQ(settings->navigationBar()->titleVerticalPositionAdjustment(), 4);
    EXPECT_EQ(settings->navigationBar()->barTintColor(), gfx::Color::whiteColor());
    ASSERT_TRUE(settings->navigationBar()->titleTextAttributes().font);
    EXPECT_EQ(settings->navigationBar()->titleTextAttributes().font->pointSize(), 30);

    struct Case {
        const char* row;
        const char* screen;
        // Stays empty for the screens that are not web pages, where it is not compared.
        std::string url; // of a web page
        const char* title;
        bool isNielsen;
    };
    const Case cases[] = {
        { "Preferences", "CRVNSettingsPreferencesViewController", "", "PREFERENCES", false },
        { "Help", "CRVNSettingsHelpAndFaqViewController", "", "HELP", false },
        { "Feedback", "CRVNSettingsFeedbackViewController", "", "FEEDBACK", false },
        { "App Info", "CRVNSettingsAppInfoViewController", "", "APP INFO", false },
        { "Privacy Policy", "CRVNSettingsWebviewViewController", server.url("/privacy"), "PRIVACY POLICY", false },
        { "Terms of Use", "CRVNSettingsWebviewViewController", server.url("/terms"), "TERMS OF USE", false },
        { "Ad Choices", "CRVNSettingsWebviewViewController", server.url("/choices"), "AD CHOICES", false },
        { "About Nielsen Measurements", "CRVNSettingsWebviewViewController", optOutPageServer().url("/optout"), "ABOUT NIELSEN MEASUREMENTS", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        ASSERT_TRUE(driver.tapViewWithText(c.row)) << driver.lastError();
        settle();
        auto screen = top();
        // The class name is compared as text so that one table can cover all the screens. It is an
        // assertion because the steps after it depend on being on the right screen.
        ASSERT_EQ(screen->className(), c.screen);
        EXPECT_EQ(screen->navigationItem().title(), c.title);
        if (auto page = std::dynamic_pointer_cast<CRVNSettingsWebviewViewController>(screen)) {
            EXPECT_EQ(page->url(), c.url);
            EXPECT_EQ(page->isNielsen(), c.isNielsen);
            EXPECT_EQ(page->settingsWebviewController()->webview()->alpha(), 1); // loaded and faded in
        }
        if (auto appInfo = std::dynamic_pointer_cast<CRVNSettingsAppInfoViewController>(screen)) {
            // The overview is cast up to the delegate interface so that both sides of the
            // comparison have the same pointer type.
            EXPECT_EQ(appInfo->delegate(), std::static_pointer_cast<CRVNSettingsAppInfoViewControllerDelegate>(overview));
        }
        // The preferences screen has a back button identifier of its own. The string_view makes
        // this a comparison of characters, where == on two const char pointers would compare
        // addresses.
        const char* back = std::string_view(c.row) == "Preferences" ? "preferences-back" : "settings-back";
        ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier(back)) << driver.lastError();
        settle();
        // Each pass has to end on the overview, since the next row is tapped there.
        EXPECT_EQ(top(), overview);
    }

    // Started only after all the rows have been visited, so the page events below come from the
    // close alone and a single page_exit is expected.
    SettingsTracking tracking;
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("settings-close")) << driver.lastError();
    settle();
    EXPECT_FALSE(root->presentedViewController());
    const auto events = tracking.pageEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["event_type"], "page_exit");
    EXPECT_EQ(events[0]["page_name"], "crv:settings");
    EXPECT_EQ(events[0]["site_section_level2"], "crv:settings");
}

// The TV-provider row, shown once the viewer is signed in, pushes the provider's page.
TEST_F(SettingsOverviewTest, TheTVProviderRowPushesTheProvidersPage)
{
    open(fnd::UserInterfaceIdiom::Phone);
    // The sign-in state is set directly on the list, without an auth answer. The table counts its
    // rows again only on a reload, so reloadData has to follow before the row can be tapped.
    list()->setUserIsSignedIn(true);
    list()->tableView()->reloadData();
    settle();
    ASSERT_TRUE(driver.tapViewWithText("TV Provider")) << driver.lastError();
    settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<TvProviderInfoViewController>(top()));
}

// On a tablet whose menu owns the settings, the legal pages go to the menu beside the list, the
// list's own screens first clear that area and then push, and the close goes to the menu. Without
// an owner the legal pages push as on a phone, and the close dismisses the settings.
TEST_F(SettingsOverviewTest, OnATabletTheOwnerShowsTheLegalPagesBesideTheListAndWithoutOneTheyArePushed)
{
    open(fnd::UserInterfaceIdiom::Pad, std::make_shared<RecordingOwner>());
    auto overview = settings->overviewViewController();
    ASSERT_TRUE(driver.tapViewWithText("Privacy Policy")) << driver.lastError();
    settle();
    // The overview staying on top shows that the page was handed to the owner and not pushed as
    // well.
    EXPECT_EQ(top(), overview);
    ASSERT_EQ(owner->calls, std::vector<std::string> { "details" });
    // Index 0 is valid here because the single "details" call was asserted just before.
    auto page = std::dynamic_pointer_cast<CRVNSettingsWebviewViewController>(owner->pages[0]);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->url(), server.url("/privacy"));
    EXPECT_EQ(page->navTitle(), "PRIVACY POLICY");

    // Emptied before each step, so that the exact comparison after it covers that step's calls
    // alone.
    owner->calls.clear();
    ASSERT_TRUE(driver.tapViewWithText("Help")) << driver.lastError();
    settle();
    // Help belongs to the list's own stack, so the owner is asked only to clear the area beside it
    // and receives no page.
    EXPECT_EQ(owner->calls, std::vector<std::string> { "dismissal" });
    EXPECT_TRUE(std::dynamic_pointer_cast<CRVNSettingsHelpAndFaqViewController>(top()));
    // The close button is tapped from the overview, so the help screen has to be left first.
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("settings-back")) << driver.lastError();
    settle();

    owner->calls.clear();
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("settings-close")) << driver.lastError();
    settle();
    EXPECT_EQ(owner->calls, std::vector<std::string> { "close" });
    // With an owner the container only passes the close on. It stays the window's root until the
    // owner acts, and the recording owner does nothing more than note the call.
    EXPECT_EQ(window->rootViewController(), settings);

    // No owner: presented on its own, the pages go onto the stack.
    open(fnd::UserInterfaceIdiom::Pad);
    // One ordinary legal page and the Nielsen one, so both kinds of web page are seen to go onto
    // the stack when there is no owner.
    for (const char* row : { "Terms of Use", "About Nielsen Measurements" }) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(driver.tapViewWithText(row)) << driver.lastError();
        settle();
        EXPECT_TRUE(std::dynamic_pointer_cast<CRVNSettingsWebviewViewController>(top()));
        ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("settings-back")) << driver.lastError();
        settle();
        EXPECT_EQ(top(), settings->overviewViewController());
    }
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("settings-close")) << driver.lastError();
    settle();
    EXPECT_FALSE(root->presentedViewController());
}

// On a tablet the tapped row's title turns the accent colour and back to black when another row is
// chosen; the ad-choices row colours its own title. A phone's list changes no row titles' colours.
TEST_F(SettingsOverviewTest, OnATabletTheChosenRowsTitleTakesTheAccentColour)
{
    const gfx::Color accent = gfx::Color::rgb255(9, 183, 194);
    open(fnd::UserInterfaceIdiom::Pad, std::make_shared<RecordingOwner>());
    // Refers to the table of this first list. The later open() builds the settings anew, so the
    // phone check at the end asks list() again and does not reuse this reference.
    auto& table = *list()->tableView();
    ASSERT_TRUE(driver.tapViewWithText("Ad Choices")) << driver.lastError();
    settle();
    // Row 6 of section 1 is "Ad Choices". The cell is held across the next tap, so the same object
    // can be checked for losing its colour.
    auto adChoices = std::dynamic_pointer_cast<CRVNAdChoicesCell>(table.cellForRowAtIndexPath({ 1, 6 }));
    ASSERT_TRUE(adChoices);
    EXPECT_EQ(adChoices->title()->textColor(), accent);
    ASSERT_TRUE(driver.tapViewWithText("Terms of Use")) << driver.lastError();
    settle();
    EXPECT_EQ(adChoices->title()->textColor(), gfx::Color::black());
    // Row 5 is "Terms of Use", a plain cell, so its colour is read from textLabel and not from a
    // title of its own.
    EXPECT_EQ(table.cellForRowAtIndexPath({ 1, 5 })->textLabel()->textColor(), accent);

    open(fnd::UserInterfaceIdiom::Phone);
    ASSERT_TRUE(driver.tapViewWithText("Terms of Use")) << driver.lastError();
    settle();
    // The phone pushed the page over the list, so the test returns to it before reading the row's
    // colour.
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("settings-back")) << driver.lastError();
    settle();
    EXPECT_NE(list()->tableView()->cellForRowAtIndexPath({ 1, 5 })->textLabel()->textColor(), accent);
}

// The overview reports its page each time it shows; tablets keep to landscape, phones follow the
// rotation holder.
TEST_F(SettingsOverviewTest, TheOverviewReportsItsPageOnEveryAppearanceAndTheContainerKeepsTheDevicesOrientations)
{
    // Has to exist before open(), because the first of the two overview reports is sent while the
    // settings appear.
    SettingsTracking tracking;
    open(fnd::UserInterfaceIdiom::Phone);
    ASSERT_TRUE(driver.tapViewWithText("Preferences")) << driver.lastError();
    settle();
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("preferences-back")) << driver.lastError();
    settle();

    // The overview appears twice, once on opening and once on the way back from the preferences,
    // and each time reports screen 9.
    EXPECT_EQ(std::count(tracking.screens.begin(), tracking.screens.end(), 9), 2);
    // The preferences report their own page between the overview's two.
    auto events = tracking.pageEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1]["event_type"], "page_view");
    EXPECT_EQ(events[1]["page_name"], QMTelemetryTracker::pageNameForGenericPage("preferences"));
    EXPECT_EQ(std::count(tracking.screens.begin(), tracking.screens.end(), 10), 1);
    // Takes out the preferences' event in the middle, already checked above, so the loop can hold
    // the remaining two to the same overview values.
    events.erase(events.begin() + 1);
    for (const auto& event : events) {
        EXPECT_EQ(event["event_type"], "page_view");
        EXPECT_EQ(event["page_name"], "crv:settings");
        EXPECT_EQ(event["site_section_level2"], "crv:settings");
    }
    const auto states = SettingsTracking::webPageStates();
    // Counts by substring, so other page states may be present as long as exactly two contain
    // "settings".
    EXPECT_EQ(std::count_if(states.begin(), states.end(), [](const std::string& s) { return s.find("settings") != std::string::npos; }), 2);
    const auto views = SettingsTracking::productPageViews();
    EXPECT_EQ(std::count(views.begin(), views.end(), json { { "Page Name", "Settings" } }), 2);

    // On the phone the container hands on the handler's value unchanged: 2 goes in and 2 comes
    // out.
    CRVNRotationHandler::sharedHandler().setAllowedInterfaceOrientation(2);
    EXPECT_EQ(settings->supportedInterfaceOrientations(), 2u);
    // The idiom changes under a container that is already open, so the orientations have to be
    // worked out on each call. The answer goes from 2 to 24 although the handler still holds 2,
    // which shows that a tablet does not follow it.
    fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Pad);
    EXPECT_EQ(settings->supportedInterfaceOrientations(), 24u);
}

} // namespace
