#include "player_screens/CRVNLivePlayerViewController.h"

#include "content/QMDataMediator.h"
#include "content/QMShow.h"
#include "platform/foundation/Device.h"
#include "platform/ui/Window.h"
#include "player_screens/CRVNVideoOnDemandPlayerViewController.h"
#include "show/CRVNShowViewController.h"
#include "tests/content/WatchServiceTestSupport.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

// A presenter that opens shows when `opensShows` is set.
class ShowOpener : public CRVNPlayerViewControllerDelegate {
public:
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
        server.setFallback([](const qmtest::TestHttpRequest&) { return qmtest::TestHttpReply::json(json::object(), 500); });
        show->setName("Lantern Bay");
        show->setPartner_api_id("QMS100");
        QMDataMediator::sharedMediator().setMoviesAndShowsArray({ show });
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        loop.runUntilIdle();
        loop.runFor(1);
        QMDataMediator::sharedMediator().setMoviesAndShowsArray({});
        QMDataMediator::sharedMediator().setCurrentSelectedContent(nullptr);
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
    }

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
    for (const auto& c : { Case { "QMS100", show }, Case { "QMS999", nullptr }, Case { std::nullopt, other } }) {
        SCOPED_TRACE(c.showId.value_or("no show id"));
        QMDataMediator::sharedMediator().setCurrentSelectedContent(other);
        auto screen = present();
        screen->didSelectWatchNowWithVideoIdAndShowId("QM1001", c.showId);
        loop.runFor(1);
        EXPECT_EQ(QMDataMediator::sharedMediator().currentSelectedContent(), c.selected);
        auto onDemand = std::dynamic_pointer_cast<CRVNVideoOnDemandPlayerViewController>(screen->presentedViewController());
        ASSERT_TRUE(onDemand);
        EXPECT_EQ(onDemand->modalPresentationStyle(), ui::ModalPresentationStyle::Custom);
        EXPECT_EQ(onDemand->delegate(), std::static_pointer_cast<CRVNPlayerViewControllerDelegate>(screen));
        screen->dismissViewControllerAnimated(false);
        root->dismissViewControllerAnimated(false);
        loop.runFor(1);
    }
}

TEST_F(LiveScreenTest, AScreenClosingOverTheLiveScreenSendsTheSchedulePageView)
{
    auto screen = present();
    const auto before = events().size();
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
            continue;
        }
        // Nobody would open the show once the screen is gone: the page opens over it.
        EXPECT_EQ(screen->presentingViewController(), root);
        auto page = std::dynamic_pointer_cast<CRVNShowViewController>(screen->presentedViewController());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->delegate(), std::static_pointer_cast<CRVNShowViewControllerDelegate>(screen));
        EXPECT_EQ(QMDataMediator::sharedMediator().currentSelectedContent(), show);
        screen->dismissViewControllerAnimated(false);
        root->dismissViewControllerAnimated(false);
        loop.runFor(1);
    }
}
