// Makes one MPEG transport stream segment of the local services' HLS streams: MPEG-2 video at 25
// frames a second with a key frame every second (or H.264, at another rate, as the recipe says), MP2 (or AAC) sound (a 440 Hz tone, 48 kHz mono), and, when
// asked, an ID3 tag in a timed-metadata stream (stream type 0x15) at the segment's start and a
// closed caption (CEA-608, data channel 1, in the video's A/53 user data).
//
// The picture is drawn with the graphics layer: colour bars (or the flat colour of an ad with a big
// "AD"), a bar that moves across with the stream's time, the time code and the video's label; or,
// for a preview clip, the artwork of the local images service in motion (PlaceholderImage.h).
// Everything follows from the recipe, so the same recipe gives the same bytes: the stream times of the
// segment are its own (a segment starting at 72 s has its first frame at 72 s), so segments made
// one by one join into one stream.
#pragma once

#include "platform/foundation/Error.h"
#include "platform/graphics/Color.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qmlocal {

inline constexpr int kSegmentFramesPerSecond = 25;
inline constexpr int kSegmentSampleRate = 48000;
inline constexpr int kSegmentAudioBitRate = 64000;

// The file a segment is written as: an MPEG transport stream, an MP4 (its index after the media),
// or a fragmented MP4 (an initialisation section, "ftyp" and "moov", then one fragment a
// second: fragmentedMP4Parts() splits them). An MP4 carries no ID3 tag.
enum class SegmentContainer { TransportStream, MP4, FragmentedMP4 };

// A closed caption sent at the start of a segment, two byte pairs a picture from its first one:
// pop-on (loaded out of sight, shown at once when complete: it replaces the caption before; sent
// again from each key frame, which shows the same caption again), or
// roll-up (a window of two rows at the bottom: the caption before moves up a row and this one
// appears character by character under it). The text is ASCII, and may hold bullets ("\u2022").
struct SegmentCaption {
    std::string text;
    bool rollUp = false;
};

// The video's codec: MPEG-2, or H.264 (libx264, one thread, so the same recipe gives the same bytes).
enum class SegmentVideoCodec { MPEG2, H264 };
// The sound's codec: MP2 (frames of 1,152 samples), or AAC-LC (libavcodec's own encoder, frames of
// 1,024 samples).
enum class SegmentAudioCodec { MP2, AAC };

struct SegmentRecipe {
    SegmentContainer container = SegmentContainer::TransportStream;
    SegmentVideoCodec videoCodec = SegmentVideoCodec::MPEG2;
    SegmentAudioCodec audioCodec = SegmentAudioCodec::MP2;
    int width = 640;
    int height = 360;
    int framesPerSecond = kSegmentFramesPerSecond; // a key frame every second
    int64_t videoBitRate = 2000000;
    double startTime = 0; // seconds; rounded to a whole frame
    double duration = 6; // seconds; rounded to whole frames, at least one
    std::string label; // drawn under the time code: the video id or the ad's creative
    // An ad: the picture is this colour with "AD" on it, in place of the colour bars.
    std::optional<gfx::Color> adColor;
    // A preview: the picture is this artwork moving through one loop over the segment, in place of
    // the test pattern (no time code, no label of the video).
    struct Artwork {
        std::string colourKey; // as the images service takes it from a picture's path
        std::string label;
    };
    std::optional<Artwork> artwork;
    // An ID3 tag, carried in the metadata stream at the segment's start time.
    std::optional<std::string> id3Tag;
    // A caption, carried by the picture (nothing without video).
    std::optional<SegmentCaption> caption;
    // The picture and the sound can each be left out: a rendition with sound only has no video
    // stream; a segment with neither (and a tag) holds no stream that a player can decode.
    bool video = true;
    bool audio = true;
    // The sound tells the stream time in place of the 440 Hz tone: each whole second s starts with
    // kTimedSoundGapSeconds of silence, then a tone of timedSoundFrequency(s) to its end, so that
    // a listener (a test) can tell where a second starts and which one it is.
    bool timedSound = false;
};

inline constexpr double kTimedSoundGapSeconds = 0.06;
// The pitch of the timed sound in second s (whole cycles a second, so every second starts at the
// same phase): 300 Hz to 1000 Hz in steps of 100 Hz, again every eight seconds.
inline constexpr int timedSoundFrequency(int64_t second)
{
    return 300 + 100 * static_cast<int>(((second % 8) + 8) % 8);
}

// The segment's bytes; the error says which library step failed. A recipe without picture, sound
// and tag is an error: the segment would hold nothing.
fnd::Result<std::string> makeSegment(const SegmentRecipe& recipe);

// The caption's CEA-608 byte pairs (parity set, control codes sent twice), as makeSegment() sends
// them.
std::vector<std::pair<uint8_t, uint8_t>> captionBytePairs(const SegmentCaption& caption);

// A fragmented MP4 cut where its first fragment starts: the initialisation section, and the
// fragments (a media segment of an HLS stream with EXT-X-MAP). Nothing when there is no fragment.
struct FragmentedMP4Parts {
    std::string initialisation;
    std::string fragments;
};
std::optional<FragmentedMP4Parts> fragmentedMP4Parts(const std::string& file);

// A hostile MP4 for the tests and the fuzzer: the file with `count` boxes of the type nested one in
// the other at the start of its "moov" (a bare "ftyp" and "moov" around them when the file has no
// "moov").
std::string withNestedBoxes(const std::string& file, const std::string& type, int count);

} // namespace qmlocal
