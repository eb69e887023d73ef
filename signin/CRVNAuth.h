// The process-wide TV-provider sign-in service, and the only part of the application that talks to
// the TV-provider authentication service's client (sdk::ProviderAuthenticationClient).
//
// It keeps the sign-in status and announces every change by a notification from itself; its own
// reaction to a status runs first, inside the change (a reaction may change the status again: the
// inner change, with its callbacks, completes before the outer one returns). It keeps the callbacks
// of the screens that wait for a status, for the end of a sign-in or for the selected provider, and
// of the pending authorizations of playable resources; it remembers the selected provider (its id,
// display name and item of the provider list), persists the sign-in flags and provider names in the
// standard user defaults, and reports sign-in milestones to telemetry, the tracking bus, web and
// product analytics and the marketing services.
//
// Status machine (the service's reaction to each status it is set to):
//   0 initial, 6 signing out   nothing
//   1 identified               asks the client to check the authentication
//   2 picker needed            with no pending sign-in: status 5; else the sign-in callback gets
//                              (2, {"providers": ...}) and the prompt is reported
//   3 sign-in page needed      the pending sign-in callback gets (3, {"url": ...})
//   4 signed in, 5 failed      status callbacks answered; the sign-in callback, and every request
//                              that came while it was pending, get (4 or 5) and the attempt ends
//   7 logged out, 8            status callbacks answered; a pending sign-in stays pending
//
// Main thread only; the client answers on the main thread.
#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"
#include "platform/sdk/ProviderAuthenticationClient.h"
#include "platform/ui/WebView.h"
#include "signin/CRVNAuthResourceProtocol.h"
#include "signin/CRVNDistributorsDistributorItem.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// Standard user-defaults keys. The flags mirror how the viewer last signed in; the three provider
// texts are written when a chosen provider is found in the provider list and removed when the
// viewer is found not signed in.
inline constexpr std::string_view kUserWasAuthed = "kUserWasAuthed";
inline constexpr std::string_view kUserWasAuthedWithSSOKey = "kUserWasAuthedWithSSOKey";
inline constexpr std::string_view kUserWasAuthedWithHBAKey = "kUserWasAuthedWithHBAKey";
inline constexpr std::string_view kHBADistributorThumbnailKey = "kHBADistributorThumbnailKey"; // "selector" logo URL
inline constexpr std::string_view kHBADistributorNameKey = "kHBADistributorNameKey";
inline constexpr std::string_view kDistributorSimpleThumbnailKey = "DistributorSimpleThumbnailKey"; // "main" logo URL

// The answers to a resource without a resource.
inline constexpr std::string_view kAuthResourceNotFoundMessage = "An error ocurred. Resource not found";

class CRVNDistributorsModel;
class CRVNMVPDTrackData;

class CRVNAuth final : public sdk::ProviderAuthenticationDelegate,
                       public ui::WebViewDelegate,
                       public std::enable_shared_from_this<CRVNAuth> {
    struct Private {};

public:
    using StatusCallback = std::function<void(CRVNAuthStatus)>;
    // (status, info): info holds "providers" (status 2) or "url" (status 3), and nothing otherwise.
    using AuthCallback = std::function<void(CRVNAuthStatus, const std::optional<nlohmann::json>& info)>;
    using SelectedProviderCallback = std::function<void(const std::optional<std::string>& providerId, const std::optional<std::string>& providerName)>;
    using AuthorizedCallback = std::function<void(const std::string& resource, const std::string& token)>;
    using UnauthorizedCallback = std::function<void(const std::string& errorCode, const std::string& errorDescription)>;
    using ClientFactory = std::function<std::unique_ptr<sdk::ProviderAuthenticationClient>(std::weak_ptr<sdk::ProviderAuthenticationDelegate>)>;

    // Created on first use with the application's client, living for the process.
    static CRVNAuth& sharedAuth();
    // A service of its own (tests): initialised as the shared one is, with the client `factory`
    // makes (the application's client when none is given).
    static std::shared_ptr<CRVNAuth> create(const ClientFactory& factory = {});

    explicit CRVNAuth(Private) {}
    CRVNAuth(const CRVNAuth&) = delete;
    CRVNAuth& operator=(const CRVNAuth&) = delete;

    // MARK: Status

    CRVNAuthStatus userAuthStatus() const { return m_userAuthStatus; }
    // Writes the status and posts its notification (6 has none); the service's reaction runs
    // inside the post.
    void setUserAuthStatus(CRVNAuthStatus status);
    bool isSignedIn() const { return m_userAuthStatus == CRVNAuthStatus::Authenticated; }
    // The error code of the provider service's last status answer: set when the service could not
    // be asked or refused, empty when it answered (signed in or not).
    const std::optional<std::string>& lastStatusErrorCode() const { return m_lastStatusErrorCode; }
    // The status-to-notification table: every status but 6.
    const std::map<int64_t, std::string>& authNotifications() const { return m_authNotifications; }
    static std::optional<std::string_view> notificationNameForStatus(CRVNAuthStatus status);

    // Queues the callback and checks the status afresh (status 0, then the requestor set-up on the
    // main queue); the callback is called once, at the next status 4, 5, 7 or 8.
    void getAuthenticationStatus(StatusCallback callback);
    // Starts or continues a sign-in. At status 4 the callback gets 4 at once. Otherwise it gets
    // (2, providers) and (3, url) as the picker and the provider's page are needed, and finally 4
    // or 5. A request while another is pending gets only the final 4 or 5.
    void authenticateUsingBlock(AuthCallback callback);
    // Queues the callback and asks the client for the selected provider; every queued callback is
    // called once when the client answers or the viewer chooses a provider.
    void getSelectedProviderUsingBlock(SelectedProviderCallback callback);

    // The outcome of the sign-in screens, and the sign-out.
    void setIsAuthenticated();
    void setAuthenticationFailed();
    void setLogout();
    // The provider the viewer chose in the picker: kept, looked up in the provider list, told to
    // the client and reported. Nothing else happens for none.
    void setCableProviderId(std::optional<std::string> value);
    void cleanCableProviderPropertyInfos() { m_cableProviderDistributor = nullptr; }

    // The context as tracking reports it: 0 to 2 as they are, 3 for everything else (negative
    // values included).
    static int64_t mvpdContextForAuthContext(int64_t context)
    {
        return static_cast<uint64_t>(context) < 3 ? context : 3;
    }

    // MARK: Requestor

    // The requestor's signing identity: a PKCS#12 container (DER) and its pass phrase.
    struct RequestorKeystore {
        std::optional<std::string> bytes; // nothing when there is no file
        std::string passphrase;
    };
    // The deployment's keystore: the file named by "RequestorKeystoreFile", opened with
    // $QUILLMERE_REQUESTOR_KEYSTORE_PASSPHRASE (empty when unset).
    static RequestorKeystore deploymentRequestorKeystore();
    // Where the service takes its keystore from (the deployment's by default); it is read when the
    // service first signs, and once.
    void setRequestorKeystoreLoader(std::function<RequestorKeystore()> loader);
    // The requestor id's UTF-8 bytes signed with the keystore's private key (raw RSA, PKCS#1 v1.5
    // padding, no digest) as base64 on one line; nothing, after a line in the log, when the keystore
    // cannot be opened, holds no key or the signing fails.
    std::optional<std::string> signRequestorId(const std::string& requestorId);
    static std::optional<std::string> signRequestorId(const std::string& requestorId, const RequestorKeystore& keystore);
    // The date one calendar year later in the current calendar.
    static fnd::Date dateByAddingOneYearToDate(const fnd::Date& date);

    // MARK: Resource authorization

    // Has `resource` authorized by the viewer's provider once the viewer is found signed in; exactly
    // one callback is called at most once. Without a resource, `onUnauthorized` gets ("", the
    // not-found text) at once. A later request for the same resource text replaces the callbacks.
    void authorizeResource(const std::shared_ptr<CRVNAuthResourceProtocol>& resource, AuthorizedCallback onAuthorized,
        UnauthorizedCallback onUnauthorized);
    // The title as the resource carries it: "+" for a blank, letters, digits and "-._~" as they
    // are, every other UTF-8 byte as "%XX".
    static std::string correctlyEncodedTitle(std::string_view title);
    // The Media RSS document (one line) that names the resource to the provider.
    static std::string resourceStringForResource(const CRVNAuthResourceProtocol& resource);

    // MARK: Fields

    sdk::ProviderAuthenticationClient& providerSdk() { return *m_providerSdk; }

    const std::optional<std::string>& cableProviderId() const { return m_cableProviderId; }
    // The selected provider's list item, kept as a copy; none when its id is not in the list.
    std::shared_ptr<const CRVNDistributorsDistributorItem> cableProviderDistributor() const { return m_cableProviderDistributor; }
    void setCableProviderDistributor(const std::shared_ptr<const CRVNDistributorsDistributorItem>& item)
    {
        m_cableProviderDistributor = item ? item->copy() : nullptr;
    }
    // The TV-provider list the start-up load fetched (kept as a copy); nothing before it arrives.
    const std::shared_ptr<CRVNDistributorsModel>& distributorsModel() const { return m_distributorsModel; }
    void setDistributorsModel(const std::shared_ptr<CRVNDistributorsModel>& model);

    const std::vector<sdk::ProviderRecord>& providersList() const { return m_providersList; }
    const std::optional<fnd::URL>& navigateToUrl() const { return m_navigateToUrl; }
    const std::optional<std::string>& lastUrlNavigatedTo() const { return m_lastUrlNavigatedTo; }

    // Display name and id of the selected provider, and the viewer's id at the provider.
    const std::optional<std::string>& mvpd() const { return m_mvpd; }
    void setMvpd(std::optional<std::string> value) { m_mvpd = std::move(value); }
    const std::optional<std::string>& mvpdId() const { return m_mvpdId; }
    void setMvpdId(std::optional<std::string> value) { m_mvpdId = std::move(value); }
    const std::optional<std::string>& mvpdUserId() const { return m_mvpdUserId; }
    void setMvpdUserId(std::optional<std::string> value) { m_mvpdUserId = std::move(value); }

    // When the current provider authentication expires; nothing until the sign-in metadata says.
    const std::optional<fnd::Date>& tokenExpirationDate() const { return m_tokenExpirationDate; }
    void setTokenExpirationDate(std::optional<fnd::Date> value) { m_tokenExpirationDate = value; }

    // Written by the screen that presents the picker, and by the picker screens.
    CRVNAuthContext currentAuthContext() const { return m_currentAuthContext; }
    void setCurrentAuthContext(CRVNAuthContext value) { m_currentAuthContext = value; }
    int64_t cableProviderPosition() const { return m_cableProviderPosition; }
    void setCableProviderPosition(int64_t value) { m_cableProviderPosition = value; }
    // What triggered the next prompt ("live", "on-demand", "settings", "show landing") and the title
    // of the show that did.
    const std::optional<std::string>& authenticationAttemptSource() const { return m_authenticationAttemptSource; }
    void setAuthenticationAttemptSource(std::optional<std::string> value) { m_authenticationAttemptSource = std::move(value); }
    const std::optional<std::string>& authenticationTriggerShowDetail() const { return m_authenticationTriggerShowDetail; }
    void setAuthenticationTriggerShowDetail(std::optional<std::string> value) { m_authenticationTriggerShowDetail = std::move(value); }

    // Providers chosen in the picker, and pickers asked for, since launch.
    int32_t authenticationattempts() const { return m_authenticationattempts; }
    int32_t authenticationPromptCount() const { return m_authenticationPromptCount; }

    // Mirrors of the persisted flags, loaded at initialisation.
    bool isAuthenticated() const { return m_isAuthenticated; }
    bool isAuthenticatedWithSSO() const { return m_isAuthenticatedWithSSO; }
    bool isAuthenticatedWithHBA() const { return m_isAuthenticatedWithHBA; }
    // The current sign-in came from the system's single sign-on / is home-based.
    bool signedInWithSSO() const { return m_signedInWithSSO; }
    void setSignedInWithSSO(bool value) { m_signedInWithSSO = value; }
    bool signedInWithHBA() const { return m_signedInWithHBA; }
    void setSignedInWithHBA(bool value) { m_signedInWithHBA = value; }
    // The system's TV-provider dialog was presented; the sign-in navigation reads and clears it.
    bool usingAppleSSO() const { return m_usingAppleSSO; }
    void setUsingAppleSSO(bool value) { m_usingAppleSSO = value; }
    bool presentingTVProvider() const { return m_presentingTVProvider; }
    bool needsToPresentProviderDialog() const { return m_needsToPresentProviderDialog; }
    bool needsToPresentSignInUrl() const { return m_needsToPresentSignInUrl; }
    // A telemetry session update is due with the next provider user id.
    bool isNewSession() const { return m_isNewSession; }
    bool telemetryAuthNSuccessCalled() const { return m_telemetryAuthNSuccessCalled; }
    bool amplitudeAuthenticationEventSent() const { return m_amplitudeAuthenticationEventSent; }

    // MARK: The client's answers (sdk::ProviderAuthenticationDelegate)

    void requestorComplete(int status) override;
    void authenticationStatus(int status, const std::optional<std::string>& errorCode) override;
    void providerDialog(const std::vector<sdk::ProviderRecord>& providers) override;
    void navigateToURL(const std::string& url) override;
    void selectedProvider(const std::optional<sdk::ProviderRecord>& provider) override;
    void metadata(const nlohmann::json& value, bool encrypted, int key, const nlohmann::json& arguments) override;
    void token(const std::string& token, const std::string& resource) override;
    void tokenFailure(const std::string& resource, const std::string& errorCode, const std::string& errorDescription) override;
    void preauthorizedResources(const std::vector<std::string>& resources) override;
    void trackingData(const nlohmann::json& data, int eventType) override;
    void presentTVProviderDialog(const std::shared_ptr<ui::ViewController>& dialog) override;
    void dismissTVProviderDialog(const std::shared_ptr<ui::ViewController>& dialog) override;

    // The hidden sign-out page (ui::WebViewDelegate): its request for the redirect address ends
    // the sign-out (status 7) and is refused; every other request loads.
    bool webViewShouldStartLoadWithRequest(ui::WebView& webView, const net::HttpRequest& request, ui::WebViewNavigationType type) override;
    // The hidden sign-out page while it loads; nothing otherwise.
    const std::shared_ptr<ui::WebView>& webView() const { return m_webView; }

private:
    void initialise(const ClientFactory& factory);
    void handleNotifications();
    // Calls and empties the status queue; a callback queued meanwhile waits for the next answer.
    void answerStatusCallbacks(CRVNAuthStatus status);
    // Ends the sign-in attempt: its callback and the requests that came while it was pending get
    // the final status.
    void finishSignIn(CRVNAuthStatus status);
    void reportProviderPrompt();
    // Status 2, or, while the system's TV-provider dialog is up, a picker to show once it closes.
    void showProviderPicker();
    void tvProviderDialogDismissed();

    // Schedules the requestor set-up on the main queue.
    void identificateApp();
    void setUpRequestor();

    void selectCableProviderInfoForCableProviderId(const std::optional<std::string>& providerId);
    void handleSelectedProviderBlocksWithProviderId(const std::optional<std::string>& providerId, const std::optional<std::string>& providerName);
    std::optional<std::string> cableProviderNameForCableProviderId(const std::optional<std::string>& providerId) const;
    std::shared_ptr<CRVNMVPDTrackData> trackData(std::optional<std::string> providerId, std::optional<bool> didSignOut) const;
    // Product-analytics properties: "Trigger Type" and "Trigger Show Detail" when set, then `extra`,
    // then "MVPD Name" (the provider's name, else its id) when a provider is selected.
    nlohmann::json productAnalyticsInfo(const nlohmann::json& extra) const;

    void authorizePendingAssets();
    // Removes the two callbacks kept under the resource text and gives them.
    std::pair<AuthorizedCallback, UnauthorizedCallback> takeAuthorizationCallbacks(const std::string& resource);

    std::unique_ptr<sdk::ProviderAuthenticationClient> m_providerSdk;
    CRVNAuthStatus m_userAuthStatus = CRVNAuthStatus::Initial;
    std::optional<std::string> m_lastStatusErrorCode;
    std::map<int64_t, std::string> m_authNotifications;
    std::vector<fnd::NotificationToken> m_observations;

    std::vector<StatusCallback> m_authenticationStatusBlocks;
    AuthCallback m_authBlock;
    // Requests made while a sign-in was pending: they get its final status only.
    std::vector<AuthCallback> m_waitingAuthBlocks;
    std::vector<SelectedProviderCallback> m_selectedProviderBlocks;
    std::map<std::string, AuthorizedCallback> m_authorizationBlocks;
    std::map<std::string, UnauthorizedCallback> m_unathorizedBlocks;
    // Resources waiting for the authentication check, each object once, in request order.
    std::vector<std::shared_ptr<CRVNAuthResourceProtocol>> m_assets;

    std::vector<sdk::ProviderRecord> m_providersList;
    std::optional<fnd::URL> m_navigateToUrl;
    std::optional<std::string> m_lastUrlNavigatedTo;
    std::optional<std::string> m_cableProviderId;
    std::shared_ptr<const CRVNDistributorsDistributorItem> m_cableProviderDistributor;
    std::shared_ptr<CRVNDistributorsModel> m_distributorsModel;
    std::optional<std::string> m_mvpd;
    std::optional<std::string> m_mvpdId;
    std::optional<std::string> m_mvpdUserId;
    std::optional<fnd::Date> m_tokenExpirationDate;
    CRVNAuthContext m_currentAuthContext = CRVNAuthContext::General;
    int64_t m_cableProviderPosition = 0;
    std::optional<std::string> m_authenticationAttemptSource;
    std::optional<std::string> m_authenticationTriggerShowDetail;
    int32_t m_authenticationattempts = 0;
    int32_t m_authenticationPromptCount = 0;
    bool m_isAuthenticated = false;
    bool m_isAuthenticatedWithSSO = false;
    bool m_isAuthenticatedWithHBA = false;
    bool m_signedInWithSSO = false;
    bool m_signedInWithHBA = false;
    bool m_usingAppleSSO = false;
    bool m_presentingTVProvider = false;
    bool m_needsToPresentProviderDialog = false;
    bool m_needsToPresentSignInUrl = false;
    bool m_isNewSession = false;
    bool m_telemetryAuthNSuccessCalled = false;
    bool m_amplitudeAuthenticationEventSent = false;
    std::shared_ptr<ui::WebView> m_webView;
    std::function<RequestorKeystore()> m_keystoreLoader;
    std::optional<RequestorKeystore> m_keystore;
};
