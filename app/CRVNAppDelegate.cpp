/*
 * Runs the application's launch, then answers the system's callbacks for lifecycle, links and
 * push. The launch options are copied into a member because they are read again after launch has
 * returned: the geolocation answer leads to an authentication check, and only its completion
 * decides how the launch is tracked. Those two callbacks hold the delegate weakly and do nothing
 * once it is gone. Opened URLs pass through the attribution, social and dynamic-link services
 * before the deep-link handler sees them, and the handler gets the window made at launch. The
 * posted activation notifications drive CRVNAppRefreshHandler, which therefore has to exist before
 * the first of them.
 */
#include "app/CRVNAppDelegate.h"

#include "app/CRVNAppNotifications.h"
#include "app/CRVNAppRefreshHandler.h"
#include "app/CRVNDeepLinkHandler.h"
#include "app/CRVNLoadingViewController.h"
#include "config/CRVNConfiguration.h"
#include "config/CRVNDeploymentSettings.h"
#include "config/CRVNEnvironment.h"
#include "config/CRVNEnvironmentValues.h"
#include "content/CRVNWatchService.h"
#include "content/QMDataMediator.h"
#include "home/CRVNEffectFactory.h"
#include "platform/av/AudioSession.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DataDirectory.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/UncaughtFailure.h"
#include "platform/net/URLCache.h"
#include "platform/sdk/AppAnalyticsClient.h"
#include "platform/sdk/DynamicLinksClient.h"
#include "platform/sdk/EngagementClient.h"
#include "platform/sdk/InAppFeedbackClient.h"
#include "platform/sdk/MicrobloggingKit.h"
#include "platform/sdk/SocialAppEventsClient.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "player_screens/ChromecastManager.h"
#include "playback/Watchwith.h"
#include "signin/CRVNAuth.h"
#include "tracking/CRVNAmplitudeTracker.h"
#include "tracking/CRVNNewRelicTracker.h"
#include "tracking/CRVNTracker.h"
#include "tracking/QMOmnitureTracker.h"
#include "tracking/QMTAppEvent.h"
#include "tracking/QMTErrorEvent.h"
#include "tracking/QMTSessionEvent.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/CRVNViewAdditions.h"

#include <cmath>
#include <filesystem>
#include <system_error>

namespace {

using crvn_environment::stringValue;

// The viewer counts as an existing user when the image cache's folder is there as a folder.
bool cacheDirectoryExists()
{
    // With the error_code overload, a missing folder or a failed lookup gives false instead of
    // throwing, so the launch goes on and the viewer counts as new.
    std::error_code error;
    const auto path = fnd::cachesDirectory() / CRVNConfiguration::sharedConfiguration().corvaneCacheDirectory();
    return std::filesystem::is_directory(path, error);
}

} // namespace

// Defined here rather than in the header, which only forward-declares CRVNTracker: the unique_ptr
// member needs the complete type wherever it may have to destroy its object.
CRVNAppDelegate::CRVNAppDelegate() = default;

// Needs the complete CRVNTracker for the same reason; defaulting it in the header would not
// compile for files that lack the tracker's definition.
CRVNAppDelegate::~CRVNAppDelegate() = default;

// Both callers take an empty result as a launch without a link: startOutsideServices then asks for
// a deferred app link, and onGeolocationCompleted tracks a plain launch.
std::optional<std::string> CRVNAppDelegate::launchURL(const nlohmann::json& launchOptions)
{
    return stringValue(launchOptions, ui::UIApplicationLaunchOptionsURLKey);
}

void CRVNAppDelegate::reportUncaughtFailure(const std::vector<std::string>& callStack)
{
    std::string stacktrace;
    for (const auto& symbol : callStack) {
        // The separator goes in only once there is text, so frames "a" and "b" become "a b" with
        // no leading space. An empty call stack still sends the event, with an empty stacktrace.
        if (!stacktrace.empty())
            stacktrace += ' ';
        stacktrace += symbol;
    }
    QMTelemetryTracker::sharedManager().trackErrorEventWithCode(QMTErrorEventCodeError,
        { { "stacktrace", stacktrace }, { "error_code", kUncaughtFailureErrorCode }, { "message", kUncaughtFailureMessage } });
}

bool CRVNAppDelegate::applicationDidFinishLaunchingWithOptions(ui::Application& application, const nlohmann::json& launchOptions)
{
    // An empty dictionary is how the platform says "no launch options".
    m_hasLaunchOptions = launchOptions.is_object() && !launchOptions.empty();
    // Anything that is not a filled object, such as null or an array, is stored as an empty
    // object, so later readers can rely on the member being an object.
    m_launchOptions = m_hasLaunchOptions ? launchOptions : nlohmann::json::object();

    // 1. The last word of a failing process.
    fnd::setUncaughtExceptionHandler([](const std::string&, const std::string&, std::vector<std::string> callStack) {
        // The lambda captures nothing and the report is a static method, so reporting does not
        // depend on a live delegate. It is installed before the other steps so that a failure in
        // them is covered too.
        reportUncaughtFailure(callStack);
    });
    auto& telemetry = QMTelemetryTracker::sharedManager();
    // 2, 3.
    nlohmann::json launched = nlohmann::json::object();
    if (m_hasLaunchOptions)
        launched["description"] = fnd::format("%@", m_launchOptions);
    // A launch also counts as coming to the foreground, so both events go out here, in this order.
    // Later foreground events come from applicationWillEnterForeground.
    telemetry.trackAppEventWithCode(QMTAppEventCodeAppLaunched, launched);
    telemetry.trackAppEventWithCode(QMTAppEventCodeAppForeground);
    // 4.
    m_existingUser = cacheDirectoryExists();
    // 5 to 9: the shared services that must exist before the first screen.
    m_deepLinkHandler = std::make_shared<CRVNDeepLinkHandler>();
    m_deepLinkHandler->setSkipDelay(false);
    CRVNEffectFactory::sharedFactory().loadAllEffects();
    QMDataMediator::sharedMediator();
    // The returned reference is dropped because the call is made for its side effect: the
    // handler's constructor subscribes to the activation notifications. Created later, it could
    // miss the first resign and would have no time to measure from.
    CRVNAppRefreshHandler::sharedHandler();
    installLaunchScreenMakers();
    m_tracker = std::make_unique<CRVNTracker>();
    // 10 to 12.
    sdk::MicrobloggingKit::shared().start(CRVNDeploymentSettings::sharedSettings().microbloggingAPIURL());
    net::URLCache::setSharedURLCache(std::make_shared<net::URLCache>(kURLCacheMemoryCapacity, kURLCacheDiskCapacity, std::string(kURLCacheDiskPath)));
    auto& audioSession = av::AudioSession::sharedInstance();
    // The ambient category mixes with other applications' audio and obeys the silent switch. It is
    // set before the session is activated, and a failure of either step is only logged, so the
    // launch continues without it.
    if (auto error = audioSession.setCategory(av::AVAudioSessionCategoryAmbient))
        fnd::logMessage("Audio session category not set: " + error->localizedDescription());
    if (auto error = audioSession.setActive(true))
        fnd::logMessage("Audio session not activated: " + error->localizedDescription());
    // 13.
    ChromecastManager::sharedManager().setupChromecastManager();
    // 14. No two views track touches at the same time, from the first screen on.
    makeEveryViewTouchExclusive();
    m_window = ui::Window::create(ui::Screen::mainScreen().bounds());
    // The root is in place before the window becomes visible, so the first thing shown is the
    // loading screen rather than an empty window.
    m_window->setRootViewController(std::make_shared<CRVNLoadingViewController>());
    m_window->setBackgroundColor(gfx::Color::black());
    m_window->makeKeyAndVisible();
    // 15 to 21.
    startOutsideServices(application);
    // 22.
    if (QMPushNotificationsRequestManager::sharedManager().shouldRequestNotificationsPermissions())
        registerForPushNotifications();
    // 23, 24.
    Watchwith::sharedInstance().updateReducedAdsState();
    application.beginReceivingRemoteControlEvents();
    // 25. The steps that follow do not wait for the answer.
    std::weak_ptr<CRVNAppDelegate> weakSelf = weak_from_this();
    // The answer's content is ignored; only its arrival matters, since it starts the telemetry
    // session. The delegate must be owned by a shared_ptr, otherwise weakSelf is empty from the
    // start and the session never begins this way.
    CRVNWatchService::sharedService().requestGeoLocationAuthorizationOnCompletion([weakSelf](const std::optional<nlohmann::json>&) {
        if (auto self = weakSelf.lock())
            self->onGeolocationCompleted();
    });
    // 26, 27.
    configureAppAnalytics();
    // Comes after startOutsideServices because the ids are exchanged between clients that are
    // started there.
    setAnalyticsIds();
    return true;
}

void CRVNAppDelegate::startOutsideServices(ui::Application&)
{
    const auto& environment = CRVNEnvironment::sharedEnvironment();
    const auto& feedback = environment.apptentiveInfo();
    // When no configuration can be made from the key and signature, the feedback service stays
    // unregistered and the other services still start.
    if (auto configuration = sdk::InAppFeedbackConfiguration::configurationWithKey(feedback.appKey(), feedback.appSignature())) {
        configuration->appID = feedback.appId();
        sdk::InAppFeedbackClient::shared().registerWithConfiguration(*configuration);
    }
    auto& attribution = sdk::InstallAttributionClient::shared();
    attribution.initialize(environment.tuneInfo().advertiserId(), environment.tuneInfo().conversionKey());
    CRVNAmplitudeTracker::sharedManager().initAmplitudeTracking();
    // The flag was read at launch step 4, so nothing the services started from step 5 on may write
    // to disk can change the answer.
    if (m_existingUser)
        attribution.setExistingUser(true);
    // shared_from_this throws std::bad_weak_ptr unless a shared_ptr already owns the delegate, so
    // it has to be created that way before launch runs.
    attribution.registerDeeplinkListener(std::static_pointer_cast<sdk::InstallAttributionDeeplinkListener>(shared_from_this()));
    auto& social = sdk::SocialAppEventsClient::shared();
    social.applicationDidFinishLaunching(m_launchOptions);
    sdk::EngagementClient::shared().startWithApiKey(environment.appboyInfo().apiKey(), m_launchOptions);
    // A deferred link belongs to a tap made before the application was installed. It is fetched
    // only when the launch brought no URL of its own, so the two cannot compete for the first
    // screen.
    if (!launchURL(m_launchOptions)) {
        social.fetchDeferredAppLink([](const std::optional<std::string>& url, const std::optional<fnd::Error>& error) {
            if (error)
                fnd::logMessage(fnd::format("Received error while fetching deferred app link %@", error->localizedDescription()));
            if (url)
                ui::Application::sharedApplication().openURL(*url);
        });
    }
}

void CRVNAppDelegate::configureAppAnalytics()
{
    const auto& filename = CRVNEnvironment::sharedEnvironment().firebase().filename();
    std::optional<std::filesystem::path> path;
    if (filename)
        path = fnd::Bundle::mainBundle().pathForResource(*filename, "plist");
    // A missing file name, a resource absent from the bundle and a file that yields no options all
    // end in the same empty value, handled once below.
    auto options = path ? sdk::AppAnalyticsOptions::fromContentsOfFile(*path) : std::nullopt;
    if (!options) {
        // Configuring the service without options would end the process; it stays unconfigured.
        fnd::logMessage(fnd::format("App analytics options not found: %@", filename));
        return;
    }
    // The application's own scheme, the one the deep-link router takes.
    options->deepLinkURLScheme = std::string(CRVNDeepLinkHandler::kURLScheme);
    // The scheme has to be set before this call, which is where the client receives the options.
    sdk::AppAnalyticsClient::shared().configureWithOptions(*options);
}

void CRVNAppDelegate::onGeolocationCompleted()
{
    // The start-up check completes once; a second answer starts no second session.
    if (m_geolocationCompleted)
        return;
    // Set before any work is done, so an answer arriving while the steps below run is turned away
    // as well.
    m_geolocationCompleted = true;
    trackTelemetryEvents();
    std::weak_ptr<CRVNAppDelegate> weakSelf = weak_from_this();
    // The status itself is not read. The call makes launch tracking wait until the authentication
    // check has finished.
    CRVNAuth::sharedAuth().getAuthenticationStatus([weakSelf](CRVNAuthStatus) {
        auto self = weakSelf.lock();
        if (!self)
            return;
        // A launch by link is left with the mediator as a pending deep-link event instead of being
        // tracked as a plain launch. If the URL cannot be parsed, the raw string is kept, so the
        // link is not lost from tracking.
        if (auto url = launchURL(self->m_launchOptions)) {
            auto parsed = fnd::URL::parse(*url);
            QMDataMediator::sharedMediator().setPendingDeeplinkEventTrack(parsed ? parsed->absoluteString() : *url);
        } else {
            QMOmnitureTracker::trackAppLaunchWithParams(std::nullopt);
        }
        fnd::logMessage(fnd::format("Launch options: %@", self->m_launchOptions));
    });
}

void CRVNAppDelegate::trackTelemetryEvents()
{
    auto& telemetry = QMTelemetryTracker::sharedManager();
    // The session is marked active before the device and session events are tracked. Nothing here
    // prevents a second start; that guard is in onGeolocationCompleted.
    telemetry.setSessionActive(true);
    telemetry.trackDeviceEvent();
    telemetry.trackSessionEventWithCode(QMTSessionEventCodeSessionStarted);
}

void CRVNAppDelegate::setAnalyticsIds()
{
    auto& engagement = sdk::EngagementClient::shared();
    auto& amplitude = CRVNAmplitudeTracker::sharedManager();
    // Order matters in this exchange: each id is set before it is read and passed on. The New
    // Relic id goes to the engagement service and Amplitude, then the Amplitude id goes to the
    // engagement service and New Relic.
    CRVNNewRelicTracker::setNewRelicId();
    engagement.setStringCustomUserAttribute("newrelic_id", CRVNNewRelicTracker::getNewRelicId());
    amplitude.setNewRelicId();
    amplitude.setAmplitudeId();
    const auto amplitudeId = amplitude.getAmplitudeId();
    engagement.setStringCustomUserAttribute("amplitude_id", amplitudeId);
    CRVNNewRelicTracker::setAmplitudeId(amplitudeId);
    // Without a stored value, none of the three services is given one.
    if (auto zolt = CRVNWatchService::sharedService().ZOLTForGeoLocationCookie()) {
        amplitude.setZOLT();
        engagement.setStringCustomUserAttribute("zolt", *zolt);
        CRVNNewRelicTracker::setZOLT();
    }
}

// MARK: - Lifecycle

void CRVNAppDelegate::applicationWillResignActive(ui::Application&)
{
    QMTelemetryTracker::sharedManager().trackAppEventWithCode(QMTAppEventCodeAppBackground);
    // CRVNAppRefreshHandler notes the time of departure on this notification and later measures
    // the absence from it.
    fnd::NotificationCenter::defaultCenter().postNotificationName(kAppDelegateWillResignActiveNotification);
}

// Nothing is left to do here: the background event is already tracked in
// applicationWillResignActive.
void CRVNAppDelegate::applicationDidEnterBackground(ui::Application&) {}

void CRVNAppDelegate::applicationWillEnterForeground(ui::Application&)
{
    QMTelemetryTracker::sharedManager().trackAppEventWithCode(QMTAppEventCodeAppForeground);
}

void CRVNAppDelegate::applicationDidBecomeActive(ui::Application& application)
{
    sdk::InstallAttributionClient::shared().measureSession();
    application.setApplicationIconBadgeNumber(0);
    // Makes CRVNAppRefreshHandler compare the time away with its time-out, then either start a
    // reset or run the actions waiting for one.
    fnd::NotificationCenter::defaultCenter().postNotificationName(kAppDelegateDidBecomeActiveNotification);
}

void CRVNAppDelegate::applicationWillTerminate(ui::Application&)
{
    auto& telemetry = QMTelemetryTracker::sharedManager();
    // The session's end is tracked before the final send so that it can still go out with it. That
    // send may hold up termination for kTerminationDeliveryWait, 2 seconds, so slow work should
    // not be added here.
    telemetry.trackSessionEventWithCode(QMTSessionEventCodeSessionEnded);
    telemetry.invalidateDeliveryTimer();
    telemetry.sendPendingAppEventsWaitingForReply(kTerminationDeliveryWait);
}

// MARK: - Links

bool CRVNAppDelegate::applicationOpenURL(ui::Application& application, const std::string& url, const nlohmann::json& options)
{
    // Stays a JSON null when the options are not an object or carry no annotation.
    nlohmann::json annotation;
    if (options.is_object()) {
        if (auto found = options.find(ui::UIApplicationOpenURLOptionsAnnotationKey); found != options.end())
            annotation = *found;
    }
    return applicationOpenURLSourceApplication(application, url,
        stringValue(options, ui::UIApplicationOpenURLOptionsSourceApplicationKey), annotation);
}

bool CRVNAppDelegate::applicationOpenURLSourceApplication(ui::Application&, const std::string& url,
    const std::optional<std::string>& sourceApplication, const nlohmann::json& annotation)
{
    QMTelemetryTracker::sharedManager().trackAppEventWithCode(QMTAppEventCodeAppDeepLink);
    // Attribution is told of the URL before anyone can claim it, so links taken by the social
    // service are counted too.
    sdk::InstallAttributionClient::shared().applicationDidOpenURL(url, sourceApplication);
    if (sdk::SocialAppEventsClient::shared().applicationOpenURL(url, sourceApplication, annotation))
        return true;
    // A recognised dynamic link ends the search even if it carries no URL: the handler then gets
    // an empty value, and the custom-scheme route below is not tried.
    if (auto link = sdk::DynamicLinksClient::shared().dynamicLinkFromCustomSchemeURL(url)) {
        return m_deepLinkHandler->handleDynamicUrl(link->url ? fnd::URL::parse(*link->url) : std::nullopt, m_window);
    }
    return m_deepLinkHandler->handleURL(fnd::URL::parse(url), m_window);
}

bool CRVNAppDelegate::applicationContinueUserActivity(ui::Application&, const ui::UserActivity& activity)
{
    std::weak_ptr<CRVNAppDelegate> weakSelf = weak_from_this();
    // The returned value is the service's own answer to whether it takes the link, not whether the
    // handler managed to open it.
    return sdk::DynamicLinksClient::shared().handleUniversalLink(activity.webpageURL,
        [weakSelf](const std::optional<sdk::DynamicLink>& link, const std::optional<fnd::Error>& error) {
            auto self = weakSelf.lock();
            if (!self || error)
                return;
            // An error stops before this point, but a reply without a link, or with one that does
            // not parse, still reaches the handler as an empty URL.
            std::optional<fnd::URL> url;
            if (link && link->url)
                url = fnd::URL::parse(*link->url);
            self->m_deepLinkHandler->handleDynamicUrl(url, self->m_window);
        });
}

void CRVNAppDelegate::didReceiveDeeplink(const std::optional<std::string>& deeplink)
{
    if (deeplink)
        ui::Application::sharedApplication().openURL(*deeplink);
}

// MARK: - Push notifications

void CRVNAppDelegate::registerForPushNotifications()
{
    auto& application = ui::Application::sharedApplication();
    const double foundationVersion = std::floor(fnd::Device::currentDevice().foundationVersionNumber());
    // The version is rounded down before comparing, so the fraction never counts: 1299.8 becomes
    // 1299 and takes the older path, while 1300 uses the notification center. Likewise 1047.9
    // becomes 1047, which is not above 1047.25, so nothing is registered; 1048 is the first whole
    // version that is.
    if (foundationVersion > kUserNotificationCenterFoundationVersion) {
        auto& center = sdk::UserNotificationCenter::currentNotificationCenter();
        center.setDelegate(std::static_pointer_cast<sdk::UserNotificationCenterDelegate>(shared_from_this()));
        center.requestAuthorizationWithOptions(kPushAuthorizationOptions, [](bool, const std::optional<fnd::Error>&) {
            fnd::logMessage("Permission granted.");
        });
        // Does not wait for the viewer's answer to the permission request; the device token
        // arrives separately through its own callback.
        application.registerForRemoteNotifications();
    } else if (foundationVersion > kNotificationSettingsFoundationVersion) {
        application.registerForRemoteNotifications();
        application.registerUserNotificationSettings(kPushAuthorizationOptions);
    }
}

void CRVNAppDelegate::applicationDidRegisterForRemoteNotificationsWithDeviceToken(ui::Application&, const std::string& token)
{
    sdk::EngagementClient::shared().registerDeviceToken(fnd::format("%@", token));
}

void CRVNAppDelegate::applicationDidFailToRegisterForRemoteNotifications(ui::Application&, const std::string& error)
{
    // A failure is only logged; nothing here tries again.
    fnd::logMessage(fnd::format("Failed to register remote notifications: %@", error));
}

void CRVNAppDelegate::applicationDidRegisterUserNotificationSettings(ui::Application&, uint32_t) {}

void CRVNAppDelegate::applicationDidReceiveRemoteNotification(ui::Application&, const nlohmann::json& userInfo,
    std::function<void(ui::BackgroundFetchResult)> completionHandler)
{
    // The completion handler is moved away, so the engagement client now has the duty to call it,
    // and this method must not use it afterwards.
    sdk::EngagementClient::shared().registerApplicationDidReceiveRemoteNotification(userInfo, std::move(completionHandler));
}

void CRVNAppDelegate::userNotificationCenterDidReceiveNotificationResponse(sdk::UserNotificationCenter&,
    const nlohmann::json& response, std::function<void()> completionHandler)
{
    sdk::EngagementClient::shared().userNotificationCenterDidReceiveNotificationResponse(response, std::move(completionHandler));
}

void CRVNAppDelegate::remoteControlReceivedWithEvent(ui::RemoteControlEvent)
{
    fnd::logMessage(fnd::format("%s", "remoteControlReceivedWithEvent:"));
}
