/*
 * Routes the provider list and the sign-in page through one kept controller and presentLogin(),
 * which sets the delegates before it presents. Sign-in results take another path: they go straight
 * to the shared auth object, and success or failure is then also sent as a feedback event.
 * loginDidClose() ends the cycle by releasing the controller, so the next sign-in page starts with
 * a new one.
 */
#include "signin/CRVNLoginPresenter.h"

#include "platform/sdk/InAppFeedbackClient.h"
#include "platform/ui/ViewControllerTransitioning.h"
#include "signin/CRVNAuth.h"
#include "signin/CRVNLoginViewController.h"

void CRVNLoginPresenter::presentLogin(const std::shared_ptr<CRVNLoginViewController>& login, std::function<void()> completion)
{
    auto& screen = loginPresentingScreen();
    auto self = screen.shared_from_this();
    login->setModalPresentationStyle(ui::ModalPresentationStyle::OverFullScreen);
    // These casts cross from the view controller type to interfaces of the concrete screen. A
    // screen that lacks one would give a null delegate here, not an error.
    login->setTransitioningDelegate(std::dynamic_pointer_cast<ui::ViewControllerTransitioningDelegate>(self));
    login->setLoginDelegate(std::dynamic_pointer_cast<CRVNLoginViewControllerDelegate>(self));
    screen.presentViewController(login, true, std::move(completion));
}

void CRVNLoginPresenter::presentProvidersForSignIn(const std::vector<nlohmann::json>& providers)
{
    if (providers.empty())
        return;
    CRVNAuth::sharedAuth().setCurrentAuthContext(CRVNAuthContext::General);
    m_loginViewController = CRVNLoginViewController::initWithMVPDs(providers);
    presentLogin(m_loginViewController, {});
}

void CRVNLoginPresenter::presentSignInPage(const std::string& url)
{
    if (!m_loginViewController)
        m_loginViewController = CRVNLoginViewController::init();
    auto login = m_loginViewController;
    if (loginPresentingScreen().presentedViewController() == login) {
        login->setUrl(url);
        return;
    }
    // The lambda holds its own reference, so the controller outlives the presentation even if
    // loginDidClose() clears the member before the completion runs.
    presentLogin(login, [login, url] { login->setUrl(url); });
}

void CRVNLoginPresenter::setCableProvider(const std::string& providerId)
{
    CRVNAuth::sharedAuth().setCableProviderId(providerId);
}

void CRVNLoginPresenter::setUserIsAuthenticated()
{
    CRVNAuth::sharedAuth().setIsAuthenticated();
    sdk::InAppFeedbackClient::shared().engage(kAuthenticatedEvent);
}

void CRVNLoginPresenter::setAuthenticationFailed()
{
    CRVNAuth::sharedAuth().setAuthenticationFailed();
    sdk::InAppFeedbackClient::shared().engage(kAuthenticationFailedEvent);
}

void CRVNLoginPresenter::loginDidClose()
{
    m_loginViewController = nullptr;
}
