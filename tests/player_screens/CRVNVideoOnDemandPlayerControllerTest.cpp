#include "player_screens/CRVNVideoOnDemandPlayerControllerVariants.h"

#include "content/CRVNVideoOnDemandResumeData.h"
#include "content/CRVNVideoOnDemandResumeDataManager.h"
#include "content/QMDataMediator.h"
#include "content/QMEpisode.h"
#include "content/QMMovie.h"
#include "content/QMShow.h"
#include "home/CRVNCustomActivityViewController.h"
#include "home/CRVNMenuControllerTablet.h"
#include "platform/foundation/Device.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "playback/CRVNVideoPlayerAssetItem.h"
#include "playback/CRVNVideoPlayerControls.h"
#include "playback/CRVNVideoPlayerMessageOverlay.h"
#include "playback/CRVNVideoPlayerView.h"
#include "platform/av/StreamServer.h"
#include "support/SnapshotTesting.h"
#include "player_screens/CRVNRotationHandler.h"
#include "player_screens/CRVNVideoOnDemandSlateHeader.h"
#include "config/CRVNEnvironment.h"
#include "signin/CRVNAuth.h"
#include "tests/content/WatchServiceTestSupport.h"
#include "tracking/CRVNVideoTrackData.h"
#include "util/CRVNErrorHandling.h"

#include <algorithm>

using nlohmann::json;

namespace {

// A small catalogue: an episode of "Lantern Bay" and a movie.
void loadCatalogue()
{
    auto show = std::make_shared<QMShow>();
    show->setName("Lantern Bay");
    show->setPartner_api_id("QMS100");
    auto video = std::make_shared<QMVideo>();
    video->setName("The Keeper's Ledger");
    video->setPartner_api_id("QM1001");
    video->setSeason_num(1);
    video->setNum(1);
    video->setAccessLevel("0");
    video->setGenre("drama");
    auto episode = std::make_shared<QMEpisode>();
    episode->setVideo(video);
    episode->setShow(show);
    auto movie = std::make_shared<QMMovie>();
    movie->setName("Harbour Lights");
    movie->setPartner_api_id("QMM200");
    movie->setAccessLevel("1");
    movie->setGenre("movies");
    QMDataMediator::sharedMediator().setAllContentArray({ show, episode, movie });
}

// What the controller asks of its screen, recorded.
class RecordingHost : public CRVNPlayerControllerDelegate, public CRVNVideoOnDemandPlayerControllerDelegate {
public:
    void displayProviders(const std::vector<json>&) override {}
    void navigateToURL(const std::string&) override {}
    void didBackButtonClicked() override { ++backs; }
    void checkAllowedConnectionAvailableWithSuccess(std::function<void()>) override { ++connectionChecks; }
    void setAsCurrentViewController() override {}
    bool answers(CRVNVideoOnDemandPlayerControllerDelegate::Operation) const override { return true; }
    using CRVNPlayerControllerDelegate::answers;
    void presentViewControllerAsModal(const std::shared_ptr<ui::ViewController>& controller, bool asModal) override
    {
        presented.push_back(controller);
        modal.push_back(asModal);
    }
    void videoWillStartPlaying(const std::optional<std::string>& showTitle) override { started.push_back(showTitle); }
    void videoWillEndPlaying() override { ++willEnd; }

    int connectionChecks = 0;
    int backs = 0;
    int willEnd = 0;
    std::vector<std::shared_ptr<ui::ViewController>> presented;
    std::vector<bool> modal;
    std::vector<std::optional<std::string>> started;
};

class OnDemandControllerTest : public WatchServiceTest {
protected:
    void SetUp() override
    {
        WatchServiceTest::SetUp();
        loadCatalogue();
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
    }
    void TearDown() override
    {
        // A start that could not check the viewer's location leaves its retry alert up; alerts queue
        // across tests, so they go here once the replies still under way have come.
        loop.runUntilIdle();
        for (int i = 0; i < 10 && ui::AlertView::visibleAlertView(); ++i) {
            ui::AlertView::visibleAlertView()->dismissWithClickedButtonIndex(0, false);
            loop.runFor(1.0);
        }
        CRVNVideoOnDemandResumeDataManager::sharedManager().removeVideoResumeforVideoId("QM1001");
        QMDataMediator::sharedMediator().setAllContentArray({});
        QMDataMediator::sharedMediator().setCurrentSelectedContent(nullptr);
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
    }

    // A loaded controller of the device's form in a content view of `size`.
    template<typename Controller = CRVNVideoOnDemandPlayerControllerPhone>
    std::shared_ptr<Controller> load(const std::string& videoId, std::optional<std::string> amplitude = "user-initiated",
        std::optional<std::string> telemetry = "deeplink", gfx::Size size = { 667, 375 })
    {
        content = std::make_shared<ui::View>(gfx::Rect { 0, 0, size.width, size.height });
        auto controller = std::make_shared<Controller>(videoId, 0);
        controller->setContentView(content);
        controller->setDelegate(std::static_pointer_cast<CRVNPlayerControllerDelegate>(host));
        controller->setVideoOnDemandDelegate(std::static_pointer_cast<CRVNVideoOnDemandPlayerControllerDelegate>(host));
        controller->setAmplitudeStartType(amplitude);
        controller->setTelemetryStartType(telemetry);
        controller->loadContent();
        return controller;
    }

    // The telemetry video events queued since the test began.
    std::vector<json> videoEvents() const
    {
        std::vector<json> result;
        for (auto& [key, event] : events())
            if (key == "video_event")
                result.push_back(event);
        return result;
    }

    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
    std::shared_ptr<ui::View> content;
};

TEST_F(OnDemandControllerTest, TheStartReportDescribesTheCatalogueItem)
{
    struct Case {
        const char* videoId;
        std::vector<std::string> record; // title, show title, show id, season, episode, access, genre; empty: no record
    };
    const std::vector<Case> cases {
        { "QM1001", { "The Keeper's Ledger", "Lantern Bay", "QMS100", "1", "1", "0", "drama" } },
        { "QMM200", { "Harbour Lights", "Harbour Lights", "QMM200", "1", "1", "1", "movies" } },
        { "QM9999", {} },
        { "", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.videoId);
        const auto before = videoEvents().size();
        auto controller = load(c.videoId);
        const auto& record = controller->videoController()->videoTrackData();
        const auto after = videoEvents();
        if (c.record.empty()) {
            EXPECT_FALSE(record);
            EXPECT_EQ(after.size(), before);
            continue;
        }
        ASSERT_TRUE(record);
        EXPECT_EQ((std::vector<std::string> { record->title(), record->showTitle(), record->showId(), record->seasonNumber(),
                      record->episodeNumber(), record->accessLevel(), record->showTrackCodeGenre() }),
            c.record);
        EXPECT_EQ(record->contentID(), c.videoId);
        EXPECT_EQ(record->showLanguage(), "en");
        EXPECT_TRUE(record->userInitiated());
        EXPECT_EQ(record->startType(), "user-initiated");
        ASSERT_EQ(after.size(), before + 1);
        const auto& event = after.back();
        EXPECT_EQ(event.value("event_type", ""), "intiate");
        EXPECT_EQ(event.value("video_id", ""), c.videoId);
        EXPECT_EQ(event.value("initiation_type", ""), "deeplink");
        EXPECT_EQ(event.value("video_position", -1), 0);
    }
}

TEST_F(OnDemandControllerTest, StartTypesReachOnlyTheFirstSessionAndAResumeRecordGivesThePosition)
{
    CRVNVideoOnDemandResumeDataManager::sharedManager().updateVideoOnDemandResumeData(
        std::make_shared<CRVNVideoOnDemandResumeData>("QM1001", 125, 600));
    // Without a product-analytics start type the telemetry one is kept back too.
    auto plain = load("QM1001", std::nullopt, "deeplink");
    EXPECT_EQ(plain->telemetryStartType(), "deeplink");
    auto event = videoEvents().back();
    EXPECT_FALSE(event.contains("initiation_type")) << event;
    EXPECT_EQ(event.value("video_position", -1), 125);

    auto typed = load("QM1001", "deeplink", "deeplink");
    EXPECT_FALSE(typed->amplitudeStartType());
    EXPECT_FALSE(typed->telemetryStartType());
    EXPECT_EQ(typed->videoController()->amplitudeStartType(), "deeplink");
    EXPECT_EQ(videoEvents().back().value("initiation_type", ""), "deeplink");
}

TEST_F(OnDemandControllerTest, TheMinimisedContainerAndTheRowsFollowTheDevice)
{
    struct Case {
        fnd::UserInterfaceIdiom idiom;
        gfx::Size screen;
        double height;
        double width;
    };
    for (const auto& c : { Case { fnd::UserInterfaceIdiom::Pad, { 1024, 768 }, 170, 302.2 },
             Case { fnd::UserInterfaceIdiom::Phone, { 667, 375 }, 95, 168.9 } }) {
        SCOPED_TRACE(c.height);
        fnd::Device::currentDevice().setUserInterfaceIdiom(c.idiom);
        auto controller = load<CRVNVideoOnDemandPlayerController>("QM1001", "user-initiated", "deeplink", c.screen);
        content->layoutIfNeeded();
        EXPECT_EQ(content->backgroundColor(), gfx::Color::rgb255(42, 42, 42));
        const auto container = controller->minimizedVideoContainer()->frame();
        EXPECT_EQ(container.origin, (gfx::Point { 0, 0 }));
        EXPECT_DOUBLE_EQ(container.size.height, c.height);
        // 16/9 of the height (the layout rounds frames to whole points).
        EXPECT_NEAR(container.size.width, c.width, 0.5);
        EXPECT_EQ(controller->collectionView()->frame(), (gfx::Rect { 0, c.height, c.screen.width, c.screen.height - c.height }));
        EXPECT_EQ(controller->videoController()->videoView()->frame(), content->bounds());
        // The header fills the strip right of the container; the button is centred and hidden.
        EXPECT_EQ(controller->slateHeader()->frame(), (gfx::Rect { container.size.width, 0, c.screen.width - container.size.width, c.height }));
        const auto& button = controller->videoContainerButton();
        EXPECT_TRUE(button->isHidden());
        EXPECT_EQ(button->layer().borderWidth(), 1);
        EXPECT_EQ(button->frame().size, (gfx::Size { 100, 35 }));
        // Topmost: the container, over the player view; the rows are empty.
        EXPECT_EQ(content->subviews().back(), controller->minimizedVideoContainer());
        EXPECT_EQ(controller->collectionView()->numberOfItemsInSection(0), 0);
        // The minimised pair is made and left out.
        EXPECT_FALSE(controller->playerViewMinimizedWidthConstraint()->owner());
        EXPECT_TRUE(controller->playerViewMaximizedHeightConstraint()->owner());
    }
}

TEST_F(OnDemandControllerTest, ShareNamesTheSelectedItemAndTheVideo)
{
    auto show = std::static_pointer_cast<QMContent>(QMDataMediator::sharedMediator().searchContentWithId("QMS100"));
    auto movie = QMDataMediator::sharedMediator().searchContentWithId("QMM200");
    auto other = std::make_shared<QMVideo>();
    struct Case {
        const char* name;
        std::shared_ptr<QMContent> selected;
        bool withURL;
        std::vector<std::string> items; // empty: no sheet
    };
    const std::string url = "https://quillmere.example/video/QM1001";
    const std::vector<Case> cases {
        { "a show", show, true, { "Watch Lantern Bay The Keeper's Ledger, on Quillmere", url } },
        { "a movie", movie, true, { "Watch Harbour Lights, on Quillmere", url } },
        { "another kind", other, true, { "", url } },
        { "no URL", show, false, {} },
        { "nothing selected", nullptr, true, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host->presented.clear();
        auto controller = load("QM1001");
        controller->setSelectedContent(c.selected);
        auto video = std::make_shared<QMVideo>();
        video->setName("The Keeper's Ledger");
        if (c.withURL)
            video->setUrl(fnd::URL::parse(url));
        controller->videoController()->setVideo(video);
        auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
        controller->didClickShareButton(*button);
        if (c.items.empty()) {
            EXPECT_TRUE(host->presented.empty());
            continue;
        }
        ASSERT_EQ(host->presented.size(), 1u);
        EXPECT_FALSE(host->modal[0]);
        auto sheet = std::dynamic_pointer_cast<CRVNCustomActivityViewController>(host->presented[0]);
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->activityItems(), c.items);
    }
}

TEST_F(OnDemandControllerTest, TheSignInNotificationsSetTheLockState)
{
    auto& center = fnd::NotificationCenter::defaultCenter();
    load("QM1001"); // the shared services it starts keep their observers
    const auto observers = center.observerCount();
    auto controller = load("QM1001");
    loop.runUntilIdle();
    center.postNotificationName(kAuthIsAuthenticatedNotification);
    EXPECT_TRUE(controller->isUserAuthenticated());
    center.postNotificationName(kAuthLoggedOut);
    EXPECT_FALSE(controller->isUserAuthenticated());
    center.postNotificationName(kAuthIsAuthenticatedNotification);
    center.postNotificationName(kAuthAuthenticationFailed);
    EXPECT_FALSE(controller->isUserAuthenticated());
    // A released controller stops observing.
    controller.reset();
    EXPECT_EQ(center.observerCount(), observers);
}

TEST_F(OnDemandControllerTest, ReadyReportsTheAssetShowTitleAndPhonesTurnToTheLastLandscapeSide)
{
    auto& application = ui::Application::sharedApplication();
    struct Case {
        ui::DeviceOrientation lastSide; // Unknown: no landscape rotation so far
        ui::DeviceOrientation expected;
    };
    for (const auto& c : { Case { ui::DeviceOrientation::Unknown, ui::DeviceOrientation::LandscapeLeft },
             Case { ui::DeviceOrientation::LandscapeRight, ui::DeviceOrientation::LandscapeRight },
             Case { ui::DeviceOrientation::LandscapeLeft, ui::DeviceOrientation::LandscapeLeft } }) {
        SCOPED_TRACE(static_cast<int>(c.lastSide));
        host->started.clear();
        application.setDeviceOrientation(ui::DeviceOrientation::Portrait);
        auto controller = load("QM1001");
        EXPECT_EQ(host->connectionChecks > 0, true);
        EXPECT_EQ(CRVNRotationHandler::sharedHandler().allowedInterfaceOrientation(), 26u);
        if (c.lastSide != ui::DeviceOrientation::Unknown) {
            application.setDeviceOrientation(c.lastSide);
            controller->didRotateToLandscape();
            application.setDeviceOrientation(ui::DeviceOrientation::Portrait);
        }
        controller->videoIsReady();
        ASSERT_EQ(host->started.size(), 1u);
        EXPECT_FALSE(host->started[0]); // no asset yet
        EXPECT_EQ(CRVNRotationHandler::sharedHandler().allowedInterfaceOrientation(), 24u);
        EXPECT_EQ(application.deviceOrientation(), c.expected);
    }
    application.setDeviceOrientation(ui::DeviceOrientation::Portrait);
    CRVNRotationHandler::sharedHandler().allowOnlyPortraitOrientation();
}

TEST_F(OnDemandControllerTest, OnTabletsThePreferencesToggleTheSidePanel)
{
    fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Pad);
    auto controller = load<CRVNVideoOnDemandPlayerControllerTablet>("QM1001", "user-initiated", "deeplink", { 1024, 768 });
    ASSERT_TRUE(controller->menuController());
    EXPECT_EQ(host->connectionChecks, 1);
    EXPECT_FALSE(controller->menuController()->isMenuOn());
    auto preferences = std::make_shared<ui::ViewController>();
    controller->presentPreferencesViewController(preferences);
    loop.runFor(1);
    EXPECT_TRUE(controller->menuController()->isMenuOn());
    content->layoutIfNeeded();
    // The panel slides in over the player, the width of the menu.
    EXPECT_EQ(controller->menuController()->menuView()->frame().origin.x, 0);
    EXPECT_EQ(preferences->view()->frame().origin.x, 0);
    controller->presentPreferencesViewController(preferences);
    loop.runFor(1);
    EXPECT_FALSE(controller->menuController()->isMenuOn());
}

} // namespace

TEST_F(OnDemandControllerTest, TheVideoInformationTitlesTheHeaderAndThePlayerAndHandsOverTheAsset)
{
    const json episode {
        { "videoId", "QM1001" }, { "videoShowTitle", "Lantern Bay" }, { "videoShowEpisodeName", "The Keeper's Ledger" },
        { "videoShowEpisode", 5 }, { "videoShowSeason", 2 }, { "videoDuration", "1320.4" }, { "freewheelId", "fw-1" },
    };
    json movie = episode;
    movie["showTrackCodeGenre"] = "movies";
    json noSeason = episode;
    noSeason.erase("videoShowSeason");
    const struct {
        const char* name;
        json info;
        std::string mainTitle;
        std::string secondaryTitle;
    } cases[] = {
        { "episode", episode, "S2 E5 The Keeper's Ledger", "LANTERN BAY" },
        { "movie", movie, "The Keeper's Ledger", "MOVIE" },
        { "no season", noSeason, "Lantern Bay", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto controller = load("QM1001");
        controller->didReceiveVideoInfo(c.info);
        const auto& header = *controller->slateHeader();
        EXPECT_EQ(header.mainTitleLabel()->attributedText().string(), c.mainTitle);
        EXPECT_EQ(header.secondaryTitleLabel()->text(), c.secondaryTitle);
        EXPECT_EQ(header.statusLabel()->text(), "WATCHING NOW");
        const auto& asset = controller->currentPlayerAsset();
        ASSERT_TRUE(asset);
        EXPECT_EQ(asset->urn(), "v-chip");
        EXPECT_EQ(controller->videoController()->videoView()->playerControls()->assetItem(), asset);
    }
}

TEST_F(OnDemandControllerTest, AFailedOrEmptyVideoInformationShowsTheCannotGetMessage)
{
    const auto cannotGet = CRVNErrorHandling::shared().getErrorMessageForError(CRVNErrorMessageTypeCannotGet).value_or("");
    ASSERT_FALSE(cannotGet.empty());
    for (const bool empty : { false, true }) {
        SCOPED_TRACE(empty ? "empty reply" : "request failed");
        if (empty)
            server.setFallback([](const qmtest::TestHttpRequest&) { return qmtest::TestHttpReply::json(json::object()); });
        auto controller = load("QM1001");
        controller->authAndPlayVideo();
        loop.runUntilIdle();
        const auto& session = *controller->videoController();
        EXPECT_TRUE(session.errorIsBeingDisplayed());
        EXPECT_EQ(session.videoView()->messageOverlay()->desc()->text(), cannotGet);
        EXPECT_FALSE(controller->currentPlayerAsset());
    }
}

TEST_F(OnDemandControllerTest, ReloadsGoOnFromTheFailedPositionTenTimesThenPlaybackStops)
{
    auto controller = load("QM1001");
    const auto videoInfoRequests = [this] {
        size_t count = 0;
        for (const auto& request : server.requests())
            count += request.path.find("/videos/json/") != std::string::npos;
        return count;
    };
    const fnd::Error failure("AVFoundationErrorDomain", -11819);
    // Held, so that no new session controller can take an old one's address.
    std::vector<std::shared_ptr<CRVNVideoPlayerController>> sessions { controller->videoController() };
    for (int attempt = 1; attempt <= 10; ++attempt) {
        SCOPED_TRACE(attempt);
        auto failed = controller->videoController();
        failed->setCurrentTime(40 + attempt);
        controller->reloadVideoErrorDidOccurWithError(failure);
        loop.runUntilIdle();
        const auto& session = controller->videoController();
        EXPECT_EQ(std::find(sessions.begin(), sessions.end(), session), sessions.end()) << "a new session controller";
        sessions.push_back(session);
        EXPECT_EQ(session->resumeTime(), 40 + attempt);
        EXPECT_EQ(session->videoBingeCount(), 1);
        EXPECT_EQ(session->amplitudeStartType(), "user-initiated");
        EXPECT_EQ(videoInfoRequests(), static_cast<size_t>(attempt));
        EXPECT_EQ(session->videoView()->superview(), content);
    }
    auto last = controller->videoController();
    controller->reloadVideoErrorDidOccurWithError(failure);
    loop.runUntilIdle();
    EXPECT_EQ(controller->videoController(), last);
    EXPECT_EQ(videoInfoRequests(), 10u);
    EXPECT_EQ(last->videoView()->messageOverlay()->desc()->text(),
        CRVNErrorHandling::shared().getErrorMessageForError(CRVNErrorMessageTypePlaybackStopped).value_or("?"));
}

TEST_F(OnDemandControllerTest, AReloadWithoutAPositionStartsAtTheStoredResumePoint)
{
    auto controller = load("QM1001");
    CRVNVideoOnDemandResumeDataManager::sharedManager().updateVideoOnDemandResumeData(
        std::make_shared<CRVNVideoOnDemandResumeData>("QM1001", 300, 600));
    controller->reloadVideoErrorDidOccurWithError(fnd::Error("AVFoundationErrorDomain", -11819));
    EXPECT_EQ(controller->videoController()->resumeTime(), 300);
}

TEST(OnDemandCountdown, SecondsAreTheRemainderBetweenFiveAndThirty)
{
    const struct {
        float remaining;
        long seconds;
    } cases[] = { { 29.6f, 29 }, { 3, 5 }, { std::numeric_limits<float>::quiet_NaN(), 5 }, { 120, 30 }, { -2, 5 }, { 12.9f, 12 } };
    for (const auto& c : cases)
        EXPECT_EQ(CRVNVideoOnDemandPlayerController::countdownSecondsForRemainingTime(c.remaining), c.seconds) << c.remaining;
}

TEST_F(OnDemandControllerTest, TheRowsAreMoreOfThenFeaturedAndAReplacementStopsTheirCountdown)
{
    const auto& catalogue = QMDataMediator::sharedMediator().allContentArray();
    const auto show = catalogue[0];
    const auto episode = catalogue[1];
    const auto movie = catalogue[2];
    const auto endCards = [this] {
        int count = 0;
        for (const auto& event : videoEvents())
            count += event.value("event_type", "") == "end_card_displayed";
        return count;
    };
    const auto rowTitles = [](CRVNVideoOnDemandPlayerController& controller) {
        std::vector<std::string> titles;
        auto& rows = *controller.collectionView();
        for (int item = 0; item < controller.collectionViewNumberOfItemsInSection(rows, 0); ++item) {
            auto row = std::dynamic_pointer_cast<QMVideoOnDemandEndslateCell>(controller.collectionViewCellForItemAtIndexPath(rows, { 0, item }));
            titles.push_back(row ? row->titleLabel()->text() : "?");
        }
        return titles;
    };
    const struct {
        std::shared_ptr<QMContent> selected;
        bool extra, featured;
        std::vector<std::string> titles;
    } cases[] = {
        { show, true, true, { "MORE OF LANTERN BAY", "FEATURED" } },
        { movie, true, false, { "MORE OF MOVIES" } },
        { show, false, true, { "FEATURED" } },
        { show, false, false, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.titles.empty() ? "no rows" : c.titles.front());
        QMDataMediator::sharedMediator().setCurrentSelectedContent(c.selected);
        auto controller = load("QM1001");
        controller->setEndslateCollections(c.extra ? std::vector { episode } : std::vector<std::shared_ptr<QMContent>> {},
            c.featured ? std::vector { movie } : std::vector<std::shared_ptr<QMContent>> {});
        controller->collectionView()->reloadData();
        content->layoutIfNeeded();
        EXPECT_EQ(rowTitles(*controller), c.titles);
        EXPECT_EQ(controller->collectionViewSizeForItemAtIndexPath(*controller->collectionView(), { 0, 0 }), (gfx::Size { 667, 176 }));

        const int before = endCards();
        controller->startNextVideoCountdown();
        EXPECT_EQ(endCards(), before + (c.titles.empty() ? 0 : 1));
        auto first = std::dynamic_pointer_cast<QMVideoOnDemandEndslateCell>(controller->collectionView()->cellForItemAtIndexPath({ 0, 0 }));
        if (c.titles.empty()) {
            EXPECT_FALSE(first);
            continue;
        }
        ASSERT_TRUE(first);
        EXPECT_TRUE(first->isCountingDown());
        controller->cleanVideoOnDemandAndReinstantiatePlayerController();
        EXPECT_FALSE(first->isCountingDown());
        EXPECT_EQ(controller->collectionViewNumberOfItemsInSection(*controller->collectionView(), 0), 0);
        EXPECT_EQ(controller->videoBingeCount(), 2);
        EXPECT_EQ(controller->videoController()->resumeTime(), 0);
    }
}

// A loaded controller whose rows hold `extra` and `featured`, laid out, with the end-card count.
class OnDemandSlateTest : public OnDemandControllerTest {
protected:
    std::shared_ptr<CRVNVideoOnDemandPlayerControllerPhone> loadWithRows(bool withRows)
    {
        const auto& catalogue = QMDataMediator::sharedMediator().allContentArray();
        QMDataMediator::sharedMediator().setCurrentSelectedContent(catalogue[0]);
        auto controller = load("QM1001");
        if (withRows)
            controller->setEndslateCollections({ catalogue[1] }, { catalogue[2] });
        controller->collectionView()->reloadData();
        content->layoutIfNeeded();
        return controller;
    }
    int endCards() const
    {
        int count = 0;
        for (const auto& event : videoEvents())
            count += event.value("event_type", "") == "end_card_displayed";
        return count;
    }
    static std::shared_ptr<QMVideoOnDemandEndslateCell> firstRow(CRVNVideoOnDemandPlayerController& controller)
    {
        return std::dynamic_pointer_cast<QMVideoOnDemandEndslateCell>(controller.collectionView()->cellForItemAtIndexPath({ 0, 0 }));
    }
};

TEST_F(OnDemandSlateTest, NearTheEndTheVideoShrinksTheCardIsReportedAndTheFirstRowCountsDown)
{
    if (!CRVNEnvironment::sharedEnvironment().featureManagement().isEndslateUnlocked())
        GTEST_SKIP() << "the environment keeps the end slate off";
    for (const bool withRows : { true, false }) {
        SCOPED_TRACE(withRows ? "rows" : "no rows");
        auto controller = loadWithRows(withRows);
        const int before = endCards(), willEnd = host->willEnd;
        controller->videoWillEnd();
        EXPECT_TRUE(controller->endslateAppearedAutomatically());
        EXPECT_EQ(host->willEnd, willEnd + 1);
        EXPECT_TRUE(controller->playerViewMinimizedWidthConstraint()->isActive());
        EXPECT_FALSE(controller->playerViewMaximizedWidthConstraint()->isActive());
        EXPECT_EQ(endCards(), before + (withRows ? 1 : 0));
        if (!withRows)
            continue;
        auto row = firstRow(*controller);
        ASSERT_TRUE(row);
        EXPECT_TRUE(row->isCountingDown());
        // Entering the window again reports again; the running countdown goes on.
        controller->videoWillEnd();
        EXPECT_EQ(endCards(), before + 2);
        EXPECT_TRUE(row->isCountingDown());
        loop.runFor(1);
        EXPECT_EQ(controller->minimizedVideoContainer()->alpha(), 1);
    }
}

TEST_F(OnDemandSlateTest, AtTheEndTheSmallVideoOffersCloseWhichLeavesThroughTheHost)
{
    auto controller = loadWithRows(true);
    controller->userDidRequestPause();
    EXPECT_EQ(controller->videoContainerButton()->titleForState(ui::ControlStateNormal), "RESUME");
    EXPECT_FALSE(controller->videoContainerButton()->isHidden());
    controller->videoWillResume();
    EXPECT_TRUE(controller->videoContainerButton()->isHidden());

    controller->startNextVideoCountdown();
    controller->videoEnded();
    EXPECT_EQ(controller->videoContainerButton()->titleForState(ui::ControlStateNormal), "CLOSE");
    EXPECT_FALSE(controller->videoContainerButton()->isHidden());
    EXPECT_TRUE(controller->playerViewMinimizedWidthConstraint()->isActive());
    auto row = firstRow(*controller);
    ASSERT_TRUE(row);
    ASSERT_TRUE(row->isCountingDown());
    controller->onMinimizedVideoContainerTap();
    EXPECT_EQ(host->backs, 1);
    EXPECT_FALSE(row->isCountingDown());
}

TEST_F(OnDemandSlateTest, ResumeOverTheSmallVideoPlaysThePausedStreamAgainAndGrowsTheVideo)
{
    avtest::StreamServer streams;
    auto controller = loadWithRows(true);
    auto& composite = *controller->videoController()->videoView();
    const auto& engine = composite.videoPlayer();
    ASSERT_TRUE(engine);
    engine->loadAsset(streams.url("/streams/QM1001.m3u8?pbs=a"), 2);
    engine->play();
    ASSERT_TRUE(loop.runUntil([&] { return engine->status() == CRVNVideoPlayerViewStatusPlaying; }));
    loop.runFor(2);
    composite.pause();
    ASSERT_EQ(engine->status(), CRVNVideoPlayerViewStatusPaused);
    const double pausedAt = engine->currentTime();
    EXPECT_GT(pausedAt, 1.0);

    // Opened on the viewer's request while paused: the small video offers "RESUME".
    controller->didClickExploreButton();
    controller->userDidRequestPause();
    ASSERT_EQ(controller->videoContainerButton()->titleForState(ui::ControlStateNormal), "RESUME");
    loop.runFor(3);
    EXPECT_EQ(engine->currentTime(), pausedAt) << "a paused stream stands still";

    controller->didClickVideoContainerButton();
    EXPECT_EQ(host->backs, 0);
    EXPECT_EQ(engine->status(), CRVNVideoPlayerViewStatusPlaying);
    EXPECT_TRUE(controller->playerViewMaximizedWidthConstraint()->isActive());
    EXPECT_FALSE(controller->playerViewMinimizedWidthConstraint()->isActive());
    loop.runFor(2);
    EXPECT_GT(engine->currentTime(), pausedAt + 1.5);
    EXPECT_EQ(controller->minimizedVideoContainer()->alpha(), 0);

    // Playing, the same tap leaves through the host.
    controller->didClickExploreButton();
    controller->didClickVideoContainerButton();
    EXPECT_EQ(host->backs, 1);
}

// The slate as it opens near the end of a paused local stream, against reference snapshots: the
// small video with its picture beside the header, the counting first row and the featured row.
TEST_F(OnDemandSlateTest, TheOpenSlateOnAPhoneAndATabletMatchesItsReference)
{
    if (!CRVNEnvironment::sharedEnvironment().featureManagement().isEndslateUnlocked())
        GTEST_SKIP() << "the environment keeps the end slate off";
    avtest::StreamServer streams;
    const auto& catalogue = QMDataMediator::sharedMediator().allContentArray();
    QMDataMediator::sharedMediator().setCurrentSelectedContent(catalogue[0]);
    const struct {
        const char* device;
        fnd::UserInterfaceIdiom idiom;
        gfx::Rect bounds;
    } cases[] = { { "phone", fnd::UserInterfaceIdiom::Phone, { 0, 0, 667, 375 } }, { "tablet", fnd::UserInterfaceIdiom::Pad, { 0, 0, 1024, 768 } } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        fnd::Device::currentDevice().setUserInterfaceIdiom(c.idiom);
        auto window = ui::Window::create(c.bounds);
        window->makeKeyAndVisible();
        std::shared_ptr<CRVNVideoOnDemandPlayerController> controller;
        if (c.idiom == fnd::UserInterfaceIdiom::Pad)
            controller = load<CRVNVideoOnDemandPlayerControllerTablet>("QM3011", "user-initiated", "deeplink", c.bounds.size);
        else
            controller = load("QM3011", "user-initiated", "deeplink", c.bounds.size);
        window->addSubview(content);
        controller->setEndslateCollections({ catalogue[1] }, { catalogue[2] });
        controller->collectionView()->reloadData();
        controller->updateSlateHeaderWithSeries("The Salt Road", "Brine at the Harbour", 1, 2);

        const auto& engine = controller->videoController()->videoView()->videoPlayer();
        engine->loadAsset(streams.url("/streams/QM3011.m3u8?pbs=slate"), 2);
        engine->play();
        ASSERT_TRUE(loop.runUntil([&] { return engine->status() == CRVNVideoPlayerViewStatusPlaying; }));
        bool sought = false;
        engine->seekToTime(86, [&](bool, const std::shared_ptr<CRVNVideoPlayerView>&) { sought = true; });
        ASSERT_TRUE(loop.runUntil([&] { return sought; }));
        engine->pause();
        loop.runUntilIdle();
        ASSERT_DOUBLE_EQ(engine->currentTime(), 86);

        controller->videoWillEnd();
        loop.runFor(1); // the 0.4 s shrink
        auto row = firstRow(*controller);
        ASSERT_TRUE(row);
        EXPECT_TRUE(row->isCountingDown());
        EXPECT_EQ(controller->slateHeader()->statusLabel()->text(), "JUST WATCHED");
        window->layoutIfNeeded();
        const auto image = ui::ViewRenderer::imageOfView(*window, 1);
        ASSERT_TRUE(image);
        qmtest::expectMatchesReferenceSnapshot(*image, std::string("tests/player_screens/snapshots/endslate-open-") + c.device + ".png");
        controller->cancelNextVideoCountdown();
        content->removeFromSuperview();
        content.reset();
    }
}

TEST_F(OnDemandSlateTest, ExploreOpensTheSlateWithoutACountdownAndATapGrowsTheVideoBack)
{
    auto controller = loadWithRows(true);
    const int before = endCards();
    controller->didClickExploreButton();
    EXPECT_TRUE(controller->playerViewMinimizedWidthConstraint()->isActive());
    EXPECT_EQ(controller->slateHeader()->statusLabel()->text(), "WATCHING NOW");
    EXPECT_FALSE(controller->endslateAppearedAutomatically());
    EXPECT_EQ(endCards(), before);
    controller->onMinimizedVideoContainerTap();
    EXPECT_TRUE(controller->playerViewMaximizedWidthConstraint()->isActive());
    EXPECT_EQ(host->backs, 0);
    loop.runFor(1);
    EXPECT_EQ(controller->minimizedVideoContainer()->alpha(), 0);
}
