/*
 * Drives a live player screen through its presenter and the screens it opens, and checks which
 * show ends up selected, which screen is on top, and whether live playback is entered again. The
 * fixture installs one known show and a window with a root screen; each test then calls present(),
 * which runs the loop before anything is checked. Live entries are counted from the requests the
 * local server recorded, and page views are looked for among events past an index taken earlier.
 * The device idiom, reachability override, selected content and auth context are shared by the
 * whole process, so the fixture or the test puts them back.
 */
#include "player_screens/CRVNLivePlayerViewController.h"

#include "content/QMDataMediator.h"
#include "content/QMShow.h"
#include "home/CRVNLiveToShowAnimator.h"
#include "home/CRVNShowToLiveAnimator.h"
#include "platform/foundation/Device.h"
#include "platform/net/ReachabilityMonitor.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"
#include "signin/CRVNAuth.h"
#include "signin/CRVNLoginViewController.h"
#include "player_screens/CRVNVideoOnDemandPlayerViewController.h"
#include "show/CRVNShowViewController.h"
#include "tests/content/WatchServiceTestSupport.h"
#include "util/CRVNReachabilityManager.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

// A presenter that opens shows when `opensShows` is set.
class ShowOpener : public CRVNPlayerViewControllerDelegate {
public:
    // Only the show selection can be switched off; other operations are reported as answered. With
    // `opensShows` false the live screen therefore has a presenter, but one that says it would not
    // take this call.
    bool answers(Operation operation) const override { return operation != Operation::didSelectShowWithContent || opensShows; }
    void didSelectShowWithContent(const std::shared_ptr<QMContent>& content) override { shown.push_back(content); }
    bool opensShows = true;
    std::vector<std::shared_ptr<QMContent>> shown;
};

// The live screen presented over a root screen in a window; every request to the local services fails.
class LiveScreenTest : public WatchServiceTest {
protected:
    void SetUp() override
    {
        WatchServiceTest::SetUp();
        // Playback can't be relied on when each answer is a 500, so the tests look at the requests
        // made, which the server records even when it refuses them.
        server.setFallback([](const qmtest::TestHttpRequest&) { return qmtest::TestHttpReply::json(json::object(), 500); });
        show->setName("Lantern Bay");
        // The watch-now test passes this id as a show id: "QMS100" finds this show, while "QMS999"
        // matches nothing in the array.
        show->setPartner_api_id("QMS100");
        QMDataMediator::sharedMediator().setMoviesAndShowsArray({ show });
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        // Fixed before any screen is presented, so the outcome doesn't depend on the network of
        // the machine running the tests.
        net::ReachabilityMonitor::setStatusOverride(net::ReachabilityStatus::ReachableViaWiFi);
    }
    void TearDown() override
    {
        // Work the screens still have queued runs first; otherwise a late callback could write
        // into the shared state after it was cleared below.
        loop.runUntilIdle();
        loop.runFor(1);
        QMDataMediator::sharedMediator().setMoviesAndShowsArray({});
        QMDataMediator::sharedMediator().setCurrentSelectedContent(nullptr);
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
        // Closing one alert may bring up another, so this repeats until none is visible, giving
        // each dismissal half a second to finish.
        while (auto alert = ui::AlertView::visibleAlertView()) {
            alert->dismissWithClickedButtonIndex(0, false);
            loop.runFor(0.5);
        }
        // The block is registered under a key in a shared manager, not bound to one screen's
        // lifetime, so it is removed by hand.
        CRVNReachabilityManager::sharedManager().removeReachabilityStatusChangeBlockWithKey(PlayerViewControllerReachabilityKey);
        net::ReachabilityMonitor::setStatusOverride(std::nullopt);
    }

    // The delegate is set before the presentation, so it is in place for whatever the screen does
    // on appearing. Without an argument the screen runs with no delegate.
    std::shared_ptr<CRVNLivePlayerViewController> present(const std::shared_ptr<CRVNPlayerViewControllerDelegate>& presenter = nullptr)
    {
        auto screen = std::make_shared<CRVNLivePlayerViewController>();
        screen->setPlayAutomatically(true);
        if (presenter)
            screen->setDelegate(presenter);
        root->presentViewController(screen, false);
        loop.runFor(1);
        return screen;
    }

    // The live entries made so far: each asks for the live channel first.
    size_t channelRequests() const
    {
        // Each comparison adds 0 or 1: of three recorded requests with one channel path among
        // them, the count is 1.
        size_t count = 0;
        for (const auto& request : server.requests())
            count += request.path.find("/channels/json/") != std::string::npos;
        return count;
    }
    // `first` is the size of events() before the action, so with 7 events then and 9 now only
    // indexes 7 and 8 are examined. Page events without the load time are passed over.
    bool pageViewSince(size_t first) const
    {
        const auto all = events();
        for (size_t i = first; i < all.size(); ++i)
            if (all[i].first == "page_event" && all[i].second.dump().find("data_load_time") != std::string::npos)
                return true;
        return false;
    }

    std::shared_ptr<QMShow> show = std::make_shared<QMShow>();
    std::shared_ptr<ui::Window> window = ui::Window::create({ 0, 0, 375, 667 });
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
};

} // namespace

TEST_F(LiveScreenTest, WatchNowSelectsTheRowsShowAndOpensTheOnDemandScreenOverTheLiveScreen)
{
    auto other = std::make_shared<QMShow>();
    other->setName("Harbour Lights");
    struct Case {
        std::optional<std::string> showId;
        std::shared_ptr<QMContent> selected;
    };
    // A known id selects its show, an unknown id clears the selection, and a missing id leaves the
    // selection alone.
    for (const auto& c : { Case { "QMS100", show }, Case { "QMS999", nullptr }, Case { std::nullopt, other } }) {
        SCOPED_TRACE(c.showId.value_or("no show id"));
        // Selected again each round because the round before changed it: without this, the case
        // with no id would find the null left by "QMS999".
        QMDataMediator::sharedMediator().setCurrentSelectedContent(other);
        auto screen = present();
        screen->didSelectWatchNowWithVideoIdAndShowId("QM1001", c.showId);
        loop.runFor(1);
        EXPECT_EQ(QMDataMediator::sharedMediator().currentSelectedContent(), c.selected);
        auto onDemand = std::dynamic_pointer_cast<CRVNVideoOnDemandPlayerViewController>(screen->presentedViewController());
        ASSERT_TRUE(onDemand);
        EXPECT_EQ(onDemand->modalPresentationStyle(), ui::ModalPresentationStyle::Custom);
        EXPECT_EQ(onDemand->delegate(), std::static_pointer_cast<CRVNPlayerViewControllerDelegate>(screen));
        // Taken down from the top, on-demand screen first and then the live screen, so that the
        // root is free to present in the next round.
        screen->dismissViewControllerAnimated(false);
        root->dismissViewControllerAnimated(false);
        loop.runFor(1);
    }
}

TEST_F(LiveScreenTest, AScreenClosingOverTheLiveScreenSendsTheSchedulePageView)
{
    auto screen = present();
    const auto before = events().size();
    // This is the delegate call a closing screen makes. The loop isn't run before the events are
    // read, so the page view has to be recorded within the call itself.
    screen->checkIfUserIsStillLoggedIn();
    const auto after = events();
    bool pageView = false;
    for (size_t i = before; i < after.size(); ++i)
        if (after[i].first == "page_event" && after[i].second.dump().find("data_load_time") != std::string::npos)
            pageView = true;
    EXPECT_TRUE(pageView);
}

TEST_F(LiveScreenTest, ViewShowOnATabletLeavesForThePresenterOrOpensThePageItself)
{
    fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Pad);
    for (bool opensShows : { true, false }) {
        SCOPED_TRACE(opensShows);
        auto presenter = std::make_shared<ShowOpener>();
        presenter->opensShows = opensShows;
        auto screen = present(presenter);
        screen->didSelectShowWithContent(show);
        loop.runFor(1);
        if (opensShows) {
            EXPECT_FALSE(screen->presentingViewController());
            EXPECT_EQ(presenter->shown, (std::vector<std::shared_ptr<QMContent>> { show }));
            // The live screen has already left, so the two dismissals at the end of the loop apply
            // only to the other case.
            continue;
        }
        // Nobody would open the show once the screen is gone: the page opens over it.
        EXPECT_EQ(screen->presentingViewController(), root);
        auto page = std::dynamic_pointer_cast<CRVNShowViewController>(screen->presentedViewController());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->delegate(), std::static_pointer_cast<CRVNShowViewControllerDelegate>(screen));
        // When the live screen opens the page itself it also makes the show the shared selection;
        // this is checked for that case alone.
        EXPECT_EQ(QMDataMediator::sharedMediator().currentSelectedContent(), show);
        screen->dismissViewControllerAnimated(false);
        root->dismissViewControllerAnimated(false);
        loop.runFor(1);
    }
}

// On phones the show page opens over the live screen, which steps back; its close button brings
// the live screen forward again, and live playback starts afresh.
TEST_F(LiveScreenTest, ClosingTheShowPageBringsTheLiveScreenBackAndRestartsLivePlayback)
{
    auto screen = present();
    EXPECT_TRUE(loop.runUntil([&] { return channelRequests() > 0; }, std::chrono::seconds(5)));
    // The baseline is taken after the first live entry has been seen, so the final `entries + 1`
    // measures the restart and not a late first start.
    const size_t entries = channelRequests();
    screen->didSelectShowWithContent(show);
    loop.runFor(2);
    auto page = std::dynamic_pointer_cast<CRVNShowViewController>(screen->presentedViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->modalPresentationStyle(), ui::ModalPresentationStyle::Custom);
    // Two seconds let the transition end: the live screen stays visible behind at an alpha of
    // about 0.4, under a fully opaque page.
    EXPECT_NEAR(screen->view()->alpha(), 0.4, 1e-3);
    EXPECT_NEAR(page->view()->alpha(), 1, 1e-9);
    // Opening the page must not enter the channel again; the extra request may come only from
    // closing it.
    EXPECT_EQ(channelRequests(), entries);

    ASSERT_TRUE(page->closeButton());
    EXPECT_EQ(page->closeButton()->accessibilityIdentifier(), "show-close");
    const auto before = events().size();
    page->closeButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    loop.runFor(2);
    // The result isn't checked here because the count at the end catches both a missing restart
    // and a double one.
    loop.runUntil([&] { return channelRequests() > entries; }, std::chrono::seconds(5));
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_FALSE(page->view()->superview());
    EXPECT_NEAR(screen->view()->alpha(), 1, 1e-3);
    // With no rotation, `a` is the horizontal scale, so 1 means that nothing of the stepped-back
    // size remains.
    EXPECT_NEAR(screen->view()->transform().a, 1, 1e-3);
    EXPECT_TRUE(pageViewSince(before));
    EXPECT_EQ(channelRequests(), entries + 1);
}

// The on-demand screen opened by watch now hands live playback back when it closes.
TEST_F(LiveScreenTest, TheOnDemandScreenClosingRestartsLivePlayback)
{
    auto screen = present();
    EXPECT_TRUE(loop.runUntil([&] { return channelRequests() > 0; }, std::chrono::seconds(5)));
    const size_t entries = channelRequests();
    screen->didSelectWatchNowWithVideoIdAndShowId("QM1001", std::string("QMS100"));
    loop.runFor(1);
    ASSERT_TRUE(std::dynamic_pointer_cast<CRVNVideoOnDemandPlayerViewController>(screen->presentedViewController()));
    const auto before = events().size();
    // The test plays the closing screen's part, dismissing first and reporting to the live screen
    // straight after. `before` precedes both, so a page view sent by either would count.
    screen->dismissViewControllerAnimated(false);
    screen->checkIfUserIsStillLoggedIn();
    loop.runUntil([&] { return channelRequests() > entries; }, std::chrono::seconds(5));
    EXPECT_TRUE(pageViewSince(before));
    EXPECT_EQ(channelRequests(), entries + 1);
}

TEST_F(LiveScreenTest, TheSignInScreenOpensInTheLiveContextWithTheNotificationsProviders)
{
    auto screen = present();
    auto& auth = CRVNAuth::sharedAuth();
    auth.setCurrentAuthContext(CRVNAuthContext::General);
    // Without a provider list nothing opens.
    screen->presentLoginViewController({ "providers", nullptr, json { { "mvpdsDictionaryKey", "Harbourline" } } });
    loop.runFor(1);
    EXPECT_FALSE(screen->presentedViewController());
    // The context switches even though the provider value was a string and no screen opened. It
    // was set to General just before, so the change can only come from this call.
    EXPECT_EQ(auth.currentAuthContext(), CRVNAuthContext::LivePlayer);

    auth.setCurrentAuthContext(CRVNAuthContext::General);
    const json providers = json::array({ { { "id", "Harbourline" } }, { { "id", "Ridgeline" } } });
    screen->presentLoginViewController({ "providers", nullptr, json { { "mvpdsDictionaryKey", providers } } });
    loop.runFor(1);
    EXPECT_EQ(auth.currentAuthContext(), CRVNAuthContext::LivePlayer);
    auto login = std::dynamic_pointer_cast<CRVNLoginViewController>(screen->presentedViewController());
    ASSERT_TRUE(login);
    EXPECT_EQ(json(login->mvpds()), providers);
    screen->dismissViewControllerAnimated(false);
    // The auth object is shared and the fixture's TearDown doesn't restore its context, so the
    // test does.
    auth.setCurrentAuthContext(CRVNAuthContext::General);
}

// On phones the screens the live screen presents come and go with the live-show transitions, the
// sign-in screens excepted; tablets keep the system's.
TEST_F(LiveScreenTest, TheShowTransitionsServeEveryPresentedScreenButTheSignInOnPhones)
{
    auto screen = present();
    auto page = std::make_shared<CRVNShowViewController>(show);
    auto login = CRVNLoginViewController::init();
    // The animators are asked for directly, without running a transition. A null answer leaves the
    // transition to the system.
    EXPECT_TRUE(std::dynamic_pointer_cast<CRVNLiveToShowAnimator>(screen->animationControllerForPresentedController(*page, *screen, *screen)));
    EXPECT_TRUE(std::dynamic_pointer_cast<CRVNShowToLiveAnimator>(screen->animationControllerForDismissedController(*page)));
    EXPECT_FALSE(screen->animationControllerForPresentedController(*login, *screen, *screen));
    EXPECT_FALSE(screen->animationControllerForDismissedController(*login));
    // The same screen is asked again after the idiom changes, so it has to read the idiom at each
    // call and not keep the one it was created under.
    fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Pad);
    EXPECT_FALSE(screen->animationControllerForPresentedController(*page, *screen, *screen));
    EXPECT_FALSE(screen->animationControllerForDismissedController(*page));
}
