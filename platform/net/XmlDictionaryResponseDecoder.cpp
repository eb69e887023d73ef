/*
 * Decodes an XML body through XmlDictionaryParser and turns a parser failure into the decoding
 * error domain shared by response decoders.
 */
#include "platform/net/XmlDictionaryResponseDecoder.h"

#include "platform/net/XmlDictionaryParser.h"

namespace net {

XmlDictionaryResponseDecoder::XmlDictionaryResponseDecoder()
    : ResponseDecoder({ "application/xml", "text/xml" })
{
}

fnd::Result<nlohmann::json> XmlDictionaryResponseDecoder::decodeBody(const HttpResponse& response) const
{
    if (response.body.empty())
        return nlohmann::json();
    auto parsed = XmlDictionaryParser::parse(response.body);
    if (parsed.ok())
        return std::move(parsed).value();
    // The parser's sentence becomes the failure reason, and its domain and code are kept under the
    // underlying-error key, so a caller can still tell malformed input from nesting that is too
    // deep.
    const auto& cause = parsed.error();
    return fnd::Error(kResponseDecodingErrorDomain, kResponseDecodingMalformedXML,
        nlohmann::json {
            { std::string(fnd::kLocalizedDescriptionKey), "The reply is not valid XML." },
            { std::string(fnd::kLocalizedFailureReasonKey), cause.localizedDescription() },
            { std::string(fnd::kUnderlyingErrorKey), { { "domain", cause.domain }, { "code", cause.code } } },
            { std::string(fnd::kURLErrorFailingURLStringKey), response.url },
        });
}

} // namespace net
