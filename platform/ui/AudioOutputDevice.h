// The desktop's speaker as an AudioOutput (SDL2 audio): float samples queued to SDL's default
// output device, which plays them on its own thread. The device asks for 48 kHz stereo and takes
// the format SDL gives it (the rate and channels may differ; the format says which).
//
// SDL's driver is the user's (SDL_AUDIODRIVER; the "disk" driver writes what would be heard to
// SDL_DISKAUDIOFILE, which the tests read). One device at a time; main thread only.
#pragma once

#include "platform/foundation/Error.h"
#include "platform/ui/AudioOutput.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ui {

inline constexpr std::string_view kAudioOutputDeviceErrorDomain = "AudioOutputDevice";

class AudioOutputDevice final : public AudioOutput {
public:
    // Opens the default output, paused; the error says why there is none.
    static fnd::Result<std::unique_ptr<AudioOutputDevice>> open();
    ~AudioOutputDevice() override;
    AudioOutputDevice(const AudioOutputDevice&) = delete;
    AudioOutputDevice& operator=(const AudioOutputDevice&) = delete;

    // The SDL audio driver in use ("pulseaudio", "alsa", "disk", ...).
    const std::string& driverName() const { return m_driver; }

    const AudioFormat& format() const override { return m_format; }
    void enqueue(const float* samples, size_t frames) override;
    double queuedSeconds() const override;
    void setPaused(bool paused) override;
    void flush() override;

private:
    AudioOutputDevice(uint32_t device, AudioFormat format, std::string driver);

    uint32_t m_device;
    AudioFormat m_format;
    std::string m_driver;
};

} // namespace ui
