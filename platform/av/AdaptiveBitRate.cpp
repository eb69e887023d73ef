#include "platform/av/AdaptiveBitRate.h"

#include <algorithm>

namespace av {

void AdaptiveBitRate::addSample(size_t bytes, double seconds, double mediaSeconds)
{
    // Seconds a bit: averaging these, a slow read weighs as much as the time it took, and one very
    // fast read (a server next door) cannot hide a slow one.
    const double perBit = std::max(seconds, 0.001) / (static_cast<double>(std::max<size_t>(bytes, 1)) * 8);
    if (m_samples == 0) {
        m_fast = perBit;
        m_slow = perBit;
    } else {
        m_fast = (m_fast + perBit) / 2;
        m_slow += (perBit - m_slow) * kSlowWeight;
    }
    ++m_samples;
    m_sinceSwitch.push_back({ *estimate(), std::max(mediaSeconds, 0.0) });
    // Only the newest stretch of kUpHoldSeconds is looked at.
    double newer = 0;
    for (auto it = m_sinceSwitch.rbegin(); it != m_sinceSwitch.rend(); ++it) {
        if (newer >= kUpHoldSeconds) {
            m_sinceSwitch.erase(m_sinceSwitch.begin(), it.base());
            break;
        }
        newer += it->mediaSeconds;
    }
}

bool AdaptiveBitRate::heldAbove(double bandwidth) const
{
    double held = 0;
    for (auto it = m_sinceSwitch.rbegin(); it != m_sinceSwitch.rend() && held < kUpHoldSeconds; ++it) {
        if (bandwidth > it->estimate * kUpFraction)
            return false;
        held += it->mediaSeconds;
    }
    return held >= kUpHoldSeconds;
}

std::optional<double> AdaptiveBitRate::estimate() const
{
    if (m_samples == 0)
        return std::nullopt;
    return 1 / std::max(m_fast, m_slow);
}

std::optional<HlsVariant> AdaptiveBitRate::choose(const std::vector<HlsVariant>& variants, const std::optional<HlsVariant>& current,
    double bufferedSeconds, double peak, std::optional<double> prior) const
{
    std::vector<const HlsVariant*> allowed;
    for (const auto& variant : variants) {
        if (peak <= 0 || static_cast<double>(variant.bandwidth) <= peak)
            allowed.push_back(&variant);
    }
    if (allowed.empty() && !variants.empty())
        allowed.push_back(&*std::min_element(variants.begin(), variants.end(), [](const auto& a, const auto& b) { return a.bandwidth < b.bandwidth; }));
    if (allowed.empty())
        return std::nullopt;
    const HlsVariant& firstListed = *allowed.front();
    std::stable_sort(allowed.begin(), allowed.end(), [](const HlsVariant* a, const HlsVariant* b) { return a->bandwidth < b->bandwidth; });

    // The highest variant that a fraction of the throughput carries; the lowest when none is.
    auto carried = [&](double throughput, double fraction) {
        auto best = allowed.begin();
        for (auto it = allowed.begin(); it != allowed.end(); ++it) {
            if (static_cast<double>((*it)->bandwidth) <= throughput * fraction)
                best = it;
        }
        return best;
    };
    auto at = allowed.end();
    if (current)
        at = std::find_if(allowed.begin(), allowed.end(), [&](const HlsVariant* variant) { return variant->uri == current->uri; });
    const auto rate = estimate();
    if (!rate) {
        if (at != allowed.end())
            return **at;
        // The first variant read, or one read before a new peak left it out.
        return prior ? **carried(*prior, kDownFraction) : firstListed;
    }
    const auto sustainable = carried(*rate, kDownFraction);
    if (at == allowed.end())
        return **sustainable; // the one read is no longer allowed (a new peak): what the network carries
    if (sustainable < at)
        return **sustainable;
    if (bufferedSeconds < kLowBufferSeconds && static_cast<double>((*at)->bandwidth) > *rate * kDownFraction * kDownFraction && at != allowed.begin())
        return **std::prev(at);
    const auto next = std::next(at);
    if (next != allowed.end() && bufferedSeconds >= kUpBufferSeconds && heldAbove(static_cast<double>((*next)->bandwidth)))
        return **next;
    return **at;
}

} // namespace av
