// The feedback screen ("FEEDBACK") on the settings stack: the settings bar with its back button
// ("settings-back"), which pops the screen, over the feedback form that its controller builds and
// fills from the support document. The Help link pushes a new help screen; the loading overlay
// covers the navigation controller's view, bar included. The form starts below the bar, which
// covers it when scrolled. Each appearance reports the feedback page.
// Main thread only; made with std::make_shared.
#pragma once

#include "platform/ui/ViewController.h"
#include "settings/CRVNSettingsFeedbackController.h"

#include <memory>
#include <string_view>

class CRVNSettingsFeedbackViewController : public ui::ViewController, public CRVNSettingsFeedbackControllerDelegate {
public:
    static constexpr std::string_view kTitle = "FEEDBACK";
    static constexpr std::string_view kPageName = "feedback";

    std::string className() const override { return "CRVNSettingsFeedbackViewController"; }

    const std::shared_ptr<CRVNSettingsFeedbackController>& feedbackController() const { return m_feedbackController; }
    // The form (after the view loaded).
    std::shared_ptr<CRVNSettingsFeedbackView> feedbackView() const
    {
        return m_feedbackController ? m_feedbackController->feedbackView() : nullptr;
    }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    // The form scrolls from below the navigation bar (the top content inset).
    void viewDidLayoutSubviews() override;

    void helpButtonClicked() override;
    void backButtonClicked() override;
    void showLoadingView() override;
    void hideLoadingView() override;

private:
    std::shared_ptr<CRVNSettingsFeedbackController> m_feedbackController;
};
