// A speaker that plays on the run loop's clock, at a speed of its own: what was queued is heard
// frame by frame as the clock moves (speed times the format's rate, frames a second), silence when
// nothing is queued or while paused. Like SDL's device it takes its queue `chunk` frames at a time
// (what it took is no longer queued, and a flush leaves it). `heard(c)` holds channel c of
// everything heard since the speaker was made.
#pragma once

#include "platform/foundation/RunLoop.h"
#include "platform/ui/AudioOutput.h"

#include <cmath>
#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

namespace avtest {

class ClockSpeaker : public ui::AudioOutput {
public:
    explicit ClockSpeaker(ui::AudioFormat format = {}, double speed = 1, size_t chunk = 1)
        : m_format(format), m_speed(speed), m_chunk(chunk), m_origin(fnd::RunLoop::main().now()), m_heard(size_t(format.channels))
    {
    }

    const ui::AudioFormat& format() const override { return m_format; }
    double speed() const { return m_speed; }
    void enqueue(const float* samples, size_t frames) override
    {
        catchUp();
        m_queue.insert(m_queue.end(), samples, samples + frames * size_t(m_format.channels));
    }
    double queuedSeconds() const override
    {
        catchUp();
        return double(m_queue.size() / size_t(m_format.channels)) / m_format.sampleRate;
    }
    void setPaused(bool paused) override
    {
        catchUp();
        m_paused = paused;
    }
    void flush() override
    {
        catchUp();
        m_queue.clear();
    }

    const std::vector<float>& heard(size_t channel = 0) const
    {
        catchUp();
        return m_heard[channel];
    }
    // From now on the speaker stands still for a while (a hiccup of the device, or one that
    // stopped), then plays on from where it was.
    void stall(double seconds)
    {
        catchUp();
        m_stalls.push_back({ m_heard[0].size(), seconds });
        m_stalled += seconds;
    }
    // The frame heard at the clock instant (now, or later), and the clock instant a frame is heard at.
    size_t frameAt(fnd::TimePoint when) const
    {
        return size_t(std::max(0.0, std::round((fnd::toSeconds(when - m_origin) - m_stalled) * m_format.sampleRate * m_speed)));
    }
    fnd::TimePoint instantOf(double frame) const
    {
        double stalled = 0;
        for (const auto& [from, seconds] : m_stalls)
            stalled += frame >= double(from) ? seconds : 0;
        return m_origin + fnd::fromSeconds(stalled + frame / (m_format.sampleRate * m_speed));
    }

private:
    void catchUp() const
    {
        const size_t channels = size_t(m_format.channels);
        const size_t due = frameAt(fnd::RunLoop::main().now());
        while (m_heard[0].size() < due) {
            if (m_next == m_taken.size() && !m_paused) {
                const size_t take = std::min(m_chunk * channels, m_queue.size());
                m_taken.assign(m_queue.begin(), m_queue.begin() + std::ptrdiff_t(take));
                m_queue.erase(m_queue.begin(), m_queue.begin() + std::ptrdiff_t(take));
                m_next = 0;
            }
            const bool sounds = !m_paused && m_next < m_taken.size();
            for (size_t c = 0; c < channels; ++c)
                m_heard[c].push_back(sounds ? m_taken[m_next + c] : 0);
            if (sounds)
                m_next += channels;
        }
    }

    ui::AudioFormat m_format;
    double m_speed;
    size_t m_chunk;
    fnd::TimePoint m_origin;
    std::vector<std::pair<size_t, double>> m_stalls; // from the frame, for seconds
    double m_stalled = 0;
    mutable std::deque<float> m_queue;
    mutable std::vector<float> m_taken;
    mutable size_t m_next = 0;
    mutable std::vector<std::vector<float>> m_heard;
    bool m_paused = true;
};

} // namespace avtest
