// The app-information screen ("APP INFO") on the settings stack: the channel's name, the version,
// the publisher and copyright lines and the link to the channel's web site. The link opens the site
// as a settings web page titled "QUILLMERE": beside the list on a tablet (through the delegate, the
// overview), pushed onto the stack on a phone. Back clears a site page beside the list first on a
// tablet, then pops the screen. Each appearance reports the app-information page. Main thread
// only; made with std::make_shared.
#pragma once

#include "platform/ui/ViewController.h"
#include "settings/CRVNSettingsAppInfoController.h"

#include <memory>
#include <string_view>

// Both operations are optional: the screen sends one only when the delegate answers it.
class CRVNSettingsAppInfoViewControllerDelegate {
public:
    enum class Operation { didRequestDetailsViewController, didRequestDetailsViewControllerDismissal };

    virtual ~CRVNSettingsAppInfoViewControllerDelegate() = default;
    virtual bool answers(Operation) const { return true; }
    virtual void didRequestDetailsViewController(const std::shared_ptr<ui::ViewController>& /*screen*/) {}
    virtual void didRequestDetailsViewControllerDismissal() {}
};

class CRVNSettingsAppInfoViewController : public ui::ViewController, public CRVNSettingsAppInfoControllerDelegate {
public:
    static constexpr std::string_view kTitle = "APP INFO";
    static constexpr std::string_view kSiteTitle = "QUILLMERE";
    static constexpr std::string_view kPageName = "appInfo";

    std::string className() const override { return "CRVNSettingsAppInfoViewController"; }

    const std::shared_ptr<CRVNSettingsAppInfoController>& infoController() const { return m_infoController; }
    std::shared_ptr<CRVNSettingsAppInfoViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNSettingsAppInfoViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void backButtonClicked();
    // The site link: a web page of the channel's site.
    void urlButtonClicked() override;

private:
    std::shared_ptr<CRVNSettingsAppInfoController> m_infoController;
    std::weak_ptr<CRVNSettingsAppInfoViewControllerDelegate> m_delegate;
};
