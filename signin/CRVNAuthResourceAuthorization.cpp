// CRVNAuth: the authorization of a playable resource by the viewer's TV provider. The resource is
// named by a one-line Media RSS document, which is both the key of the caller's callbacks and what
// the client is asked to authorize.
#include "signin/CRVNAuth.h"

#include "platform/foundation/URL.h"
#include "tracking/QMTErrorEvent.h"
#include "tracking/QMTMVPDAuthEvent.h"
#include "tracking/QMTRequestReport.h"
#include "tracking/QMTelemetryTracker.h"

#include <algorithm>
#include <utility>

namespace {

constexpr std::string_view kMediaRSSNamespace = "http://search.yahoo.com/mrss/";
constexpr std::string_view kChannelTitle = "Corvane";
constexpr std::string_view kRatingScheme = "v-chip";
constexpr std::string_view kResourceNotFoundErrorCode = "000-1201-000";

// Text as XML character data or attribute value.
std::string xmlEscaped(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&apos;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

std::string blanks(size_t count) { return std::string(count, ' '); }

} // namespace

std::string CRVNAuth::correctlyEncodedTitle(std::string_view title)
{
    // Blanks become "+", and each run between them is percent-encoded over the unreserved set.
    std::string encoded;
    size_t start = 0;
    while (true) {
        const size_t blank = title.find(' ', start);
        encoded += fnd::percentEncode(title.substr(start, blank - start), fnd::URLCharacterSet::QueryValueAllowed);
        if (blank == std::string_view::npos)
            return encoded;
        encoded += '+';
        start = blank + 1;
    }
}

std::string CRVNAuth::resourceStringForResource(const CRVNAuthResourceProtocol& resource)
{
    // The title is percent-encoded, so it holds nothing XML would read; the id and the rating are
    // escaped, so that the document stays well-formed whatever they hold.
    std::string text;
    text += "<rss version=\"2.0\" xmlns:media=\"" + std::string(kMediaRSSNamespace) + "\">";
    text += blanks(33) + "<channel>";
    text += blanks(37) + "<title>" + std::string(kChannelTitle) + "</title>";
    text += blanks(37) + "<item>";
    text += blanks(41) + "<title>" + correctlyEncodedTitle(resource.title().value_or("")) + "</title>";
    text += blanks(41) + "<guid>" + xmlEscaped(resource.item_id().value_or("")) + "</guid>";
    text += blanks(41) + "<media:rating scheme=\"urn:" + std::string(kRatingScheme) + "\">" + xmlEscaped(resource.rating().value_or(""))
        + "</media:rating>";
    text += blanks(37) + "</item>";
    text += blanks(33) + "</channel>";
    text += blanks(29) + "</rss>";
    return text;
}

void CRVNAuth::authorizeResource(const std::shared_ptr<CRVNAuthResourceProtocol>& resource, AuthorizedCallback onAuthorized,
    UnauthorizedCallback onUnauthorized)
{
    if (!resource) {
        const std::string message(kAuthResourceNotFoundMessage);
        if (onUnauthorized)
            onUnauthorized("", message);
        auto& telemetry = QMTelemetryTracker::sharedManager();
        telemetry.trackMVPDAUthEventWithCode(QMTMVPDAuthEventCodeAuthZFailure, { { "error_message", message } });
        telemetry.trackErrorEventWithCode(QMTErrorEventCodeMvpdError,
            { { "message", message }, { "error_code", std::string(kResourceNotFoundErrorCode) }, { "stacktrace", QMTRequestReport::stacktrace() } });
        return;
    }
    if (std::find(m_assets.begin(), m_assets.end(), resource) == m_assets.end())
        m_assets.push_back(resource);
    const auto key = resourceStringForResource(*resource);
    // A later request for the same document replaces the callbacks of an earlier one.
    m_authorizationBlocks[key] = std::move(onAuthorized);
    m_unathorizedBlocks[key] = std::move(onUnauthorized);
    m_providerSdk->checkAuthentication();
}

void CRVNAuth::authorizePendingAssets()
{
    for (const auto& resource : std::exchange(m_assets, {}))
        m_providerSdk->getAuthorization(resourceStringForResource(*resource));
}

std::pair<CRVNAuth::AuthorizedCallback, CRVNAuth::UnauthorizedCallback> CRVNAuth::takeAuthorizationCallbacks(const std::string& resource)
{
    std::pair<AuthorizedCallback, UnauthorizedCallback> callbacks;
    if (auto found = m_authorizationBlocks.find(resource); found != m_authorizationBlocks.end()) {
        callbacks.first = std::move(found->second);
        m_authorizationBlocks.erase(found);
    }
    if (auto found = m_unathorizedBlocks.find(resource); found != m_unathorizedBlocks.end()) {
        callbacks.second = std::move(found->second);
        m_unathorizedBlocks.erase(found);
    }
    return callbacks;
}

void CRVNAuth::token(const std::string& token, const std::string& resource)
{
    auto authorized = takeAuthorizationCallbacks(resource).first;
    if (authorized)
        authorized(resource, token);
}

void CRVNAuth::tokenFailure(const std::string& resource, const std::string& errorCode, const std::string& errorDescription)
{
    auto unauthorized = takeAuthorizationCallbacks(resource).second;
    if (unauthorized)
        unauthorized(errorCode, errorDescription);
}
