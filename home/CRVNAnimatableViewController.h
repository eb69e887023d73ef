// Base of every full-screen screen: hides the status bar unless CRVNStatusBarHandler has it on (and
// refreshes it, inside a 0.2 s animation, whenever kStatusBarStateChanged is posted), light status-bar
// content, and landscape only on tablets.
#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ViewController.h"

class CRVNAnimatableViewController : public ui::ViewController {
public:
    static constexpr double kStatusBarAnimationDuration = 0.2;

    CRVNAnimatableViewController();

    std::string className() const override { return "CRVNAnimatableViewController"; }

    uint32_t supportedInterfaceOrientations() const override;
    bool shouldAutorotate() const override { return true; }
    bool prefersStatusBarHidden() const override;
    ui::StatusBarStyle preferredStatusBarStyle() const override { return ui::StatusBarStyle::LightContent; }

private:
    void statusBarDidChange();

    fnd::NotificationToken m_statusBarChanged;
};
