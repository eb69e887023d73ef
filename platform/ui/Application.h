// The application object: its delegate and the lifecycle the system drives (launch, resign active,
// background, foreground, become active, terminate), the windows and the key window, URLs opened by
// the system into the application (open-URL, continued user activities) and by the application
// into the system (recorded; nothing is launched, and the application's own URLs come back to it),
// the badge number, remote-control events, the status bar, and the interface orientation that
// follows the device's within what the screens allow.
//
// Here the "system" is whoever calls the simulate-style entry points: the runner and the tests.
#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/ui/Responder.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class Window;

enum class ApplicationState { Active = 0, Inactive = 1, Background = 2 };

// Interface orientations with the platform's values.
enum class InterfaceOrientation { Unknown = 0, Portrait = 1, PortraitUpsideDown = 2, LandscapeRight = 3, LandscapeLeft = 4 };
// Device orientations with the platform's values (note: device landscape left is interface landscape right).
enum class DeviceOrientation { Unknown = 0, Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3, LandscapeRight = 4, FaceUp = 5, FaceDown = 6 };

// Interface-orientation masks, as bit sets of 1 << orientation.
enum InterfaceOrientationMask : uint32_t {
    InterfaceOrientationMaskPortrait = 1 << 1,
    InterfaceOrientationMaskPortraitUpsideDown = 1 << 2,
    InterfaceOrientationMaskLandscapeRight = 1 << 3,
    InterfaceOrientationMaskLandscapeLeft = 1 << 4,
    InterfaceOrientationMaskLandscape = (1 << 3) | (1 << 4),
    InterfaceOrientationMaskAllButUpsideDown = (1 << 1) | (1 << 3) | (1 << 4),
    InterfaceOrientationMaskAll = (1 << 1) | (1 << 2) | (1 << 3) | (1 << 4),
};

inline bool isLandscape(InterfaceOrientation o)
{
    return o == InterfaceOrientation::LandscapeLeft || o == InterfaceOrientation::LandscapeRight;
}
inline uint32_t maskForOrientation(InterfaceOrientation o) { return 1u << static_cast<uint32_t>(o); }
// The interface orientation that keeps content upright on a device held this way (none for face up/down).
std::optional<InterfaceOrientation> interfaceOrientationForDevice(DeviceOrientation o);

enum class StatusBarStyle { Default = 0, LightContent = 1, DarkContent = 3 };

// A user activity handed over by the system (a universal link opened from the web).
struct UserActivity {
    std::string activityType; // "NSUserActivityTypeBrowsingWeb" for links
    std::string webpageURL;
    nlohmann::json userInfo = nlohmann::json::object();
};
inline constexpr std::string_view NSUserActivityTypeBrowsingWeb = "NSUserActivityTypeBrowsingWeb";

// What a background fetch for a remote notification brought (the system's values).
enum class BackgroundFetchResult { NewData = 0, NoData = 1, Failed = 2 };

// The older notification-settings form's types (badge, sound, alert), the system's values.
enum UserNotificationType : uint32_t {
    UserNotificationTypeBadge = 1 << 0,
    UserNotificationTypeSound = 1 << 1,
    UserNotificationTypeAlert = 1 << 2,
};

class Application;

// Every operation is optional.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    // `launchOptions` holds the launch URL under "UIApplicationLaunchOptionsURLKey" when there is one.
    virtual bool applicationDidFinishLaunchingWithOptions(Application&, const nlohmann::json& /*launchOptions*/) { return true; }
    virtual void applicationWillResignActive(Application&) {}
    virtual void applicationDidEnterBackground(Application&) {}
    virtual void applicationWillEnterForeground(Application&) {}
    virtual void applicationDidBecomeActive(Application&) {}
    virtual void applicationWillTerminate(Application&) {}
    virtual bool applicationOpenURL(Application&, const std::string& /*url*/, const nlohmann::json& /*options*/) { return false; }
    virtual bool applicationContinueUserActivity(Application&, const UserActivity&) { return false; }
    virtual void applicationDidRegisterForRemoteNotificationsWithDeviceToken(Application&, const std::string& /*token*/) {}
    virtual void applicationDidFailToRegisterForRemoteNotifications(Application&, const std::string& /*error*/) {}
    virtual void applicationDidRegisterUserNotificationSettings(Application&, uint32_t /*types*/) {}
    // The completion handler must be called once the notification's work is done.
    virtual void applicationDidReceiveRemoteNotification(Application&, const nlohmann::json& /*userInfo*/,
        std::function<void(BackgroundFetchResult)> completionHandler)
    {
        if (completionHandler)
            completionHandler(BackgroundFetchResult::NoData);
    }
    // Remote-control events that no responder took.
    virtual void remoteControlReceivedWithEvent(RemoteControlEvent) {}
    // Nothing: the window's root controller decides.
    virtual std::optional<uint32_t> supportedInterfaceOrientationsForWindow(Application&, Window*) { return {}; }
};

inline constexpr std::string_view UIApplicationLaunchOptionsURLKey = "UIApplicationLaunchOptionsURLKey";
inline constexpr std::string_view UIApplicationOpenURLOptionsSourceApplicationKey = "UIApplicationOpenURLOptionsSourceApplicationKey";
inline constexpr std::string_view UIApplicationOpenURLOptionsAnnotationKey = "UIApplicationOpenURLOptionsAnnotationKey";

class Application : public Responder {
public:
    static Application& sharedApplication();

    // The application keeps its delegate for the process, as the system does.
    std::shared_ptr<ApplicationDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { m_delegate = std::move(delegate); }

    ApplicationState applicationState() const { return m_state; }

    // The lifecycle, as the system drives it. launch() finishes launching and becomes active.
    bool launch(const nlohmann::json& launchOptions = nlohmann::json::object());
    void resignActive();
    void enterBackground();
    void enterForeground();
    void becomeActive();
    void terminate();
    // The system hands the application a URL or a user activity; answers the delegate's reply.
    bool openURLFromSystem(const std::string& url, const nlohmann::json& options = nlohmann::json::object());
    bool continueUserActivity(const UserActivity& activity);

    // Windows, back to front by level (then by the order they were shown).
    std::vector<std::shared_ptr<Window>> windows() const;
    std::shared_ptr<Window> keyWindow() const { return m_keyWindow.lock(); }
    // Used by Window.
    void showWindow(const std::shared_ptr<Window>& window);
    void makeKey(const std::shared_ptr<Window>& window);
    void removeWindow(const Window& window);

    // Opening a URL: recorded, answered with `canOpenURL`; a URL of one of the application's own
    // schemes comes back through openURLFromSystem on a later turn of the main run loop, with the
    // application's bundle identifier as the source application.
    void openURL(const std::string& url, const nlohmann::json& options = nlohmann::json::object(),
        std::function<void(bool)> completion = {});
    bool canOpenURL(const std::string& url) const;
    // The schemes of the main bundle's Info.plist "CFBundleURLTypes", in lower case.
    static std::vector<std::string> ownURLSchemes();
    // Schemes that canOpenURL and openURL succeed for ("http", "https" unless changed).
    void setOpenableSchemes(std::vector<std::string> schemes) { m_openableSchemes = std::move(schemes); }
    const std::vector<std::string>& openedURLs() const { return m_openedURLs; }

    long applicationIconBadgeNumber() const { return m_badgeNumber; }
    void setApplicationIconBadgeNumber(long number) { m_badgeNumber = number; }

    // Remote notifications: registration is recorded; the token arrives through the delegate.
    void registerForRemoteNotifications();
    bool isRegisteredForRemoteNotifications() const { return m_registeredForRemoteNotifications; }
    // The older settings form: recorded, then confirmed to the delegate.
    void registerUserNotificationSettings(uint32_t types);
    std::optional<uint32_t> registeredUserNotificationTypes() const { return m_userNotificationTypes; }

    void beginReceivingRemoteControlEvents() { m_receivingRemoteControlEvents = true; }
    void endReceivingRemoteControlEvents() { m_receivingRemoteControlEvents = false; }
    bool isReceivingRemoteControlEvents() const { return m_receivingRemoteControlEvents; }
    // A remote-control event from the system: to the first responder and up its chain, else the key
    // window's visible controller and up, else the delegate. Dropped unless receiving.
    void sendRemoteControlEvent(RemoteControlEvent event);

    // The status bar: set directly, or from the view controllers (see ViewController).
    bool isStatusBarHidden() const { return m_statusBarHidden; }
    void setStatusBarHidden(bool hidden) { m_statusBarHidden = hidden; }
    StatusBarStyle statusBarStyle() const { return m_statusBarStyle; }
    void setStatusBarStyle(StatusBarStyle style) { m_statusBarStyle = style; }
    // Recomputes the status bar from the key window's controllers.
    void updateStatusBarAppearance();

    // Orientation. The device's orientation is the system's input; the interface follows it when the
    // key window's top full-screen controller supports it.
    InterfaceOrientation statusBarOrientation() const { return m_interfaceOrientation; }
    DeviceOrientation deviceOrientation() const { return m_deviceOrientation; }
    void setDeviceOrientation(DeviceOrientation orientation);
    // Turns the interface to the device's orientation when allowed (attemptRotationToDeviceOrientation).
    void attemptRotationToDeviceOrientation();
    // The orientations the key window's top full-screen controller allows.
    uint32_t supportedInterfaceOrientations() const;

    bool isIdleTimerDisabled() const { return m_idleTimerDisabled; }
    void setIdleTimerDisabled(bool disabled) { m_idleTimerDisabled = disabled; }
    bool isNetworkActivityIndicatorVisible() const { return m_networkActivityIndicatorVisible; }
    void setNetworkActivityIndicatorVisible(bool visible) { m_networkActivityIndicatorVisible = visible; }

    Responder* nextResponder() const override { return nullptr; }
    void remoteControlReceivedWithEvent(RemoteControlEvent event) override;

    // Back to a fresh, inactive application with no windows, delegate or records (tests).
    void reset();

private:
    Application() = default;
    void rotateInterfaceTo(InterfaceOrientation orientation);

    std::shared_ptr<ApplicationDelegate> m_delegate;
    std::vector<std::shared_ptr<Window>> m_windows; // shown windows, kept alive while shown
    std::weak_ptr<Window> m_keyWindow;
    std::vector<std::string> m_openedURLs;
    std::vector<std::string> m_openableSchemes { "http", "https" };
    ApplicationState m_state = ApplicationState::Inactive;
    InterfaceOrientation m_interfaceOrientation = InterfaceOrientation::Unknown;
    DeviceOrientation m_deviceOrientation = DeviceOrientation::Unknown;
    StatusBarStyle m_statusBarStyle = StatusBarStyle::Default;
    long m_badgeNumber = 0;
    bool m_statusBarHidden = false;
    bool m_receivingRemoteControlEvents = false;
    bool m_registeredForRemoteNotifications = false;
    std::optional<uint32_t> m_userNotificationTypes;
    bool m_idleTimerDisabled = false;
    bool m_networkActivityIndicatorVisible = false;
};

} // namespace ui
