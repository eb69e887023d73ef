// The provider-authentication client backed by a TV-provider service over HTTP. Each call is one
// request (two for a start of authentication that finds nobody signed in), each answer a delegate
// callback on the main loop. The device is named by the id the client was made with.
//
// The service's interface (JSON replies; POST bodies form-encoded):
//   POST /tvprovider/requestor  device_id, requestor_id, signed_requestor_id, service_provider
//                               -> {"status": 1 | 0}
//   GET  /tvprovider/authn      device_id -> {"status": 1 | 0, "provider": {id, displayName}}
//   GET  /tvprovider/providers  -> [{id, displayName}]
//   POST /tvprovider/select     device_id, provider_id
//   GET  /tvprovider/login      device_id, provider_id, redirect_uri   (the sign-in page)
//   GET  /tvprovider/token      device_id -> {"status": 1 | 0}
//   GET  /tvprovider/metadata   device_id, op, name -> {"value": ...}
//   POST /tvprovider/authorize  device_id, resource -> {"token": ...} or an error status with
//                               {"code", "description"}
//   GET  /tvprovider/logout     device_id, redirect_uri                (the sign-out page)
// A transport or HTTP failure of a status request answers "not authenticated" with the error's
// code (the reply's "code" when it gives one); of an authorization, a token failure with the
// reply's code and description, or "network" and the error's description.
#include "platform/sdk/ProviderAuthenticationClient.h"

#include "platform/foundation/FieldBounds.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "platform/net/HttpSession.h"
#include "platform/sdk/SdkCallRecorder.h"

#include <utility>

namespace sdk {

namespace {

std::string textOf(const nlohmann::json& value, std::string_view key)
{
    if (!value.is_object())
        return {};
    auto found = value.find(key);
    return found != value.end() && found->is_string() ? found->get<std::string>() : std::string();
}

int statusOf(const nlohmann::json& value)
{
    if (!value.is_object())
        return 0;
    auto found = value.find("status");
    return found != value.end() && found->is_number_integer() ? found->get<int>() : 0;
}

// The reply's error body, when the service sent one.
nlohmann::json errorBody(const net::HttpReply& reply)
{
    if (!reply.response)
        return nullptr;
    return nlohmann::json::parse(reply.response->body, nullptr, /*allow_exceptions=*/false);
}

std::string errorCodeOf(const net::HttpReply& reply)
{
    auto code = textOf(errorBody(reply), "code");
    if (!code.empty())
        return code;
    return std::to_string(reply.error ? reply.error->code : 0);
}

std::optional<ProviderRecord> providerOf(const nlohmann::json& value)
{
    // An id of megabytes would be sent on in every sign-in request and report.
    if (auto oversized = fnd::oversizedIdentifier(value)) {
        fnd::logMessage("TV provider refused as malformed: " + *oversized);
        return std::nullopt;
    }
    const std::string id = textOf(value, "id");
    if (id.empty())
        return std::nullopt;
    const std::string name = textOf(value, "displayName");
    return ProviderRecord { id, name.empty() ? std::nullopt : std::optional(name) };
}

class ServiceProviderAuthenticationClient final : public ProviderAuthenticationClient {
public:
    ServiceProviderAuthenticationClient(std::weak_ptr<ProviderAuthenticationDelegate> delegate, ProviderAuthenticationServiceSettings settings)
        : m_shared(std::make_shared<Shared>(std::move(delegate), std::move(settings)))
    {
    }

    void setRequestor(const std::string& requestorId, const std::optional<std::string>& signedRequestorId,
        const std::vector<std::string>& serviceProviders) override
    {
        // The signature is a credential: the record says only whether one was given.
        SdkCallRecorder::shared().record(kService, "setRequestor",
            { { "requestorId", requestorId }, { "signedRequestorIdGiven", signedRequestorId.has_value() }, { "serviceProviders", serviceProviders } });
        nlohmann::json form = { { "device_id", m_shared->settings.deviceId }, { "requestor_id", requestorId } };
        if (signedRequestorId)
            form["signed_requestor_id"] = *signedRequestorId;
        if (!serviceProviders.empty())
            form["service_provider"] = serviceProviders.front();
        m_shared->session.post("tvprovider/requestor", form, [shared = m_shared](net::HttpReply reply) {
            const int status = reply.ok() ? statusOf(reply.value) : 0;
            shared->tell([status](ProviderAuthenticationDelegate& delegate) { delegate.requestorComplete(status == 1 ? 1 : 0); });
        });
    }

    void checkAuthentication() override
    {
        SdkCallRecorder::shared().record(kService, "checkAuthentication");
        askAuthenticationStatus("tvprovider/authn");
    }

    void startAuthentication(const std::optional<std::vector<std::string>>& providerIds) override
    {
        SdkCallRecorder::shared().record(kService, "startAuthentication", { { "providerIds", providerIds ? nlohmann::json(*providerIds) : nlohmann::json() } });
        m_shared->session.get("tvprovider/authn", deviceForm(), [shared = m_shared, providerIds](net::HttpReply reply) {
            if (!reply.ok())
                return shared->tellNotAuthenticated(errorCodeOf(reply));
            if (statusOf(reply.value) == 1)
                return shared->tell([](ProviderAuthenticationDelegate& delegate) { delegate.authenticationStatus(1, std::nullopt); });
            shared->session.get("tvprovider/providers", nullptr, [shared, providerIds](net::HttpReply providers) {
                if (!providers.ok())
                    return shared->tellNotAuthenticated(errorCodeOf(providers));
                shared->tell([list = offered(providers.value, providerIds)](ProviderAuthenticationDelegate& delegate) { delegate.providerDialog(list); });
            });
        });
    }

    void getSelectedProvider() override
    {
        SdkCallRecorder::shared().record(kService, "getSelectedProvider");
        m_shared->session.get("tvprovider/authn", deviceForm(), [shared = m_shared](net::HttpReply reply) {
            auto provider = reply.ok() && statusOf(reply.value) == 1 ? providerOf(reply.value.value("provider", nlohmann::json())) : std::nullopt;
            shared->tell([provider](ProviderAuthenticationDelegate& delegate) { delegate.selectedProvider(provider); });
        });
    }

    void setSelectedProvider(const std::string& providerId) override
    {
        SdkCallRecorder::shared().record(kService, "setSelectedProvider", { { "providerId", providerId } });
        auto form = deviceForm();
        form["provider_id"] = providerId;
        m_shared->session.post("tvprovider/select", form, [shared = m_shared, providerId](net::HttpReply reply) {
            if (!reply.ok())
                return shared->tellNotAuthenticated(errorCodeOf(reply));
            const std::string page = shared->pageURL("tvprovider/login",
                { { "device_id", shared->settings.deviceId }, { "provider_id", providerId }, { "redirect_uri", std::string(kRedirectURL) } });
            shared->tell([page](ProviderAuthenticationDelegate& delegate) { delegate.navigateToURL(page); });
        });
    }

    void getAuthenticationToken() override
    {
        SdkCallRecorder::shared().record(kService, "getAuthenticationToken");
        askAuthenticationStatus("tvprovider/token");
    }

    void getMetadata(const nlohmann::json& request) override
    {
        SdkCallRecorder::shared().record(kService, "getMetadata", { { "request", request } });
        const int key = request.is_object() && request.contains("opCode") && request["opCode"].is_number_integer() ? request["opCode"].get<int>() : -1;
        auto form = deviceForm();
        form["op"] = key;
        if (auto name = textOf(request, "user_metadata_name"); !name.empty())
            form["name"] = name;
        m_shared->session.get("tvprovider/metadata", form, [shared = m_shared, key, request](net::HttpReply reply) {
            nlohmann::json value = reply.ok() && reply.value.is_object() ? reply.value.value("value", nlohmann::json()) : nlohmann::json();
            shared->tell([value = std::move(value), key, request](ProviderAuthenticationDelegate& delegate) {
                delegate.metadata(value, /*encrypted=*/false, key, request);
            });
        });
    }

    void getAuthorization(const std::string& resource) override
    {
        SdkCallRecorder::shared().record(kService, "getAuthorization", { { "resource", resource } });
        auto form = deviceForm();
        form["resource"] = resource;
        m_shared->session.post("tvprovider/authorize", form, [shared = m_shared, resource](net::HttpReply reply) {
            if (reply.ok()) {
                const std::string token = textOf(reply.value, "token");
                return shared->tell([token, resource](ProviderAuthenticationDelegate& delegate) { delegate.token(token, resource); });
            }
            auto body = errorBody(reply);
            std::string code = textOf(body, "code");
            std::string description = textOf(body, "description");
            if (code.empty()) {
                code = "network";
                description = reply.error ? reply.error->localizedDescription() : std::string();
            }
            shared->tell([resource, code, description](ProviderAuthenticationDelegate& delegate) { delegate.tokenFailure(resource, code, description); });
        });
    }

    void logOut() override
    {
        SdkCallRecorder::shared().record(kService, "logOut");
        const std::string page = m_shared->pageURL("tvprovider/logout",
            { { "device_id", m_shared->settings.deviceId }, { "redirect_uri", std::string(kRedirectURL) } });
        m_shared->tell([page](ProviderAuthenticationDelegate& delegate) { delegate.navigateToURL(page); });
    }

private:
    // What the requests' completions need; it outlives the client while they run.
    struct Shared {
        Shared(std::weak_ptr<ProviderAuthenticationDelegate> d, ProviderAuthenticationServiceSettings s)
            : delegate(std::move(d)), settings(std::move(s)), session(settings.serviceURL)
        {
        }

        // Every answer is a callback on the main loop's next turn, after the call that asked.
        void tell(std::function<void(ProviderAuthenticationDelegate&)> answer) const
        {
            fnd::RunLoop::main().post([delegate = delegate, answer = std::move(answer)] {
                if (auto target = delegate.lock())
                    answer(*target);
            });
        }
        void tellNotAuthenticated(std::string code) const
        {
            tell([code = std::move(code)](ProviderAuthenticationDelegate& delegate) { delegate.authenticationStatus(0, code); });
        }
        std::string pageURL(std::string_view path, const nlohmann::json& query) const
        {
            auto url = session.urlForPath(path);
            return url ? url->absoluteString() + "?" + fnd::formEncode(query) : std::string();
        }

        std::weak_ptr<ProviderAuthenticationDelegate> delegate;
        ProviderAuthenticationServiceSettings settings;
        net::HttpSession session;
    };

    nlohmann::json deviceForm() const { return { { "device_id", m_shared->settings.deviceId } }; }

    void askAuthenticationStatus(std::string_view path)
    {
        m_shared->session.get(path, deviceForm(), [shared = m_shared](net::HttpReply reply) {
            if (!reply.ok())
                return shared->tellNotAuthenticated(errorCodeOf(reply));
            const int status = statusOf(reply.value) == 1 ? 1 : 0;
            auto code = status == 1 ? std::nullopt : std::optional(textOf(reply.value, "code"));
            if (code && code->empty())
                code.reset();
            shared->tell([status, code](ProviderAuthenticationDelegate& delegate) { delegate.authenticationStatus(status, code); });
        });
    }

    // The service's providers, in the order asked for when a list is given (ids it does not know
    // are left out), else in its own order.
    static std::vector<ProviderRecord> offered(const nlohmann::json& list, const std::optional<std::vector<std::string>>& order)
    {
        std::vector<ProviderRecord> all;
        if (list.is_array()) {
            for (const auto& item : list) {
                if (auto provider = providerOf(item))
                    all.push_back(*provider);
            }
        }
        if (!order)
            return all;
        std::vector<ProviderRecord> ordered;
        for (const auto& id : *order) {
            for (const auto& provider : all) {
                if (provider.identifier == id)
                    ordered.push_back(provider);
            }
        }
        return ordered;
    }

    std::shared_ptr<Shared> m_shared;
};

} // namespace

std::unique_ptr<ProviderAuthenticationClient> ProviderAuthenticationClient::createServiceBacked(std::weak_ptr<ProviderAuthenticationDelegate> delegate,
    ProviderAuthenticationServiceSettings settings)
{
    return std::make_unique<ServiceProviderAuthenticationClient>(std::move(delegate), std::move(settings));
}

} // namespace sdk
