// The home screen, as far as the launch, the screen reset and the deep links need it: created
// plainly, it runs its presentation block once, with itself, the first time it has been shown. It is
// the delegate and the transitioning delegate of the show pages and player screens it presents (it
// hears the player screens' back as their CRVNPlayerViewControllerDelegate, acting on none yet); its
// own animators arrive with the home screens, so these use the platform's default transitions.
// It opens the sign-in screens itself (the provider picker, the provider's page) in the general
// sign-in context, and relays their outcome to the sign-in service (CRVNLoginPresenter).
#pragma once

#include "home/CRVNAnimatableViewController.h"
#include "home/CRVNHomeController.h"
#include "platform/ui/ViewControllerTransitioning.h"
#include "player_screens/CRVNPlayerViewControllerDelegate.h"
#include "show/CRVNShowViewControllerDelegate.h"
#include "signin/CRVNLoginPresenter.h"

#include <functional>
#include <memory>

class CRVNHomeViewController : public CRVNAnimatableViewController,
                               public CRVNShowViewControllerDelegate,
                               public CRVNPlayerViewControllerDelegate,
                               public ui::ViewControllerTransitioningDelegate,
                               public CRVNLoginPresenter,
                               public CRVNHomeControllerDelegate {
public:
    using PresentationBlock = std::function<void(const std::shared_ptr<CRVNHomeViewController>&)>;

    std::string className() const override { return "CRVNHomeViewController"; }

    const PresentationBlock& homePresentationOnCompleteBlock() const { return m_homePresentationOnCompleteBlock; }
    void setHomePresentationOnCompleteBlock(PresentationBlock block) { m_homePresentationOnCompleteBlock = std::move(block); }

    // Builds the home screen in the own view (clipped to its bounds) through CRVNHomeController.
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    std::shared_ptr<CRVNHomeController> homeController() const { return std::static_pointer_cast<CRVNHomeController>(controller()); }

    // Of the home screen's reports it answers the sign-in flow's requests for now.
    bool answers(CRVNHomeControllerDelegate::Operation operation) const override
    {
        return operation == CRVNHomeControllerDelegate::Operation::displayProviders
            || operation == CRVNHomeControllerDelegate::Operation::navigateToURL;
    }

    // The sign-in flow's requests: the provider picker (nothing for no providers), then the
    // provider's sign-in page.
    void displayProviders(const std::vector<nlohmann::json>& providers) override { presentProvidersForSignIn(providers); }
    void navigateToURL(const std::string& url) override { presentSignInPage(url); }

protected:
    ui::ViewController& loginPresentingScreen() override { return *this; }

private:
    PresentationBlock m_homePresentationOnCompleteBlock;
};
