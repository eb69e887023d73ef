// The help screen ("HELP") on the settings stack: the settings bar with its back button
// ("settings-back") over the list of the support document's help topics (its controller). A tapped
// topic pushes the answers screen titled with the topic's title in upper case. The screen tells the
// in-app feedback service "Help Screen Opened" when loaded; back pops it and tells "Help Screen
// Closed" from the screen below. Each appearance reports the help page, each opened topic its own
// page. Main thread only; made with std::make_shared.
#pragma once

#include "platform/ui/ViewController.h"
#include "settings/CRVNSettingsHelpAndFaqController.h"

#include <memory>
#include <string_view>

class CRVNSettingsHelpAndFaqViewController : public ui::ViewController, public CRVNSettingsHelpAndFaqControllerDelegate {
public:
    static constexpr std::string_view kTitle = "HELP";
    static constexpr std::string_view kPageName = "help";
    static constexpr std::string_view kOpenedEvent = "Help Screen Opened";
    static constexpr std::string_view kClosedEvent = "Help Screen Closed";

    std::string className() const override { return "CRVNSettingsHelpAndFaqViewController"; }

    const std::shared_ptr<CRVNSettingsHelpAndFaqController>& helpAndFaqController() const { return m_helpAndFaqController; }
    // The topics' list (after the view loaded).
    std::shared_ptr<CRVNSettingsListView> settingsListView() const
    {
        return m_helpAndFaqController ? m_helpAndFaqController->settingsListView() : nullptr;
    }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void backButtonClicked() override;
    void openFAQListWithData(const std::vector<nlohmann::json>& questions, const std::string& title) override;

    // The text in lower case (UTF-8 aware).
    static std::string lowercased(const std::string& text);

private:
    std::shared_ptr<CRVNSettingsHelpAndFaqController> m_helpAndFaqController;
};
