// Base of every full-screen screen: hides the status bar unless CRVNStatusBarHandler has it on (and
// refreshes it, inside a 0.2 s animation, whenever kStatusBarStateChanged is posted), light status-bar
// content; landscape only on tablets, and on phones the orientations CRVNRotationHandler allows.
//
// A screen keeps its screen controller in `controller`: the subclass makes it in viewDidLoad (with
// the screen's view as its content view and the screen as its delegate), sends it loadContent and
// stores it here; it lives as long as the screen. The transition animators talk to it.
#pragma once

#include "home/CRVNAnimatableController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ViewController.h"

#include <memory>

class CRVNAnimatableViewController : public ui::ViewController {
public:
    static constexpr double kStatusBarAnimationDuration = 0.2;

    CRVNAnimatableViewController();

    std::string className() const override { return "CRVNAnimatableViewController"; }

    const std::shared_ptr<CRVNAnimatableController>& controller() const { return m_controller; }
    void setController(std::shared_ptr<CRVNAnimatableController> controller) { m_controller = std::move(controller); }

    // Both landscapes on tablets; the rotation holder's mask on phones.
    static uint32_t supportedInterfaceOrientationsOfScreens();
    // Hidden unless CRVNStatusBarHandler has the status bar on.
    static bool screensPreferStatusBarHidden();

    uint32_t supportedInterfaceOrientations() const override;
    bool shouldAutorotate() const override { return true; }
    bool prefersStatusBarHidden() const override;
    ui::StatusBarStyle preferredStatusBarStyle() const override { return ui::StatusBarStyle::LightContent; }

private:
    void statusBarDidChange();

    std::shared_ptr<CRVNAnimatableController> m_controller;
    fnd::NotificationToken m_statusBarChanged;
};
