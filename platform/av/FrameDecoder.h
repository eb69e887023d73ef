// Decodes the pictures of one video stream (libavcodec) into images of the graphics layer (converted
// by libswscale), at the stream's own size or at a size asked for.
//
// Two ways in: packets one at a time in decode order (decode(), then flush() at the end of the
// stream or reset() before a jump), each answering the frames it completed; or frameAtTime(), which
// decodes the frame shown at a time of a segment, from the key frame at or before it.
#pragma once

#include "platform/av/SegmentReader.h"
#include "platform/foundation/Error.h"
#include "platform/graphics/Image.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct SwsContext;

namespace av {

inline constexpr std::string_view kFrameDecoderErrorDomain = "QMFrameDecoderErrorDomain";
enum FrameDecoderErrorCode : long {
    kFrameDecoderErrorNoDecoder = 1, // the stream is not video, or no decoder is built for its codec
    kFrameDecoderErrorDecodeFailed = 2, // the decoder refused a packet
    kFrameDecoderErrorNoFrame = 3, // no frame is shown at the time asked for
    kFrameDecoderErrorConversionFailed = 4,
};

struct VideoFrame {
    double time = 0; // presentation time, seconds
    double duration = 0; // seconds, 0 when the stream does not say
    bool isKey = false;
    gfx::ImagePtr image; // opaque, scale 1
};

class FrameDecoder {
public:
    // A decoder for the video stream; with `threads` above 1, decoding that many pictures at once
    // on threads of its own (each picture then comes that many packets later; flush() answers the
    // last ones).
    static fnd::Result<std::unique_ptr<FrameDecoder>> create(const StreamInfo& stream, int threads = 1);
    ~FrameDecoder();
    FrameDecoder(const FrameDecoder&) = delete;
    FrameDecoder& operator=(const FrameDecoder&) = delete;

    // The size of the images made from now on, in pixels; nothing (the default) keeps each
    // picture's own size.
    void setOutputSize(std::optional<std::pair<int, int>> size) { m_outputSize = size; }
    // Pictures that end at or before this time (seconds, by their duration) are not converted:
    // their frames come without an image (decoding that catches up with a playhead ahead of it).
    void setSkipPicturesEndingBy(double seconds) { m_skipEndingBy = seconds; }

    // Receives the closed-caption bytes (A/53 cc_data) of each picture decoded that carries some,
    // with the picture's time in seconds; called on the thread that decodes.
    using CaptionSink = std::function<void(double time, const uint8_t* data, size_t size)>;
    void setCaptionSink(CaptionSink sink) { m_captionSink = std::move(sink); }

    // Hands the decoder the next packet of its stream; answers the frames that became ready.
    fnd::Result<std::vector<VideoFrame>> decode(const Packet& packet);
    // Answers the frames still held back at the end of the stream; the decoder then takes packets
    // of a new run.
    fnd::Result<std::vector<VideoFrame>> flush();
    // Drops every packet and frame held, before decoding from another place.
    void reset();

    // The frame shown at the time (seconds): the last one that starts at or before it, decoded
    // from the key frame at or before it among the segment's packets of this stream. Leaves the
    // decoder reset.
    fnd::Result<VideoFrame> frameAtTime(const SegmentReader& segment, double seconds);

private:
    FrameDecoder(AVCodecContext* codec, int streamIndex);
    // Sends the packet (or the end of the stream when null) and hands every frame received to the
    // sink.
    fnd::Result<bool> run(const Packet* packet, const std::function<void(AVFrame*)>& sink);
    fnd::Result<VideoFrame> convert(AVFrame* frame);
    // The frame's times and kind, without its picture.
    static VideoFrame describe(const AVFrame* frame);
    // run() with every frame converted.
    fnd::Result<std::vector<VideoFrame>> convertAll(const Packet* packet);

    AVCodecContext* m_codec = nullptr;
    int m_streamIndex = 0;
    SwsContext* m_scaler = nullptr;
    AVFrame* m_frame = nullptr;
    std::optional<std::pair<int, int>> m_outputSize;
    double m_skipEndingBy = -1e300;
    CaptionSink m_captionSink;
};

} // namespace av
