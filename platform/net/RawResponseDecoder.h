// Takes a reply as it is: any content type, the status still validated. The value is null; the
// bytes are the response's body (HttpReply::response->body).
#pragma once

#include "platform/net/ResponseDecoder.h"

namespace net {

class RawResponseDecoder : public ResponseDecoder {
public:
    RawResponseDecoder() = default;

protected:
    fnd::Result<nlohmann::json> decodeBody(const HttpResponse&) const override { return nlohmann::json(); }
};

} // namespace net
