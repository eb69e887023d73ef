// Helpers shared by the AV engine's users of the FFmpeg libraries (not a public interface).
#pragma once

#include "platform/av/SegmentReader.h"
#include "platform/foundation/Error.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

struct AVCodecContext;

namespace av {

// Sets the libraries' log level once: they report through our errors, not on the standard error.
void quietFFmpegLogs();

// The text of an FFmpeg error code (a negative AVERROR value).
std::string ffmpegErrorText(int code);

// Packets carry seconds; decoders get them back on the transport stream's 90 kHz clock.
inline constexpr int kPacketClockRate = 90000;

// Seconds on the packets' clock, and back.
inline int64_t packetTicks(double seconds) { return std::llround(seconds * kPacketClockRate); }
inline double packetSeconds(int64_t ticks) { return static_cast<double>(ticks) / kPacketClockRate; }

// An opened decoder for the stream's codec and parameters, on the packets' 90 kHz clock (free it
// with avcodec_free_context); the error, of the domain and code given, says why there is none.
// With `threads` above 1 the decoder works on that many pictures at once (frame threads; its
// pictures then come that many packets later).
fnd::Result<AVCodecContext*> openStreamDecoder(const StreamInfo& stream, std::string_view errorDomain, long errorCode, int threads = 1);

} // namespace av
