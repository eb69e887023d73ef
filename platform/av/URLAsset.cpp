/*
 * Loads what a URL names, once, and answers questions about the result. The state goes from Idle
 * to Loading to Done: start() fetches the body and sorts it into a media file, a media playlist or
 * a master playlist, and each branch ends in finish(), which records the outcome and runs the
 * waiting completions. A media file passes through readClip(), which measures it on a work queue
 * and wraps it in a one-segment playlist, so that a playable asset holds a media playlist whatever
 * its URL named. The query methods read the loaded members without a lock, so they belong on the
 * main loop with the completions.
 */
#include "platform/av/URLAsset.h"

#include "platform/av/SegmentReader.h"
#include "platform/av/StreamRequests.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkQueue.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace av {

namespace {

bool isKnownKey(std::string_view key) { return key == "tracks" || key == "playable"; }

enum class CodecKind { Decodable, NotDecodable, NotMedia };

// One codec of a CODECS attribute (RFC 6381 names): whether it is sound or picture this engine
// decodes. Text tracks are no media; a name this table does not know is not decodable.
CodecKind kindOfCodec(std::string_view codec)
{
    // Matching is by lower-case prefix, as the part of a name after its codec tells profile and
    // level: "avc1.64001F" becomes "avc1.64001f" and matches "avc1".
    std::string name(codec);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto startsWith = [&](std::string_view prefix) { return name.compare(0, prefix.size(), prefix) == 0; };
    for (std::string_view text : { "wvtt", "stpp", "tx3g", "c608", "c708" }) {
        if (startsWith(text))
            return CodecKind::NotMedia;
    }
    // The first matching prefix wins, so a longer prefix must stand before a shorter one that it
    // begins with: "mp4a.40.34" before "mp4a.40", else MP3 would be taken for AAC, and "mp4v.6a"
    // before "mp4v.6".
    static const struct {
        std::string_view prefix;
        AVCodecID decoder;
    } table[] = {
        { "avc1", AV_CODEC_ID_H264 }, { "avc3", AV_CODEC_ID_H264 }, { "hvc1", AV_CODEC_ID_HEVC }, { "hev1", AV_CODEC_ID_HEVC },
        { "dvh1", AV_CODEC_ID_HEVC }, { "dvhe", AV_CODEC_ID_HEVC }, { "av01", AV_CODEC_ID_AV1 }, { "vp09", AV_CODEC_ID_VP9 },
        { "vp08", AV_CODEC_ID_VP8 }, { "mp4v.20", AV_CODEC_ID_MPEG4 }, { "mp4v.6a", AV_CODEC_ID_MPEG1VIDEO }, { "mp4v.6", AV_CODEC_ID_MPEG2VIDEO },
        { "mp4a.40.34", AV_CODEC_ID_MP3 }, { "mp4a.40", AV_CODEC_ID_AAC }, { "mp4a.66", AV_CODEC_ID_AAC }, { "mp4a.67", AV_CODEC_ID_AAC },
        { "mp4a.68", AV_CODEC_ID_AAC }, { "mp4a.69", AV_CODEC_ID_MP3 }, { "mp4a.6b", AV_CODEC_ID_MP2 }, { "mp3", AV_CODEC_ID_MP3 },
        { "ac-3", AV_CODEC_ID_AC3 }, { "ec-3", AV_CODEC_ID_EAC3 }, { "opus", AV_CODEC_ID_OPUS }, { "flac", AV_CODEC_ID_FLAC },
        { "alac", AV_CODEC_ID_ALAC },
    };
    // A name in the table is not enough: the FFmpeg library in use must also have a decoder for
    // it, so the answer may differ between builds of that library.
    for (const auto& entry : table) {
        if (startsWith(entry.prefix))
            return avcodec_find_decoder(entry.decoder) ? CodecKind::Decodable : CodecKind::NotDecodable;
    }
    return CodecKind::NotDecodable;
}

// A variant can be played when it does not say what it holds, or when it holds sound or picture
// and every codec of those is one this engine decodes.
bool isDecodable(const HlsVariant& variant)
{
    if (variant.codecs.empty())
        return true;
    // Set by the first decodable codec. For "avc1.64001f, mp4a.40.2" both parts must decode;
    // "wvtt" alone leaves it false, so a variant of text only is not playable.
    bool media = false;
    std::string_view rest = variant.codecs;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        std::string_view codec = rest.substr(0, comma);
        // The last part has no comma, and npos + 1 would wrap to 0 and start the list again
        // without end, hence the separate case.
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        while (!codec.empty() && std::isspace(static_cast<unsigned char>(codec.front())))
            codec.remove_prefix(1);
        while (!codec.empty() && std::isspace(static_cast<unsigned char>(codec.back())))
            codec.remove_suffix(1);
        // Empty parts, as in "avc1.64001f,,mp4a.40.2", are skipped and do not count as unknown
        // codecs.
        if (codec.empty())
            continue;
        switch (kindOfCodec(codec)) {
        case CodecKind::NotDecodable:
            return false;
        case CodecKind::Decodable:
            media = true;
            break;
        case CodecKind::NotMedia:
            break;
        }
    }
    return media;
}

// A media playlist of one segment: the whole clip at the URL.
std::string playlistOfClip(std::string_view url, double duration)
{
    // The target duration is rounded up so that it is not below the segment's own: 12.3456 seconds
    // give "12.346" in EXTINF and 13 as the target. The caller checks the range of the duration
    // first, which keeps the text within the buffer and the conversion to long defined.
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", duration);
    return "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:" + std::to_string(static_cast<long>(std::ceil(duration))) + "\n#EXT-X-PLAYLIST-TYPE:VOD\n#EXTINF:"
        + seconds + ",\n" + std::string(url) + "\n#EXT-X-ENDLIST\n";
}

} // namespace

std::shared_ptr<URLAsset> URLAsset::assetWithURL(std::string url) { return std::make_shared<URLAsset>(std::move(url)); }

URLAsset::URLAsset(std::string url)
    : m_url(std::move(url))
{
}

void URLAsset::loadValuesAsynchronously(std::vector<std::string> keys, std::function<void()> completion)
{
    (void)keys; // every key this asset knows loads together; unknown ones answer Failed
    // After a load, failed or not, nothing is fetched again. The completion is posted, not called,
    // so it does not run inside the caller's own call.
    if (m_state == State::Done) {
        if (completion)
            fnd::RunLoop::main().post(std::move(completion));
        return;
    }
    // Queued before start(), so that finish() finds it however soon the load answers. Calls made
    // while loading only join the queue and share the one fetch.
    if (completion)
        m_waiting.push_back(std::move(completion));
    if (m_state == State::Idle)
        start();
}

// Called once, from Idle. The asset must already be owned by a shared pointer, or
// shared_from_this() throws.
void URLAsset::start()
{
    m_state = State::Loading;
    auto self = shared_from_this(); // the asset lives until its load has answered
    // Asked for as Media because the URL may name a whole clip, which the size limit of a playlist
    // would refuse; the bytes then decide which case it is.
    fetchStreamResource(m_url, StreamResource::Media, [self](fnd::Result<std::string> body, fnd::Duration) {
        if (!body.ok())
            return self->finish(body.error());
        std::string text = std::move(body).value();
        if (SegmentReader::looksLikeMediaFile(text))
            return self->readClip(std::move(text));
        auto playlist = HlsPlaylist::parse(text, self->m_url);
        if (!playlist.ok())
            return self->finish(playlist.error());
        if (!playlist.value().isMaster()) {
            self->m_mediaURL = self->m_url;
            self->m_media = std::move(playlist).value();
            return self->finish(std::nullopt);
        }
        self->m_master = std::move(playlist).value();
        if (self->m_master->variants().empty())
            return self->finish(fnd::Error::withDescription(kHlsErrorDomain, kHlsErrorMalformed, "The master playlist lists no variant"));
        // variants() filters m_master, so that member must be set by now. A list that is not empty
        // also guarantees that the find_if below, with the same test over the same variants, finds
        // an entry to dereference.
        const auto playable = self->variants();
        if (playable.empty())
            return self->finish(std::nullopt); // loaded, and nothing in it can be played
        const auto& variants = self->m_master->variants();
        self->m_mediaURL = std::find_if(variants.begin(), variants.end(), isDecodable)->uri;
        fetchStreamResource(self->m_mediaURL, StreamResource::Playlist, [self](fnd::Result<std::string> media, fnd::Duration) {
            if (!media.ok())
                return self->finish(media.error());
            auto parsed = HlsPlaylist::parse(media.value(), self->m_mediaURL);
            if (!parsed.ok())
                return self->finish(parsed.error());
            // Only one level of master playlist is followed: m_media must be a media playlist,
            // since duration() and isLive() read its segments and end mark.
            if (parsed.value().isMaster())
                return self->finish(fnd::Error::withDescription(kHlsErrorDomain, kHlsErrorMalformed, "A variant of the master playlist is a master playlist"));
            self->m_media = std::move(parsed).value();
            self->finish(std::nullopt);
        });
    });
}

void URLAsset::readClip(std::string bytes)
{
    auto self = shared_from_this();
    // One constant buffer behind a shared pointer, so that copies of the task do not copy a clip
    // of many megabytes. The work-queue half touches these bytes alone; the asset's members are
    // changed only in the half that runs on the main loop.
    auto shared = std::make_shared<const std::string>(std::move(bytes));
    fnd::WorkQueue::background().asyncThenMain(
        [shared]() -> fnd::Result<double> {
            auto read = SegmentReader::read(*shared);
            if (!read.ok())
                return read.error();
            return read.value().endTime() - read.value().startTime();
        },
        [self](fnd::Result<double> duration) {
            // A clip without sound or picture loads, and cannot be played.
            if (!duration.ok())
                return self->finish(std::nullopt);
            // Time stamps that put the clip's length past what a playlist may hold make it no clip.
            if (!(duration.value() >= 0 && duration.value() <= HlsPlaylist::kMaximumSegmentDuration))
                return self->finish(fnd::Error::withDescription(kHlsErrorDomain, kHlsErrorTooLarge, "The clip's time stamps span more than a day"));
            // The made-up playlist goes through the same parser as a fetched one, so the clip gets
            // its segment, its end mark and its duration in the usual form.
            auto playlist = HlsPlaylist::parse(playlistOfClip(self->m_url, duration.value()), self->m_url);
            if (!playlist.ok())
                return self->finish(playlist.error());
            self->m_mediaURL = self->m_url;
            self->m_media = std::move(playlist).value();
            self->finish(std::nullopt);
        });
}

// The single end of every load. An error drops the media playlist, so a failed asset is not
// playable, while a master playlist already read stays. No error and no media playlist means
// loaded but not playable.
void URLAsset::finish(std::optional<fnd::Error> error)
{
    m_error = std::move(error);
    if (m_error)
        m_media.reset();
    // Done is set before the completions run, so that they see the final status. The list is
    // emptied by the exchange first: a completion that calls loadValuesAsynchronously() again gets
    // a posted answer and does not alter the list being walked.
    m_state = State::Done;
    for (auto& completion : std::exchange(m_waiting, {}))
        completion();
}

KeyValueStatus URLAsset::statusOfValueForKey(std::string_view key, fnd::Error* error) const
{
    // Checked before the state, so an unknown key is Failed even when no load has begun. `error`
    // is written only along with Failed and is otherwise left as it was.
    if (!isKnownKey(key)) {
        if (error)
            *error = fnd::Error::withDescription("AVFoundationErrorDomain", -11800, "The operation could not be completed");
        return KeyValueStatus::Failed;
    }
    switch (m_state) {
    case State::Idle:
        return KeyValueStatus::Unknown;
    case State::Loading:
        return KeyValueStatus::Loading;
    case State::Done:
        break;
    }
    if (m_error) {
        if (error)
            *error = *m_error;
        return KeyValueStatus::Failed;
    }
    return KeyValueStatus::Loaded;
}

Time URLAsset::duration() const
{
    if (!m_media)
        return Time::invalid();
    if (!m_media->hasEndList())
        return Time::indefiniteTime();
    // Rounded to whole milliseconds: 12.346 seconds become the value 12346 at a timescale of 1000.
    return Time::withSeconds(m_media->duration(), 1000);
}

std::vector<HlsVariant> URLAsset::variants() const
{
    // The master playlist goes first, because after a full load m_media is set too and would hide
    // the other variants. Without either, before loading or after a failed fetch, the list is
    // empty.
    if (m_master) {
        std::vector<HlsVariant> variants;
        std::copy_if(m_master->variants().begin(), m_master->variants().end(), std::back_inserter(variants), isDecodable);
        return variants;
    }
    if (m_media) {
        HlsVariant only;
        only.uri = m_mediaURL;
        return { only };
    }
    return {};
}

} // namespace av
