// The cast manager: set up once at launch with the environment's receiver id, it listens to cast
// sessions and styles the cast controls; it tells whether the application is casting, and relays
// play, pause, seek and captions to the receiver of the current session. The casting flag follows
// the sessions: set when one starts or resumes, cleared when it ends or fails to start. Main thread
// only.
#pragma once

#include "platform/sdk/CastButton.h"
#include "platform/sdk/CastContext.h"

#include <memory>

class CRVNPlayerViewController;
class CRVNVideoPlayerController;

class ChromecastManager {
public:
    static constexpr std::string_view kCaptionsNamespace = "urn:x-cast:quillmere-captions";

    static ChromecastManager& sharedManager();

    // A new cast button of the casting service with the application's icons ("cast_icon_disconnected",
    // "cast_icon_connected", "cast_icon_connecting1" to "cast_icon_connecting3"); the service
    // handles its taps.
    static std::shared_ptr<sdk::CastButton> customCastButton();

    // Configures the casting service with CRVNEnvironmentChromecast's appReceiverId, listens to its
    // sessions and styles its controls. Once, at launch; later calls do nothing.
    void setupChromecastManager();
    bool isSetUp() const { return m_listener != nullptr; }

    // True only while the casting flag is set and a cast session is current.
    bool appIsCasting() const;
    // appIsCasting, and the session has a remote media client.
    bool appIsCastingVideo() const;
    // The receiver's approximate stream position in seconds; 0 without a session.
    double getCurrentPositionInCast() const;
    // The casting flag: playback has been handed to the receiver.
    bool isCasting() const { return m_casting; }
    void setCasting(bool casting) { m_casting = casting; }

    // Relays to the receiver; each does nothing without a session.
    void playVideoWhileCasting();
    void pauseVideoWhileCasting();
    // Moves the receiver's playback to the position, in seconds (a scrub that ended while casting).
    void moveCastedVideoToPosition(double seconds);
    // Captions on or off: the loaded media's text tracks when it lists any, else the message
    // {"enableCaptions":true|false} on the captions channel when that is connected.
    void activateCastCaptions();
    void deactivateCastCaptions();
    // Removes the previous captions channel from the current session and keeps `channel` (null
    // keeps none).
    void setCurrentCaptionsChannel(std::shared_ptr<sdk::CastGenericChannel> channel);
    const std::shared_ptr<sdk::CastGenericChannel>& currentCaptionsChannel() const { return m_captionsChannel; }

    // The player controller and the player screen that own the cast.
    void setCurrentPlayerController(std::weak_ptr<CRVNVideoPlayerController> controller) { m_playerController = std::move(controller); }
    std::shared_ptr<CRVNVideoPlayerController> currentPlayerController() const { return m_playerController.lock(); }
    void setCurrentPlayerScreen(std::weak_ptr<CRVNPlayerViewController> screen) { m_playerScreen = std::move(screen); }
    std::shared_ptr<CRVNPlayerViewController> currentPlayerScreen() const { return m_playerScreen.lock(); }
    // Forgets the player controller (a new playback session controller is being built).
    void cleanCurrentPlayerController() { m_playerController.reset(); }
    // Forgets the player screen that owns the cast, without cleaning it.
    void dismissCurrentPlayerController() { m_playerScreen.reset(); }
    // Nothing: the receiver reports its media status on its own.
    void requestMediaStatus() {}

private:
    ChromecastManager() = default;
    void setCaptions(bool enabled);

    std::shared_ptr<sdk::CastSessionManagerListener> m_listener;
    std::shared_ptr<sdk::CastGenericChannel> m_captionsChannel;
    std::weak_ptr<CRVNVideoPlayerController> m_playerController;
    std::weak_ptr<CRVNPlayerViewController> m_playerScreen;
    bool m_casting = false;
};
