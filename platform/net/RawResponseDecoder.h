// Takes a reply as it is: any content type, the status still validated. The value is null; the
// bytes are the response's body (HttpReply::response->body). Bounded by the session's limit, or by
// the bound it is made with when that is given (a reply of a known kind, a document or a playlist).
#pragma once

#include "platform/net/ResponseDecoder.h"

namespace net {

class RawResponseDecoder : public ResponseDecoder {
public:
    explicit RawResponseDecoder(std::optional<size_t> maximumBodySize = std::nullopt)
        : m_maximumBodySize(maximumBodySize)
    {
    }

    std::optional<size_t> maximumBodySize() const override { return m_maximumBodySize; }

protected:
    fnd::Result<nlohmann::json> decodeBody(const HttpResponse&) const override { return nlohmann::json(); }

private:
    std::optional<size_t> m_maximumBodySize;
};

} // namespace net
