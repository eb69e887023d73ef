/*
 * Checks the help topics screen and the answers screen behind it by tapping through the open
 * settings, then reading back the lists, the tracked events and the recorded SDK calls. openHelp
 * brings up the topic list for every test but the title one, which pushes an answers screen of its
 * own. The topics come from the test server's /support reply, so a test that needs another
 * document sets it before the fetch that is to receive it. The alert manager and the SDK recorder
 * are shared objects, so their leftovers have to be cleared where a test depends on a fresh start.
 */
#include "SettingsTestSupport.h"

#include "platform/sdk/InAppFeedbackClient.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ViewRenderer.h"
#include "settings/CRVNSettingsFAQListCellView.h"
#include "settings/CRVNSettingsFaqListViewController.h"
#include "settings/CRVNSettingsHelpAndFaqViewController.h"
#include "support/SnapshotTesting.h"
#include "util/CRVNAlertViewManager.h"

namespace {

using namespace settingstest;

class SettingsHelpTest : public SettingsScreenTest {
protected:
    void SetUp() override
    {
        SettingsScreenTest::SetUp();
        // The manager is shared by all tests in the process, so blocks left by an earlier alert
        // would still be held when this test raises its own.
        CRVNAlertViewManager::sharedManager().cleanCancelAndRetryBlocks();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the blocks go first, while the base fixture's objects are still in
        // place.
        CRVNAlertViewManager::sharedManager().cleanCancelAndRetryBlocks();
        SettingsScreenTest::TearDown();
    }

    // Gives null when the top screen is not the help screen. ASSERT_TRUE cannot be used in a
    // function that returns a value, so a failed tap is only noted here and callers assert the
    // result before going on.
    std::shared_ptr<CRVNSettingsHelpAndFaqViewController> openHelp(fnd::UserInterfaceIdiom idiom)
    {
        open(idiom);
        EXPECT_TRUE(driver.tapViewWithText("Help")) << driver.lastError();
        settle();
        return std::dynamic_pointer_cast<CRVNSettingsHelpAndFaqViewController>(top());
    }

    // Keeps the recorder's order, so comparing the whole vector checks the order and the number of
    // events too. An engage call without an event name shows up as an empty string instead of
    // being dropped.
    static std::vector<std::string> engaged()
    {
        std::vector<std::string> events;
        for (const auto& call : sdk::SdkCallRecorder::shared().callsTo(sdk::InAppFeedbackClient::kService))
            if (call.call == "engage")
                events.push_back(call.arguments.value("event", ""));
        return events;
    }

    static std::vector<std::pair<std::string, std::string>> answerRows(const CRVNSettingsFaqListViewController& screen)
    {
        std::vector<std::pair<std::string, std::string>> rows;
        auto table = screen.faqListView()->tableView();
        for (int row = 0; row < table->numberOfRowsInSection(0); ++row) {
            // Asking the data source, not the table, gives a cell for rows outside the visible
            // area as well. Section 0 may hold FAQ list cells only, as the labels are read
            // straight from the cast result.
            auto cell = std::dynamic_pointer_cast<CRVNSettingsFAQListCellView>(table->dataSource()->tableViewCellForRowAtIndexPath(*table, ui::IndexPath::indexPathForRow(row, 0)));
            rows.emplace_back(cell->titleLabel()->text(), cell->descriptionLabel()->text());
        }
        return rows;
    }
};

TEST_F(SettingsHelpTest, TopicsListInDocumentOrderAndOpenTheirAnswersWithTheirReports)
{
    // Made before the settings open, so that the reports sent while opening are collected.
    SettingsTracking tracking;
    auto help = openHelp(fnd::UserInterfaceIdiom::Phone);
    ASSERT_TRUE(help);
    EXPECT_EQ(help->settingsListView()->data(), (std::vector<std::string> { "Watching videos", "Live TV" }));
    EXPECT_EQ(engaged(), std::vector<std::string> { "Help Screen Opened" });
    ASSERT_FALSE(tracking.screens.empty());
    EXPECT_EQ(tracking.screens.back(), 11);
    EXPECT_EQ(SettingsTracking::webPageStates().back(), "crv:help");

    ASSERT_TRUE(driver.tapViewWithText("Watching videos")) << driver.lastError();
    settle();
    auto answers = std::dynamic_pointer_cast<CRVNSettingsFaqListViewController>(top());
    ASSERT_TRUE(answers);
    EXPECT_EQ(answers->navTitle(), "WATCHING VIDEOS");
    // A missing answer shows as an empty text.
    EXPECT_EQ(answerRows(*answers), (std::vector<std::pair<std::string, std::string>> {
                                        { "Why sign in?", "Some videos need a provider.\nSign in once." }, { "No answer yet?", "" } }));

    std::vector<json> events;
    // A match at position 0 makes this a prefix test: "crv:help" and "crv:help:watching videos"
    // stay, while the overview's "crv:settings" is dropped.
    for (const auto& event : tracking.pageEvents())
        if (event.value("page_name", "").rfind("crv:help", 0) == 0)
            events.push_back(event);
    ASSERT_EQ(events.size(), 2u) << json(tracking.pageEvents()).dump();
    EXPECT_EQ(events[0]["page_name"], "crv:help");
    EXPECT_EQ(events[0]["site_section_level3"], "crv:settings:help");
    EXPECT_EQ(events[1]["page_name"], "crv:help:watching videos");
    EXPECT_EQ(events[1]["site_section_level4"], "crv:settings:help:watching videos");

    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("settings-back")) << driver.lastError();
    settle();
    EXPECT_EQ(top(), help);
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("settings-back")) << driver.lastError();
    settle();
    EXPECT_EQ(top(), settings->overviewViewController());
    // Still one opening and one closing: going into the answers and back to the topics counts as
    // neither, only leaving for the overview closes help.
    EXPECT_EQ(engaged(), (std::vector<std::string> { "Help Screen Opened", "Help Screen Closed" }));
}

TEST_F(SettingsHelpTest, TopicsWithTheSameTitleEachOpenTheirOwnQuestions)
{
    // Both issues share a title but hold one and two questions, so a lookup by title would give
    // the same answers twice and fail the comparison at the end.
    server.reply("GET", "/support",
        qmtest::TestHttpReply::text("<s><help>"
                                    "<issue><title>Same</title><topics><topic><title>first</title><desc>1</desc></topic></topics></issue>"
                                    "<issue><title>Same</title><topics><topic><title>second</title><desc>2</desc></topic>"
                                    "<topic><title>third</title><desc>3</desc></topic></topics></issue></help></s>",
            "text/xml"));
    auto help = openHelp(fnd::UserInterfaceIdiom::Pad);
    ASSERT_TRUE(help);
    std::vector<std::vector<std::string>> opened;
    for (int row = 0; row < 2; ++row) {
        // The row is chosen by index because a tap by text could not tell the two "Same" rows
        // apart.
        help->helpAndFaqController()->didListItemClicked(row);
        settle();
        auto answers = std::dynamic_pointer_cast<CRVNSettingsFaqListViewController>(top());
        ASSERT_TRUE(answers);
        std::vector<std::string> questions;
        for (const auto& [question, answer] : answerRows(*answers))
            questions.push_back(question);
        opened.push_back(questions);
        // Back to the topics, so that the next row is opened from the same place and top() is not
        // the previous answers screen.
        answers->backButtonClicked();
        settle();
    }
    EXPECT_EQ(opened, (std::vector<std::vector<std::string>> { { "first" }, { "second", "third" } }));
}

TEST_F(SettingsHelpTest, AFailedDocumentAlertsCancelLeavesAndRetryFillsTheList)
{
    server.reply("GET", "/support", qmtest::TestHttpReply::text("gone", "text/plain", 404));
    auto help = openHelp(fnd::UserInterfaceIdiom::Phone);
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->settingsListView()->data().empty());
    // The good document has to be in place before Retry is chosen, since that choice sends the
    // next request.
    server.reply("GET", "/support", qmtest::TestHttpReply::text(kSupportDocument, "application/xml"));
    ASSERT_TRUE(driver.chooseAlertButton("Retry")) << driver.lastError();
    settle();
    EXPECT_EQ(help->settingsListView()->data().size(), 2u);

    // A successful reply in valid XML but without the help element has to raise the alert as well,
    // here over a list that is already filled.
    server.reply("GET", "/support", qmtest::TestHttpReply::text("<support><other>1</other></support>", "application/xml"));
    help->helpAndFaqController()->fetchFAQs();
    settle();
    // Drops the "Help Screen Opened" recorded earlier, so the last check sees only what Cancel
    // causes.
    sdk::SdkCallRecorder::shared().clear();
    ASSERT_TRUE(driver.chooseAlertButton("Cancel")) << driver.lastError();
    settle();
    EXPECT_EQ(top(), settings->overviewViewController());
    EXPECT_EQ(engaged(), std::vector<std::string> { "Help Screen Closed" });
}

TEST_F(SettingsHelpTest, ALongTopicTitleShrinksInALabelAndAShortOneIsThePlainTitle)
{
    open(fnd::UserInterfaceIdiom::Phone);
    for (const auto& [title, shrinks] : std::vector<std::pair<std::string, bool>> { { "LIVE TV", false },
             { "A VERY LONG TOPIC TITLE THAT CANNOT FIT", true } }) {
        SCOPED_TRACE(title);
        // The question list stays empty because only the title decides between the label and the
        // plain text.
        auto answers = std::make_shared<CRVNSettingsFaqListViewController>(std::vector<nlohmann::json> {}, title);
        settings->pushViewController(answers, false);
        settle();
        // The cast gives null both for no title view and for one of another kind, so a null label
        // stands for the plain title.
        auto label = std::dynamic_pointer_cast<ui::Label>(answers->navigationItem().titleView());
        EXPECT_EQ(static_cast<bool>(label), shrinks);
        if (label) {
            EXPECT_TRUE(label->adjustsFontSizeToFitWidth());
        }
        EXPECT_EQ(answers->navigationItem().title(), title);
        settings->popViewControllerAnimated(false);
        settle();
    }
}

TEST_F(SettingsHelpTest, SnapshotsOfTheHelpAndAnswersScreens)
{
    for (auto [idiom, name] : { std::pair { fnd::UserInterfaceIdiom::Phone, "phone" }, std::pair { fnd::UserInterfaceIdiom::Pad, "tablet" } }) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(openHelp(idiom));
        qmtest::expectMatchesReferenceSnapshot(*ui::ViewRenderer::imageOfView(*window, 1), std::string("tests/settings/snapshots/settings-help-") + name + ".png");
        ASSERT_TRUE(driver.tapViewWithText("Watching videos")) << driver.lastError();
        settle();
        qmtest::expectMatchesReferenceSnapshot(*ui::ViewRenderer::imageOfView(*window, 1), std::string("tests/settings/snapshots/settings-answers-") + name + ".png");
        // The window and root of this pass are dropped, so that the tablet pass does not build on
        // the phone's screens.
        window.reset();
        root = std::make_shared<ui::ViewController>();
        settle();
    }
}

} // namespace
