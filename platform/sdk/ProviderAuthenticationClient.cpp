#include "platform/sdk/ProviderAuthenticationClient.h"

#include "platform/foundation/RunLoop.h"
#include "platform/sdk/SdkCallRecorder.h"

#include <mutex>

namespace sdk {

namespace {

std::mutex g_answersMutex;
ProviderAuthenticationStandInAnswers g_answers;

ProviderAuthenticationStandInAnswers currentAnswers()
{
    std::lock_guard lock(g_answersMutex);
    return g_answers;
}

class RecordingProviderAuthenticationClient final : public ProviderAuthenticationClient {
public:
    void checkAuthentication(CheckCompletion completion) override
    {
        const auto answers = currentAnswers();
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
    std::lock_guard lock(g_answersMutex);
    g_answers = answers;
}

ProviderAuthenticationClient& ProviderAuthenticationClient::shared()
{
    static RecordingProviderAuthenticationClient client;
    return client;
}

} // namespace sdk
