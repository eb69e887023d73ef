#include "signin/CRVNAuth.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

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

void CRVNAuth::setUserAuthStatus(CRVNAuthStatus status)
{
    m_userAuthStatus = status;
    if (auto name = notificationNameForStatus(status))
        fnd::NotificationCenter::defaultCenter().postNotificationName(*name, this);
    if (isFinalStatus(status))
        callStatusCallbacks();
}

bool CRVNAuth::isFinalStatus(CRVNAuthStatus status)
{
    return status == CRVNAuthStatus::Authenticated || status == CRVNAuthStatus::AuthenticationFailed
        || status == CRVNAuthStatus::LoggedOut || status == CRVNAuthStatus::NotLoggedIn;
}

void CRVNAuth::getAuthenticationStatus(StatusCallback callback)
{
    if (callback)
        m_statusCallbacks.push_back(std::move(callback));
    fnd::RunLoop::main().post([this, alive = std::weak_ptr<bool>(m_alive)] {
        if (!alive.expired())
            checkAuthenticationStatus();
    });
}

void CRVNAuth::checkAuthenticationStatus()
{
    if (m_statusCallbacks.empty())
        return;
    if (isFinalStatus(m_userAuthStatus))
        callStatusCallbacks();
    else
        setUserAuthStatus(CRVNAuthStatus::NotLoggedIn);
}

void CRVNAuth::callStatusCallbacks()
{
    // A callback may ask again: it joins the next queue.
    auto callbacks = std::move(m_statusCallbacks);
    m_statusCallbacks.clear();
    for (auto& callback : callbacks)
        callback(m_userAuthStatus);
}
