// The cast manager: the one holder of cast state between the application and the casting service.
// Set up once at launch with the environment's receiver id, it listens to the service's sessions
// and log, styles the service's controls and sets the application-wide appearance of progress
// views, navigation bars and buttons. It tells whether the application is casting; relays play,
// pause, seek, position and captions to the receiver of the current session; makes the cast
// button; keeps the captions channel of the media on the receiver; and holds the player screen
// that owns the cast playback, which it keeps alive while the receiver plays.
//
// Session state: the casting flag is set when a session starts or resumes and cleared when it ends
// or fails to start; the current session is the session manager's, which the listener follows.
//
// Captions follow the media on the receiver: when its information lists text tracks, captions
// are those tracks made active (off: no active tracks); otherwise the captions channel carries
// `{ "enableCaptions":true }` or `{ "enableCaptions":false }` once it is connected. That captions
// were switched on through tracks holds for the current media only: handing over a new captions
// channel (new media) and the end or failure of the session forget it.
//
// Main thread only.
#pragma once

#include "platform/sdk/CastButton.h"
#include "platform/sdk/CastContext.h"

#include <memory>
#include <string_view>

class CRVNPlayerViewController;

class ChromecastManager {
public:
    static constexpr std::string_view kCaptionsNamespace = "urn:x-cast:quillmere-captions";
    static constexpr std::string_view kCaptionsOnMessage = R"({ "enableCaptions":true })";
    static constexpr std::string_view kCaptionsOffMessage = R"({ "enableCaptions":false })";

    static ChromecastManager& sharedManager();

    // A new cast button of the casting service with the application's icons ("cast_icon_disconnected",
    // "cast_icon_connected", "cast_icon_connecting1" to "cast_icon_connecting3"); the service
    // handles its taps.
    static std::shared_ptr<sdk::CastButton> customCastButton();

    // Once, at launch, in this order: the casting service's options with CRVNEnvironmentChromecast's
    // appReceiverId, this manager as the service's log delegate and session listener, the default
    // expanded controls, the mini controls' style, then the appearance rules. Later calls do nothing.
    void setupChromecastManager();
    bool isSetUp() const { return m_listener != nullptr; }

    // The casting flag and a current session.
    bool appIsCasting() const;
    // appIsCasting, and the session has a remote media client.
    bool appIsCastingVideo() const;
    // The receiver's approximate stream position in seconds; 0 without a session.
    double getCurrentPositionInCast() const;
    // The casting flag: set from a session's start or resumption until it ends or fails.
    bool isCasting() const { return m_casting; }
    void setCasting(bool casting) { m_casting = casting; }
    // The session of the service's session manager; null when none.
    std::shared_ptr<sdk::CastSession> currentSession() const;

    // Relays to the receiver; each does nothing without a session.
    void playVideoWhileCasting();
    void pauseVideoWhileCasting();
    // Moves the receiver's playback to the position, in seconds (a scrub that ended while casting).
    void moveCastedVideoToPosition(double seconds);

    // Captions on or off at the receiver (see above); nothing without a session. A message the
    // channel fails to send is logged.
    void activateCastCaptions();
    void deactivateCastCaptions();
    // Captions were switched on through the current media's tracks.
    bool captionsTrackAvailable() const { return m_captionsTrackAvailable; }

    // The hand-over of the captions channel of newly loaded media: the previous channel is removed
    // from the current session, then `channel` is kept (null keeps none). The caller adds the
    // channel to the session afterwards.
    void setCurrentCaptionsChannel(std::shared_ptr<sdk::CastGenericChannel> channel);
    const std::shared_ptr<sdk::CastGenericChannel>& currentCaptionsChannel() const { return m_captionsChannel; }

    // The player screen that owns the cast playback, held strongly so that it outlives its
    // dismissal while the receiver plays.
    const std::shared_ptr<CRVNPlayerViewController>& currentPlayerController() const { return m_currentPlayerController; }
    // A screen hands its playback to the receiver: another owner is cleaned first; the current
    // owner registering again changes nothing.
    void setCurrentCastPlayerController(std::shared_ptr<CRVNPlayerViewController> screen);
    // A new playback session controller is set up: the owner, if any, hears cleanCastLogic and is
    // then forgotten.
    void cleanCurrentPlayerController();
    // Playback came back to the device: the owner is forgotten without cleaning.
    void dismissCurrentPlayerController();

    // Asks the current session's receiver for its media status (nothing without a session).
    void requestMediaStatus();

private:
    ChromecastManager() = default;
    friend void resetSharedChromecastManagerForTesting(); // ChromecastManagerTesting.h
    void sendCaptionsMessage(std::string_view message);

    friend class ChromecastSessionListener;
    void sessionDidStart();
    void sessionDidResume();
    void sessionDidEnd();
    void sessionDidFail();

    std::shared_ptr<sdk::CastSessionManagerListener> m_listener;
    std::shared_ptr<sdk::CastLoggerDelegate> m_logger;
    std::shared_ptr<sdk::CastGenericChannel> m_captionsChannel;
    std::shared_ptr<CRVNPlayerViewController> m_currentPlayerController;
    bool m_casting = false;
    bool m_captionsTrackAvailable = false;
};
