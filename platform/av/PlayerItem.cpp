#include "platform/av/PlayerItem.h"

#include "platform/av/Player.h"

#include <algorithm>

namespace av {

namespace {

constexpr double kEpsilon = 1e-6;
constexpr double kLongestSkip = 3600;

} // namespace

std::shared_ptr<PlayerItem> PlayerItem::playerItemWithAsset(std::shared_ptr<URLAsset> asset)
{
    return std::make_shared<PlayerItem>(std::move(asset));
}

PlayerItem::PlayerItem(std::shared_ptr<URLAsset> asset)
    : m_asset(std::move(asset))
{
}

PlayerItem::~PlayerItem() = default;

Time PlayerItem::duration() const
{
    if (m_status != PlayerItemStatus::ReadyToPlay || !m_asset)
        return Time::invalid();
    return m_asset->duration();
}

void PlayerItem::setPreferredPeakBitRate(double bitsPerSecond)
{
    m_preferredPeakBitRate = std::max(0.0, bitsPerSecond);
    if (m_player)
        m_player->update();
}

std::optional<HlsVariant> PlayerItem::variantForPeakBitRate(const std::vector<HlsVariant>& variants, double peak)
{
    // The first choice, before anything was measured.
    return AdaptiveBitRate().choose(variants, std::nullopt, 0, peak);
}

size_t PlayerItem::mergeInto(Timeline& timeline, const HlsPlaylist& playlist, double targetDuration)
{
    if (playlist.targetDuration())
        targetDuration = std::max(1.0, *playlist.targetDuration());
    size_t added = 0;
    for (const auto& entry : playlist.segments()) {
        auto found = timeline.find(entry.sequence);
        if (found != timeline.end()) {
            // The same segment, maybe of another variant: read from there from now on.
            if (!found->second.contents && !found->second.requested)
                found->second.playlistEntry = entry;
            continue;
        }
        double start = entry.start;
        if (!timeline.empty()) {
            const auto& first = *timeline.begin();
            const auto& last = *timeline.rbegin();
            if (entry.sequence < first.first)
                continue; // older than what is followed (a server that started again)
            // Segments that came and went between two reloads count a target duration each, up to
            // an hour (a window that leaps further is followed all the same).
            const double skipped = static_cast<double>(entry.sequence - last.first - 1) * targetDuration;
            start = last.second.start + last.second.duration + std::min(skipped, kLongestSkip);
        }
        Segment segment;
        segment.playlistEntry = entry;
        segment.start = start;
        segment.duration = entry.duration;
        timeline.emplace(entry.sequence, std::move(segment));
        ++added;
    }
    return added;
}

double PlayerItem::timelineEnd() const
{
    if (m_timeline.empty())
        return 0;
    const auto& last = m_timeline.rbegin()->second;
    return last.start + last.duration;
}

const PlayerItem::Segment* PlayerItem::segmentIn(const Timeline& timeline, double seconds)
{
    // The last segment starting at or before the time, when the time falls inside it.
    auto it = std::upper_bound(timeline.begin(), timeline.end(), seconds + kEpsilon,
        [](double t, const auto& entry) { return t < entry.second.start; });
    if (it == timeline.begin())
        return nullptr;
    --it;
    const Segment& segment = it->second;
    return seconds < segment.start + segment.duration - kEpsilon ? &segment : nullptr;
}

const PlayerItem::Segment* PlayerItem::segmentAt(double seconds) const
{
    return segmentIn(m_timeline, seconds);
}

PlayerItem::Segment* PlayerItem::segmentAt(double seconds)
{
    return const_cast<Segment*>(std::as_const(*this).segmentAt(seconds));
}

bool PlayerItem::playsAnotherVariant(const Segment& segment) const
{
    return segment.contents && segment.variant && (m_accessLog.empty() || m_accessLog.back().uri != segment.variant->uri);
}

double PlayerItem::bufferedEndIn(const Timeline& timeline, double seconds)
{
    const Segment* segment = segmentIn(timeline, seconds);
    if (!segment || !segment->contents)
        return seconds;
    auto it = timeline.find(segment->playlistEntry.sequence);
    double end = seconds;
    for (; it != timeline.end() && it->second.contents; ++it) {
        if (it->second.start > end + kEpsilon && end != seconds)
            break; // a gap in the timeline
        end = it->second.start + it->second.duration;
    }
    return end;
}

double PlayerItem::bufferedEnd(double seconds) const
{
    return bufferedEndIn(m_timeline, seconds);
}

double PlayerItem::playableEnd(double seconds) const
{
    if (m_awaitingRendition)
        return seconds;
    const double end = bufferedEnd(seconds);
    if (!m_rendition)
        return end;
    const auto& timeline = m_rendition->timeline;
    if (timeline.empty())
        return seconds;
    const auto& last = timeline.rbegin()->second;
    const double renditionEnd = last.start + last.duration;
    // An on-demand rendition a little shorter than the pictures does not hold them up at its end.
    if (!m_rendition->live && seconds >= renditionEnd - kEpsilon)
        return end;
    const double sound = bufferedEndIn(timeline, seconds);
    if (!m_rendition->live && sound >= renditionEnd - kEpsilon)
        return end;
    return std::min(end, sound);
}

} // namespace av
