// The share sheet of the application: the platform's sheet with the same rotation and status-bar
// policy as the full-screen screens (both landscapes on tablets, the rotation holder's mask on
// phones; the status bar hidden unless CRVNStatusBarHandler has it on, light content). It does not
// follow kStatusBarStateChanged: it reads the handler each time the platform asks.
#pragma once

#include "platform/ui/ActivityViewController.h"

#include <string>
#include <vector>

class CRVNCustomActivityViewController : public ui::ActivityViewController {
public:
    // initWithActivityItems:applicationActivities: (no application activities).
    explicit CRVNCustomActivityViewController(std::vector<std::string> activityItems)
        : ui::ActivityViewController(std::move(activityItems))
    {
    }

    std::string className() const override { return "CRVNCustomActivityViewController"; }

    uint32_t supportedInterfaceOrientations() const override;
    bool shouldAutorotate() const override { return true; }
    bool prefersStatusBarHidden() const override;
    ui::StatusBarStyle preferredStatusBarStyle() const override { return ui::StatusBarStyle::LightContent; }
};
