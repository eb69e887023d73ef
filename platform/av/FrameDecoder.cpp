/*
 * Turns compressed video packets into pictures: one loop feeds the codec and drains it, handing
 * each decoded frame to a callback, and the callers differ in what that callback does. Sequential
 * decoding converts frames as they come; the lookup by time decodes from a key frame and converts
 * just the frame it settles on. Both share the codec, the reusable frame and the cached scaler, so
 * calls must not overlap, and a lookup discards any sequential decoding under way.
 */
#include "platform/av/FrameDecoder.h"

#include "platform/av/FFmpegSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <cairo.h>

#include <cmath>

namespace av {

namespace {

fnd::Error decoderError(FrameDecoderErrorCode code, std::string_view description)
{
    return fnd::Error::withDescription(kFrameDecoderErrorDomain, code, description);
}

struct FrameReference {
    AVFrame* frame = av_frame_alloc();
    ~FrameReference() { av_frame_free(&frame); }
};

} // namespace

FrameDecoder::FrameDecoder(AVCodecContext* codec, int streamIndex) : m_codec(codec), m_streamIndex(streamIndex), m_frame(av_frame_alloc()) {}

FrameDecoder::~FrameDecoder()
{
    av_frame_free(&m_frame);
    sws_freeContext(m_scaler);
    avcodec_free_context(&m_codec);
}

fnd::Result<std::unique_ptr<FrameDecoder>> FrameDecoder::create(const StreamInfo& stream, int threads)
{
    quietFFmpegLogs();
    if (stream.kind != MediaKind::Video || !stream.parameters)
        return decoderError(kFrameDecoderErrorNoDecoder, "the stream " + std::to_string(stream.index) + " is not a video stream");
    auto context = openStreamDecoder(stream, kFrameDecoderErrorDomain, kFrameDecoderErrorNoDecoder, threads);
    if (!context.ok())
        return context.error();
    // From here the decoder owns the codec context, so the early return below frees it too.
    std::unique_ptr<FrameDecoder> decoder(new FrameDecoder(context.value(), stream.index));
    if (!decoder->m_frame)
        return decoderError(kFrameDecoderErrorNoDecoder, "no memory for the decoder");
    return decoder;
}

// Sends one packet, or null to drain, then passes on every frame the codec has ready, which may be
// none or several. The sink only borrows the frame: it is unreferenced right after the call, so a
// sink that keeps it must take its own reference.
fnd::Result<bool> FrameDecoder::run(const Packet* packet, const std::function<void(AVFrame*)>& sink)
{
    AVPacket* sent = nullptr;
    if (packet) {
        sent = av_packet_alloc();
        if (!sent || av_new_packet(sent, static_cast<int>(packet->data.size())) < 0) {
            av_packet_free(&sent);
            return decoderError(kFrameDecoderErrorDecodeFailed, "no memory for a packet");
        }
        std::copy(packet->data.begin(), packet->data.end(), reinterpret_cast<char*>(sent->data));
        sent->pts = packetTicks(packet->time);
        sent->dts = packetTicks(packet->decodeTime);
        sent->duration = packetTicks(packet->duration);
        if (packet->isKey)
            sent->flags |= AV_PKT_FLAG_KEY;
    }
    const int accepted = avcodec_send_packet(m_codec, sent);
    // The codec holds its own reference to the data, so the packet can go whatever the outcome.
    av_packet_free(&sent);
    if (accepted < 0 && accepted != AVERROR_EOF)
        return decoderError(kFrameDecoderErrorDecodeFailed, "the decoder refused a packet: " + ffmpegErrorText(accepted));
    while (true) {
        const int received = avcodec_receive_frame(m_codec, m_frame);
        // EAGAIN means that the codec wants another packet, EOF that it is fully drained; neither
        // is a failure.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            break;
        if (received < 0)
            return decoderError(kFrameDecoderErrorDecodeFailed, "the decoder failed: " + ffmpegErrorText(received));
        // Captions go out before the sink runs, so those of a picture that is never converted
        // still arrive.
        if (const AVFrameSideData* captions = m_captionSink ? av_frame_get_side_data(m_frame, AV_FRAME_DATA_A53_CC) : nullptr) {
            const int64_t pts = m_frame->best_effort_timestamp != AV_NOPTS_VALUE ? m_frame->best_effort_timestamp : m_frame->pts;
            if (pts != AV_NOPTS_VALUE)
                m_captionSink(packetSeconds(pts), captions->data, captions->size);
        }
        sink(m_frame);
        av_frame_unref(m_frame);
    }
    return true;
}

fnd::Result<VideoFrame> FrameDecoder::convert(AVFrame* frame)
{
    const int width = m_outputSize ? m_outputSize->first : frame->width;
    const int height = m_outputSize ? m_outputSize->second : frame->height;
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return decoderError(kFrameDecoderErrorConversionFailed, "a picture of " + std::to_string(width) + " x " + std::to_string(height) + " cannot be made");
    // A picture scaled to an odd size sends libswscale down its full-chroma path, several times
    // slower, and makes it set its context up again for every picture (it changes the flags it was
    // asked for, so the cached context never matches): scaled pictures are made at the even size
    // at or above the one asked for, and the picture is their top left part of that size.
    const int scaledWidth = m_outputSize ? (width + 1) & ~1 : width;
    // Asked for 333 x 187, this scales to 334 x 188; an even 640 stays 640.
    const int scaledHeight = m_outputSize ? (height + 1) & ~1 : height;
    // The context is reused while sizes and format match, and replaced when they change. RGB32 and
    // cairo's RGB24 are both native-endian 32-bit pixels, so the scaler can write straight into
    // the surface.
    m_scaler = sws_getCachedContext(m_scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), scaledWidth, scaledHeight,
        AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_scaler)
        return decoderError(kFrameDecoderErrorConversionFailed, "the picture's pixel format cannot be converted");
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, scaledWidth, scaledHeight);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return decoderError(kFrameDecoderErrorConversionFailed, "no memory for a picture");
    }
    // Cairo needs a flush before its pixels are written directly and a dirty mark afterwards.
    cairo_surface_flush(surface);
    uint8_t* destination[4] = { cairo_image_surface_get_data(surface), nullptr, nullptr, nullptr };
    int destinationStride[4] = { cairo_image_surface_get_stride(surface), 0, 0, 0 };
    sws_scale(m_scaler, frame->data, frame->linesize, 0, frame->height, destination, destinationStride);
    cairo_surface_mark_dirty(surface);
    if (scaledWidth != width || scaledHeight != height) {
        // The part shown shares the pixels and keeps the whole picture alive.
        static cairo_user_data_key_t wholePicture;
        // Keeps the larger picture's stride, since the rows still lie that far apart in memory.
        // The destroy callback releases the whole surface when the part goes.
        cairo_surface_t* part = cairo_image_surface_create_for_data(destination[0], CAIRO_FORMAT_RGB24, width, height, destinationStride[0]);
        if (cairo_surface_status(part) != CAIRO_STATUS_SUCCESS
            || cairo_surface_set_user_data(part, &wholePicture, surface, [](void* whole) { cairo_surface_destroy(static_cast<cairo_surface_t*>(whole)); })
                != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(part);
            cairo_surface_destroy(surface);
            return decoderError(kFrameDecoderErrorConversionFailed, "no memory for a picture");
        }
        surface = part;
    }

    VideoFrame out = describe(frame);
    out.image = gfx::Image::imageWithSurface(surface, 1);
    return out;
}

// Times come in 90 kHz ticks, so 180000 gives 2 s; a missing timestamp or duration gives 0.
VideoFrame FrameDecoder::describe(const AVFrame* frame)
{
    VideoFrame out;
    const int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    out.time = pts == AV_NOPTS_VALUE ? 0 : packetSeconds(pts);
    out.duration = frame->pkt_duration > 0 ? packetSeconds(frame->pkt_duration) : 0;
    out.isKey = frame->key_frame;
    return out;
}

fnd::Result<std::vector<VideoFrame>> FrameDecoder::convertAll(const Packet* packet)
{
    std::vector<VideoFrame> frames;
    std::optional<fnd::Error> failure;
    auto sent = run(packet, [&](AVFrame* frame) {
        // A frame that ends by the limit is returned without an image, sparing the conversion:
        // with a limit of 2 s, one at 1.5 s lasting 0.25 s is skipped. Without a duration its end
        // is unknown, so it is converted.
        if (VideoFrame described = describe(frame); described.duration > 0 && described.time + described.duration <= m_skipEndingBy) {
            frames.push_back(std::move(described));
            return;
        }
        auto converted = convert(frame);
        if (converted.ok())
            frames.push_back(std::move(converted).value());
        else
            failure = converted.error();
    });
    if (!sent.ok())
        return sent.error();
    // A failed conversion does not stop the loop, but the call then answers the last such error
    // and no frames.
    if (failure)
        return *failure;
    return frames;
}

fnd::Result<std::vector<VideoFrame>> FrameDecoder::decode(const Packet& packet)
{
    return convertAll(&packet);
}

fnd::Result<std::vector<VideoFrame>> FrameDecoder::flush()
{
    auto frames = convertAll(nullptr);
    // A drained codec refuses packets until its buffers are flushed.
    avcodec_flush_buffers(m_codec);
    return frames;
}

void FrameDecoder::reset()
{
    avcodec_flush_buffers(m_codec);
}

fnd::Result<VideoFrame> FrameDecoder::frameAtTime(const SegmentReader& segment, double seconds)
{
    // Half a tick of tolerance, so that a time read from a frame finds that frame.
    const double at = seconds + 0.5 / kPacketClockRate;
    const auto& packets = segment.packets();
    std::optional<size_t> start;
    // The last match wins: with key frames at 0, 2 and 4 s, a request for 3 s starts at 2.
    for (size_t i = 0; i < packets.size(); ++i) {
        if (packets[i].streamIndex == m_streamIndex && packets[i].isKey && packets[i].time <= at)
            start = i;
    }
    if (!start)
        return decoderError(kFrameDecoderErrorNoFrame, "no key frame at or before " + std::to_string(seconds) + " s");

    reset();
    FrameReference best;
    bool haveBest = false;
    bool passed = false;
    // Frames come out in display order, so each one not past the time replaces the one before, and
    // the first one past it ends the search.
    auto keep = [&](AVFrame* frame) {
        const int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
        if (pts != AV_NOPTS_VALUE && packetSeconds(pts) > at) {
            passed = true;
            return;
        }
        av_frame_unref(best.frame);
        haveBest = av_frame_ref(best.frame, frame) >= 0;
    };
    for (size_t i = *start; i < packets.size() && !passed; ++i) {
        if (packets[i].streamIndex != m_streamIndex)
            continue;
        auto sent = run(&packets[i], keep);
        if (!sent.ok()) {
            reset();
            return sent.error();
        }
    }
    // No later frame has come out, so the wanted one may still be held in the codec.
    if (!passed) {
        auto drained = run(nullptr, keep);
        if (!drained.ok()) {
            reset();
            return drained.error();
        }
    }
    // The codec may be draining or hold later frames; neither may reach the next caller.
    reset();
    if (!haveBest)
        return decoderError(kFrameDecoderErrorNoFrame, "no frame is shown at " + std::to_string(seconds) + " s");
    return convert(best.frame);
}

} // namespace av
