#include "platform/av/Player.h"

#include "platform/av/ID3Tag.h"
#include "platform/av/StreamRequests.h"
#include "platform/foundation/Log.h"
#include "platform/net/URLError.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/TraceEvents.h"
#include "platform/foundation/WorkQueue.h"

#include <algorithm>
#include <cmath>

namespace av {

namespace {

constexpr double kEpsilon = 1e-6;
// Read segments this far behind the playhead are let go.
constexpr double kKeptBehindSeconds = 12;
// A live item starts this many segments from the end of its playlist.
constexpr size_t kLiveStartFromEnd = 3;
// The initialisation sections of fragmented MP4 segments kept (one a variant, usually).
constexpr size_t kKeptInitSections = 8;
// The segment keys kept (one, or a few while a stream rotates them).
constexpr size_t kKeptKeys = 16;
// The longest wait scheduled for the next instant (seconds).
constexpr double kLongestWait = 24 * 3600;

std::vector<Player*>& livePlayers()
{
    static auto* players = new std::vector<Player*>; // main thread only
    return *players;
}

std::optional<double>& lastEstimate()
{
    static std::optional<double> estimate; // main thread only
    return estimate;
}

fnd::WorkQueue& demuxQueue()
{
    static auto* queue = new fnd::WorkQueue("av.demux"); // lives for the process
    return *queue;
}

fnd::Error playbackError(long code, std::optional<fnd::Error> underlying = {})
{
    fnd::Error error(AVFoundationErrorDomain, code);
    if (code == AVErrorMediaServicesWereReset) {
        error.userInfo[std::string(fnd::kLocalizedDescriptionKey)] = "Cannot Complete Action";
        error.userInfo[std::string(fnd::kLocalizedFailureReasonKey)] = "The media services were reset.";
    } else {
        error.userInfo[std::string(fnd::kLocalizedDescriptionKey)] = "The operation could not be completed";
        error.userInfo[std::string(fnd::kLocalizedFailureReasonKey)] = "An unknown error occurred";
    }
    if (underlying)
        error.userInfo[std::string(fnd::kUnderlyingErrorKey)] = { { "domain", underlying->domain }, { "code", underlying->code },
            { "userInfo", underlying->userInfo } };
    return error;
}

// The key of an initialisation section among those kept: its URI and range.
std::string initSectionId(const HlsSegment& entry)
{
    return entry.initURI + (entry.initRange ? "#" + std::to_string(entry.initRange->offset) + "+" + std::to_string(entry.initRange->length) : "");
}

// A key that could not be had: no reply at all (the key server timed out or cannot be reached)
// makes it unavailable; a reply that refuses it (an HTTP error, a reply too long) refused.
fnd::Error keyFetchError(const fnd::Error& cause)
{
    const bool noReply = cause.domain == fnd::kURLErrorDomain
        && (cause.code == net::kURLErrorTimedOut || cause.code == net::kURLErrorCannotConnectToHost || cause.code == net::kURLErrorNetworkConnectionLost
            || cause.code == net::kURLErrorCannotFindHost || cause.code == net::kURLErrorNotConnectedToInternet);
    fnd::Error error = fnd::Error::withDescription(kHlsErrorDomain, noReply ? kHlsErrorKeyUnavailable : kHlsErrorKeyRefused,
        noReply ? "the segment key could not be fetched" : "the segment key was refused");
    error.userInfo[std::string(fnd::kUnderlyingErrorKey)] = { { "domain", cause.domain }, { "code", cause.code }, { "userInfo", cause.userInfo } };
    return error;
}

// What the demux worker hands back: the segment, and its sound when there is an output for it.
struct ReadSegment {
    std::shared_ptr<const SegmentReader> contents;
    std::shared_ptr<const DecodedAudio> sound;
};

// The frames of the segment's ID3 tags, on the item's timeline.
std::vector<MetadataItem> metadataOf(const SegmentReader& contents, double start, double duration)
{
    std::vector<MetadataItem> items;
    for (const auto& timed : contents.metadata()) {
        auto tag = ID3Tag::parse(timed.data);
        if (!tag.ok())
            continue; // a damaged tag is skipped; the stream plays on
        double at = start + (timed.time - contents.timelineStart());
        at = std::clamp(at, start, start + std::max(0.0, duration - 0.001));
        for (const auto& frame : tag.value().frames()) {
            if (frame.id != "TXXX" && frame.id != "PRIV")
                continue;
            MetadataItem item;
            item.key = frame.id;
            item.value = frame.value;
            item.valueIsText = frame.valueIsText;
            item.extraAttributes = { { "info", frame.info } };
            item.time = Time::withSeconds(at, Time::kPreferredTimescale);
            items.push_back(std::move(item));
        }
    }
    std::stable_sort(items.begin(), items.end(), [](const MetadataItem& a, const MetadataItem& b) { return a.time.value < b.time.value; });
    return items;
}

} // namespace

std::shared_ptr<Player> Player::playerWithPlayerItem(std::shared_ptr<PlayerItem> item)
{
    auto player = std::make_shared<Player>();
    player->replaceCurrentItemWithPlayerItem(std::move(item));
    return player;
}

Player::Player()
{
    m_anchorClock = fnd::RunLoop::main().now();
    livePlayers().push_back(this);
    AudioMixer::shared().addSource(this);
}

Player::~Player()
{
    auto& players = livePlayers();
    players.erase(std::remove(players.begin(), players.end(), this), players.end());
    AudioMixer::shared().removeSource(this);
    for (auto& periodic : m_periodic) {
        if (periodic.timer)
            periodic.timer->invalidate();
    }
    if (m_seek && m_seek->completion)
        fnd::RunLoop::main().post([completion = std::move(m_seek->completion)] { completion(false); });
    detachItem();
}

void Player::detachItem()
{
    ++m_serial;
    cancelRequests();
    if (m_instant)
        m_instant->cancel();
    m_instant.reset();
    m_instantAt.reset();
    if (m_reload)
        m_reload->cancel();
    m_reload.reset();
    m_reading = false;
    m_fetchingPlaylist = false;
    m_fetchingRendition = false;
    m_loadingAsset = false;
    if (m_item) {
        m_item->m_player = nullptr;
        ++m_item->m_generation;
        // What was read stays with the item's timeline only while it plays here.
        for (auto& [sequence, segment] : m_item->m_timeline)
            segment.requested = segment.contents != nullptr;
        if (m_item->m_rendition) {
            for (auto& [sequence, segment] : m_item->m_rendition->timeline)
                segment.requested = segment.contents != nullptr;
        }
    }
}

void Player::cancelRequests()
{
    // Each cancelled request still calls its completion, which finds the serial moved on.
    auto requests = std::move(m_requests);
    m_requests.clear();
    for (const auto& [id, task] : requests)
        task.cancel();
}

// MARK: - Items and rate

void Player::replaceCurrentItemWithPlayerItem(std::shared_ptr<PlayerItem> item)
{
    if (item == m_item)
        return;
    endSeek(false);
    setAdvancing(false);
    detachItem();
    if (item && item->m_player && item->m_player != this)
        item->m_player->replaceCurrentItemWithPlayerItem(nullptr);
    m_item = std::move(item);
    ++m_playheadJumps;
    m_anchor = 0;
    m_anchorClock = fnd::RunLoop::main().now();
    m_stalled = false;
    m_positioned = false;
    m_lastBoundaryCheck = 0;
    m_metadataTime = -1;
    m_metadataDelivered = false;
    m_windowMovedAt = fnd::RunLoop::main().now();
    m_waitingAtLiveEdgeSince.reset();
    if (m_item) {
        m_item->m_player = this;
        trace("load");
    }
    queue([this] {
        m_observers.didChange("currentItem");
        m_observers.didChange("currentItem.timedMetadata");
    });
    update();
}

void Player::setRate(float rate)
{
    if (!std::isfinite(rate) || rate == m_rate)
        return;
    reanchor();
    bool wasPlaying = m_rate != 0;
    m_rate = rate;
    if (rate == 0) {
        setAdvancing(false);
        m_stalled = false;
    } else if (m_advancing) {
        m_anchorClock = fnd::RunLoop::main().now(); // the new rate counts from now
    }
    if (wasPlaying != (rate != 0))
        trace(rate != 0 ? "play" : "pause");
    queue([this] { m_observers.didChange("rate"); });
    callPeriodicObservers();
    update();
}

double Player::currentSeconds() const
{
    if (!m_advancing)
        return m_anchor;
    double elapsed = fnd::toSeconds(fnd::RunLoop::main().now() - m_anchorClock) * m_rate;
    double t = m_anchor + std::max(0.0, elapsed);
    if (auto limit = limitOfPlay(m_anchor))
        t = std::min(t, *limit);
    return t;
}

Time Player::currentTime() const
{
    if (!m_item)
        return Time::zero();
    return Time::withSeconds(currentSeconds(), Time::kPreferredTimescale);
}

// How far the playhead may go from `from` without new data: the end of what was read after it.
std::optional<double> Player::limitOfPlay(double from) const
{
    if (!m_item)
        return from;
    return m_item->playableEnd(from);
}

void Player::reanchor()
{
    m_anchor = currentSeconds();
    m_anchorClock = fnd::RunLoop::main().now();
}

void Player::setAdvancing(bool advancing)
{
    if (advancing == m_advancing)
        return;
    reanchor();
    m_advancing = advancing;
    for (auto& periodic : m_periodic) {
        if (periodic.timer)
            periodic.timer->invalidate();
        periodic.timer.reset();
        if (!advancing)
            continue;
        std::weak_ptr<Player> weak = weak_from_this();
        uint64_t id = periodic.id;
        periodic.timer = fnd::Timer::scheduledTimerWithTimeInterval(periodic.interval, true, [weak, id](fnd::Timer&) {
            auto player = weak.lock();
            if (!player)
                return;
            for (const auto& observer : player->m_periodic) {
                if (observer.id == id) {
                    auto block = observer.block; // the block may remove its own observer
                    block(player->currentTime());
                    return;
                }
            }
        });
    }
}

void Player::callPeriodicObservers()
{
    for (const auto& periodic : m_periodic) {
        uint64_t id = periodic.id;
        queue([this, id] {
            for (const auto& observer : m_periodic) {
                if (observer.id == id) {
                    auto block = observer.block;
                    block(currentTime());
                    return;
                }
            }
        });
    }
}

// MARK: - Seeking

void Player::seekToTime(Time time, Time, Time, std::function<void(bool)> completion)
{
    if (!m_item || !time.isNumeric() || m_item->m_status == PlayerItemStatus::Failed) {
        if (completion)
            fnd::RunLoop::main().post([completion = std::move(completion)] { completion(false); });
        return;
    }
    endSeek(false);
    double target = std::max(0.0, time.seconds());
    if (!m_item->m_timeline.empty()) {
        double first = m_item->m_timeline.begin()->second.start;
        target = std::clamp(target, first, std::max(first, m_item->timelineEnd()));
    }
    setAdvancing(false);
    m_anchor = target;
    m_anchorClock = fnd::RunLoop::main().now();
    m_positioned = true;
    ++m_playheadJumps;
    m_lastBoundaryCheck = target;
    m_metadataDelivered = false;
    m_item->m_ended = false;
    m_seek = PendingSeek { target, std::move(completion) };
    trace("seek");
    update();
}

void Player::endSeek(bool finished)
{
    if (!m_seek)
        return;
    auto completion = std::move(m_seek->completion);
    m_seek.reset();
    if (completion)
        fnd::RunLoop::main().post([completion = std::move(completion), finished] { completion(finished); });
    if (finished)
        callPeriodicObservers();
}

// MARK: - Time observers

TimeObserverToken Player::addPeriodicTimeObserverForInterval(Time interval, std::function<void(Time)> block)
{
    auto token = std::make_shared<TimeObserverHandle>(TimeObserverHandle { m_nextObserverId++ });
    double seconds = interval.isNumeric() ? interval.seconds() : 0;
    if (!block || !(seconds > 0))
        return token; // nothing to call, or no interval: an inert token
    Periodic periodic;
    periodic.id = token->id;
    periodic.interval = fnd::fromSeconds(seconds);
    periodic.block = std::move(block);
    m_periodic.push_back(std::move(periodic));
    if (m_advancing) {
        // Started like the others: from now, at its interval.
        setAdvancing(false);
        setAdvancing(true);
    }
    return token;
}

TimeObserverToken Player::addBoundaryTimeObserverForTimes(const std::vector<Time>& times, std::function<void()> block)
{
    auto token = std::make_shared<TimeObserverHandle>(TimeObserverHandle { m_nextObserverId++ });
    Boundary boundary;
    boundary.id = token->id;
    for (const auto& time : times) {
        if (time.isNumeric())
            boundary.times.push_back(time.seconds());
    }
    boundary.block = std::move(block);
    if (boundary.block && !boundary.times.empty())
        m_boundaries.push_back(std::move(boundary));
    update();
    return token;
}

void Player::removeTimeObserver(const TimeObserverToken& token)
{
    if (!token)
        return;
    for (auto it = m_periodic.begin(); it != m_periodic.end(); ++it) {
        if (it->id == token->id) {
            if (it->timer)
                it->timer->invalidate();
            m_periodic.erase(it);
            return;
        }
    }
    std::erase_if(m_boundaries, [&](const Boundary& boundary) { return boundary.id == token->id; });
}

// MARK: - The state machine

void Player::update()
{
    if (m_updating) {
        m_updateAgain = true;
        return;
    }
    m_updating = true;
    auto self = weak_from_this().lock(); // observers may drop the last other reference
    do {
        m_updateAgain = false;
        step();
        while (!m_outbox.empty()) {
            auto deliveries = std::exchange(m_outbox, {});
            for (auto& delivery : deliveries)
                delivery();
        }
    } while (m_updateAgain);
    scheduleInstant();
    m_updating = false;
    noteSound();
}

void Player::itemDidChange(const std::shared_ptr<PlayerItem>& item, std::string_view keyPath)
{
    queue([item, path = std::string(keyPath)] { item->m_observers.didChange(path); });
}

void Player::step()
{
    auto item = m_item;
    if (!item || item->m_status == PlayerItemStatus::Failed) {
        setAdvancing(false);
        return;
    }

    // The asset, then the variant and its media playlist.
    auto& asset = *item->m_asset;
    fnd::Error assetError;
    switch (asset.statusOfValueForKey("playable", &assetError)) {
    case KeyValueStatus::Unknown:
    case KeyValueStatus::Loading:
        if (!m_loadingAsset) {
            m_loadingAsset = true;
            std::weak_ptr<Player> weak = weak_from_this();
            uint64_t serial = m_serial;
            asset.loadValuesAsynchronously({ "tracks", "playable" }, [weak, serial] {
                auto player = weak.lock();
                if (player && player->m_serial == serial) {
                    player->m_loadingAsset = false;
                    player->update();
                }
            });
        }
        return;
    case KeyValueStatus::Failed:
    case KeyValueStatus::Cancelled:
        fail(assetError);
        return;
    case KeyValueStatus::Loaded:
        break;
    }
    if (!asset.isPlayable()) {
        fail(playbackError(AVErrorUnknown));
        return;
    }
    const double ahead = item->m_timeline.empty() ? 0 : item->playableEnd(currentSeconds()) - currentSeconds();
    auto wanted = item->m_adaptation.choose(asset.variants(), item->m_variant, ahead, item->m_preferredPeakBitRate, lastEstimate());
    if (!wanted) {
        fail(playbackError(AVErrorUnknown));
        return;
    }
    if (!m_fetchingPlaylist && (!item->m_variant || item->m_variant->uri != wanted->uri)) {
        if (asset.mediaPlaylist() && wanted->uri == asset.mediaPlaylistURL() && !item->m_variant)
            didLoadPlaylist(*wanted, *asset.mediaPlaylist());
        else
            loadPlaylist(*wanted);
    }
    // The variant's audio rendition, when its group has one of its own.
    if (item->m_variant) {
        const auto& master = asset.masterPlaylist();
        if (master && master->lacksAudioGroupOf(*item->m_variant)) {
            fail(playbackError(AVErrorUnknown, fnd::Error::withDescription(kHlsErrorDomain, kHlsErrorRendition,
                "the variant's audio group \"" + item->m_variant->audioGroup.substr(0, 100) + "\" is not in the master playlist")));
            return;
        }
        const auto rendition = master ? master->audioRenditionFor(*item->m_variant) : std::nullopt;
        if (!rendition)
            item->m_rendition.reset();
        else if ((!item->m_rendition || item->m_rendition->uri != rendition->uri) && !m_fetchingRendition)
            loadRendition(rendition->uri);
        item->m_awaitingRendition = rendition && !item->m_rendition;
    }
    if (item->m_timeline.empty())
        return;

    // The first place of the playhead.
    if (!m_positioned) {
        m_positioned = true;
        double start = firstPosition(*item);
        m_anchor = start;
        m_anchorClock = fnd::RunLoop::main().now();
        m_lastBoundaryCheck = start;
    }

    // The playhead counts from here on: what it was measured against may be let go below.
    if (m_advancing)
        reanchor();
    double t = currentSeconds();
    // A live window that moved past the playhead: on to its first segment.
    double first = item->m_timeline.begin()->second.start;
    if (t < first - kEpsilon && !m_seek) {
        m_anchor = first;
        m_anchorClock = fnd::RunLoop::main().now();
        m_lastBoundaryCheck = first;
        t = first;
    }

    // A hole in a live timeline at the playhead (segments that came and went between two reloads):
    // on to the first segment after it.
    if (item->m_live && !m_seek && !item->segmentAt(t)) {
        for (const auto& [sequence, segment] : item->m_timeline) {
            if (segment.start > t + kEpsilon) {
                m_anchor = segment.start;
                m_anchorClock = fnd::RunLoop::main().now();
                m_lastBoundaryCheck = segment.start;
                t = segment.start;
                break;
            }
        }
    }

    bool atEnd = !item->m_live && t >= item->timelineEnd() - kEpsilon;
    bool hasData = item->playableEnd(t) > t + kEpsilon;

    // Ready once the segment at the playhead is read.
    if (item->m_status == PlayerItemStatus::Unknown && (hasData || atEnd)) {
        item->m_status = PlayerItemStatus::ReadyToPlay;
        itemDidChange(item, "status");
        trace("ready");
    }

    // The access log names the variant played: a new event once the playhead is in a segment read
    // from another one (the segments read ahead of it may be of a variant switched to since).
    if (const auto* playing = item->segmentAt(t); playing && item->playsAnotherVariant(*playing)) {
        item->m_accessLog.push_back({ static_cast<double>(playing->variant->bandwidth), playing->variant->uri, item->m_adaptation.estimate().value_or(0) });
        queue([item] { fnd::NotificationCenter::defaultCenter().postNotificationName(AVPlayerItemNewAccessLogEntryNotification, item.get()); });
    }

    // A seek ends once its target is read.
    if (m_seek && (hasData || atEnd))
        endSeek(true);

    // Playing, stalling, resuming and ending.
    if (m_advancing) {
        if (atEnd) {
            setAdvancing(false);
            m_anchor = item->timelineEnd();
            t = m_anchor;
        } else if (!hasData) {
            setAdvancing(false);
            m_stalled = true;
            trace("stall");
        }
    } else if (m_rate != 0 && !m_seek && item->m_status == PlayerItemStatus::ReadyToPlay && !atEnd && hasData) {
        if (m_stalled)
            trace("resume");
        m_stalled = false;
        setAdvancing(true);
    } else if (m_rate != 0 && !m_seek && !atEnd && !hasData) {
        m_stalled = true;
    }

    // Waiting at the end of a live window that does not move: given up after a while.
    if (item->m_live && m_stalled && !hasData && t >= item->timelineEnd() - kEpsilon) {
        const auto now = fnd::RunLoop::main().now();
        if (!m_waitingAtLiveEdgeSince)
            m_waitingAtLiveEdgeSince = now;
        const auto since = std::max(*m_waitingAtLiveEdgeSince, m_windowMovedAt);
        if (now - since >= fnd::fromSeconds(kLiveStallTargetDurations * item->m_targetDuration)) {
            fail(playbackError(AVErrorUnknown,
                fnd::Error::withDescription(kHlsErrorDomain, kHlsErrorLiveWindowStopped, "the live playlist stopped moving")));
            return;
        }
    } else {
        m_waitingAtLiveEdgeSince.reset();
    }

    // Boundaries crossed while playing.
    if (t > m_lastBoundaryCheck + kEpsilon) {
        for (const auto& boundary : m_boundaries) {
            for (double time : boundary.times) {
                if (time > m_lastBoundaryCheck + kEpsilon && time <= t + kEpsilon) {
                    uint64_t id = boundary.id;
                    queue([this, id] {
                        for (const auto& b : m_boundaries) {
                            if (b.id == id) {
                                auto block = b.block;
                                block();
                                return;
                            }
                        }
                    });
                    break; // once per crossing, however many of its times were passed
                }
            }
        }
    }
    m_lastBoundaryCheck = std::max(m_lastBoundaryCheck, t);

    deliverMetadata(t);

    // The end of an on-demand item: once.
    if (atEnd && !item->m_ended && item->m_status == PlayerItemStatus::ReadyToPlay && m_rate != 0) {
        item->m_ended = true;
        trace("end");
        m_rate = 0;
        m_stalled = false;
        queue([this] { m_observers.didChange("rate"); });
        callPeriodicObservers();
        queue([item] { fnd::NotificationCenter::defaultCenter().postNotificationName(AVPlayerItemDidPlayToEndTimeNotification, item.get()); });
    }

    // The buffer flags follow the segment under the playhead.
    if (item->m_status == PlayerItemStatus::ReadyToPlay) {
        bool empty = !hasData && !atEnd;
        if (empty != item->m_bufferEmpty) {
            item->m_bufferEmpty = empty;
            itemDidChange(item, "playbackBufferEmpty");
        }
        if (empty == item->m_likelyToKeepUp) {
            item->m_likelyToKeepUp = !empty;
            itemDidChange(item, "playbackLikelyToKeepUp");
        }
    }

    // Let go what lies well behind the playhead.
    for (auto* timeline : { &item->m_timeline, item->m_rendition ? &item->m_rendition->timeline : nullptr }) {
        if (!timeline)
            continue;
        for (auto& [sequence, segment] : *timeline) {
            if (segment.start + segment.duration >= t - kKeptBehindSeconds)
                break;
            if (segment.contents) {
                segment.contents.reset();
                segment.sound.reset();
                segment.requested = false;
            }
        }
    }
    if (item->m_rendition && item->m_rendition->live) {
        auto& timeline = item->m_rendition->timeline;
        while (timeline.size() > 1 && timeline.begin()->second.start + timeline.begin()->second.duration < t - kKeptBehindSeconds)
            timeline.erase(timeline.begin());
    }
    if (item->m_live) {
        // A live timeline keeps only what can still be played.
        while (item->m_timeline.size() > 1) {
            auto& oldest = item->m_timeline.begin()->second;
            if (oldest.start + oldest.duration >= t - kKeptBehindSeconds || oldest.playlistEntry.sequence >= item->m_playlist->mediaSequence())
                break;
            item->m_timeline.erase(item->m_timeline.begin());
        }
    }

    // The next read: the first segment not read that starts within the read-ahead of the playhead
    // (once the playlist of a variant switched to is in: its segments are the ones to read).
    const bool switching = m_fetchingPlaylist && item->m_variant && wanted && item->m_variant->uri != wanted->uri;
    if (!m_reading && !switching) {
        // The earliest segment not read of the variant's and of the audio rendition's.
        auto firstUnread = [&](PlayerItem::Timeline& timeline) -> std::optional<std::pair<int64_t, double>> {
            for (auto& [sequence, segment] : timeline) {
                if (segment.start + segment.duration <= t + kEpsilon)
                    continue;
                if (segment.start > t + kReadAheadSeconds + kEpsilon)
                    break;
                if (!segment.contents && !segment.requested)
                    return std::pair(sequence, segment.start);
            }
            return std::nullopt;
        };
        const auto picture = firstUnread(item->m_timeline);
        const auto sound = item->m_rendition ? firstUnread(item->m_rendition->timeline) : std::nullopt;
        if (sound && (!picture || sound->second < picture->second - kEpsilon))
            readSegment(sound->first, true);
        else if (picture)
            readSegment(picture->first, false);
    }

    if (item->m_live)
        scheduleReload();
}

double Player::firstPosition(const PlayerItem& item) const
{
    const double first = item.m_timeline.begin()->second.start;
    if (item.m_startSeconds)
        return std::clamp(*item.m_startSeconds, first, std::max(first, item.timelineEnd()));
    // The stream's own start, on the timeline of the media playlist it was read from.
    const auto& master = item.m_asset->masterPlaylist();
    const auto& tag = item.m_playlist && item.m_playlist->start() ? item.m_playlist->start() : master ? master->start() : std::nullopt;
    if (tag && item.m_playlist) {
        const auto playlistStart = item.m_timeline.find(item.m_playlist->segments().front().sequence);
        const auto position = item.m_playlist->startPosition(*tag);
        if (playlistStart != item.m_timeline.end() && position)
            return playlistStart->second.start + *position;
    }
    if (!item.m_live)
        return first;
    auto it = item.m_timeline.begin();
    const size_t count = item.m_timeline.size();
    std::advance(it, count > kLiveStartFromEnd ? count - kLiveStartFromEnd : 0);
    return it->second.start;
}

void Player::deliverMetadata(double t)
{
    const auto* segment = m_item->segmentAt(t);
    if (!segment || !segment->contents || segment->metadata.empty())
        return;
    // The last tag at or before the playhead.
    std::optional<int64_t> latest;
    for (const auto& metadata : segment->metadata) {
        if (metadata.time.seconds() <= t + kEpsilon)
            latest = metadata.time.value;
    }
    if (!latest)
        return;
    double at = Time::make(*latest, Time::kPreferredTimescale).seconds();
    if (m_metadataDelivered && std::abs(at - m_metadataTime) < kEpsilon)
        return;
    std::vector<MetadataItem> items;
    for (const auto& metadata : segment->metadata) {
        if (metadata.time.value == *latest)
            items.push_back(metadata);
    }
    m_metadataTime = at;
    m_metadataDelivered = true;
    m_item->m_timedMetadata = std::move(items);
    trace("metadata");
    auto item = m_item;
    itemDidChange(item, "timedMetadata");
    queue([this, item] {
        if (m_item == item)
            m_observers.didChange("currentItem.timedMetadata");
    });
}

void Player::scheduleInstant()
{
    std::optional<double> next;
    auto consider = [&](double x) {
        if (x > m_anchor + kEpsilon && x > currentSeconds() + kEpsilon && (!next || x < *next))
            next = x;
    };
    if (m_item && m_advancing && m_rate > 0) {
        double t = currentSeconds();
        double end = m_item->playableEnd(t);
        consider(end);
        for (const auto& boundary : m_boundaries) {
            for (double time : boundary.times)
                consider(time);
        }
        // The next read, the next tag.
        for (const auto& [sequence, segment] : m_item->m_timeline) {
            if (segment.start > end + kReadAheadSeconds)
                break;
            if (!m_reading && !segment.contents && !segment.requested && segment.start + segment.duration > t)
                consider(segment.start - kReadAheadSeconds);
            if (segment.start <= end) {
                for (const auto& metadata : segment.metadata)
                    consider(metadata.time.seconds());
                if (m_item->playsAnotherVariant(segment))
                    consider(segment.start); // the access log's next event
            }
        }
    }
    if (!next) {
        if (m_instant)
            m_instant->cancel();
        m_instant.reset();
        m_instantAt.reset();
        return;
    }
    // Kept within a day before it becomes clock ticks (the next wake-up then simply comes first),
    // and strictly after now, so that an instant that changes nothing is not called again at once.
    const double span = std::clamp((*next - m_anchor) / m_rate, 0.0, kLongestWait);
    const auto now = fnd::RunLoop::main().now();
    auto when = std::max(m_anchorClock + fnd::Duration(static_cast<int64_t>(std::ceil(span * 1e9))), now + fnd::Duration(1));
    if (m_instantAt && *m_instantAt == when && m_instant && !m_instant->isCancelled())
        return;
    if (m_instant)
        m_instant->cancel();
    std::weak_ptr<Player> weak = weak_from_this();
    m_instantAt = when;
    m_instant = fnd::RunLoop::main().postAt(when, [weak] {
        if (auto player = weak.lock()) {
            player->m_instantAt.reset();
            player->update();
        }
    });
}

// MARK: - Reading

void Player::loadPlaylist(const HlsVariant& variant)
{
    m_fetchingPlaylist = true;
    std::weak_ptr<Player> weak = weak_from_this();
    uint64_t serial = m_serial;
    const uint64_t request = ++m_lastRequest;
    m_requests[request] = fetchStreamResource(variant.uri, StreamResource::Playlist, [weak, serial, variant, request](fnd::Result<std::string> body, fnd::Duration) {
        auto player = weak.lock();
        if (player)
            player->m_requests.erase(request);
        if (!player || player->m_serial != serial)
            return;
        player->m_fetchingPlaylist = false;
        if (!body.ok())
            return player->fail(playbackError(AVErrorUnknown, body.error()));
        auto playlist = HlsPlaylist::parse(body.value(), variant.uri);
        if (!playlist.ok() || playlist.value().isMaster())
            return player->fail(playbackError(AVErrorUnknown, playlist.ok() ? std::nullopt : std::optional(playlist.error())));
        player->didLoadPlaylist(variant, std::move(playlist).value());
        player->update();
    });
}

void Player::didLoadPlaylist(const HlsVariant& variant, HlsPlaylist playlist)
{
    auto item = m_item;
    bool newVariant = !item->m_variant || item->m_variant->uri != variant.uri;
    item->m_live = !playlist.hasEndList();
    if (item->merge(playlist) > 0)
        m_windowMovedAt = fnd::RunLoop::main().now();
    item->m_playlist = std::move(playlist);
    if (newVariant) {
        const bool switched = item->m_variant.has_value();
        item->m_variant = variant;
        item->m_adaptation.noteSwitch();
        if (switched)
            trace("variant");
    }
}

PlayerItem::Timeline* Player::timelineOf(bool audio) const
{
    if (!audio)
        return &m_item->m_timeline;
    return m_item->m_rendition ? &m_item->m_rendition->timeline : nullptr;
}

void Player::readSegment(int64_t sequence, bool audio)
{
    auto& segment = timelineOf(audio)->at(sequence);
    segment.requested = true;
    if (!audio)
        segment.variant = m_item->m_variant;
    m_reading = true;
    continueRead(sequence, audio);
}

void Player::continueRead(int64_t sequence, bool audio)
{
    auto* timeline = timelineOf(audio);
    auto found = timeline ? timeline->find(sequence) : PlayerItem::Timeline::iterator();
    if (!timeline || found == timeline->end()) {
        // A live window moved on while its parts arrived.
        m_reading = false;
        return update();
    }
    const HlsSegment& entry = found->second.playlistEntry;
    for (const auto* key : { entry.initURI.empty() ? nullptr : &entry.initKey, &entry.key }) {
        if (key && *key && !m_item->m_keys.count((*key)->uri))
            return fetchKey(**key, sequence, audio);
    }
    if (entry.initURI.empty())
        return fetchSegment(sequence, audio, nullptr);
    if (auto known = m_item->m_initSections.find(initSectionId(entry)); known != m_item->m_initSections.end())
        return fetchSegment(sequence, audio, known->second);
    fetchInitSection(sequence, audio);
}

void Player::fetchKey(const HlsKey& key, int64_t sequence, bool audio)
{
    std::weak_ptr<Player> weak = weak_from_this();
    uint64_t serial = m_serial;
    const uint64_t request = ++m_lastRequest;
    m_requests[request] = fetchStreamResource(key.uri, StreamResource::Key, [weak, serial, sequence, audio, uri = key.uri, request](fnd::Result<std::string> body, fnd::Duration) {
        auto player = weak.lock();
        if (player)
            player->m_requests.erase(request);
        if (!player || player->m_serial != serial)
            return;
        auto key = body.ok() ? aesKeyOfReply(body.value()) : fnd::Result<AESKey>(keyFetchError(body.error()));
        if (!key.ok()) {
            fnd::logMessage("Player: no key at " + redactedStreamURL(uri) + ": " + key.error().localizedDescription());
            return player->fail(playbackError(AVErrorUnknown, key.error()));
        }
        auto& keys = player->m_item->m_keys;
        if (keys.size() >= kKeptKeys)
            keys.clear(); // a stream that rotates its key often needs only the newest ones
        keys[uri] = key.value();
        player->continueRead(sequence, audio);
    });
}

void Player::fetchInitSection(int64_t sequence, bool audio)
{
    // The initialisation section first, once for all the segments that name it.
    const HlsSegment entry = timelineOf(audio)->at(sequence).playlistEntry;
    std::optional<AESKey> key;
    if (entry.initKey)
        key = m_item->m_keys.at(entry.initKey->uri);
    std::weak_ptr<Player> weak = weak_from_this();
    uint64_t serial = m_serial;
    const uint64_t request = ++m_lastRequest;
    m_requests[request] = fetchStreamRange(entry.initURI, StreamResource::Media, entry.initRange,
        [weak, serial, sequence, audio, entry, key, request](fnd::Result<std::string> body, fnd::Duration, size_t) {
            auto player = weak.lock();
            if (player)
                player->m_requests.erase(request);
            if (!player || player->m_serial != serial)
                return;
            if (body.ok() && key)
                body = decryptAES128(body.value(), *key, entry.initIV());
            if (!body.ok()) {
                fnd::logMessage("Player: cannot read the initialisation section " + redactedStreamURL(entry.initURI) + ": " + body.error().localizedDescription());
                return player->fail(playbackError(AVErrorUnknown, body.error()));
            }
            // Vetted once for all its fragments: one whose boxes are beyond the bounds fails the item
            // before any fragment is fetched, and is never handed to the demuxer.
            if (auto tooComplex = SegmentReader::checkMP4Bounds(body.value())) {
                fnd::logMessage("Player: the initialisation section " + redactedStreamURL(entry.initURI) + " is refused: " + tooComplex->localizedDescription());
                return player->fail(playbackError(AVErrorUnknown, *tooComplex));
            }
            auto section = std::make_shared<const std::string>(std::move(body).value());
            auto& sections = player->m_item->m_initSections;
            if (sections.size() >= kKeptInitSections)
                sections.clear();
            sections[initSectionId(entry)] = section;
            player->continueRead(sequence, audio);
        });
}

void Player::fetchSegment(int64_t sequence, bool audio, std::shared_ptr<const std::string> initSection)
{
    std::weak_ptr<Player> weak = weak_from_this();
    uint64_t serial = m_serial;
    const HlsSegment& entry = timelineOf(audio)->at(sequence).playlistEntry;
    std::string uri = entry.uri;
    std::optional<std::pair<AESKey, AESInitialisationVector>> cipher;
    if (entry.key)
        cipher.emplace(m_item->m_keys.at(entry.key->uri), entry.iv());
    const uint64_t request = ++m_lastRequest;
    m_requests[request] = fetchStreamRange(uri, StreamResource::Media, entry.range,
        [weak, serial, sequence, audio, uri, initSection, cipher, request](fnd::Result<std::string> body, fnd::Duration bodyTime, size_t received) {
        auto player = weak.lock();
        if (player)
            player->m_requests.erase(request);
        if (!player || player->m_serial != serial)
            return;
        if (!body.ok()) {
            fnd::logMessage("Player: cannot read the segment " + redactedStreamURL(uri) + ": " + body.error().localizedDescription());
            return player->fail(playbackError(AVErrorUnknown, body.error()));
        }
        // What the network carried: a sample for the choice of variant.
        if (!isFileURL(uri)) {
            auto& item = *player->m_item;
            auto read = item.m_timeline.find(sequence);
            item.m_adaptation.addSample(received, fnd::toSeconds(bodyTime),
                read != item.m_timeline.end() ? read->second.duration : item.m_targetDuration);
            lastEstimate() = item.m_adaptation.estimate();
            if (!item.m_accessLog.empty())
                item.m_accessLog.back().observedBitrate = item.m_adaptation.estimate().value_or(0);
        }
        auto bytes = std::make_shared<std::string>(std::move(body).value());
        // Sound is decoded only for an output that will play it, in the format it was opened with,
        // after the segment before it when that one is read.
        std::optional<ui::AudioFormat> soundFormat;
        std::shared_ptr<const SegmentReader> before;
        if (const auto& output = AudioMixer::shared().output()) {
            soundFormat = output->format();
            const auto* timeline = player->timelineOf(audio);
            if (auto found = timeline ? timeline->find(sequence - 1) : PlayerItem::Timeline::const_iterator(); timeline && found != timeline->end())
                before = found->second.contents;
        }
        demuxQueue().asyncThenMain(
            [bytes, initSection, cipher, soundFormat, before]() -> fnd::Result<ReadSegment> {
                if (cipher) {
                    auto plain = decryptAES128(*bytes, cipher->first, cipher->second);
                    if (!plain.ok())
                        return plain.error();
                    *bytes = std::move(plain).value();
                }
                if (initSection)
                    bytes->insert(0, *initSection);
                auto read = SegmentReader::read(*bytes);
                if (!read.ok())
                    return read.error();
                ReadSegment segment { std::make_shared<const SegmentReader>(std::move(read).value()), nullptr };
                if (soundFormat && segment.contents->firstStream(MediaKind::Audio)) {
                    // A segment whose sound cannot be decoded plays silent: its pictures still play.
                    auto sound = AudioDecoder::decodeFirstAudioStream(*segment.contents, soundFormat->sampleRate, soundFormat->channels, before.get());
                    if (sound.ok())
                        segment.sound = std::make_shared<const DecodedAudio>(std::move(sound).value());
                }
                return segment;
            },
            [weak, serial, sequence, audio](fnd::Result<ReadSegment> read) {
                auto player = weak.lock();
                if (!player || player->m_serial != serial)
                    return;
                player->m_reading = false;
                if (read.ok() && audio && !read.value().contents->firstStream(MediaKind::Audio))
                    read = fnd::Error::withDescription(kHlsErrorDomain, kHlsErrorRendition, "a segment of the audio rendition holds no sound");
                if (!read.ok())
                    return player->fail(playbackError(AVErrorUnknown, read.error()));
                auto* timeline = player->timelineOf(audio);
                auto found = timeline ? timeline->find(sequence) : PlayerItem::Timeline::iterator();
                if (timeline && found != timeline->end()) {
                    auto& segment = found->second;
                    segment.contents = read.value().contents;
                    segment.sound = read.value().sound;
                    segment.metadata = metadataOf(*segment.contents, segment.start, segment.duration);
                    if (audio)
                        player->placeRendition(segment);
                }
                player->update();
            });
    });
}

void Player::placeRendition(const PlayerItem::Segment& read)
{
    auto& rendition = *m_item->m_rendition;
    if (rendition.placed || !rendition.live)
        return;
    // The pictures' segment read nearest to it on the stream's clock tells where its time stamps
    // fall on the item's timeline.
    const double soundStart = read.contents->timelineStart();
    const PlayerItem::Segment* nearest = nullptr;
    double distance = 0;
    for (const auto& [sequence, segment] : m_item->m_timeline) {
        if (!segment.contents)
            continue;
        const double d = std::max({ 0.0, segment.contents->timelineStart() - soundStart, soundStart - segment.contents->endTime() });
        if (!nearest || d < distance) {
            nearest = &segment;
            distance = d;
        }
    }
    if (!nearest)
        return;
    rendition.placed = true;
    const double shift = nearest->start + (soundStart - nearest->contents->timelineStart()) - read.start;
    if (std::abs(shift) < kEpsilon)
        return;
    for (auto& [sequence, segment] : rendition.timeline) {
        segment.start += shift;
        for (auto& metadata : segment.metadata)
            metadata.time = Time::withSeconds(metadata.time.seconds() + shift, Time::kPreferredTimescale);
    }
}

void Player::loadRendition(const std::string& uri)
{
    m_fetchingRendition = true;
    std::weak_ptr<Player> weak = weak_from_this();
    uint64_t serial = m_serial;
    const uint64_t request = ++m_lastRequest;
    m_requests[request] = fetchStreamResource(uri, StreamResource::Playlist, [weak, serial, uri, request](fnd::Result<std::string> body, fnd::Duration) {
        auto player = weak.lock();
        if (player)
            player->m_requests.erase(request);
        if (!player || player->m_serial != serial || !player->m_item)
            return;
        player->m_fetchingRendition = false;
        auto playlist = body.ok() ? HlsPlaylist::parse(body.value(), uri) : fnd::Result<HlsPlaylist>(body.error());
        if (playlist.ok() && playlist.value().isMaster())
            playlist = fnd::Error::withDescription(kHlsErrorDomain, kHlsErrorMalformed, "the audio rendition's playlist is a master playlist");
        if (!playlist.ok()) {
            // A live reload that failed is tried again with the next one; a rendition that cannot be
            // had at all fails the item rather than play it silent, as does a window that moved on to
            // what is not played (a gap), as the first playlist would have.
            const bool refused = playlist.error().domain == kHlsErrorDomain && playlist.error().code == kHlsErrorUnsupported;
            if (!refused && player->m_item->m_rendition && player->m_item->m_rendition->uri == uri)
                return player->update();
            fnd::Error error = fnd::Error::withDescription(kHlsErrorDomain, kHlsErrorRendition, "the audio rendition cannot be read");
            error.userInfo[std::string(fnd::kUnderlyingErrorKey)] = { { "domain", playlist.error().domain }, { "code", playlist.error().code },
                { "userInfo", playlist.error().userInfo } };
            return player->fail(playbackError(AVErrorUnknown, error));
        }
        auto& item = *player->m_item;
        if (!item.m_rendition || item.m_rendition->uri != uri)
            item.m_rendition = PlayerItem::AudioRendition { uri, {}, false };
        item.m_rendition->live = !playlist.value().hasEndList();
        PlayerItem::mergeInto(item.m_rendition->timeline, playlist.value(), item.m_targetDuration);
        player->update();
    });
}

void Player::scheduleReload()
{
    if (m_reload || m_fetchingPlaylist || !m_item || !m_item->m_variant)
        return;
    std::weak_ptr<Player> weak = weak_from_this();
    uint64_t serial = m_serial;
    m_reload = fnd::RunLoop::main().postAfter(fnd::fromSeconds(m_item->m_targetDuration), [weak, serial] {
        auto player = weak.lock();
        if (!player || player->m_serial != serial || !player->m_item)
            return;
        auto variant = *player->m_item->m_variant;
        player->m_fetchingPlaylist = true;
        const uint64_t request = ++player->m_lastRequest;
        player->m_requests[request] = fetchStreamResource(variant.uri, StreamResource::Playlist, [weak, serial, variant, request](fnd::Result<std::string> body, fnd::Duration) {
            auto player = weak.lock();
            if (player)
                player->m_requests.erase(request);
            if (!player || player->m_serial != serial)
                return;
            player->m_fetchingPlaylist = false;
            player->m_reload.reset();
            if (body.ok()) {
                auto playlist = HlsPlaylist::parse(body.value(), variant.uri);
                // A window that moved on to what is not played (a gap) fails the item by name, as
                // the first playlist would have.
                if (!playlist.ok() && playlist.error().domain == kHlsErrorDomain && playlist.error().code == kHlsErrorUnsupported)
                    return player->fail(playbackError(AVErrorUnknown, playlist.error()));
                if (playlist.ok() && !playlist.value().isMaster())
                    player->didLoadPlaylist(variant, std::move(playlist).value());
            }
            if (player->m_item && player->m_item->m_rendition && !player->m_fetchingRendition)
                player->loadRendition(player->m_item->m_rendition->uri);
            // A reload that failed is tried again at the next target duration; playback goes
            // on with what is in the window, and stalls at its end.
            player->update();
        });
    });
}

void Player::fail(fnd::Error error)
{
    auto item = m_item;
    if (!item || item->m_status == PlayerItemStatus::Failed)
        return;
    reanchor();
    setAdvancing(false);
    ++m_serial;
    cancelRequests();
    m_reading = false;
    m_fetchingPlaylist = false;
    m_fetchingRendition = false;
    m_loadingAsset = false;
    if (m_reload)
        m_reload->cancel();
    m_reload.reset();
    endSeek(false);
    item->m_status = PlayerItemStatus::Failed;
    item->m_error = std::move(error);
    trace("failed");
    itemDidChange(item, "status");
    if (m_rate != 0) {
        m_rate = 0;
        queue([this] { m_observers.didChange("rate"); });
    }
    update();
}

void Player::resetMediaServices()
{
    auto players = livePlayers();
    for (Player* player : players) {
        if (player->m_item && player->m_item->m_status != PlayerItemStatus::Failed)
            player->fail(playbackError(AVErrorMediaServicesWereReset));
    }
}

std::optional<double> Player::lastThroughputEstimate() { return lastEstimate(); }

void Player::forgetThroughputEstimate() { lastEstimate().reset(); }

std::optional<PlayheadPicture> Player::pictureAtCurrentTime() const
{
    if (!m_item || m_item->m_status != PlayerItemStatus::ReadyToPlay)
        return std::nullopt;
    double t = currentSeconds();
    const auto* segment = m_item->segmentAt(t);
    if (!segment && !m_item->m_timeline.empty() && t >= m_item->timelineEnd() - kEpsilon) {
        // At the end: the last picture stays.
        segment = &m_item->m_timeline.rbegin()->second;
        t = segment->start + segment->duration - 0.001;
    }
    if (!segment || !segment->contents)
        return std::nullopt;
    return PlayheadPicture { segment->contents, segment->contents->timelineStart() + (t - segment->start) };
}

std::optional<Player::NextSegmentPicture> Player::pictureOfNextSegment() const
{
    if (!m_item || m_item->m_status != PlayerItemStatus::ReadyToPlay)
        return std::nullopt;
    const double t = currentSeconds();
    const auto* segment = m_item->segmentAt(t);
    if (!segment)
        return std::nullopt;
    const double end = segment->start + segment->duration;
    const auto* next = m_item->segmentAt(end);
    if (!next || next == segment || !next->contents)
        return std::nullopt;
    return NextSegmentPicture { { next->contents, next->contents->timelineStart() + std::max(0.0, end - next->start) }, end - t };
}

// MARK: - Sound

void Player::setMuted(bool muted)
{
    m_muted = muted;
    noteSound();
}

void Player::setVolume(float volume)
{
    if (!std::isfinite(volume))
        return;
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    noteSound();
}

bool Player::isSounding() const
{
    return m_item && m_advancing && m_rate > 0 && !m_muted && m_volume > 0;
}

void Player::noteSound()
{
    auto& mixer = AudioMixer::shared();
    if (!mixer.output())
        return;
    SoundLine line;
    line.advancing = isSounding();
    if (line.advancing) {
        line.item = m_item.get();
        line.rate = m_rate;
        line.gain = m_volume;
        line.anchor = m_anchor;
        line.anchorClock = m_anchorClock;
        line.limit = m_item->playableEnd(m_anchor);
    }
    const SoundLine old = std::exchange(m_soundLine, line);
    if (!old.advancing && !line.advancing)
        return; // silent before and after
    if (old.advancing && line.advancing && old.item == line.item && old.rate == line.rate && old.gain == line.gain) {
        const auto now = fnd::RunLoop::main().now();
        auto at = [&](const SoundLine& l) { return l.anchor + fnd::toSeconds(now - l.anchorClock) * l.rate; };
        // The end of what is read matters only where the mixer may already have written.
        const double horizon = at(line) + (AudioMixer::kLeadSeconds + AudioMixer::kGapSeconds) * line.rate + 1;
        if (std::abs(at(old) - at(line)) < 1e-4 && std::min(old.limit, horizon) == std::min(line.limit, horizon))
            return;
    }
    mixer.sourceChanged();
}

// The sound heard from item time t on: the decoded sound and the frame of it at t, and the item
// time up to which it goes on from there (no sound: silence up to then).
Player::HeardSound Player::soundHeardAt(double t, const ui::AudioFormat& format) const
{
    auto usable = [&](const PlayerItem::Segment& segment) {
        return segment.contents && segment.sound && segment.sound->sampleRate == format.sampleRate && segment.sound->channels == format.channels;
    };
    const auto& timeline = m_item->soundTimeline();
    const auto* segment = PlayerItem::segmentIn(timeline, t);
    if (!segment)
        return {};
    HeardSound heard { nullptr, 0, segment->start + segment->duration };
    const auto* picture = m_item->segmentAt(t);
    if (!picture || !picture->contents) {
        // No pictures read here (the playhead does not move over them): the segment's own line.
        if (usable(*segment))
            heard.sound = segment->sound.get();
        if (heard.sound)
            heard.frame = (segment->contents->timelineStart() + (t - segment->start) - heard.sound->startTime) * format.sampleRate;
        return heard;
    }
    // The sound is heard at the stream time of the pictures at the playhead: the two share one
    // clock, wherever the segments of the sound start and end. A rendition's first sound is seldom
    // at its variant's first picture, and its segments need not be cut at the same times; the
    // sound muxed with the pictures is cut into segments by whole frames of its own (AAC's 1,024
    // samples, MP2's 1,152), so that a segment's sound runs on past its last picture and the next
    // segment's starts after its first one. Either is heard from the segment whose sound holds that
    // stream time, the earlier one first.
    const double streamTime = picture->contents->timelineStart() + (t - picture->start);
    heard.until = picture->start + picture->duration;
    auto it = timeline.find(segment->playlistEntry.sequence);
    if (it != timeline.begin())
        --it;
    for (int looked = 0; it != timeline.end() && looked < 3; ++it, ++looked) {
        if (!usable(it->second))
            continue;
        const DecodedAudio& sound = *it->second.sound;
        if (sound.startTime > streamTime + kEpsilon) {
            heard.until = std::min(heard.until, t + (sound.startTime - streamTime)); // silent up to it
        } else if (sound.endTime() > streamTime + kEpsilon) {
            heard.sound = &sound;
            heard.frame = (streamTime - sound.startTime) * format.sampleRate;
            heard.until = std::min(heard.until, t + (sound.endTime() - streamTime));
            break;
        }
    }
    return heard;
}

void Player::mixSound(fnd::TimePoint from, const ui::AudioFormat& format, float* mix, size_t frames) const
{
    if (!isSounding() || format.sampleRate <= 0 || format.channels <= 0)
        return;
    const double sampleRate = format.sampleRate;
    const auto channels = static_cast<size_t>(format.channels);
    const double rate = m_rate;
    const double start = m_anchor + fnd::toSeconds(from - m_anchorClock) * rate;
    const double limit = m_item->playableEnd(m_anchor);
    size_t i = 0;
    while (i < frames) {
        const double t = start + static_cast<double>(i) * rate / sampleRate;
        if (t >= limit - kEpsilon)
            break; // the playhead stops there
        const HeardSound heard = soundHeardAt(t, format);
        if (heard.until <= t)
            break;
        const double until = std::min(heard.until, limit);
        const size_t run = std::clamp<size_t>(static_cast<size_t>(std::ceil((until - t) * sampleRate / rate)), 1, frames - i);
        if (heard.sound) {
            const DecodedAudio& sound = *heard.sound;
            const double first = heard.frame;
            const auto available = static_cast<int64_t>(sound.frameCount());
            if (rate == 1) {
                const int64_t index = std::llround(first);
                const int64_t low = std::max<int64_t>(0, -index);
                const int64_t high = std::min<int64_t>(static_cast<int64_t>(run), available - index);
                if (high > low)
                    mixSamples(mix + (i + static_cast<size_t>(low)) * channels, sound.samples.data() + static_cast<size_t>(index + low) * channels,
                        static_cast<size_t>(high - low) * channels, m_volume);
            } else {
                for (size_t k = 0; k < run; ++k) {
                    const auto index = static_cast<int64_t>(std::floor(first + static_cast<double>(k) * rate));
                    if (index < 0 || index >= available)
                        continue;
                    mixSamples(mix + (i + k) * channels, sound.samples.data() + static_cast<size_t>(index) * channels, channels, m_volume);
                }
            }
        }
        i += run;
    }
}

void Player::trace(std::string_view what) const
{
    if (!fnd::isTracing())
        return;
    nlohmann::json payload = { { "what", what }, { "time", std::round(currentSeconds() * 1000) / 1000 } };
    if (m_item && m_item->m_variant)
        payload["variant"] = m_item->m_variant->bandwidth;
    fnd::emitTraceEvent("player", payload);
}

} // namespace av
