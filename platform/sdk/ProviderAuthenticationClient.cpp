#include "platform/sdk/ProviderAuthenticationClient.h"

#include "platform/foundation/RunLoop.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/sdk/StandInAnswers.h"


namespace sdk {

namespace {

StandInAnswers<ProviderAuthenticationStandInAnswers> g_answers;

class RecordingProviderAuthenticationClient final : public ProviderAuthenticationClient {
public:
    void checkAuthentication(CheckCompletion completion) override
    {
        const auto answers = g_answers.current();
        SdkCallRecorder::shared().record(kService, "checkAuthentication", nlohmann::json::object());
        if (answers.neverAnswers || !completion)
            return;
        fnd::RunLoop::main().post([completion = std::move(completion), authenticated = answers.authenticated] {
            completion(authenticated);
        });
    }
};

} // namespace

void ProviderAuthenticationClient::setStandInAnswers(ProviderAuthenticationStandInAnswers answers)
{
    g_answers.set(std::move(answers));
}

ProviderAuthenticationClient& ProviderAuthenticationClient::shared()
{
    static RecordingProviderAuthenticationClient client;
    return client;
}

} // namespace sdk
