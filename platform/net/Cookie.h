// One HTTP cookie as a server set it (RFC 6265): name, value (kept whole, it may contain "="),
// domain, path, expiry (none for a session cookie), secure and HTTP-only flags. Parses a
// "Set-Cookie" field for the URL it came with, and decides whether it goes with a request URL.
#pragma once

#include "platform/foundation/Clock.h"
#include "platform/foundation/URL.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace net {

struct Cookie {
    std::string name;
    std::string value;
    // Lower-case, without a leading dot.
    std::string domain;
    std::string path = "/";
    std::optional<fnd::WallTime> expires;
    bool secure = false;
    bool httpOnly = false;
    // Set without a Domain attribute: goes only to the host that set it.
    bool hostOnly = true;

    bool isSessionCookie() const { return !expires.has_value(); }
    bool isExpired(fnd::WallTime now) const { return expires && *expires <= now; }
    // Whether the cookie goes with a request for the URL.
    bool matches(const fnd::URL& url) const;
    bool sameIdentity(const Cookie& other) const
    {
        return name == other.name && domain == other.domain && path == other.path;
    }

    // The cookie a "Set-Cookie" field sets for the URL; nothing when the field is malformed or the
    // URL may not set it (a Domain that does not cover the URL's host).
    static std::optional<Cookie> fromSetCookie(std::string_view field, const fnd::URL& url, fnd::WallTime now);

    nlohmann::json toJson() const;
    static std::optional<Cookie> fromJson(const nlohmann::json& json);

    bool operator==(const Cookie&) const = default;
};

// A cookie date ("Wed, 21 Oct 2015 07:28:00 GMT" and the other forms RFC 6265 reads).
std::optional<fnd::WallTime> parseCookieDate(std::string_view text);

} // namespace net
