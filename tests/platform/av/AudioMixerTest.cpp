// The mixer against speakers whose clocks run apart from the loop's: what is heard stays in step
// with the loop's clock, without a skip or a repeat, on a speaker 1 % or 2 % fast or slow, taking
// its queue a device buffer at a time; a hiccup of the speaker is taken back smoothly and a speaker
// that stopped is followed at once.
#include "platform/av/AudioMixer.h"
#include "platform/foundation/ManualRunLoop.h"
#include "ClockSpeaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>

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

// The instant (seconds from the epoch, within half a period) the frame was mixed for.
double mixedFor(const avtest::ClockSpeaker& speaker, size_t frame)
{
    return std::atan2(speaker.heard(0)[frame], speaker.heard(1)[frame]) / (2 * std::numbers::pi * kFrequency);
}

// ... less the instant it is heard at.
double lateness(const avtest::ClockSpeaker& speaker, fnd::TimePoint epoch, size_t frame)
{
    return std::remainder(mixedFor(speaker, frame) - fnd::toSeconds(speaker.instantOf(double(frame)) - epoch), kPeriod);
}

// What was heard of the clock's tone from frame `from` up to `to`.
struct ClockHearing {
    double worst = 0; // seconds heard apart from its instant, at most
    double worstLevel = 0; // how far from the tone's level (silence: all of it)
    double worstJump = 0; // seconds the instant mixed for moved from one frame to the next, beyond a frame's time
    size_t jumps = 0; // frames where it moved by more than 1 ms
    double worstPitch = 0; // over 0.1 s, the pitch played against the tone's, apart from 1
    double worstPitchChange = 0; // ... and its change from one 0.1 s to the next
};

ClockHearing listenTo(const avtest::ClockSpeaker& speaker, fnd::TimePoint epoch, size_t from, size_t to = SIZE_MAX)
{
    ClockHearing out;
    const auto& left = speaker.heard(0);
    const auto& right = speaker.heard(1);
    const size_t window = 4800;
    // The time of a frame at the speaker's pace (a speaker that stops for a while leaves no gap in
    // what it plays).
    const double frameTime = 1 / (48000 * speaker.speed());
    double previous = mixedFor(speaker, from);
    std::optional<double> previousPitch;
    for (size_t i = from; i < std::min(to, left.size()); ++i) {
        const double late = lateness(speaker, epoch, i);
        out.worstLevel = std::max(out.worstLevel, std::abs(std::hypot(double(left[i]), double(right[i])) - kAmplitude));
        out.worst = std::max(out.worst, std::abs(late));
        const double mixed = mixedFor(speaker, i);
        const double jump = i == from ? 0 : std::abs(std::remainder(mixed - previous - frameTime, kPeriod));
        out.worstJump = std::max(out.worstJump, jump);
        out.jumps += jump > 0.001 ? 1 : 0;
        previous = mixed;
        if (i >= from + window && (i - from) % window == 0) {
            const double pitch = std::remainder(mixed - mixedFor(speaker, i - window), kPeriod) / (double(window) * frameTime);
            out.worstPitch = std::max(out.worstPitch, std::abs(pitch - 1));
            if (previousPitch)
                out.worstPitchChange = std::max(out.worstPitchChange, std::abs(pitch - *previousPitch));
            previousPitch = pitch;
        }
    }
    return out;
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
    const Case cases[] = { { 1.01, 0.08 }, { 0.99, 0.08 }, { 1.0, 0.025 }, { 1.02, 0.16 }, { 0.98, 0.16 } };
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

        ASSERT_GT(speaker->heard().size(), size_t(80 * 48000));
        const ClockHearing heard = listenTo(*speaker, epoch, 0);
        // Never silent, never louder or softer; frame to frame, a smooth tone: the instant heard
        // moves on by a frame's time, give or take the speaker's percent; its pitch changes in
        // small steps.
        EXPECT_LT(heard.worstLevel, 1e-3);
        EXPECT_LT(heard.worstJump, 1e-5);
        EXPECT_LT(heard.worstPitchChange, 0.004);
        EXPECT_LT(heard.worst, c.bound);
        // Once the speaker's speed is known, the sound is heard where it was in step, within the
        // device's buffer, at the tone's pitch.
        const ClockHearing settled = listenTo(*speaker, epoch, 60 * 48000);
        EXPECT_LT(settled.worst, 0.025);
        EXPECT_LT(settled.worstPitch, 0.003);
        EXPECT_NEAR(step, 1 / c.speed, 0.001);
    }
}

TEST(AudioMixerTest, AHiccupOfTheSpeakerIsTakenBackSmoothlyAndAGapAtOnce)
{
    fnd::testing::ManualRunLoop loop;
    const auto epoch = loop.now();
    ClockTone tone(epoch);
    auto speaker = std::make_shared<avtest::ClockSpeaker>(ui::AudioFormat { 48000, 2 }, 1.0, 1024);
    auto& mixer = av::AudioMixer::shared();
    mixer.addSource(&tone);
    mixer.setOutput(speaker);
    loop.runFor(20.0);
    // The speaker stops for 30 ms: it is heard 30 ms late, then brought back smoothly (within 2 %
    // of the pitch), not learnt as a speed.
    speaker->stall(0.03);
    loop.runFor(40.0);
    const size_t gapAt = speaker->heard().size();
    // A speaker that stopped for 0.3 s: followed at once, by one jump.
    speaker->stall(0.3);
    loop.runFor(5.0);
    mixer.removeSource(&tone);
    mixer.setOutput(nullptr);

    const ClockHearing hiccup = listenTo(*speaker, epoch, 0, gapAt);
    EXPECT_EQ(hiccup.jumps, 0u);
    EXPECT_LT(hiccup.worstPitch, 0.02);
    EXPECT_LT(hiccup.worstPitchChange, 0.004);
    const ClockHearing back = listenTo(*speaker, epoch, 50 * 48000, gapAt);
    EXPECT_LT(back.worst, 0.025);
    // After the gap, in step within the device's buffer at once.
    EXPECT_EQ(listenTo(*speaker, epoch, gapAt - 1).jumps, 1u);
    const ClockHearing afterGap = listenTo(*speaker, epoch, gapAt + 48000 / 10);
    EXPECT_LT(afterGap.worst, 0.025);
}

} // namespace
