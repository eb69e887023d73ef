#include "platform/av/HlsPlaylist.h"

#include "platform/foundation/URL.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>

namespace av {

namespace {

fnd::Error hlsError(HlsErrorCode code, std::string_view description)
{
    return fnd::Error::withDescription(kHlsErrorDomain, code, description);
}

std::string lineError(size_t line, std::string_view what)
{
    return "line " + std::to_string(line) + ": " + std::string(what);
}

std::optional<double> decimal(std::string_view text)
{
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

std::optional<int64_t> integer(std::string_view text)
{
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

// An attribute list: NAME=VALUE pairs separated by commas, a value quoted or not. The quotes are
// taken off. Nothing when the list breaks that form.
std::optional<std::map<std::string, std::string, std::less<>>> attributeList(std::string_view text)
{
    std::map<std::string, std::string, std::less<>> attributes;
    size_t at = 0;
    while (at < text.size()) {
        const size_t equals = text.find('=', at);
        if (equals == std::string_view::npos || equals == at)
            return std::nullopt;
        std::string name(text.substr(at, equals - at));
        size_t valueEnd = 0;
        std::string value;
        if (equals + 1 < text.size() && text[equals + 1] == '"') {
            const size_t close = text.find('"', equals + 2);
            if (close == std::string_view::npos)
                return std::nullopt;
            value = text.substr(equals + 2, close - equals - 2);
            valueEnd = close + 1;
            if (valueEnd < text.size() && text[valueEnd] != ',')
                return std::nullopt;
        } else {
            valueEnd = std::min(text.find(',', equals + 1), text.size());
            value = text.substr(equals + 1, valueEnd - equals - 1);
        }
        attributes[std::move(name)] = std::move(value);
        at = valueEnd + 1;
    }
    return attributes;
}

// The value of a tag line "#TAG:value", or nothing when the line is not that tag.
std::optional<std::string_view> tagValue(std::string_view line, std::string_view tag)
{
    if (line.size() < tag.size() || line.substr(0, tag.size()) != tag)
        return std::nullopt;
    std::string_view rest = line.substr(tag.size());
    if (rest.empty())
        return rest;
    if (rest.front() != ':')
        return std::nullopt;
    return rest.substr(1);
}

std::string lowerCase(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

} // namespace

fnd::Result<HlsPlaylist> HlsPlaylist::parse(std::string_view text, std::string_view playlistURL)
{
    if (text.size() > kMaximumSize)
        return hlsError(kHlsErrorTooLarge, "the playlist is " + std::to_string(text.size()) + " bytes long, more than " + std::to_string(kMaximumSize));
    const auto base = fnd::URL::parse(playlistURL);
    if (!base || !base->scheme())
        return hlsError(kHlsErrorBadURI, "the playlist URL \"" + std::string(playlistURL.substr(0, 200)) + "\" is not an absolute URL");

    if (text.substr(0, 7) != "#EXTM3U")
        return hlsError(kHlsErrorNotAPlaylist, "the text does not start with #EXTM3U");

    HlsPlaylist playlist;
    enum class Pending { None, Variant, Segment } pending = Pending::None;
    HlsVariant variant;
    HlsSegment segment;
    bool discontinuity = false;
    double start = 0;
    bool sawSegmentTag = false;

    std::string initURI;
    const bool localPlaylist = lowerCase(*base->scheme()) == "file";
    // The absolute form of a URI of the playlist.
    auto resolve = [&](std::string_view uri, size_t lineNumber) -> fnd::Result<std::string> {
        auto resolved = fnd::URL::resolve(uri, *base);
        // The resolved address is handed on as text: it must read back as an absolute URL (some
        // odd relative lines resolve to text that does not).
        if (!resolved || !resolved->scheme() || !fnd::URL::parse(resolved->absoluteString()))
            return hlsError(kHlsErrorBadURI, lineError(lineNumber, "the URI cannot be resolved against the playlist URL"));
        // A playlist from the network does not reach into the local disk, nor past http(s).
        const std::string scheme = lowerCase(*resolved->scheme());
        if (scheme == "file" && !localPlaylist)
            return hlsError(kHlsErrorBadURI, lineError(lineNumber, "a playlist that is no local file names a local file"));
        if (scheme != "file" && scheme != "http" && scheme != "https")
            return hlsError(kHlsErrorBadURI, lineError(lineNumber, "the URI is not an http or https URL"));
        return resolved->absoluteString();
    };

    size_t at = 0;
    size_t lineNumber = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        if (line.size() > kMaximumLineLength)
            return hlsError(kHlsErrorTooLarge, lineError(lineNumber, "the line is longer than " + std::to_string(kMaximumLineLength) + " bytes"));
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);

        if (lineNumber == 1 || line.empty())
            continue;

        if (line.front() != '#') {
            auto resolved = resolve(line, lineNumber);
            if (!resolved.ok())
                return resolved.error();
            if (pending == Pending::Variant) {
                if (playlist.m_variants.size() >= kMaximumVariantCount)
                    return hlsError(kHlsErrorTooLarge, lineError(lineNumber, "more than " + std::to_string(kMaximumVariantCount) + " variants"));
                variant.uri = std::move(resolved).value();
                playlist.m_variants.push_back(std::move(variant));
                variant = {};
            } else if (pending == Pending::Segment) {
                if (playlist.m_segments.size() >= kMaximumSegmentCount)
                    return hlsError(kHlsErrorTooLarge, lineError(lineNumber, "more than " + std::to_string(kMaximumSegmentCount) + " segments"));
                if (start + segment.duration > kMaximumDuration)
                    return hlsError(kHlsErrorTooLarge, lineError(lineNumber, "the segments last longer than " + std::to_string(static_cast<int>(kMaximumDuration)) + " s"));
                segment.uri = std::move(resolved).value();
                segment.initURI = initURI;
                segment.sequence = playlist.m_mediaSequence + static_cast<int64_t>(playlist.m_segments.size());
                segment.start = start;
                segment.discontinuity = discontinuity;
                start += segment.duration;
                discontinuity = false;
                playlist.m_segments.push_back(std::move(segment));
                segment = {};
            } else {
                return hlsError(kHlsErrorMalformed, lineError(lineNumber, "a URI without the EXTINF or EXT-X-STREAM-INF tag that describes it"));
            }
            pending = Pending::None;
            continue;
        }

        if (auto value = tagValue(line, "#EXT-X-STREAM-INF")) {
            if (pending != Pending::None)
                return hlsError(kHlsErrorMalformed, lineError(lineNumber, "EXT-X-STREAM-INF follows a tag still waiting for its URI"));
            auto attributes = attributeList(*value);
            if (!attributes)
                return hlsError(kHlsErrorMalformed, lineError(lineNumber, "EXT-X-STREAM-INF's attribute list is malformed"));
            auto bandwidth = attributes->find("BANDWIDTH");
            auto bits = bandwidth == attributes->end() ? std::nullopt : integer(bandwidth->second);
            if (!bits || *bits > kMaximumBandwidth)
                return hlsError(kHlsErrorMalformed, lineError(lineNumber, "EXT-X-STREAM-INF has no BANDWIDTH, or one past any network"));
            variant.bandwidth = *bits;
            if (auto resolution = attributes->find("RESOLUTION"); resolution != attributes->end()) {
                const std::string_view size = resolution->second;
                const size_t x = size.find('x');
                auto width = x == std::string_view::npos ? std::nullopt : integer(size.substr(0, x));
                auto height = x == std::string_view::npos ? std::nullopt : integer(size.substr(x + 1));
                if (!width || !height || *width > 1 << 16 || *height > 1 << 16)
                    return hlsError(kHlsErrorMalformed, lineError(lineNumber, "RESOLUTION is not WIDTHxHEIGHT"));
                variant.width = static_cast<int>(*width);
                variant.height = static_cast<int>(*height);
            }
            if (auto codecs = attributes->find("CODECS"); codecs != attributes->end())
                variant.codecs = codecs->second;
            playlist.m_master = true;
            pending = Pending::Variant;
        } else if (auto value = tagValue(line, "#EXTINF")) {
            if (pending != Pending::None)
                return hlsError(kHlsErrorMalformed, lineError(lineNumber, "EXTINF follows a tag still waiting for its URI"));
            const size_t comma = value->find(',');
            auto duration = decimal(value->substr(0, comma));
            if (!duration || *duration > kMaximumSegmentDuration)
                return hlsError(kHlsErrorMalformed, lineError(lineNumber, "EXTINF has no duration, or one longer than a day"));
            segment.duration = *duration;
            if (comma != std::string_view::npos)
                segment.title = value->substr(comma + 1);
            sawSegmentTag = true;
            pending = Pending::Segment;
        } else if (auto value = tagValue(line, "#EXT-X-TARGETDURATION")) {
            auto duration = decimal(*value);
            if (!duration || *duration > kMaximumSegmentDuration)
                return hlsError(kHlsErrorMalformed, lineError(lineNumber, "EXT-X-TARGETDURATION is not a number of seconds up to a day"));
            playlist.m_targetDuration = *duration;
            sawSegmentTag = true;
        } else if (auto value = tagValue(line, "#EXT-X-MEDIA-SEQUENCE")) {
            auto sequence = integer(*value);
            if (!sequence || *sequence > kMaximumMediaSequence || !playlist.m_segments.empty())
                return hlsError(kHlsErrorMalformed, lineError(lineNumber, "EXT-X-MEDIA-SEQUENCE is not a number given before the segments"));
            playlist.m_mediaSequence = *sequence;
        } else if (auto value = tagValue(line, "#EXT-X-MAP")) {
            auto attributes = attributeList(*value);
            if (!attributes || !attributes->count("URI") || attributes->at("URI").empty())
                return hlsError(kHlsErrorMalformed, lineError(lineNumber, "EXT-X-MAP has no URI"));
            if (attributes->count("BYTERANGE"))
                return hlsError(kHlsErrorMalformed, lineError(lineNumber, "EXT-X-MAP with a BYTERANGE is not read"));
            auto resolved = resolve(attributes->at("URI"), lineNumber);
            if (!resolved.ok())
                return resolved.error();
            initURI = std::move(resolved).value();
            sawSegmentTag = true;
        } else if (tagValue(line, "#EXT-X-ENDLIST")) {
            playlist.m_endList = true;
        } else if (tagValue(line, "#EXT-X-DISCONTINUITY")) {
            discontinuity = true;
        }
        // Other tags and comments are not used.
    }
    if (pending != Pending::None)
        return hlsError(kHlsErrorMalformed, "the playlist ends before the URI of its last tag");
    if (playlist.m_master && sawSegmentTag)
        return hlsError(kHlsErrorMalformed, "the playlist mixes variants and segments");
    // A media playlist with nothing to play would leave its player waiting for good.
    if (!playlist.m_master && playlist.duration() <= 0)
        return hlsError(kHlsErrorMalformed, playlist.m_segments.empty() ? "the playlist lists no segment" : "every segment of the playlist lasts 0 s");
    return playlist;
}

double HlsPlaylist::duration() const
{
    return m_segments.empty() ? 0 : m_segments.back().start + m_segments.back().duration;
}

std::optional<size_t> HlsPlaylist::segmentIndexAtTime(double seconds) const
{
    if (m_segments.empty() || seconds < 0 || seconds >= duration())
        return std::nullopt;
    size_t low = 0;
    size_t high = m_segments.size();
    while (high - low > 1) {
        const size_t middle = (low + high) / 2;
        (m_segments[middle].start <= seconds ? low : high) = middle;
    }
    return low;
}

} // namespace av
