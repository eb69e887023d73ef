// The cast manager, as far as the launch and the tracking need it: set up once at launch with the
// environment's receiver id, it listens to cast sessions and styles the cast controls; it tells
// whether the application is casting. Main thread only.
#pragma once

#include "platform/sdk/CastButton.h"
#include "platform/sdk/CastContext.h"

#include <memory>

class ChromecastManager {
public:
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
    // The casting flag: playback has been handed to the receiver.
    bool isCasting() const { return m_casting; }
    void setCasting(bool casting) { m_casting = casting; }
    // Moves the receiver's playback to the position, in seconds (a scrub that ended while casting).
    void moveCastedVideoToPosition(double seconds);

private:
    ChromecastManager() = default;

    std::shared_ptr<sdk::CastSessionListener> m_listener;
    bool m_casting = false;
};
