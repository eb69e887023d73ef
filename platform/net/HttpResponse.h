// An HTTP response as received: the final URL (after redirects), the status, every header field,
// the declared content length (-1 when the reply declared none) and the body bytes. Failures carry
// the response too whenever the server answered.
#pragma once

#include "platform/net/HttpHeaders.h"

#include <cstdint>
#include <string>

namespace net {

struct HttpResponse {
    std::string url;
    long statusCode = 0;
    HttpHeaders headers;
    // The Content-Length the server declared; -1 when it declared none.
    int64_t expectedContentLength = -1;
    std::string body;

    // The media type of "Content-Type", lower-cased, without parameters ("application/json").
    std::string mimeType() const;
    // The body as text: the body itself when it is valid UTF-8, else empty.
    std::string text() const;
    bool isSuccessStatus() const { return statusCode >= 200 && statusCode <= 299; }
};

// Whether the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);

} // namespace net
