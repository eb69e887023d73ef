// The settings overview, the root screen of the settings stack: titled "SETTINGS" with a close
// button ("settings-close"), it lists the settings items and opens the screen of the tapped one.
// Screens that belong to the list (preferences, help, feedback, app information, the TV provider)
// are pushed onto the settings stack; the legal pages are handed to the owner beside the list when
// the container has one that takes them (a tablet menu), and pushed like the others otherwise.
// Each appearance reports the settings page; the close reports the page exit and hands the close
// to the delegate. Main thread only; made with std::make_shared.
#pragma once

#include "platform/ui/ViewController.h"
#include "settings/CRVNSettingsAppInfoViewController.h"
#include "settings/CRVNSettingsOverviewController.h"

#include <memory>
#include <string>
#include <string_view>

// Every operation is required; the overview still sends one only when the delegate answers it.
class CRVNSettingsOverviewViewControllerDelegate {
public:
    enum class Operation {
        didBackButtonClicked,
        didRequestDetailsViewController,
        didRequestDetailsViewControllerDismissal,
    };

    virtual ~CRVNSettingsOverviewViewControllerDelegate() = default;
    virtual bool answers(Operation) const { return true; }
    virtual void didBackButtonClicked() = 0;
    virtual void didRequestDetailsViewController(const std::shared_ptr<ui::ViewController>& page) = 0;
    virtual void didRequestDetailsViewControllerDismissal() = 0;
};

class CRVNSettingsOverviewViewController : public ui::ViewController,
                                           public CRVNSettingsOverviewControllerDelegate,
                                           public CRVNSettingsAppInfoViewControllerDelegate {
public:
    static constexpr std::string_view kTitle = "SETTINGS";
    static constexpr std::string_view kCloseButtonIdentifier = "settings-close";
    static constexpr double kTitleVerticalAdjustment = 4;
    static constexpr std::string_view kPageName = "settings";

    // The bar titles of the web pages the list opens.
    static constexpr std::string_view kPrivacyPolicyTitle = "PRIVACY POLICY";
    static constexpr std::string_view kTermsOfUseTitle = "TERMS OF USE";
    static constexpr std::string_view kAdChoicesTitle = "AD CHOICES";
    static constexpr std::string_view kNielsenTitle = "ABOUT NIELSEN MEASUREMENTS";

    std::string className() const override { return "CRVNSettingsOverviewViewController"; }

    const std::shared_ptr<CRVNSettingsOverviewController>& overviewController() const { return m_overviewController; }
    std::shared_ptr<CRVNSettingsOverviewViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNSettingsOverviewViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // The close button: the page exit, then the delegate's didBackButtonClicked (nothing without
    // a delegate that answers it).
    void backButtonClicked();
    // A screen of the list: clears the owner's details area first on a tablet, then is pushed.
    void pushDetailsViewController(const std::shared_ptr<ui::ViewController>& screen);
    // A page shown beside the list on a tablet whose owner takes it (answers yes: there the page is
    // not told that it appeared); pushed otherwise.
    bool presentDetailsViewController(const std::shared_ptr<ui::ViewController>& screen);

    void preferencesButtonClicked() override;
    void helpAndFaqsButtonClicked() override;
    void feedbackButtonClicked() override;
    void appInfoButtonClicked() override;
    void privacyPolicyButtonClicked() override;
    void termsOfUseButtonClicked() override;
    void nielsenOptOutButtonClicked() override;
    void adChoicesClicked() override;
    void tvProviderClicked() override;

    // From the app-information screen.
    void didRequestDetailsViewController(const std::shared_ptr<ui::ViewController>& screen) override;
    void didRequestDetailsViewControllerDismissal() override;

private:
    void applyBarLook();
    void pushOntoSettingsStack(const std::shared_ptr<ui::ViewController>& screen);
    void presentWebPage(const std::string& url, std::string_view title, bool isNielsen = false);

    std::shared_ptr<CRVNSettingsOverviewController> m_overviewController;
    std::weak_ptr<CRVNSettingsOverviewViewControllerDelegate> m_delegate;
};
