// What a request's completion receives on the main queue. Success: the decoded value and the
// response. Failure: the error, and the response whenever the server answered (status, declared
// length, header fields, body bytes); without a response (refused connection, unknown host,
// time-out) `response` is empty, which tells "no response" apart from an HTTP error status.
// `request` is the request as it was sent (its URL is empty when none could be formed).
#pragma once

#include "platform/foundation/Clock.h"
#include "platform/foundation/Error.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace net {

struct HttpReply {
    HttpRequest request;
    std::optional<HttpResponse> response;
    std::optional<fnd::Error> error;
    // The decoded reply on success (null for an empty body and for raw replies).
    nlohmann::json value;
    // Real time from sending to the end of the exchange, and from the body's first byte to its end.
    fnd::Duration elapsed {};
    fnd::Duration bodyElapsed {};

    bool ok() const { return !error.has_value(); }
    // The HTTP status; 0 without a response.
    long statusCode() const { return response ? response->statusCode : 0; }
};

using HttpCompletion = std::function<void(HttpReply)>;

} // namespace net
