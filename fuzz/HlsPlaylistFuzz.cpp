// Feeds arbitrary bytes, read as playlist text, to the HLS playlist reader, then uses the playlist as
// a player would: variants, segments and their times. Every URI must come out absolute, the segments'
// times must follow each other, and a time lookup must land on the segment holding the time. Any
// crash, sanitizer report or escaping exception is a fault.
#include "platform/av/HlsPlaylist.h"
#include "platform/foundation/URL.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

bool isAbsolute(const std::string& uri)
{
    auto url = fnd::URL::parse(uri);
    return url && url->scheme();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto playlist = av::HlsPlaylist::parse(text, "https://cdn.test/streams/a/b.m3u8?pbs=1");
    if (!playlist.ok())
        return 0;
    for (const auto& variant : playlist.value().variants()) {
        if (!isAbsolute(variant.uri))
            __builtin_trap();
    }
    double start = 0;
    for (const auto& segment : playlist.value().segments()) {
        if (!isAbsolute(segment.uri) || segment.start != start || segment.duration < 0)
            __builtin_trap();
        start += segment.duration;
    }
    for (double at : { 0.0, start / 2, start }) {
        auto index = playlist.value().segmentIndexAtTime(at);
        if (index) {
            const auto& segment = playlist.value().segments()[*index];
            if (segment.start > at)
                __builtin_trap();
        }
    }
    return 0;
}
