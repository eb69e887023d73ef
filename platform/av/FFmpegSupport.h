// Helpers shared by the AV engine's users of the FFmpeg libraries (not a public interface).
#pragma once

#include <string>

namespace av {

// Sets the libraries' log level once: they report through our errors, not on the standard error.
void quietFFmpegLogs();

// The text of an FFmpeg error code (a negative AVERROR value).
std::string ffmpegErrorText(int code);

} // namespace av
