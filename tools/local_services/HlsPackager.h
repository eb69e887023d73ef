// Packages a short test-pattern stream (makeSegment's pictures with their time code, MPEG-2 video
// at 25 frames a second with a key frame every second, and its MP2 tone) into HLS with
// libavformat's own "hls" muxer, written into a directory: streams of another producer than the
// local services' playlists, for the AV engine's tests. The muxer's options used:
//   hls_segment_type mpegts | fmp4 (an initialisation section, EXT-X-MAP)
//   hls_flags single_file         one media file, each segment a byte range of it (EXT-X-BYTERANGE,
//                                 and for fMP4 EXT-X-MAP with BYTERANGE)
//   hls_key_info_file             AES-128 of whole segments, the key named by a URI of the recipe's;
//                                 with hls_flags periodic_rekey a new key every `keyEvery` segments
//   var_stream_map with agroup    the sound as an alternate audio rendition (EXT-X-MEDIA TYPE=AUDIO)
//                                 of a master playlist whose variants (`variants` of them, each
//                                 larger and of a higher bit rate than the one before) carry the
//                                 pictures alone and share the rendition's AUDIO group
//   var_stream_map "v:n,a:n"      without alternate audio, more than one variant: each variant
//                                 carries its pictures and the sound
// The muxer does not encrypt fragmented MP4; a recipe that asks for both is packaged in the clear by
// the muxer, and then each media playlist's initialisation section and fragments are encrypted
// here as the muxer encrypts transport stream segments (AES-128-CBC of the whole file, PKCS#7
// padding), with the recipe's IV (an fMP4 stream must name the IV of its encrypted EXT-X-MAP, so
// one is always written) and one key, named by an EXT-X-KEY before the EXT-X-MAP.
// The stream's playlist is "index.m3u8" (a master playlist for alternate audio: the rendition's
// media playlist is "stream_0.m3u8", the variants' "stream_1.m3u8" on; for muxed variants the
// variants' are "stream_0.m3u8" on). Keys are written as
// "key<n>.bin" (16 bytes each), and the URIs the playlist names are keyURI + "<n>" (n from 0).
#pragma once

#include "platform/foundation/Error.h"
#include "tools/local_services/HlsSegmentMaker.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace qmlocal {

struct HlsPackagerRecipe {
    enum class Form { TransportStream, FragmentedMP4 };
    Form form = Form::TransportStream;
    int seconds = 4; // whole seconds, one segment each
    int width = 192;
    int height = 108;
    bool singleFile = false;
    bool alternateAudio = false;
    // The variants of pictures: with alternateAudio they share the rendition; without it each
    // carries the sound too (a master playlist of muxed variants when there are more than one).
    int variants = 1;
    SegmentAudioCodec audioCodec = SegmentAudioCodec::MP2;
    // The sound tells the stream time (SegmentRecipe::timedSound) in place of the steady tone.
    bool timedSound = false;
    // The sound's packets of the first this many seconds are left out: sound that starts after
    // the pictures.
    double soundFrom = 0;
    // Encryption: the keys' URI prefix (absolute, or relative to the playlist); none when empty.
    std::string keyURI;
    int keyEvery = 0; // segments a key lasts; 0: one key for the whole stream (always for fMP4)
    // An IV for every segment (32 hex digits); none: the muxer's own (each segment's sequence number).
    std::optional<std::string> iv;
};

// The n-th key of a packaged stream: 16 bytes that follow from n.
std::array<uint8_t, 16> hlsPackagerKey(int n);

fnd::Result<bool> packageHls(const HlsPackagerRecipe& recipe, const std::filesystem::path& directory);

} // namespace qmlocal
