// The feedback screen ("FEEDBACK") on the settings stack, as far as the settings overview needs it:
// the settings bar with its back button ("settings-back"), which pops the screen. The form that
// sends a support ticket is not built yet. Main thread only; made with std::make_shared.
#pragma once

#include "platform/ui/ViewController.h"

#include <string_view>

class CRVNSettingsFeedbackViewController : public ui::ViewController {
public:
    static constexpr std::string_view kTitle = "FEEDBACK";

    std::string className() const override { return "CRVNSettingsFeedbackViewController"; }

    void viewDidLoad() override;
    void backButtonClicked();
};
