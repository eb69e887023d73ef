// The settings web page screen: one web page under the settings bar, titled with its title, a back
// button ("settings-back") and, on the right, an empty item as wide as the back image plus 15
// points that keeps the title centred. When `isNielsen` is set (by the opener, before the view
// loads) its page is the measurement opt-out page, whose close request takes the screen back
// exactly as the back button does.
//
// Each appearance identifies the page, first match winning: the measurement page by `isNielsen`,
// then the privacy policy, terms of use and ad choices by their whole addresses; anything else (the
// channel's site) is no settings page. The tracking bus always hears the screen's code (0 for no
// settings page); web analytics and telemetry hear a page view only for a settings page.
//
// A load that fails (not one cancelled) shows the shared connection-failure alert: Retry loads the
// page again, Cancel goes back. Main thread only; made with std::make_shared.
#pragma once

#include "platform/ui/ViewController.h"
#include "settings/CRVNSettingsWebviewController.h"
#include "tracking/CRVNAppScreen.h"
#include "tracking/CRVNNielsenWebviewController.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class CRVNSettingsWebviewViewController final : public ui::ViewController, public CRVNNielsenWebviewControllerDelegate {
public:
    static constexpr std::string_view kBackImageName = "ui-icon-back-color.png";
    static constexpr double kTitleBalanceExtraWidth = 15.0;

    // What a page is, for its page tracking.
    struct Identification {
        std::optional<std::string_view> moduleName; // nothing: no settings page
        CRVNAppScreen appScreen = CRVNAppScreen::None;

        bool operator==(const Identification&) const = default;
    };
    // The page of the address (the legal pages' addresses are the shared configuration's).
    static Identification identifyPage(bool isNielsen, const std::string& url);

    // initWithUrlString:andWithTitle:
    CRVNSettingsWebviewViewController(std::string urlString, std::string title);

    std::string className() const override { return "CRVNSettingsWebviewViewController"; }
    void viewDidLoad() override;
    // Reports the page's appearance (reportPageAppeared).
    void viewDidAppear(bool animated) override;
    // Tells the tracking bus the screen was shown and, for a page it knows, web analytics and
    // telemetry the page view.
    void reportPageAppeared();
    // The page starts below the bar it scrolls under (a pushed screen on the phone).
    void viewDidLayoutSubviews() override;

    void backButtonClicked();
    // Goes back as the back button does.
    void closeNielsenWebview() override;

    const std::string& url() const { return m_url; }
    const std::string& navTitle() const { return m_navTitle; }
    bool isNielsen() const { return m_isNielsen; }
    void setIsNielsen(bool isNielsen) { m_isNielsen = isNielsen; }
    const std::shared_ptr<CRVNSettingsWebviewController>& settingsWebviewController() const { return m_settingsWebviewController; }

private:
    void setupNavigationBar();
    void loadDidFail();

    std::string m_url;
    std::string m_navTitle;
    std::shared_ptr<CRVNSettingsWebviewController> m_settingsWebviewController;
    bool m_isNielsen = false;
};
