// The responder chain: views, view controllers, windows and the application answer touches and
// remote-control events, and may hold the first-responder status (the one object that gets keyboard
// and remote-control events first). Events that a responder does not handle go to its next responder.
#pragma once

#include "platform/ui/Touch.h"

#include <memory>
#include <vector>

namespace ui {

// Remote-control event subtypes, with the platform's values.
enum class RemoteControlEvent {
    None = 0,
    Play = 100,
    Pause = 101,
    Stop = 102,
    TogglePlayPause = 103,
    NextTrack = 104,
    PreviousTrack = 105,
    BeginSeekingBackward = 106,
    EndSeekingBackward = 107,
    BeginSeekingForward = 108,
    EndSeekingForward = 109,
};

using TouchSet = std::vector<std::shared_ptr<Touch>>;

class Responder {
public:
    Responder() = default;
    virtual ~Responder();
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    virtual Responder* nextResponder() const { return nullptr; }

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    // Takes the status from whoever holds it (when that one lets go); answers whether it did.
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    static Responder* currentFirstResponder();

    // Touch handling. The defaults hand the touches on to the next responder, as the platform does.
    virtual void touchesBegan(const TouchSet& touches);
    virtual void touchesMoved(const TouchSet& touches);
    virtual void touchesEnded(const TouchSet& touches);
    virtual void touchesCancelled(const TouchSet& touches);

    // The default hands the event on to the next responder.
    virtual void remoteControlReceivedWithEvent(RemoteControlEvent event);
};

} // namespace ui
