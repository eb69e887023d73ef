// The casting service's cast button: it shows the state of the cast connection with the icons the
// application gives it (not connected, connected, and the frames played while connecting), drawn in
// the button's tint colour (the icons' shapes, their alpha kept), and handles its own taps. The tint
// is read when a state is shown and when the button comes into a window. It follows the service's sessions: connected while a session is current,
// not connected otherwise.
//
// In this build a tap is recorded in SdkCallRecorder under the service "cast" (call
// "castButtonTapped"); the simulated receiver is connected by tests and the runner, not by a tap.
// Main thread only.
#pragma once

#include "platform/ui/Button.h"

#include <memory>
#include <vector>

namespace sdk {

class CastSessionManagerListener;

enum class CastState { NoDevicesAvailable = 0, NotConnected = 1, Connecting = 2, Connected = 3 };

class CastButton : public ui::Button {
public:
    // Seconds for one pass over the connecting frames.
    static constexpr double kConnectingAnimationDuration = 1.0;

    // A button that listens to the shared casting service's sessions.
    static std::shared_ptr<CastButton> create();
    CastButton();
    ~CastButton() override;

    std::string className() const override { return "CastButton"; }

    // The icons of the states: `inactive` while not connected, `active` while connected, the
    // frames one after another while connecting.
    void setInactiveIcon(std::shared_ptr<gfx::Image> inactive, std::shared_ptr<gfx::Image> active,
        std::vector<std::shared_ptr<gfx::Image>> animationIcons);

    CastState castState() const { return m_castState; }
    // The service moves the state; the button shows it.
    void setCastState(CastState state);

    // The frames shown while connecting, as given.
    const std::vector<std::shared_ptr<gfx::Image>>& connectingIcons() const { return m_animationIcons; }

    void didMoveToWindow() override;

private:
    void showState();

    std::shared_ptr<gfx::Image> m_inactiveIcon;
    std::shared_ptr<gfx::Image> m_activeIcon;
    std::vector<std::shared_ptr<gfx::Image>> m_animationIcons;
    std::shared_ptr<CastSessionManagerListener> m_listener;
    CastState m_castState = CastState::NotConnected;
};

} // namespace sdk
