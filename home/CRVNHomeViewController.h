// The root of navigation. The launch screen presents it once, and it is never dismissed; it hosts
// the home screen (CRVNHomeController) and turns the choices reported there into screens presented
// over itself: the show page, the live player, the schedule and settings (phones), search, resume
// watching, the sign-in screens and the in-app browser. It is the delegate of what it presents, so their requests to open something else
// come back here. It runs its presentation block (a link that arrived during launch) once, after
// the first page view; tracks the page views of the home screen and of the navigation menu; asks
// for push permission 1 s after appearing; and embeds the cast mini-controller.
//
// Transitions: on phones a show page it presents enters with the home-to-show animator and leaves
// with the show-to-home one (sign-in, live and schedule keep the platform's transitions); on tablets
// resume watching rises as a centred 600 x 600 panel over a dimmed background. The home view hides
// while the live screen or the schedule is up and shows again when they go.
//
// The load time sent with the home page views is taken once, at the first appearance: later
// appearances send the same value (taken again, it would grow with the session's age). Closing the
// sign-in screens without a status also ends the home screen's wait for one and checks the sign-in
// again. Main thread only.
#pragma once

#include "home/CRVNAnimatableViewController.h"
#include "home/CRVNHomeController.h"
#include "home/CRVNWebViewController.h"
#include "home/SearchViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/sdk/CastMiniMediaControlsViewController.h"
#include "platform/ui/ViewControllerTransitioning.h"
#include "player_screens/CRVNPlayerViewControllerDelegate.h"
#include "show/CRVNShowViewControllerDelegate.h"
#include "signin/CRVNLoginPresenter.h"
#include "tracking/CRVNAppScreen.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QMPromo;

namespace ui {
class NavigationController;
}

class CRVNHomeViewController : public CRVNAnimatableViewController,
                               public CRVNShowViewControllerDelegate,
                               public CRVNPlayerViewControllerDelegate,
                               public ui::ViewControllerTransitioningDelegate,
                               public CRVNLoginPresenter,
                               public CRVNHomeControllerDelegate,
                               public CRVNWebViewControllerDelegate,
                               public SearchViewControllerDelegate,
                               public sdk::CastMiniMediaControlsViewControllerDelegate {
public:
    using PresentationBlock = std::function<void(const std::shared_ptr<CRVNHomeViewController>&)>;

    // Posted when the cast slot's animation ended (any sender).
    static constexpr std::string_view kCastSlotFinishedNotification = "kACastdSlotFinished";
    static constexpr double kPushPromptDelay = 1.0;
    static constexpr std::string_view kHomeScreenViewEvent = "Home Screen View";
    static constexpr std::string_view kUserLoggedOutEvent = "User Logged Out";
    static constexpr std::string_view kLiveStoppedEvent = "Live stopped";
    static constexpr std::string_view kVODStoppedEvent = "VOD stopped";
    // Telemetry codes of the page events it sends.
    static constexpr int64_t kPageViewCode = 0;
    static constexpr int64_t kPageExitCode = 1;
    static constexpr int64_t kClickCode = 2;
    static constexpr int64_t kAppInitializedCode = 1;

    ~CRVNHomeViewController() override;

    std::string className() const override { return "CRVNHomeViewController"; }

    const PresentationBlock& homePresentationOnCompleteBlock() const { return m_homePresentationOnCompleteBlock; }
    void setHomePresentationOnCompleteBlock(PresentationBlock block) { m_homePresentationOnCompleteBlock = std::move(block); }

    std::shared_ptr<CRVNHomeController> homeController() const { return std::static_pointer_cast<CRVNHomeController>(controller()); }
    const std::shared_ptr<ui::NavigationController>& navWebViewController() const { return m_navWebViewController; }
    const std::shared_ptr<sdk::CastMiniMediaControlsViewController>& miniCastController() const { return m_miniCastController; }
    CRVNAppScreen currentTopView() const { return m_currentTopView; }
    const std::string& currentScreen() const { return m_currentScreen; }

    // Lifecycle
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void applicationDidBecomeActive();
    void checkMiniCastController();

    // CRVNHomeControllerDelegate (and the same requests from the screens it presents)
    bool answers(CRVNHomeControllerDelegate::Operation) const override { return true; }
    void didSelectContent(const std::shared_ptr<QMContent>& content) override;
    void didClickOnTvLive() override;
    // The schedule, full screen (phones: on tablets the side menu shows it in its panel).
    void didClickOnSchedule() override;
    void didClickOnSettings() override;
    void didClickOnSearch() override;
    void didClickOnResumeWatching() override;
    void didClickOnProviderWatermarkWithProviderId(const std::string& providerId) override;
    void addViewController(const std::shared_ptr<ui::ViewController>& viewController) override;
    void displayProviders(const std::vector<nlohmann::json>& providers) override { presentProvidersForSignIn(providers); }
    void navigateToURL(const std::string& url) override;
    void didOpenMenu() override;
    void didCloseMenu() override;
    void didLogOut() override;
    void didLogOutFromSSO() override;

    // A promotion: an external http(s) address opens in the in-app browser, another scheme goes to
    // the system; any other link type is routed as a deep link without the router's delay.
    void handlePromoItem(const std::shared_ptr<QMPromo>& promo);
    // The in-app browser in a navigation controller, presented over this screen.
    void openWebViewWithURL(const std::string& url);

    // CRVNShowViewControllerDelegate / CRVNPlayerViewControllerDelegate
    bool answers(CRVNPlayerViewControllerDelegate::Operation) const override { return true; }
    void checkIfUserIsStillLoggedIn() override;
    void loadNewShowViewController(const std::shared_ptr<QMContent>& content) override { didSelectContent(content); }
    void didSelectShowWithContent(const std::shared_ptr<QMContent>& content) override { didSelectContent(content); }
    void didSelectBackFromLivePlayer() override;
    void didSelectBackFromVODPlayer() override;

    // SearchViewControllerDelegate
    void searchViewSelectedContent(const std::shared_ptr<QMContent>& content) override { didSelectContent(content); }

    // CRVNWebViewControllerDelegate
    void didWebViewCloseButtonClicked() override;

    // CRVNLoginViewControllerDelegate / CRVNAuthControllerDelegate
    void loginDidClose() override;
    void setUserIsAuthenticated() override;
    void setAuthenticationFailed() override;
    void setCableProvider(const std::string& providerId) override;

    // sdk::CastMiniMediaControlsViewControllerDelegate
    void miniMediaControlsViewControllerShouldAppear(sdk::CastMiniMediaControlsViewController& controller, bool shouldAppear) override;

    // ui::ViewControllerTransitioningDelegate
    std::shared_ptr<ui::ViewControllerAnimatedTransitioning> animationControllerForPresentedController(
        ui::ViewController& presented, ui::ViewController& presenting, ui::ViewController& source) override;
    std::shared_ptr<ui::ViewControllerAnimatedTransitioning> animationControllerForDismissedController(ui::ViewController& dismissed) override;
    std::shared_ptr<ui::PresentationController> presentationControllerForPresentedViewController(
        const std::shared_ptr<ui::ViewController>& presented, const std::shared_ptr<ui::ViewController>& presenting,
        ui::ViewController& source) override;

protected:
    ui::ViewController& loginPresentingScreen() override { return *this; }

private:
    std::shared_ptr<CRVNHomeViewController> self() { return std::static_pointer_cast<CRVNHomeViewController>(shared_from_this()); }
    // Presents `screen` over this one: phones give the custom style with this screen as the
    // transitioning delegate when `customOnPhone`, tablets when `customOnTablet`.
    void presentScreen(const std::shared_ptr<ui::ViewController>& screen, bool customOnPhone, bool customOnTablet,
        std::function<void()> completion = {});
    // Hides the home view once a screen that covers it is up.
    std::function<void()> hideHomeViewWhenUp();
    void trackPageView(bool withLoadTime);
    void trackClick(std::string_view title);
    void updateCastController();
    void askForPushPermission();

    PresentationBlock m_homePresentationOnCompleteBlock;
    std::shared_ptr<ui::NavigationController> m_navWebViewController;
    std::shared_ptr<sdk::CastMiniMediaControlsViewController> m_miniCastController;
    CRVNAppScreen m_currentTopView = CRVNAppScreen::Home;
    std::string m_currentScreen = "home";
    bool m_homeDataLoadTimeTaken = false;
    fnd::NotificationToken m_didBecomeActiveToken;
    fnd::NotificationToken m_castSlotToken;
};
