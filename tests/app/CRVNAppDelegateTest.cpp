// The application delegate through its outside services' recordings: the launch sequence and its
// order, the geolocation completion (telemetry session, sign-in status, launch report), the
// existing-user probe, the cross-service ids, the lifecycle table, the open-URL and universal-link
// routes, and push registration. The video platform and the telemetry service are a local server.
#include "app/CRVNAppDelegate.h"
#include "app/CRVNAppNotifications.h"
#include "app/CRVNAppRefreshHandler.h"
#include "app/CRVNLoadingViewController.h"
#include "app/RunnerOptions.h"
#include "config/CRVNConfiguration.h"
#include "config/CRVNDeploymentSettings.h"
#include "config/CRVNEnvironment.h"
#include "content/CRVNWatchService.h"
#include "content/QMDataMediator.h"
#include "content/QMDataMediatorTesting.h"
#include "platform/av/AudioSession.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DataDirectory.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Cookie.h"
#include "platform/net/CookieStore.h"
#include "platform/net/ReachabilityMonitor.h"
#include "platform/net/URLCache.h"
#include "platform/sdk/DynamicLinksClient.h"
#include "platform/sdk/ProviderAuthenticationClient.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/sdk/SocialAppEventsClient.h"
#include "platform/sdk/UserNotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "player_screens/ChromecastManagerTesting.h"
#include "signin/CRVNAuth.h"
#include "support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tracking/QMTDeviceEvent.h"
#include "tracking/QMTelemetryTracker.h"
#include "tracking/QMTelemetryTrackerTesting.h"
#include "util/CRVNAlertViewManager.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using nlohmann::json;

namespace {

// The base address given to the configuration in SetUp. The geolocation path below is this one
// with the service's own part added, so the two must change together.
constexpr const char* kUtilsPath = "/vp2/ws/utils/2021";
constexpr const char* kGeolocationPath = "/vp2/ws/utils/2021/geo/video/geolocation";

// An allowed viewer: the geolocation service's reply, with the identity cookie.
qmtest::TestHttpReply allowedGeolocation()
{
    auto reply = qmtest::TestHttpReply::json({ { "user", { { "allow", true }, { "country", "US" }, { "zip", "10001" } } } });
    // The cookie's value is the viewer's id. Tests that expect an id to be passed on look for this
    // same "viewer-7".
    reply.headers.push_back({ "Set-Cookie", "ZOLT=viewer-7; Path=/" });
    return reply;
}

// Each test gets a new delegate and a hand-driven run loop, while the application, the trackers
// and the service clients are shared by the process and put back to a known state in SetUp. Tests
// launch, let the loop run dry, and then read what the recorder, the telemetry queue, the log and
// the server have collected.
class AppDelegateTest : public ::testing::Test {
protected:
    // One server for the test program: the shared environment, read once per process, names it as
    // the telemetry service.
    static void SetUpTestSuite()
    {
        // Held by a plain static pointer so that its address stays the same for the whole suite;
        // TearDownTestSuite deletes it.
        server = new qmtest::TestHttpServer;
        auto bundled = fnd::PropertyList::readFile(fnd::Bundle::mainBundle().resourcePath() / "environment.plist");
        ASSERT_TRUE(bundled.ok());
        json environment = bundled.value();
        // Only this entry differs from the bundled environment, so the ids that the launch test
        // compares are still the bundled ones.
        environment["analyticsInfo"]["telemetry"]["endpoint"] = server->url("/events");
        const auto path = qmtest::dataDirectory() / "test-environment.plist";
        auto written = fnd::PropertyList::serialize(environment);
        ASSERT_TRUE(written.ok());
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the environment is read from it.
        std::ofstream(path, std::ios::binary) << written.value();
        quillmere::RunnerOptions options;
        options.environmentFile = path;
        // The options must name the new file before the shared environment is reset, since the
        // next use of that environment reads it again.
        quillmere::setCurrentRunnerOptions(options);
        // Another test of the process may have read the shared environment and made the telemetry
        // tracker first: both start over from this file.
        CRVNEnvironment::resetSharedEnvironmentForTesting();
        resetSharedTelemetryTrackerForTesting(CRVNEnvironment::sharedEnvironment().telemetry());
    }
    static void TearDownTestSuite()
    {
        // The same order as in the set-up: options, environment, tracker. The server goes last,
        // once the tracker no longer has its address.
        quillmere::setCurrentRunnerOptions({});
        CRVNEnvironment::resetSharedEnvironmentForTesting();
        resetSharedTelemetryTrackerForTesting(CRVNEnvironment::sharedEnvironment().telemetry());
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        auto& application = ui::Application::sharedApplication();
        // Clears what the previous test left in the application, its delegate included; the new
        // delegate is set as the last step, when everything that a launch touches is ready.
        application.reset();
        // No start-up load: the launch screen waits for a network.
        net::ReachabilityMonitor::setStatusOverride(net::ReachabilityStatus::NotReachable);
        CRVNAlertViewManager::sharedManager().cleanCancelAndRetryBlocks();
        CRVNAppRefreshHandler::sharedHandler().resetState();
        resetSharedChromecastManagerForTesting(); // each launch sets the cast manager up afresh
        resetSharedMediatorForTesting(); // no deep-link report kept from an earlier launch
        resetSharedTelemetryTrackerForTesting(CRVNEnvironment::sharedEnvironment().telemetry());
        sdk::SdkCallRecorder::shared().clear();
        sdk::SocialAppEventsClient::setStandInAnswers({});
        sdk::DynamicLinksClient::setStandInAnswers({});
        sdk::ProviderAuthenticationClient::setStandInAnswers({});
        sdk::UserNotificationCenter::setStandInGrant(true);
        av::AudioSession::sharedInstance().reset();
        fnd::Device::currentDevice().reset();
        // A status left by an earlier test would otherwise count as already known when this test
        // launches.
        CRVNAuth::sharedAuth().setUserAuthStatus(CRVNAuthStatus::Initial);
        auto& watch = CRVNWatchService::sharedService();
        auto& configuration = CRVNConfiguration::sharedConfiguration();
        // The local address goes in before setupRequestManagers(), so that the managers are set up
        // for the test server.
        configuration.setMasheryCorvaneUtilsBaseURL(server->url(kUtilsPath));
        watch.setupRequestManagers();
        // Together with the emptied cookie store below, this makes each test start as if no
        // geolocation reply had ever come.
        watch.setGeolocationInfo(std::nullopt);
        watch.setGeoLocationCookie(std::nullopt);
        net::CookieStore::shared().removeAllCookies();
        auto& telemetry = QMTelemetryTracker::sharedManager();
        telemetry.setTelemetryStatus(QMTelemetryStatusUndecided);
        // The shared queue may hold events already. With 5 in it, events() starts at index 5 and a
        // test sees only its own.
        firstEvent = telemetry.appEventsQueue().size();
        server->reply("POST", kGeolocationPath, allowedGeolocation());
        server->reply("POST", "/events", qmtest::TestHttpReply::json(json::object()));
        // The sink captures this fixture, so TearDown has to clear it before the fixture is
        // destroyed.
        fnd::setLogSink([this](std::string_view line) { logLines.emplace_back(line); });
        application.setDelegate(delegate);
    }
    void TearDown() override
    {
        fnd::setLogSink({});
        sdk::SdkCallRecorder::shared().setSink({});
        // The launch screen registers its reachability block in a shared manager under this key.
        // Left there, the block would outlast the test.
        CRVNReachabilityManager::sharedManager().removeReachabilityStatusChangeBlockWithKey(kLoadingControllerReachabilityKey);
        // Closing one alert can bring up the next, so alerts are closed one at a time with a
        // second of loop time between them. The limit of 10 keeps a self-renewing alert from
        // hanging the run.
        for (int i = 0; i < 10 && ui::AlertView::visibleAlertView(); ++i) {
            ui::AlertView::visibleAlertView()->dismissWithClickedButtonIndex(0, false);
            loop.runFor(1.0);
        }
        CRVNAlertViewManager::sharedManager().cleanCancelAndRetryBlocks();
        CRVNAppRefreshHandler::sharedHandler().resetState();
        resetSharedChromecastManagerForTesting(); // each launch sets the cast manager up afresh
        sdk::SocialAppEventsClient::setStandInAnswers({});
        sdk::DynamicLinksClient::setStandInAnswers({});
        // The override goes only after the launch screen's block has been removed, so lifting it
        // cannot start a load.
        net::ReachabilityMonitor::setStatusOverride(std::nullopt);
        ui::Application::sharedApplication().reset();
    }

    // Launches and lets the geolocation reply and the sign-in status arrive: the provider-
    // authentication stand-in finds nobody signed in.
    void launch(const json& options = json::object())
    {
        ui::Application::sharedApplication().launch(options);
        // Replies are handled on the loop, so nothing asynchronous has reached the delegate until
        // this returns.
        loop.runUntilIdle();
    }
    // Answers the status check as the provider-authentication service would: requestor set up,
    // nobody signed in.
    void answerAsTheProviderService()
    {
        auto& auth = CRVNAuth::sharedAuth();
        // The order matters: the requestor has to be accepted before a status can be given. The
        // first argument is 1 for success here, while the 0 in the next call means not signed in.
        auth.requestorComplete(1);
        auth.authenticationStatus(0, std::nullopt);
        loop.runUntilIdle();
    }

    // The telemetry events queued since the test began: their inner dictionaries.
    std::vector<json> events() const
    {
        std::vector<json> result;
        const auto& queue = QMTelemetryTracker::sharedManager().appEventsQueue();
        // An event's dictionary has a single outer key wrapping the event's fields, so the value
        // of its first entry is what the tests need.
        for (size_t i = firstEvent; i < queue.size(); ++i)
            result.push_back(queue[i]->toMutableDictionary().begin().value());
        return result;
    }
    std::vector<std::string> eventTypes() const
    {
        std::vector<std::string> types;
        for (const auto& event : events())
            types.push_back(event.value("event_type", ""));
        return types;
    }
    size_t count(const std::string& eventType) const
    {
        auto types = eventTypes();
        return static_cast<size_t>(std::count(types.begin(), types.end(), eventType));
    }

    static std::vector<sdk::SdkCall> calls(std::string_view service, std::string_view call)
    {
        std::vector<sdk::SdkCall> found;
        // Keeps the order in which the calls were made. A call that never happened gives an empty
        // vector, so tests that index [0] rely on the call having been recorded.
        for (auto& entry : sdk::SdkCallRecorder::shared().callsTo(service)) {
            if (entry.call == call)
                found.push_back(entry);
        }
        return found;
    }
    // The web-analytics launch reports sent so far.
    static size_t launchReports()
    {
        size_t reports = 0;
        for (const auto& entry : calls("webAnalytics", "trackAction"))
            reports += entry.arguments.dump().find("crv:launch") != std::string::npos;
        return reports;
    }
    // The keys of the engagement service's custom attributes, in order.
    static std::vector<std::string> engagementAttributes()
    {
        std::vector<std::string> keys;
        for (const auto& entry : calls("engagement", "setCustomUserAttribute"))
            keys.push_back(entry.arguments.value("key", ""));
        return keys;
    }

    static inline qmtest::TestHttpServer* server = nullptr;
    // Declared before the delegate, so it is made first and destroyed after it.
    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<CRVNAppDelegate> delegate = std::make_shared<CRVNAppDelegate>();
    std::vector<std::string> logLines;
    size_t firstEvent = 0;
};

TEST_F(AppDelegateTest, ALaunchWithoutOptionsStartsEverythingInOrderAndReportsTheLaunchAfterTheSignInStatus)
{
    // A first launch: no cache folder from an earlier one marks an existing user.
    const auto cacheFolder = fnd::cachesDirectory() / CRVNConfiguration::sharedConfiguration().corvaneCacheDirectory();
    // With the folder in place the launch would also call setExistingUser, which the expected
    // order below does not have.
    std::filesystem::remove_all(cacheFolder);
    launch();

    // The telemetry app events, the first with an empty dictionary.
    auto all = events();
    // An assertion that ends the test, since the next lines index the first two events.
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0].value("event_type", ""), "app_launched");
    EXPECT_FALSE(all[0].contains("description"));
    EXPECT_EQ(all[1].value("event_type", ""), "app_foreground");

    // The outside services in the launch's order.
    const std::set<std::pair<std::string, std::string>> watched {
        { "performanceMonitoring", "start" }, { "microblogging", "start" }, { "urlCache", "setSharedURLCache" },
        { "audioSession", "setCategory" }, { "audioSession", "setActive" }, { "cast", "setSharedInstance" },
        { "inAppFeedback", "register" }, { "installAttribution", "initialize" }, { "productAnalytics", "initializeApiKey" },
        { "installAttribution", "setExistingUser" }, { "installAttribution", "registerDeeplinkListener" },
        { "socialAppEvents", "applicationDidFinishLaunching" }, { "engagement", "start" },
        { "socialAppEvents", "fetchDeferredAppLink" }, { "appAnalytics", "configure" }, { "installAttribution", "measureSession" },
    };
    // Calls outside the set are ignored, so an added service does not break the test.
    // setExistingUser is watched although it is not expected: were a first launch to make that
    // call, the comparison would fail. A repeated or reordered call fails it too.
    std::vector<std::string> order;
    for (const auto& entry : sdk::SdkCallRecorder::shared().calls()) {
        if (watched.contains({ entry.service, entry.call }))
            order.push_back(entry.service + "." + entry.call);
    }
    EXPECT_EQ(order, (std::vector<std::string> { "performanceMonitoring.start", "microblogging.start", "urlCache.setSharedURLCache",
                         "audioSession.setCategory", "audioSession.setActive", "cast.setSharedInstance", "inAppFeedback.register",
                         "installAttribution.initialize", "productAnalytics.initializeApiKey", "installAttribution.registerDeeplinkListener",
                         "socialAppEvents.applicationDidFinishLaunching", "engagement.start", "socialAppEvents.fetchDeferredAppLink",
                         "appAnalytics.configure", "installAttribution.measureSession" }));
    // Keys and ids come from the environment.
    const auto& environment = CRVNEnvironment::sharedEnvironment();
    EXPECT_EQ(calls("inAppFeedback", "register")[0].arguments["appID"], *environment.apptentiveInfo().appId());
    EXPECT_EQ(calls("installAttribution", "initialize")[0].arguments["advertiserId"], *environment.tuneInfo().advertiserId());
    EXPECT_EQ(calls("cast", "setSharedInstance")[0].arguments["receiverApplicationID"], environment.chromecastInfo().appReceiverId());
    EXPECT_EQ(calls("appAnalytics", "configure")[0].arguments["deepLinkURLScheme"], "rivozodorovud");
    // The services' secrets are recorded only as given or not, never as values.
    const auto& settings = CRVNDeploymentSettings::sharedSettings();
    EXPECT_EQ(calls("performanceMonitoring", "start")[0].arguments, json({ { "tokenGiven", !settings.performanceMonitoringToken().empty() } }));
    EXPECT_EQ(calls("productAnalytics", "initializeApiKey")[0].arguments, json({ { "apiKeyGiven", environment.amplitudeInfo().apiKey().has_value() } }));
    // These two are plain strings and the ones in the loop below are optional, so only those that
    // are set join the list.
    std::vector<std::string> secrets { settings.performanceMonitoringToken(), settings.partnerKey() };
    for (const auto& secret : { environment.amplitudeInfo().apiKey(), environment.appboyInfo().apiKey(), environment.apptentiveInfo().apiKey(),
             environment.apptentiveInfo().appKey(), environment.apptentiveInfo().appSignature(), environment.tuneInfo().conversionKey(),
             environment.comScoreInfo().publisherSecretKey(), settings.audienceMeasurementPublisherSecret() }) {
        if (secret)
            secrets.push_back(*secret);
    }
    for (const auto& entry : sdk::SdkCallRecorder::shared().calls()) {
        for (const auto& secret : secrets) {
            // An empty text is found in any string, so an unset secret would fail the check for
            // each recorded call.
            if (!secret.empty()) {
                EXPECT_EQ(entry.arguments.dump().find(secret), std::string::npos) << entry.service << "." << entry.call;
            }
        }
    }

    // The shared URL cache, the audio session and the window with the launch screen.
    auto cache = net::URLCache::sharedURLCache();
    // 15728640 is 15 × 1024 × 1024 bytes, and the disk capacity below is 50 × 1024 × 1024 bytes.
    EXPECT_EQ(cache->memoryCapacity(), 15728640u);
    EXPECT_EQ(cache->diskCapacity(), 52428800u);
    EXPECT_EQ(cache->diskPath(), "crvncache");
    EXPECT_EQ(av::AudioSession::sharedInstance().category(), av::AVAudioSessionCategoryAmbient);
    EXPECT_TRUE(av::AudioSession::sharedInstance().isActive());
    auto& application = ui::Application::sharedApplication();
    ASSERT_TRUE(delegate->window());
    EXPECT_EQ(application.keyWindow(), delegate->window());
    // The launch screen is still the root because SetUp reports no network, which keeps the
    // start-up load from replacing it.
    EXPECT_TRUE(std::dynamic_pointer_cast<CRVNLoadingViewController>(delegate->window()->rootViewController()));
    EXPECT_EQ(delegate->window()->backgroundColor(), gfx::Color::black());
    EXPECT_TRUE(application.isReceivingRemoteControlEvents());
    EXPECT_TRUE(delegate->tracker());
    EXPECT_TRUE(delegate->deepLinkHandler());
    EXPECT_TRUE(ui::View::everyViewExclusiveTouch());

    // The geolocation reply opened the session; the status reply sent the plain launch report.
    EXPECT_EQ(server->lastRequest(kGeolocationPath).method, "POST");
    // One requestor set-up and one status check show that the launch asks for the sign-in status
    // only once.
    EXPECT_EQ(calls("providerAuthentication", "setRequestor").size(), 1u);
    EXPECT_EQ(calls("providerAuthentication", "checkAuthentication").size(), 1u);
    EXPECT_EQ(CRVNAuth::sharedAuth().userAuthStatus(), CRVNAuthStatus::LoggedOut);
    EXPECT_EQ(count("session_started"), 1u);
    EXPECT_EQ(count(std::string(QMTDeviceEvent::kEventType)), 1u);
    EXPECT_EQ(launchReports(), 1u);
    // A launch without a URL leaves no link pending, which is the case where the plain launch
    // report is sent.
    EXPECT_FALSE(QMDataMediator::sharedMediator().deeplinkToTrack());
    EXPECT_NE(std::find(logLines.begin(), logLines.end(), "Launch options: {}"), logLines.end());
    // The image cache keeps its files there: leave it a folder.
    std::filesystem::create_directories(cacheFolder);
}

TEST_F(AppDelegateTest, ALaunchWithAURLAsksNoDeferredLinkAndKeepsTheURLAsThePendingDeepLinkReport)
{
    const std::string url = "rivozodorovud://show/lantern-bay";
    // The same options are used three times: as the launch input, as the text of the first event's
    // description, and as what the engagement service must receive.
    launch({ { std::string(ui::UIApplicationLaunchOptionsURLKey), url } });

    auto all = events();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all[0].value("event_type", ""), "app_launched");
    EXPECT_EQ(all[0].value("description", ""), json({ { std::string(ui::UIApplicationLaunchOptionsURLKey), url } }).dump());
    // The launch already has a link to open, so the deferred one is not looked up.
    EXPECT_TRUE(calls("socialAppEvents", "fetchDeferredAppLink").empty());
    EXPECT_EQ(calls("engagement", "start")[0].arguments["launchOptions"][std::string(ui::UIApplicationLaunchOptionsURLKey)], url);
    EXPECT_EQ(count("session_started"), 1u);
    EXPECT_EQ(QMDataMediator::sharedMediator().deeplinkToTrack(), url);
    // The sign-in status is known by now, yet no plain launch report went out: the URL waits in
    // the mediator to be reported instead.
    EXPECT_EQ(launchReports(), 0u);
}

TEST_F(AppDelegateTest, AFailingGeolocationCheckStillStartsTheSessionAsksTheStatusOnceAndReportsTheLaunchInThatOrder)
{
    server->reply("POST", kGeolocationPath, qmtest::TestHttpReply::text("unavailable", "text/plain", 503));
    // The provider-authentication service holds its answer, so the test answers the status itself.
    sdk::ProviderAuthenticationStandInAnswers silent;
    // Set before the launch, because the status check starts within it. With an automatic answer
    // the launch report would be out before the test could look.
    silent.neverAnswers = true;
    sdk::ProviderAuthenticationClient::setStandInAnswers(silent);
    ui::Application::sharedApplication().launch();
    loop.runUntilIdle();
    EXPECT_EQ(server->lastRequest(kGeolocationPath).method, "POST");
    // The 503 reply leaves no geolocation info, which proves that the session below was started by
    // the failure path.
    EXPECT_FALSE(CRVNWatchService::sharedService().geolocationInfo());
    // The session started and the status was asked once; the launch report waits for its answer.
    EXPECT_EQ(count("session_started"), 1u);
    const auto asked = sdk::SdkCallRecorder::shared().callsTo(sdk::ProviderAuthenticationClient::kService);
    // Only setRequestor is recorded: the status check itself follows once the requestor is
    // accepted, and that answer is being held back.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].call, "setRequestor");
    EXPECT_EQ(launchReports(), 0u);

    // The status answers the one request the completion made: one launch report.
    answerAsTheProviderService();
    EXPECT_EQ(launchReports(), 1u);
    // A second status answer finds no launch report waiting, so the count stays at 1.
    answerAsTheProviderService();
    EXPECT_EQ(launchReports(), 1u);
    EXPECT_EQ(count("session_started"), 1u);
}

TEST_F(AppDelegateTest, OnlyACacheFolderThatIsADirectoryMarksAnExistingUser)
{
    const auto path = fnd::cachesDirectory() / CRVNConfiguration::sharedConfiguration().corvaneCacheDirectory();
    struct Case {
        const char* name;
        int kind; // 0 nothing, 1 a plain file, 2 a folder
        bool existingUser;
    };
    // A plain file at the folder's path is the telling case: a test for mere existence would take
    // it for an existing user.
    for (const Case& c : { Case { "nothing", 0, false }, Case { "a plain file", 1, false }, Case { "a folder", 2, true } }) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(path);
        // The parent has to exist, or the plain file of the second case could not be created.
        std::filesystem::create_directories(path.parent_path());
        if (c.kind == 1)
            std::ofstream(path) << "not a folder";
        if (c.kind == 2)
            std::filesystem::create_directories(path);
        ui::Application::sharedApplication().reset();
        sdk::SdkCallRecorder::shared().clear();
        // A new delegate for each round, since isExistingUser is a finding that the delegate keeps
        // from its own launch.
        delegate = std::make_shared<CRVNAppDelegate>();
        ui::Application::sharedApplication().setDelegate(delegate);
        launch();
        EXPECT_EQ(delegate->isExistingUser(), c.existingUser);
        EXPECT_EQ(calls("installAttribution", "setExistingUser").size(), c.existingUser ? 1u : 0u);
        // The listener is registered in all three cases; only the existing-user mark depends on
        // the folder.
        EXPECT_EQ(calls("installAttribution", "registerDeeplinkListener").size(), 1u);
    }
    // The image cache keeps its files there: leave it a folder.
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
}

TEST_F(AppDelegateTest, TheIdentityCookieUserIdGoesToTheThreeServicesOnlyWhenAnEarlierReplyLeftOne)
{
    // No earlier reply: the other ids are handed about, no "zolt" to any of the three. (The launch's
    // sign-in check then tells the marketing service that nobody is signed in.)
    launch();
    // The launch's own geolocation reply does carry a ZOLT cookie, but the ids were handed out
    // before it arrived, so no "zolt" key appears here.
    EXPECT_EQ(engagementAttributes(), (std::vector<std::string> { "newrelic_id", "amplitude_id", "hasAuthenticated" }));
    for (const char* service : { "engagement", "productAnalytics", "performanceMonitoring" }) {
        for (const auto& entry : sdk::SdkCallRecorder::shared().callsTo(service))
            EXPECT_EQ(entry.arguments.dump().find("zolt"), std::string::npos) << entry.service << "." << entry.call;
    }
    // Read from the engagement call, so that the next line can prove that both services were given
    // the same id.
    const auto newRelicId = calls("engagement", "setCustomUserAttribute")[0].arguments["value"];
    EXPECT_EQ(calls("performanceMonitoring", "setAttribute")[0].arguments, json({ { "name", "newrelic_id" }, { "value", newRelicId } }));

    // The cookie an earlier reply left (kept across launches by the cookie store).
    sdk::SdkCallRecorder::shared().clear();
    auto cookie = net::Cookie::fromSetCookie("ZOLT=viewer-7; Path=/", *fnd::URL::parse(server->url(kGeolocationPath)), fnd::RunLoop::main().wallNow());
    ASSERT_TRUE(cookie);
    CRVNWatchService::sharedService().setGeoLocationCookie(*cookie);
    // Called directly instead of launching again, so no sign-in check runs and "hasAuthenticated"
    // is missing from the expected keys.
    delegate->setAnalyticsIds();
    EXPECT_EQ(engagementAttributes(), (std::vector<std::string> { "newrelic_id", "amplitude_id", "zolt" }));
    EXPECT_EQ(calls("engagement", "setCustomUserAttribute")[2].arguments["value"], "viewer-7");
    // The identity call bundles several ids, so the value is searched for in the text of the last
    // call.
    EXPECT_NE(calls("productAnalytics", "identify").back().arguments.dump().find("viewer-7"), std::string::npos);
    EXPECT_EQ(calls("performanceMonitoring", "setAttribute").back().arguments, json({ { "name", "zolt" }, { "value", "viewer-7" } }));
}

TEST_F(AppDelegateTest, LifecycleCallbacksSendTheirEventsAndPostTheApplicationsOwnNotifications)
{
    launch();
    std::vector<std::string> posted;
    auto& center = fnd::NotificationCenter::defaultCenter();
    // The observers note names in one shared list, which lets the test check the order of the two
    // notifications as well as their arrival.
    auto resign = center.addObserverForName(kAppDelegateWillResignActiveNotification, nullptr, [&](const fnd::Notification&) { posted.push_back("resign"); });
    auto active = center.addObserverForName(kAppDelegateDidBecomeActiveNotification, nullptr, [&](const fnd::Notification&) { posted.push_back("active"); });
    auto& application = ui::Application::sharedApplication();
    application.setApplicationIconBadgeNumber(3);
    // The launch has queued events and measured a session already, so both are counted first and
    // only the growth is checked.
    const auto before = events().size();
    const auto sessionsMeasured = calls("installAttribution", "measureSession").size();

    application.enterBackground();
    application.becomeActive();
    resign = fnd::NotificationToken();
    active = fnd::NotificationToken();

    auto types = eventTypes();
    // Skips the first `before` types, leaving just what the trip to the background and back added.
    EXPECT_EQ(std::vector<std::string>(types.begin() + static_cast<long>(before), types.end()),
        (std::vector<std::string> { "app_background", "app_foreground" }));
    EXPECT_EQ(posted, (std::vector<std::string> { "resign", "active" }));
    // The badge was set to 3 above; becoming active clears it.
    EXPECT_EQ(application.applicationIconBadgeNumber(), 0);
    EXPECT_EQ(calls("installAttribution", "measureSession").size(), sessionsMeasured + 1);
}

TEST_F(AppDelegateTest, TerminationQueuesTheSessionEndBeforeTheTimerStopsAndTheLastDelivery)
{
    launch();
    auto& telemetry = QMTelemetryTracker::sharedManager();
    // Enabled only after the launch, so that a delivery timer is running for the termination to
    // stop.
    telemetry.setTelemetryStatus(QMTelemetryStatusEnabled);
    ASSERT_TRUE(telemetry.hasDeliveryTimer());
    // Counts the requests made so far, the geolocation call among them, so the search below starts
    // at the first one made after it.
    const auto postsBefore = server->requests().size();

    ui::Application::sharedApplication().terminate();
    EXPECT_FALSE(telemetry.hasDeliveryTimer());
    // The last delivery is still under way when terminate() returns; the loop has to run for it to
    // reach the server.
    loop.runUntilIdle();

    // One last post, which carries the session end as its last event.
    std::vector<qmtest::TestHttpRequest> posts;
    auto requests = server->requests();
    for (size_t i = postsBefore; i < requests.size(); ++i) {
        if (requests[i].path == "/events")
            posts.push_back(requests[i]);
    }
    ASSERT_EQ(posts.size(), 1u);
    // Parsing without exceptions turns a malformed body into a discarded value, which is not an
    // array, so the next assertion fails cleanly.
    auto body = json::parse(posts[0].body, nullptr, false);
    ASSERT_TRUE(body.is_array() && !body.empty());
    // Being last in the body shows that the session end was queued before the final delivery was
    // put together.
    EXPECT_NE(body.back().dump().find("session_ended"), std::string::npos) << body.back().dump();
    // No timer is left to deliver again.
    loop.runFor(30);
    // Half a minute of loop time passes with no further request, so nothing is still delivering on
    // a schedule.
    EXPECT_EQ(server->requests().size(), requests.size());
}

TEST_F(AppDelegateTest, OpenedURLsAreReportedAndOfferedToAttributionThenTheSocialClientThenTheDynamicLinkService)
{
    launch();
    // The social client claims addresses that begin with this prefix and refuses the other two
    // cases.
    sdk::SocialAppEventsClient::setStandInAnswers({ { "fb123://" }, std::nullopt, std::nullopt });
    struct Case {
        const char* name;
        std::string url;
        bool takenBySocialClient;
        std::optional<std::string> dynamicLink;
    };
    const std::vector<Case> cases {
        { "the social client's", "fb123://authorize?x=1", true, std::nullopt },
        { "a dynamic link", "rivozodorovud://google/link/?deep_link_id=https%3A%2F%2Flink.example%2Fs%3Ftype%3Dlive-east", false,
            "https://link.example/s?type=live-east" },
        { "a custom-scheme route", "rivozodorovud://show/lantern-bay", false, std::nullopt },
    };
    auto& application = ui::Application::sharedApplication();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sdk::SdkCallRecorder::shared().clear();
        // Counted anew in each round, because the telemetry queue is not cleared along with the
        // recorder.
        const auto deepLinks = count("app_deep_link");
        const json options = { { std::string(ui::UIApplicationOpenURLOptionsSourceApplicationKey), "com.example.browser" },
            { std::string(ui::UIApplicationOpenURLOptionsAnnotationKey), { { "note", 1 } } } };
        // The system's answer is checked only for the case that the social client takes.
        const bool answer = application.openURLFromSystem(c.url, options);

        EXPECT_EQ(count("app_deep_link"), deepLinks + 1);
        // Attribution hears of each address, including one that the social client then takes.
        auto attribution = calls("installAttribution", "applicationDidOpenURL");
        ASSERT_EQ(attribution.size(), 1u);
        EXPECT_EQ(attribution[0].arguments, json({ { "url", c.url }, { "sourceApplication", "com.example.browser" } }));
        auto social = calls("socialAppEvents", "applicationOpenURL");
        ASSERT_EQ(social.size(), 1u);
        // The annotation has to pass through the open options unchanged.
        EXPECT_EQ(social[0].arguments["annotation"], json({ { "note", 1 } }));
        auto dynamic = calls("dynamicLinks", "dynamicLinkFromCustomSchemeURL");
        if (c.takenBySocialClient) {
            EXPECT_TRUE(answer);
            EXPECT_TRUE(dynamic.empty()); // the route stopped before the dynamic links and the router
            continue;
        }
        ASSERT_EQ(dynamic.size(), 1u);
        // The recorded call has a "link" entry only when the address was resolved. For the second
        // case that is its deep_link_id after percent-decoding; for the custom-scheme route there
        // is none.
        EXPECT_EQ(dynamic[0].arguments.contains("link"), c.dynamicLink.has_value());
        if (c.dynamicLink) {
            EXPECT_EQ(dynamic[0].arguments["link"], *c.dynamicLink);
        }
    }
}

TEST_F(AppDelegateTest, AUniversalLinkAnswersWhatTheDynamicLinkServiceAnswersAlsoWhenItsResolutionFails)
{
    launch();
    auto& application = ui::Application::sharedApplication();
    const ui::UserActivity activity { "any type", "https://link.example/s?type=home" };
    // The service claims the link but then fails to resolve it. The two outcomes are separate, so
    // the system must still be told true.
    sdk::DynamicLinksClient::setStandInAnswers({ true, std::nullopt, fnd::Error("dynamicLinks", 1) });
    EXPECT_TRUE(application.continueUserActivity(activity));
    // Lets the failed resolution finish before the answers are changed for the second attempt.
    loop.runUntilIdle();
    sdk::DynamicLinksClient::setStandInAnswers({ false, std::nullopt, std::nullopt });
    EXPECT_FALSE(application.continueUserActivity(activity));
    auto asked = calls("dynamicLinks", "handleUniversalLink");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].arguments["url"], activity.webpageURL);
}

TEST_F(AppDelegateTest, DeferredAndAttributedDeepLinksAreOpenedThroughTheSystemAndALookUpErrorIsOnlyLogged)
{
    // Set before the launch, because the look-up of a deferred link is part of it.
    sdk::SocialAppEventsClient::setStandInAnswers({ {}, std::string("https://link.example/deferred"), std::nullopt });
    launch();
    auto& application = ui::Application::sharedApplication();
    EXPECT_EQ(application.openedURLs(), (std::vector<std::string> { "https://link.example/deferred" }));

    delegate->didReceiveDeeplink(std::string("https://link.example/attributed"));
    // An attribution callback without a link opens nothing, so the total below stays at 2: the
    // deferred link and the attributed one.
    delegate->didReceiveDeeplink(std::nullopt);
    EXPECT_EQ(application.openedURLs().back(), "https://link.example/attributed");
    EXPECT_EQ(application.openedURLs().size(), 2u);


    // A link of the application's own scheme comes back through the open-URL route.
    sdk::SdkCallRecorder::shared().clear();
    delegate->didReceiveDeeplink(std::string("rivozodorovud://show/lantern-bay"));
    EXPECT_TRUE(calls("installAttribution", "applicationDidOpenURL").empty()); // on the next turn, as the system would
    // Nothing has been recorded before this point: the address comes back on a later turn of the
    // loop, not inside the call that opened it.
    loop.runUntilIdle();
    auto reopened = calls("installAttribution", "applicationDidOpenURL");
    ASSERT_EQ(reopened.size(), 1u);
    // The source application is this application's own identifier, since it asked for the address
    // to be opened itself.
    EXPECT_EQ(reopened[0].arguments, json({ { "url", "rivozodorovud://show/lantern-bay" }, { "sourceApplication", "com.quillmere.app" } }));

    // A look-up that fails.
    application.reset();
    sdk::SocialAppEventsClient::setStandInAnswers({ {}, std::nullopt, fnd::Error::withDescription("social", 4, "offline") });
    // The second launch gets its own delegate, so nothing that the first one remembered affects
    // it.
    delegate = std::make_shared<CRVNAppDelegate>();
    application.setDelegate(delegate);
    launch();
    EXPECT_TRUE(application.openedURLs().empty());
    EXPECT_NE(std::find(logLines.begin(), logLines.end(), "Received error while fetching deferred app link offline"), logLines.end());
}

TEST_F(AppDelegateTest, PushRegistrationFollowsTheSystemsFoundationVersion)
{
    launch();
    struct Case {
        const char* systemVersion;
        bool center;
        bool settings;
        bool registered;
    };
    // 10.0 and 9.3 lie on either side of the change to the notification centre, and 8.0 and 7.1 on
    // either side of the older settings call. Below 8 this route registers nothing.
    for (const Case& c : { Case { "17.5", true, false, true }, Case { "10.0", true, false, true }, Case { "9.3", false, true, true },
             Case { "8.0", false, true, true }, Case { "7.1", false, false, false } }) {
        SCOPED_TRACE(c.systemVersion);
        fnd::Device::currentDevice().setSystemVersion(c.systemVersion);
        auto& application = ui::Application::sharedApplication();
        application.reset();
        // The reset above dropped the delegate, so it is put back before registration is tried.
        application.setDelegate(delegate);
        sdk::SdkCallRecorder::shared().clear();
        logLines.clear();
        delegate->registerForPushNotifications();
        loop.runUntilIdle();
        auto authorization = calls("userNotificationCenter", "requestAuthorization");
        EXPECT_EQ(authorization.size(), c.center ? 1u : 0u);
        if (c.center) {
            EXPECT_EQ(authorization[0].arguments["options"], 7);
            // Both sides are compared as pointers to the centre's delegate interface, which is one
            // of several bases of the application delegate.
            EXPECT_EQ(sdk::UserNotificationCenter::currentNotificationCenter().delegate().get(),
                static_cast<sdk::UserNotificationCenterDelegate*>(delegate.get()));
            EXPECT_NE(std::find(logLines.begin(), logLines.end(), "Permission granted."), logLines.end());
        }
        // Both ways of asking use the same mask, 7; where the settings call is not made, no types
        // may be registered.
        EXPECT_EQ(application.registeredUserNotificationTypes(), c.settings ? std::optional<uint32_t>(7) : std::nullopt);
        EXPECT_EQ(application.isRegisteredForRemoteNotifications(), c.registered);
    }
}

TEST_F(AppDelegateTest, ALaunchAfterTheViewerAcceptedThePromptRegistersAndPushTrafficGoesToTheEngagementService)
{
    // With no delegate attached, accepting the prompt only records the answer. Otherwise it would
    // register at once, and the test could not tell that from the launch's own registration.
    ui::Application::sharedApplication().setDelegate(nullptr); // the prompt's own registration is not under test
    QMPushNotificationsRequestManager::sharedManager().userRequestedNotificationAlert();
    ui::Application::sharedApplication().setDelegate(delegate);
    launch();
    auto& application = ui::Application::sharedApplication();
    EXPECT_TRUE(application.isRegisteredForRemoteNotifications());
    // Exactly one request, so the launch acted on the stored acceptance without asking twice.
    EXPECT_EQ(calls("userNotificationCenter", "requestAuthorization").size(), 1u);

    delegate->applicationDidRegisterForRemoteNotificationsWithDeviceToken(application, "<0a1b2c3d>");
    EXPECT_EQ(calls("engagement", "registerDeviceToken")[0].arguments["deviceToken"], "<0a1b2c3d>");
    delegate->applicationDidFailToRegisterForRemoteNotifications(application, "no network");
    EXPECT_EQ(logLines.back(), "Failed to register remote notifications: no network");

    int finished = 0;
    const json payload = { { "aps", { { "alert", "New episode" } } } };
    // Both callbacks add to one counter. A total of 2 shows that neither delivery path left the
    // system waiting for its completion.
    delegate->applicationDidReceiveRemoteNotification(application, payload, [&](ui::BackgroundFetchResult) { ++finished; });
    sdk::UserNotificationCenter::currentNotificationCenter().deliverResponse({ { "action", "open" } }, [&] { ++finished; });
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(calls("engagement", "registerApplicationDidReceiveRemoteNotification")[0].arguments["userInfo"], payload);
    EXPECT_EQ(calls("engagement", "userNotificationCenterDidReceiveNotificationResponse")[0].arguments["response"], json({ { "action", "open" } }));

    // Back to a viewer who has not answered, for the tests that follow in this process.
    const auto& defaults = QMPushNotificationsRequestManager::sharedManager().userDefaults();
    // The acceptance is kept in the user defaults, which outlive the fixture, so the key is
    // removed and the removal written out.
    defaults->removeObjectForKey(QMPushNotificationsRequestManager::kHasAllowedNotificationsKey);
    defaults->synchronize();
}

TEST_F(AppDelegateTest, AnUncaughtFailureIsReportedAsAGeneralErrorWithItsCallStack)
{
    // Called without a launch, so this report is the only event after firstEvent. The two frames
    // are joined by a space into one stack text.
    CRVNAppDelegate::reportUncaughtFailure({ "0 quillmere main", "1 libc start" });
    auto all = events();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].value("error_code", ""), "000-0100-001");
    EXPECT_EQ(all[0].value("message", ""), "general error");
    EXPECT_EQ(all[0].value("stacktrace", ""), "0 quillmere main 1 libc start");
}

} // namespace

namespace {

// How many times the text appears in the file.
size_t occurrences(const std::filesystem::path& path, std::string_view text)
{
    // A file that does not exist reads as empty and gives 0, so a journal not yet written is a
    // valid starting point.
    std::ifstream in(path, std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    const std::string whole = read.str();
    size_t found = 0;
    // The search resumes one character after each hit, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    for (size_t at = whole.find(text); at != std::string::npos; at = whole.find(text, at + 1))
        ++found;
    return found;
}

TEST_F(AppDelegateTest, TheLaunchInstallsTheUncaughtFailureReportWhichIsStoredBeforeTheProcessEnds)
{
    // Needed before the fork, because the launch installs the handler that the child inherits.
    launch();
    const auto journal = QMTelemetryTracker::appEventsJournalPath();
    // The journal may hold such reports from earlier tests, so only the increase of one is
    // checked.
    const size_t before = occurrences(journal, "000-0100-001");
    // The failure ends the process, so it happens in a child. The child's memory is lost with it,
    // which leaves the journal file as the only proof that the report was stored.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        fnd::setLogToStderr(false);
        // Runs the installed handler and never returns, so the child cannot go on into the checks
        // meant for the parent.
        std::terminate(); // as an exception that nothing caught would
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Ended by a signal rather than by a normal exit, as an abort does.
    EXPECT_TRUE(WIFSIGNALED(status)); // the report does not stop the failure
    EXPECT_EQ(occurrences(journal, "000-0100-001"), before + 1);
}

} // namespace
