// Where a player's sound goes when the screen is shown on a desktop: interleaved float samples at
// the format the output was opened with, queued ahead of the speaker. The AV engine's mixer keeps
// the players' sound and playheads in step by how much is still queued, and follows a pause, seek,
// mute or rate change by flushing and writing again. Headless runs have no output, and nothing is
// decoded for one. AudioOutputDevice is the desktop's speaker.
#pragma once

#include <cstddef>

namespace ui {

struct AudioFormat {
    int sampleRate = 48000;
    int channels = 2;
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual const AudioFormat& format() const = 0;
    // `frames` frames of format().channels samples each.
    virtual void enqueue(const float* samples, size_t frames) = 0;
    // The sound queued and not yet played.
    virtual double queuedSeconds() const = 0;
    virtual void setPaused(bool paused) = 0;
    // Drops what is queued (a seek, a stop).
    virtual void flush() = 0;
};

} // namespace ui
