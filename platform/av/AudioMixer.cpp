#include "platform/av/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace av {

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
        m_origin = fnd::RunLoop::main().now();
        m_written = 0;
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
        m_origin = now;
        m_written = 0;
    }
    const ui::AudioFormat& format = m_output->format();
    const double rate = format.sampleRate;
    // Where the speaker stands: the next frame queued is heard `queued` seconds from now.
    const double queued = m_output->queuedSeconds();
    const double ahead = fnd::toSeconds(m_origin - now) + static_cast<double>(m_written) / rate;
    if (std::abs(queued - ahead) > kSlackSeconds) {
        m_origin = now + fnd::fromSeconds(queued);
        m_written = 0;
    }
    const auto wanted = static_cast<int64_t>(std::ceil((fnd::toSeconds(now - m_origin) + kLeadSeconds) * rate));
    if (wanted > m_written) {
        const auto frames = static_cast<size_t>(wanted - m_written);
        const size_t count = frames * static_cast<size_t>(format.channels);
        m_buffer.assign(count, 0.0f);
        const auto from = m_origin + fnd::fromSeconds(static_cast<double>(m_written) / rate);
        for (const AudioSource* source : m_sources)
            source->mixSound(from, format, m_buffer.data(), frames);
        clipSamples(m_buffer.data(), count);
        m_output->enqueue(m_buffer.data(), frames);
        m_written = wanted;
        m_framesWritten += frames;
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
