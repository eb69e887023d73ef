/*
 * Turns calls to the app-events client into entries in the shared SdkCallRecorder. Event and
 * purchase calls only record their arguments. The URL offer and the deferred-link look-up also
 * read g_answers, which setStandInAnswers replaces as a whole, so answers have to be set before
 * the call they are meant for.
 */
#include "platform/sdk/SocialAppEventsClient.h"

#include "platform/foundation/RunLoop.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/sdk/StandInAnswers.h"


namespace sdk {

namespace {

StandInAnswers<SocialAppEventsStandInAnswers> g_answers;

class RecordingSocialAppEventsClient final : public SocialAppEventsClient {
public:
    void logEvent(std::string_view name) override { record("logEvent", { { "name", name } }); }
    void logEventWithParameters(std::string_view name, const nlohmann::json& parameters) override
    {
        // Uses the same call name as a plain logEvent; what tells the forms apart in the record is
        // the extra key, "parameters" here and "valueToSum" below.
        record("logEvent", { { "name", name }, { "parameters", parameters } });
    }
    void logEventWithValueToSum(std::string_view name, double valueToSum) override
    {
        record("logEvent", { { "name", name }, { "valueToSum", valueToSum } });
    }
    void logPurchase(double amount, std::string_view currency) override
    {
        record("logPurchase", { { "amount", amount }, { "currency", currency } });
    }
    void applicationDidFinishLaunching(const nlohmann::json& launchOptions) override
    {
        record("applicationDidFinishLaunching", { { "launchOptions", launchOptions } });
    }
    bool applicationOpenURL(std::string_view url, const std::optional<std::string>& sourceApplication,
        const nlohmann::json& annotation) override
    {
        bool taken = false;
        // Iterates over a member of the temporary copy, which the language keeps alive for the
        // whole loop. With no prefixes nothing is taken, while an empty prefix would match every
        // URL.
        for (const auto& prefix : g_answers.current().takenURLPrefixes)
            taken = taken || url.starts_with(prefix);
        nlohmann::json arguments = { { "url", url }, { "annotation", annotation }, { "taken", taken } };
        // An absent source application leaves the key out of the record instead of storing a null.
        if (sourceApplication)
            arguments["sourceApplication"] = *sourceApplication;
        record("applicationOpenURL", std::move(arguments));
        return taken;
    }
    void fetchDeferredAppLink(DeferredAppLinkHandler handler) override
    {
        record("fetchDeferredAppLink", nlohmann::json::object());
        // The call is recorded even without a handler, but nothing is posted, since invoking an
        // empty std::function throws.
        if (!handler)
            return;
        // Copied at call time, so a setStandInAnswers made before the posted task runs does not
        // alter this reply.
        auto answers = g_answers.current();
        fnd::RunLoop::main().post([handler = std::move(handler), answers = std::move(answers)] {
            handler(answers.deferredAppLink, answers.deferredAppLinkError);
        });
    }

private:
    static void record(std::string_view call, nlohmann::json arguments)
    {
        SdkCallRecorder::shared().record(kService, call, std::move(arguments));
    }
};

} // namespace

void SocialAppEventsClient::setStandInAnswers(SocialAppEventsStandInAnswers answers)
{
    g_answers.set(std::move(answers));
}

SocialAppEventsClient& SocialAppEventsClient::shared()
{
    static RecordingSocialAppEventsClient client;
    return client;
}

} // namespace sdk
