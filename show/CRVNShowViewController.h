// The show page: the full-screen modal page of one show, movie or movie collection. Created plainly,
// it shows the content store's current selected content (which its opener selects first). It has no
// layout of its own: when its view loads it makes the tablet layout (CRVNShowControllerTablet) or
// the phone layout (CRVNShowControllerPhone), hands it its view, has it load the page and check the
// sign-in status, and then answers it as its delegate. Every navigation that leaves the page goes
// through here: back (dismissal, then the opener hears checkIfUserIsStillLoggedIn), another item,
// live, search and the provider's logo (dismissal, then the opener), and the screens the page
// presents over itself (the on-demand and live players, settings, resume watching, the sign-in
// screens, modal pages, deep links). It reports the page to the trackers, publishes the shown show
// or movie as the system's user activity and hosts the cast mini controls. Main thread only.
#pragma once

#include "content/QMForward.h"
#include "home/CRVNAnimatableViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/sdk/CastMiniMediaControlsViewController.h"
#include "platform/ui/PublishedUserActivity.h"
#include "platform/ui/ViewControllerTransitioning.h"
#include "tracking/CRVNAppScreen.h"
#include "playback/CRVNShowSponsorView.h"
#include "player_screens/CRVNPlayerViewControllerDelegate.h"
#include "show/CRVNShowControllerDelegate.h"
#include "show/CRVNShowViewControllerDelegate.h"
#include "signin/CRVNLoginPresenter.h"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

class CRVNShowController;
class QMDataMediator;
namespace ui {
class Button;
}

class CRVNShowViewController : public CRVNAnimatableViewController,
                               public ui::ViewControllerTransitioningDelegate,
                               public CRVNPlayerViewControllerDelegate,
                               public CRVNShowControllerDelegate,
                               public CRVNLoginPresenter,
                               public sdk::CastMiniMediaControlsViewControllerDelegate {
public:

    static constexpr std::string_view kCastSlotFinishedNotification = "kACastdSlotFinished";
    static constexpr std::string_view kShowLandingPage = "showLanding";
    static constexpr std::string_view kMenuPage = "menu";
    static constexpr std::string_view kShowLandingViewEvent = "Show Landing View - %@";
    static constexpr std::string_view kUserLoggedOutEvent = "User Logged Out";
    static constexpr std::string_view kLiveStoppedEvent = "Live stopped";
    static constexpr std::string_view kVODStoppedEvent = "VOD stopped";
    static constexpr int64_t kPageViewCode = 0;
    static constexpr int64_t kPageExitCode = 1;
    static constexpr int64_t kClickCode = 2;

    // Shows the shared content store's current selected content.
    CRVNShowViewController();
    ~CRVNShowViewController() override;
    // Shows the given content: the current selection of the store the presenter works with.
    explicit CRVNShowViewController(std::shared_ptr<QMContent> content);

    std::string className() const override { return "CRVNShowViewController"; }

    const std::shared_ptr<QMContent>& content() const { return m_content; }
    // The store the page loads its full content from (the shared store unless set before the view
    // loads); it must outlive the page.
    void setContentStore(QMDataMediator& store) { m_store = &store; }
    std::shared_ptr<CRVNShowController> showController() const;

    void viewDidLoad() override;
    // Reports the page; a phone page that no entry animation brought in shows its back button and
    // title bar now.
    void viewDidAppear(bool animated) override;
    // Reports the page exit and invalidates the user activity.
    void viewWillDisappear(bool animated) override;

    // The screen the page reports itself as: the show landing, or the menu while the tablet menu is
    // open; and its page name.
    CRVNAppScreen currentTopView() const { return m_currentTopView; }
    const std::string& currentScreen() const { return m_currentScreen; }
    // From presenting the on-demand player for one of its videos until the progress of the listed
    // videos was refreshed after it closed.
    bool selectedVideo() const { return m_selectedVideo; }
    const std::shared_ptr<sdk::CastMiniMediaControlsViewController>& miniCastController() const { return m_miniCastController; }
    // The page's published activity: a show by its id, a movie by its id in lower case; none for
    // anything else, or where the system cannot take an external media content id.
    const std::shared_ptr<ui::PublishedUserActivity>& userActivity() const { return m_userActivity; }
    void setupActivity();
    // The application became active: the page reports itself again.
    void applicationDidBecomeActive();
    void checkMiniCastController();
    void presentActivityViewController(const std::shared_ptr<ui::ViewController>& viewController);

    std::shared_ptr<CRVNShowViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNShowViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    // The phone page's "Sponsored by" strip under its tab bar; none on tablets.
    std::shared_ptr<CRVNShowSponsorView> showSponsorView() const;
    // The phone page's back button, in its top-left corner; none on tablets.
    std::shared_ptr<ui::Button> closeButton() const;
    // Dismisses the page; once it is gone, the delegate hears checkIfUserIsStillLoggedIn.
    void close();

    // CRVNShowControllerDelegate
    bool answers(CRVNShowControllerDelegate::Operation) const override { return true; }
    void shouldGoBack() override;
    void didClickOnSchedule() override;
    void didClickOnTvLive() override;
    void didClickOnSearch() override;
    void didClickOnSettings() override;
    void didClickOnProviderWatermarkWithProviderId(const std::string& providerId) override;
    void didSelectContent(const std::shared_ptr<QMContent>& content) override;
    void presentViewControllerAsModal(const std::shared_ptr<ui::ViewController>& viewController, bool asModal) override;
    void addViewController(const std::shared_ptr<ui::ViewController>& viewController) override;
    // The sign-in screens open over the page, in the general sign-in context (CRVNLoginPresenter).
    void displayProviders(const std::vector<nlohmann::json>& providers) override { presentProvidersForSignIn(providers); }
    void navigateToURL(const std::string& url) override { presentSignInPage(url); }
    void openModalViewController(const std::shared_ptr<ui::ViewController>& viewController) override;
    void playVideoWithId(const std::string& videoId) override;
    void handleDeepLinking(const std::string& url) override;
    void didClickOnResumeWatching() override;
    void didOpenMenu() override;
    void didCloseMenu() override;
    void didLogOut() override;
    void didLogOutFromSSO() override;

    // CRVNPlayerViewControllerDelegate: a player screen the page presented closed.
    bool answers(CRVNPlayerViewControllerDelegate::Operation) const override { return true; }
    void checkIfUserIsStillLoggedIn() override;
    void didSelectShowWithContent(const std::shared_ptr<QMContent>& content) override;
    void didSelectBackFromLivePlayer() override;
    void didSelectBackFromVODPlayer() override;

    // CRVNLoginViewControllerDelegate: the sign-in screens closed. The sign-in results themselves go
    // to the sign-in service, with their feedback events (CRVNLoginPresenter).
    void loginDidClose() override;

    // sdk::CastMiniMediaControlsViewControllerDelegate
    void miniMediaControlsViewControllerShouldAppear(sdk::CastMiniMediaControlsViewController& controller, bool shouldAppear) override;

    // ui::ViewControllerTransitioningDelegate: only resume watching on a tablet has its own
    // animation and presentation; everything else keeps the platform's.
    std::shared_ptr<ui::ViewControllerAnimatedTransitioning> animationControllerForPresentedController(ui::ViewController& presented,
        ui::ViewController& presenting, ui::ViewController& source) override;
    std::shared_ptr<ui::ViewControllerAnimatedTransitioning> animationControllerForDismissedController(ui::ViewController& dismissed) override;
    std::shared_ptr<ui::PresentationController> presentationControllerForPresentedViewController(
        const std::shared_ptr<ui::ViewController>& presented, const std::shared_ptr<ui::ViewController>& presenting,
        ui::ViewController& source) override;

protected:
    ui::ViewController& loginPresentingScreen() override { return *this; }

private:
    std::shared_ptr<CRVNShowViewController> self() { return std::static_pointer_cast<CRVNShowViewController>(shared_from_this()); }
    // The page's tracking record of an item: its page name and ids, and "url" when asked.
    static nlohmann::json showPageRecord(const std::shared_ptr<QMContent>& item, bool withURL);
    std::shared_ptr<QMContent> selection() const;
    void dispatchNavigation() const;
    // The show page reported again (after the sign-in screens or the menu closed).
    void trackPageAgain();
    void updateCastController();
    // Dismisses the page (or, from a player it presented, that player) and then runs the step with
    // the opener, when both are still there.
    void dismissThen(std::function<void(CRVNShowViewControllerDelegate&)> step, std::optional<CRVNShowViewControllerDelegate::Operation> operation);

    std::shared_ptr<QMContent> m_content;
    QMDataMediator* m_store = nullptr;
    std::weak_ptr<CRVNShowViewControllerDelegate> m_delegate;
    CRVNAppScreen m_currentTopView = CRVNAppScreen::ShowLanding;
    std::string m_currentScreen { kShowLandingPage };
    bool m_selectedVideo = false;
    std::shared_ptr<sdk::CastMiniMediaControlsViewController> m_miniCastController;
    std::shared_ptr<ui::PublishedUserActivity> m_userActivity;
    fnd::NotificationToken m_didBecomeActiveToken;
    fnd::NotificationToken m_castSlotToken;
};
