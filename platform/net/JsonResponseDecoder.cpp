#include "platform/net/JsonResponseDecoder.h"

namespace net {

JsonResponseDecoder::JsonResponseDecoder(bool allowsFragments)
    : ResponseDecoder({ "application/json", "application/json+tivex", "text/json", "text/javascript" })
    , m_allowsFragments(allowsFragments)
{
}

fnd::Result<nlohmann::json> JsonResponseDecoder::decodeBody(const HttpResponse& response) const
{
    const auto& body = response.body;
    if (body.empty() || body == " ")
        return nlohmann::json();
    nlohmann::json value;
    try {
        value = nlohmann::json::parse(body);
    } catch (const nlohmann::json::exception& error) {
        // The parser reports by exception; it goes no further than here.
        return fnd::Error(kResponseDecodingErrorDomain, kResponseDecodingMalformedJSON,
            nlohmann::json {
                { std::string(fnd::kLocalizedDescriptionKey), "The reply is not valid JSON." },
                { std::string(fnd::kLocalizedFailureReasonKey), error.what() },
                { std::string(fnd::kURLErrorFailingURLStringKey), response.url },
            });
    }
    if (!m_allowsFragments && !value.is_object() && !value.is_array()) {
        return fnd::Error(kResponseDecodingErrorDomain, kResponseDecodingJSONFragment,
            nlohmann::json {
                { std::string(fnd::kLocalizedDescriptionKey), "The JSON reply is neither an object nor an array." },
                { std::string(fnd::kURLErrorFailingURLStringKey), response.url },
            });
    }
    return value;
}

} // namespace net
