/*
 * Plays the provider service from preset answers and chooses which client the application gets.
 * Each operation takes a copy of the current answers while recording its call, picks the reply
 * from that copy, and posts it to the main loop through answer(). The answers are shared by the
 * recording clients of the process, while the selected provider's id belongs to one client.
 * create() decides between this client and the service-backed one by the service URL alone.
 */
#include "platform/sdk/ProviderAuthenticationClient.h"

#include "platform/foundation/RunLoop.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/sdk/StandInAnswers.h"

#include <functional>
#include <utility>

namespace sdk {

namespace {

// Read afresh at each operation, so new answers also reach clients that already exist; replies
// already posted keep the values they captured.
StandInAnswers<ProviderAuthenticationStandInAnswers> g_answers;

class RecordingProviderAuthenticationClient final : public ProviderAuthenticationClient {
public:
    explicit RecordingProviderAuthenticationClient(std::weak_ptr<ProviderAuthenticationDelegate> delegate)
        : m_delegate(std::move(delegate))
    {
    }

    void setRequestor(const std::string& requestorId, const std::optional<std::string>& signedRequestorId,
        const std::vector<std::string>& serviceProviders) override
    {
        // The signature is a credential: the record says only whether one was given.
        const auto answers = record("setRequestor",
            { { "requestorId", requestorId }, { "signedRequestorIdGiven", signedRequestorId.has_value() }, { "serviceProviders", serviceProviders } });
        answer(answers, [status = answers.requestorSucceeds ? 1 : 0](ProviderAuthenticationDelegate& delegate) {
            delegate.requestorComplete(status);
        });
    }

    void checkAuthentication() override
    {
        answerAuthenticationStatus(record("checkAuthentication"));
    }

    void startAuthentication(const std::optional<std::vector<std::string>>& providerIds) override
    {
        // The ids are recorded, as null when absent, but do not filter or reorder the dialog's
        // providers.
        const auto answers = record("startAuthentication", { { "providerIds", providerIds ? nlohmann::json(*providerIds) : nlohmann::json() } });
        if (answers.authenticated) {
            answerAuthenticationStatus(answers);
            return;
        }
        answer(answers, [providers = answers.providers](ProviderAuthenticationDelegate& delegate) { delegate.providerDialog(providers); });
    }

    void getSelectedProvider() override
    {
        const auto answers = record("getSelectedProvider");
        std::optional<ProviderRecord> selected = answers.selectedProvider;
        // An id kept by setSelectedProvider takes precedence over the answers' selected provider.
        // If the providers list does not contain it, the delegate still gets a record with that id
        // and no display name.
        if (m_selectedProviderId) {
            selected = ProviderRecord { *m_selectedProviderId, std::nullopt };
            for (const auto& provider : answers.providers) {
                // The loop runs to the end, so of several providers with the same id the last one
                // is reported.
                if (provider.identifier == *m_selectedProviderId)
                    selected = provider;
            }
        }
        answer(answers, [selected](ProviderAuthenticationDelegate& delegate) { delegate.selectedProvider(selected); });
    }

    void setSelectedProvider(const std::string& providerId) override
    {
        const auto answers = record("setSelectedProvider", { { "providerId", providerId } });
        // Kept whatever the answers say, even when neverAnswers suppresses the reply. Without a
        // sign-in page the delegate hears nothing from this call.
        m_selectedProviderId = providerId;
        if (answers.signInPageURL)
            answer(answers, [url = *answers.signInPageURL](ProviderAuthenticationDelegate& delegate) { delegate.navigateToURL(url); });
    }

    void getAuthenticationToken() override
    {
        answerAuthenticationStatus(record("getAuthenticationToken"));
    }

    void getMetadata(const nlohmann::json& request) override
    {
        const auto answers = record("getMetadata", { { "request", request } });
        // A missing or non-integer "opCode" becomes -1, which also reaches the delegate as the
        // key.
        const int key = request.contains("opCode") && request["opCode"].is_number_integer() ? request["opCode"].get<int>() : -1;
        // {"opCode": 3} looks up "3"; adding "user_metadata_name": "zip" looks up "zip" instead,
        // while the key handed to the delegate stays 3.
        std::string name = std::to_string(key);
        if (request.contains("user_metadata_name") && request["user_metadata_name"].is_string())
            name = request["user_metadata_name"].get<std::string>();
        // The contains() test must come first: operator[] on a const JSON object requires the key
        // to exist.
        nlohmann::json value = answers.metadata.is_object() && answers.metadata.contains(name) ? answers.metadata[name] : nlohmann::json();
        answer(answers, [value = std::move(value), key, request](ProviderAuthenticationDelegate& delegate) {
            delegate.metadata(value, /*encrypted=*/false, key, request);
        });
    }

    void getAuthorization(const std::string& resource) override
    {
        const auto answers = record("getAuthorization", { { "resource", resource } });
        answer(answers, [answers, resource](ProviderAuthenticationDelegate& delegate) {
            if (answers.authorizationFailure)
                delegate.tokenFailure(resource, answers.authorizationFailure->code, answers.authorizationFailure->description);
            else
                delegate.token(answers.token, resource);
        });
    }

    void logOut() override
    {
        const auto answers = record("logOut");
        // Without a sign-out page the call is recorded and gets no callback.
        if (answers.signOutPageURL)
            answer(answers, [url = *answers.signOutPageURL](ProviderAuthenticationDelegate& delegate) { delegate.navigateToURL(url); });
    }

private:
    // Records the call and gives the answers it is to be answered from.
    static ProviderAuthenticationStandInAnswers record(std::string_view call, nlohmann::json arguments = nlohmann::json::object())
    {
        // Taken before the call is recorded, so a recorder sink that sets new answers affects the
        // next operation, not this one.
        auto answers = g_answers.current();
        SdkCallRecorder::shared().record(kService, call, std::move(arguments));
        return answers;
    }

    void answerAuthenticationStatus(const ProviderAuthenticationStandInAnswers& answers)
    {
        const int status = answers.authenticated ? 1 : 0;
        // An error code left in the answers is dropped when the viewer is signed in, so status 1
        // never carries one.
        const auto errorCode = answers.authenticated ? std::nullopt : answers.errorCode;
        answer(answers, [status, errorCode](ProviderAuthenticationDelegate& delegate) { delegate.authenticationStatus(status, errorCode); });
    }

    // The answer comes on the main loop's next turn, to a delegate that may be gone by then; it
    // touches nothing of the client, which may be gone too.
    void answer(const ProviderAuthenticationStandInAnswers& answers, std::function<void(ProviderAuthenticationDelegate&)> reply)
    {
        if (answers.neverAnswers)
            return;
        fnd::RunLoop::main().post([delegate = m_delegate, reply = std::move(reply)] {
            // The locked pointer keeps the delegate alive until the reply returns, even if the
            // callback releases its last other owner.
            if (auto target = delegate.lock())
                reply(*target);
        });
    }

    std::weak_ptr<ProviderAuthenticationDelegate> m_delegate;
    // Empty until the first setSelectedProvider call; getSelectedProvider then falls back to the
    // answers.
    std::optional<std::string> m_selectedProviderId;
};

} // namespace

void ProviderAuthenticationClient::setStandInAnswers(ProviderAuthenticationStandInAnswers answers)
{
    g_answers.set(std::move(answers));
}

std::unique_ptr<ProviderAuthenticationClient> ProviderAuthenticationClient::createStandIn(std::weak_ptr<ProviderAuthenticationDelegate> delegate)
{
    return std::make_unique<RecordingProviderAuthenticationClient>(std::move(delegate));
}

std::unique_ptr<ProviderAuthenticationClient> ProviderAuthenticationClient::create(std::weak_ptr<ProviderAuthenticationDelegate> delegate,
    ProviderAuthenticationServiceSettings settings)
{
    if (settings.serviceURL.empty())
        return createStandIn(std::move(delegate));
    return createServiceBacked(std::move(delegate), std::move(settings));
}

} // namespace sdk
