// The show page screen, opened over a plain screen on a phone or a tablet, with the Lantern Bay show
// (or a movie, or a collection) as the content store's selection: where it goes when the viewer
// leaves, the player it presents, its page reports and its published activity.

#include "show/CRVNShowViewController.h"

#include "app/CRVNAppNotifications.h"
#include "content/QMMovie.h"
#include "content/QMShow.h"
#include "content/QMVideo.h"
#include "home/ResumeWatchingAnimator.h"
#include "home/ResumeWatchingPresentationController.h"
#include "home/ResumeWatchingViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/sdk/InAppFeedbackClient.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/ui/PublishedUserActivity.h"
#include "player_screens/CRVNVideoOnDemandPlayerViewController.h"
#include "show/CRVNShowControllerTablet.h"
#include "signin/CRVNLoginViewController.h"
#include "tests/show/ShowPageTestFixture.h"
#include "tracking/QMTelemetryTracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// An opener that writes down what the page tells it; a silent one answers nothing.
class ShowPageOpener : public CRVNShowViewControllerDelegate {
public:
    // Answers by default; pass false for an opener that is set as the delegate yet declines each
    // operation it is asked about.
    explicit ShowPageOpener(bool answersAll = true) : m_answersAll(answersAll) {}
    bool answers(Operation) const override { return m_answersAll; }
    void checkIfUserIsStillLoggedIn() override { heard.push_back("checkIfUserIsStillLoggedIn"); }
    // Keeps the item's name, so a test can tell which item the page handed over.
    void loadNewShowViewController(const std::shared_ptr<QMContent>& content) override { heard.push_back("load " + content->name()); }
    void didClickOnTvLive() override { heard.push_back("live"); }
    void didClickOnSearch() override { heard.push_back("search"); }
    std::vector<std::string> heard;

private:
    bool m_answersAll;
};

// The device and its screen size are template arguments, so each alias below is a fixture type of
// its own, and its tests run under a separate suite name.
template <fnd::UserInterfaceIdiom Idiom, int Width, int Height>
class ShowScreenTest : public show_page_test::ShowPageFixture {
protected:
    ShowScreenTest() : ShowPageFixture(Idiom, { Width, Height }) {}

    // The base set-up has to come first, since it resets the application and creates the window
    // that receives root. The call recorder and the event queue are shared by the whole process,
    // so one is cleared and the other's length is noted to keep earlier tests out of the counts.
    void SetUp() override
    {
        ShowPageFixture::SetUp();
        sdk::SdkCallRecorder::shared().clear();
        firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
        window->setRootViewController(root);
    }

    // Puts the selection into the store and hands the page its store and opener before presenting
    // it, so they are in place when the page appears. The loop then runs for a second to let the
    // presentation finish. Without an opener the page gets a null delegate.
    std::shared_ptr<CRVNShowViewController> open(std::shared_ptr<QMContent> selection, std::shared_ptr<ShowPageOpener> opener = nullptr)
    {
        store->setCurrentSelectedContent(selection);
        auto page = std::make_shared<CRVNShowViewController>(selection);
        page->setContentStore(*store);
        page->setDelegate(opener);
        root->presentViewController(page, false);
        loop.runFor(1.0);
        return page;
    }

    // The page events queued since the test began: their type and inner dictionary.
    std::vector<json> pageEvents() const
    {
        std::vector<json> result;
        const auto& queue = QMTelemetryTracker::sharedManager().appEventsQueue();
        for (size_t i = firstEvent; i < queue.size(); ++i) {
            // The fields the tests compare lie one level down, under the event's first key, so
            // that key is skipped and its value taken.
            auto inner = queue[i]->toMutableDictionary().begin().value();
            // Events without a page name are left out. Clicks stay in, as they name their page
            // too.
            if (inner.contains("page_name"))
                result.push_back(inner);
        }
        return result;
    }
    // Narrows pageEvents() to one type and keeps the queue order. An event without a type reads as
    // an empty string, so it matches none of the types the tests ask for.
    std::vector<json> eventsOfType(std::string_view type) const
    {
        std::vector<json> result;
        for (auto& event : pageEvents())
            if (event.value("event_type", "") == type)
                result.push_back(event);
        return result;
    }
    // Lists the feedback events in the order they were engaged since the recorder was last
    // cleared; a test that wants just one step clears it right before that step.
    std::vector<std::string> engaged() const
    {
        std::vector<std::string> events;
        for (const auto& call : sdk::SdkCallRecorder::shared().calls())
            if (call.service == sdk::InAppFeedbackClient::kService && call.call == "engage")
                events.push_back(call.arguments["event"].get<std::string>());
        return events;
    }

    // Sits under each opened page as the window's root, so root->presentedViewController() tells
    // whether the page is still up.
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    // Index of the first queued event that counts. The queue is not emptied; tests move this
    // forward to look at one step alone.
    size_t firstEvent = 0;
};

using PhoneShowScreenTest = ShowScreenTest<fnd::UserInterfaceIdiom::Phone, 375, 667>;
using TabletShowScreenTest = ShowScreenTest<fnd::UserInterfaceIdiom::Pad, 1024, 768>;

// Makes a fresh object for each call, from the same JSON the fixture's server returns, so its id
// is QMS100 before and after loading.
std::shared_ptr<QMShow> lanternBayShow() { return std::make_shared<QMShow>(show_page_test::lanternBay()); }

// Runs once with an opener that answers and once with a silent one. The click, the cleared
// selection and the exit must be the same in both rounds; the callback alone differs.
TEST_F(PhoneShowScreenTest, BackReportsTheClickClearsTheSelectionAndTellsTheOpenerOnceTheDismissalIsDone)
{
    for (bool answering : { true, false }) {
        SCOPED_TRACE(answering);
        // The queue still holds the previous round's events; without this the second round would
        // count two clicks.
        firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
        auto opener = std::make_shared<ShowPageOpener>(answering);
        auto page = open(lanternBayShow(), opener);
        ASSERT_EQ(root->presentedViewController(), page);
        EXPECT_EQ(page->currentTopView(), CRVNAppScreen::ShowLanding);
        EXPECT_EQ(page->currentScreen(), "showLanding");

        // The loop does not run between this call and the next checks, so the click and the
        // cleared selection must come from the call itself, while the dismissal and the callback
        // wait for the loop.
        page->shouldGoBack();
        auto clicks = eventsOfType("click");
        ASSERT_EQ(clicks.size(), 1u);
        EXPECT_EQ(clicks[0]["click"], (json { { "element_type", "button" }, { "title", "back" } }));
        EXPECT_EQ(clicks[0]["show_id"], "QMS100");
        EXPECT_FALSE(clicks[0].contains("url"));
        EXPECT_EQ(store->currentSelectedContent(), nullptr);
        EXPECT_TRUE(opener->heard.empty()); // not before the page is gone

        loop.runFor(1.0);
        EXPECT_EQ(root->presentedViewController(), nullptr);
        EXPECT_EQ(opener->heard, answering ? std::vector<std::string> { "checkIfUserIsStillLoggedIn" } : std::vector<std::string> {});
        // The page exit of the dismissal names the loaded show, with its link.
        auto exits = eventsOfType("page_exit");
        // back() on an empty vector is undefined, so the test must stop here if no exit was
        // queued.
        ASSERT_FALSE(exits.empty());
        EXPECT_EQ(exits.back()["show_id"], "QMS100");
        EXPECT_TRUE(exits.back().contains("url"));
    }
}

// QM102 is in the store's content, so its click carries the episode's details. QM999 is not, so
// its click shrinks to the element type, yet the player still opens for it.
TEST_F(PhoneShowScreenTest, PlayingAVideoReportsTheClickAndTheExitAndPresentsThePlayerFromTheStart)
{
    // The click takes its values from these fields: num 2 becomes item_position 2, type_for_feed
    // becomes content_type, and the access level "1" becomes is_locked 1.
    store->setAllContentArray({ std::make_shared<QMVideo>(json { { "partner_api_id", "QM102" }, { "name", "Episode 2" }, { "num", 2 },
        { "type_for_feed", "episode" }, { "accesslevel", "1" } }) });
    const struct {
        std::string videoId;
        json click;
    } cases[] = {
        { "QM102", { { "element_type", "cell" }, { "title", "Episode 2" }, { "content_id", "QM102" }, { "item_position", 2 },
                       { "content_type", "episode" }, { "is_locked", 1 } } },
        { "QM999", { { "element_type", "cell" } } },
    };
    auto page = open(lanternBayShow());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.videoId);
        firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
        page->playVideoWithId(c.videoId);
        auto events = pageEvents();
        // Asks for at least two events, because the test fixes just the first two: the click, then
        // the exit from the show page.
        ASSERT_GE(events.size(), 2u);
        EXPECT_EQ(events[0]["event_type"], "click");
        EXPECT_EQ(events[0]["click"], c.click);
        EXPECT_FALSE(events[0].contains("url"));
        EXPECT_EQ(events[1]["event_type"], "page_exit");
        EXPECT_EQ(events[1]["url"], QMTelemetryTracker::deeplinkUrlForShowLandingWithId("QMS100"));
        EXPECT_TRUE(page->selectedVideo());
        // The player must already be presented here, as the loop has not run since
        // playVideoWithId.
        auto player = std::dynamic_pointer_cast<CRVNVideoOnDemandPlayerViewController>(page->presentedViewController());
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->videoId(), c.videoId);
        EXPECT_TRUE(player->shouldChangeFreeWheelCShow());
        EXPECT_EQ(player->modalPresentationStyle(), ui::ModalPresentationStyle::Custom);
        // The page acts as the player's delegate itself; the cast turns the page pointer into that
        // base class so that like pointers are compared.
        EXPECT_EQ(player->delegate().get(), static_cast<CRVNPlayerViewControllerDelegate*>(page.get()));
        loop.runFor(1.0);
        // Each round presents its own player, so the last one has to be gone first. The loop runs
        // before the dismissal to end the opening and after it to end the closing.
        page->dismissViewControllerAnimated(false);
        loop.runFor(1.0);
    }
}

TEST_F(PhoneShowScreenTest, ThePagePublishesAShowOrAMovieAsTheCurrentActivityUntilItsViewGoes)
{
    const struct {
        std::shared_ptr<QMContent> selection;
        std::string typeSuffix; // empty: nothing published
        std::string identifier;
    } cases[] = {
        { lanternBayShow(), ".show", "QMS100" },
        { std::make_shared<QMMovie>(json { { "partner_api_id", "QM5002" }, { "name", "Night Ferry" } }), ".movie", "qm5002" },
        { std::make_shared<QMContent>(), "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typeSuffix);
        auto page = open(c.selection);
        // Holding the activity here keeps it readable after the page is dismissed, when its
        // validity is checked.
        auto activity = page->userActivity();
        if (c.typeSuffix.empty()) {
            EXPECT_EQ(activity, nullptr);
            // Leaves this page on screen, which works because the case without an activity is the
            // last one; a case added after it would open over a page that is still up.
            continue;
        }
        ASSERT_NE(activity, nullptr);
        const auto& type = activity->activityType();
        // Guards the subtraction below: with a type shorter than the suffix the unsigned result
        // would wrap round and substr would throw.
        ASSERT_GE(type.size(), c.typeSuffix.size());
        EXPECT_EQ(type.substr(type.size() - c.typeSuffix.size()), c.typeSuffix);
        // A show's id is published as it stands, while a movie's is in lower case: QM5002 becomes
        // qm5002.
        EXPECT_EQ(activity->externalMediaContentIdentifier(), c.identifier);
        EXPECT_TRUE(activity->isCurrent());
        root->dismissViewControllerAnimated(false);
        loop.runFor(1.0);
        EXPECT_FALSE(activity->isValid());
        EXPECT_EQ(ui::PublishedUserActivity::currentActivity(), nullptr);
    }
}

TEST_F(PhoneShowScreenTest, OnASystemWithoutActivitiesThePagePublishesNone)
{
    // Switched off before the page opens, since that is when it would publish its activity.
    fnd::Device::currentDevice().setSupportsUserActivities(false);
    auto page = open(std::make_shared<QMMovie>(json { { "partner_api_id", "QM5002" }, { "name", "Night Ferry" } }));
    EXPECT_EQ(page->userActivity(), nullptr);
    EXPECT_EQ(ui::PublishedUserActivity::currentActivity(), nullptr);
    // The device object is shared and the fixture's TearDown restores just the idiom, so the test
    // must switch this back itself. The checks above are EXPECTs, which do not return on failure,
    // so this line is still reached.
    fnd::Device::currentDevice().setSupportsUserActivities(true);
}

TEST_F(PhoneShowScreenTest, AClosedPlayerReportsThePageAndRefreshesProgressOnceButBecomingActiveAloneSendsNoPageView)
{
    auto page = open(lanternBayShow());
    firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
    // No video has been played yet, so this shows that becoming active does not by itself count as
    // a return to the page.
    fnd::NotificationCenter::defaultCenter().postNotificationName(std::string(kAppDelegateDidBecomeActiveNotification));
    EXPECT_TRUE(eventsOfType("page_view").empty());

    page->playVideoWithId("QM101");
    // Moved past whatever the play itself queued, so that the view counted below comes from the
    // player closing.
    firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
    // Called twice for one played video: together the calls must queue a single page view, and the
    // selected video is cleared afterwards.
    page->checkIfUserIsStillLoggedIn();
    page->checkIfUserIsStillLoggedIn();
    auto views = eventsOfType("page_view");
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0]["show_id"], "QMS100");
    EXPECT_TRUE(views[0].contains("url"));
    EXPECT_TRUE(views[0].contains("data_load_time"));
    EXPECT_FALSE(page->selectedVideo());
}

TEST_F(PhoneShowScreenTest, SignInResultsAndPlayerBacksEngageTheirFeedbackEvents)
{
    auto page = open(lanternBayShow());
    // Opening the page already engages its landing event, so the recorder is cleared after the
    // opening; otherwise the exact list below would not match.
    sdk::SdkCallRecorder::shared().clear();
    page->setUserIsAuthenticated();
    page->setAuthenticationFailed();
    page->didLogOut();
    page->didSelectBackFromLivePlayer();
    page->didSelectBackFromVODPlayer();
    EXPECT_EQ(engaged(), (std::vector<std::string> { "Authenticated", "Failed to authenticate", "User Logged Out", "Live stopped", "VOD stopped" }));
}

TEST_F(PhoneShowScreenTest, TheAppearedPageEngagesItsLandingViewAndOtherItemsGoThroughTheOpener)
{
    // Cleared before the page opens, as the landing event engaged during the opening is what this
    // test looks for.
    sdk::SdkCallRecorder::shared().clear();
    auto opener = std::make_shared<ShowPageOpener>();
    auto page = open(lanternBayShow(), opener);
    auto events = engaged();
    // Searched for rather than compared as a whole list, so other events engaged while opening do
    // not matter.
    EXPECT_NE(std::find(events.begin(), events.end(), "Show Landing View - Lantern Bay"), events.end());

    auto other = std::make_shared<QMShow>(json { { "name", "Copper" } });
    // The page does not show another item itself: it closes and passes the item to its opener,
    // which here records "load Copper".
    page->didSelectContent(other);
    loop.runFor(1.0);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(opener->heard, std::vector<std::string> { "load Copper" });
}

TEST_F(TabletShowScreenTest, ResumeWatchingRisesAsACentredPanelAndNothingElseHasItsOwnAnimation)
{
    auto page = open(lanternBayShow());
    auto resume = ResumeWatchingViewController::initWithArray({});
    auto in = std::dynamic_pointer_cast<ResumeWatchingAnimator>(page->animationControllerForPresentedController(*resume, *page, *page));
    auto out = std::dynamic_pointer_cast<ResumeWatchingAnimator>(page->animationControllerForDismissedController(*resume));
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(in->presenting());
    EXPECT_FALSE(out->presenting());
    EXPECT_DOUBLE_EQ(in->duration(), 0.5);
    // The panel is 600 by 600 on a 1024 by 768 screen: x = (1024 - 600) / 2 = 212 and, at rest, y
    // = (768 - 600) / 2 = 84. A y of 768 puts it just below the screen, where it starts; closing
    // swaps the two frames.
    EXPECT_EQ(in->originFrame(), (gfx::Rect { 212, 768, 600, 600 }));
    EXPECT_EQ(in->destinyFrame(), (gfx::Rect { 212, 84, 600, 600 }));
    EXPECT_EQ(out->originFrame(), (gfx::Rect { 212, 84, 600, 600 }));
    EXPECT_EQ(out->destinyFrame(), (gfx::Rect { 212, 768, 600, 600 }));
    EXPECT_NE(std::dynamic_pointer_cast<ResumeWatchingPresentationController>(page->presentationControllerForPresentedViewController(resume, page, *page)),
        nullptr);

    // The sign-in screen stands for other presented screens: the page returns null to all three
    // questions about it.
    auto login = CRVNLoginViewController::init();
    EXPECT_EQ(page->animationControllerForPresentedController(*login, *page, *page), nullptr);
    EXPECT_EQ(page->animationControllerForDismissedController(*login), nullptr);
    EXPECT_EQ(page->presentationControllerForPresentedViewController(login, page, *page), nullptr);
}

TEST_F(TabletShowScreenTest, OpeningAndClosingTheMenuReportsTheMenuThenTheShowPageAgain)
{
    auto page = open(lanternBayShow());
    firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
    page->didOpenMenu();
    EXPECT_EQ(page->currentTopView(), CRVNAppScreen::Menu);
    EXPECT_EQ(page->currentScreen(), "menu");
    page->didCloseMenu();
    EXPECT_EQ(page->currentTopView(), CRVNAppScreen::ShowLanding);
    auto events = pageEvents();
    // Exactly three events: the menu's view, the menu's exit and the show's view. Opening the menu
    // therefore queues no exit for the show page.
    ASSERT_EQ(events.size(), 3u);
    const std::string menuPage = QMTelemetryTracker::pageNameForGenericPage("menu");
    EXPECT_EQ(events[0]["event_type"], "page_view");
    EXPECT_EQ(events[0]["page_name"], menuPage);
    EXPECT_EQ(events[0]["site_section_level2"], "crv:menu");
    EXPECT_EQ(events[1]["event_type"], "page_exit");
    EXPECT_EQ(events[1]["page_name"], menuPage);
    EXPECT_EQ(events[2]["event_type"], "page_view");
    EXPECT_EQ(events[2]["show_id"], "QMS100");
    EXPECT_TRUE(events[2].contains("data_load_time"));
}

// Both triggers, the player's callback and the app's notification, must lead to one status check
// each, unless a sign-in is still waiting for its answer.
TEST_F(TabletShowScreenTest, APlayerClosingOrTheAppBecomingActiveChecksTheSignInUnlessOneIsUnderWay)
{
    for (const bool signingIn : { false, true }) {
        SCOPED_TRACE(signingIn ? "signing in" : "idle");
        auto page = open(lanternBayShow());
        auto tablet = std::dynamic_pointer_cast<CRVNShowControllerTablet>(page->showController());
        ASSERT_NE(tablet, nullptr);
        int statusChecks = 0;
        CRVNShowController::SignInService signIn;
        // Counts the checks without ever answering them. It holds a reference to this round's
        // counter, so the page must not outlive the round.
        signIn.getAuthenticationStatus = [&statusChecks](CRVNAuth::StatusCallback) { ++statusChecks; };
        // Because the callback is never called, the sign-in stays under way for the rest of the
        // round.
        signIn.authenticateUsingBlock = [](CRVNAuth::AuthCallback) {}; // the sign-in never answers
        signIn.getSelectedProviderUsingBlock = [](CRVNAuth::SelectedProviderCallback) {};
        signIn.setAuthenticationAttemptSource = [](std::string) {};
        // Replaced after the page has opened, so checks made during the opening are not counted.
        tablet->setSignIn(signIn);
        if (signingIn)
            tablet->didClickOnSignIn();
        // Confirms the starting state, since the expected count below depends on it.
        ASSERT_EQ(tablet->userIsAuthenticating(), signingIn);

        page->checkIfUserIsStillLoggedIn();
        fnd::NotificationCenter::defaultCenter().postNotificationName(std::string(kAppDelegateDidBecomeActiveNotification));
        // Idle: one check from the callback and one from the notification make 2. Signing in: both
        // are skipped, which leaves 0.
        EXPECT_EQ(statusChecks, signingIn ? 0 : 2);
        // A page left open would hear the next round's notification and add to a counter that no
        // longer exists.
        root->dismissViewControllerAnimated(false);
        loop.runFor(1.0);
    }
}

} // namespace
