/*
 * Runs the checks the decoders share, then hands the body to the subclass's decodeBody(). Status
 * is tested first, so an HTML error page is reported by its status code rather than its content
 * type.
 */
#include "platform/net/ResponseDecoder.h"

#include "platform/net/URLError.h"

namespace net {

ResponseDecoder::ResponseDecoder(std::set<std::string> acceptableContentTypes)
    : m_acceptableContentTypes(std::move(acceptableContentTypes))
{
}

fnd::Result<bool> ResponseDecoder::validate(const HttpResponse& response) const
{
    if (!response.isSuccessStatus())
        return makeHTTPStatusError(response.statusCode, response.url);
    // An empty body skips the type check, so a 204 reply without a content type passes. An empty
    // set of accepted types skips it too.
    if (!response.body.empty() && !m_acceptableContentTypes.empty()) {
        auto type = response.mimeType();
        if (!m_acceptableContentTypes.contains(type)) {
            std::string shown = type.empty() ? "(none)" : type;
            return fnd::Error(fnd::kURLErrorDomain, kURLErrorCannotDecodeContentData,
                nlohmann::json {
                    { std::string(fnd::kLocalizedDescriptionKey), "Request failed: unacceptable content-type: " + shown },
                    { std::string(fnd::kURLErrorFailingURLStringKey), response.url },
                });
        }
    }
    return true;
}

fnd::Result<nlohmann::json> ResponseDecoder::decode(const HttpResponse& response) const
{
    auto valid = validate(response);
    if (!valid.ok())
        return valid.error();
    return decodeBody(response);
}

} // namespace net
