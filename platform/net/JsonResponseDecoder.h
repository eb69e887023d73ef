// Reads a JSON reply. Accepts "application/json", "application/json+tivex", "text/json" and
// "text/javascript". The top level must be an object or an array unless fragments are allowed
// (a bare string, number, boolean or null). An empty body (or a single blank) reads as null, so a
// 204 reply succeeds with no value. A reply nested deeper than kMaximumNestingDepth arrays and
// objects is refused as malformed: every later copy or walk of a value recurses once per level, and
// a few hundred kilobytes of brackets would overflow the stack.
#pragma once

#include "platform/net/ResponseDecoder.h"

namespace net {

class JsonResponseDecoder : public ResponseDecoder {
public:
    static constexpr size_t kMaximumNestingDepth = 256;

    explicit JsonResponseDecoder(bool allowsFragments = false);

    bool allowsFragments() const { return m_allowsFragments; }

    std::optional<size_t> maximumBodySize() const override { return kMaximumDocumentBodySize; }

protected:
    fnd::Result<nlohmann::json> decodeBody(const HttpResponse& response) const override;

private:
    bool m_allowsFragments;
};

// Whether the text opens more than `limit` arrays and objects inside each other; brackets inside
// strings do not count. Malformed text is left for the parser to refuse. Text from outside that is
// parsed by other means than the decoder passes this check first (JsonResponseDecoder's bound).
bool jsonNestsDeeperThan(std::string_view text, size_t limit);

} // namespace net
