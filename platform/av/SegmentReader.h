// One segment of an HLS stream, or one whole clip, held in memory and read whole: its streams (with
// the parameters a decoder needs), its audio and video packets in the order of the file (with their
// times, durations and key-frame flags), and the timed metadata of the stream.
//
// Containers: an MPEG transport stream, or an ISO base media file (MP4, and fragmented MP4: a
// segment of an HLS stream with EXT-X-MAP comes with its initialisation section before it). They
// are demuxed by libavformat reading from memory; only those two demuxers are let near the bytes,
// and the demuxer may open nothing else (no references to other files or URLs).
//
// The timed metadata of a transport stream (the PES of every stream the PMT declares with stream
// type 0x15, "metadata carried in PES") is read here, from the transport packets themselves: each
// PES payload is kept whole, an ID3 tag as the packager wrote it, with its PES time stamp. (The
// library's own timed-ID3 packets lose their first bytes, so they are not used: the metadata
// streams' packets are left out of packets().) An MP4 carries none that is read.
//
// Times are seconds on the stream's clock: a transport stream's 90 kHz time stamps divided out, so
// consecutive segments of one stream continue each other's times; an MP4's from its tracks' time
// scales (a fragment's from its base media decode time). A damaged segment gives what could be read
// before the damage; bytes that hold no audio or video at all are an error.
//
// Bounds. What reaches the demuxer is bounded, as its cost grows with the structure it is handed
// (thousands of tracks cost seconds of CPU, a segment's worth each time): an MP4's box tree is
// walked first, without the demuxer, and refused when its containers nest deeper than
// kMaximumBoxDepth or it declares more than kMaximumTracks tracks (or track fragments in one
// fragment); the demuxer itself makes at most kMaximumTracks streams of either container and
// probes at most kProbeBytes for their parameters.
#pragma once

#include "platform/foundation/Error.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct AVCodecParameters;

namespace av {

inline constexpr std::string_view kSegmentErrorDomain = "QMSegmentErrorDomain";
enum SegmentErrorCode : long {
    kSegmentErrorUnreadable = 1, // the demuxer could not open the bytes as a transport stream or an MP4
    kSegmentErrorNoMedia = 2, // no audio or video packet in the segment
    kSegmentErrorTooComplex = 3, // an MP4 whose boxes nest deeper or hold more tracks than a segment has
    kSegmentErrorShortRange = 4, // the reply held fewer (or other) bytes than the segment's byte range
};

enum class MediaKind { Video, Audio, Metadata, Other };

struct StreamInfo {
    int index = 0; // the stream's index in the segment, as Packet::streamIndex names it
    MediaKind kind = MediaKind::Other;
    std::string codecName; // "mpeg2video", "mp2", "h264", "aac", "timed_id3", ...
    int width = 0; // video
    int height = 0;
    int sampleRate = 0; // audio
    int channels = 0;
    // The codec parameters as the demuxer found them, for a decoder of the stream.
    std::shared_ptr<const AVCodecParameters> parameters;
};

struct Packet {
    int streamIndex = 0;
    double time = 0; // presentation time, seconds
    double decodeTime = 0; // seconds
    double duration = 0; // seconds; from the next packet of the stream when the stream does not say
    bool isKey = false; // a key frame: decoding may start here
    std::string data;
};

struct TimedMetadata {
    int streamIndex = -1; // the metadata stream's index among streams(), -1 when the demuxer did not list it
    double time = 0; // seconds, from the PES time stamp (the time of the segment's first packet when the PES has none)
    std::string data; // the PES payload whole: an ID3 tag
};

class SegmentReader {
public:
    static constexpr int kMaximumBoxDepth = 8; // moov/trak/mdia/minf/stbl/... is five deep
    static constexpr int kMaximumTracks = 32;
    static constexpr int64_t kProbeBytes = 4 * 1024 * 1024;

    // Reads the whole segment; the bytes are not kept.
    static fnd::Result<SegmentReader> read(std::string_view bytes);
    // Whether the bytes start as a transport stream does (a sync byte at the first and, when there
    // is one, the second packet), without reading them.
    static bool looksLikeTransportStream(std::string_view bytes);
    // Whether they start as an ISO base media file does (a first box "ftyp", "styp", "moov" or "moof").
    static bool looksLikeMP4(std::string_view bytes);
    static bool looksLikeMediaFile(std::string_view bytes) { return looksLikeTransportStream(bytes) || looksLikeMP4(bytes); }
    // Whether they are a whole file of one of the two containers, as far as can be told without
    // reading it: every transport packet starts with the sync byte and the bytes end on a packet; an
    // MP4's top-level boxes follow each other to exactly the end. A file cut off short is neither.
    static bool isWholeMediaFile(std::string_view bytes);
    // Nothing when the bytes are a transport stream, or boxes that keep within the bounds above
    // (anything else is read as an MP4); otherwise the error (kSegmentErrorTooComplex) that read()
    // answers for them. Walks the boxes only.
    [[nodiscard]] static std::optional<fnd::Error> checkMP4Bounds(std::string_view bytes);

    const std::vector<StreamInfo>& streams() const { return m_streams; }
    // The first stream of the kind; nothing when the segment has none.
    const StreamInfo* firstStream(MediaKind kind) const;
    // Audio and video packets in the order of the file.
    const std::vector<Packet>& packets() const { return m_packets; }
    // The timed metadata in the order of the file.
    const std::vector<TimedMetadata>& metadata() const { return m_metadata; }

    // The presentation time of the earliest packet, and the end of the latest one (seconds).
    double startTime() const { return m_startTime; }
    double endTime() const { return m_endTime; }
    // The stream time that the segment's start on its playlist's timeline stands for: the
    // presentation time of its first picture, or of its earliest packet when it has no pictures.
    // (A muxer cuts segments at pictures; the sound frame that straddles a cut may go with the
    // segment after it, and start a little before that segment's first picture.)
    double timelineStart() const { return m_timelineStart; }

private:
    std::vector<StreamInfo> m_streams;
    std::vector<Packet> m_packets;
    std::vector<TimedMetadata> m_metadata;
    double m_startTime = 0;
    double m_endTime = 0;
    double m_timelineStart = 0;
};

// The timed metadata of a transport stream, read from its PAT, PMT and the PES of its stream-type
// 0x15 streams alone (SegmentReader::read() uses it; it never fails, it gives what it finds). Each
// entry's streamIndex is -1; its time comes from the PES, or 0 when the PES has none.
std::vector<TimedMetadata> readTimedMetadata(std::string_view bytes);

} // namespace av
