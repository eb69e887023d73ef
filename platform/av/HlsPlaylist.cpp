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

// A decimal that may be negative ("-12.5").
std::optional<double> signedDecimal(std::string_view text)
{
    const bool negative = !text.empty() && text.front() == '-';
    auto magnitude = decimal(negative ? text.substr(1) : text);
    if (!magnitude)
        return std::nullopt;
    return negative ? -*magnitude : *magnitude;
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

// "<length>[@<offset>]".
struct RangeText {
    int64_t length = 0;
    std::optional<int64_t> offset;
};
std::optional<RangeText> rangeText(std::string_view text)
{
    constexpr int64_t kLargest = int64_t(1) << 48;
    const size_t at = text.find('@');
    RangeText range;
    auto length = integer(text.substr(0, at));
    if (!length || *length <= 0 || *length > kLargest)
        return std::nullopt;
    range.length = *length;
    if (at != std::string_view::npos) {
        auto offset = integer(text.substr(at + 1));
        if (!offset || *offset > kLargest)
            return std::nullopt;
        range.offset = *offset;
    }
    return range;
}

// "0x" and up to 32 hex digits: a 128-bit big-endian number.
std::optional<std::array<uint8_t, 16>> initialisationVector(std::string_view text)
{
    if (text.size() < 3 || text.size() > 34 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return std::nullopt;
    std::array<uint8_t, 16> iv {};
    std::string_view digits = text.substr(2);
    size_t nibble = 0; // from the last digit
    for (auto it = digits.rbegin(); it != digits.rend(); ++it, ++nibble) {
        const char c = *it;
        int value = 0;
        if (c >= '0' && c <= '9')
            value = c - '0';
        else if (c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            value = c - 'A' + 10;
        else
            return std::nullopt;
        iv[15 - nibble / 2] |= static_cast<uint8_t>(nibble % 2 ? value << 4 : value);
    }
    return iv;
}

std::array<uint8_t, 16> sequenceIV(int64_t sequence)
{
    std::array<uint8_t, 16> iv {};
    for (int i = 0; i < 8; ++i)
        iv[15 - i] = static_cast<uint8_t>(static_cast<uint64_t>(sequence) >> (8 * i));
    return iv;
}

std::string lowerCase(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Why a tag that changes what the segments are is refused, or nothing when the line is none of them.
std::optional<std::string_view> refusedTag(std::string_view line)
{
    static constexpr std::pair<std::string_view, std::string_view> kRefused[] {
        { "#EXT-X-GAP", "a segment marked as a gap (EXT-X-GAP) is not played" },
        { "#EXT-X-SKIP", "a playlist delta that skips segments (EXT-X-SKIP) is not played" },
        { "#EXT-X-DEFINE", "a playlist with variables (EXT-X-DEFINE) is not played" },
        { "#EXT-X-IMAGES-ONLY", "an image playlist (EXT-X-IMAGES-ONLY) is not played" },
        { "#EXT-X-TILES", "an image playlist (EXT-X-TILES) is not played" },
    };
    for (const auto& [tag, why] : kRefused) {
        if (tagValue(line, tag))
            return why;
    }
    return std::nullopt;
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
    std::optional<HlsByteRange> initRange;
    std::optional<HlsKey> key;
    std::optional<HlsKey> initKey;
    std::optional<RangeText> pendingRange;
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
                if (pendingRange) {
                    int64_t offset = 0;
                    if (pendingRange->offset) {
                        offset = *pendingRange->offset;
                    } else {
                        const HlsSegment* previous = playlist.m_segments.empty() ? nullptr : &playlist.m_segments.back();
                        if (!previous || !previous->range || previous->uri != segment.uri)
                            return hlsError(kHlsErrorMalformed, lineError(lineNumber, "EXT-X-BYTERANGE without an offset does not follow a range of the same file"));
                        offset = previous->range->offset + previous->range->length;
                    }
                    segment.range = HlsByteRange { offset, pendingRange->length };
                    pendingRange.reset();
                }
                segment.key = key;
                segment.initURI = initURI;
                segment.initRange = initRange;
                segment.initKey = initKey;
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
            if (auto audio = attributes->find("AUDIO"); audio != attributes->end())
                variant.audioGroup = audio->second;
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
            initRange.reset();
            if (auto range = attributes->find("BYTERANGE"); range != attributes->end()) {
                auto parsed = rangeText(range->second);
                if (!parsed)
                    return hlsError(kHlsErrorMalformed, lineError(lineNumber, "EXT-X-MAP's BYTERANGE is not <length>[@<offset>]"));
                initRange = HlsByteRange { parsed->offset.value_or(0), parsed->length };
            }
            auto resolved = resolve(attributes->at("URI"), lineNumber);
            if (!resolved.ok())
                return resolved.error();
            initURI = std::move(resolved).value();
            initKey = key;
            sawSegmentTag = true;
        } else if (auto value = tagValue(line, "#EXT-X-BYTERANGE")) {
            auto parsed = rangeText(*value);
            if (!parsed || pending == Pending::Variant)
                return hlsError(kHlsErrorMalformed, lineError(lineNumber, "EXT-X-BYTERANGE is not <length>[@<offset>]"));
            pendingRange = parsed;
            sawSegmentTag = true;
        } else if (auto value = tagValue(line, "#EXT-X-KEY")) {
            auto attributes = attributeList(*value);
            if (!attributes || !attributes->count("METHOD"))
                return hlsError(kHlsErrorMalformed, lineError(lineNumber, "EXT-X-KEY has no METHOD"));
            const auto method = attributes->find("METHOD");
            if (method->second == "NONE") {
                key.reset();
            } else if (method->second == "AES-128") {
                if (auto format = attributes->find("KEYFORMAT"); format != attributes->end() && format->second != "identity")
                    return hlsError(kHlsErrorUnsupported, lineError(lineNumber, "EXT-X-KEY's KEYFORMAT \"" + format->second.substr(0, 100) + "\" is not played"));
                auto uri = attributes->find("URI");
                if (uri == attributes->end() || uri->second.empty())
                    return hlsError(kHlsErrorMalformed, lineError(lineNumber, "EXT-X-KEY METHOD=AES-128 has no URI"));
                auto resolved = resolve(uri->second, lineNumber);
                if (!resolved.ok())
                    return resolved.error();
                HlsKey aes { std::move(resolved).value(), std::nullopt };
                if (auto iv = attributes->find("IV"); iv != attributes->end()) {
                    aes.iv = initialisationVector(iv->second);
                    if (!aes.iv)
                        return hlsError(kHlsErrorMalformed, lineError(lineNumber, "EXT-X-KEY's IV is not a hexadecimal number of 128 bits"));
                }
                key = std::move(aes);
            } else {
                return hlsError(kHlsErrorUnsupported, lineError(lineNumber, "EXT-X-KEY METHOD=" + method->second.substr(0, 100) + " is not played"));
            }
            sawSegmentTag = true;
        } else if (tagValue(line, "#EXT-X-I-FRAMES-ONLY")) {
            return hlsError(kHlsErrorUnsupported, lineError(lineNumber, "an I-frame-only playlist (EXT-X-I-FRAMES-ONLY) is not played"));
        } else if (auto refused = refusedTag(line)) {
            return hlsError(kHlsErrorUnsupported, lineError(lineNumber, std::string(*refused)));
        } else if (auto value = tagValue(line, "#EXT-X-START")) {
            auto attributes = attributeList(*value);
            auto offset = attributes && attributes->count("TIME-OFFSET") ? signedDecimal(attributes->at("TIME-OFFSET")) : std::nullopt;
            if (!offset || std::abs(*offset) > kMaximumDuration)
                return hlsError(kHlsErrorMalformed, lineError(lineNumber, "EXT-X-START has no TIME-OFFSET, or one past any playlist"));
            const auto precise = attributes->find("PRECISE");
            if (precise != attributes->end() && precise->second != "YES" && precise->second != "NO")
                return hlsError(kHlsErrorMalformed, lineError(lineNumber, "EXT-X-START's PRECISE is neither YES nor NO"));
            playlist.m_start = HlsStart { *offset, precise != attributes->end() && precise->second == "YES" };
        } else if (auto value = tagValue(line, "#EXT-X-MEDIA")) {
            auto attributes = attributeList(*value);
            if (!attributes || !attributes->count("TYPE") || !attributes->count("GROUP-ID") || !attributes->count("NAME"))
                return hlsError(kHlsErrorMalformed, lineError(lineNumber, "EXT-X-MEDIA lacks TYPE, GROUP-ID or NAME"));
            if (attributes->at("TYPE") == "AUDIO") {
                if (playlist.m_audioRenditions.size() >= kMaximumVariantCount)
                    return hlsError(kHlsErrorTooLarge, lineError(lineNumber, "more than " + std::to_string(kMaximumVariantCount) + " renditions"));
                HlsRendition rendition;
                rendition.groupId = attributes->at("GROUP-ID");
                rendition.name = attributes->at("NAME");
                if (auto language = attributes->find("LANGUAGE"); language != attributes->end())
                    rendition.language = language->second;
                rendition.isDefault = attributes->count("DEFAULT") && attributes->at("DEFAULT") == "YES";
                rendition.autoselect = attributes->count("AUTOSELECT") && attributes->at("AUTOSELECT") == "YES";
                if (auto uri = attributes->find("URI"); uri != attributes->end() && !uri->second.empty()) {
                    auto resolved = resolve(uri->second, lineNumber);
                    if (!resolved.ok())
                        return resolved.error();
                    rendition.uri = std::move(resolved).value();
                }
                playlist.m_audioRenditions.push_back(std::move(rendition));
            }
            playlist.m_master = true;
        } else if (tagValue(line, "#EXT-X-ENDLIST")) {
            playlist.m_endList = true;
        } else if (tagValue(line, "#EXT-X-DISCONTINUITY")) {
            discontinuity = true;
        }
        // Other tags and comments are skipped (the header tells which, and why that is safe).
    }
    if (pending != Pending::None || pendingRange)
        return hlsError(kHlsErrorMalformed, "the playlist ends before the URI of its last tag");
    if (playlist.m_master && sawSegmentTag)
        return hlsError(kHlsErrorMalformed, "the playlist mixes variants and segments");
    // A media playlist with nothing to play would leave its player waiting for good.
    if (!playlist.m_master && playlist.duration() <= 0)
        return hlsError(kHlsErrorMalformed, playlist.m_segments.empty() ? "the playlist lists no segment" : "every segment of the playlist lasts 0 s");
    return playlist;
}

std::array<uint8_t, 16> HlsSegment::iv() const
{
    return key && key->iv ? *key->iv : sequenceIV(sequence);
}

std::array<uint8_t, 16> HlsSegment::initIV() const
{
    return initKey && initKey->iv ? *initKey->iv : sequenceIV(sequence);
}

std::optional<HlsRendition> HlsPlaylist::audioRenditionFor(const HlsVariant& variant) const
{
    if (variant.audioGroup.empty())
        return std::nullopt;
    // The group's DEFAULT rendition, else its first AUTOSELECT one, else its first.
    const HlsRendition* chosen = nullptr;
    for (int pass = 0; pass < 3 && !chosen; ++pass) {
        for (const auto& rendition : m_audioRenditions) {
            const bool wanted = pass == 0 ? rendition.isDefault : pass == 1 ? rendition.autoselect : true;
            if (rendition.groupId == variant.audioGroup && wanted) {
                chosen = &rendition;
                break;
            }
        }
    }
    if (!chosen || chosen->uri.empty())
        return std::nullopt;
    return *chosen;
}

bool HlsPlaylist::lacksAudioGroupOf(const HlsVariant& variant) const
{
    if (variant.audioGroup.empty())
        return false;
    return std::none_of(m_audioRenditions.begin(), m_audioRenditions.end(), [&](const HlsRendition& r) { return r.groupId == variant.audioGroup; });
}

std::optional<double> HlsPlaylist::startPosition(const HlsStart& start) const
{
    if (m_segments.empty())
        return std::nullopt;
    const double whole = duration();
    const double position = std::clamp(start.timeOffset < 0 ? whole + start.timeOffset : start.timeOffset, 0.0, whole);
    // An offset at or past the end starts in the last segment, so that there is something to play.
    const auto index = segmentIndexAtTime(position).value_or(m_segments.size() - 1);
    if (start.precise && position < whole)
        return position;
    return m_segments[index].start;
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
