// The players' sound on the manual clock: what a speaker playing on the loop's clock hears of the
// local streams' tone (440 Hz) while the playhead moves, stands, jumps and is muted, and while the
// main thread is busy; the decoder of a segment's audio; and, once, on real time: an episode played
// for 3 s to SDL's file audio driver.
#include "platform/av/AudioDecoder.h"
#include "platform/av/AudioMixer.h"
#include "platform/av/Player.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/AudioOutputDevice.h"
#include "support/TestEnvironment.h"
#include "ClockSpeaker.h"
#include "StreamServer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

namespace {

using av::Player;
using av::PlayerItem;
using av::PlayerItemStatus;
using av::Time;
using av::URLAsset;

constexpr double kToneFrequency = 440;
constexpr double kToneAmplitude = 0.25;

using avtest::ClockSpeaker;

// What was heard over a span of frames: its peak, and the tone's phase against the one expected
// when the item's time at the span's first frame is `itemSeconds` (0 when in step).
struct Listening {
    float peak = 0;
    double phaseError = 0; // radians, -pi ... pi
};

Listening listen(const std::vector<float>& heard, size_t from, size_t to, double itemSeconds, int sampleRate = 48000)
{
    Listening out;
    double sine = 0, cosine = 0;
    for (size_t i = from; i < to && i < heard.size(); ++i) {
        out.peak = std::max(out.peak, std::abs(heard[i]));
        const double phase = 2 * std::numbers::pi * kToneFrequency * (itemSeconds + double(i - from) / sampleRate);
        sine += heard[i] * std::sin(phase);
        cosine += heard[i] * std::cos(phase);
    }
    out.phaseError = std::atan2(cosine, sine);
    return out;
}

// The strongest frequency of the samples between 50 Hz and 4 kHz, to the nearest 10 Hz.
double strongestFrequency(const float* samples, size_t count, int sampleRate = 48000)
{
    double best = 0, bestPower = -1;
    for (double f = 50; f <= 4000; f += 10) {
        // Goertzel
        const double coefficient = 2 * std::cos(2 * std::numbers::pi * f / sampleRate);
        double s1 = 0, s2 = 0;
        for (size_t i = 0; i < count; ++i) {
            const double s = samples[i] + coefficient * s1 - s2;
            s2 = s1;
            s1 = s;
        }
        const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
        if (power > bestPower) {
            bestPower = power;
            best = f;
        }
    }
    return best;
}

// The difference of two phases, -pi ... pi.
double phaseDifference(double a, double b)
{
    return std::remainder(a - b, 2 * std::numbers::pi);
}

// The tone's phase error in the sound the decoder makes of a segment of QZVT1001 (the codec's own
// delay: MP2's filter bank delays its output by 481 samples, 10 ms), which the player's sound
// must show too, and nothing more.
double codecPhaseError()
{
    auto catalogue = qmlocal::SampleCatalogue::load(qmlocal::SampleCatalogue::defaultDirectory(), qmlocal::CatalogueOrigins { "http://a", "http://b", "http://c" });
    qmlocal::HlsStreams hls(catalogue.value());
    auto bytes = hls.segment("QZVT1001", 800000, 2);
    auto segment = av::SegmentReader::read(*bytes.value());
    auto sound = av::AudioDecoder::decodeFirstAudioStream(segment.value(), 48000, 2).value();
    std::vector<float> left;
    for (size_t i = 0; i < sound.frameCount(); ++i)
        left.push_back(sound.samples[i * 2]);
    // Segment 2 starts at 12 s.
    const double itemTime = 12 + (sound.startTime - segment.value().startTime());
    return listen(left, 4800, 48000, itemTime + 0.1).phaseError;
}

class PlayerSoundTest : public ::testing::Test {
protected:
    void SetUp() override { av::AudioMixer::shared().setOutput(speaker); }
    void TearDown() override { av::AudioMixer::shared().setOutput(nullptr); }

    std::shared_ptr<Player> load(std::string_view path)
    {
        auto item = PlayerItem::playerItemWithAsset(URLAsset::assetWithURL(streams.url(path)));
        item->setPreferredPeakBitRate(1500000);
        auto player = Player::playerWithPlayerItem(item);
        EXPECT_TRUE(loop.runUntil([&] { return item->status() != PlayerItemStatus::Unknown; }));
        EXPECT_TRUE(loop.runUntilIdle());
        return player;
    }
    void advance(double seconds) { avtest::advanceClock(loop, seconds); }
    size_t now() const { return speaker->frameAt(fnd::RunLoop::main().now()); }

    avtest::StreamServer streams;
    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<ClockSpeaker> speaker = std::make_shared<ClockSpeaker>();
    const double codecPhase = codecPhaseError();
};

TEST_F(PlayerSoundTest, TheToneIsHeardInStepWithThePlayheadForAsLongAsItMovesAndSilenceWhilePaused)
{
    auto player = load("/streams/QZVT1001.m3u8?pbs=a");
    advance(0.5);
    const size_t playedAt = now();
    player->play();
    advance(3);
    const size_t pausedAt = now();
    player->pause();
    EXPECT_DOUBLE_EQ(player->currentSeconds(), 3.0);
    advance(1);

    const auto& heard = speaker->heard();
    ASSERT_EQ(heard.size(), now());
    // Silence before the play and after the pause, to the frame.
    EXPECT_EQ(listen(heard, 0, playedAt, 0).peak, 0);
    EXPECT_EQ(listen(heard, pausedAt, heard.size(), 0).peak, 0);
    // In between, 3 s of the tone: its frequency, its loudness, and the phase of the stream's time.
    EXPECT_EQ(strongestFrequency(heard.data() + playedAt, pausedAt - playedAt), kToneFrequency);
    for (double second : { 0.0, 1.0, 2.0 }) {
        SCOPED_TRACE(second);
        const size_t from = playedAt + size_t(second * 48000);
        auto heardThen = listen(heard, from + 480, from + 48000, second + 0.01);
        EXPECT_NEAR(heardThen.peak, kToneAmplitude, 0.02);
        EXPECT_NEAR(phaseDifference(heardThen.phaseError, codecPhase), 0, 0.2);
    }
    EXPECT_GT(std::abs(heard[pausedAt - 10]), 0);
}

TEST_F(PlayerSoundTest, ASeekAStallMuteAndVolumeAreHeardAtOnce)
{
    auto player = load("/streams/QZVT1001.m3u8?pbs=a");
    player->play();
    advance(1);

    // A seek lands on the tone of its target time (a segment not yet read: silence until it is).
    const std::string held = "/streams/QZVT1001/800000/7.ts";
    streams.hold(held);
    bool sought = false;
    player->seekToTime(Time::withSeconds(43.2, Time::kPreferredTimescale), [&](bool finished) { sought = finished; });
    const size_t seekAt = now();
    ASSERT_TRUE(loop.runUntil([&] { return streams.isHolding(held); }));
    loop.runFor(0.5);
    EXPECT_EQ(listen(speaker->heard(), seekAt, now(), 0).peak, 0);
    streams.release(held);
    ASSERT_TRUE(loop.runUntil([&] { return sought; }));
    const size_t resumedAt = now();
    advance(1);
    auto afterSeek = listen(speaker->heard(), resumedAt + 480, now(), 43.2 + 0.01);
    EXPECT_NEAR(afterSeek.peak, kToneAmplitude, 0.02);
    EXPECT_NEAR(phaseDifference(afterSeek.phaseError, codecPhase), 0, 0.2);

    // Muted: silence from the instant; half the volume: half as loud.
    const size_t mutedAt = now();
    player->setMuted(true);
    advance(0.5);
    EXPECT_EQ(listen(speaker->heard(), mutedAt, now(), 0).peak, 0);
    player->setMuted(false);
    player->setVolume(0.5);
    const size_t halfAt = now();
    const double halfFrom = player->currentSeconds();
    advance(0.5);
    auto half = listen(speaker->heard(), halfAt + 480, now(), halfFrom + 0.01);
    EXPECT_NEAR(half.peak, kToneAmplitude / 2, 0.01);
    EXPECT_NEAR(phaseDifference(half.phaseError, codecPhase), 0, 0.2);
    player->setVolume(7);
    EXPECT_EQ(player->volume(), 1);

    // A player that goes away goes quiet.
    const size_t goneAt = now();
    player.reset();
    advance(0.5);
    EXPECT_EQ(listen(speaker->heard(), goneAt, now(), 0).peak, 0);
}

TEST_F(PlayerSoundTest, TwoPlayersAreMixedAndTheSpeakerFollowedWhenItDrifts)
{
    auto first = load("/streams/QZVT1001.m3u8?pbs=a");
    auto second = load("/streams/QZVT1002.m3u8?pbs=b");
    first->play();
    second->play();
    advance(1);
    // The same tone from the same stream time: twice as loud.
    const size_t from = now();
    advance(0.5);
    EXPECT_NEAR(listen(speaker->heard(), from, now(), 1).peak, 2 * kToneAmplitude, 0.04);

    // A speaker that plays out faster than the clock (its queue emptied): the mixer writes from
    // where the speaker stands again, at the playhead's time then.
    speaker->flush();
    const size_t emptiedAt = now();
    advance(0.5);
    const auto& heard = speaker->heard();
    // At most the mixer's tick of silence, then the tone in step again.
    const size_t tick = size_t(av::AudioMixer::kTickSeconds * 48000) + 1;
    const double secondsThen = first->currentSeconds() - 0.5;
    EXPECT_NEAR(phaseDifference(listen(heard, emptiedAt + tick, now(), secondsThen + double(tick) / 48000).phaseError, codecPhase), 0, 0.2);
}

TEST_F(PlayerSoundTest, WhatWasDecodedIsHeardWhileTheMainThreadIsBusy)
{
    auto player = load("/streams/QZVT1001.m3u8?pbs=a");
    player->play();
    advance(1);
    // A task that keeps the main thread for 2 s: the clock moves on, and nothing else runs meanwhile
    // (the mixer's wake-ups neither).
    const size_t blockedAt = now();
    const double secondsThen = player->currentSeconds();
    loop.loop().post([&] { loop.clock().advance(fnd::fromSeconds(2.0)); });
    loop.loop().runReady();
    const size_t freedAt = now();
    ASSERT_EQ(freedAt - blockedAt, size_t(2 * 48000));
    // The speaker played on what was queued, the tone in step with the playhead, 10 ms by 10 ms.
    const auto& heard = speaker->heard();
    for (size_t from = blockedAt; from + 480 <= freedAt; from += 480)
        ASSERT_NEAR(listen(heard, from, from + 480, 0).peak, kToneAmplitude, 0.02) << "silent " << double(from - blockedAt) / 48000 << " s into the wait";
    EXPECT_NEAR(phaseDifference(listen(heard, blockedAt, freedAt, secondsThen).phaseError, codecPhase), 0, 0.2);
    EXPECT_DOUBLE_EQ(player->currentSeconds(), secondsThen + 2);
}

TEST(PlayerSoundOnADeviceTest, AnEpisodePlayedForThreeSecondsWritesThreeSecondsOfItsToneThenSilence)
{
    // SDL's file driver at its real pace; the loop on the system clock (a run in the window).
    const auto file = qmtest::dataDirectory() / "speaker.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    unsetenv("SDL_DISKAUDIODELAY");
    auto opened = ui::AudioOutputDevice::open();
    ASSERT_TRUE(opened.ok()) << opened.error().localizedDescription();
    std::shared_ptr<ui::AudioOutputDevice> device = std::move(opened).value();
    const ui::AudioFormat format = device->format();
    av::AudioMixer::shared().setOutput(device);
    auto& loop = fnd::RunLoop::main();

    avtest::StreamServer streams;
    auto item = PlayerItem::playerItemWithAsset(URLAsset::assetWithURL(streams.url("/streams/QZVT1001.m3u8?pbs=a")));
    item->setPreferredPeakBitRate(1500000);
    auto player = Player::playerWithPlayerItem(item);
    ASSERT_TRUE(loop.runUntil([&] { return item->status() != PlayerItemStatus::Unknown; }, std::chrono::seconds(20)));
    ASSERT_TRUE(loop.runUntilIdle());
    // How far the driver had written when the play and the pause came: the tone must last as long
    // in the file as the driver ran meanwhile, whatever its pace.
    const double bytesPerSecond = double(format.sampleRate) * format.channels * sizeof(float);
    auto writtenSeconds = [&] { return double(std::filesystem::file_size(file)) / bytesPerSecond; };
    const auto playStarted = loop.now();
    player->play();
    const double playedAt = writtenSeconds();
    loop.runFor(std::chrono::seconds(3));
    player->pause();
    const double pausedAt = writtenSeconds();
    // The loop comes back from its three seconds late when the machine is busy: the playhead moves
    // for as long as the loop's clock ran.
    const double clockRan = fnd::toSeconds(loop.now() - playStarted);
    const double played = player->currentSeconds();
    loop.runFor(std::chrono::seconds(1));
    av::AudioMixer::shared().setOutput(nullptr);
    device.reset();

    std::ifstream in(file, std::ios::binary);
    std::vector<float> left;
    for (std::vector<float> frame(size_t(format.channels)); in.read(reinterpret_cast<char*>(frame.data()), std::streamsize(frame.size() * sizeof(float)));)
        left.push_back(frame[0]);
    size_t first = left.size(), last = 0;
    for (size_t i = 0; i < left.size(); ++i) {
        if (std::abs(left[i]) > 1e-4) {
            first = std::min(first, i);
            last = i;
        }
    }
    ASSERT_LT(first, left.size()) << "nothing was heard";
    EXPECT_GE(played, 2.95);
    EXPECT_NEAR(played, clockRan, 0.1);
    // The tone for as long as the playhead moved, then silence while paused. The file driver paces
    // itself by sleeping a whole number of milliseconds per buffer, a few percent slower than the
    // clock and more on a busy machine; the mixer follows it by fitting the playhead's sound to its
    // pace, so the tone lasts as long as the driver ran during the play (within its buffers), and
    // what the mixer had written ahead before the pause may still reach a driver that was behind.
    const double toneSeconds = double(last - first) / format.sampleRate;
    EXPECT_GE(toneSeconds, pausedAt - playedAt - 0.06);
    EXPECT_LE(toneSeconds, pausedAt - playedAt + av::AudioMixer::kLeadSeconds + 0.06);
    EXPECT_LE(toneSeconds, played + 0.03);
    EXPECT_GT(toneSeconds, played * 0.75);
    EXPECT_EQ(strongestFrequency(left.data() + first, last - first, format.sampleRate), kToneFrequency);
    EXPECT_GT(double(left.size() - last) / format.sampleRate, 0.8);
}

TEST(AudioDecoderTest, DecodesASegmentsSoundAtTheOutputsRateAndChannels)
{
    auto catalogue = qmlocal::SampleCatalogue::load(qmlocal::SampleCatalogue::defaultDirectory(), qmlocal::CatalogueOrigins { "http://a", "http://b", "http://c" });
    ASSERT_TRUE(catalogue.ok());
    qmlocal::HlsStreams hls(catalogue.value());
    auto bytes = hls.segment("QZVT1001", 800000, 2);
    ASSERT_TRUE(bytes.ok() && bytes.value());
    auto segment = av::SegmentReader::read(*bytes.value());
    ASSERT_TRUE(segment.ok());

    struct Case {
        int rate;
        int channels;
    };
    for (const Case& c : { Case { 48000, 2 }, Case { 44100, 1 }, Case { 22050, 6 } }) {
        SCOPED_TRACE(c.rate);
        auto sound = av::AudioDecoder::decodeFirstAudioStream(segment.value(), c.rate, c.channels);
        ASSERT_TRUE(sound.ok()) << sound.error().localizedDescription();
        EXPECT_EQ(sound.value().channels, c.channels);
        EXPECT_NEAR(sound.value().startTime, segment.value().startTime(), 0.03);
        // A whole segment of 6 s (the encoder's last frame may run on a little).
        EXPECT_NEAR(double(sound.value().frameCount()) / c.rate, 6, 0.05);
        std::vector<float> left;
        for (size_t i = 0; i < sound.value().frameCount(); ++i)
            left.push_back(sound.value().samples[i * c.channels]);
        EXPECT_EQ(strongestFrequency(left.data(), left.size(), c.rate), kToneFrequency);
    }

    // What cannot be: a format of no channels, a stream that is not sound, a segment without sound.
    EXPECT_EQ(av::AudioDecoder::decodeFirstAudioStream(segment.value(), 48000, 0).error().code, av::kAudioDecoderErrorBadFormat);
    EXPECT_EQ(av::AudioDecoder::create(*segment.value().firstStream(av::MediaKind::Video), 48000, 2).error().code, av::kAudioDecoderErrorNoDecoder);
}

} // namespace
