#include "platform/av/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace av {

namespace {

// Following the speaker: the error is smoothed over kSmoothingSeconds; its integral (times
// kIntegralGain) moves the speaker's estimated speed, by at most kMaxDriftChange a second (a
// speaker's speed does not change quickly: a step in where it stands, such as a hiccup of the
// device, is taken back by the pull, not learnt as a speed), and a pull of kProportionalGain
// times it (bounded by kMaxCorrection) takes the rest back. The queue is timed by the estimate
// as it settles (over kSettlingSeconds): timed by the estimate itself, the two would chase each
// other.
constexpr double kSmoothingSeconds = 0.5;
constexpr double kProportionalGain = 1;
constexpr double kIntegralGain = 0.5;
constexpr double kLongestStepSeconds = 0.1;
constexpr double kSettlingSeconds = 20;
constexpr double kMaxDriftChange = 0.003;
constexpr double kRecoveringSeconds = 1;
constexpr double kRecoveringGapSeconds = 0.03;

// The mix between frames b and c at `t` (0 ... 1) of the way, from the frames a, b, c, d around
// it (Catmull-Rom): exact at the frames, smooth between them.
float interpolate(float a, float b, float c, float d, float t)
{
    const float c1 = 0.5f * (c - a);
    const float c2 = a - 2.5f * b + 2.0f * c - 0.5f * d;
    const float c3 = 0.5f * (d - a) + 1.5f * (b - c);
    return ((c3 * t + c2) * t + c1) * t + b;
}

} // namespace

void mixSamples(float* into, const float* from, size_t count, float gain)
{
    for (size_t i = 0; i < count; ++i)
        into[i] += from[i] * gain;
}

void clipSamples(float* samples, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        samples[i] = std::clamp(samples[i], -1.0f, 1.0f);
}

AudioMixer& AudioMixer::shared()
{
    static auto* mixer = new AudioMixer; // lives for the process
    return *mixer;
}

void AudioMixer::setOutput(std::shared_ptr<ui::AudioOutput> output)
{
    stopWriting();
    if (m_output)
        m_output->flush();
    m_output = std::move(output);
    m_framesWritten = 0;
    // A new speaker has a clock of its own: nothing learnt of the last one holds for it.
    m_drift = 0;
    m_settledDrift = 0;
    m_correction = 0;
    m_error = 0;
    m_measuredAt = {};
    m_recoveringUntil = {};
    fill();
}

void AudioMixer::addSource(AudioSource* source)
{
    if (std::find(m_sources.begin(), m_sources.end(), source) == m_sources.end())
        m_sources.push_back(source);
}

void AudioMixer::removeSource(AudioSource* source)
{
    auto found = std::find(m_sources.begin(), m_sources.end(), source);
    if (found == m_sources.end())
        return;
    m_sources.erase(found);
    sourceChanged();
}

bool AudioMixer::anySounding() const
{
    return std::any_of(m_sources.begin(), m_sources.end(), [](const AudioSource* source) { return source->isSounding(); });
}

void AudioMixer::stopWriting()
{
    m_writing = false;
    if (m_tick)
        m_tick->cancel();
    m_tick.reset();
}

void AudioMixer::sourceChanged()
{
    if (!m_output)
        return;
    if (m_writing) {
        // What was queued was written for what no longer holds.
        m_output->flush();
        startRun(fnd::RunLoop::main().now());
    }
    fill();
}

void AudioMixer::scheduleTick()
{
    if (m_tick && !m_tick->isCancelled())
        return;
    m_tick = fnd::RunLoop::main().postAfter(fnd::fromSeconds(kTickSeconds), [this] {
        m_tick.reset();
        fill();
    });
}

void AudioMixer::startRun(fnd::TimePoint heardAt)
{
    // The mix starts a frame early: the interpolation of the first frame written looks back at it.
    m_origin = heardAt - fnd::fromSeconds(1.0 / m_output->format().sampleRate);
    m_position = 1;
    m_mixBase = 0;
    m_mixEnd = 0;
    m_mix.clear();
    m_error = 0;
    m_correction = 0;
    m_measuredAt = fnd::RunLoop::main().now();
}

void AudioMixer::follow(double error, fnd::TimePoint now)
{
    // A smoothed error (the output's queue moves by whole buffers of the device), its integral the
    // speaker's speed, and a bounded pull towards none. A loop that did not run for a while (a
    // starved main thread) counts as a short while: the error did not change meanwhile.
    const double elapsed = std::clamp(fnd::toSeconds(now - m_measuredAt), 0.0, kLongestStepSeconds);
    m_measuredAt = now;
    m_error += (error - m_error) * std::min(1.0, elapsed / kSmoothingSeconds);
    const double learning = std::clamp(kIntegralGain * m_error, -kMaxDriftChange, kMaxDriftChange);
    m_drift = std::clamp(m_drift + learning * elapsed, -kMaxDeviceDrift, kMaxDeviceDrift);
    m_settledDrift += (m_drift - m_settledDrift) * std::min(1.0, elapsed / kSettlingSeconds);
    m_correction = std::clamp(kProportionalGain * m_error, -kMaxCorrection, kMaxCorrection);
}

void AudioMixer::mixUpTo(int64_t end)
{
    if (end <= m_mixEnd)
        return;
    const ui::AudioFormat& format = m_output->format();
    const auto channels = static_cast<size_t>(format.channels);
    const auto frames = static_cast<size_t>(end - m_mixEnd);
    const size_t offset = static_cast<size_t>(m_mixEnd - m_mixBase) * channels;
    m_mix.resize(offset + frames * channels, 0.0f);
    const auto from = m_origin + fnd::fromSeconds(static_cast<double>(m_mixEnd) / format.sampleRate);
    for (const AudioSource* source : m_sources)
        source->mixSound(from, format, m_mix.data() + offset, frames);
    clipSamples(m_mix.data() + offset, frames * channels);
    m_mixEnd = end;
}

void AudioMixer::fill()
{
    if (!m_output)
        return;
    const bool sounding = anySounding();
    const auto now = fnd::RunLoop::main().now();
    if (!m_writing) {
        if (!sounding)
            return;
        m_output->flush();
        m_output->setPaused(false);
        m_writing = true;
        startRun(now);
    }
    const ui::AudioFormat& format = m_output->format();
    const double rate = format.sampleRate;
    const auto channels = static_cast<size_t>(format.channels);
    // Where the speaker stands: the next frame queued is heard `queued` seconds from now (the
    // output counts its queue in its own seconds), against the instant the mixer meant it for.
    const double queued = m_output->queuedSeconds() * (1 + m_settledDrift);
    const double meant = fnd::toSeconds(m_origin - now) + m_position / rate;
    // Right after a gap the speaker may still be stopped, or just started again: until it has
    // played in step for a while, any distance beyond its buffer is a gap too.
    const double gap = now < m_recoveringUntil ? kRecoveringGapSeconds : kGapSeconds;
    if (std::abs(queued - meant) > gap) {
        // What is queued would be heard that far apart: it is written again from now.
        m_output->flush();
        startRun(now);
        m_recoveringUntil = now + fnd::fromSeconds(kRecoveringSeconds);
    } else
        follow(queued - meant, now);

    const double step = this->step();
    const double target = (fnd::toSeconds(now - m_origin) + kLeadSeconds) * rate;
    if (target > m_position) {
        const auto frames = static_cast<size_t>(std::ceil((target - m_position) / step));
        const double last = m_position + static_cast<double>(frames - 1) * step;
        mixUpTo(static_cast<int64_t>(std::floor(last)) + 3);
        m_buffer.resize(frames * channels);
        for (size_t j = 0; j < frames; ++j) {
            const double position = m_position + static_cast<double>(j) * step;
            const double whole = std::floor(position);
            const auto fraction = static_cast<float>(position - whole);
            const float* before = m_mix.data() + static_cast<size_t>(static_cast<int64_t>(whole) - 1 - m_mixBase) * channels;
            for (size_t c = 0; c < channels; ++c)
                m_buffer[j * channels + c] = interpolate(before[c], before[c + channels], before[c + 2 * channels], before[c + 3 * channels], fraction);
        }
        clipSamples(m_buffer.data(), m_buffer.size());
        m_output->enqueue(m_buffer.data(), frames);
        m_position += static_cast<double>(frames) * step;
        m_framesWritten += frames;
        // Keep what the next frame's interpolation looks back at.
        const int64_t keep = static_cast<int64_t>(std::floor(m_position)) - 1;
        if (keep > m_mixBase) {
            const auto dropped = std::min(static_cast<size_t>(keep - m_mixBase) * channels, m_mix.size());
            m_mix.erase(m_mix.begin(), m_mix.begin() + static_cast<std::ptrdiff_t>(dropped));
            m_mixBase = keep;
        }
    }
    if (sounding) {
        scheduleTick();
    } else {
        // What is queued plays out (the end of an item, then silence); nothing more is written
        // until a source sounds again.
        stopWriting();
    }
}

} // namespace av
