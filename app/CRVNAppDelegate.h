// The application delegate: brings the process up in one fixed order (shared services, URL cache,
// audio session, the window with the launch screen at its root, the outside services), starts the
// telemetry session once the geolocation check has answered, routes opened URLs and universal links
// to the deep-link router, registers for push notifications and hands push traffic to the
// engagement service, and turns the lifecycle callbacks into telemetry events and the two
// application-wide notifications (CRVNAppNotifications.h).
//
// It is also the system notification center's delegate (once push registration has run on a
// system that has the center) and the install-attribution service's deep-link listener. It lives
// for the whole process. Main thread only.
#pragma once

#include "app/CRVNDeepLinkHandler.h"
#include "app/QMPushNotificationsRequestManager.h"
#include "platform/foundation/Clock.h"
#include "platform/sdk/InstallAttributionClient.h"
#include "platform/sdk/UserNotificationCenter.h"
#include "platform/ui/Application.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class CRVNTracker;
namespace ui {
class Window;
}

class CRVNAppDelegate final : public ui::ApplicationDelegate,
                              public QMPushNotificationsRegistering,
                              public sdk::InstallAttributionDeeplinkListener,
                              public sdk::UserNotificationCenterDelegate,
                              public std::enable_shared_from_this<CRVNAppDelegate> {
public:
    // The shared URL cache the launch installs.
    static constexpr uint64_t kURLCacheMemoryCapacity = 0xF00000; // 15 MiB
    static constexpr uint64_t kURLCacheDiskCapacity = 0x3200000; // 50 MiB
    static constexpr std::string_view kURLCacheDiskPath = "crvncache";
    // The telemetry report of an uncaught failure.
    static constexpr std::string_view kUncaughtFailureErrorCode = "000-0100-001";
    static constexpr std::string_view kUncaughtFailureMessage = "general error";
    // Badge, sound and alert, for both forms of push registration.
    static constexpr uint32_t kPushAuthorizationOptions = 7;
    // The Foundation version numbers above which each push registration path applies.
    static constexpr double kUserNotificationCenterFoundationVersion = 1299;
    static constexpr double kNotificationSettingsFoundationVersion = 1047.25;
    // How long termination waits for the reply of its last telemetry post: a batch whose delivery
    // is not read back would be sent again at the next launch.
    static constexpr fnd::Duration kTerminationDeliveryWait = std::chrono::seconds(2);

    CRVNAppDelegate();
    ~CRVNAppDelegate() override;

    const std::shared_ptr<ui::Window>& window() const { return m_window; }
    const std::unique_ptr<CRVNTracker>& tracker() const { return m_tracker; }
    const std::shared_ptr<CRVNDeepLinkHandler>& deepLinkHandler() const { return m_deepLinkHandler; }
    // The existing-user probe's answer (launch step 4).
    bool isExistingUser() const { return m_existingUser; }

    // The launch sequence; always answers true.
    bool applicationDidFinishLaunchingWithOptions(ui::Application& application, const nlohmann::json& launchOptions) override;

    void applicationWillResignActive(ui::Application& application) override;
    void applicationDidEnterBackground(ui::Application& application) override;
    void applicationWillEnterForeground(ui::Application& application) override;
    void applicationDidBecomeActive(ui::Application& application) override;
    void applicationWillTerminate(ui::Application& application) override;

    // The open-URL route. The options form reads the source application and the annotation from
    // the options; both answer alike.
    bool applicationOpenURL(ui::Application& application, const std::string& url, const nlohmann::json& options) override;
    bool applicationOpenURLSourceApplication(ui::Application& application, const std::string& url,
        const std::optional<std::string>& sourceApplication, const nlohmann::json& annotation);
    // The universal-link route: answers what the dynamic-link service answers.
    bool applicationContinueUserActivity(ui::Application& application, const ui::UserActivity& activity) override;

    // Push registration, at launch and when the viewer accepts the application's own prompt.
    void registerForPushNotifications() override;
    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(ui::Application& application, const std::string& token) override;
    void applicationDidFailToRegisterForRemoteNotifications(ui::Application& application, const std::string& error) override;
    void applicationDidRegisterUserNotificationSettings(ui::Application& application, uint32_t types) override;
    void applicationDidReceiveRemoteNotification(ui::Application& application, const nlohmann::json& userInfo,
        std::function<void(ui::BackgroundFetchResult)> completionHandler) override;
    void userNotificationCenterDidReceiveNotificationResponse(sdk::UserNotificationCenter& center,
        const nlohmann::json& response, std::function<void()> completionHandler) override;

    // The install-attribution service's deep link: opened through the system when present.
    void didReceiveDeeplink(const std::optional<std::string>& deeplink) override;

    bool canBecomeFirstResponder() const { return true; }
    void remoteControlReceivedWithEvent(ui::RemoteControlEvent event) override;

    // The telemetry session's start (the geolocation completion's first step).
    void trackTelemetryEvents();
    // Hands the analytics services' ids to each other, and the identity cookie's user id when an
    // earlier geolocation reply left one.
    void setAnalyticsIds();

    // The report of an uncaught failure: telemetry error event 6 with the call stack.
    static void reportUncaughtFailure(const std::vector<std::string>& callStack);

private:
    void onGeolocationCompleted();
    void startOutsideServices(ui::Application& application);
    void configureAppAnalytics();
    static std::optional<std::string> launchURL(const nlohmann::json& launchOptions);

    std::shared_ptr<ui::Window> m_window;
    std::unique_ptr<CRVNTracker> m_tracker;
    std::shared_ptr<CRVNDeepLinkHandler> m_deepLinkHandler;
    nlohmann::json m_launchOptions = nlohmann::json::object();
    bool m_hasLaunchOptions = false;
    bool m_existingUser = false;
    bool m_geolocationCompleted = false;
};
