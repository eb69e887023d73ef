// Decodes the sound of one audio stream (libavcodec: AAC, MP2, ...) and converts it (libswresample)
// to interleaved float samples at the rate and channel count an audio output was opened with.
//
// A segment is decoded whole, from a fresh decoder state, into one run of samples that starts at the
// time of its first decoded frame (seconds on the stream's clock). A packet the decoder refuses is
// skipped, as a player skips a damaged frame; a segment with no sound at all is an error.
// A segment that follows another one of the same stream is decoded after the last frame of the one
// before (whose samples are left out): a codec whose frames overlap (AAC's transform, MP2's filter
// bank) then gives the segment's first samples as decoding the stream whole does, not faded in
// from silence.
#pragma once

#include "platform/av/SegmentReader.h"
#include "platform/foundation/Error.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct SwrContext;

namespace av {

inline constexpr std::string_view kAudioDecoderErrorDomain = "QMAudioDecoderErrorDomain";
enum AudioDecoderErrorCode : long {
    kAudioDecoderErrorNoDecoder = 1, // the stream is not audio, or no decoder is built for its codec
    kAudioDecoderErrorBadFormat = 2, // the output format asked for cannot be made
    kAudioDecoderErrorNoSound = 3, // nothing in the segment could be decoded
};

// Interleaved float samples (-1 ... 1), `channels` to a frame.
struct DecodedAudio {
    double startTime = 0; // seconds on the stream's clock, of the first frame
    int sampleRate = 48000;
    int channels = 2;
    std::vector<float> samples;

    size_t frameCount() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
    double endTime() const { return startTime + static_cast<double>(frameCount()) / sampleRate; }
};

class AudioDecoder {
public:
    // A decoder for the audio stream, converting to the rate and channel count given.
    static fnd::Result<std::unique_ptr<AudioDecoder>> create(const StreamInfo& stream, int sampleRate, int channels);
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // Every packet of the stream in the segment, decoded and converted; after the last packet of
    // `before`'s first audio stream when it is of the same codec, rate and channels.
    fnd::Result<DecodedAudio> decodeSegment(const SegmentReader& segment, const SegmentReader* before = nullptr);

    // The first audio stream of the segment decoded for the format (kAudioDecoderErrorNoDecoder when
    // the segment has none), after the segment before it when one is given.
    static fnd::Result<DecodedAudio> decodeFirstAudioStream(const SegmentReader& segment, int sampleRate, int channels,
        const SegmentReader* before = nullptr);

private:
    AudioDecoder(AVCodecContext* codec, const StreamInfo& stream, int sampleRate, int channels);
    bool convert(const AVFrame* frame, DecodedAudio& out);
    bool drainConverter(DecodedAudio& out);
    // Decodes the last packet of `before`'s sound, when it matches the stream and ends where the
    // segment's first packet (at `firstTime`) starts, and lets its samples go.
    void primeWith(const SegmentReader& before, double firstTime);

    AVCodecContext* m_codec = nullptr;
    int m_streamIndex = 0;
    StreamInfo m_stream;
    int m_sampleRate = 0;
    int m_channels = 0;
    SwrContext* m_converter = nullptr;
    // The input format the converter was set up for.
    int m_inputRate = 0;
    int m_inputFormat = -1;
    int m_inputChannels = 0;
    AVFrame* m_frame = nullptr;
};

} // namespace av
