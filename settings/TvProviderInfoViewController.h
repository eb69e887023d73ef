// The settings page "TV PROVIDER": the logo of the TV provider the viewer is signed in with and a
// sentence saying how the viewer was verified (home network, single sign-on or cable subscription),
// naming the provider when its name is known, with a check mark beside it.
//
// While the sign-in service has not answered the page waits: a spinner, an empty message, no check
// mark. Its answer fills the page once from the signed-in provider's item (its "selector" logo and
// name) or, without an item, from the provider name and logo URL the service keeps in the user
// defaults; the page follows no later change. A page that has gone away gets nothing.
// Each appearance reports a page view (never a page exit). Main thread only; made with
// std::make_shared and pushed on the settings navigation controller.
#pragma once

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class CRVNAuth;
class CRVNDistributorsDistributorItem;

class TvProviderInfoViewController : public ui::ViewController {
public:
    static constexpr std::string_view kTitle = "TV PROVIDER";
    static constexpr double kTitleFontSize = 30;
    static constexpr std::string_view kBackImageName = "ui-icon-back-color.png";
    static constexpr std::string_view kCheckImageName = "ui-icon-check";
    static constexpr std::string_view kNameTag = "[%NAME%]";
    static constexpr std::string_view kPageName = "tvprovider";
    static constexpr double kCheckFadeDuration = 0.5;
    static constexpr double kTextSpacing = 10;
    // The page's own layout: the logo centred below the bar, the check mark and the sentence below it.
    static constexpr double kLogoWidth = 200;
    static constexpr double kLogoHeight = 60;
    static constexpr double kLogoTop = 40;
    static constexpr double kMessageGap = 30;
    static constexpr double kMessageMargin = 30;
    static constexpr double kCheckSize = 30;

    // The shared sign-in service.
    TvProviderInfoViewController();
    // Another sign-in service (tests).
    explicit TvProviderInfoViewController(std::shared_ptr<CRVNAuth> auth);

    std::string className() const override { return "TvProviderInfoViewController"; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // Fills the page from the item, or without one from the user defaults.
    void updateViewForDistributor(const std::shared_ptr<const CRVNDistributorsDistributorItem>& item);
    void backButtonClicked();

    // The verification sentence for the sign-in mode and the provider's name (none or "": no name).
    static std::string messageForSignIn(bool signedInWithHBA, bool signedInWithSSO, const std::optional<std::string>& name);

    std::shared_ptr<ui::ImageView> providerImageView() const { return m_providerImageView.lock(); }
    std::shared_ptr<ui::Label> providerMessage() const { return m_providerMessage.lock(); }
    std::shared_ptr<ui::ActivityIndicatorView> activityIndicator() const { return m_activityIndicator.lock(); }
    std::shared_ptr<ui::ImageView> checkImageView() const { return m_checkImageView.lock(); }

private:
    CRVNAuth& auth() const;
    void loadElements();
    void setupNavigationBar();

    std::shared_ptr<CRVNAuth> m_ownAuth;
    std::weak_ptr<ui::ImageView> m_providerImageView;
    std::weak_ptr<ui::Label> m_providerMessage;
    std::weak_ptr<ui::ActivityIndicatorView> m_activityIndicator;
    std::weak_ptr<ui::ImageView> m_checkImageView;
};
