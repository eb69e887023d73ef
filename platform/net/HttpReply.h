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
#include <string_view>

namespace net {

// A reply's field telling the milliseconds its body takes on the server's link (a slow network that
// a local stand-in of a server plays). Read only on a manual clock; past kMaximumLinkTime, or not a
// whole number, it is ignored.
inline constexpr std::string_view kLinkTimeField = "X-Link-Milliseconds";
inline constexpr fnd::Duration kMaximumLinkTime = std::chrono::hours(1);

struct HttpReply {
    HttpRequest request;
    std::optional<HttpResponse> response;
    std::optional<fnd::Error> error;
    // The decoded reply on success (null for an empty body and for raw replies).
    nlohmann::json value;
    // Real time from sending to the end of the exchange.
    fnd::Duration elapsed {};
    // The time the network took to carry the body: real time from its first byte to its end. On a
    // manual clock (tests, the runner's virtual time) the network takes none of the clock's time (a
    // run waits for every reply before the clock moves on), so it is the time the server's link
    // tells in kLinkTimeField, or none: what a run measures depends on the bytes and the link the
    // server plays, not on how busy the machine is.
    fnd::Duration bodyElapsed {};

    bool ok() const { return !error.has_value(); }
    // The HTTP status; 0 without a response.
    long statusCode() const { return response ? response->statusCode : 0; }
};

using HttpCompletion = std::function<void(HttpReply)>;

} // namespace net
