// The mixer against speakers whose clocks run apart from the loop's: what is heard stays in step
// with the loop's clock, without a skip or a repeat, on a speaker 1 % fast or slow (and SDL's file
// driver's few percent), taking its queue a device buffer at a time.
#include "platform/av/AudioMixer.h"
#include "platform/foundation/ManualRunLoop.h"
#include "ClockSpeaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kFrequency = 1;
constexpr double kPeriod = 1 / kFrequency;
constexpr float kAmplitude = 0.5f;

// The loop's clock made heard (at 1 Hz, so that a frame heard up to half a second apart from its
// instant says by how much): a tone whose phase is the clock's time, in quadrature on the two
// channels, so that each frame heard says which instant it was mixed for.
class ClockTone : public av::AudioSource {
public:
    explicit ClockTone(fnd::TimePoint epoch) : m_epoch(epoch) {}
    bool isSounding() const override { return true; }
    void mixSound(fnd::TimePoint from, const ui::AudioFormat& format, float* mix, size_t frames) const override
    {
        const double start = fnd::toSeconds(from - m_epoch);
        for (size_t k = 0; k < frames; ++k) {
            const double phase = 2 * std::numbers::pi * kFrequency * (start + double(k) / format.sampleRate);
            mix[k * 2] += kAmplitude * float(std::sin(phase));
            mix[k * 2 + 1] += kAmplitude * float(std::cos(phase));
        }
    }

private:
    fnd::TimePoint m_epoch;
};

// The instant (seconds from the epoch, within half a period) the frame was mixed for, less the
// instant it is heard at.
double lateness(const avtest::ClockSpeaker& speaker, fnd::TimePoint epoch, size_t frame)
{
    const double mixedFor = std::atan2(speaker.heard(0)[frame], speaker.heard(1)[frame]) / (2 * std::numbers::pi * kFrequency);
    const double heardAt = fnd::toSeconds(speaker.instantOf(double(frame)) - epoch);
    return std::remainder(mixedFor - heardAt, kPeriod);
}

TEST(AudioMixerTest, ASpeakerWhoseClockRunsApartIsFollowedWithoutASkipOrARepeat)
{
    struct Case {
        double speed;
        double bound; // seconds the sound may be heard apart from its instant while the speed is learnt
    };
    // SDL's device takes 1,024 frames at a time: the queue says where the speaker stands within
    // 21 ms, and the sound is heard up to that much late. Until the speaker's speed is known, what
    // is queued ahead is timed by the speed believed: a few seconds of it at 1 % are tens of ms.
    const Case cases[] = { { 1.01, 0.07 }, { 0.99, 0.07 }, { 1.0, 0.025 }, { 1.035, 0.25 }, { 0.965, 0.25 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        fnd::testing::ManualRunLoop loop;
        const auto epoch = loop.now();
        ClockTone tone(epoch);
        auto speaker = std::make_shared<avtest::ClockSpeaker>(ui::AudioFormat { 48000, 2 }, c.speed, 1024);
        auto& mixer = av::AudioMixer::shared();
        mixer.addSource(&tone);
        mixer.setOutput(speaker);
        loop.runFor(90.0);
        const double step = mixer.step();
        mixer.removeSource(&tone);
        mixer.setOutput(nullptr);

        const size_t heard = speaker->heard().size();
        ASSERT_GT(heard, size_t(80 * 48000));
        double worst = 0, worstJump = 0, worstLate = 0, worstPitchChange = 0, worstLevel = 0;
        double previous = lateness(*speaker, epoch, 0);
        double previousPitch = 1;
        const size_t window = 4800;
        for (size_t i = 1; i < heard; ++i) {
            const double late = lateness(*speaker, epoch, i);
            // Never silent, never louder or softer.
            worstLevel = std::max(worstLevel, std::abs(std::hypot(double(speaker->heard(0)[i]), double(speaker->heard(1)[i])) - kAmplitude));
            worst = std::max(worst, std::abs(late));
            if (i > 60 * 48000)
                worstLate = std::max(worstLate, std::abs(late));
            // Frame to frame, a smooth tone: the instant mixed for moves on by a frame's time,
            // give or take the speaker's few percent.
            worstJump = std::max(worstJump, std::abs(std::remainder(late - previous, kPeriod)));
            previous = late;
            if (i % window == 0) {
                // Over 0.1 s, the pitch heard against the tone's: it changes in small steps.
                const double pitch = 1 + std::remainder(late - lateness(*speaker, epoch, i - window), kPeriod) / (double(window) / (48000 * c.speed));
                if (i > window)
                    worstPitchChange = std::max(worstPitchChange, std::abs(pitch - previousPitch));
                previousPitch = pitch;
            }
        }
        EXPECT_LT(worstLevel, 1e-3);
        EXPECT_LT(worstJump, 1e-5);
        EXPECT_LT(worstPitchChange, 0.004);
        EXPECT_LT(worst, c.bound);
        // Once the speaker's speed is known, the sound is heard where it was in step, within the
        // device's buffer.
        EXPECT_LT(worstLate, 0.025);
        EXPECT_NEAR(step, 1 / c.speed, 0.001);
    }
}

} // namespace
