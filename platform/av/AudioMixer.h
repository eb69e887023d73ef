// The sound of every player, mixed into the one audio output of the process: the speaker of the
// desktop window. Headless runs have no output; then nothing is decoded for sound and the mixer
// does nothing at all.
//
// The playhead is the master. The mixer writes a lead (kLeadSeconds) ahead of the speaker, on the
// run loop's clock: the samples it queues for the clock span [a, b) are what each player's playhead
// makes heard over that span, if nothing changes meanwhile. The output plays its queue on its own
// thread, so the lead is what the speaker plays on while the main thread is busy: a few seconds,
// well beyond a slow frame or a starved loop on a loaded machine (the players' sound is decoded off
// the main thread, and read further ahead still). When something does change (a play or pause, a
// seek, a stall or its end, a new item, the rate, mute or volume), the player says so and what was
// queued is dropped and written again from now, so the change is heard at once.
//
// The speaker's clock is not the loop's: a sound card runs a little fast or slow (a few parts in
// ten thousand; SDL's file driver a few percent). The mixer mixes the sources on the loop's clock
// and resamples that mix to the speaker (cubic interpolation at a fractional step): how much is
// still queued says where the speaker stands against where the mixer meant it to be, and the step
// follows, smoothly: an estimate of the speaker's own speed (up to kMaxDeviceDrift either way) plus
// a correction of at most kMaxCorrection, a change of pitch no one hears, so the sound stays in
// step with the playhead without a skip or a repeat. Only a gap beyond kGapSeconds (a speaker that
// stopped, an underrun) is followed at once: what is queued is dropped and written again from now.
//
// While any source sounds, the mixer wakes every kTickSeconds to top the queue up; otherwise it
// sleeps. Main thread only.
#pragma once

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AudioOutput.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace av {

// What the mixer asks a player.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    // Whether the source makes a sound now (playing, not muted): the mixer writes while one does.
    virtual bool isSounding() const = 0;
    // Adds the source's sound for `frames` frames of the format, the first one heard at the clock
    // instant `from`, into `mix`.
    virtual void mixSound(fnd::TimePoint from, const ui::AudioFormat& format, float* mix, size_t frames) const = 0;
};

// Adds `count` samples of `from`, times `gain`, into `into`.
void mixSamples(float* into, const float* from, size_t count, float gain);
// Brings every sample into -1 ... 1.
void clipSamples(float* samples, size_t count);

class AudioMixer {
public:
    static constexpr double kLeadSeconds = 4;
    static constexpr double kTickSeconds = 0.03;
    static constexpr double kGapSeconds = 0.1;
    static constexpr double kMaxDeviceDrift = 0.05;
    static constexpr double kMaxCorrection = 0.005;

    static AudioMixer& shared();

    // The output sound goes to; none (the default) when headless. A new output starts empty, its
    // speed not yet known.
    void setOutput(std::shared_ptr<ui::AudioOutput> output);
    const std::shared_ptr<ui::AudioOutput>& output() const { return m_output; }

    void addSource(AudioSource* source);
    void removeSource(AudioSource* source);
    // A source's sound changed from now on: what was queued is written again from now.
    void sourceChanged();

    // Tops the output's queue up to the lead (the mixer's own wake-ups do this).
    void fill();
    // Frames handed to the output since it was set.
    uint64_t framesWritten() const { return m_framesWritten; }
    // Clock seconds of the mix in each frame written now, in frames of the output (1 when the
    // speaker keeps the loop's time).
    double step() const { return 1 + m_drift + m_correction; }

private:
    AudioMixer() = default;
    bool anySounding() const;
    void stopWriting();
    void scheduleTick();
    void startRun(fnd::TimePoint heardAt);
    void follow(double error, fnd::TimePoint now);
    void mixUpTo(int64_t end);

    std::shared_ptr<ui::AudioOutput> m_output;
    std::vector<AudioSource*> m_sources;
    bool m_writing = false;
    // The run being written: the mix is on a grid of the loop's clock, its frame n heard at
    // m_origin + n / rate; m_mix holds its frames from m_mixBase up to m_mixEnd, and the next frame
    // written to the output is the mix interpolated at m_position.
    fnd::TimePoint m_origin {};
    int64_t m_mixBase = 0;
    int64_t m_mixEnd = 0;
    std::vector<float> m_mix;
    double m_position = 0;
    // Following the speaker's clock.
    double m_drift = 0; // the speaker's speed, estimated: the step it needs, less 1
    double m_settledDrift = 0; // the same, followed slowly: what the output's queue is timed by
    double m_correction = 0;
    double m_error = 0; // seconds the speaker is behind the mix's clock, smoothed
    fnd::TimePoint m_measuredAt {};
    fnd::TimePoint m_recoveringUntil {}; // after a gap
    uint64_t m_framesWritten = 0;
    std::shared_ptr<fnd::DelayedCall> m_tick;
    std::vector<float> m_buffer;
};

} // namespace av
