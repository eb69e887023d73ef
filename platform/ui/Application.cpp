/*
 * Runs the application's lifecycle as a small state machine, keeps the list of shown windows and
 * the key window, and routes URLs, remote-control events and rotations. The state setters change
 * `m_state` first and then tell the delegate, stepping through Inactive on the way between Active
 * and Background. The key window is the starting point for much of the rest: its root controller
 * and the chain presented from it decide the status bar, the allowed orientations and where an
 * event goes without a first responder. A device turn passes from setDeviceOrientation through the
 * checks in attemptRotationToDeviceOrientation to rotateInterfaceTo, which resizes the screen and
 * windows.
 */
#include "platform/ui/Application.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TraceEvents.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <utility>

namespace ui {

std::optional<InterfaceOrientation> interfaceOrientationForDevice(DeviceOrientation o)
{
    switch (o) {
    case DeviceOrientation::Portrait:
        return InterfaceOrientation::Portrait;
    case DeviceOrientation::PortraitUpsideDown:
        return InterfaceOrientation::PortraitUpsideDown;
    // The landscape names cross over but the numbers agree: device LandscapeLeft and interface
    // LandscapeRight are both 3.
    case DeviceOrientation::LandscapeLeft:
        return InterfaceOrientation::LandscapeRight;
    case DeviceOrientation::LandscapeRight:
        return InterfaceOrientation::LandscapeLeft;
    // Unknown, face up and face down give no answer, so the interface stays as it was when the
    // device is laid on a table.
    default:
        return std::nullopt;
    }
}

Application& Application::sharedApplication()
{
    static Application* application = new Application; // lives for the process
    return *application;
}

// Puts the fields back without going through the lifecycle methods, so no delegate hears of it. A
// new field needs a line here too, and the scheme list must match the initializer in the class.
void Application::reset()
{
    m_delegate = nullptr;
    m_windows.clear();
    m_keyWindow.reset();
    m_openedURLs.clear();
    m_openableSchemes = { "http", "https" };
    m_state = ApplicationState::Inactive;
    m_interfaceOrientation = InterfaceOrientation::Unknown;
    m_deviceOrientation = DeviceOrientation::Unknown;
    m_statusBarStyle = StatusBarStyle::Default;
    m_badgeNumber = 0;
    m_statusBarHidden = false;
    m_receivingRemoteControlEvents = false;
    m_registeredForRemoteNotifications = false;
    m_userNotificationTypes.reset();
    m_idleTimerDisabled = false;
    m_networkActivityIndicatorVisible = false;
    Screen::mainScreen().reset();
}

bool Application::launch(const nlohmann::json& launchOptions)
{
    // An orientation taken before launch is kept. Otherwise the two values are set as a matching
    // pair, so a later attemptRotationToDeviceOrientation finds nothing to turn: on a pad, device
    // LandscapeLeft maps to the interface LandscapeRight chosen here.
    if (m_interfaceOrientation == InterfaceOrientation::Unknown) {
        m_interfaceOrientation = Screen::mainScreen().isPad() ? InterfaceOrientation::LandscapeRight : InterfaceOrientation::Portrait;
        m_deviceOrientation = Screen::mainScreen().isPad() ? DeviceOrientation::LandscapeLeft : DeviceOrientation::Portrait;
    }
    bool result = true;
    // The local copy, used in the same way by the other delegate calls, keeps the delegate alive
    // if it replaces itself through setDelegate during the callback.
    if (auto d = m_delegate)
        result = d->applicationDidFinishLaunchingWithOptions(*this, launchOptions);
    // The application becomes active whatever the delegate answered; its answer only goes back to
    // the caller.
    becomeActive();
    return result;
}

void Application::resignActive()
{
    if (m_state != ApplicationState::Active)
        return;
    // Changed before the call, so a delegate that reads applicationState() already sees Inactive.
    m_state = ApplicationState::Inactive;
    if (auto d = m_delegate)
        d->applicationWillResignActive(*this);
}

void Application::enterBackground()
{
    // An active application hears applicationWillResignActive first and
    // applicationDidEnterBackground second; an inactive one hears only the latter.
    resignActive();
    if (m_state == ApplicationState::Background)
        return;
    m_state = ApplicationState::Background;
    if (auto d = m_delegate)
        d->applicationDidEnterBackground(*this);
}

void Application::enterForeground()
{
    if (m_state != ApplicationState::Background)
        return;
    // Coming forward stops at Inactive; becomeActive is a separate step, and calls this one itself
    // when started from Background.
    m_state = ApplicationState::Inactive;
    if (auto d = m_delegate)
        d->applicationWillEnterForeground(*this);
}

void Application::becomeActive()
{
    if (m_state == ApplicationState::Background)
        enterForeground();
    // Tested after enterForeground, because the delegate may have called becomeActive from its
    // foreground callback; the second notice is then left out.
    if (m_state == ApplicationState::Active)
        return;
    m_state = ApplicationState::Active;
    if (auto d = m_delegate)
        d->applicationDidBecomeActive(*this);
}

// Only tells the delegate: the state stays as it is and the process goes on.
void Application::terminate()
{
    if (auto d = m_delegate)
        d->applicationWillTerminate(*this);
}

bool Application::openURLFromSystem(const std::string& url, const nlohmann::json& options)
{
    auto d = m_delegate;
    return d && d->applicationOpenURL(*this, url, options);
}

bool Application::continueUserActivity(const UserActivity& activity)
{
    auto d = m_delegate;
    return d && d->applicationContinueUserActivity(*this, activity);
}

std::vector<std::shared_ptr<Window>> Application::windows() const
{
    auto windows = m_windows;
    // Sorts a copy, so `m_windows` keeps the order of showing, and the stable sort leaves windows
    // of one level in that order.
    std::stable_sort(windows.begin(), windows.end(), [](const auto& a, const auto& b) { return a->windowLevel() < b->windowLevel(); });
    return windows;
}

void Application::showWindow(const std::shared_ptr<Window>& window)
{
    // A window already shown keeps its place; showing it again does not bring it forward.
    if (std::find(m_windows.begin(), m_windows.end(), window) == m_windows.end()) {
        m_windows.push_back(window);
        window->setNeedsDisplay();
    }
}

void Application::makeKey(const std::shared_ptr<Window>& window)
{
    // Showing comes first because `m_keyWindow` is weak: the list is what holds the window while
    // it is key.
    showWindow(window);
    m_keyWindow = window;
    updateStatusBarAppearance();
}

void Application::removeWindow(const Window& window)
{
    // Done before the erase, since the list may hold the last reference to the window.
    if (std::any_of(m_windows.begin(), m_windows.end(), [&](const auto& w) { return w.get() == &window; }))
        window.setNeedsDisplay();
    std::erase_if(m_windows, [&](const auto& w) { return w.get() == &window; });
    if (m_keyWindow.lock().get() == &window) {
        m_keyWindow.reset();
        // Walks back from the window shown last to find the next key window. Windows at other
        // levels are passed over, and with no normal one left there is no key window.
        for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it) {
            if ((*it)->windowLevel() == Window::kLevelNormal) {
                m_keyWindow = *it;
                break;
            }
        }
    }
}

namespace {

// The scheme in lower case; nothing without one.
std::optional<std::string> lowerCaseScheme(const std::string& url)
{
    auto colon = url.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme;
}

} // namespace

bool Application::canOpenURL(const std::string& url) const
{
    auto scheme = lowerCaseScheme(url);
    // Looks only at the set list; the application's own schemes count here only if they are in it,
    // while openURL accepts them either way.
    return scheme && std::find(m_openableSchemes.begin(), m_openableSchemes.end(), *scheme) != m_openableSchemes.end();
}

std::vector<std::string> Application::ownURLSchemes()
{
    std::vector<std::string> schemes;
    const auto& info = fnd::Bundle::mainBundle().infoDictionary();
    auto types = info.find("CFBundleURLTypes");
    if (types == info.end() || !types->is_array())
        return schemes;
    for (const auto& type : *types) {
        if (!type.is_object() || !type.contains("CFBundleURLSchemes") || !type["CFBundleURLSchemes"].is_array())
            continue;
        for (const auto& scheme : type["CFBundleURLSchemes"]) {
            // The added colon means lowerCaseScheme always finds one, so the result can be
            // dereferenced: "MyApp" becomes "MyApp:" and then "myapp".
            if (scheme.is_string())
                schemes.push_back(*lowerCaseScheme(scheme.get<std::string>() + ":"));
        }
    }
    return schemes;
}

void Application::openURL(const std::string& url, const nlohmann::json& /*options*/, std::function<void(bool)> completion)
{
    const auto scheme = lowerCaseScheme(url);
    const auto own = ownURLSchemes();
    const bool ownScheme = scheme && std::find(own.begin(), own.end(), *scheme) != own.end();
    bool opened = ownScheme || canOpenURL(url);
    // Refused URLs are logged and traced below but do not enter openedURLs().
    if (opened)
        m_openedURLs.push_back(url);
    fnd::logMessage((opened ? "Opened URL in the system: " : "No application opens URL: ") + url);
    fnd::emitTraceEvent("open-url", { { "url", url }, { "opened", opened } });
    if (ownScheme) {
        // The system hands a URL of the application's own scheme back to it, after this call.
        nlohmann::json options = nlohmann::json::object();
        if (auto identifier = fnd::Bundle::mainBundle().objectForInfoDictionaryKey("CFBundleIdentifier"))
            options[std::string(UIApplicationOpenURLOptionsSourceApplicationKey)] = *identifier;
        // Captures copies of the URL and options, as the caller's string may be gone by then;
        // `this` stays valid because the shared application is never destroyed.
        fnd::RunLoop::main().post([this, url, options] { openURLFromSystem(url, options); });
    }
    // Called within openURL itself, so the caller learns the result before the delegate is handed
    // a URL of its own scheme.
    if (completion)
        completion(opened);
}

void Application::registerForRemoteNotifications()
{
    m_registeredForRemoteNotifications = true;
}

void Application::registerUserNotificationSettings(uint32_t types)
{
    // Stored before the delegate is told, so it can already read the types back from the
    // application.
    m_userNotificationTypes = types;
    if (auto d = m_delegate)
        d->applicationDidRegisterUserNotificationSettings(*this, types);
}

void Application::sendRemoteControlEvent(RemoteControlEvent event)
{
    if (!m_receivingRemoteControlEvents)
        return;
    // One target gets the event: with a first responder the window's controllers are not asked,
    // and passing it on is up to that responder.
    if (auto* first = Responder::currentFirstResponder()) {
        first->remoteControlReceivedWithEvent(event);
        return;
    }
    if (auto window = keyWindow(); window && window->rootViewController()) {
        auto top = window->rootViewController()->topPresentedViewController();
        top->remoteControlReceivedWithEvent(event);
        return;
    }
    remoteControlReceivedWithEvent(event);
}

void Application::remoteControlReceivedWithEvent(RemoteControlEvent event)
{
    // End of the chain, as nextResponder() is null here; without a delegate the event is dropped.
    if (auto d = m_delegate)
        d->remoteControlReceivedWithEvent(event);
}

namespace {

// The controller whose answers the status bar follows: the top of the key window's presentation
// chain that covers the screen or captures the status bar, then down its chosen children.
std::shared_ptr<ViewController> statusBarController(bool forStyle)
{
    auto window = Application::sharedApplication().keyWindow();
    if (!window || !window->rootViewController())
        return nullptr;
    std::shared_ptr<ViewController> chosen = window->rootViewController();
    // Goes through the whole chain and does not stop at a controller that fails the test, so a
    // full-screen one presented from a sheet still wins over the root.
    for (auto c = chosen->presentedViewController(); c; c = c->presentedViewController()) {
        auto style = c->modalPresentationStyle();
        bool covers = style == ModalPresentationStyle::FullScreen || style == ModalPresentationStyle::OverFullScreen
            || c->modalPresentationCapturesStatusBarAppearance();
        // A controller on its way out no longer counts, so the bar already follows what will be
        // uncovered.
        if (covers && !c->isBeingDismissed())
            chosen = c;
    }
    // The limit ends the walk if children name each other, or themselves, in a circle.
    for (int depth = 0; depth < 32; ++depth) {
        auto child = forStyle ? chosen->childViewControllerForStatusBarStyle() : chosen->childViewControllerForStatusBarHidden();
        if (!child)
            break;
        chosen = child;
    }
    return chosen;
}

} // namespace

void Application::updateStatusBarAppearance()
{
    // Hidden and style are looked up separately because a container may name a different child for
    // each. Without a controller the values set directly remain.
    if (auto c = statusBarController(false))
        m_statusBarHidden = c->prefersStatusBarHidden();
    if (auto c = statusBarController(true))
        m_statusBarStyle = c->preferredStatusBarStyle();
}

uint32_t Application::supportedInterfaceOrientations() const
{
    auto window = keyWindow();
    // The delegate's answer outranks the controllers and is asked for even with no key window,
    // which it then receives as null.
    if (m_delegate) {
        if (auto answer = m_delegate->supportedInterfaceOrientationsForWindow(const_cast<Application&>(*this), window.get()))
            return *answer;
    }
    if (!window || !window->rootViewController())
        return InterfaceOrientationMaskAll;
    std::shared_ptr<ViewController> chosen = window->rootViewController();
    // The choice differs from the status bar's: a Custom presentation counts here, and capturing
    // the status bar plays no part.
    for (auto c = chosen->presentedViewController(); c; c = c->presentedViewController()) {
        auto style = c->modalPresentationStyle();
        if (style == ModalPresentationStyle::FullScreen || style == ModalPresentationStyle::OverFullScreen
            || style == ModalPresentationStyle::Custom)
            chosen = c;
    }
    return chosen->supportedInterfaceOrientations();
}

void Application::setDeviceOrientation(DeviceOrientation orientation)
{
    // Kept even if the turn is refused, so a later attemptRotationToDeviceOrientation can carry it
    // out once the controllers allow it.
    m_deviceOrientation = orientation;
    attemptRotationToDeviceOrientation();
}

void Application::attemptRotationToDeviceOrientation()
{
    auto wanted = interfaceOrientationForDevice(m_deviceOrientation);
    if (!wanted || *wanted == m_interfaceOrientation)
        return;
    auto window = keyWindow();
    if (window && window->rootViewController()) {
        // shouldAutorotate is asked of the topmost controller whatever its style, whereas the mask
        // below may come from one further down.
        auto top = window->rootViewController()->topPresentedViewController();
        if (!top->shouldAutorotate())
            return;
    }
    // With AllButUpsideDown the mask is 2 + 8 + 16 = 26: LandscapeRight (1 << 3 = 8) passes,
    // PortraitUpsideDown (1 << 2 = 4) gives 0 and is refused.
    if (!(supportedInterfaceOrientations() & maskForOrientation(*wanted)))
        return;
    rotateInterfaceTo(*wanted);
}

namespace {

// Collects the blocks that controllers register while being told of the new size;
// rotateInterfaceTo runs them afterwards. It lives on that method's stack, so a controller must
// not keep a reference to it.
class RotationCoordinator : public ViewControllerTransitionCoordinator {
public:
    double transitionDuration() const override { return 0.4; }
    void animateAlongsideTransition(std::function<void()> animation, std::function<void()> completion) override
    {
        // Empty functions are left out because calling one would throw.
        if (animation)
            animations.push_back(std::move(animation));
        if (completion)
            completions.push_back(std::move(completion));
    }
    std::vector<std::function<void()>> animations;
    std::vector<std::function<void()>> completions;
};

} // namespace

void Application::rotateInterfaceTo(InterfaceOrientation orientation)
{
    bool wasLandscape = isLandscape(m_interfaceOrientation);
    m_interfaceOrientation = orientation;
    // A turn between the two landscapes, or the two portraits, leaves the size alone: the new
    // orientation is recorded, but controllers and windows are not told.
    if (wasLandscape == isLandscape(orientation) && m_interfaceOrientation != InterfaceOrientation::Unknown)
        return;
    gfx::Rect bounds = Screen::mainScreen().bounds();
    // Taking the longer and shorter side makes the result independent of how the screen stands
    // now: 768 by 1024 and 1024 by 768 both give 1024 by 768 for landscape.
    double longSide = std::max(bounds.width(), bounds.height()), shortSide = std::min(bounds.width(), bounds.height());
    gfx::Size size = isLandscape(orientation) ? gfx::Size { longSide, shortSide } : gfx::Size { shortSide, longSide };
    Screen::mainScreen().setBounds({ 0, 0, size.width, size.height });

    RotationCoordinator coordinator;
    // Controllers are told while their windows still have the old frames, though the screen
    // already reports the new bounds. Each controller in a window's presentation chain shares the
    // one coordinator.
    for (auto& window : windows()) {
        if (auto root = window->rootViewController()) {
            for (auto c = root; c; c = c->presentedViewController())
                c->viewWillTransitionToSize(size, coordinator);
        }
    }
    for (auto& window : windows())
        window->setFrame({ 0, 0, size.width, size.height });
    // Run once the frames are new and before layoutIfNeeded, so layout changes made in these
    // blocks are picked up before the completions run. They run at once, without waiting for
    // transitionDuration().
    for (auto& animation : coordinator.animations)
        animation();
    for (auto& window : windows())
        window->layoutIfNeeded();
    for (auto& completion : coordinator.completions)
        completion();
}

} // namespace ui
