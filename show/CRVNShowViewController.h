// The show page, as far as the deep-link router and the openers need it: created plainly, it shows
// the content store's current selected content (which its presenter selects first) and presents
// the player screens itself, as their delegate and transitioning delegate. When its view loads it
// makes the page's controller, hands it its view and has it load the page: on tablets the tablet
// layout (CRVNShowControllerTablet), which is then asked for the sign-in status; on phones the
// phone layout (CRVNShowControllerPhone), whose back button ("show-close") shows once the page has
// flown in (or has appeared, when nothing flew it in). Back navigation dismisses the page, and once
// it is gone its delegate hears checkIfUserIsStillLoggedIn. The page's sign-in requests open the
// sign-in screens over it, whose outcome goes to the sign-in service. Main thread only.
#pragma once

#include "content/QMForward.h"
#include "home/CRVNAnimatableViewController.h"
#include "platform/ui/ViewControllerTransitioning.h"
#include "playback/CRVNShowSponsorView.h"
#include "player_screens/CRVNPlayerViewControllerDelegate.h"
#include "show/CRVNShowControllerDelegate.h"
#include "show/CRVNShowViewControllerDelegate.h"
#include "signin/CRVNLoginPresenter.h"

#include <memory>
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
                               public CRVNLoginPresenter {
public:

    // Shows the shared content store's current selected content.
    CRVNShowViewController();
    // Shows the given content: the current selection of the store the presenter works with.
    explicit CRVNShowViewController(std::shared_ptr<QMContent> content);

    std::string className() const override { return "CRVNShowViewController"; }

    const std::shared_ptr<QMContent>& content() const { return m_content; }
    // The store the page loads its full content from (the shared store unless set before the view
    // loads); it must outlive the page.
    void setContentStore(QMDataMediator& store) { m_store = &store; }
    std::shared_ptr<CRVNShowController> showController() const;

    void viewDidLoad() override;
    // A phone page that no entry animation brought in shows its back button and title bar now.
    void viewDidAppear(bool animated) override;

    std::shared_ptr<CRVNShowViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNShowViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    // The phone page's "Sponsored by" strip under its tab bar; none on tablets.
    std::shared_ptr<CRVNShowSponsorView> showSponsorView() const;
    // The phone page's back button, in its top-left corner; none on tablets.
    std::shared_ptr<ui::Button> closeButton() const;
    // Dismisses the page; once it is gone, the delegate hears checkIfUserIsStillLoggedIn.
    void close();

    // CRVNShowControllerDelegate
    void shouldGoBack() override;
    // The sign-in screens open over the page, in the general sign-in context (CRVNLoginPresenter).
    void displayProviders(const std::vector<nlohmann::json>& providers) override { presentProvidersForSignIn(providers); }
    void navigateToURL(const std::string& url) override { presentSignInPage(url); }

protected:
    ui::ViewController& loginPresentingScreen() override { return *this; }

private:
    std::shared_ptr<QMContent> m_content;
    QMDataMediator* m_store = nullptr;
    std::weak_ptr<CRVNShowViewControllerDelegate> m_delegate;
};
