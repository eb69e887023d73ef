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

size_t PlayerItem::merge(const HlsPlaylist& playlist)
{
    if (playlist.targetDuration())
        m_targetDuration = std::max(1.0, *playlist.targetDuration());
    size_t added = 0;
    for (const auto& entry : playlist.segments()) {
        auto found = m_timeline.find(entry.sequence);
        if (found != m_timeline.end()) {
            // The same segment, maybe of another variant: read from there from now on.
            if (!found->second.contents && !found->second.requested)
                found->second.playlistEntry = entry;
            continue;
        }
        double start = entry.start;
        if (!m_timeline.empty()) {
            const auto& first = *m_timeline.begin();
            const auto& last = *m_timeline.rbegin();
            if (entry.sequence < first.first)
                continue; // older than what is followed (a server that started again)
            // Segments that came and went between two reloads count a target duration each, up to
            // an hour (a window that leaps further is followed all the same).
            const double skipped = static_cast<double>(entry.sequence - last.first - 1) * m_targetDuration;
            start = last.second.start + last.second.duration + std::min(skipped, kLongestSkip);
        }
        Segment segment;
        segment.playlistEntry = entry;
        segment.start = start;
        segment.duration = entry.duration;
        m_timeline.emplace(entry.sequence, std::move(segment));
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

const PlayerItem::Segment* PlayerItem::segmentAt(double seconds) const
{
    // The last segment starting at or before the time, when the time falls inside it.
    auto it = std::upper_bound(m_timeline.begin(), m_timeline.end(), seconds + kEpsilon,
        [](double t, const auto& entry) { return t < entry.second.start; });
    if (it == m_timeline.begin())
        return nullptr;
    --it;
    const Segment& segment = it->second;
    return seconds < segment.start + segment.duration - kEpsilon ? &segment : nullptr;
}

PlayerItem::Segment* PlayerItem::segmentAt(double seconds)
{
    return const_cast<Segment*>(std::as_const(*this).segmentAt(seconds));
}

double PlayerItem::bufferedEnd(double seconds) const
{
    const Segment* segment = segmentAt(seconds);
    if (!segment || !segment->contents)
        return seconds;
    auto it = m_timeline.find(segment->playlistEntry.sequence);
    double end = seconds;
    for (; it != m_timeline.end() && it->second.contents; ++it) {
        if (it->second.start > end + kEpsilon && end != seconds)
            break; // a gap in the timeline
        end = it->second.start + it->second.duration;
    }
    return end;
}

} // namespace av
