// The sound of every player, mixed into the one audio output of the process: the speaker of the
// desktop window. Headless runs have no output; then nothing is decoded for sound and the mixer
// does nothing at all.
//
// The playhead is the master. The mixer writes a lead (kLeadSeconds) ahead of the speaker, on the
// run loop's clock, long enough that the main thread may stall for a few hundred milliseconds (a
// slow frame) while the output's own thread plays on from its queue: the samples it queues for the clock span [a, b) are what each player's
// playhead makes heard over that span, if nothing changes meanwhile. When something does change (a
// play or pause, a seek, a stall or its end, a new item, the rate, mute or volume), the player says
// so and what was queued is dropped and written again from now, so the change is heard at once. The
// output's own queue says where the speaker is: a speaker whose clock drifts from the loop's by more
// than kSlackSeconds is followed by jumping there (the player's time, not the speaker's, decides what
// is heard when).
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
    static constexpr double kLeadSeconds = 0.5;
    static constexpr double kTickSeconds = 0.03;
    static constexpr double kSlackSeconds = 0.04;

    static AudioMixer& shared();

    // The output sound goes to; none (the default) when headless. A new output starts empty.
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

private:
    AudioMixer() = default;
    bool anySounding() const;
    void stopWriting();
    void scheduleTick();

    std::shared_ptr<ui::AudioOutput> m_output;
    std::vector<AudioSource*> m_sources;
    bool m_writing = false;
    fnd::TimePoint m_origin {}; // the clock instant of the first frame of the run being written
    int64_t m_written = 0; // frames of that run written
    uint64_t m_framesWritten = 0;
    std::shared_ptr<fnd::DelayedCall> m_tick;
    std::vector<float> m_buffer;
};

} // namespace av
