// The speaker on SDL's file audio driver ("disk"), which writes what would be heard to a file: what
// was queued comes out whole and in order, what was flushed never does. The driver is told to write
// about twenty times faster than real time, so the test waits for a few milliseconds only.
#include "platform/ui/AudioOutputDevice.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <thread>
#include <vector>

namespace {

TEST(AudioOutputDeviceTest, WritesWhatWasQueuedAndNothingThatWasFlushed)
{
    const auto file = qmtest::dataDirectory() / "speaker.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1); // milliseconds between buffers of 1024 frames
    auto opened = ui::AudioOutputDevice::open();
    ASSERT_TRUE(opened.ok()) << opened.error().localizedDescription();
    auto speaker = std::move(opened).value();
    EXPECT_EQ(speaker->driverName(), "disk");
    const ui::AudioFormat format = speaker->format();
    ASSERT_EQ(format.sampleRate, 48000);
    ASSERT_EQ(format.channels, 2);

    // A quarter of a second of 1 kHz, left and right.
    constexpr size_t kFrames = 12000;
    std::vector<float> tone;
    for (size_t i = 0; i < kFrames; ++i) {
        const float sample = 0.5f * float(std::sin(2 * std::numbers::pi * 1000 * double(i) / 48000));
        tone.push_back(sample);
        tone.push_back(sample);
    }
    speaker->enqueue(tone.data(), kFrames);
    EXPECT_NEAR(speaker->queuedSeconds(), 0.25, 1e-9);
    speaker->setPaused(false);
    // The driver's thread plays it out (real time, bounded).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (speaker->queuedSeconds() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(speaker->queuedSeconds(), 0);

    // Queued while paused, then flushed: never heard.
    speaker->setPaused(true);
    std::vector<float> loud(48000 * 2, 0.9f);
    speaker->enqueue(loud.data(), 48000);
    speaker->flush();
    EXPECT_EQ(speaker->queuedSeconds(), 0);
    speaker.reset();

    std::ifstream in(file, std::ios::binary);
    std::vector<float> written;
    for (float sample; in.read(reinterpret_cast<char*>(&sample), sizeof sample);)
        written.push_back(sample);
    size_t first = written.size(), last = 0;
    for (size_t i = 0; i < written.size(); ++i) {
        if (written[i] != 0) {
            first = std::min(first, i);
            last = i;
        }
    }
    ASSERT_LT(first, written.size());
    // The tone whole (it starts and ends on a zero crossing, so its first and last nonzero samples
    // are one frame in), and nothing of the flushed samples.
    EXPECT_EQ((last - first) / 2 + 1, kFrames - 1);
    for (size_t i = 2; i < kFrames * 2; i += 997)
        EXPECT_EQ(written[first - 2 + i], tone[i]) << i;
}

TEST(AudioOutputDeviceTest, SaysWhyWhenThereIsNoSound)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    auto opened = ui::AudioOutputDevice::open();
    ASSERT_FALSE(opened.ok());
    EXPECT_NE(opened.error().localizedDescription().find("no sound"), std::string::npos) << opened.error().localizedDescription();
}

} // namespace
