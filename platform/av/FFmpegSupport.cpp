/*
 * Wraps the FFmpeg calls that need care over logging, error text and clean-up. Opening a decoder
 * runs in a fixed order: find, allocate, copy the stream's parameters, set the clock and threads,
 * then open. A failure after allocation frees the context, so a caller receives either an opened
 * context it owns or an error.
 */
#include "platform/av/FFmpegSupport.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <mutex>

namespace av {

void quietFFmpegLogs()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::string ffmpegErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

fnd::Result<AVCodecContext*> openStreamDecoder(const StreamInfo& stream, std::string_view errorDomain, long errorCode, int threads)
{
    auto failure = [&](const std::string& description) { return fnd::Error::withDescription(errorDomain, errorCode, description); };
    if (!stream.parameters)
        return failure("the stream " + std::to_string(stream.index) + " has no codec parameters");
    const AVCodec* codec = avcodec_find_decoder(stream.parameters->codec_id);
    if (!codec)
        return failure("no decoder for " + stream.codecName);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context || avcodec_parameters_to_context(context, stream.parameters.get()) < 0) {
        // Also reached with a null context, which avcodec_free_context accepts.
        avcodec_free_context(&context);
        return failure("the decoder of " + stream.codecName + " cannot take the stream's parameters");
    }
    context->pkt_timebase = AVRational { 1, kPacketClockRate };
    // Clamped because FFmpeg reads 0 as a request to choose the count itself.
    context->thread_count = std::max(1, threads);
    context->thread_type = FF_THREAD_FRAME;
    if (int opened = avcodec_open2(context, codec, nullptr); opened < 0) {
        avcodec_free_context(&context);
        return failure("the decoder of " + stream.codecName + " does not open: " + ffmpegErrorText(opened));
    }
    return context;
}

} // namespace av
