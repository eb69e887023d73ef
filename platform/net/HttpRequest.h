// One HTTP request as it is sent: method, absolute URL, header fields, body and time-out. The
// request report reads the sent URL and body from here.
#pragma once

#include "platform/foundation/Clock.h"
#include "platform/net/HttpHeaders.h"

#include <chrono>
#include <string>

namespace net {

inline constexpr fnd::Duration kDefaultRequestTimeout = std::chrono::seconds(60);

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    HttpHeaders headers;
    std::string body;
    // The whole exchange must finish within this time (real time), or it fails with
    // kURLErrorTimedOut.
    fnd::Duration timeout = kDefaultRequestTimeout;
    // Redirects are followed (up to 16) unless this is false: the redirect reply itself is then the
    // reply (an HTTP error status, with its "Location" field).
    bool followsRedirects = true;
    // The query holds a secret (a stream's session key): the trace and the log show it as
    // "REDACTED".
    bool redactsQuery = false;
};

// The URL as the trace and the log may show it: with the query replaced by "REDACTED" when the
// request says so.
std::string loggableURL(const HttpRequest& request);

} // namespace net
