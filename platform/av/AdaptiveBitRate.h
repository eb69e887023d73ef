// The choice of the variant a player reads next, from the throughput it measured and the buffer it
// holds, within the item's peak bit rate.
//
// Throughput: each segment read is a sample (the time its body took to arrive, at least a
// millisecond, over its bits). Two moving averages of the time a bit takes follow the samples, a
// fast one (half of each new sample) and a slow one (kSlowWeight of it); the estimate is the lower
// throughput of the two, so that a fall shows at once and a rise only once it lasts.
//
// Choice, among the variants whose bandwidth is within the peak (0: no peak; when none is, the
// lowest):
// - before any sample of its own, the first variant read is the highest that kDownFraction of an
//   earlier estimate carries (`prior`: what the reads of the items before measured), and without
//   one the first of the variants as the master playlist lists them (the stream's own choice of a
//   start: a top variant picked blind may take many seconds to show its first picture on a slow
//   network);
// - down at once to the highest variant that kDownFraction of the estimate carries, whenever the
//   one read is above it; and one variant down while the buffer ahead is under kLowBufferSeconds
//   and the one read takes more than kDownFraction squared of the estimate: with little buffer, a
//   read a little slower than expected stalls;
// - up one variant at a time, and only when the buffer ahead holds kUpBufferSeconds and the
//   estimate has carried the next variant with kUpFraction of it (a wider margin than the way down:
//   the hysteresis) after every sample of the last kUpHoldSeconds of media read since the last
//   switch. So a variant that only its own network path makes slow (the others being fast) is
//   tried again once the estimate has held that long, not after the first fast segments.
#pragma once

#include "platform/av/HlsPlaylist.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

namespace av {

class AdaptiveBitRate {
public:
    static constexpr double kSlowWeight = 0.15;
    static constexpr double kDownFraction = 0.8;
    static constexpr double kUpFraction = 0.65;
    static constexpr double kLowBufferSeconds = 8;
    static constexpr double kUpBufferSeconds = 10;
    static constexpr double kUpHoldSeconds = 20;

    // A segment of `mediaSeconds` whose body of `bytes` took `seconds` to arrive (the network's time:
    // real time, or on a manual clock what the server's link told).
    void addSample(size_t bytes, double seconds, double mediaSeconds);
    // Bits per second; nothing before the first sample.
    std::optional<double> estimate() const;
    // The variant to read from now on (variants in the master playlist's order), given the one read
    // now, if any, the seconds of media read ahead of the playhead, the peak bit rate and the
    // estimate measured before this item's first sample, if any. Calling it again without a new
    // sample or switch gives the same answer.
    std::optional<HlsVariant> choose(const std::vector<HlsVariant>& variants, const std::optional<HlsVariant>& current, double bufferedSeconds,
        double peak, std::optional<double> prior = std::nullopt) const;
    // The variant read changed: rises wait for a new stretch of samples.
    void noteSwitch() { m_sinceSwitch.clear(); }

private:
    // Whether the estimate after each sample of the last kUpHoldSeconds of media read since the
    // switch carried the bandwidth with the up margin.
    bool heldAbove(double bandwidth) const;

    struct Held {
        double estimate = 0; // bits per second, after the sample
        double mediaSeconds = 0;
    };

    double m_fast = 0; // seconds a bit
    double m_slow = 0;
    int m_samples = 0;
    std::deque<Held> m_sinceSwitch; // newest last; no older than kUpHoldSeconds of media needs
};

} // namespace av
