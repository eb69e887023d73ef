/*
 * Makes one segment of a test stream in memory and takes MP4 bytes apart or adds boxes to them.
 * makeSegment opens the encoders, sets up a libavformat muxer that writes into an Output, then
 * draws, converts and encodes picture by picture with the sound up to the end of each, drains the
 * encoders and hands back the string. Pictures, time code, sound and timestamps are all worked out
 * from the frame's index in the whole stream, so segments made separately carry on from one
 * another. The order is fixed by libav: encoders are opened before their parameters are copied to
 * the streams, the header comes before any packet, and the drain before the trailer. The functions
 * at the end work on finished files and share no state with the encoding.
 */
#include "tools/local_services/HlsSegmentMaker.h"

#include "platform/av/Cea608Decoder.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/ImageContext.h"
#include "tools/local_services/LocalServices.h"
#include "tools/local_services/PlaceholderImage.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cairo.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>

namespace qmlocal {

namespace {

// One tick is one sample, so sample counts serve as timestamps without conversion.
constexpr AVRational kAudioTimeBase { 1, kSegmentSampleRate };
// The 90 kHz clock in which MPEG transport streams count presentation times.
constexpr AVRational kTransportTimeBase { 1, 90000 };
// A change here needs a new kTonePeriodSamples: the table must hold whole periods, or the tone
// clicks each time it wraps.
constexpr int kToneFrequency = 440;
// 440 Hz at 48 kHz repeats every 1200 samples (11 periods).
constexpr int kTonePeriodSamples = 1200;

// The recipe checks in makeSegment return the same domain and number, so only the text tells a
// refused recipe from a libav failure. The code must be a libav error, which av_strerror turns
// into words.
fnd::Error makerError(std::string_view step, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return fnd::Error::withDescription(kLocalServicesErrorDomain, 10, "a stream segment could not be made: " + std::string(step) + ": " + text);
}

// libav's free functions take the address of the pointer and clear it; here that is the by-value
// parameter, which is why a plain unique_ptr deleter works.
struct CodecDeleter {
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScalerDeleter {
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};

// The muxer writing into a string, which it may seek in (an MP4's index is written last and the
// sizes before it filled in).
struct Output {
    // Everything written so far. It only grows: seeking back and writing replaces bytes in place.
    std::string bytes;
    size_t position = 0;
    AVFormatContext* format = nullptr;

    // With 100 bytes held and the position at 90, a write of 20 grows the string to 110 and
    // replaces bytes 90 to 109. After a seek beyond the end, the resize fills the gap with zeros.
    // The full size is returned, since a short count would read as a failed write.
    static int write(void* opaque, uint8_t* buffer, int size)
    {
        auto* output = static_cast<Output*>(opaque);
        const auto length = static_cast<size_t>(size);
        if (output->bytes.size() < output->position + length)
            output->bytes.resize(output->position + length);
        output->bytes.replace(output->position, length, reinterpret_cast<const char*>(buffer), length);
        output->position += length;
        return size;
    }

    // AVSEEK_SIZE is a question rather than a move: it returns the length and leaves the position
    // alone. AVSEEK_FORCE is only a hint and is masked off so that the switch sees the plain mode.
    // A target beyond the end is accepted, one before the start refused.
    static int64_t seek(void* opaque, int64_t offset, int whence)
    {
        auto* output = static_cast<Output*>(opaque);
        const auto size = static_cast<int64_t>(output->bytes.size());
        int64_t target = 0;
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return size;
        case SEEK_SET:
            target = offset;
            break;
        case SEEK_CUR:
            target = static_cast<int64_t>(output->position) + offset;
            break;
        case SEEK_END:
            target = size + offset;
            break;
        default:
            return AVERROR(EINVAL);
        }
        if (target < 0)
            return AVERROR(EINVAL);
        output->position = static_cast<size_t>(target);
        return target;
    }

    // Runs on every way out of makeSegment, including the early error returns. The I/O buffer is
    // freed through the context, because libavformat may have replaced the one first given to it;
    // avio_context_free leaves the buffer alone and avformat_free_context leaves pb alone, so each
    // needs its own step, in this order.
    ~Output()
    {
        if (!format)
            return;
        if (format->pb) {
            av_freep(&format->pb->buffer);
            avio_context_free(&format->pb);
        }
        avformat_free_context(format);
    }
};

// Built once, on the first call, at a quarter of full scale (a peak of about 8192 of 32767).
// Readers index it by the absolute sample number modulo its length, which keeps the phase
// continuous across sound frames and segments.
const std::array<int16_t, kTonePeriodSamples>& toneTable()
{
    static const auto table = [] {
        std::array<int16_t, kTonePeriodSamples> samples {};
        for (int i = 0; i < kTonePeriodSamples; ++i)
            samples[i] = static_cast<int16_t>(std::lround(0.25 * 32767 * std::sin(2 * M_PI * kToneFrequency * i / double(kSegmentSampleRate))));
        return samples;
    }();
    return table;
}

// The timed sound's sample n (HlsSegmentMaker.h): silence at the start of each second, then its tone.
int16_t timedSoundSample(int64_t n)
{
    // At 48 kHz sample 96100 is second 2, sample 100 within it. The tone's phase counts from the
    // start of its second, so each second sounds the same wherever a segment begins.
    const int64_t second = n / kSegmentSampleRate;
    const int64_t within = n % kSegmentSampleRate;
    if (within < std::llround(kTimedSoundGapSeconds * kSegmentSampleRate))
        return 0;
    // The remainder is taken in whole numbers before the division, so the sine's argument stays
    // below one turn and loses no precision.
    const double phase = static_cast<double>((timedSoundFrequency(second) * within) % kSegmentSampleRate) / kSegmentSampleRate;
    return static_cast<int16_t>(std::lround(0.25 * 32767 * std::sin(2 * M_PI * phase)));
}

// Hours, minutes, seconds and the frame within the second: frame 90137 at 25 a second is 3605
// seconds and 12 frames, "01:00:05:12".
std::string timeCode(int64_t frameIndex, int framesPerSecond)
{
    const int64_t seconds = frameIndex / framesPerSecond;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
        static_cast<long long>(seconds % 60), static_cast<long long>(frameIndex % framesPerSecond));
    return text;
}

// Draws the parts of the picture that do not move: the bars (or the ad's colour with "AD") and the
// label.
gfx::ImagePtr background(const SegmentRecipe& recipe)
{
    const double width = recipe.width;
    const double height = recipe.height;
    gfx::ImageContext image({ width, height }, true, 1);
    gfx::Context& context = image.context();
    if (recipe.adColor) {
        context.setFillColor(*recipe.adColor);
        context.fillRect({ 0, 0, width, height });
        const gfx::Font big = gfx::Font::boldSystemFontOfSize(height * 0.3);
        context.drawString("AD", { width * 0.38, height * 0.12 }, big, gfx::Color::whiteColor());
    } else {
        static const std::array<gfx::Color, 7> bars { gfx::Color::white(0.75), gfx::Color::rgba(0.75, 0.75, 0), gfx::Color::rgba(0, 0.75, 0.75),
            gfx::Color::rgba(0, 0.75, 0), gfx::Color::rgba(0.75, 0, 0.75), gfx::Color::rgba(0.75, 0, 0), gfx::Color::rgba(0, 0, 0.75) };
        for (size_t i = 0; i < bars.size(); ++i) {
            context.setFillColor(bars[i]);
            // Both edges are rounded down by the same formula, so one bar's right edge is the next
            // one's left and no gap shows: at width 192 the first bar covers 0 to 27 and the
            // second 27 to 54.
            const double left = std::floor(width * i / bars.size());
            const double right = std::floor(width * (i + 1) / bars.size());
            context.fillRect({ left, 0, right - left, height * 0.62 });
        }
        // The dark strip below the bars is where makeSegment later draws the moving bar and the
        // time code; its band of rows is chosen from the same 62 percent.
        context.setFillColor(gfx::Color::white(0.08));
        context.fillRect({ 0, height * 0.62, width, height * 0.38 });
    }
    const gfx::Font small = gfx::Font::boldSystemFontOfSize(height * 0.07);
    context.drawString(recipe.label, { width * 0.05, height * 0.86 }, small, gfx::Color::whiteColor());
    return image.image();
}

// Caption byte pairs a picture carries, and the A/53 flags byte of each (valid, field 1).
constexpr size_t kCaptionPairsPerPicture = 2;
constexpr uint8_t kA53FieldOneValid = 0xfc;

// Either pointer is null when the recipe leaves that stream out, and makeSegment tests for that.
struct Encoders {
    std::unique_ptr<AVCodecContext, CodecDeleter> video;
    std::unique_ptr<AVCodecContext, CodecDeleter> audio;
};

// Takes the encoders by value and gives them back with the sound's added, so a video encoder
// opened before it is released if the audio one fails.
fnd::Result<Encoders> openAudioEncoder(const SegmentRecipe& recipe, Encoders encoders, const AVCodec* audioCodec);

// The encoders of the streams the recipe asks for.
fnd::Result<Encoders> openEncoders(const SegmentRecipe& recipe)
{
    // An MP4 keeps the codecs' set-up in its index rather than in the stream.
    const bool globalHeader = recipe.container != SegmentContainer::TransportStream;
    Encoders encoders;
    const bool h264 = recipe.videoCodec == SegmentVideoCodec::H264;
    const AVCodec* videoCodec = avcodec_find_encoder(h264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_MPEG2VIDEO);
    const bool aac = recipe.audioCodec == SegmentAudioCodec::AAC;
    const AVCodec* audioCodec = avcodec_find_encoder(aac ? AV_CODEC_ID_AAC : AV_CODEC_ID_MP2);
    // Both encoders are looked up before the recipe's streams are considered, so both must be
    // present in the libavcodec build even for sound alone.
    if (!videoCodec || !audioCodec)
        return makerError(std::string(h264 ? "the H.264 video" : "the MPEG-2 video") + (aac ? " and AAC encoders" : " and MP2 encoders"), AVERROR_ENCODER_NOT_FOUND);
    if (!recipe.video)
        return openAudioEncoder(recipe, std::move(encoders), audioCodec);

    encoders.video.reset(avcodec_alloc_context3(videoCodec));
    AVCodecContext* video = encoders.video.get();
    video->width = recipe.width;
    video->height = recipe.height;
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one picture, so a frame's pts is simply its index in the stream.
    video->time_base = { 1, recipe.framesPerSecond };
    video->framerate = { recipe.framesPerSecond, 1 };
    // A key frame at least once a second, counted from the first picture this encoder is given.
    video->gop_size = recipe.framesPerSecond;
    video->max_b_frames = 0;
    video->bit_rate = recipe.videoBitRate;
    // The peak rate equals the mean rate and the buffer holds one second of it, which keeps a
    // segment's size close to the bit rate asked for.
    video->rc_max_rate = recipe.videoBitRate;
    video->rc_buffer_size = static_cast<int>(recipe.videoBitRate);
    // One thread for MPEG-2; H.264 on a fixed four (its bytes depend on the count, not the machine).
    video->thread_count = h264 ? 4 : 1;
    // No B-frames: every group of pictures is closed, so a segment decodes from its first frame.
    video->flags |= AV_CODEC_FLAG_BITEXACT;
    if (globalHeader)
        video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (h264) {
        // Fast enough to make large pictures about as they are asked for; key frames every second alone.
        av_opt_set(video->priv_data, "preset", "veryfast", 0);
        av_opt_set(video->priv_data, "x264-params", "scenecut=0", 0);
        video->keyint_min = recipe.framesPerSecond;
    }
    if (int opened = avcodec_open2(video, videoCodec, nullptr); opened < 0)
        return makerError("the video encoder", opened);
    return openAudioEncoder(recipe, std::move(encoders), audioCodec);
}

fnd::Result<Encoders> openAudioEncoder(const SegmentRecipe& recipe, Encoders encoders, const AVCodec* audioCodec)
{
    if (!recipe.audio)
        return encoders;
    encoders.audio.reset(avcodec_alloc_context3(audioCodec));
    AVCodecContext* audio = encoders.audio.get();
    // The sample format each encoder accepts: planar floats for AAC, interleaved 16-bit integers
    // for MP2. makeSegment fills its sound frames according to this field.
    audio->sample_fmt = recipe.audioCodec == SegmentAudioCodec::AAC ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
    audio->sample_rate = kSegmentSampleRate;
    // One channel, which makeSegment relies on when it writes samples to the first data plane
    // alone.
    av_channel_layout_default(&audio->ch_layout, 1);
    audio->bit_rate = kSegmentAudioBitRate;
    audio->time_base = kAudioTimeBase;
    audio->flags |= AV_CODEC_FLAG_BITEXACT;
    if (recipe.container != SegmentContainer::TransportStream)
        audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (int opened = avcodec_open2(audio, audioCodec, nullptr); opened < 0)
        return makerError("the audio encoder", opened);
    return encoders;
}

// Sends a frame (or the end, when null) and writes every packet the encoder gives.
fnd::Result<bool> encode(AVFormatContext* format, AVCodecContext* codec, AVStream* stream, AVFrame* frame, AVPacket* packet)
{
    // A null frame puts the encoder into draining, after which it accepts no more frames.
    if (int sent = avcodec_send_frame(codec, frame); sent < 0)
        return makerError("encoding", sent);
    while (true) {
        // One frame may give no packet or several. EAGAIN means that the encoder wants more input,
        // EOF that a drain is complete; both end the call normally.
        const int received = avcodec_receive_packet(codec, packet);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return true;
        if (received < 0)
            return makerError("encoding", received);
        // The stream's time base is read here because the muxer may have replaced the requested
        // one when it wrote the header. Picture 50 at 25 a second becomes 180000 on a 90 kHz
        // stream.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // The muxer takes over the packet's data and leaves the packet blank, so the caller can
        // use one packet for the whole segment.
        if (int written = av_interleaved_write_frame(format, packet); written < 0)
            return makerError("writing a packet", written);
    }
}

} // namespace

// Turns a caption into CEA-608 byte pairs in sending order, each byte with odd parity. A pop-on
// caption is loaded out of sight and shown by the code at its end; a roll-up one appears as it
// arrives. "HELLO" as pop-on is four control codes sent twice and three pairs of text: 11 pairs,
// or six pictures at two pairs each.
std::vector<std::pair<uint8_t, uint8_t>> captionBytePairs(const SegmentCaption& caption)
{
    std::vector<std::pair<uint8_t, uint8_t>> pairs;
    // Control codes go out twice, as CEA-608 has them, so that one lost pair does not lose the
    // command; a decoder ignores the immediate repeat.
    auto control = [&](uint8_t first, uint8_t second) {
        for (int i = 0; i < 2; ++i)
            pairs.emplace_back(av::Cea608Decoder::withOddParity(first), av::Cea608Decoder::withOddParity(second));
    };
    std::string pending; // characters not yet sent, two a pair
    // An odd last character is paired with 0x80, the null with odd parity: "ABC" gives (A, B) and
    // (C, 0x80). Text must be flushed before any control code, or the code would overtake
    // characters still waiting.
    auto flush = [&] {
        for (size_t i = 0; i < pending.size(); i += 2)
            pairs.emplace_back(av::Cea608Decoder::withOddParity(pending[i]), i + 1 < pending.size() ? av::Cea608Decoder::withOddParity(pending[i + 1]) : 0x80);
        pending.clear();
    };
    if (caption.rollUp) {
        control(0x14, 0x25); // RU2
        control(0x14, 0x2d); // CR: the caption before moves up
    } else {
        control(0x14, 0x20); // RCL
        // Clears the hidden memory; without it, text left there from an earlier loading could show
        // up with this caption.
        control(0x14, 0x2e); // ENM
    }
    control(0x14, 0x60); // PAC: the bottom row, white, column 0
    constexpr std::string_view kBullet = "\u2022";
    for (size_t i = 0; i < caption.text.size();) {
        if (caption.text.compare(i, kBullet.size(), kBullet) == 0) {
            // A stand-in that a decoder without the extended set shows, then the bullet over it.
            pending += '-';
            flush();
            control(0x12, 0x2d);
            i += kBullet.size();
            continue;
        }
        const auto c = static_cast<unsigned char>(caption.text[i++]);
        pending += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    }
    flush();
    if (!caption.rollUp)
        control(0x14, 0x2f); // EOC
    return pairs;
}

// Each failure returns at once, and the smart pointers and Output release whatever was made by
// then. The returned string is the complete file.
fnd::Result<std::string> makeSegment(const SegmentRecipe& recipe)
{
    // The log level is one setting for the whole process, so it is set once, even when segments
    // are made on several threads.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    // Even sizes, because 4:2:0 pictures keep one colour sample for every two columns and two
    // rows.
    if (recipe.width < 16 || recipe.height < 16 || recipe.width > 4096 || recipe.height > 4096 || recipe.width % 2 || recipe.height % 2)
        return fnd::Error::withDescription(kLocalServicesErrorDomain, 10, "a stream segment's picture size must be even and from 16 to 4096");
    if (!recipe.video && !recipe.audio && !recipe.id3Tag)
        return fnd::Error::withDescription(kLocalServicesErrorDomain, 10, "a stream segment needs a picture, sound or a tag");

    if (recipe.framesPerSecond < 1 || recipe.framesPerSecond > 120)
        return fnd::Error::withDescription(kLocalServicesErrorDomain, 10, "a stream segment's frame rate must be from 1 to 120 a second");
    const int fps = recipe.framesPerSecond;
    const AVRational videoTimeBase { 1, fps };
    // Times are rounded to whole pictures: a start of 10 seconds at 25 a second is frame 250. A
    // duration that rounds to none still gives one picture.
    const int64_t firstFrame = std::llround(recipe.startTime * fps);
    const int64_t frameCount = std::max<int64_t>(1, std::llround(recipe.duration * fps));

    auto opened = openEncoders(recipe);
    if (!opened.ok())
        return opened.error();
    Encoders encoders = std::move(opened).value();

    const bool transportStream = recipe.container == SegmentContainer::TransportStream;
    Output output;
    if (int allocated = avformat_alloc_output_context2(&output.format, nullptr, transportStream ? "mpegts" : "mp4", nullptr); allocated < 0)
        return makerError("the muxer", allocated);
    AVFormatContext* format = output.format;
    format->flags |= AVFMT_FLAG_BITEXACT;
    constexpr int kBufferSize = 64 * 1024;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    // The context keeps the address of output, which therefore must not move or be copied while
    // the muxer is in use.
    format->pb = buffer ? avio_alloc_context(buffer, kBufferSize, 1, &output, nullptr, &Output::write, &Output::seek) : nullptr;
    if (!format->pb) {
        // Without a context Output's destructor cannot reach the buffer, so it is freed here.
        av_free(buffer);
        return makerError("the muxer's output", AVERROR(ENOMEM));
    }

    // The tag is written to transport streams only; an MP4 recipe's tag gets no stream.
    const bool withTag = recipe.id3Tag && transportStream;
    AVStream* videoStream = recipe.video ? avformat_new_stream(format, nullptr) : nullptr;
    AVStream* audioStream = recipe.audio ? avformat_new_stream(format, nullptr) : nullptr;
    AVStream* metadataStream = withTag ? avformat_new_stream(format, nullptr) : nullptr;
    if ((recipe.video && !videoStream) || (recipe.audio && !audioStream) || (withTag && !metadataStream))
        return makerError("the segment's streams", AVERROR(ENOMEM));
    for (auto [codec, stream] : { std::pair { encoders.video.get(), videoStream }, std::pair { encoders.audio.get(), audioStream } }) {
        if (!stream)
            continue;
        // Needs the opened encoder: with the global header flag the codec's set-up data exists
        // only after avcodec_open2.
        avcodec_parameters_from_context(stream->codecpar, codec);
        stream->time_base = kTransportTimeBase;
    }
    if (metadataStream) {
        metadataStream->codecpar->codec_type = AVMEDIA_TYPE_DATA;
        metadataStream->codecpar->codec_id = AV_CODEC_ID_TIMED_ID3;
        metadataStream->time_base = kTransportTimeBase;
    }
    // For fragmented MP4 the options put an index without samples first and start a fragment at
    // each key frame, the layout that fragmentedMP4Parts splits.
    AVDictionary* muxerOptions = nullptr;
    // The segment's own times, without the muxer's usual start offset.
    if (transportStream)
        av_dict_set(&muxerOptions, "mpegts_copyts", "1", 0);
    else if (recipe.container == SegmentContainer::FragmentedMP4)
        av_dict_set(&muxerOptions, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    const int headerWritten = avformat_write_header(format, &muxerOptions);
    // avformat_write_header leaves the options it did not use in the dictionary, so it is freed
    // before the result is looked at, on success and failure alike.
    av_dict_free(&muxerOptions);
    if (headerWritten < 0)
        return makerError("the transport stream header", headerWritten);

    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    if (!packet)
        return makerError("a packet", AVERROR(ENOMEM));
    if (metadataStream) {
        if (av_new_packet(packet.get(), static_cast<int>(recipe.id3Tag->size())) < 0)
            return makerError("the ID3 packet", AVERROR(ENOMEM));
        std::copy(recipe.id3Tag->begin(), recipe.id3Tag->end(), reinterpret_cast<char*>(packet->data));
        // The tag is dated with the segment's first picture: frame 250 at 25 a second is 900000.
        packet->pts = packet->dts = av_rescale_q(firstFrame, videoTimeBase, kTransportTimeBase);
        packet->stream_index = metadataStream->index;
        packet->flags |= AV_PKT_FLAG_KEY;
        if (int written = av_interleaved_write_frame(format, packet.get()); written < 0)
            return makerError("writing the ID3 packet", written);
    }

    // Pictures: the first one is converted whole, then only the band that changes from frame to
    // frame. The test pattern: the still background, then the moving bar and the time code in
    // their band for each frame. Artwork: its first picture, then the band of its moving waves.
    std::optional<MovingArtwork> artwork;
    if (recipe.artwork)
        artwork.emplace(recipe.artwork->colourKey, recipe.artwork->label, recipe.width, recipe.height);
    const gfx::ImagePtr still = artwork ? nullptr : background(recipe);
    gfx::ImageContext canvas({ double(recipe.width), double(recipe.height) }, true, 1);
    gfx::Context& context = canvas.context();
    cairo_surface_t* surface = cairo_get_target(context.cairoContext());
    const gfx::Font timeFont = gfx::Font::boldSystemFontOfSize(recipe.height * 0.09);
    // The band starts and ends on even rows, because a colour row covers two picture rows. At
    // height 108 it is rows 66 to 85, around the bar (from 69) and the time code (from 71). What
    // is drawn outside it after the first picture would not reach the encoder.
    const int bandTop = artwork ? artwork->firstMovingRow() / 2 * 2 : static_cast<int>(recipe.height * 0.31) * 2;
    const int bandBottom = artwork ? recipe.height : std::min(recipe.height, static_cast<int>(recipe.height * 0.40) * 2);
    std::unique_ptr<SwsContext, ScalerDeleter> scaler(sws_getContext(recipe.width, recipe.height, AV_PIX_FMT_RGB32, recipe.width, recipe.height,
        AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr));
    // The band has a converter of its own height, which takes it for a whole picture. Neither
    // converter changes the size, only the pixel format.
    std::unique_ptr<SwsContext, ScalerDeleter> bandScaler(sws_getContext(recipe.width, bandBottom - bandTop, AV_PIX_FMT_RGB32, recipe.width,
        bandBottom - bandTop, AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr));
    std::unique_ptr<AVFrame, FrameDeleter> picture(av_frame_alloc());
    std::unique_ptr<AVFrame, FrameDeleter> sound(av_frame_alloc());
    if (!scaler || !bandScaler || !picture || !sound)
        return makerError("the picture converter", AVERROR(ENOMEM));
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = recipe.width;
    picture->height = recipe.height;
    if (int allocated = av_frame_get_buffer(picture.get(), 0); allocated < 0)
        return makerError("a picture", allocated);
    const gfx::Rect whole { 0, 0, double(recipe.width), double(recipe.height) };
    if (artwork)
        artwork->drawFrame(context.cairoContext(), 0);
    else
        context.drawImage(*still, whole);
    // Cairo may hold drawing back, so it is flushed before its pixels are read directly.
    cairo_surface_flush(surface);
    {
        const uint8_t* source[4] = { cairo_image_surface_get_data(surface), nullptr, nullptr, nullptr };
        const int sourceStride[4] = { cairo_image_surface_get_stride(surface), 0, 0, 0 };
        sws_scale(scaler.get(), source, sourceStride, 0, recipe.height, picture->data, picture->linesize);
    }
    const gfx::Rect band { 0, double(bandTop), double(recipe.width), double(bandBottom - bandTop) };
    AVCodecContext* audio = encoders.audio.get();
    if (audio) {
        sound->format = audio->sample_fmt;
        // The encoder set its frame size when it was opened, and each sound frame must hold that
        // many samples.
        sound->nb_samples = audio->frame_size;
        sound->sample_rate = audio->sample_rate;
        av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout);
        if (int allocated = av_frame_get_buffer(sound.get(), 0); allocated < 0)
            return makerError("a sound frame", allocated);
    }

    const auto& tone = toneTable();
    // Both ends of the sound come from frame numbers, so it starts where the pictures do: frame
    // 250 at 25 a second is sample 480000.
    const int64_t firstSample = av_rescale_q(firstFrame, videoTimeBase, kAudioTimeBase);
    const int64_t endSample = av_rescale_q(firstFrame + frameCount, videoTimeBase, kAudioTimeBase);
    int64_t nextSample = firstSample;
    const double barWidth = std::max(2.0, std::round(recipe.width / 40.0));
    const auto captionPairs = recipe.caption ? captionBytePairs(*recipe.caption) : std::vector<std::pair<uint8_t, uint8_t>> {};
    // Counts pictures even when the recipe has none, since each round also sets how far the sound
    // has to go.
    for (int64_t i = 0; i < frameCount; ++i) {
        const int64_t frameIndex = firstFrame + i;
        if (videoStream) {
            context.saveGState();
            // Keeps the redrawing of the still background to the rows that are converted again.
            context.clipToRect(band);
            if (artwork) {
                // One loop over the segment: its last picture leads back to its first.
                artwork->drawFrame(context.cairoContext(), double(i) / double(frameCount));
            } else {
                context.drawImage(*still, whole);
                // The bar crosses the picture every four seconds, under the time code (grey, so the
                // time code stays readable over it).
                const double phase = double(frameIndex % (4 * fps)) / (4 * fps);
                context.setFillColor(gfx::Color::white(0.45));
                context.fillRect({ std::round(phase * (recipe.width - barWidth)), recipe.height * 0.64, barWidth, recipe.height * 0.14 });
                context.drawString(timeCode(frameIndex, fps), { recipe.width * 0.05, recipe.height * 0.66 }, timeFont, gfx::Color::whiteColor());
            }
            context.restoreGState();
            cairo_surface_flush(surface);

            // A picture the encoder still holds is copied first, so the rest of it stays.
            if (int writable = av_frame_make_writable(picture.get()); writable < 0)
                return makerError("a picture", writable);
            const int stride = cairo_image_surface_get_stride(surface);
            const uint8_t* source[4] = { cairo_image_surface_get_data(surface) + bandTop * stride, nullptr, nullptr, nullptr };
            const int sourceStride[4] = { stride, 0, 0, 0 };
            // These pointers are taken after av_frame_make_writable, which may have given the
            // picture new buffers. The colour planes have half the rows: a band from row 66 starts
            // at their row 33.
            uint8_t* destination[4] = { picture->data[0] + bandTop * picture->linesize[0], picture->data[1] + bandTop / 2 * picture->linesize[1],
                picture->data[2] + bandTop / 2 * picture->linesize[2], nullptr };
            sws_scale(bandScaler.get(), source, sourceStride, 0, bandBottom - bandTop, destination, picture->linesize);
            picture->pts = frameIndex;
            // The caption's pairs, from the first picture on; a pop-on caption again from each key
            // frame, so that playback started there shows it within a second.
            av_frame_remove_side_data(picture.get(), AV_FRAME_DATA_A53_CC);
            // For pop-on captions the count restarts at each whole second of the stream: at 25 a
            // second frame 51 is number 1 and carries pairs 2 and 3. Such a caption must fit into
            // two pairs for each picture of a second (50 here), because the code that shows it is
            // the last one. A roll-up caption is sent once, from the segment's first picture.
            const int64_t fromCaptionStart = recipe.caption && !recipe.caption->rollUp ? frameIndex % fps : i;
            const size_t firstPair = static_cast<size_t>(fromCaptionStart) * kCaptionPairsPerPicture;
            if (firstPair < captionPairs.size()) {
                const size_t count = std::min(kCaptionPairsPerPicture, captionPairs.size() - firstPair);
                // Three bytes for each pair: the flags, then the two caption bytes. Pictures after
                // the last pair get no caption data.
                AVFrameSideData* data = av_frame_new_side_data(picture.get(), AV_FRAME_DATA_A53_CC, count * 3);
                if (!data)
                    return makerError("the caption data", AVERROR(ENOMEM));
                for (size_t k = 0; k < count; ++k) {
                    data->data[3 * k] = kA53FieldOneValid;
                    data->data[3 * k + 1] = captionPairs[firstPair + k].first;
                    data->data[3 * k + 2] = captionPairs[firstPair + k].second;
                }
            }
            auto encoded = encode(format, encoders.video.get(), videoStream, picture.get(), packet.get());
            if (!encoded.ok())
                return encoded.error();
        }

        // Sound up to the end of this picture.
        const int64_t soundUntil = av_rescale_q(frameIndex + 1, videoTimeBase, kAudioTimeBase);
        // Interleaves the sound with the pictures. The last frame is sent whole, so the sound may
        // outlast the pictures: one second of 48000 samples takes 42 MP2 frames of 1152, 384
        // samples more.
        while (audio && nextSample < soundUntil && nextSample < endSample) {
            if (int writable = av_frame_make_writable(sound.get()); writable < 0)
                return makerError("a sound frame", writable);
            for (int k = 0; k < sound->nb_samples; ++k) {
                const int16_t sample = recipe.timedSound ? timedSoundSample(nextSample + k) : tone[(nextSample + k) % kTonePeriodSamples];
                // Floats are expected from -1 to 1, hence the division by 32768.
                if (audio->sample_fmt == AV_SAMPLE_FMT_FLTP)
                    reinterpret_cast<float*>(sound->data[0])[k] = sample / 32768.0f;
                else
                    reinterpret_cast<int16_t*>(sound->data[0])[k] = sample;
            }
            // The encoder dates its packets earlier by its start-up delay; the segment's sound starts
            // with the segment.
            sound->pts = nextSample + audio->initial_padding;
            nextSample += sound->nb_samples;
            auto sent = encode(format, audio, audioStream, sound.get(), packet.get());
            if (!sent.ok())
                return sent.error();
        }
    }
    // The encoders may still hold pictures or sound; a null frame brings them out, and this must
    // happen before the trailer closes the file.
    for (auto [codec, stream] : { std::pair { encoders.video.get(), videoStream }, std::pair { audio, audioStream } }) {
        if (!codec)
            continue;
        auto drained = encode(format, codec, stream, nullptr, packet.get());
        if (!drained.ok())
            return drained.error();
    }
    if (int trailer = av_write_trailer(format); trailer < 0)
        return makerError("the end of the segment", trailer);
    // Bytes still in the I/O buffer must reach output.bytes before the string is moved out, since
    // the destructor frees that buffer without writing it.
    avio_flush(format->pb);
    return std::move(output.bytes);
}

// Walks the top-level boxes and cuts before the first "moof": with a 28-byte "ftyp" and a 700-byte
// "moov", bytes 0 to 727 are the first part and all that follows, later fragments included, the
// second. No value when the walk ends without a "moof".
std::optional<FragmentedMP4Parts> fragmentedMP4Parts(const std::string& file)
{
    size_t at = 0;
    while (at + 8 <= file.size()) {
        // Through unsigned char, because a plain char may be signed and a byte from 0x80 up would
        // spread its sign over the size.
        const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(file[at + i])); };
        const size_t size = (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
        if (file.compare(at + 4, 4, "moof") == 0)
            return FragmentedMP4Parts { file.substr(0, at), file.substr(at) };
        // Sizes 0 and 1 have special meanings in MP4 (up to the file's end, and a 64-bit size) and
        // are not followed; a 0 would also keep the loop in place for ever.
        if (size < 8)
            return std::nullopt;
        at += size;
    }
    return std::nullopt;
}

// Puts `count` boxes of the given type, one inside the other, at the start of the file's "moov",
// ahead of its own boxes, and enlarges that box to match. The type must be four characters, since
// each box is counted as 8 bytes. A file in which no "moov" is reached gives way to a minimal one
// made here.
std::string withNestedBoxes(const std::string& file, const std::string& type, int count)
{
    auto sized = [](const std::string& boxType, const std::string& body) {
        const size_t size = 8 + body.size();
        return std::string { char(size >> 24), char(size >> 16), char(size >> 8), char(size) } + boxType + body;
    };
    // Each box holds the rest: the outermost of n boxes is 8 n bytes long.
    std::string nested;
    // For a count of 3 the headers carry the sizes 24, 16 and 8. Writing them one after another is
    // enough, as a box's content directly follows its header, and the depth costs no recursion.
    for (int i = count; i > 0; --i) {
        const size_t size = 8 * static_cast<size_t>(i);
        nested += std::string { char(size >> 24), char(size >> 16), char(size >> 8), char(size) } + type;
    }
    size_t at = 0;
    while (at + 8 <= file.size()) {
        const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(file[at + i])); };
        const size_t size = (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
        // The loop's condition keeps `at` within the file, so the subtraction cannot wrap. A box
        // that claims more than is left ends the walk.
        if (size < 8 || size > file.size() - at)
            break;
        if (file.compare(at + 4, 4, "moov") == 0)
            return file.substr(0, at) + sized("moov", nested + file.substr(at + 8, size - 8)) + file.substr(at + size);
        at += size;
    }
    // The length 12 is given because the text contains zero bytes, at the first of which a plain C
    // string would end.
    return sized("ftyp", std::string("isom\0\0\0\1isom", 12)) + sized("moov", nested);
}

} // namespace qmlocal
