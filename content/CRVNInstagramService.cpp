/*
 * Looks up an Instagram post by id and hands back its title, author, thumbnail and link as text. A
 * request turns the id into a post URL, puts that into the endpoint path and sends it on the
 * service's session. The completion reports the outcome, reads the JSON fields, derives a
 * thumbnail address when none came, and calls the success or failure callback if one was given.
 * Access goes through sharedService, which creates the session before handing out the service.
 */
#include "content/CRVNInstagramService.h"

#include "config/CRVNConfiguration.h"
#include "content/CRVNRequestPath.h"
#include "platform/foundation/URL.h"
#include "platform/net/JsonResponseDecoder.h"
#include "tracking/QMTErrorEvent.h"
#include "tracking/QMTRequestReport.h"

#include <optional>

namespace {

const QMTRequestReport& postReport()
{
    static const QMTRequestReport report("contents", "0200", QMTErrorEventCodeApiError, std::nullopt, false);
    return report;
}

// The same description serves as message and failure reason, and the error does not tell which
// entry was unusable.
fnd::Error unreadablePostError()
{
    constexpr std::string_view kLocalizedRecoverySuggestionKey = "NSLocalizedRecoverySuggestion";
    const std::string description = "Couldn't parse one or more entries of the instagram post response dictionary .";
    return fnd::Error(CRVNInstagramService::kInstagramPostErrorDomain, -1,
        {
            { std::string(fnd::kLocalizedDescriptionKey), description },
            { std::string(fnd::kLocalizedFailureReasonKey), description },
            { std::string(kLocalizedRecoverySuggestionKey), "Check the api and parser" },
        });
}

// A reply that is not a dictionary, such as a list, gives nullopt for each key, so the missing
// title alone leads to the failure callback.
std::optional<std::string> textValue(const nlohmann::json& reply, std::string_view key)
{
    if (!reply.is_object())
        return std::nullopt;
    auto value = reply.find(key);
    if (value == reply.end() || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

// The text when it forms a URL with a scheme and a host.
std::optional<std::string> urlText(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    auto url = fnd::URL::parse(*text);
    // A relative text such as "/p/abc" has neither scheme nor host and is refused.
    if (!url || !url->scheme() || !url->host())
        return std::nullopt;
    return url->absoluteString();
}

} // namespace

CRVNInstagramService& CRVNInstagramService::sharedService()
{
    // The initializer runs once, even when first calls coincide, and includes initPrivate, so no
    // caller gets a service without its session.
    static CRVNInstagramService* service = [] {
        auto* created = new CRVNInstagramService(); // lives for the process, never destroyed
        created->initPrivate();
        return created;
    }();
    return *service;
}

void CRVNInstagramService::initPrivate()
{
    setupRequestManagers();
}

void CRVNInstagramService::setupRequestManagers()
{
    m_postRequestManager = std::make_shared<net::HttpSession>(CRVNConfiguration::sharedConfiguration().instagramServicePostBaseURL());
    m_postRequestManager->setRequestEncoding(net::RequestEncoding::Form);
    m_postRequestManager->setResponseDecoder(std::make_shared<net::JsonResponseDecoder>());
}

std::string CRVNInstagramService::postURLForInstagramId(std::string_view postId)
{
    return CRVNConfiguration::sharedConfiguration().instagramServicePostPrefixURL() + CRVNRequestPath::encodedValue(postId);
}

void CRVNInstagramService::requestPostWithForInstagramId(const std::string& postId, PostSuccess onSuccess, FailureCallback onFailure)
{
    const auto& configuration = CRVNConfiguration::sharedConfiguration();
    auto postURL = postURLForInstagramId(postId);
    // Here the post URL is a value inside another URL, hence fillingTag; the thumbnail fallback
    // uses replacingTag, since there the post URL is part of the address itself.
    auto path = CRVNRequestPath::fillingTag(configuration.instagramServicePostEndpointURL(), configuration.instagramServicePostEndpointURLTag(), postURL);
    // The post URL is copied and the callbacks are moved into the completion, so it needs nothing
    // from this call's stack when the reply arrives.
    m_postRequestManager->get(path, nullptr, [postURL, onSuccess = std::move(onSuccess), onFailure = std::move(onFailure)](net::HttpReply reply) {
        const auto& report = postReport();
        if (!reply.ok()) {
            report.reportFailure(reply);
            if (onFailure)
                onFailure(*reply.error);
            return;
        }
        report.reportSuccess(reply);
        const auto& configuration = CRVNConfiguration::sharedConfiguration();
        auto title = textValue(reply.value, "title");
        auto author = textValue(reply.value, "author_name");
        auto thumbnail = textValue(reply.value, "thumbnail_url");
        // An absent or non-text thumbnail gets the fallback; a text that is no full URL does not,
        // and ends in the failure below.
        if (!thumbnail) {
            // The media path follows the post URL as it is: it is a URL of its own, not a value in one.
            thumbnail = CRVNRequestPath::replacingTag(configuration.instagramServiceMediaEndpointURL(),
                configuration.instagramServiceMediaEndpointURLTag(), postURL);
        }
        auto thumbnailURL = urlText(thumbnail);
        auto link = urlText(postURL);
        // All four values are required, so the success dictionary has no missing entries. A reply
        // refused here has already been reported as a successful request, because the exchange
        // itself worked.
        if (!title || !author || !thumbnailURL || !link) {
            if (onFailure)
                onFailure(unreadablePostError());
            return;
        }
        if (onSuccess)
            onSuccess({
                { std::string(kInstagramTitleKey), *title },
                { std::string(kInstagramAuthorKey), *author },
                { std::string(kInstagramThumbnailKey), *thumbnailURL },
                { std::string(kInstagramURLKey), *link },
            });
    });
}
