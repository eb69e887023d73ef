// Drives the player (not only the playlist reader) with a generated stream: a media playlist whose
// text comes from the input, and segments that are real transport streams (made once, tiny), real
// ones cut short or with bytes changed, bytes of the input, or nothing. The stream is written to a
// directory of its own and played from there on a manual clock for a stretch of virtual time, with a
// reload of the playlist, a seek and a change of rate when the input asks for them.
//
// Input: the playlist's lines up to a line "#QM-SEGMENTS", then one line per segment file s0.ts,
// s1.ts, ... (at most kSegmentFiles):
//   real K [cut N] [set P V]...   the made segment K (its stream time starts at K s), its first N
//                                 bytes, byte P (modulo its size) set to V
//   raw TEXT                      the text as it stands
//   nest N TYPE                   an MP4 whose "moov" holds N boxes of the type nested one in the
//                                 other (N at most kMostNestedBoxes)
//   (anything else)               an empty file
// Every URI line of the playlist names the segment file of its position (modulo kSegmentFiles), so
// nothing outside the directory is read. In the playlist, "#QM-RELOAD" starts the text it holds from
// 10 s of virtual time on; "#QM-SEEK:<seconds>" seeks there at 5 s; "#QM-RATE:<rate>" sets the rate
// at 7 s; a first line "#QM-CLIP" plays s0.ts as a clip rather than the playlist.
//
// Any crash, sanitizer report, escaping exception or hang (the virtual time must pass) is a fault;
// so is an item that is neither failed nor ready once the time has passed.
#include "platform/av/Player.h"
#include "platform/foundation/ManualRunLoop.h"
#include "tools/local_services/HlsSegmentMaker.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kSegmentFiles = 8;
constexpr int kMadeSegments = 4;
constexpr double kPlaySeconds = 40;
constexpr long long kMostNestedBoxes = 100000;

const std::string& madeSegment(int index)
{
    static const std::array<std::string, kMadeSegments> made = [] {
        std::array<std::string, kMadeSegments> segments;
        for (int k = 0; k < kMadeSegments; ++k) {
            qmlocal::SegmentRecipe recipe;
            recipe.width = 64;
            recipe.height = 36;
            recipe.videoBitRate = 100000;
            recipe.startTime = k;
            recipe.duration = 1;
            recipe.label = "F";
            auto bytes = qmlocal::makeSegment(recipe);
            if (!bytes.ok())
                std::abort(); // the fuzzer cannot run without its segments
            segments[static_cast<size_t>(k)] = std::move(bytes).value();
        }
        return segments;
    }();
    return made[static_cast<size_t>(index) % kMadeSegments];
}

const std::filesystem::path& directory()
{
    static const std::filesystem::path made = [] {
        auto path = std::filesystem::temp_directory_path() / ("qm-player-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return made;
}

void writeFile(const std::string& name, std::string_view bytes)
{
    std::ofstream file(directory() / name, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::optional<long long> number(std::string_view text)
{
    long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    return value;
}

std::optional<double> decimal(std::string_view text)
{
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    return value;
}

// The bytes of one segment file from its line.
std::string segmentBytes(std::string_view line)
{
    if (line.substr(0, 4) == "raw ")
        return std::string(line.substr(4));
    if (line.substr(0, 5) == "nest ") {
        std::istringstream words { std::string(line.substr(5)) };
        std::string count;
        std::string type;
        words >> count >> type;
        type.resize(4, ' ');
        return qmlocal::withNestedBoxes({}, type, static_cast<int>(std::clamp(number(count).value_or(0), 0LL, kMostNestedBoxes)));
    }
    if (line.substr(0, 5) != "real ")
        return {};
    std::istringstream words{std::string(line.substr(5))};
    std::string word;
    words >> word;
    std::string bytes = madeSegment(static_cast<int>(number(word).value_or(0) & 0xff));
    while (words >> word) {
        if (word == "cut" && words >> word) {
            bytes.resize(std::min(bytes.size(), static_cast<size_t>(std::max(0LL, number(word).value_or(0)))));
        } else if (word == "set") {
            std::string at;
            std::string value;
            if (!(words >> at >> value) || bytes.empty())
                break;
            const auto position = static_cast<size_t>(std::llabs(number(at).value_or(0) % 1'000'000'000)) % bytes.size();
            bytes[position] = static_cast<char>(number(value).value_or(0) & 0xff);
        }
    }
    return bytes;
}

// The playlist's text with every URI line naming the segment file of its position.
std::string confinedPlaylist(const std::vector<std::string_view>& lines)
{
    std::string text;
    size_t uri = 0;
    for (std::string_view line : lines) {
        if (!line.empty() && line.front() != '#')
            text += "s" + std::to_string(uri++ % kSegmentFiles) + ".ts\n";
        else
            text.append(line).append("\n");
    }
    return text;
}

std::optional<double> directive(const std::vector<std::string_view>& lines, std::string_view tag)
{
    for (std::string_view line : lines) {
        if (line.substr(0, tag.size()) == tag)
            return decimal(line.substr(tag.size()));
    }
    return std::nullopt;
}

void advance(fnd::testing::ManualRunLoop& loop, double seconds)
{
    bool reached = false;
    auto marker = loop.loop().postAfter(fnd::fromSeconds(seconds), [&] { reached = true; });
    if (!loop.runUntil([&] { return reached; }, fnd::fromSeconds(seconds + 1)))
        __builtin_trap(); // the virtual time did not pass
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> first;
    std::vector<std::string_view> reload;
    std::vector<std::string_view> segments;
    auto* part = &first;
    size_t at = 0;
    while (at < input.size()) {
        size_t end = input.find('\n', at);
        if (end == std::string_view::npos)
            end = input.size();
        std::string_view line = input.substr(at, end - at);
        at = end + 1;
        if (line == "#QM-SEGMENTS")
            part = &segments;
        else if (line == "#QM-RELOAD" && part == &first)
            part = &reload;
        else
            part->push_back(line);
    }

    for (size_t i = 0; i < kSegmentFiles; ++i)
        writeFile("s" + std::to_string(i) + ".ts", i < segments.size() ? segmentBytes(segments[i]) : std::string());
    writeFile("media.m3u8", confinedPlaylist(first));
    const bool clip = !first.empty() && first.front() == "#QM-CLIP";
    const std::string url = "file://" + (directory() / (clip ? "s0.ts" : "media.m3u8")).string();

    fnd::testing::ManualRunLoop loop;
    {
        auto item = av::PlayerItem::playerItemWithAsset(av::URLAsset::assetWithURL(url));
        auto player = av::Player::playerWithPlayerItem(item);
        player->play();
        advance(loop, 5);
        if (auto seek = directive(first, "#QM-SEEK:"))
            player->seekToTime(av::Time::withSeconds(*seek, av::Time::kPreferredTimescale));
        advance(loop, 2);
        if (auto rate = directive(first, "#QM-RATE:"))
            player->setRate(static_cast<float>(*rate));
        advance(loop, 3);
        if (!reload.empty())
            writeFile("media.m3u8", confinedPlaylist(reload));
        advance(loop, kPlaySeconds - 10);
        (void)player->currentTime();
        (void)player->pictureAtCurrentTime();
        if (item->status() == av::PlayerItemStatus::Unknown)
            __builtin_trap(); // stuck: neither playing nor failed
    }
    loop.runUntilIdle();
    return 0;
}
