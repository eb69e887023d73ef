/*
 * Drives the on-demand player screen through its life with a recording host in place of the real
 * screen: start report, layout, sharing, rotation, reloads after errors, the end slate and the
 * move to the next video. Four fixtures build on each other: the watch service support gives the
 * event loop, the HTTP server and the queued telemetry, the next adds a catalogue and a way to
 * load a controller, and the last two add slate rows and a larger catalogue with analytics
 * helpers. A typical test loads a controller, calls the same entry points that playback or a tap
 * would, runs the loop so that replies and animations finish, and compares state and reported
 * events. Catalogue, selection, device form and resume records live in shared objects, so what a
 * test changes there must be put back.
 */
#include "player_screens/CRVNVideoOnDemandPlayerControllerVariants.h"

#include "content/CRVNVideoOnDemandResumeData.h"
#include "content/CRVNVideoOnDemandResumeDataManager.h"
#include "content/QMDataMediator.h"
#include "content/QMEpisode.h"
#include "content/QMMovie.h"
#include "content/QMPromo.h"
#include "content/QMShow.h"
#include "home/CRVNCustomActivityViewController.h"
#include "home/CRVNMenuControllerTablet.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "playback/CRVNVideoPlayerAssetItem.h"
#include "playback/CRVNVideoPlayerControls.h"
#include "playback/CRVNVideoPlayerControlsVideoOnDemand.h"
#include "playback/CRVNVideoPlayerMessageOverlay.h"
#include "playback/CRVNVideoPlayerView.h"
#include "platform/av/StreamServer.h"
#include "support/SnapshotTesting.h"
#include "player_screens/CRVNRotationHandler.h"
#include "player_screens/CRVNVideoOnDemandSlateHeader.h"
#include "config/CRVNEnvironment.h"
#include "signin/CRVNAuth.h"
#include "tests/content/WatchServiceTestSupport.h"
#include "tests/playback/ScriptedAds.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/CRVNVideoTrackData.h"
#include "platform/sdk/ProductAnalyticsClient.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/sdk/WebAnalyticsClient.h"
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
    video->setPartner_api_id("QZVT1001");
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
    // The order counts: later tests fetch the show, the episode and the movie from the mediator as
    // items 0, 1 and 2.
    QMDataMediator::sharedMediator().setAllContentArray({ show, episode, movie });
}

// What the controller asks of its screen, recorded.
class RecordingHost : public CRVNPlayerControllerDelegate, public CRVNVideoOnDemandPlayerControllerDelegate {
public:
    void displayProviders(const std::vector<json>&) override {}
    void navigateToURL(const std::string&) override {}
    void didBackButtonClicked() override { ++backs; }
    // The success block is dropped, so loading a controller stops at this check and playback does
    // not go on by itself. Tests that need the next step call it directly, as with
    // authAndPlayVideo or videoIsReady.
    void checkAllowedConnectionAvailableWithSuccess(std::function<void()>) override { ++connectionChecks; }
    void setAsCurrentViewController() override {}
    // Claims each operation of the on-demand delegate. Declaring this overload hides the one
    // inherited from the other base, which the using declaration below brings back.
    bool answers(CRVNVideoOnDemandPlayerControllerDelegate::Operation) const override { return true; }
    using CRVNPlayerControllerDelegate::answers;
    void presentViewControllerAsModal(const std::shared_ptr<ui::ViewController>& controller, bool asModal) override
    {
        presented.push_back(controller);
        modal.push_back(asModal);
    }
    void videoWillStartPlaying(const std::optional<std::string>& showTitle) override { started.push_back(showTitle); }
    void videoWillEndPlaying() override { ++willEnd; }
    void didSelectContent(const std::shared_ptr<QMContent>& content) override { selected.push_back(content); }

    int connectionChecks = 0;
    int backs = 0;
    int willEnd = 0;
    std::vector<std::shared_ptr<ui::ViewController>> presented;
    std::vector<bool> modal;
    std::vector<std::optional<std::string>> started;
    std::vector<std::shared_ptr<QMContent>> selected;
};

// The host is created afresh with each test's fixture, so its counters start at zero, while the
// mediator, the device and the resume manager are shared by the whole process and are set and
// cleared here.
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
        // Dismissing one alert can bring up the next in the queue, and the one-second run gives it
        // time to appear. The limit of ten keeps an alert that keeps coming back from hanging the
        // whole run.
        for (int i = 0; i < 10 && ui::AlertView::visibleAlertView(); ++i) {
            ui::AlertView::visibleAlertView()->dismissWithClickedButtonIndex(0, false);
            loop.runFor(1.0);
        }
        // Two tests save a position for this id. Left behind, it would change the start position
        // of later tests, one of which expects 0.
        CRVNVideoOnDemandResumeDataManager::sharedManager().removeVideoResumeforVideoId("QZVT1001");
        QMDataMediator::sharedMediator().setAllContentArray({});
        QMDataMediator::sharedMediator().setCurrentSelectedContent(nullptr);
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
    }

    // A loaded controller of the device's form in a content view of `size`.
    template<typename Controller = CRVNVideoOnDemandPlayerControllerPhone>
    std::shared_ptr<Controller> load(const std::string& videoId, std::optional<std::string> amplitude = "user-initiated",
        std::optional<std::string> telemetry = "deeplink", gfx::Size size = { 667, 375 })
    {
        // Each call replaces the content view, so after a second load the member belongs to the
        // newest controller and the earlier one can no longer be laid out through it.
        content = std::make_shared<ui::View>(gfx::Rect { 0, 0, size.width, size.height });
        auto controller = std::make_shared<Controller>(videoId, 0);
        controller->setContentView(content);
        controller->setDelegate(std::static_pointer_cast<CRVNPlayerControllerDelegate>(host));
        controller->setVideoOnDemandDelegate(std::static_pointer_cast<CRVNVideoOnDemandPlayerControllerDelegate>(host));
        controller->setAmplitudeStartType(amplitude);
        controller->setTelemetryStartType(telemetry);
        // Comes last because the first session is made and its start report queued in here: both
        // need the start types, and the views need the content view. Setting any of these
        // afterwards would miss the first session.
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

// A known id must give a track record and exactly one start event; an unknown or empty id gives
// neither. A movie has no show around it, so its own name and id stand in for the show's, and its
// season and episode are both reported as "1".
TEST_F(OnDemandControllerTest, TheStartReportDescribesTheCatalogueItem)
{
    struct Case {
        const char* videoId;
        std::vector<std::string> record; // title, show title, show id, season, episode, access, genre; empty: no record
    };
    const std::vector<Case> cases {
        { "QZVT1001", { "The Keeper's Ledger", "Lantern Bay", "QMS100", "1", "1", "0", "drama" } },
        { "QMM200", { "Harbour Lights", "Harbour Lights", "QMM200", "1", "1", "1", "movies" } },
        { "QZVT9999", {} },
        { "", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.videoId);
        // Events of earlier cases stay in the queue, so each case compares the count with the one
        // it started from.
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
        // The two start types differ on purpose in this fixture's defaults: the track record
        // carries the product-analytics one, "user-initiated", and the telemetry event carries
        // "deeplink". Mixing them up would fail here.
        EXPECT_EQ(event.value("initiation_type", ""), "deeplink");
        EXPECT_EQ(event.value("video_position", -1), 0);
    }
}

TEST_F(OnDemandControllerTest, StartTypesReachOnlyTheFirstSessionAndAResumeRecordGivesThePosition)
{
    // Saved before loading, so that the start event finds it: 125 seconds into a video of 600 must
    // come out as position 125 rather than 0.
    CRVNVideoOnDemandResumeDataManager::sharedManager().updateVideoOnDemandResumeData(
        std::make_shared<CRVNVideoOnDemandResumeData>("QZVT1001", 125, 600));
    // Without a product-analytics start type the telemetry one is kept back too.
    auto plain = load("QZVT1001", std::nullopt, "deeplink");
    EXPECT_EQ(plain->telemetryStartType(), "deeplink");
    auto event = videoEvents().back();
    EXPECT_FALSE(event.contains("initiation_type")) << event;
    EXPECT_EQ(event.value("video_position", -1), 125);

    auto typed = load("QZVT1001", "deeplink", "deeplink");
    // Once both types have gone to the session, the controller's own copies are empty, so a later
    // session of the same controller cannot report itself with the first one's start. In the case
    // above, where nothing was handed over, the telemetry type was still there.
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
        // Loads the common base class for both devices, so the sizes must follow from the device's
        // idiom and not from the phone or tablet subclass.
        auto controller = load<CRVNVideoOnDemandPlayerController>("QZVT1001", "user-initiated", "deeplink", c.screen);
        content->layoutIfNeeded();
        EXPECT_EQ(content->backgroundColor(), gfx::Color::rgb255(42, 42, 42));
        const auto container = controller->minimizedVideoContainer()->frame();
        EXPECT_EQ(container.origin, (gfx::Point { 0, 0 }));
        EXPECT_DOUBLE_EQ(container.size.height, c.height);
        // 16/9 of the height (the layout rounds frames to whole points).
        EXPECT_NEAR(container.size.width, c.width, 0.5);
        // The rows take the full width and what the container leaves of the height: 768 - 170 =
        // 598 points on the tablet and 375 - 95 = 280 on the phone. The expected widths in the
        // table are 170 x 16 / 9 = 302.2 and 95 x 16 / 9 = 168.9.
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
        // The maximised pair is the one in force after loading. Opening the slate swaps the two
        // pairs, and the slate tests tell the small video from the full one by which pair is
        // active.
        EXPECT_TRUE(controller->playerViewMaximizedHeightConstraint()->owner());
    }
}

// The text comes from two places: the selected content decides its form and gives the first name,
// and the session's video adds its own name when a show is selected. A movie is named once, from
// the selection.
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
    const std::string url = "https://quillmere.example/video/QZVT1001";
    // A selection that is neither show nor movie still opens the sheet, with an empty text beside
    // the link. Without a link or without a selection no sheet may appear, which the empty item
    // list stands for.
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
        auto controller = load("QZVT1001");
        // Selection and video are set after loading, so what the sheet shows is read at the moment
        // of the tap and not remembered from the load.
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
    load("QZVT1001"); // the shared services it starts keep their observers
    // Counted after the first controller, which nobody keeps, has gone. What remains are the
    // observers of shared services, and the count must return to this number once the second
    // controller is released.
    const auto observers = center.observerCount();
    auto controller = load("QZVT1001");
    // Lets the replies under way arrive first, so that a late one cannot change the state between
    // the notifications posted by hand.
    loop.runUntilIdle();
    center.postNotificationName(kAuthIsAuthenticatedNotification);
    EXPECT_TRUE(controller->isUserAuthenticated());
    center.postNotificationName(kAuthLoggedOut);
    EXPECT_FALSE(controller->isUserAuthenticated());
    // Signed in again before the failure is posted: the state is already false after the logout,
    // so without this step the last check would pass even if the failure were ignored.
    center.postNotificationName(kAuthIsAuthenticatedNotification);
    center.postNotificationName(kAuthAuthenticationFailed);
    EXPECT_FALSE(controller->isUserAuthenticated());
    // A released controller stops observing.
    controller.reset();
    EXPECT_EQ(center.observerCount(), observers);
}

// A phone that has been held in landscape returns to that side when the video is ready, and one
// that has not turns to the left side. The remembered side has to come from the rotation callback,
// since the device is back in portrait by the time the video is ready.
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
        auto controller = load("QZVT1001");
        EXPECT_EQ(host->connectionChecks > 0, true);
        // The value is a set of orientation bits. 26 is 16 + 8 + 2 and 24 is 16 + 8, so becoming
        // ready takes away the bit worth 2 and leaves the other two.
        EXPECT_EQ(CRVNRotationHandler::sharedHandler().allowedInterfaceOrientation(), 26u);
        if (c.lastSide != ui::DeviceOrientation::Unknown) {
            // The callback carries no side itself, so the device must already be turned when it is
            // called. Turning back to portrait afterwards makes sure that the final orientation
            // was set by the ready step and is not left over from here.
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
    // Device orientation and rotation handler are shared and TearDown does not touch them, so the
    // test puts them back itself.
    application.setDeviceOrientation(ui::DeviceOrientation::Portrait);
    CRVNRotationHandler::sharedHandler().allowOnlyPortraitOrientation();
}

// The same call opens the panel the first time and closes it the second. Each call is followed by
// a second of loop time, so that the slide has ended before frames and state are read.
TEST_F(OnDemandControllerTest, OnTabletsThePreferencesToggleTheSidePanel)
{
    fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Pad);
    auto controller = load<CRVNVideoOnDemandPlayerControllerTablet>("QZVT1001", "user-initiated", "deeplink", { 1024, 768 });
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
        { "videoId", "QZVT1001" }, { "videoShowTitle", "Lantern Bay" }, { "videoShowEpisodeName", "The Keeper's Ledger" },
        { "videoShowEpisode", 5 }, { "videoShowSeason", 2 }, { "videoDuration", "1320.4" }, { "freewheelId", "fw-1" },
    };
    // Starts as a copy of the episode, season and number included, so the genre alone must turn
    // the title into the bare name with "MOVIE" under it.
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
        auto controller = load("QZVT1001");
        // The information is handed over directly, without a request, so the test covers what is
        // made of a reply and not how it is fetched.
        controller->didReceiveVideoInfo(c.info);
        const auto& header = *controller->slateHeader();
        EXPECT_EQ(header.mainTitleLabel()->attributedText().string(), c.mainTitle);
        EXPECT_EQ(header.secondaryTitleLabel()->text(), c.secondaryTitle);
        EXPECT_EQ(header.statusLabel()->text(), "WATCHING NOW");
        const auto& asset = controller->currentPlayerAsset();
        ASSERT_TRUE(asset);
        EXPECT_EQ(asset->urn(), "v-chip");
        // The controls must hold the very same asset object as the controller; the comparison is
        // between pointers, so an equal copy would not do.
        EXPECT_EQ(controller->videoController()->videoView()->playerControls()->assetItem(), asset);
    }
}

TEST_F(OnDemandControllerTest, AFailedOrEmptyVideoInformationShowsTheCannotGetMessage)
{
    const auto cannotGet = CRVNErrorHandling::shared().getErrorMessageForError(CRVNErrorMessageTypeCannotGet).value_or("");
    // A missing message would become an empty string here and could match an empty label below, so
    // the test would pass without any message being shown.
    ASSERT_FALSE(cannotGet.empty());
    // The order is fixed: the first pass relies on the server's own answer as the failed request,
    // and the fallback set in the second pass stays installed for the rest of the test.
    for (const bool empty : { false, true }) {
        SCOPED_TRACE(empty ? "empty reply" : "request failed");
        if (empty)
            server.setFallback([](const qmtest::TestHttpRequest&) { return qmtest::TestHttpReply::json(json::object()); });
        auto controller = load("QZVT1001");
        // Called by hand because the recording host does not let the connection check succeed.
        // This is the step that asks for the video information.
        controller->authAndPlayVideo();
        loop.runUntilIdle();
        const auto& session = *controller->videoController();
        EXPECT_TRUE(session.errorIsBeingDisplayed());
        EXPECT_EQ(session.videoView()->messageOverlay()->desc()->text(), cannotGet);
        EXPECT_FALSE(controller->currentPlayerAsset());
    }
}

// A playback error replaces the whole session: new session controller, new player view in the same
// content view, new information request. Ten such replacements are allowed; the eleventh error
// keeps the last session and shows the playback-stopped message instead.
TEST_F(OnDemandControllerTest, ReloadsReplaceTheSessionTenTimesCountingEachInTheBingeThenPlaybackStops)
{
    auto controller = load("QZVT1001");
    // Loading alone sends no such request, as the host holds the connection check back, so after
    // the n-th reload the count is exactly n.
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
        // Gives each failed session a position of its own, 41 to 50, which would show up in the
        // next session's resume time if it were carried over.
        failed->setCurrentTime(40 + attempt);
        controller->reloadVideoErrorDidOccurWithError(failure);
        loop.runUntilIdle();
        const auto& session = controller->videoController();
        EXPECT_EQ(std::find(sessions.begin(), sessions.end(), session), sessions.end()) << "a new session controller";
        sessions.push_back(session);
        EXPECT_EQ(session->resumeTime(), 0) << "no resume position: the saved resume point holds";
        // Counting starts at 1 with the first session, so the first reload gives 2 and the tenth
        // 11, on the session and on the controller alike.
        EXPECT_EQ(session->videoBingeCount(), 1 + attempt);
        EXPECT_EQ(controller->videoBingeCount(), 1 + attempt);
        // The start type must survive each replacement, although the controller's own copy is
        // emptied when the first session starts.
        EXPECT_EQ(session->amplitudeStartType(), "user-initiated");
        EXPECT_EQ(videoInfoRequests(), static_cast<size_t>(attempt));
        EXPECT_EQ(session->videoView()->superview(), content);
    }
    auto last = controller->videoController();
    // The eleventh error. No session and no request may be added to the ten, and the different
    // fallback text "?" makes a missing message fail instead of matching an empty label.
    controller->reloadVideoErrorDidOccurWithError(failure);
    loop.runUntilIdle();
    EXPECT_EQ(controller->videoController(), last);
    EXPECT_EQ(videoInfoRequests(), 10u);
    EXPECT_EQ(last->videoView()->messageOverlay()->desc()->text(),
        CRVNErrorHandling::shared().getErrorMessageForError(CRVNErrorMessageTypePlaybackStopped).value_or("?"));
}

TEST_F(OnDemandControllerTest, AReloadStartsAtTheSavedResumePointNotWhereTheFailedSessionStood)
{
    auto controller = load("QZVT1001");
    // Saved after loading, so the first session started without it and it is there for the reload
    // to find. The point saved, 300, and the position reached, 340, differ so that the two cannot
    // be confused.
    CRVNVideoOnDemandResumeDataManager::sharedManager().updateVideoOnDemandResumeData(
        std::make_shared<CRVNVideoOnDemandResumeData>("QZVT1001", 300, 600));
    controller->videoController()->setCurrentTime(340);
    controller->reloadVideoErrorDidOccurWithError(fnd::Error("AVFoundationErrorDomain", -11819));
    loop.runUntilIdle();
    // Given no position, the session takes the saved point when its video starts.
    EXPECT_EQ(controller->videoController()->resumeTime(), 0);
}

TEST(OnDemandCountdown, SecondsAreTheRemainderBetweenFiveAndThirty)
{
    // Fractions are cut off, not rounded: 29.6 gives 29 and 12.9 gives 12. Then the limits apply:
    // 3 and -2 rise to 5, and 120 falls to 30. A value that is not a number fails every ordered
    // comparison and so could slip past a plain clamp; it must give the lower limit.
    const struct {
        float remaining;
        long seconds;
    } cases[] = { { 29.6f, 29 }, { 3, 5 }, { std::numeric_limits<float>::quiet_NaN(), 5 }, { 120, 30 }, { -2, 5 }, { 12.9f, 12 } };
    for (const auto& c : cases)
        EXPECT_EQ(CRVNVideoOnDemandPlayerController::countdownSecondsForRemainingTime(c.remaining), c.seconds) << c.remaining;
}

// The rows depend on which of the two collections has items: one with none gets no row, and the
// remaining row moves up. The card is reported and the countdown started on the first row,
// whichever it is, and with no rows neither happens.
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
    // Asks the data source for every row in order, so the titles are checked apart from what
    // happens to fit on the screen. A cell of another type shows as "?" instead of being left out.
    const auto rowTitles = [](CRVNVideoOnDemandPlayerController& controller) {
        std::vector<std::string> titles;
        auto& rows = *controller.collectionView();
        for (int item = 0; item < controller.collectionViewNumberOfItemsInSection(rows, 0); ++item) {
            auto row = std::dynamic_pointer_cast<QMVideoOnDemandEndslateCell>(controller.collectionViewCellForItemAtIndexPath(rows, { 0, item }));
            titles.push_back(row ? row->titleLabel()->text() : "?");
        }
        return titles;
    };
    // A selected show lends its name to the first title. A selected movie does not: the title then
    // reads "MORE OF MOVIES" rather than naming the film.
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
        // Set before loading, since the first row's title follows the shared selection.
        QMDataMediator::sharedMediator().setCurrentSelectedContent(c.selected);
        auto controller = load("QZVT1001");
        controller->setEndslateCollections(c.extra ? std::vector { episode } : std::vector<std::shared_ptr<QMContent>> {},
            c.featured ? std::vector { movie } : std::vector<std::shared_ptr<QMContent>> {});
        controller->collectionView()->reloadData();
        content->layoutIfNeeded();
        EXPECT_EQ(rowTitles(*controller), c.titles);
        EXPECT_EQ(controller->collectionViewSizeForItemAtIndexPath(*controller->collectionView(), { 0, 0 }), (gfx::Size { 667, 176 }));

        const int before = endCards();
        controller->startNextVideoCountdown();
        EXPECT_EQ(endCards(), before + (c.titles.empty() ? 0 : 1));
        // Takes the cell from the collection view, because the countdown runs in the laid-out cell
        // and not in one newly made by the data source. The pointer keeps the cell alive past the
        // replacement below, when the rows themselves are gone.
        auto first = std::dynamic_pointer_cast<QMVideoOnDemandEndslateCell>(controller->collectionView()->cellForItemAtIndexPath({ 0, 0 }));
        if (c.titles.empty()) {
            EXPECT_FALSE(first);
            continue;
        }
        ASSERT_TRUE(first);
        EXPECT_TRUE(first->isCountingDown());
        // Replacing the session has to stop the countdown as well. One left running would go on to
        // choose a next video for a session that no longer exists.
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
    // Without rows the two collections stay unset: the slate can still open, but it has no first
    // row to count down on. The selection is the show and is set before the load.
    std::shared_ptr<CRVNVideoOnDemandPlayerControllerPhone> loadWithRows(bool withRows)
    {
        const auto& catalogue = QMDataMediator::sharedMediator().allContentArray();
        QMDataMediator::sharedMediator().setCurrentSelectedContent(catalogue[0]);
        auto controller = load("QZVT1001");
        if (withRows)
            controller->setEndslateCollections({ catalogue[1] }, { catalogue[2] });
        controller->collectionView()->reloadData();
        content->layoutIfNeeded();
        return controller;
    }
    // Counts over the whole test, so callers take the number before an action and compare the
    // difference.
    int endCards() const
    {
        int count = 0;
        for (const auto& event : videoEvents())
            count += event.value("event_type", "") == "end_card_displayed";
        return count;
    }
    static std::shared_ptr<QMVideoOnDemandEndslateCell> firstRow(CRVNVideoOnDemandPlayerController& controller)
    {
        // Null when the first item is not laid out, so callers must have laid out the content view
        // and check the result before using it.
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
        // Both counts are taken anew in each pass, because the event queue and the host live for
        // the whole test while the controller is replaced.
        const int before = endCards(), willEnd = host->willEnd;
        // Shrinking the video and telling the host do not depend on the rows; the card report and
        // the countdown do. Without rows the slate therefore opens with nothing reported.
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
        // A second is enough for the shrink to finish, after which the container over the small
        // video is fully visible.
        loop.runFor(1);
        EXPECT_EQ(controller->minimizedVideoContainer()->alpha(), 1);
    }
}

TEST_F(OnDemandSlateTest, AtTheEndTheSmallVideoOffersCloseWhichLeavesThroughTheHost)
{
    auto controller = loadWithRows(true);
    // The one button on the small video changes its role with playback: "RESUME" while paused,
    // hidden while playing, "CLOSE" once the video has ended.
    controller->userDidRequestPause();
    EXPECT_EQ(controller->videoContainerButton()->titleForState(ui::ControlStateNormal), "RESUME");
    EXPECT_FALSE(controller->videoContainerButton()->isHidden());
    controller->videoWillResume();
    EXPECT_TRUE(controller->videoContainerButton()->isHidden());

    controller->startNextVideoCountdown();
    // The near-end step is left out here, so reaching the end must shrink the video by itself.
    controller->videoEnded();
    EXPECT_EQ(controller->videoContainerButton()->titleForState(ui::ControlStateNormal), "CLOSE");
    EXPECT_FALSE(controller->videoContainerButton()->isHidden());
    EXPECT_TRUE(controller->playerViewMinimizedWidthConstraint()->isActive());
    auto row = firstRow(*controller);
    ASSERT_TRUE(row);
    ASSERT_TRUE(row->isCountingDown());
    // After the end there is nothing to grow back to, so the tap leaves through the host. The
    // countdown must stop with it, or it would start another video after the viewer has left.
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
    auto controls = std::dynamic_pointer_cast<CRVNVideoPlayerControlsVideoOnDemand>(composite.playerControls());
    ASSERT_TRUE(controls);
    engine->loadAsset(streams.url("/streams/QZVT1001.m3u8?pbs=a"), 2);
    engine->play();
    ASSERT_TRUE(loop.runUntil([&] { return engine->status() == CRVNVideoPlayerViewStatusPlaying; }));
    // Two seconds of real playback put the position past 1, so that a resume from the paused point
    // can be told from a restart at the beginning.
    loop.runFor(2);
    // The viewer pauses with the controls' play/pause button.
    controls->pausePlayButtonTapHandler();
    ASSERT_EQ(engine->status(), CRVNVideoPlayerViewStatusPaused);
    ASSERT_TRUE(composite.didUserPause());
    ASSERT_EQ(controls->pausePlayButton()->imageForState(ui::ControlStateNormal), controls->playImage());
    const double pausedAt = engine->currentTime();
    EXPECT_GT(pausedAt, 1.0);

    // Opened on the viewer's request while paused: the small video offers "RESUME".
    controller->didClickExploreButton();
    controller->userDidRequestPause();
    ASSERT_EQ(controller->videoContainerButton()->titleForState(ui::ControlStateNormal), "RESUME");
    loop.runFor(3);
    EXPECT_EQ(engine->currentTime(), pausedAt) << "a paused stream stands still";

    // One press has to do two things, start the stream and grow the video back. The host must not
    // hear of it, since the same button leaves the screen in its other role.
    controller->didClickVideoContainerButton();
    EXPECT_EQ(host->backs, 0);
    EXPECT_EQ(engine->status(), CRVNVideoPlayerViewStatusPlaying);
    EXPECT_TRUE(controller->playerViewMaximizedWidthConstraint()->isActive());
    EXPECT_FALSE(controller->playerViewMinimizedWidthConstraint()->isActive());
    // The controls play with the stream: the button offers pause, the viewer's pause is over (a
    // share no longer finds the video paused by the viewer) and the auto-hide timer runs again.
    EXPECT_EQ(controls->pausePlayButton()->imageForState(ui::ControlStateNormal), controls->pauseImage());
    EXPECT_FALSE(controls->videoIsPaused());
    EXPECT_FALSE(composite.didUserPause());
    ASSERT_TRUE(controls->timer());
    EXPECT_TRUE(controls->timer()->isValid());
    loop.runFor(2);
    // Two seconds after the resume the stream should have advanced by about as much; 1.5 leaves
    // room for it to get going again.
    EXPECT_GT(engine->currentTime(), pausedAt + 1.5);
    EXPECT_EQ(controller->minimizedVideoContainer()->alpha(), 0);

    // The first tap on play/pause after the resume pauses; the next plays again.
    controls->pausePlayButtonTapHandler();
    // If the resume had left the controls believing in a pause, this first tap would ask to play a
    // stream that is already playing, and the engine would not be paused here.
    EXPECT_EQ(engine->status(), CRVNVideoPlayerViewStatusPaused);
    controls->pausePlayButtonTapHandler();
    EXPECT_EQ(engine->status(), CRVNVideoPlayerViewStatusPlaying);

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
        // The content view is put into a real window, since the picture is taken of the window as
        // a whole.
        auto window = ui::Window::create(c.bounds);
        window->makeKeyAndVisible();
        std::shared_ptr<CRVNVideoOnDemandPlayerController> controller;
        if (c.idiom == fnd::UserInterfaceIdiom::Pad)
            controller = load<CRVNVideoOnDemandPlayerControllerTablet>("QZVT3011", "user-initiated", "deeplink", c.bounds.size);
        else
            controller = load("QZVT3011", "user-initiated", "deeplink", c.bounds.size);
        window->addSubview(content);
        controller->setEndslateCollections({ catalogue[1] }, { catalogue[2] });
        controller->collectionView()->reloadData();
        // Set by hand because no video information reaches this controller; the header would
        // otherwise have no titles of this video to draw.
        controller->updateSlateHeaderWithSeries("The Salt Road", "Brine at the Harbour", 1, 2);

        const auto& engine = controller->videoController()->videoView()->videoPlayer();
        engine->loadAsset(streams.url("/streams/QZVT3011.m3u8?pbs=slate"), 2);
        engine->play();
        ASSERT_TRUE(loop.runUntil([&] { return engine->status() == CRVNVideoPlayerViewStatusPlaying; }));
        // The seek finishes later, through its callback, so the test waits for the flag before it
        // pauses. The exact position check then makes sure that the picture is the frame at 86
        // seconds, the same in every run.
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
        // Opening near the end changes the status from "WATCHING NOW" to "JUST WATCHED". Opening
        // on the viewer's request, as in the explore test, keeps the former.
        EXPECT_EQ(controller->slateHeader()->statusLabel()->text(), "JUST WATCHED");
        window->layoutIfNeeded();
        const auto image = ui::ViewRenderer::imageOfView(*window, 1);
        ASSERT_TRUE(image);
        qmtest::expectMatchesReferenceSnapshot(*image, std::string("tests/player_screens/snapshots/endslate-open-") + c.device + ".png");
        // Stops the countdown and takes the view out of the window before the next device's turn.
        // The loop runs again in that pass, and a countdown still alive could then choose a video
        // for the old controller.
        controller->cancelNextVideoCountdown();
        content->removeFromSuperview();
        content.reset();
    }
}

TEST_F(OnDemandSlateTest, ExploreOpensTheSlateWithoutACountdownAndATapGrowsTheVideoBack)
{
    auto controller = loadWithRows(true);
    const int before = endCards();
    // Opening by choice uses the same shrunk layout as the near end but is not an automatic
    // appearance: no card is reported and the flag stays false, and that flag later decides how a
    // tap on a row is described.
    controller->didClickExploreButton();
    EXPECT_TRUE(controller->playerViewMinimizedWidthConstraint()->isActive());
    EXPECT_EQ(controller->slateHeader()->statusLabel()->text(), "WATCHING NOW");
    EXPECT_FALSE(controller->endslateAppearedAutomatically());
    EXPECT_EQ(endCards(), before);
    // While the video still has something left to play, a tap on the small picture grows it back.
    // After the end the same tap closes the screen.
    controller->onMinimizedVideoContainerTap();
    EXPECT_TRUE(controller->playerViewMaximizedWidthConstraint()->isActive());
    EXPECT_EQ(host->backs, 0);
    loop.runFor(1);
    EXPECT_EQ(controller->minimizedVideoContainer()->alpha(), 0);
}

// The next video: a catalogue of one show's episodes, a movie and a video the catalogue does not
// list; the loaded controller plays `left` with its rows ready.
class OnDemandNextVideoTest : public OnDemandSlateTest {
protected:
    void SetUp() override
    {
        OnDemandSlateTest::SetUp();
        // Empties the recorder of what the base set-up may have caused, as the helpers below
        // search through all recorded calls.
        sdk::SdkCallRecorder::shared().clear();
        show = std::make_shared<QMShow>();
        show->setName("Lantern Bay");
        show->set_id("show-100");
        show->setPartner_api_id("QMS100");
        std::vector<std::shared_ptr<QMContent>> catalogue { show };
        // The seasons and numbers are picked for the ids and reports: 12 covers a number of two
        // digits, and 5 and 6 of season 3 are neighbours for the step to the next episode.
        for (auto [season, number] : { std::pair { 1, 2 }, { 2, 12 }, { 3, 5 }, { 3, 6 } }) {
            auto video = std::make_shared<QMVideo>();
            video->setPartner_api_id(episodeId(season, number));
            video->setName("Episode " + std::to_string(number));
            video->setSeason_num(season);
            video->setNum(number);
            video->setAccessLevel("0");
            auto episode = std::make_shared<QMEpisode>();
            episode->setVideo(video);
            episode->setShow(show);
            catalogue.push_back(episode);
        }
        movie = std::make_shared<QMMovie>();
        movie->setName("Harbour Lights");
        movie->setPartner_api_id("QMM200");
        catalogue.push_back(movie);
        // Replaces the small catalogue loaded by the base set-up. The base TearDown clears both
        // catalogue and selection, so no TearDown is needed here.
        QMDataMediator::sharedMediator().setAllContentArray(catalogue);
        QMDataMediator::sharedMediator().setCurrentSelectedContent(show);
        bus = fnd::NotificationCenter::defaultCenter().addObserverForName(kCUSTOM_EVENT_NOTIFICATION,
            [this](const fnd::Notification& n) { customEvents.push_back(n.userInfo); });
    }

    // Season, a zero, then the number in two digits: season 3 episode 5 gives "QM3005", season 2
    // episode 12 gives "QM2012". These ids differ from the episode numbers in the reports, "305"
    // and "212".
    static std::string episodeId(int season, int number) { return "QM" + std::to_string(season) + "0" + (number < 10 ? "0" : "") + std::to_string(number); }
    // Has no season, number or show of its own. Given the id of a catalogue episode it is still
    // reported as that episode, so its details come from a look-up by id; with an id that the
    // catalogue lacks they are left out.
    static std::shared_ptr<QMVideo> plainVideo(const std::string& id, const std::string& name = "A clip")
    {
        auto video = std::make_shared<QMVideo>();
        video->setPartner_api_id(id);
        video->setName(name);
        return video;
    }
    std::shared_ptr<QMContent> storeItem(const std::string& id) const { return QMDataMediator::sharedMediator().searchContentWithId(id); }

    // A controller playing `left` (the catalogue's video for that id, else a plain video) with a
    // "MORE OF" row of `next` and a featured row holding the movie.
    std::shared_ptr<CRVNVideoOnDemandPlayerControllerPhone> play(const std::string& left, std::vector<std::shared_ptr<QMContent>> next)
    {
        auto controller = load(left);
        std::shared_ptr<QMVideo> video;
        if (auto episode = std::dynamic_pointer_cast<QMEpisode>(storeItem(left)))
            video = episode->video();
        else if (auto item = std::dynamic_pointer_cast<QMVideo>(storeItem(left)))
            video = item;
        // No video information is served in these tests, so the session gets its video by hand. An
        // episode's video is taken out of its wrapper above, while a movie is a video itself and
        // is used directly.
        controller->videoController()->setVideo(video ? video : plainVideo(left));
        controller->setEndslateCollections(std::move(next), { movie });
        // The sign-in state arrives and redraws the rows before the slate opens.
        loop.runFor(1);
        controller->collectionView()->reloadData();
        content->layoutIfNeeded();
        return controller;
    }
    // Follows the order the rows use: first how the choice was made, then the item. The second
    // call acts at once and reports with the manner given by the first, so swapping them would
    // report the wrong one.
    static void choose(CRVNVideoOnDemandPlayerController& controller, const std::shared_ptr<QMContent>& item, QMEndslateChoice how)
    {
        controller.willRequestHandleContent(how);
        controller.didRequestHandleContent(item);
    }
    // The product-analytics properties of each end-slate video start.
    static std::vector<json> slateStarts()
    {
        std::vector<json> result;
        for (const auto& call : sdk::SdkCallRecorder::shared().callsTo(sdk::ProductAnalyticsClient::kService))
            if (call.arguments.value("eventType", "") == "Video viewing - End Slate Video Start")
                result.push_back(call.arguments.at("properties"));
        return result;
    }
    std::vector<json> eventsNamed(const char* wrapper, const char* type) const
    {
        std::vector<json> result;
        for (const auto& [key, event] : events())
            if (key == wrapper && event.value("event_type", "") == type)
                result.push_back(event);
        return result;
    }
    // Returns the first report with that event, so the recorder must be cleared before the action
    // under test, or an earlier case would answer. A null value means that there was none.
    static json webReport(const char* event)
    {
        for (const auto& call : sdk::SdkCallRecorder::shared().callsTo(sdk::WebAnalyticsClient::kService))
            if (call.arguments.contains("contextData") && call.arguments["contextData"].value("event", "") == event)
                return call.arguments["contextData"];
        return nullptr;
    }

    std::shared_ptr<QMShow> show;
    std::shared_ptr<QMMovie> movie;
    std::vector<json> customEvents;
    fnd::NotificationToken bus;
};

TEST_F(OnDemandNextVideoTest, ATapOrTheCountdownReportsHowTheNextVideoWasChosenAndPlaysIt)
{
    if (!CRVNEnvironment::sharedEnvironment().featureManagement().isEndslateUnlocked())
        GTEST_SKIP() << "the environment keeps the end slate off";
    // The manner of opening changes one value alone between the first two cases: a tap is a "mid
    // card click" after explore and an "end card click" near the end. The countdown has its own
    // event, type and web report throughout.
    const struct {
        const char* name;
        bool nearEnd;
        bool byCountdown;
        const char* telemetryStart;
        const char* amplitudeStart;
        const char* videoEvent;
        const char* type;
        const char* webEvent;
    } cases[] = {
        { "tap after explore", false, false, "mid card click", "end-slate click", "cont_playback_timeout_rejected", "user-selection", "event16" },
        { "tap near the end", true, false, "end card click", "end-slate click", "cont_playback_timeout_rejected", "user-selection", "event16" },
        { "countdown", true, true, "continuous", "continuous", "cont_playback_timed_out", "continuous", "event29" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sdk::SdkCallRecorder::shared().clear();
        customEvents.clear();
        const auto left = episodeId(3, 5), next = episodeId(3, 6);
        auto controller = play(left, { plainVideo(next, "Episode 6") });
        // The reported position is the interval less the begin position, cut to whole seconds:
        // 95.8 - 20 = 75.8, so 75 is expected below.
        controller->videoController()->videoTrackData()->setInterval(95.8);
        controller->videoController()->videoTrackData()->setBeginPosition(20);
        const auto oldSession = controller->videoController();
        const auto exitsBefore = eventsNamed("page_event", "page_exit").size();
        const auto videoEventsBefore = eventsNamed("video_event", c.videoEvent).size();
        if (c.nearEnd)
            controller->videoWillEnd();
        else
            controller->didClickExploreButton();
        auto row = firstRow(*controller);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->isCountingDown(), c.nearEnd);
        // Moves in steps of 0.1 seconds and stops as soon as the choice is reported, so that the
        // old session is still in place for the checks that follow. 400 steps make 40 seconds,
        // more than the longest countdown of 30.
        if (c.byCountdown) {
            // The countdown chooses on its last tick; the player then takes 0.4 s to grow back.
            for (int step = 0; step < 400 && eventsNamed("video_event", c.videoEvent).size() == videoEventsBefore; ++step)
                loop.runFor(0.1);
        } else {
            row->collectionViewDidSelectItemAtIndexPath(*row->collectionView(), { 0, 0 });
        }
        EXPECT_FALSE(row->isCountingDown());

        // What the choice reported, from the video left.
        const auto videoEvents = eventsNamed("video_event", c.videoEvent);
        ASSERT_EQ(videoEvents.size(), videoEventsBefore + 1);
        EXPECT_EQ(videoEvents.back()["video_id"], left);
        EXPECT_EQ(videoEvents.back()["video_position"], 75);
        const auto exits = eventsNamed("page_event", "page_exit");
        ASSERT_EQ(exits.size(), exitsBefore + 1);
        EXPECT_EQ(exits.back().value("site_section_level3", ""), "crv:video:end card");
        // The new start types are already on the session being left when the choice is reported.
        // The session that follows must carry the same two, which is checked after the
        // replacement.
        EXPECT_EQ(oldSession->telemetryStartType(), c.telemetryStart);
        EXPECT_EQ(oldSession->amplitudeStartType(), c.amplitudeStart);
        const auto starts = slateStarts();
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0]["Type"], c.type);
        EXPECT_EQ(starts[0]["From Episode Number"], "305");
        EXPECT_EQ(starts[0]["To Episode Number"], "306");
        const auto web = webReport(c.webEvent);
        ASSERT_FALSE(web.is_null());
        EXPECT_FALSE(web.value("continuous_play_from_to", "").empty());
        ASSERT_EQ(customEvents.size(), 1u);
        // The episode event carries the id and name of the chosen item, whereas the video event
        // above names the video left.
        EXPECT_EQ(customEvents[0], (json { { "CUSTOM_EVENT_TYPE_KEY", "EpisodeClicked" },
                                       { "CUSTOM_DATA_KEY", { { "source", "VODPlayer" }, { "episode_id", next }, { "episode_name", "Episode 6" } } } }));

        // The player grows back, then a new session plays the chosen video.
        EXPECT_EQ(controller->videoController(), oldSession);
        EXPECT_TRUE(controller->playerViewMaximizedWidthConstraint()->isActive());
        loop.runFor(1);
        const auto& session = controller->videoController();
        ASSERT_NE(session, oldSession);
        EXPECT_EQ(controller->videoId(), next);
        EXPECT_TRUE(controller->shouldChangeFreeWheelCShow());
        EXPECT_EQ(session->videoBingeCount(), 2);
        // A countdown is not the viewer's act, so its session must not count as started by the
        // user, while a tap's must.
        EXPECT_EQ(session->userInitiated(), !c.byCountdown);
        EXPECT_EQ(session->telemetryStartType(), c.telemetryStart);
        EXPECT_EQ(session->amplitudeStartType(), c.amplitudeStart);
        EXPECT_FALSE(controller->endslateAppearedAutomatically());
        const auto inits = eventsNamed("video_event", "intiate");
        ASSERT_FALSE(inits.empty());
        EXPECT_EQ(inits.back()["video_id"], next);
        EXPECT_EQ(inits.back()["initiation_type"], c.telemetryStart);
    }
}

// The countdown that runs out while the post-rolls play keeps its choice until the break is over; a
// tap chooses at once.
TEST_F(OnDemandNextVideoTest, TheCountdownsChoiceWaitsForThePostRollsToEnd)
{
    if (!CRVNEnvironment::sharedEnvironment().featureManagement().isEndslateUnlocked())
        GTEST_SKIP() << "the environment keeps the end slate off";
    for (auto how : { QMEndslateChoice::Countdown, QMEndslateChoice::Tap }) {
        SCOPED_TRACE(QMEndslateChoiceName(how));
        const auto left = episodeId(3, 5), next = episodeId(3, 6);
        auto controller = play(left, { plainVideo(next, "Episode 6") });
        const auto oldSession = controller->videoController();
        // One post-roll slot with a single ad is the whole break. The slot's id matters, as the
        // notification that ends the break names the slot by it.
        auto context = std::make_shared<adtest::ScriptedContext>();
        context->slots.push_back(std::make_shared<adtest::ScriptedSlot>("post-1", sdk::AdTimePositionClass::PostRoll,
            std::vector<std::shared_ptr<sdk::AdInstance>> { std::make_shared<adtest::ScriptedAd>(1, 15) }));
        oldSession->setAdContext(context);
        // The context has to be in place before its notifications are observed, and both before
        // the movie plays, or the end of the slot would go unheard.
        oldSession->addAdNotifications();
        oldSession->playMovie(); // no pre-roll: the content plays
        controller->videoWillEnd();
        oldSession->playPostrollAdSlots(); // the content has ended
        ASSERT_TRUE(oldSession->isPlayingPostrolls());

        // A tap shows that the viewer does not want to wait, so it cuts the break short. A
        // countdown that runs out is held back: a second later, longer than the growing takes,
        // both session and video id are still the old ones.
        choose(*controller, plainVideo(next, "Episode 6"), how);
        loop.runFor(1);
        if (how == QMEndslateChoice::Tap) {
            EXPECT_NE(controller->videoController(), oldSession);
            EXPECT_EQ(controller->videoId(), next);
            continue;
        }
        EXPECT_EQ(controller->videoController(), oldSession);
        EXPECT_EQ(controller->videoId(), left);

        // The slate has been on screen since the near end: the end of the break goes straight to
        // the choice, which reports the slate's exit once, and the slate reports no appearance.
        const auto viewsBefore = eventsNamed("page_event", "page_view").size();
        const auto exitsBefore = eventsNamed("page_event", "page_exit").size();
        sdk::SdkCallRecorder::shared().clear();
        // Ends the only slot and with it the break, which must release the choice that was held.
        // The sender has to be this session's ad context and the id that of its slot.
        fnd::NotificationCenter::defaultCenter().postNotificationName(sdk::kAdSlotEndedNotification, context.get(), { { "customId", "post-1" } });
        EXPECT_FALSE(oldSession->isPlayingPostrolls());
        loop.runFor(1);
        EXPECT_NE(controller->videoController(), oldSession);
        EXPECT_EQ(controller->videoId(), next);
        EXPECT_EQ(eventsNamed("page_event", "page_view").size(), viewsBefore);
        // One exit in all: the choice was made before this count was taken, so a report sent at
        // that time as well would not show here, but one sent twice on release would.
        EXPECT_EQ(eventsNamed("page_event", "page_exit").size(), exitsBefore + 1);
        EXPECT_TRUE(webReport("event17").is_null()) << "end slate appeared again";
    }
}

TEST_F(OnDemandNextVideoTest, EpisodeNumbersCountSeasonsInHundredsAndMoviesAsOneHundredAndOne)
{
    // The number is season x 100 + episode: season 2 episode 12 gives 212 and season 1 episode 2
    // gives 102. A movie counts as season 1 episode 1, so 101, under the show name "Movies". A
    // video that the catalogue lacks has no number and an empty show name.
    const struct {
        const char* name;
        std::string left;
        std::shared_ptr<QMContent> chosen;
        std::optional<std::string> from, to;
        std::string fromShow, toShow;
        QMEndslateChoice how;
    } cases[] = {
        { "episodes", episodeId(3, 5), plainVideo(episodeId(3, 6)), "305", "306", "Lantern Bay", "Lantern Bay", QMEndslateChoice::Tap },
        { "episode to movie", episodeId(2, 12), movie, "212", "101", "Lantern Bay", "Movies", QMEndslateChoice::Countdown },
        { "plain video to episode", "QMV900", storeItem(episodeId(1, 2)), std::nullopt, "102", "", "Lantern Bay", QMEndslateChoice::Tap },
        { "movie to plain video", "QMM200", plainVideo("QMV901"), "101", std::nullopt, "Movies", "", QMEndslateChoice::Countdown },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sdk::SdkCallRecorder::shared().clear();
        // No next items are needed, since the choice is passed in directly instead of through a
        // row.
        auto controller = play(c.left, {});
        choose(*controller, c.chosen, c.how);
        const auto starts = slateStarts();
        ASSERT_EQ(starts.size(), 1u);
        const auto& properties = starts[0];
        EXPECT_EQ(properties["Type"], c.how == QMEndslateChoice::Tap ? "user-selection" : "continuous");
        // Web analytics names the video left and how the next one was chosen.
        const bool tap = c.how == QMEndslateChoice::Tap;
        const auto web = webReport(tap ? "event16" : "event29");
        ASSERT_FALSE(web.is_null());
        // True for the movie and for the video missing from the catalogue, not for an episode. The
        // source's part after the last colon tells a tap, "manual", from a countdown,
        // "recommended".
        if (std::dynamic_pointer_cast<QMVideo>(storeItem(c.left)) || !storeItem(c.left)) {
            const std::string source = web.value("video_start_source", "");
            EXPECT_EQ(source.substr(source.rfind(':') + 1), tap ? "manual" : "recommended") << source;
            EXPECT_EQ(web.value("video_id_code", ""), c.left);
        }
        EXPECT_EQ(properties["From Show"], c.fromShow);
        EXPECT_EQ(properties["To Show"], c.toShow);
        // A side without a number must lack both its number and its name altogether; an empty
        // value would not pass.
        for (const auto& [side, number] : { std::pair { std::string("From"), c.from }, { std::string("To"), c.to } }) {
            if (number) {
                EXPECT_EQ(properties.value(side + " Episode Number", ""), *number) << side;
                EXPECT_TRUE(properties.contains(side + " Episode Name")) << side;
            } else {
                EXPECT_FALSE(properties.contains(side + " Episode Number")) << side;
                EXPECT_FALSE(properties.contains(side + " Episode Name")) << side;
            }
        }
    }
}

TEST_F(OnDemandNextVideoTest, WhatIsChosenBecomesTheSelectionAndShowsWithoutAVideoGoToTheHost)
{
    const auto promotedShow = std::make_shared<QMShow>();
    promotedShow->setName("Tidewater");
    promotedShow->setPromoted_video(plainVideo(episodeId(3, 5))); // the catalogue knows it as an episode
    const auto plainShow = std::make_shared<QMShow>();
    plainShow->setName("Quiet Hours");
    plainShow->set_id("show-200");
    const auto episode = storeItem(episodeId(1, 2));

    {
        SCOPED_TRACE("a show with a promoted video plays it and stays the selection");
        auto controller = play(episodeId(2, 12), {});
        choose(*controller, promotedShow, QMEndslateChoice::Tap);
        loop.runFor(1);
        // The selection and the video part ways here: the show stays selected, so that the next
        // rows are about it, while the player moves to the video it promotes.
        EXPECT_EQ(controller->selectedContent(), promotedShow);
        EXPECT_EQ(controller->videoId(), episodeId(3, 5));
        EXPECT_EQ(controller->videoBingeCount(), 2);
        ASSERT_FALSE(customEvents.empty());
        // The event takes the name of the item chosen, the show, and not that of the promoted
        // video, "A clip".
        EXPECT_EQ(customEvents.back()["CUSTOM_DATA_KEY"]["episode_name"], "Tidewater");
        EXPECT_TRUE(host->selected.empty());
    }
    {
        SCOPED_TRACE("a chosen episode becomes the selection as its video");
        auto controller = play(episodeId(2, 12), {});
        choose(*controller, episode, QMEndslateChoice::Countdown);
        // Checked without running the loop: selection and video id change as soon as the choice is
        // handled, ahead of the new session.
        EXPECT_EQ(controller->selectedContent(), std::static_pointer_cast<QMEpisode>(episode)->video());
        EXPECT_EQ(controller->videoId(), episodeId(1, 2));
    }
    {
        SCOPED_TRACE("a show without a video stops playback and goes to the host");
        auto controller = play(episodeId(2, 12), {});
        const auto session = controller->videoController();
        customEvents.clear();
        sdk::SdkCallRecorder::shared().clear();
        const auto exits = eventsNamed("page_event", "page_exit").size();
        // With no video to play, the show is passed to the host for its own page. The session is
        // told to stop but is not replaced, and the video id stays that of the video left.
        choose(*controller, plainShow, QMEndslateChoice::Tap);
        ASSERT_EQ(host->selected.size(), 1u);
        EXPECT_EQ(host->selected[0], plainShow);
        EXPECT_TRUE(session->shouldStopVideo());
        EXPECT_EQ(controller->selectedContent(), plainShow);
        EXPECT_EQ(controller->videoId(), episodeId(2, 12));
        ASSERT_EQ(customEvents.size(), 1u);
        EXPECT_EQ(customEvents[0], (json { { "CUSTOM_EVENT_TYPE_KEY", "ShowClicked" },
                                       { "CUSTOM_DATA_KEY", { { "source", "VODPlayer" }, { "show_id", "show-200" }, { "show_name", "Quiet Hours" } } } }));
        ASSERT_EQ(slateStarts().size(), 1u);
        // The whole object is compared, so the properties for the video going to must be missing:
        // there is none, though the choice itself is still reported.
        EXPECT_EQ(slateStarts()[0], (json { { "Type", "user-selection" }, { "From Show", "Lantern Bay" }, { "From Episode Name", "Episode 12" },
                                        { "From Episode Number", "212" } }));
        EXPECT_EQ(eventsNamed("page_event", "page_exit").size(), exits + 1);
        loop.runFor(1);
        EXPECT_EQ(controller->videoController(), session);
    }
    {
        SCOPED_TRACE("items that play nothing change at most the selection");
        auto controller = play(episodeId(2, 12), {});
        const auto session = controller->videoController();
        // A video without an id can be selected but not played. The promotion that follows does
        // not even become the selection, so this video is still selected after it.
        const auto noId = plainVideo("");
        choose(*controller, noId, QMEndslateChoice::Tap);
        EXPECT_EQ(controller->selectedContent(), noId);
        auto promo = std::make_shared<QMPromo>();
        choose(*controller, promo, QMEndslateChoice::Tap);
        EXPECT_EQ(controller->selectedContent(), noId);
        // Gives a replacement the time it would need, so that an unchanged session means that none
        // was started.
        loop.runFor(1);
        EXPECT_EQ(controller->videoController(), session);
        EXPECT_FALSE(session->shouldStopVideo());
        EXPECT_EQ(controller->videoId(), episodeId(2, 12));
    }
}

TEST_F(OnDemandNextVideoTest, ATapWhileCountingReplacesOnceAndTheReloadCounterStartsAgain)
{
    if (!CRVNEnvironment::sharedEnvironment().featureManagement().isEndslateUnlocked())
        GTEST_SKIP() << "the environment keeps the end slate off";
    auto controller = play(episodeId(3, 5), { plainVideo(episodeId(3, 6)), storeItem(episodeId(1, 2)) });
    // Uses up all reload attempts first, so that the reset to 0 can be seen. Without the reset,
    // the next video's first playback error would end playback at once.
    for (int i = 0; i < CRVNPlayerController::kMaximumOnErrorVideoReloadAttempts; ++i)
        controller->incrementOnErrorVideoAttempts();
    controller->videoWillEnd();
    auto row = firstRow(*controller);
    ASSERT_TRUE(row && row->isCountingDown());
    // Picks the second item of the row while the countdown is under way, so a wrong choice by the
    // countdown would show in the video id.
    row->collectionViewDidSelectItemAtIndexPath(*row->collectionView(), { 0, 1 });
    EXPECT_FALSE(row->isCountingDown());
    const auto chosenSession = [&] {
        loop.runFor(1);
        return controller->videoController();
    }();
    // Longer than the longest countdown of 30 seconds: one that the tap had failed to stop would
    // run out in this time, replace the session again and raise the count to 3.
    loop.runFor(40);
    EXPECT_EQ(controller->videoController(), chosenSession);
    EXPECT_EQ(controller->videoId(), episodeId(1, 2));
    EXPECT_EQ(controller->videoBingeCount(), 2);
    EXPECT_EQ(controller->onErrorVideoReloadAttempts(), 0);
    EXPECT_EQ(eventsNamed("video_event", "cont_playback_timed_out").size(), 0u);
}
