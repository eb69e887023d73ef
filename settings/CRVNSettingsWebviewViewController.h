// The settings web page screen: one web page under a bar with its title, a back item and, on the
// right, an empty item as wide as the back image plus 15 points that keeps the title centred.
// When `isNielsen` is set (by the opener, before the view loads) its page is the measurement
// opt-out page, whose close request takes the screen back exactly as the back item does.
// Main thread only; made with std::make_shared.
#pragma once

#include "platform/ui/ViewController.h"
#include "settings/CRVNSettingsWebviewController.h"
#include "tracking/CRVNNielsenWebviewController.h"

#include <memory>
#include <string>

class CRVNSettingsWebviewViewController final : public ui::ViewController, public CRVNNielsenWebviewControllerDelegate {
public:
    static constexpr std::string_view kBackImageName = "ui-icon-back-color.png";
    static constexpr double kTitleBalanceExtraWidth = 15.0;

    // initWithUrlString:andWithTitle:
    CRVNSettingsWebviewViewController(std::string urlString, std::string title);

    std::string className() const override { return "CRVNSettingsWebviewViewController"; }
    void viewDidLoad() override;

    void backButtonClicked();
    // Goes back as the back item does.
    void closeNielsenWebview() override;

    const std::string& url() const { return m_url; }
    const std::string& navTitle() const { return m_navTitle; }
    bool isNielsen() const { return m_isNielsen; }
    void setIsNielsen(bool isNielsen) { m_isNielsen = isNielsen; }
    const std::shared_ptr<CRVNSettingsWebviewController>& settingsWebviewController() const { return m_settingsWebviewController; }

private:
    void setupNavigationBar();

    std::string m_url;
    std::string m_navTitle;
    std::shared_ptr<CRVNSettingsWebviewController> m_settingsWebviewController;
    bool m_isNielsen = false;
};
