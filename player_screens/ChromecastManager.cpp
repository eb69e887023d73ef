/*
 * Connects the casting service's session events to one set of flags and passes the player's
 * commands on to the receiver. Set-up registers a single listener object, whose callbacks change
 * the casting flag and the captions flag through the private sessionDid methods. Queries and
 * relays keep no session of their own: they look up the current one at each call and fall back to
 * doing nothing or to a default when it is gone. Captions go either through the media's text
 * tracks or through the message channel, and a flag remembers when tracks were used.
 */
#include "player_screens/ChromecastManager.h"

#include "config/CRVNEnvironment.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/sdk/CastUIStyle.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ProgressView.h"
#include "player_screens/CRVNPlayerViewController.h"
#include "tracking/QMOmnitureTracker.h"
#include "tracking/QMTSessionEvent.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/CRVNAppFonts.h"

// The session manager's callbacks, handed to the manager.
class ChromecastSessionListener final : public sdk::CastSessionManagerListener, public sdk::CastLoggerDelegate {
public:
    // Holds a plain reference, so the manager must outlive the listener. The shared manager does:
    // it is never deleted, and resetting it for tests assigns into the same object.
    explicit ChromecastSessionListener(ChromecastManager& manager)
        : m_manager(manager)
    {
    }
    // Reports the request for tracking only; the casting flag waits for didStartSession, since the
    // attempt can still fail.
    void willStartSession(sdk::CastSession&) override { QMOmnitureTracker::trackRequestToConnectoToCastingDevice("chromecast", ""); }
    void didStartSession(sdk::CastSession&) override { m_manager.sessionDidStart(); }
    void didResumeSession(sdk::CastSession&) override { m_manager.sessionDidResume(); }
    void didEndSession(sdk::CastSession&, const std::string&) override { m_manager.sessionDidEnd(); }
    void didFailToStartSession(sdk::CastSession&, const std::string&) override { m_manager.sessionDidFail(); }

    void logMessage(const std::string& message, const std::string& function) override
    {
        fnd::logMessage(fnd::format("[CAST] CC MANAGER FUNCTION: %@ MESSAGE: %@", function, message));
    }

private:
    ChromecastManager& m_manager;
};

namespace {

// The application's accent: progress, navigation bar tint and button titles.
const gfx::Color kCastAccentColor = gfx::Color::rgba(0.0352, 0.717, 0.76);
constexpr double kNavigationBarTitleSize = 25;

// Null both without a session and with a session that has no media client, so callers need a
// single check. The client is fetched anew for each call, because a stored one could belong to a
// session that has ended.
std::shared_ptr<sdk::CastRemoteMediaClient> currentMediaClient(const ChromecastManager& manager)
{
    const auto session = manager.currentSession();
    return session ? session->remoteMediaClient() : nullptr;
}

// The rules fill a property only where the view's own code has not set it, so that a screen's
// explicit choice wins over the application-wide look.
void setProgressTintRule(ui::Appearance& proxy)
{
    proxy.setValue("progressTintColor", [](ui::View& view) {
        if (auto* progress = dynamic_cast<ui::ProgressView*>(&view); progress && !progress->progressTintColor())
            progress->setProgressTintColor(kCastAccentColor);
    });
}

void setAppearanceRules()
{
    // The same rule is registered for progress views in general and for those inside the service's
    // mini and expanded controls, so the accent is also set for the more specific containers.
    setProgressTintRule(ui::Appearance::appearanceForClass("ProgressView"));
    setProgressTintRule(ui::Appearance::appearanceForClassWhenContainedIn("ProgressView", { std::string(sdk::kCastMiniMediaControlsClassName) }));
    setProgressTintRule(ui::Appearance::appearanceForClassWhenContainedIn("ProgressView", { std::string(sdk::kCastExpandedMediaControlsClassName) }));

    auto& navigationBar = ui::Appearance::appearanceForClass("NavigationBar");
    const auto titleFont = gfx::Font::fontWithName(CRVNAppFonts::kUniversLTUltraCondensed, kNavigationBarTitleSize);
    navigationBar.setValue("titleTextAttributes", [titleFont](ui::View& view) {
        auto* bar = dynamic_cast<ui::NavigationBar*>(&view);
        if (!bar || bar->titleTextAttributes().font || !titleFont)
            return;
        // The attributes are copied and given back with just the font changed, so other title
        // attributes the bar already has are kept.
        auto attributes = bar->titleTextAttributes();
        attributes.font = *titleFont;
        bar->setTitleTextAttributes(std::move(attributes));
    });
    navigationBar.setValue("barTintColor", [](ui::View& view) {
        if (auto* bar = dynamic_cast<ui::NavigationBar*>(&view); bar && !bar->barTintColor())
            bar->setBarTintColor(gfx::Color::whiteColor());
    });
    navigationBar.setTintColor(kCastAccentColor);

    ui::Appearance::appearanceForClass("Button").setValue("titleColorNormal", [](ui::View& view) {
        if (auto* button = dynamic_cast<ui::Button*>(&view); button && !button->titleColorForState(ui::ControlStateNormal))
            button->setTitleColor(kCastAccentColor, ui::ControlStateNormal);
    });
}

} // namespace

// Created on the first call and never destroyed, so references to it stay valid even while static
// objects are torn down at exit.
ChromecastManager& ChromecastManager::sharedManager()
{
    static ChromecastManager* manager = new ChromecastManager; // lives for the process
    return *manager;
}

// Assigns a fresh manager over the shared one instead of replacing the pointer, so references
// already handed out still point at the live object. The old listener, channel and player screen
// are released by the assignment.
void resetSharedChromecastManagerForTesting()
{
    ChromecastManager::sharedManager() = ChromecastManager();
}

std::shared_ptr<sdk::CastButton> ChromecastManager::customCastButton()
{
    auto button = sdk::CastButton::create();
    button->setInactiveIcon(gfx::Image::imageNamed("cast_icon_disconnected"), gfx::Image::imageNamed("cast_icon_connected"),
        { gfx::Image::imageNamed("cast_icon_connecting1"), gfx::Image::imageNamed("cast_icon_connecting2"),
            gfx::Image::imageNamed("cast_icon_connecting3") });
    return button;
}

// A set m_listener marks the set-up as done, so a second call returns before it could register
// another listener or repeat the appearance rules.
void ChromecastManager::setupChromecastManager()
{
    if (m_listener)
        return;
    auto& context = sdk::CastContext::shared();
    // 1, 2: options, then the log and the sessions.
    context.setSharedInstanceWithReceiverApplicationID(CRVNEnvironment::sharedEnvironment().chromecastInfo().appReceiverId());
    // One object serves as both session listener and log delegate. The two members own it; the
    // service holds it weakly, so without them it would be gone when this method returns.
    auto listener = std::make_shared<ChromecastSessionListener>(*this);
    m_listener = listener;
    m_logger = listener;
    sdk::CastLogger::sharedInstance().setDelegate(m_logger);
    context.sessionManager().addListener(m_listener);
    // 3, 4: the service's controls.
    context.setUseDefaultExpandedMediaControls(true);
    auto& style = sdk::CastUIStyle::sharedInstance();
    auto& mini = style.miniController();
    mini.backgroundColor = gfx::Color::black();
    mini.bodyTextColor = gfx::Color::whiteColor();
    mini.headingTextColor = gfx::Color::whiteColor();
    mini.captionTextColor = gfx::Color::whiteColor();
    mini.iconTintColor = gfx::Color::whiteColor();
    // Comes after the colour assignments so that the style is applied with them in place.
    style.applyStyle();
    // 5.
    setAppearanceRules();
}

std::shared_ptr<sdk::CastSession> ChromecastManager::currentSession() const
{
    return sdk::CastContext::shared().sessionManager().currentSession();
}

// Both conditions are needed: setCasting() can raise the flag with no session behind it, and a
// session can be current before a start or resume callback has set the flag.
bool ChromecastManager::appIsCasting() const
{
    return m_casting && currentSession() != nullptr;
}

bool ChromecastManager::appIsCastingVideo() const
{
    return appIsCasting() && currentMediaClient(*this) != nullptr;
}

// A result of 0 can mean the start of the stream or the lack of a media client; callers that must
// tell them apart should ask appIsCastingVideo() first.
double ChromecastManager::getCurrentPositionInCast() const
{
    const auto client = currentMediaClient(*this);
    return client ? client->approximateStreamPosition() : 0;
}

void ChromecastManager::playVideoWhileCasting()
{
    if (const auto client = currentMediaClient(*this))
        client->play();
}

void ChromecastManager::pauseVideoWhileCasting()
{
    if (const auto client = currentMediaClient(*this))
        client->pause();
}

void ChromecastManager::moveCastedVideoToPosition(double seconds)
{
    if (const auto client = currentMediaClient(*this))
        client->seekToTimeInterval(seconds);
}

// Prefers the media's own text tracks and uses the captions channel when there are none. For
// example, with tracks 1 (audio), 2 (text) and 3 (text), the list {2, 3} is made active and no
// message is sent.
void ChromecastManager::activateCastCaptions()
{
    const auto client = currentMediaClient(*this);
    if (!client)
        return;
    const auto* status = client->mediaStatus();
    // Status, media information and track list can each be missing, for instance before the
    // receiver has reported its media; then the pointer is null and the message path is taken.
    const auto* tracks = status && status->mediaInformation && status->mediaInformation->mediaTracks
        ? &*status->mediaInformation->mediaTracks
        : nullptr;
    std::vector<int64_t> textTrackIDs;
    if (tracks) {
        for (const auto& track : *tracks) {
            if (track.type == sdk::CastMediaTrackType::Text)
                textTrackIDs.push_back(track.identifier);
        }
    }
    if (!textTrackIDs.empty()) {
        client->setActiveTrackIDs(std::move(textTrackIDs));
        m_captionsTrackAvailable = true;
        return;
    }
    sendCaptionsMessage(kCaptionsOnMessage);
}

// Follows the path that switched captions on: with the flag set, an empty list leaves no track
// active; otherwise the off message goes through the channel.
void ChromecastManager::deactivateCastCaptions()
{
    const auto client = currentMediaClient(*this);
    if (!client)
        return;
    if (m_captionsTrackAvailable) {
        client->setActiveTrackIDs({});
        return;
    }
    sendCaptionsMessage(kCaptionsOffMessage);
}

// A message for a missing or unconnected channel is dropped, not queued, so the caller has to ask
// again once the channel is connected. A failed send is logged and not repeated.
void ChromecastManager::sendCaptionsMessage(std::string_view message)
{
    if (!m_captionsChannel || !m_captionsChannel->isConnected())
        return;
    std::string error;
    if (!m_captionsChannel->sendTextMessage(std::string(message), &error))
        fnd::logMessage("[CAST] Captions message not sent: " + error);
}

void ChromecastManager::setCurrentCaptionsChannel(std::shared_ptr<sdk::CastGenericChannel> channel)
{
    // The old channel has to leave the session while m_captionsChannel still points to it, before
    // the new one takes its place. Without a session there is nothing to remove it from, and the
    // member simply lets go of it.
    if (m_captionsChannel) {
        if (const auto session = currentSession())
            session->removeChannel(m_captionsChannel);
    }
    // The channel comes with new media: whether captions ran on tracks belonged to the old one.
    m_captionsTrackAvailable = false;
    m_captionsChannel = std::move(channel);
    if (m_captionsChannel)
        fnd::logMessage("[CAST] Setting current captions channel");
}

// The check for the same screen comes first, as cleaning would otherwise end the cast logic of the
// very screen that registers again. The previous owner is cleaned before the new one is stored; in
// the other order the new screen would be the one cleaned. A null screen cleans the owner and
// leaves none.
void ChromecastManager::setCurrentCastPlayerController(std::shared_ptr<CRVNPlayerViewController> screen)
{
    if (m_currentPlayerController == screen)
        return;
    cleanCurrentPlayerController();
    m_currentPlayerController = std::move(screen);
}

// The local pointer keeps the screen alive until cleanCastLogic() returns, even if the manager
// held the last reference. A nested call finds the member null and does nothing, which stops the
// recursion.
void ChromecastManager::cleanCurrentPlayerController()
{
    // Forgotten before it is cleaned: its clean-up may come back here.
    const auto owner = std::exchange(m_currentPlayerController, nullptr);
    if (owner)
        owner->cleanCastLogic();
}

// Can destroy the screen at once if the manager was its last owner, so a caller running inside
// that screen needs its own reference.
void ChromecastManager::dismissCurrentPlayerController()
{
    m_currentPlayerController.reset();
}

void ChromecastManager::requestMediaStatus()
{
    if (const auto client = currentMediaClient(*this))
        client->requestStatus();
}

// The flag is set before the event is tracked, so code that asks during the tracking already sees
// the casting state.
void ChromecastManager::sessionDidStart()
{
    m_casting = true;
    QMTelemetryTracker::sharedManager().trackSessionEventWithCode(QMTSessionEventCodeUpdated);
    fnd::logMessage("[CAST] Cast sesstion started");
}

void ChromecastManager::sessionDidResume()
{
    fnd::logMessage("[CAST] Cast sesstion resumed");
    m_casting = true;
}

// Clears the flags before tracking, as the start does. The captions channel and the player screen
// stay held here; they are let go through their own methods.
void ChromecastManager::sessionDidEnd()
{
    fnd::logMessage("[CAST] Cast sesstion ended");
    m_casting = false;
    m_captionsTrackAvailable = false;
    QMTelemetryTracker::sharedManager().trackSessionEventWithCode(QMTSessionEventCodeUpdated);
}

// Clears the same two flags as an ended session, but tracks no session event, as no session came
// into being.
void ChromecastManager::sessionDidFail()
{
    fnd::logMessage("[CAST] Cast sesstion failed");
    m_casting = false;
    m_captionsTrackAvailable = false;
}
