// The TV-provider authentication service's client: it sets up the requestor, checks and starts the
// viewer's sign-in with a TV provider, keeps the selected provider, hands out the authentication
// token, metadata and the authorization of a resource, and signs out. No operation has a result:
// every answer comes later, on the main run loop, through the delegate
// (ProviderAuthenticationDelegate), which the client holds weakly. Main thread only.
//
// Two implementations: the one backed by a TV-provider service over HTTP (createServiceBacked; see
// ServiceProviderAuthenticationClient.cpp for its requests), and a stand-in for tests and runs
// without such a service.
//
// The stand-in knows no provider service. It records every call
// in SdkCallRecorder under the service "providerAuthentication" (a signed requestor id only as
// "signedRequestorIdGiven", never its text) and answers on the main run loop's next turn from the
// answers that tests and the local run set (setStandInAnswers):
// - set requestor: requestor complete with 1, or 0 when the answers say the set-up fails;
// - check authentication and get authentication token: authentication status 1 when the answers
//   say the viewer is signed in, else 0 with the answers' error code;
// - start authentication: authentication status 1 when signed in, else the provider dialog with
//   the answers' providers;
// - set selected provider: keeps the id, then asks to navigate to the answers' sign-in page, if any;
//   get selected provider: the kept provider (or the answers' one), none without one;
// - get metadata: the answers' value under the request's "user_metadata_name" (or its "opCode"
//   as text), null without one; get authorization: a token, or the answers' failure;
// - log out: asks to navigate to the answers' sign-out page, if any.
// With neverAnswers set, calls are recorded and never answered.
#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {
class ViewController;
}

namespace sdk {

// The service's description of one TV provider.
struct ProviderRecord {
    std::string identifier;
    std::optional<std::string> displayName;

    bool operator==(const ProviderRecord&) const = default;
};

// The client's answers. All are called on the main thread, after the call that asked returned.
class ProviderAuthenticationDelegate {
public:
    virtual ~ProviderAuthenticationDelegate() = default;

    // The requestor set-up ended: 1 for success.
    virtual void requestorComplete(int status) = 0;
    // The viewer's sign-in: 1 for signed in; an error code, or nothing.
    virtual void authenticationStatus(int status, const std::optional<std::string>& errorCode) = 0;
    // The provider picker is needed, offering these providers.
    virtual void providerDialog(const std::vector<ProviderRecord>& providers) = 0;
    // A page is to be shown: the provider's sign-in page or the service's sign-out page.
    virtual void navigateToURL(const std::string& url) = 0;
    // The selected provider, or nothing.
    virtual void selectedProvider(const std::optional<ProviderRecord>& provider) = 0;
    // A metadata answer: the value, whether it is encrypted, the request's operation code and the
    // request itself.
    virtual void metadata(const nlohmann::json& value, bool encrypted, int key, const nlohmann::json& arguments) = 0;
    // The authorization of a resource: its token, or the failure's code and description.
    virtual void token(const std::string& token, const std::string& resource) = 0;
    virtual void tokenFailure(const std::string& resource, const std::string& errorCode, const std::string& errorDescription) = 0;
    virtual void preauthorizedResources(const std::vector<std::string>& resources) = 0;
    virtual void trackingData(const nlohmann::json& data, int eventType) = 0;
    // The operating system's TV-provider dialog, to present and later to dismiss.
    virtual void presentTVProviderDialog(const std::shared_ptr<ui::ViewController>& dialog) = 0;
    virtual void dismissTVProviderDialog(const std::shared_ptr<ui::ViewController>& dialog) = 0;
};

// What the stand-in answers (see the top of this file).
struct ProviderAuthenticationStandInAnswers {
    struct Failure {
        std::string code;
        std::string description;
    };

    bool requestorSucceeds = true;
    bool authenticated = false;
    // The error code of a "not signed in" answer.
    std::optional<std::string> errorCode;
    std::vector<ProviderRecord> providers;
    std::optional<ProviderRecord> selectedProvider;
    std::optional<std::string> signInPageURL;
    std::optional<std::string> signOutPageURL;
    // Metadata values by "user_metadata_name", or by the "opCode" as text for other requests.
    nlohmann::json metadata = nlohmann::json::object();
    std::string token = "stand-in-token";
    // When set, every authorization fails with it.
    std::optional<Failure> authorizationFailure;
    // When set, calls are recorded and never answered.
    bool neverAnswers = false;
};

// Where the service-backed client finds its service, and the device it speaks for.
struct ProviderAuthenticationServiceSettings {
    std::string serviceURL; // origin, e.g. "http://127.0.0.1:8709"
    std::string deviceId;
};

class ProviderAuthenticationClient {
public:
    static constexpr std::string_view kService = "providerAuthentication";
    // Where a provider's sign-in page and the sign-out page go when they are done; recognised by
    // exact equality of a request's URL with it.
    static constexpr std::string_view kRedirectURL = "quillmere-tvprovider://signed-in";

    // The client the application uses, answering `delegate`: the service-backed one when the
    // settings name a service, else the stand-in.
    static std::unique_ptr<ProviderAuthenticationClient> create(std::weak_ptr<ProviderAuthenticationDelegate> delegate,
        ProviderAuthenticationServiceSettings settings);
    static std::unique_ptr<ProviderAuthenticationClient> createServiceBacked(std::weak_ptr<ProviderAuthenticationDelegate> delegate,
        ProviderAuthenticationServiceSettings settings);
    // The recording stand-in described above, whatever create() makes.
    static std::unique_ptr<ProviderAuthenticationClient> createStandIn(std::weak_ptr<ProviderAuthenticationDelegate> delegate);

    virtual ~ProviderAuthenticationClient() = default;

    // The requestor id, its signature (base64; nothing when signing failed) and the service
    // providers (one id).
    virtual void setRequestor(const std::string& requestorId, const std::optional<std::string>& signedRequestorId,
        const std::vector<std::string>& serviceProviders) = 0;
    virtual void checkAuthentication() = 0;
    // With the provider ids in the order the picker lists them, or nothing.
    virtual void startAuthentication(const std::optional<std::vector<std::string>>& providerIds) = 0;
    virtual void getSelectedProvider() = 0;
    virtual void setSelectedProvider(const std::string& providerId) = 0;
    virtual void getAuthenticationToken() = 0;
    // A request dictionary: "opCode" (number) and, for user metadata, "user_metadata_name".
    virtual void getMetadata(const nlohmann::json& request) = 0;
    // The resource: a Media RSS document naming what is to be played.
    virtual void getAuthorization(const std::string& resource) = 0;
    virtual void logOut() = 0;

    static void setStandInAnswers(ProviderAuthenticationStandInAnswers answers);
};

} // namespace sdk
