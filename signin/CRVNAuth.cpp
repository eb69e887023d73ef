#include "signin/CRVNAuth.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/sdk/ProviderAuthenticationClient.h"

#include <utility>

CRVNAuth& CRVNAuth::sharedAuth()
{
    static CRVNAuth* auth = new CRVNAuth(); // lives for the process, never destroyed
    return *auth;
}

std::optional<std::string_view> CRVNAuth::notificationNameForStatus(CRVNAuthStatus status)
{
    switch (status) {
    case CRVNAuthStatus::Initial: return kAuthInitialState;
    case CRVNAuthStatus::Identified: return kAuthIsIdentified;
    case CRVNAuthStatus::DisplayProvidersNeeded: return kAuthDisplayProvidersNeeded;
    case CRVNAuthStatus::NavigateToURLNeeded: return kAuthNavigateToURLNeeded;
    case CRVNAuthStatus::Authenticated: return kAuthIsAuthenticatedNotification;
    case CRVNAuthStatus::AuthenticationFailed: return kAuthAuthenticationFailed;
    case CRVNAuthStatus::LoggingOut: return std::nullopt;
    case CRVNAuthStatus::LoggedOut: return kAuthLoggedOut;
    case CRVNAuthStatus::NotLoggedIn: return kAuthNotLoggedIn;
    }
    return std::nullopt;
}

bool CRVNAuth::isSettledStatus(CRVNAuthStatus status)
{
    return status == CRVNAuthStatus::Authenticated || status == CRVNAuthStatus::AuthenticationFailed
        || status == CRVNAuthStatus::LoggedOut || status == CRVNAuthStatus::NotLoggedIn;
}

void CRVNAuth::setUserAuthStatus(CRVNAuthStatus status)
{
    m_userAuthStatus = status;
    if (auto name = notificationNameForStatus(status))
        fnd::NotificationCenter::defaultCenter().postNotificationName(*name, this);
    answerStatusCallbacks();
}

void CRVNAuth::getAuthenticationStatus(StatusCallback callback)
{
    if (callback)
        m_statusCallbacks.push_back(std::move(callback));
    checkAuthentication();
}

void CRVNAuth::checkAuthentication()
{
    if (isSettledStatus(m_userAuthStatus)) {
        fnd::RunLoop::main().post([this, alive = std::weak_ptr<bool>(m_alive)] {
            if (!alive.expired())
                answerStatusCallbacks();
        });
        return;
    }
    // Nothing settled yet: the provider-authentication service decides.
    sdk::ProviderAuthenticationClient::shared().checkAuthentication([this, alive = std::weak_ptr<bool>(m_alive)](bool authenticated) {
        if (alive.expired())
            return;
        // A sign-in flow may have settled the status meanwhile; its answer stands.
        if (!isSettledStatus(m_userAuthStatus))
            setUserAuthStatus(authenticated ? CRVNAuthStatus::Authenticated : CRVNAuthStatus::LoggedOut);
        else
            answerStatusCallbacks();
    });
}

void CRVNAuth::answerStatusCallbacks()
{
    if (!isSettledStatus(m_userAuthStatus) || m_statusCallbacks.empty())
        return;
    // Taken before any runs: a callback may queue a new one, which waits for the next answer.
    auto callbacks = std::exchange(m_statusCallbacks, {});
    const auto status = m_userAuthStatus;
    for (const auto& callback : callbacks)
        callback(status);
}
