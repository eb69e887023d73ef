#include "signin/CRVNAuth.h"

#include "platform/foundation/NotificationCenter.h"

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
}
