// The help screen ("HELP") on the settings stack, as far as the settings overview needs it: the
// settings bar with its back button ("settings-back"), which pops the screen, over the settings list
// without the TV-provider row. The list stays empty: the help topics of the support document are
// not listed yet. Main thread only; made with std::make_shared.
#pragma once

#include "platform/ui/ViewController.h"
#include "settings/CRVNSettingsListView.h"

#include <memory>
#include <string_view>

class CRVNSettingsHelpAndFaqViewController : public ui::ViewController {
public:
    static constexpr std::string_view kTitle = "HELP";

    std::string className() const override { return "CRVNSettingsHelpAndFaqViewController"; }

    // The topics' list (after the view loaded).
    const std::shared_ptr<CRVNSettingsListView>& settingsListView() const { return m_settingsListView; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void backButtonClicked();

private:
    std::shared_ptr<CRVNSettingsListView> m_settingsListView;
};
