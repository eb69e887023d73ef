// The AV engine's requests of stream playlists and segments (not a public interface): plain GETs
// through the HTTP client, raw bodies, and queries marked secret (a stream URL's query carries the
// viewer's session key), so that the trace and the log never show them.
#pragma once

#include "platform/foundation/Error.h"
#include "platform/net/HttpTask.h"

#include <functional>
#include <string>
#include <string_view>

namespace av {

// The body of a successful reply, or the HTTP client's error. The completion runs on the main loop.
net::HttpTask fetchStreamResource(std::string_view url, std::function<void(fnd::Result<std::string>)> completion);

// The URL with its query shown as "REDACTED", for log lines.
std::string redactedStreamURL(std::string_view url);

} // namespace av
