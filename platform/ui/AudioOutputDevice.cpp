#include "platform/ui/AudioOutputDevice.h"

#include <SDL.h>

namespace ui {

namespace {

constexpr int kPreferredSampleRate = 48000;
constexpr int kPreferredChannels = 2;
// About 21 ms at 48 kHz: what SDL hands the device at a time.
constexpr int kDeviceBufferFrames = 1024;

fnd::Error audioError(int code, const std::string& message)
{
    return fnd::Error::withDescription(kAudioOutputDeviceErrorDomain, code, message);
}

} // namespace

fnd::Result<std::unique_ptr<AudioOutputDevice>> AudioOutputDevice::open()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return audioError(1, std::string("no sound: ") + SDL_GetError());
    SDL_AudioSpec wanted {};
    wanted.freq = kPreferredSampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = kPreferredChannels;
    wanted.samples = kDeviceBufferFrames;
    SDL_AudioSpec obtained {};
    // Float samples always (SDL converts for the hardware); the rate and channels may be the device's own.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device == 0) {
        std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return audioError(2, "no sound: the audio output does not open: " + reason);
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    return std::unique_ptr<AudioOutputDevice>(new AudioOutputDevice(device, AudioFormat { obtained.freq, obtained.channels }, driver ? driver : ""));
}

AudioOutputDevice::AudioOutputDevice(uint32_t device, AudioFormat format, std::string driver)
    : m_device(device), m_format(format), m_driver(std::move(driver))
{
}

AudioOutputDevice::~AudioOutputDevice()
{
    SDL_CloseAudioDevice(m_device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutputDevice::enqueue(const float* samples, size_t frames)
{
    if (frames == 0)
        return;
    const size_t bytes = frames * static_cast<size_t>(m_format.channels) * sizeof(float);
    // A failure here (out of memory) loses these samples; the mixer sees the shorter queue and
    // follows it.
    SDL_QueueAudio(m_device, samples, static_cast<Uint32>(bytes));
}

double AudioOutputDevice::queuedSeconds() const
{
    const double bytesPerSecond = static_cast<double>(m_format.sampleRate) * m_format.channels * sizeof(float);
    return static_cast<double>(SDL_GetQueuedAudioSize(m_device)) / bytesPerSecond;
}

void AudioOutputDevice::setPaused(bool paused)
{
    SDL_PauseAudioDevice(m_device, paused ? 1 : 0);
}

void AudioOutputDevice::flush()
{
    SDL_ClearQueuedAudio(m_device);
}

} // namespace ui
