/*
 * Decodes a JSON body in stages: the blank shortcut, a linear scan of bracket depth, the parse,
 * then the check of the top-level type. Status and content type are settled earlier by the base
 * class's decode(), which calls decodeBody() only for a response that passed. Each failure comes
 * back as an fnd::Error carrying the response's URL.
 */
#include "platform/net/JsonResponseDecoder.h"

namespace net {

// Counts open brackets in one pass without recursion, so deep input cannot exhaust the stack here.
// With limit 2, "[[],[]]" peaks at depth 2 and passes, while "[[[" returns true at its third
// bracket.
bool jsonNestsDeeperThan(std::string_view text, size_t limit)
{
    size_t depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i; // the escaped character, a quote included
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Reached only with depth above 0, so stray closers cannot wrap the unsigned count.
            --depth;
        }
    }
    return false;
}

JsonResponseDecoder::JsonResponseDecoder(bool allowsFragments)
    : ResponseDecoder({ "application/json", "application/json+tivex", "text/json", "text/javascript" })
    , m_allowsFragments(allowsFragments)
{
}

fnd::Result<nlohmann::json> JsonResponseDecoder::decodeBody(const HttpResponse& response) const
{
    const auto& body = response.body;
    // Only nothing or exactly one space; two spaces go on to the parser, which rejects them. This
    // returns before the fragment check, so null results even when fragments are refused.
    if (body.empty() || body == " ")
        return nlohmann::json();
    if (jsonNestsDeeperThan(body, kMaximumNestingDepth)) {
        return fnd::Error(kResponseDecodingErrorDomain, kResponseDecodingMalformedJSON,
            nlohmann::json {
                { std::string(fnd::kLocalizedDescriptionKey), "The reply is not valid JSON." },
                { std::string(fnd::kLocalizedFailureReasonKey),
                    "The reply nests arrays and objects deeper than " + std::to_string(kMaximumNestingDepth) + " levels." },
                { std::string(fnd::kURLErrorFailingURLStringKey), response.url },
            });
    }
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
