// The process-wide TV-provider sign-in service: the sign-in status with its notifications and the
// selected provider (its id, display name, list item and the viewer's id at the provider), with the
// flags that say how the current sign-in was made. Screens, playback and telemetry read it; the
// sign-in flows write it.
//
// Main thread only.
#pragma once

#include "platform/foundation/Date.h"
#include "signin/CRVNDistributorsDistributorItem.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Sign-in status. Only Authenticated (4) means signed in with a TV provider.
enum class CRVNAuthStatus : int64_t {
    Initial = 0,
    Identified = 1,
    DisplayProvidersNeeded = 2,
    NavigateToURLNeeded = 3,
    Authenticated = 4,
    AuthenticationFailed = 5,
    LoggingOut = 6,
    LoggedOut = 7,
    NotLoggedIn = 8,
};

// Where the provider picker was opened.
enum class CRVNAuthContext : int64_t {
    General = 0, // home or show page
    LivePlayer = 1,
    OnDemandPlayer = 2,
};

// Posted on the default center, with the service as the object, when the status is set.
inline constexpr std::string_view kAuthInitialState = "kAuthInitialState";
inline constexpr std::string_view kAuthIsIdentified = "kAuthIsIdentified";
inline constexpr std::string_view kAuthDisplayProvidersNeeded = "kAuthDisplayProvidersNeeded";
inline constexpr std::string_view kAuthNavigateToURLNeeded = "kAuthNavigateToURLNeeded";
inline constexpr std::string_view kAuthIsAuthenticatedNotification = "kAuthIsAuthenticatedNotification";
inline constexpr std::string_view kAuthAuthenticationFailed = "kAuthAuthenticationFailed";
inline constexpr std::string_view kAuthLoggedOut = "kAuthLoggedOut";
inline constexpr std::string_view kAuthNotLoggedIn = "kAuthNotLoggedIn";

// The standard user-defaults key of the selected provider's logo URL (text), removed on sign-out;
// the launch splash shows that logo.
inline constexpr std::string_view kDistributorSimpleThumbnailKey = "DistributorSimpleThumbnailKey";

class CRVNDistributorsModel;

class CRVNAuth {
public:
    using StatusCallback = std::function<void(CRVNAuthStatus)>;

    // Created on first use, living for the process.
    static CRVNAuth& sharedAuth();

    CRVNAuth() = default;
    CRVNAuth(const CRVNAuth&) = delete;
    CRVNAuth& operator=(const CRVNAuth&) = delete;

    CRVNAuthStatus userAuthStatus() const { return m_userAuthStatus; }
    // Writes the status, then posts its notification (LoggingOut has none).
    void setUserAuthStatus(CRVNAuthStatus status);
    bool isSignedIn() const { return m_userAuthStatus == CRVNAuthStatus::Authenticated; }
    // The notification name of a status, or nothing.
    static std::optional<std::string_view> notificationNameForStatus(CRVNAuthStatus status);
    // Authenticated, AuthenticationFailed, LoggedOut and NotLoggedIn: the answers a status check ends in.
    static bool isSettledStatus(CRVNAuthStatus status);

    // Queues the callback and has the status checked again. Every queued callback is called once,
    // with the status, when the status is settled, and the queue is then emptied. A settled status
    // answers on the main loop's next turn; any other asks the provider-authentication service,
    // whose answer settles it as signed in or logged out (unless a sign-in flow settled it first).
    void getAuthenticationStatus(StatusCallback callback);

    // The TV-provider authentication service's id of the chosen provider.
    const std::optional<std::string>& cableProviderId() const { return m_cableProviderId; }
    void setCableProviderId(std::optional<std::string> value) { m_cableProviderId = std::move(value); }
    // The selected provider's list item; the setter keeps a copy.
    // The TV-provider list the start-up load fetched; nothing before it arrives.
    const std::shared_ptr<CRVNDistributorsModel>& distributorsModel() const { return m_distributorsModel; }
    void setDistributorsModel(std::shared_ptr<CRVNDistributorsModel> model) { m_distributorsModel = std::move(model); }

    std::shared_ptr<const CRVNDistributorsDistributorItem> cableProviderDistributor() const { return m_cableProviderDistributor; }
    void setCableProviderDistributor(const std::shared_ptr<const CRVNDistributorsDistributorItem>& item)
    {
        m_cableProviderDistributor = item ? item->copy() : nullptr;
    }

    // Display name and id of the selected provider, and the viewer's id at the provider.
    const std::optional<std::string>& mvpd() const { return m_mvpd; }
    void setMvpd(std::optional<std::string> value) { m_mvpd = std::move(value); }
    const std::optional<std::string>& mvpdId() const { return m_mvpdId; }
    void setMvpdId(std::optional<std::string> value) { m_mvpdId = std::move(value); }
    const std::optional<std::string>& mvpdUserId() const { return m_mvpdUserId; }
    void setMvpdUserId(std::optional<std::string> value) { m_mvpdUserId = std::move(value); }

    // The current sign-in is home-based / came from the system's single sign-on.
    bool signedInWithHBA() const { return m_signedInWithHBA; }
    void setSignedInWithHBA(bool value) { m_signedInWithHBA = value; }
    bool signedInWithSSO() const { return m_signedInWithSSO; }
    void setSignedInWithSSO(bool value) { m_signedInWithSSO = value; }

    // When the current provider authentication expires; nothing until the sign-in metadata says.
    const std::optional<fnd::Date>& tokenExpirationDate() const { return m_tokenExpirationDate; }
    void setTokenExpirationDate(std::optional<fnd::Date> value) { m_tokenExpirationDate = value; }

    CRVNAuthContext currentAuthContext() const { return m_currentAuthContext; }
    void setCurrentAuthContext(CRVNAuthContext value) { m_currentAuthContext = value; }
    // The context as tracking reports it: 0 to 2 as they are, 3 for every value from 3 up.
    static int64_t mvpdContextForAuthContext(int64_t context) { return context >= 3 ? 3 : context; }

private:
    void checkAuthentication();
    // Calls and empties the queue when the status is settled.
    void answerStatusCallbacks();

    CRVNAuthStatus m_userAuthStatus = CRVNAuthStatus::Initial;
    std::optional<std::string> m_cableProviderId;
    std::shared_ptr<CRVNDistributorsModel> m_distributorsModel;
    std::shared_ptr<const CRVNDistributorsDistributorItem> m_cableProviderDistributor;
    std::optional<std::string> m_mvpd;
    std::optional<std::string> m_mvpdId;
    std::optional<std::string> m_mvpdUserId;
    bool m_signedInWithHBA = false;
    bool m_signedInWithSSO = false;
    std::optional<fnd::Date> m_tokenExpirationDate;
    CRVNAuthContext m_currentAuthContext = CRVNAuthContext::General;
    std::vector<StatusCallback> m_statusCallbacks;
    // Answers posted to the main loop check it: an instance of a test may be gone by then.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
