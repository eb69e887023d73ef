#include "platform/sdk/DynamicLinksClient.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "platform/sdk/AppAnalyticsClient.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/sdk/StandInAnswers.h"


namespace sdk {

namespace {

StandInAnswers<DynamicLinksStandInAnswers> g_answers;

void record(std::string_view call, nlohmann::json arguments)
{
    SdkCallRecorder::shared().record(DynamicLinksClient::kService, call, std::move(arguments));
}

bool isWebURL(const std::optional<fnd::URL>& url)
{
    return url && url->scheme() && (*url->scheme() == "http" || *url->scheme() == "https");
}

class RecordingDynamicLinksClient final : public DynamicLinksClient {
public:
    std::optional<DynamicLink> dynamicLinkFromCustomSchemeURL(std::string_view text) override
    {
        std::optional<DynamicLink> link;
        const auto options = AppAnalyticsClient::shared().configuredOptions();
        const auto url = fnd::URL::parse(text);
        if (options && options->deepLinkURLScheme && url && url->scheme() && *url->scheme() == *options->deepLinkURLScheme && url->query()) {
            for (const auto& item : fnd::parseQuery(*url->query())) {
                // The first deep_link_id with a value wins: a query of
                // "deep_link_id=a&deep_link_id=b" gives "a". An item without a value is passed
                // over and the search goes on.
                if (item.name == "deep_link_id" && item.value && !link)
                    link = DynamicLink { item.value };
            }
        }
        nlohmann::json arguments = { { "url", text } };
        if (link)
            arguments["link"] = *link->url;
        record("dynamicLinkFromCustomSchemeURL", std::move(arguments));
        return link;
    }

    bool handleUniversalLink(std::string_view text, UniversalLinkCompletion completion) override
    {
        auto answers = g_answers.current();
        const bool handled = answers.handlesUniversalLinks && isWebURL(fnd::URL::parse(text));
        record("handleUniversalLink", { { "url", text }, { "handled", handled } });
        // An unhandled URL gets no completion call at all, so the caller has to act on the false
        // result.
        if (!handled || !completion)
            return handled;
        // The URL is copied into a string because the view's text may be gone when the task runs.
        // A set error wins over a set resolvedURL.
        fnd::RunLoop::main().post([completion = std::move(completion), answers = std::move(answers), url = std::string(text)] {
            if (answers.resolutionError)
                completion(std::nullopt, answers.resolutionError);
            else
                completion(DynamicLink { answers.resolvedURL.value_or(url) }, std::nullopt);
        });
        return handled;
    }
};

} // namespace

void DynamicLinksClient::setStandInAnswers(DynamicLinksStandInAnswers answers)
{
    g_answers.set(std::move(answers));
}

DynamicLinksClient& DynamicLinksClient::shared()
{
    static RecordingDynamicLinksClient client;
    return client;
}

} // namespace sdk
