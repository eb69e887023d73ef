// The sign-in answers of a screen that opens the sign-in screens itself (the home screen and the
// show page). The provider picker and the provider's sign-in page share one kept
// CRVNLoginViewController, presented with animation over full screen, with the screen as its
// transitioning delegate and login delegate; it is dropped once the sign-in screens have closed.
// The choices made in them go to the sign-in service, and the outcome also to the in-app feedback
// service. The screen mixing this in must be a ui::ViewController and a
// ui::ViewControllerTransitioningDelegate, owned by a shared pointer. Main thread only.
#pragma once

#include "signin/CRVNAuthControllerDelegate.h"
#include "signin/CRVNLoginViewControllerDelegate.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CRVNLoginViewController;

namespace ui {
class ViewController;
}

class CRVNLoginPresenter : public CRVNAuthControllerDelegate,
                           public CRVNLoginViewControllerDelegate {
public:
    static constexpr std::string_view kAuthenticatedEvent = "Authenticated";
    static constexpr std::string_view kAuthenticationFailedEvent = "Failed to authenticate";

    // The sign-in screens while they are up (or on their way up).
    const std::shared_ptr<CRVNLoginViewController>& loginViewController() const { return m_loginViewController; }

    // The provider picker: the sign-in service's context becomes the general one (0), and a new
    // sign-in controller with these providers is presented and kept. Nothing happens for none.
    void presentProvidersForSignIn(const std::vector<nlohmann::json>& providers);
    // The provider's sign-in page: given at once to the kept sign-in controller when it is the
    // presented one; else that controller (a new one when none is kept) is presented and gets the
    // page when it is up.
    void presentSignInPage(const std::string& url);

    // CRVNAuthControllerDelegate
    void setCableProvider(const std::string& providerId) override;
    void setUserIsAuthenticated() override;
    void setAuthenticationFailed() override;

    // CRVNLoginViewControllerDelegate
    void loginDidClose() override;

protected:
    // The screen that presents the sign-in screens (the object mixing this in).
    virtual ui::ViewController& loginPresentingScreen() = 0;

private:
    void presentLogin(const std::shared_ptr<CRVNLoginViewController>& login, std::function<void()> completion);

    std::shared_ptr<CRVNLoginViewController> m_loginViewController;
};
