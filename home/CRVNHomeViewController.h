// The home screen, as far as the launch, the screen reset and the deep links need it: created
// plainly, it runs its presentation block once, with itself, the first time it has been shown. It is
// the delegate and the transitioning delegate of the show pages and player screens it presents (it
// hears the player screens' back as their CRVNPlayerViewControllerDelegate, acting on none yet); its
// own animators arrive with the home screens, so these use the platform's default transitions.
// It opens the sign-in screens itself (the provider picker, the provider's page) in the general
// sign-in context, and relays their outcome to the sign-in service (CRVNLoginPresenter).
#pragma once

#include "home/CRVNAnimatableViewController.h"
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
                               public CRVNLoginPresenter {
public:
    using PresentationBlock = std::function<void(const std::shared_ptr<CRVNHomeViewController>&)>;

    std::string className() const override { return "CRVNHomeViewController"; }

    const PresentationBlock& homePresentationOnCompleteBlock() const { return m_homePresentationOnCompleteBlock; }
    void setHomePresentationOnCompleteBlock(PresentationBlock block) { m_homePresentationOnCompleteBlock = std::move(block); }

    void viewDidAppear(bool animated) override;

    // The sign-in flow's requests: the provider picker (nothing for no providers), then the
    // provider's sign-in page.
    void displayProviders(const std::vector<nlohmann::json>& providers) { presentProvidersForSignIn(providers); }
    void navigateToURL(const std::string& url) { presentSignInPage(url); }

protected:
    ui::ViewController& loginPresentingScreen() override { return *this; }

private:
    PresentationBlock m_homePresentationOnCompleteBlock;
};
