// A stream at a URL, as the player's users load it before making an item of it: the keys "tracks"
// and "playable" load asynchronously by fetching the playlist at the URL and, when that is a master
// playlist, the media playlist of its first variant, through the HTTP client.
//
// A URL whose bytes are one media file (an MPEG transport stream or an MP4: a preview clip, or a
// clip on disk, "file:///...") is a stream of that one segment: the keys load once the clip is read,
// and it is played whole.
//
// Variants whose CODECS name a codec this engine does not decode are left out (a variant without
// CODECS is taken as playable); the media playlist read is the first playable variant's.
//
// A key fails with the HTTP client's error when a playlist could not be fetched, or with the
// reader's error when it is no playlist. The asset is playable when its media playlist was read:
// a master playlist without a playable variant, or a clip without sound or picture, loads its keys
// and is not playable.
// Its duration: an on-demand stream's (one that ends, ENDLIST) is the sum of its segments'
// durations at a timescale of 1000; a live stream's is indefinite; before loading, invalid.
#pragma once

#include "platform/av/HlsPlaylist.h"
#include "platform/av/Time.h"
#include "platform/foundation/Error.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace av {

enum class KeyValueStatus { Unknown = 0, Loading = 1, Loaded = 2, Failed = 3, Cancelled = 4 };

// Made with assetWithURL(): loading holds the asset by a shared pointer until it has answered.
class URLAsset : public std::enable_shared_from_this<URLAsset> {
public:
    static std::shared_ptr<URLAsset> assetWithURL(std::string url);
    explicit URLAsset(std::string url);

    const std::string& url() const { return m_url; }

    // Loads the keys ("tracks", "playable"; others are unknown and fail); the completion runs once
    // on the main loop when every key is loaded or failed (at once, still on the main loop, when
    // they are already).
    void loadValuesAsynchronously(std::vector<std::string> keys, std::function<void()> completion);
    // The status of a key; a failed key's error goes to `error` when given.
    KeyValueStatus statusOfValueForKey(std::string_view key, fnd::Error* error = nullptr) const;

    bool isPlayable() const { return m_media.has_value(); }
    Time duration() const;
    bool isLive() const { return m_media && !m_media->hasEndList(); }

    // The variants to choose from, in the master playlist's order: its playable ones, or the media
    // playlist itself as one variant of bandwidth 0 when the URL names a media playlist.
    std::vector<HlsVariant> variants() const;
    // The master playlist read while loading (its audio renditions); nothing when the URL names a
    // media playlist or a clip.
    const std::optional<HlsPlaylist>& masterPlaylist() const { return m_master; }
    // The media playlist read while loading, and the URL it came from.
    const std::optional<HlsPlaylist>& mediaPlaylist() const { return m_media; }
    const std::string& mediaPlaylistURL() const { return m_mediaURL; }

private:
    void start();
    void readClip(std::string bytes);
    void finish(std::optional<fnd::Error> error);

    std::string m_url;
    enum class State { Idle, Loading, Done } m_state = State::Idle;
    std::optional<fnd::Error> m_error;
    std::optional<HlsPlaylist> m_master;
    std::optional<HlsPlaylist> m_media;
    std::string m_mediaURL;
    std::vector<std::function<void()>> m_waiting;
};

} // namespace av
