/*
 * Takes a media segment held in memory apart into streams, packets and timed metadata, with times
 * in seconds. SegmentReader::read tells a transport stream from an MP4, checks the MP4's boxes
 * against fixed bounds before libavformat sees them, then demuxes through callbacks over the
 * caller's bytes. Audio and video packets come from the demuxer, while timed metadata comes from a
 * separate scan of the transport packets, which readTimedMetadata also uses alone. The segment's
 * start and end are worked out after the last packet, once missing durations are filled in.
 */
#include "platform/av/SegmentReader.h"

#include "platform/av/FFmpegSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace av {

namespace {

constexpr size_t kTransportPacketSize = 188;
constexpr uint8_t kSyncByte = 0x47;
constexpr uint8_t kMetadataStreamType = 0x15;
constexpr double kTransportClock = 90000.0;

fnd::Error segmentError(SegmentErrorCode code, std::string_view description)
{
    return fnd::Error::withDescription(kSegmentErrorDomain, code, description);
}

uint8_t byteAt(std::string_view bytes, size_t at)
{
    return static_cast<uint8_t>(bytes[at]);
}

struct MetadataPES {
    int pid = 0;
    std::optional<int64_t> pts; // 90 kHz
    std::string data;
};

// A PES time stamp: 33 bits in five bytes with marker bits.
int64_t pesTimestamp(std::string_view bytes, size_t at)
{
    // The masks and shifts drop the marker bits and join 3, 8, 7, 8 and 7 bits. The bytes 21 00 05
    // BF 21 (hex) give 65536 + 24448 + 16 = 90000, one second at 90 kHz.
    return (int64_t(byteAt(bytes, at) & 0x0e) << 29) | (int64_t(byteAt(bytes, at + 1)) << 22) | (int64_t(byteAt(bytes, at + 2) & 0xfe) << 14)
        | (int64_t(byteAt(bytes, at + 3)) << 7) | (int64_t(byteAt(bytes, at + 4)) >> 1);
}

// The payload and time stamp of a whole PES packet; nothing when it is not one.
std::optional<MetadataPES> readPES(int pid, std::string_view pes)
{
    // Nine bytes reach up to the header length field, so the fixed fields below can be read
    // without further checks. The start code's length is given outright because its text begins
    // with zero bytes.
    if (pes.size() < 9 || pes.substr(0, 3) != std::string_view("\0\0\1", 3))
        return std::nullopt;
    const size_t declaredLength = (size_t(byteAt(pes, 4)) << 8) | byteAt(pes, 5);
    const uint8_t ptsFlags = byteAt(pes, 7) >> 6;
    const size_t headerLength = byteAt(pes, 8);
    const size_t payloadStart = 9 + headerLength;
    if (payloadStart > pes.size())
        return std::nullopt;
    MetadataPES out;
    out.pid = pid;
    // The upper flag bit is set whether a PTS comes alone or with a DTS. With a header length of
    // at least 5, and the header known to lie inside the packet, bytes 9 to 13 are there to read.
    if ((ptsFlags & 0x2) && headerLength >= 5)
        out.pts = pesTimestamp(pes, 9);
    size_t payloadEnd = pes.size();
    // A declared length bounds the payload (transport packets may pad past it); 0 means "unbounded".
    // A PES shorter than it says was cut off: it is not handed on in part.
    if (declaredLength != 0) {
        if (pes.size() < 6 + declaredLength)
            return std::nullopt;
        // The declared length counts from byte 6. With a length of 20 and a header length of 5 the
        // payload runs from byte 14 to byte 26, 12 bytes in all.
        payloadEnd = 6 + declaredLength;
    }
    if (payloadEnd < payloadStart)
        return std::nullopt;
    out.data = std::string(pes.substr(payloadStart, payloadEnd - payloadStart));
    return out;
}

// The section that starts in a payload with a pointer field; empty when there is none.
std::string_view sectionOf(std::string_view payload)
{
    if (payload.empty())
        return {};
    // The pointer field says how many bytes to step over before the section starts. The check
    // after it leaves at least three bytes, enough for the table id and the 12-bit length.
    const size_t pointer = byteAt(payload, 0);
    if (1 + pointer + 3 > payload.size())
        return {};
    std::string_view section = payload.substr(1 + pointer);
    const size_t length = ((size_t(byteAt(section, 1)) & 0x0f) << 8) | byteAt(section, 2);
    // The length counts the bytes after the first three. The result is clipped to the payload, so
    // callers check its size before they read further fields.
    return section.substr(0, std::min(section.size(), 3 + length));
}

// Follows the tables to the metadata: the PAT on PID 0 names the PMT PIDs, a PMT names the
// metadata PIDs, and the packets on those are joined into PES packets. A PID counts only once its
// table has been seen, so metadata packets ahead of the tables are passed over. The results come
// in the order the PES packets were completed, not sorted by time.
std::vector<MetadataPES> scanMetadata(std::string_view bytes)
{
    std::set<int> pmtPids;
    std::set<int> metadataPids;
    std::map<int, std::string> assembling;
    std::vector<MetadataPES> found;
    // Closes the PES being gathered for a PID, if there is one. One that readPES turns down is
    // dropped, and the entry is erased either way, so that later packets are not added to it.
    auto finish = [&](int pid) {
        auto entry = assembling.find(pid);
        if (entry == assembling.end())
            return;
        if (auto pes = readPES(pid, entry->second))
            found.push_back(std::move(*pes));
        assembling.erase(entry);
    };

    size_t at = bytes.find(static_cast<char>(kSyncByte));
    while (at != std::string_view::npos && at + kTransportPacketSize <= bytes.size()) {
        std::string_view packet = bytes.substr(at, kTransportPacketSize);
        if (byteAt(packet, 0) != kSyncByte) {
            // Lost sync: look for the next sync byte.
            at = bytes.find(static_cast<char>(kSyncByte), at + 1);
            continue;
        }
        // Moved on before the packet is looked at, so that each `continue` below goes to the next
        // packet rather than to the same one again.
        at += kTransportPacketSize;
        const bool unitStart = byteAt(packet, 1) & 0x40;
        const int pid = ((byteAt(packet, 1) & 0x1f) << 8) | byteAt(packet, 2);
        const uint8_t adaptation = (byteAt(packet, 3) >> 4) & 0x3;
        size_t payloadStart = 4;
        // The adaptation field is its length byte and that many bytes more: a length of 7 puts the
        // payload at byte 12, and a length of 183 puts it at 188, which leaves no payload.
        if (adaptation & 0x2)
            payloadStart += 1 + byteAt(packet, 4);
        if (!(adaptation & 0x1) || payloadStart >= kTransportPacketSize)
            continue;
        std::string_view payload = packet.substr(payloadStart);

        if (pid == 0 && unitStart) {
            std::string_view section = sectionOf(payload);
            // table_id 0; entries from byte 8 up to the CRC.
            if (section.size() >= 12 && byteAt(section, 0) == 0x00) {
                // The size check above leaves room for the 8-byte header and the 4-byte CRC, so
                // the subtraction cannot wrap. A section of 16 bytes has one entry, at byte 8.
                for (size_t entry = 8; entry + 4 <= section.size() - 4; entry += 4) {
                    const int program = (byteAt(section, entry) << 8) | byteAt(section, entry + 1);
                    // Program 0 names the network information PID, not a PMT.
                    if (program != 0)
                        pmtPids.insert(((byteAt(section, entry + 2) & 0x1f) << 8) | byteAt(section, entry + 3));
                }
            }
        } else if (pmtPids.count(pid) && unitStart) {
            std::string_view section = sectionOf(payload);
            if (section.size() >= 16 && byteAt(section, 0) == 0x02) {
                const size_t programInfoLength = ((size_t(byteAt(section, 10)) & 0x0f) << 8) | byteAt(section, 11);
                // The entries start after the program's own descriptors. Each takes 5 bytes plus
                // its descriptors, so the loop moves on even when the descriptor length is 0.
                for (size_t entry = 12 + programInfoLength; entry + 5 <= section.size() - 4;) {
                    const uint8_t streamType = byteAt(section, entry);
                    const int elementaryPid = ((byteAt(section, entry + 1) & 0x1f) << 8) | byteAt(section, entry + 2);
                    const size_t infoLength = ((size_t(byteAt(section, entry + 3)) & 0x0f) << 8) | byteAt(section, entry + 4);
                    if (streamType == kMetadataStreamType)
                        metadataPids.insert(elementaryPid);
                    entry += 5 + infoLength;
                }
            }
        } else if (metadataPids.count(pid)) {
            // A unit start ends the PES before it on the same PID. A continuation with nothing
            // being gathered, as when the bytes begin in the middle of a PES, is dropped.
            if (unitStart) {
                finish(pid);
                assembling[pid] = std::string(payload);
            } else if (auto entry = assembling.find(pid); entry != assembling.end()) {
                entry->second.append(payload);
            }
        }
    }
    // A PES is otherwise closed only by the start of the next, so the last one of each PID is
    // still open here.
    for (int pid : std::vector<int>(metadataPids.begin(), metadataPids.end()))
        finish(pid);
    return found;
}

// Reads the bytes from memory for libavformat.
struct MemoryInput {
    // A view, not a copy: the caller's bytes must outlive the demuxer that reads them.
    std::string_view bytes;
    size_t position = 0;

    static int read(void* opaque, uint8_t* buffer, int size)
    {
        auto* input = static_cast<MemoryInput*>(opaque);
        // `position` never passes the size, since seek refuses targets outside the bytes and read
        // stops at their end; the subtraction relies on that.
        const size_t count = std::min(static_cast<size_t>(size), input->bytes.size() - input->position);
        // The end must be told by AVERROR_EOF: libavformat does not take a count of 0 from a read
        // callback as the end.
        if (count == 0)
            return AVERROR_EOF;
        std::memcpy(buffer, input->bytes.data() + input->position, count);
        input->position += count;
        return static_cast<int>(count);
    }

    static int64_t seek(void* opaque, int64_t offset, int whence)
    {
        auto* input = static_cast<MemoryInput*>(opaque);
        const int64_t size = static_cast<int64_t>(input->bytes.size());
        int64_t target = 0;
        // AVSEEK_FORCE is only a hint that may be added to `whence`, so it is masked off first.
        // AVSEEK_SIZE asks for the size and must leave the position alone.
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return size;
        case SEEK_SET:
            target = offset;
            break;
        case SEEK_CUR:
            target = static_cast<int64_t>(input->position) + offset;
            break;
        case SEEK_END:
            target = size + offset;
            break;
        default:
            return AVERROR(EINVAL);
        }
        if (target < 0 || target > size)
            return AVERROR(EINVAL);
        input->position = static_cast<size_t>(target);
        return target;
    }
};

// The demuxer opens nothing beyond the bytes it was given.
int refuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR(EPERM);
}

// Checks no bounds itself: callers make sure that four bytes are there from `at`.
uint32_t bigEndian32(std::string_view bytes, size_t at)
{
    return (uint32_t(byteAt(bytes, at)) << 24) | (uint32_t(byteAt(bytes, at + 1)) << 16) | (uint32_t(byteAt(bytes, at + 2)) << 8)
        | byteAt(bytes, at + 3);
}

// The boxes that hold boxes in the files a segment can be: the walk descends into these and steps
// over every other box whole.
bool isContainerBox(std::string_view type)
{
    static constexpr std::string_view kContainers[] = { "moov", "trak", "mdia", "minf", "stbl", "dinf", "edts", "mvex", "moof", "traf", "mfra",
        "udta" };
    return std::find(std::begin(kContainers), std::end(kContainers), type) != std::end(kContainers);
}

// Walks the boxes laid end to end in the bytes, at the depth given; false as soon as a bound is
// passed. A box whose size runs past the bytes (or is no size) is taken to end with them, as the
// demuxer reads what there is.
bool boxesWithinBounds(std::string_view bytes, int depth, int& tracks)
{
    if (depth > SegmentReader::kMaximumBoxDepth)
        return false;
    // Counted afresh for each run of sibling boxes, so the limit holds for one fragment's `traf`
    // boxes, while `tracks` is passed by reference and adds up over the whole walk.
    int trackFragments = 0;
    size_t at = 0;
    while (bytes.size() - at >= 8) {
        uint64_t size = bigEndian32(bytes, at);
        size_t header = 8;
        if (size == 1 && bytes.size() - at >= 16) {
            size = (uint64_t(bigEndian32(bytes, at + 8)) << 32) | bigEndian32(bytes, at + 12);
            header = 16;
        }
        // This also catches size 0, which means "to the end", and a size of 1 without room for the
        // 64-bit form. What remains is at least `header`, so the content's length below cannot
        // wrap and the walk moves on by at least 8 bytes each time.
        if (size < header || size > bytes.size() - at)
            size = bytes.size() - at;
        const std::string_view type = bytes.substr(at + 4, 4);
        if (type == "trak" && ++tracks > SegmentReader::kMaximumTracks)
            return false;
        if (type == "traf" && ++trackFragments > SegmentReader::kMaximumTracks)
            return false;
        if (isContainerBox(type) && !boxesWithinBounds(bytes.substr(at + header, static_cast<size_t>(size) - header), depth + 1, tracks))
            return false;
        at += static_cast<size_t>(size);
    }
    return true;
}

struct DemuxerDeleter {
    void operator()(AVFormatContext* format) const
    {
        // Taken before the close, which frees the format context but leaves custom I/O alone. The
        // buffer is freed through the I/O context because libavformat may have replaced the one
        // first given to it.
        AVIOContext* io = format->pb;
        avformat_close_input(&format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
};

MediaKind kindOf(const AVCodecParameters& parameters)
{
    switch (parameters.codec_type) {
    case AVMEDIA_TYPE_VIDEO:
        return MediaKind::Video;
    case AVMEDIA_TYPE_AUDIO:
        return MediaKind::Audio;
    default:
        return parameters.codec_id == AV_CODEC_ID_TIMED_ID3 ? MediaKind::Metadata : MediaKind::Other;
    }
}

// A copy of its own, since the demuxer's parameters go with the demuxer while a StreamInfo may be
// kept longer. It is null when the copy fails.
std::shared_ptr<const AVCodecParameters> copyParameters(const AVCodecParameters* source)
{
    AVCodecParameters* copy = avcodec_parameters_alloc();
    if (!copy || avcodec_parameters_copy(copy, source) < 0) {
        avcodec_parameters_free(&copy);
        return nullptr;
    }
    return std::shared_ptr<const AVCodecParameters>(copy, [](const AVCodecParameters* parameters) {
        auto* owned = const_cast<AVCodecParameters*>(parameters);
        avcodec_parameters_free(&owned);
    });
}

} // namespace

std::vector<TimedMetadata> readTimedMetadata(std::string_view bytes)
{
    std::vector<TimedMetadata> metadata;
    // No demuxer is opened here, so the stream index is -1, and a PES without a time stamp gets
    // time 0; SegmentReader::read uses the segment's start for that instead.
    for (auto& pes : scanMetadata(bytes))
        metadata.push_back({ -1, pes.pts ? *pes.pts / kTransportClock : 0, std::move(pes.data) });
    return metadata;
}

fnd::Result<SegmentReader> SegmentReader::read(std::string_view bytes)
{
    quietFFmpegLogs();
    const bool transportStream = looksLikeTransportStream(bytes);
    // This has to come before the demuxer is opened, so that an MP4 beyond the bounds is turned
    // down before libavformat parses its boxes.
    if (auto tooComplex = checkMP4Bounds(bytes))
        return *tooComplex;
    constexpr int kBufferSize = 64 * 1024;
    // The demuxer keeps a pointer to this local. `demuxer` is declared later and so destroyed
    // first, which keeps the pointer good until the close.
    MemoryInput input { bytes };
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    AVIOContext* io = buffer ? avio_alloc_context(buffer, kBufferSize, 0, &input, &MemoryInput::read, nullptr, &MemoryInput::seek) : nullptr;
    AVFormatContext* format = io ? avformat_alloc_context() : nullptr;
    // Each allocation is tried only if the one before it worked, so a null `format` stands for a
    // failure of any of the three. The buffer belongs to `io` once that exists; before that it is
    // freed on its own.
    if (!format) {
        if (io)
            av_freep(&io->buffer), avio_context_free(&io);
        else
            av_free(buffer);
        return segmentError(kSegmentErrorUnreadable, "no memory for the demuxer");
    }
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->io_open = &refuseNestedOpen;
    // The container is named outright, so libavformat does not probe the bytes for other formats.
    const AVInputFormat* container = av_find_input_format(transportStream ? "mpegts" : "mov");
    AVDictionary* options = nullptr;
    // An MP4 may name media in other files (data references): never followed.
    av_dict_set(&options, "enable_drefs", "0", 0);
    av_dict_set_int(&options, "max_streams", kMaximumTracks, 0);
    av_dict_set_int(&options, "probesize", kProbeBytes, 0);
    // On failure avformat_open_input frees the format context but leaves the custom I/O to us.
    const int opened = avformat_open_input(&format, nullptr, container, &options);
    av_dict_free(&options);
    if (opened < 0) {
        av_freep(&io->buffer);
        avio_context_free(&io);
        return segmentError(kSegmentErrorUnreadable, "the segment is neither a transport stream nor an MP4: " + ffmpegErrorText(opened));
    }
    // From here the format context and its I/O are freed together on every return; before this
    // point each failure path frees them by hand.
    std::unique_ptr<AVFormatContext, DemuxerDeleter> demuxer(format);
    // The streams' parameters (picture size, sample rate) come from their first frames.
    format->max_analyze_duration = AV_TIME_BASE;
    if (int found = avformat_find_stream_info(format, nullptr); found < 0)
        return segmentError(kSegmentErrorUnreadable, "the segment's streams cannot be read: " + ffmpegErrorText(found));

    SegmentReader segment;
    std::map<int, int> streamOfPid;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        const AVCodecParameters* parameters = stream->codecpar;
        StreamInfo info;
        info.index = static_cast<int>(i);
        info.kind = kindOf(*parameters);
        info.codecName = avcodec_get_name(parameters->codec_id);
        info.width = parameters->width;
        info.height = parameters->height;
        info.sampleRate = parameters->sample_rate;
        info.channels = parameters->ch_layout.nb_channels;
        info.parameters = copyParameters(parameters);
        // For a transport stream libavformat gives the PID as the stream's id, which later ties
        // the scanned metadata to a stream.
        streamOfPid[stream->id] = info.index;
        segment.m_streams.push_back(std::move(info));
    }

    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return segmentError(kSegmentErrorUnreadable, "no memory for the demuxer");
    // Holds places in `m_packets` rather than pointers, which would dangle when the vector grows.
    std::map<int, size_t> lastPacketOfStream;
    while (av_read_frame(format, packet) >= 0) {
        const int index = packet->stream_index;
        // Metadata packets are left out because scanMetadata supplies them. The index check also
        // drops packets of streams that turn up after the list above was made.
        if (index < 0 || static_cast<size_t>(index) >= segment.m_streams.size() || segment.m_streams[index].kind == MediaKind::Metadata
            || segment.m_streams[index].kind == MediaKind::Other) {
            av_packet_unref(packet);
            continue;
        }
        const AVRational timeBase = format->streams[index]->time_base;
        // Either time stamp stands in for the other when one is missing. With a time base of
        // 1/90000, a value of 180000 becomes 2 seconds.
        const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        const int64_t dts = packet->dts != AV_NOPTS_VALUE ? packet->dts : pts;
        Packet out;
        out.streamIndex = index;
        out.time = pts == AV_NOPTS_VALUE ? 0 : pts * av_q2d(timeBase);
        out.decodeTime = dts == AV_NOPTS_VALUE ? out.time : dts * av_q2d(timeBase);
        out.duration = packet->duration > 0 ? packet->duration * av_q2d(timeBase) : 0;
        out.isKey = packet->flags & AV_PKT_FLAG_KEY;
        out.data.assign(reinterpret_cast<const char*>(packet->data), static_cast<size_t>(packet->size));
        av_packet_unref(packet);
        // A packet without a duration lasts until the next one of its stream.
        if (auto previous = lastPacketOfStream.find(index); previous != lastPacketOfStream.end()) {
            Packet& earlier = segment.m_packets[previous->second];
            // Measured between decode times, because packets come in decode order and presentation
            // times can go back where pictures are reordered. Decode times of 1.00 and 1.04 give
            // the earlier packet 0.04.
            if (earlier.duration <= 0 && out.decodeTime > earlier.decodeTime)
                earlier.duration = out.decodeTime - earlier.decodeTime;
        }
        lastPacketOfStream[index] = segment.m_packets.size();
        segment.m_packets.push_back(std::move(out));
    }
    av_packet_free(&packet);
    if (segment.m_packets.empty())
        return segmentError(kSegmentErrorNoMedia, "the segment holds no audio or video");

    // The last packet of a stream without a duration lasts as long as the one before it.
    std::map<int, double> typicalDuration;
    // Later packets overwrite earlier ones, so each stream ends up with its last known duration.
    for (const Packet& out : segment.m_packets) {
        if (out.duration > 0)
            typicalDuration[out.streamIndex] = out.duration;
    }
    segment.m_startTime = segment.m_packets.front().time;
    segment.m_endTime = segment.m_startTime;
    const StreamInfo* pictures = segment.firstStream(MediaKind::Video);
    std::optional<double> firstPicture;
    for (Packet& out : segment.m_packets) {
        // A stream in which no packet has a duration has no entry, and the lookup gives 0. This
        // must come before the end time below, which adds the duration.
        if (out.duration <= 0)
            out.duration = typicalDuration[out.streamIndex];
        // The first packet need not have the earliest time, as streams are interleaved and
        // pictures can be reordered, so the minimum is taken over all packets.
        segment.m_startTime = std::min(segment.m_startTime, out.time);
        segment.m_endTime = std::max(segment.m_endTime, out.time + out.duration);
        if (pictures && out.streamIndex == pictures->index)
            firstPicture = std::min(out.time, firstPicture.value_or(out.time));
    }
    // With sound from 9.9 and the first picture at 10.0, the start time is 9.9 but the timeline
    // starts at 10.0. Without video packets both are the same.
    segment.m_timelineStart = firstPicture.value_or(segment.m_startTime);

    // Done after the loop above because a PES without a time stamp takes the finished start time.
    // A PID the demuxer did not list gets stream -1.
    for (auto& pes : transportStream ? scanMetadata(bytes) : std::vector<MetadataPES>()) {
        auto stream = streamOfPid.find(pes.pid);
        segment.m_metadata.push_back({ stream == streamOfPid.end() ? -1 : stream->second,
            pes.pts ? *pes.pts / kTransportClock : segment.m_startTime, std::move(pes.data) });
    }
    return segment;
}

// An empty result means the bytes may go on to the demuxer. A transport stream gets that at once,
// as it has no boxes to walk.
std::optional<fnd::Error> SegmentReader::checkMP4Bounds(std::string_view bytes)
{
    if (looksLikeTransportStream(bytes))
        return std::nullopt;
    int tracks = 0;
    if (boxesWithinBounds(bytes, 0, tracks))
        return std::nullopt;
    return segmentError(kSegmentErrorTooComplex, "the MP4's boxes nest too deep or hold too many tracks");
}

// The second packet's sync byte is checked only when two whole packets are there: from 188 to 375
// bytes, the first byte alone decides.
bool SegmentReader::looksLikeTransportStream(std::string_view bytes)
{
    return bytes.size() >= kTransportPacketSize && byteAt(bytes, 0) == kSyncByte
        && (bytes.size() < 2 * kTransportPacketSize || byteAt(bytes, kTransportPacketSize) == kSyncByte);
}

bool SegmentReader::looksLikeMP4(std::string_view bytes)
{
    if (bytes.size() < 8)
        return false;
    const std::string_view type = bytes.substr(4, 4);
    return type == "ftyp" || type == "styp" || type == "moov" || type == "moof";
}

// Stricter than boxesWithinBounds, which takes an overlong box to end with the bytes: here the
// packets or top-level boxes must fill the bytes exactly. In 1000 bytes, a box of 24 followed by
// one that claims 2000 fails, since only 976 are left.
bool SegmentReader::isWholeMediaFile(std::string_view bytes)
{
    if (looksLikeTransportStream(bytes)) {
        if (bytes.size() % kTransportPacketSize != 0)
            return false;
        for (size_t at = 0; at < bytes.size(); at += kTransportPacketSize) {
            if (byteAt(bytes, at) != kSyncByte)
                return false;
        }
        return true;
    }
    if (!looksLikeMP4(bytes))
        return false;
    size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 8)
            return false;
        uint64_t size = bigEndian32(bytes, at);
        if (size == 1) { // a 64-bit size follows the type
            if (bytes.size() - at < 16)
                return false;
            size = (uint64_t(bigEndian32(bytes, at + 8)) << 32) | bigEndian32(bytes, at + 12);
            if (size < 16)
                return false;
        } else if (size == 0) { // the box runs to the end of the file
            return true;
        } else if (size < 8) {
            return false;
        }
        if (size > bytes.size() - at)
            return false;
        at += static_cast<size_t>(size);
    }
    return true;
}

// The pointer leads into `m_streams`, so it is good only while that list is unchanged. The lowest
// index wins when several streams are of the kind, and null means there is none.
const StreamInfo* SegmentReader::firstStream(MediaKind kind) const
{
    for (const StreamInfo& stream : m_streams) {
        if (stream.kind == kind)
            return &stream;
    }
    return nullptr;
}

} // namespace av
