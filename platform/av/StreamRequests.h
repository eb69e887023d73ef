// The AV engine's requests of stream playlists and segments (not a public interface): plain GETs
// through the HTTP client, raw bodies, and queries marked secret (a stream URL's query carries the
// viewer's session key), so that the trace and the log never show them.
#pragma once

#include "platform/av/HlsPlaylist.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Error.h"
#include "platform/net/HttpTask.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace av {

// What is fetched, which bounds the size of its reply: a playlist takes at most
// HlsPlaylist::kMaximumSize bytes, media (a segment, or an asset's URL, which may name a whole clip)
// at most kMaximumStreamMediaSize, a segment key kStreamKeySize. A longer reply fails with the
// client's kURLErrorDataLengthExceedsMaximum while it arrives, without being held. A key's request
// has a time-out of its own (streamKeyTimeout()): a key server that does not answer fails the
// stream soon, as a segment server would not.
enum class StreamResource { Playlist, Media, Key };

inline constexpr size_t kMaximumStreamMediaSize = 64 * 1024 * 1024;
inline constexpr size_t kStreamKeySize = 16;
inline constexpr fnd::Duration kDefaultStreamKeyTimeout = std::chrono::seconds(10);
fnd::Duration streamKeyTimeout();
void setStreamKeyTimeout(fnd::Duration timeout);
// A playlist's request must finish within its time-out (the client's default), however slowly a
// server trickles it.
fnd::Duration streamPlaylistTimeout();
void setStreamPlaylistTimeout(fnd::Duration timeout);

// The body of a successful reply, or the HTTP client's error, with the time the body took to arrive
// (net::HttpReply::bodyElapsed; zero for a file). The completion runs on the main loop.
// A file URL ("file:///path", host empty or "localhost") is read from the disk on a work queue
// instead; its errors are of the URL domain: -1100 no such file, -1101 a directory, -1102 not
// readable, -1103 larger than kMaximumStreamFileSize.
using StreamCompletion = std::function<void(fnd::Result<std::string>, fnd::Duration bodyTime)>;
net::HttpTask fetchStreamResource(std::string_view url, StreamResource kind, StreamCompletion completion);

// The bytes of a range of the resource (the whole of it without a range). The request asks for them
// with a "Range" field; a 206 reply must hold exactly them, from the range's offset; a 200 reply
// (a server that ignores ranges: the whole file) is cut to them. A reply that falls short of the
// range fails with the segment domain's kSegmentErrorShortRange. `received` is what the network
// carried (a file's bytes read count as none).
using StreamRangeCompletion = std::function<void(fnd::Result<std::string>, fnd::Duration bodyTime, size_t received)>;
net::HttpTask fetchStreamRange(std::string_view url, StreamResource kind, std::optional<HlsByteRange> range, StreamRangeCompletion completion);

inline constexpr size_t kMaximumStreamFileSize = 1024 * 1024 * 1024;

// Whether the URL names a file ("file:" in any case).
bool isFileURL(std::string_view url);

// The URL with its query shown as "REDACTED", for log lines.
std::string redactedStreamURL(std::string_view url);

} // namespace av
