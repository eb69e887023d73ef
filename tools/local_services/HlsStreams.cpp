/*
 * Turns the name of a stream, ad or clip into playlist text or segment bytes. A request is
 * resolved against the catalogue, then either written out as a playlist or described by a
 * SegmentRecipe, which goes through cachedSegment() to makeSegment(). Playlists and recipes use
 * the same segmentCount() and segmentDuration(), so they agree on where a clip ends. An unknown
 * name or index travels as an empty optional and ends as null SegmentBytes, which is not an error.
 * One mutex guards the live windows and the segment cache; it is not held while a segment is made.
 */
#include "tools/local_services/HlsStreams.h"

#include "platform/av/ID3Tag.h"
#include "platform/sdk/VideoMeasurementClient.h"

#include <cmath>
#include <cstdio>

namespace qmlocal {

namespace {

// Live segments beyond this are unknown: the live stream is long, not endless.
constexpr int64_t kLastLiveSegment = 1'000'000'000;
// What a session id may hold to be carried into a playlist's URIs.
bool isSessionId(std::string_view session)
{
    // A character outside this list, such as a quote, an ampersand or a line break, would change
    // the URI or the playlist line that the id is written into.
    return !session.empty() && session.size() <= 128
        && session.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.") == std::string_view::npos;
}

// Zero width is the mark of kAudioOnlyVariant; segmentRecipe() relies on it to leave the picture
// out.
bool isAudioOnly(const StreamVariant& variant) { return variant.width == 0; }

int64_t segmentCount(double duration)
{
    // The small subtraction keeps a quotient that is a rounding error above a whole number from
    // adding an almost empty segment. 12 s gives 2 segments, 13 s gives 3, and 0 s gives none.
    return static_cast<int64_t>(std::ceil(duration / kHlsSegmentSeconds - 1e-9));
}

double segmentDuration(double clipDuration, int64_t index)
{
    // Holds for an index below segmentCount(); past the end the result is zero or negative. A clip
    // of 13 s has segments of 6, 6 and 1 s.
    return std::min(kHlsSegmentSeconds, clipDuration - index * kHlsSegmentSeconds);
}

std::string seconds(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// Video bits: the variant's bandwidth less the sound and the transport stream's overhead.
int64_t videoBitRate(int64_t bandwidth)
{
    // 2500000 gives 2000000. Multiplying first keeps the integer division from losing digits
    // early.
    return bandwidth * 8 / 10;
}

// An on-demand media playlist; fragmented MP4 segments (".m4s") after an EXT-X-MAP of "init.mp4".
std::string mediaPlaylistText(double clipDuration, std::string_view segmentPrefix, bool fragmentedMP4 = false)
{
    // No segment is longer than kHlsSegmentSeconds, so that value can stand as the target
    // duration. The segment URIs are relative, with the prefix leading from the playlist's own
    // place to them.
    std::string text = std::string("#EXTM3U\n#EXT-X-VERSION:") + (fragmentedMP4 ? "7" : "3") + "\n#EXT-X-TARGETDURATION:"
        + std::to_string(int(kHlsSegmentSeconds)) + "\n#EXT-X-MEDIA-SEQUENCE:0\n#EXT-X-PLAYLIST-TYPE:VOD\n";
    if (fragmentedMP4)
        text += "#EXT-X-MAP:URI=\"" + std::string(segmentPrefix) + "init.mp4\"\n";
    const int64_t count = segmentCount(clipDuration);
    for (int64_t n = 0; n < count; ++n)
        text += "#EXTINF:" + seconds(segmentDuration(clipDuration, n)) + ",\n" + std::string(segmentPrefix) + std::to_string(n)
            + (fragmentedMP4 ? ".m4s\n" : ".ts\n");
    return text + "#EXT-X-ENDLIST\n";
}

// The caption of a segment of a video or of the live stream: its number and its start time.
SegmentCaption segmentCaption(int64_t index, bool live)
{
    // Segment 12 starts at 72 s and is captioned with 01:12. Minutes are not folded into hours, so
    // segment 600 shows 60:00.
    const int64_t start = std::llround(index * kHlsSegmentSeconds);
    char text[64];
    std::snprintf(text, sizeof text, "Segment %lld \u2022 %02lld:%02lld", static_cast<long long>(index), static_cast<long long>(start / 60),
        static_cast<long long>(start % 60));
    // The live stream's captions roll up, those of a video pop on.
    return { text, live };
}

} // namespace

// The catalogue is held by reference and read again on later calls, so it must outlive this
// object.
HlsStreams::HlsStreams(const SampleCatalogue& catalogue, size_t cacheBytes, std::optional<StreamPicture> picture)
    : m_catalogue(catalogue), m_cacheBytes(cacheBytes), m_picture(picture)
{
}

// The fixed id is tested first, then the live channel, so either would hide a catalogue video of
// the same id. A live clip has duration 0: callers must test `live` before they count segments.
std::optional<HlsStreams::Clip> HlsStreams::clip(std::string_view id) const
{
    if (id == kUnplayableStreamId) {
        Clip unplayable { kUnplayableStreamSeconds, std::string(id), std::nullopt, false };
        unplayable.unplayable = true;
        return unplayable;
    }
    if (id == catalogueText(catalogueValue(m_catalogue.live(), "channel"), "id"))
        return Clip { 0, std::string(id), std::nullopt, true };
    const CatalogueVideo* video = m_catalogue.video(id);
    if (!video)
        return std::nullopt;
    const double duration = catalogueNumber(video->video, "duration");
    // Written as a negation so that NaN is refused along with zero and negative durations.
    if (!(duration > 0))
        return std::nullopt;
    return Clip { duration, std::string(id), std::nullopt, false };
}

std::vector<StreamVariant> HlsStreams::variants() const
{
    if (m_picture)
        return { StreamVariant { kLargePictureBandwidth, m_picture->width, m_picture->height } };
    return { kHlsVariants.begin(), kHlsVariants.end() };
}

// Looks the bandwidth up among the variants in force: with a StreamPicture set, 800000 is unknown.
// The sound alone is found in both cases, though variants() leaves it out and so the master
// playlist does not list it.
std::optional<StreamVariant> HlsStreams::variantWithBandwidth(int64_t bandwidth) const
{
    for (const auto& variant : variants()) {
        if (variant.bandwidth == bandwidth)
            return variant;
    }
    if (bandwidth == kAudioOnlyVariant.bandwidth)
        return kAudioOnlyVariant;
    return std::nullopt;
}

std::optional<std::string> HlsStreams::masterPlaylist(std::string_view id, std::string_view session) const
{
    auto found = clip(id);
    if (!found)
        return std::nullopt;
    // A session id that cannot be carried is dropped, and the playlist is still given without the
    // query.
    const std::string query = isSessionId(session) ? "?pbs=" + std::string(session) : "";
    std::string text = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-INDEPENDENT-SEGMENTS\n";
    if (found->unplayable) {
        // MPEG-H 3D audio: announced, and nothing this engine decodes.
        return text + "#EXT-X-STREAM-INF:BANDWIDTH=" + std::to_string(kAudioOnlyVariant.bandwidth) + ",CODECS=\"mhm1.0x0D\"\n" + std::string(id) + "/"
            + std::to_string(kAudioOnlyVariant.bandwidth) + ".m3u8" + query + "\n";
    }
    // Must match the rate segmentRecipe() uses: the picture's own, or the recipe's default.
    const int framesPerSecond = m_picture ? m_picture->framesPerSecond : kSegmentFramesPerSecond;
    for (const auto& variant : variants()) {
        text += "#EXT-X-STREAM-INF:BANDWIDTH=" + std::to_string(variant.bandwidth) + ",RESOLUTION=" + std::to_string(variant.width) + "x"
            + std::to_string(variant.height) + ",FRAME-RATE=" + std::to_string(framesPerSecond) + ".000\n";
        text += std::string(id) + "/" + std::to_string(variant.bandwidth) + ".m3u8" + query + "\n";
    }
    return text;
}

std::optional<std::string> HlsStreams::mediaPlaylist(std::string_view id, int64_t bandwidth, std::string_view session)
{
    auto found = clip(id);
    // The unplayable stream exists at the sound's bandwidth alone, the one its master playlist
    // names.
    if (!found || !variantWithBandwidth(bandwidth) || (found->unplayable && bandwidth != kAudioOnlyVariant.bandwidth))
        return std::nullopt;
    const std::string prefix = std::to_string(bandwidth) + "/";
    if (!found->live)
        return mediaPlaylistText(found->duration, prefix, id == kFragmentedMP4VideoId);

    int64_t first = 0;
    {
        // Finding the session, making room and moving its window on happen under one lock, so two
        // requests of a session at once get different windows. The key is the session without the
        // bandwidth: a player that changes variant continues the same window.
        std::lock_guard lock(m_mutex);
        auto entry = m_liveSessions.find(session);
        if (entry == m_liveSessions.end()) {
            if (m_liveSessions.size() >= kMaximumLiveSessions) {
                // The list's front holds the key to erase, so it is popped afterwards. A forgotten
                // session that returns starts again at segment 0.
                m_liveSessions.erase(m_sessionUse.front());
                m_sessionUse.pop_front();
            }
            entry = m_liveSessions.emplace(std::string(session), 0).first;
        } else {
            m_sessionUse.remove(entry->first);
        }
        m_sessionUse.push_back(entry->first);
        // The cap makes the window stand still at the end of the live stream, with its last entry
        // at 999,999,999, still a segment that segmentRecipe() knows. Before that, a session gets
        // 0, then 1, and so on.
        first = std::min(entry->second, kLastLiveSegment - kLiveWindowSegments);
        entry->second = first + 1;
    }
    // Without an ENDLIST tag a player keeps reloading the playlist, and each reload moves the
    // window.
    std::string text = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:" + std::to_string(int(kHlsSegmentSeconds)) + "\n#EXT-X-MEDIA-SEQUENCE:"
        + std::to_string(first) + "\n";
    for (int64_t n = first; n < first + kLiveWindowSegments; ++n)
        text += "#EXTINF:" + seconds(kHlsSegmentSeconds) + ",\n" + prefix + std::to_string(n) + ".ts\n";
    return text;
}

std::string HlsStreams::liveAsset(int64_t index) const
{
    // The index must not be negative, or the remainders below would be too. Segments 14 and 15 are
    // ads 0 and 1; segment 23 is in cycle 2 and shows line-up entry 2, or entry 0 when the line-up
    // has two.
    const int64_t position = index % kLiveCycleSegments;
    const nlohmann::json& ads = catalogueList(m_catalogue.live(), "ad_assets");
    // With fewer than two ads, or an entry that is no string, these positions show the cycle's
    // video instead.
    if ((position == 4 || position == 5) && ads.size() >= 2 && ads[position - 4].is_string())
        return ads[position - 4].get<std::string>();
    const nlohmann::json& lineup = catalogueList(m_catalogue.live(), "lineup");
    // An empty line-up would make the remainder below a division by zero.
    if (lineup.empty())
        return catalogueText(catalogueValue(m_catalogue.live(), "channel"), "id");
    return catalogueText(lineup[static_cast<size_t>((index / kLiveCycleSegments) % static_cast<int64_t>(lineup.size()))], "video");
}

std::string HlsStreams::liveID3Tag(int64_t index) const
{
    // The measurement service's 16 bytes: the segment number and a digest of the asset, both
    // big-endian.
    const std::string asset = liveAsset(index);
    uint64_t digest = 0xcbf29ce484222325ull;
    // The unsigned char keeps bytes above 127 from being sign-extended, and the product wraps at
    // 64 bits. Changing this step changes the bytes of each live segment's tag.
    for (unsigned char c : asset)
        digest = (digest ^ c) * 0x100000001b3ull;
    std::string data;
    for (uint64_t value : { static_cast<uint64_t>(index), digest }) {
        // Eight bytes a value, highest first: index 258 ends in the bytes 1 and 2.
        for (int shift = 56; shift >= 0; shift -= 8)
            data.push_back(static_cast<char>((value >> shift) & 0xff));
    }
    return av::ID3Tag::encode({ av::ID3Tag::userText("", asset + "_" + std::to_string(index)),
        av::ID3Tag::privateFrame(std::string(sdk::VideoMeasurementClient::kID3Owner), data) });
}

std::optional<SegmentRecipe> HlsStreams::segmentRecipe(std::string_view id, int64_t bandwidth, int64_t index) const
{
    auto found = clip(id);
    auto variant = variantWithBandwidth(bandwidth);
    // Checked before any use of the index, since liveAsset() needs one that is not negative.
    if (!found || !variant || index < 0 || (found->unplayable && bandwidth != kAudioOnlyVariant.bandwidth))
        return std::nullopt;
    SegmentRecipe recipe;
    if (isAudioOnly(*variant)) {
        recipe.video = false;
    } else {
        recipe.width = variant->width;
        recipe.height = variant->height;
        recipe.videoBitRate = videoBitRate(variant->bandwidth);
        if (m_picture) {
            recipe.videoCodec = SegmentVideoCodec::H264;
            recipe.framesPerSecond = m_picture->framesPerSecond;
        }
    }
    // Counted from the stream's start, so segment 12 begins at 72 s and follows on from segment
    // 11.
    recipe.startTime = index * kHlsSegmentSeconds;
    if (found->unplayable) {
        if (index >= segmentCount(found->duration))
            return std::nullopt;
        // The picture is already off, because this stream is accepted at the sound's bandwidth
        // alone. The tag set below is then all the segment holds, and without it makeSegment()
        // would fail.
        recipe.audio = false;
        recipe.duration = segmentDuration(found->duration, index);
        recipe.label = found->label;
        recipe.id3Tag = av::ID3Tag::encode({ av::ID3Tag::userText("", found->label + "_" + std::to_string(index)) });
        return recipe;
    }
    // Must come before the segment count below, which would be 0 for a live clip.
    if (found->live) {
        if (index > kLastLiveSegment)
            return std::nullopt;
        recipe.duration = kHlsSegmentSeconds;
        recipe.label = liveAsset(index);
        const nlohmann::json& ads = catalogueList(m_catalogue.live(), "ad_assets");
        for (const auto& ad : ads) {
            // The ad is recognised by its name, not by its place in the cycle, so this follows
            // whatever liveAsset() chose.
            if (ad.is_string() && ad.get<std::string>() == recipe.label)
                recipe.adColor = gfx::Color::rgb255(0x5a, 0x2d, 0x82);
        }
        recipe.id3Tag = liveID3Tag(index);
        recipe.caption = segmentCaption(index, true);
        return recipe;
    }
    if (index >= segmentCount(found->duration))
        return std::nullopt;
    recipe.duration = segmentDuration(found->duration, index);
    recipe.label = found->label;
    recipe.caption = segmentCaption(index, false);
    return recipe;
}

fnd::Result<SegmentBytes> HlsStreams::segment(std::string_view id, int64_t bandwidth, int64_t index)
{
    // The key names all that varies in the recipe; the catalogue and picture are fixed for this
    // object. The recipe is built even when the bytes are cached, so an unknown segment never
    // reaches the cache.
    return cachedSegment("streams/" + std::string(id) + "/" + std::to_string(bandwidth) + "/" + std::to_string(index), segmentRecipe(id, bandwidth, index));
}

fnd::Result<SegmentBytes> HlsStreams::initialisationSection(std::string_view id, int64_t bandwidth)
{
    const std::string key = "streams/" + std::string(id) + "/" + std::to_string(bandwidth) + "/init";
    // The playlist names one initialisation section for all its segments, and it is taken from the
    // file of segment 0.
    return fragmentedPart(key, id == kFragmentedMP4VideoId ? segmentRecipe(id, bandwidth, 0) : std::nullopt, true);
}

fnd::Result<SegmentBytes> HlsStreams::fragmentedSegment(std::string_view id, int64_t bandwidth, int64_t index)
{
    const std::string key = "streams/" + std::string(id) + "/" + std::to_string(bandwidth) + "/" + std::to_string(index) + ".m4s";
    return fragmentedPart(key, id == kFragmentedMP4VideoId ? segmentRecipe(id, bandwidth, index) : std::nullopt, false);
}

fnd::Result<SegmentBytes> HlsStreams::fragmentedPart(const std::string& key, std::optional<SegmentRecipe> recipe, bool initialisation)
{
    if (!recipe)
        return SegmentBytes();
    // Set before the file is made, as segmentRecipe() leaves the container at transport stream.
    recipe->container = SegmentContainer::FragmentedMP4;
    // The whole file is cached; each request takes its part of it.
    auto file = cachedSegment(key + ".whole", recipe);
    // Passes on both a failure and a null result, which must not be dereferenced below.
    if (!file.ok() || !file.value())
        return file;
    auto parts = fragmentedMP4Parts(*file.value());
    if (!parts)
        return fnd::Error::withDescription(kLocalServicesErrorDomain, 10, "the fragmented MP4 segment holds no fragment");
    // A new string for each request, so it stays valid when the whole file leaves the cache, and
    // its size is not counted there.
    return std::make_shared<const std::string>(initialisation ? std::move(parts->initialisation) : std::move(parts->fragments));
}

std::optional<std::string> HlsStreams::adPlaylist(std::string_view creative) const
{
    const nlohmann::json* ad = m_catalogue.adCreative(creative);
    if (!ad)
        return std::nullopt;
    return mediaPlaylistText(catalogueNumber(*ad, "duration"), std::string(creative) + "/");
}

std::optional<SegmentRecipe> HlsStreams::adSegmentRecipe(std::string_view creative, int64_t index) const
{
    const nlohmann::json* ad = m_catalogue.adCreative(creative);
    if (!ad || index < 0)
        return std::nullopt;
    const double duration = catalogueNumber(*ad, "duration");
    // The same count as in adPlaylist(), so the segments listed there are the ones accepted here.
    if (index >= segmentCount(duration))
        return std::nullopt;
    SegmentRecipe recipe;
    recipe.width = kAdVariant.width;
    recipe.height = kAdVariant.height;
    recipe.videoBitRate = videoBitRate(kAdVariant.bandwidth);
    // Times run from the start of the ad, not of the stream it interrupts.
    recipe.startTime = index * kHlsSegmentSeconds;
    recipe.duration = segmentDuration(duration, index);
    recipe.label = std::string(creative);
    recipe.adColor = gfx::Color::fromHex(catalogueText(*ad, "color"));
    return recipe;
}

fnd::Result<SegmentBytes> HlsStreams::adSegment(std::string_view creative, int64_t index)
{
    return cachedSegment("ads/" + std::string(creative) + "/" + std::to_string(index), adSegmentRecipe(creative, index));
}

fnd::Result<SegmentBytes> HlsStreams::previewClip(std::string_view name, SegmentContainer container)
{
    std::optional<SegmentRecipe> recipe;
    if (const auto folder = m_catalogue.previewClipArtwork(name)) {
        recipe.emplace();
        // The item's picture in motion, named as the picture is (the folder's last part).
        recipe->artwork = SegmentRecipe::Artwork { *folder, folder->substr(folder->rfind('/') + 1) };
        recipe->container = container;
        recipe->width = kAdVariant.width;
        recipe->height = kAdVariant.height;
        recipe->videoBitRate = videoBitRate(kAdVariant.bandwidth);
        recipe->duration = kPreviewClipSeconds;
        recipe->label = std::string(name);
    }
    // The suffix keeps the MP4 and the transport stream of one clip apart in the cache. An unknown
    // name leaves the recipe empty and gives null bytes.
    return cachedSegment("clips/" + std::string(name) + (container == SegmentContainer::MP4 ? ".mp4" : ""), recipe);
}

fnd::Result<SegmentBytes> HlsStreams::cachedSegment(const std::string& key, const std::optional<SegmentRecipe>& recipe)
{
    if (!recipe)
        return SegmentBytes();
    {
        std::lock_guard lock(m_mutex);
        if (auto found = m_cacheIndex.find(key); found != m_cacheIndex.end()) {
            // Moves the entry to the most recently used end. Splicing relinks the node without
            // copying it, so the iterator in m_cacheIndex stays valid.
            m_cache.splice(m_cache.end(), m_cache, found->second);
            return found->second->second;
        }
    }
    // Made outside the lock: other requests go on meanwhile (two requests of one new segment may
    // both make it; they make the same bytes).
    auto made = makeSegment(*recipe);
    // Failures are not cached, so the next request tries again.
    if (!made.ok())
        return made.error();
    auto bytes = std::make_shared<const std::string>(std::move(made).value());
    std::lock_guard lock(m_mutex);
    // The key is looked up again because another request may have stored it while the lock was
    // free; a second entry would be counted twice. Bytes larger than the whole cache are handed
    // out uncached, as storing them would push out everything else.
    if (m_cacheIndex.count(key) || bytes->size() > m_cacheBytes)
        return bytes;
    m_cache.emplace_back(key, bytes);
    m_cacheIndex[key] = std::prev(m_cache.end());
    m_cachedBytes += bytes->size();
    // Stops before it reaches the new entry, which fits by itself. With a limit of 100, 90 held
    // and 30 added, dropping a front entry of 40 leaves 80. Callers that still hold dropped bytes
    // keep them alive through their shared pointer.
    while (m_cachedBytes > m_cacheBytes) {
        m_cachedBytes -= m_cache.front().second->size();
        // The key lives in the list node, so the index entry goes before the node does.
        m_cacheIndex.erase(m_cache.front().first);
        m_cache.pop_front();
    }
    return bytes;
}

size_t HlsStreams::cachedBytes() const
{
    // Segments are added and dropped on other threads, so even this read takes the lock. The count
    // covers the segments' bytes, not the keys.
    std::lock_guard lock(m_mutex);
    return m_cachedBytes;
}

} // namespace qmlocal
