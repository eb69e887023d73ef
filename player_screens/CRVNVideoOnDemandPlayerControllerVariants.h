// The phone and tablet forms of the on-demand controller. Both load the shared controller, then ask
// the screen for the Wi-Fi-only check, whose success signs in and plays. The phone form follows the
// device while the video loads and turns landscape only (on the side last turned to) once it is
// ready, after a failure and after a sign-in; the tablet form shows the stream-quality preferences
// in a side panel over the player and has the full-screen and reduced-screen modes.
// Main thread only.
#pragma once

#include "player_screens/CRVNVideoOnDemandPlayerController.h"

#include <memory>

class CRVNMenuControllerTablet;

class CRVNVideoOnDemandPlayerControllerPhone : public CRVNVideoOnDemandPlayerController {
public:
    using CRVNVideoOnDemandPlayerController::CRVNVideoOnDemandPlayerController;

    void loadContent() override;
    void videoIsReady() override;
    void errorDidOccur() override;
    void userLoggedIn() override;
    // Landscape only, turned to the right when the device last turned right, else to the left.
    void rotateScreen();
};

class CRVNVideoOnDemandPlayerControllerTablet : public CRVNVideoOnDemandPlayerController {
public:
    static constexpr std::string_view kMenuButtonImageName = "Menu-HomeButton";

    using CRVNVideoOnDemandPlayerController::CRVNVideoOnDemandPlayerController;
    ~CRVNVideoOnDemandPlayerControllerTablet() override;

    void loadContent() override;
    // Opens the side panel with the preferences screen as the root of a navigation controller.
    void presentPreferencesViewController(const std::shared_ptr<ui::ViewController>& preferences);
    // Toggles the side panel (closes it).
    void dismissPreferencesViewController();
    void didClickFullScreenButton() override;
    void didClickReduceScreenButton() override;

    const std::shared_ptr<CRVNMenuControllerTablet>& menuController() const { return m_menuController; }

private:
    std::shared_ptr<CRVNMenuControllerTablet> m_menuController;
};
