/*
 * Turns the packets of one segment into a single run of samples: each packet goes to the codec,
 * each frame that comes out goes on to the resampler, and at the end both are drained of what they
 * still hold, the codec first. The codec context, the resampler and one reusable frame are shared
 * by the steps, and a segment's decode resets the first two before anything else. Samples of the
 * segment before may then run through the same two stages into a buffer that is thrown away, so
 * that both carry its history when the real packets start.
 */
#include "platform/av/AudioDecoder.h"

#include "platform/av/FFmpegSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <vector>

namespace av {

namespace {

// These bound the output format asked for; the stream's own rate and channel count are not checked
// against them.
constexpr int kMaximumChannels = 8;
constexpr int kMaximumSampleRate = 384000;

fnd::Error decoderError(AudioDecoderErrorCode code, std::string_view description)
{
    return fnd::Error::withDescription(kAudioDecoderErrorDomain, code, description);
}

} // namespace

// Takes ownership of `codec`, which the destructor frees. The frame allocation can fail here, so
// create() checks m_frame before handing the decoder out.
AudioDecoder::AudioDecoder(AVCodecContext* codec, const StreamInfo& stream, int sampleRate, int channels)
    : m_codec(codec), m_streamIndex(stream.index), m_stream(stream), m_sampleRate(sampleRate), m_channels(channels), m_frame(av_frame_alloc())
{
}

// The converter is still null when no frame was ever converted; the free functions accept that.
AudioDecoder::~AudioDecoder()
{
    av_frame_free(&m_frame);
    swr_free(&m_converter);
    avcodec_free_context(&m_codec);
}

fnd::Result<std::unique_ptr<AudioDecoder>> AudioDecoder::create(const StreamInfo& stream, int sampleRate, int channels)
{
    quietFFmpegLogs();
    if (sampleRate <= 0 || sampleRate > kMaximumSampleRate || channels <= 0 || channels > kMaximumChannels)
        return decoderError(kAudioDecoderErrorBadFormat, "no sound can be made at " + std::to_string(sampleRate) + " Hz with " + std::to_string(channels) + " channels");
    if (stream.kind != MediaKind::Audio || !stream.parameters)
        return decoderError(kAudioDecoderErrorNoDecoder, "the stream " + std::to_string(stream.index) + " is not an audio stream");
    auto context = openStreamDecoder(stream, kAudioDecoderErrorDomain, kAudioDecoderErrorNoDecoder);
    if (!context.ok())
        return context.error();
    // From here the decoder owns the context, so the early return below frees it too.
    std::unique_ptr<AudioDecoder> decoder(new AudioDecoder(context.value(), stream, sampleRate, channels));
    if (!decoder->m_frame)
        return decoderError(kAudioDecoderErrorNoDecoder, "no memory for the decoder");
    return decoder;
}

// Appends the frame's samples to `out`. False means that the converter could not be set up or
// failed; a frame with nothing in it counts as success.
bool AudioDecoder::convert(const AVFrame* frame, DecodedAudio& out)
{
    if (frame->nb_samples <= 0 || frame->sample_rate <= 0 || frame->ch_layout.nb_channels <= 0)
        return true; // nothing to hear
    // A new input format (the first frame, or a stream that changed) sets the converter up again.
    if (!m_converter || frame->sample_rate != m_inputRate || frame->format != m_inputFormat || frame->ch_layout.nb_channels != m_inputChannels) {
        // The old converter may still hold samples of the previous format; they have to land in
        // `out` ahead of this frame's.
        if (m_converter)
            drainConverter(out);
        // Leaves the pointer null, so after a failed setup the next frame tries again from the
        // start.
        swr_free(&m_converter);
        AVChannelLayout outputLayout;
        av_channel_layout_default(&outputLayout, m_channels);
        AVChannelLayout inputLayout;
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&inputLayout, frame->ch_layout.nb_channels);
        else if (av_channel_layout_copy(&inputLayout, &frame->ch_layout) < 0)
            return false;
        int made = swr_alloc_set_opts2(&m_converter, &outputLayout, AV_SAMPLE_FMT_FLT, m_sampleRate, &inputLayout,
            static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&inputLayout);
        av_channel_layout_uninit(&outputLayout);
        // A mono stream goes to every channel at its own level (the library would put it 3 dB
        // down into left and right, as the centre of a stereo image).
        if (made >= 0 && frame->ch_layout.nb_channels == 1) {
            // One gain for each output channel from the single input channel, so {1, 1} for
            // stereo. The matrix has to be set before swr_init.
            std::vector<double> matrix(static_cast<size_t>(m_channels), 1.0);
            made = swr_set_matrix(m_converter, matrix.data(), 1);
        }
        if (made < 0 || swr_init(m_converter) < 0) {
            swr_free(&m_converter);
            return false;
        }
        // Remembered only once the setup succeeded, for the comparison with the next frame.
        m_inputRate = frame->sample_rate;
        m_inputFormat = frame->format;
        m_inputChannels = frame->ch_layout.nb_channels;
    }
    // An upper bound that counts samples the converter already holds: 1024 frames from 44100 to
    // 48000 Hz make about 1115. The buffer grows by this much and is cut back to what really came
    // out.
    const int room = swr_get_out_samples(m_converter, frame->nb_samples);
    if (room <= 0)
        return true;
    const size_t at = out.samples.size();
    out.samples.resize(at + static_cast<size_t>(room) * m_channels);
    // Taken after the resize, which may move the storage. Interleaved output has one plane, so one
    // pointer is enough.
    auto* destination = reinterpret_cast<uint8_t*>(out.samples.data() + at);
    const int converted = swr_convert(m_converter, &destination, room, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    // A negative result is an error code; taking it as 0 restores the length `out` had before.
    out.samples.resize(at + static_cast<size_t>(std::max(converted, 0)) * m_channels);
    return converted >= 0;
}

// Null input makes the converter give up its delayed samples. m_converter must not be null, which
// both callers check.
bool AudioDecoder::drainConverter(DecodedAudio& out)
{
    const int room = swr_get_out_samples(m_converter, 0);
    if (room <= 0)
        return true;
    const size_t at = out.samples.size();
    out.samples.resize(at + static_cast<size_t>(room) * m_channels);
    auto* destination = reinterpret_cast<uint8_t*>(out.samples.data() + at);
    const int converted = swr_convert(m_converter, &destination, room, nullptr, 0);
    out.samples.resize(at + static_cast<size_t>(std::max(converted, 0)) * m_channels);
    return converted >= 0;
}

namespace {

// Copies the data into a packet whose buffer has the padding libavcodec requires after the end.
// False means only that memory ran out, not that the decoder refused the packet.
bool sendPacket(AVCodecContext* codec, AVPacket* sent, const Packet& packet)
{
    if (av_new_packet(sent, static_cast<int>(packet.data.size())) < 0)
        return false;
    std::copy(packet.data.begin(), packet.data.end(), reinterpret_cast<char*>(sent->data));
    sent->pts = packetTicks(packet.time);
    sent->dts = packetTicks(packet.decodeTime);
    sent->duration = packetTicks(packet.duration);
    // A packet refused is a damaged frame: the sound goes on from the next one.
    avcodec_send_packet(codec, sent);
    av_packet_unref(sent);
    return true;
}

} // namespace

void AudioDecoder::primeWith(const SegmentReader& before, double firstTime)
{
    const StreamInfo* stream = before.firstStream(MediaKind::Audio);
    if (!stream || stream->codecName != m_stream.codecName || stream->sampleRate != m_stream.sampleRate || stream->channels != m_stream.channels)
        return;
    const auto& packets = before.packets();
    // Searched from the back for the last packet with data. It has to end within half its duration
    // of `firstTime`: for 1024 samples at 48000 Hz, which last 21.3 ms, within about 10.7 ms.
    auto last = std::find_if(packets.rbegin(), packets.rend(), [&](const Packet& packet) { return packet.streamIndex == stream->index && !packet.data.empty(); });
    // Only a frame that the segment's first one follows on the stream's clock (not one across a
    // gap or a discontinuity).
    if (last == packets.rend() || std::abs(last->time + last->duration - firstTime) > last->duration / 2)
        return;
    AVPacket* sent = av_packet_alloc();
    if (!sent)
        return;
    if (sendPacket(m_codec, sent, *last)) {
        // Through the converter as well, which may hold samples of its own; what comes out goes.
        DecodedAudio discarded;
        discarded.sampleRate = m_sampleRate;
        discarded.channels = m_channels;
        while (avcodec_receive_frame(m_codec, m_frame) >= 0) {
            convert(m_frame, discarded);
            av_frame_unref(m_frame);
        }
    }
    av_packet_free(&sent);
}

fnd::Result<DecodedAudio> AudioDecoder::decodeSegment(const SegmentReader& segment, const SegmentReader* before)
{
    // Clears both stages before priming; done afterwards, it would wipe out the history that
    // priming leaves.
    avcodec_flush_buffers(m_codec);
    swr_free(&m_converter);
    m_inputFormat = -1;
    if (before) {
        const auto& packets = segment.packets();
        auto first = std::find_if(packets.begin(), packets.end(), [&](const Packet& packet) { return packet.streamIndex == m_streamIndex && !packet.data.empty(); });
        if (first != packets.end())
            primeWith(*before, first->time);
    }
    DecodedAudio out;
    out.sampleRate = m_sampleRate;
    out.channels = m_channels;
    bool timed = false;
    // Stays false after one failure, but only chooses the message when no samples came out; a
    // partly converted segment is still returned.
    bool converted = true;
    AVPacket* sent = av_packet_alloc();
    if (!sent)
        return decoderError(kAudioDecoderErrorNoSound, "no memory for a packet");
    auto receive = [&] {
        while (avcodec_receive_frame(m_codec, m_frame) >= 0) {
            if (!timed) {
                const int64_t pts = m_frame->best_effort_timestamp != AV_NOPTS_VALUE ? m_frame->best_effort_timestamp : m_frame->pts;
                if (pts != AV_NOPTS_VALUE) {
                    out.startTime = packetSeconds(pts);
                    timed = true;
                }
            }
            // convert() stands first so that it runs even after an earlier failure.
            converted = convert(m_frame, out) && converted;
            av_frame_unref(m_frame);
        }
    };
    for (const Packet& packet : segment.packets()) {
        if (packet.streamIndex != m_streamIndex || packet.data.empty())
            continue;
        // Follows the packets until sound comes out: if one at 10.000 s yields nothing and the
        // next is at 10.021 s, the run starts at 10.021 s.
        if (!timed && out.samples.empty())
            out.startTime = packet.time; // until a frame says otherwise
        if (!sendPacket(m_codec, sent, packet))
            break;
        receive();
    }
    av_packet_free(&sent);
    // A null packet starts draining, which releases frames the codec held back. It then takes no
    // more packets until the flush below.
    if (avcodec_send_packet(m_codec, nullptr) >= 0)
        receive();
    if (m_converter)
        converted = drainConverter(out) && converted;
    avcodec_flush_buffers(m_codec);
    if (out.samples.empty())
        return decoderError(kAudioDecoderErrorNoSound, converted ? "no sound could be decoded from the segment" : "the segment's sound cannot be converted");
    return out;
}

// The decoder lives for this call only, so continuity with the previous segment comes solely from
// `before`.
fnd::Result<DecodedAudio> AudioDecoder::decodeFirstAudioStream(const SegmentReader& segment, int sampleRate, int channels, const SegmentReader* before)
{
    const StreamInfo* stream = segment.firstStream(MediaKind::Audio);
    if (!stream)
        return decoderError(kAudioDecoderErrorNoDecoder, "the segment has no audio stream");
    auto decoder = create(*stream, sampleRate, channels);
    if (!decoder.ok())
        return decoder.error();
    return decoder.value()->decodeSegment(segment, before);
}

} // namespace av
