// The player's costs on the main thread: one 60 Hz tick of a playing player with two periodic
// observers (goal under 20 us); the decode of the frame at the playhead when a snapshot draws its
// layer (goal under 30 ms); the next frame of a playing video, decoded in order for the window
// (goal under 4 ms, so that a 25 fps video leaves the 60 Hz window time to draw); the sound mixer
// topping its lead up at one of its wake-ups for two playing players, the speaker playing its queue
// out at its pace (a small part of the 30 ms between wake-ups); and drawing a playing video's picture
// into the window (below). The streams come from the local services, started in the process;
// reads of segments run outside the timed part.
#include "platform/av/AudioMixer.h"
#include "platform/av/Player.h"
#include "platform/av/PlayerLayer.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/graphics/ImageContext.h"
#include "tools/local_services/LocalServices.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

namespace {

qmlocal::LocalServices& services()
{
    static auto started = qmlocal::LocalServices::start({});
    if (!started.ok())
        std::abort();
    return *started.value();
}

// A player of an episode's middle variant, ready, with what it reads ahead read. An item's first
// variant is the master's first (the lowest) until the process has measured the network: an ad clip
// is read first, as the application reads its ads, so that it is the highest within the peak.
std::shared_ptr<av::Player> readyPlayer(fnd::testing::ManualRunLoop& loop)
{
    if (!av::Player::lastThroughputEstimate()) {
        auto clip = av::Player::playerWithPlayerItem(
            av::PlayerItem::playerItemWithAsset(av::URLAsset::assetWithURL(services().origin(qmlocal::Service::Ads) + "/ads/tidewater-bank-10.m3u8")));
        loop.runUntil([] { return av::Player::lastThroughputEstimate().has_value(); });
        loop.runUntilIdle();
    }
    auto asset = av::URLAsset::assetWithURL(services().origin(qmlocal::Service::VideoPlatform) + "/streams/QZVT1001.m3u8?pbs=bench");
    auto item = av::PlayerItem::playerItemWithAsset(asset);
    item->setPreferredPeakBitRate(4700000);
    auto player = av::Player::playerWithPlayerItem(item);
    loop.runUntil([&] { return item->status() != av::PlayerItemStatus::Unknown; });
    loop.runUntilIdle();
    return item->status() == av::PlayerItemStatus::ReadyToPlay ? player : nullptr;
}

void BM_PlayingPlayerTick(benchmark::State& state)
{
    fnd::testing::ManualRunLoop loop;
    auto player = readyPlayer(loop);
    if (!player) {
        state.SkipWithError("the stream could not be loaded");
        return;
    }
    int64_t calls = 0;
    auto interval = av::Time::withSeconds(1.0 / 60, 1000000000);
    auto first = player->addPeriodicTimeObserverForInterval(interval, [&](av::Time) { ++calls; });
    auto second = player->addPeriodicTimeObserverForInterval(interval, [&](av::Time time) { benchmark::DoNotOptimize(time.value); });
    player->play();
    for (auto _ : state) {
        loop.runFor(interval.seconds());
        if (loop.loop().pendingWorkCount() > 0) {
            // A segment is being read: waited for outside the measure.
            state.PauseTiming();
            loop.runUntilIdle();
            state.ResumeTiming();
        }
    }
    state.counters["calls"] = static_cast<double>(calls);
}
BENCHMARK(BM_PlayingPlayerTick)->Unit(benchmark::kMicrosecond);

void BM_SnapshotFrameDecode(benchmark::State& state)
{
    fnd::testing::ManualRunLoop loop;
    auto player = readyPlayer(loop);
    if (!player) {
        state.SkipWithError("the stream could not be loaded");
        return;
    }
    player->seekToTime(av::Time::make(5500, 1000)); // a frame late in its key-frame interval
    loop.runUntilIdle();
    for (auto _ : state) {
        av::PlayerLayer layer; // nothing kept from the last rendering
        layer.setPlayer(player);
        auto frame = layer.currentFrame();
        if (!frame) {
            state.SkipWithError("no frame at the playhead");
            return;
        }
        benchmark::DoNotOptimize(frame->pixelWidth());
    }
}
BENCHMARK(BM_SnapshotFrameDecode)->Unit(benchmark::kMillisecond);

void BM_PlayingVideoNextFrame(benchmark::State& state)
{
    fnd::testing::ManualRunLoop loop;
    auto player = readyPlayer(loop);
    if (!player) {
        state.SkipWithError("the stream could not be loaded");
        return;
    }
    auto layer = std::make_shared<av::PlayerLayer>();
    layer->setPlayer(player);
    player->play();
    for (auto _ : state) {
        loop.runFor(0.04); // one frame of the 25 fps stream
        if (loop.loop().pendingWorkCount() > 0) {
            state.PauseTiming();
            loop.runUntilIdle();
            state.ResumeTiming();
        }
        auto frame = layer->currentFrame();
        if (!frame) {
            state.SkipWithError("no frame at the playhead");
            return;
        }
        benchmark::DoNotOptimize(frame->pixelWidth());
    }
}
BENCHMARK(BM_PlayingVideoNextFrame)->Unit(benchmark::kMillisecond);

// Drawing the picture of a playing video into a window at 1.79 pixels a point, the layer as wide
// as the stream's pictures (Arg 100), somewhat narrower (85) or wider (130), its edges on no whole
// pixel: the picture is decoded at the size it lands on and drawn as a copy of its rows (goal under
// 1 ms for the 960 x 540 pictures). Decoding the next picture runs outside the timed part.
void BM_PlayingVideoFrameDrawn(benchmark::State& state)
{
    fnd::testing::ManualRunLoop loop;
    auto player = readyPlayer(loop);
    if (!player) {
        state.SkipWithError("the stream could not be loaded");
        return;
    }
    constexpr double kScale = 1.79;
    auto layer = std::make_shared<av::PlayerLayer>();
    layer->setPlayer(player);
    auto own = layer->currentFrame();
    if (!own) {
        state.SkipWithError("no frame at the playhead");
        return;
    }
    const double factor = static_cast<double>(state.range(0)) / 100;
    const gfx::Size size { own->pixelWidth() * factor / kScale, own->pixelHeight() * factor / kScale };
    layer->setFrame({ 0, 0, size.width, size.height });
    gfx::ImageContext target({ size.width + 1, size.height + 1 }, true, kScale);
    target.context().translateCTM(0.3, 0.3);
    player->play();
    for (auto _ : state) {
        state.PauseTiming();
        loop.runFor(0.04); // one frame of the 25 fps stream
        loop.runUntilIdle();
        if (!layer->currentFrame()) {
            state.SkipWithError("no frame at the playhead");
            return;
        }
        state.ResumeTiming();
        layer->drawContents(target.context());
    }
    state.counters["picture_width"] = static_cast<double>(layer->currentFrame()->pixelWidth());
}
BENCHMARK(BM_PlayingVideoFrameDrawn)->Arg(100)->Arg(85)->Arg(130)->Unit(benchmark::kMicrosecond);

// A video picture of 1333 x 750 pixels (1920 x 1080 decoded for a 666.6-point layer at 2 pixels a
// point) drawn where its edges round to 1334 columns: its own pixels are copied as rows and the
// column past them repeats its last one. Goal: the cost of a copy of its rows (10 ms when the
// repeated column made the whole fill go pixel by pixel).
void BM_VideoPictureDrawnWithAColumnToRepeat(benchmark::State& state)
{
    cairo_surface_t* pixels = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1333, 750);
    cairo_t* cr = cairo_create(pixels);
    cairo_set_source_rgb(cr, 0.2, 0.4, 0.6);
    cairo_paint(cr);
    cairo_destroy(cr);
    const auto picture = gfx::Image::imageWithSurface(pixels, 1); // adopts the surface
    gfx::ImageContext target({ 668, 376 }, true, 2);
    for (auto _ : state)
        target.context().drawImage(*picture, { 0.2, 0, 666.6, 375 });
}
BENCHMARK(BM_VideoPictureDrawnWithAColumnToRepeat)->Unit(benchmark::kMicrosecond);

// An output that plays its queue out at the format's rate on the run loop's clock, as a sound card
// does: each of the mixer's wake-ups finds the queue short by what the speaker played since the last
// one, and writes that much. (An output whose queue is always empty has the mixer find the speaker
// its whole lead behind at every fill, and write all of it again.)
class PacedOutput : public ui::AudioOutput {
public:
    const ui::AudioFormat& format() const override { return m_format; }
    void enqueue(const float* samples, size_t frames) override
    {
        benchmark::DoNotOptimize(samples[frames * static_cast<size_t>(m_format.channels) - 1]);
        playUpToNow();
        m_queued += static_cast<double>(frames);
    }
    double queuedSeconds() const override
    {
        playUpToNow();
        return m_queued / m_format.sampleRate;
    }
    void setPaused(bool paused) override
    {
        playUpToNow();
        m_paused = paused;
    }
    void flush() override
    {
        playUpToNow();
        m_queued = 0;
        ++m_flushes;
    }
    int flushes() const { return m_flushes; }

private:
    void playUpToNow() const
    {
        const auto now = fnd::RunLoop::main().now();
        if (!m_paused)
            m_queued = std::max(0.0, m_queued - fnd::toSeconds(now - m_playedUntil) * m_format.sampleRate);
        m_playedUntil = now;
    }

    ui::AudioFormat m_format;
    mutable double m_queued = 0; // frames
    mutable fnd::TimePoint m_playedUntil = fnd::RunLoop::main().now();
    bool m_paused = true;
    int m_flushes = 0;
};

// The mixer's work at each of its wake-ups for two playing players: the clock moves on by one
// wake-up's interval, the speaker having played that much of the queue, and the fill tops the lead
// up again (some 30 ms of sound). What the players do meanwhile (their timers, reads and decoding)
// runs outside the timed part. "frames" is what each fill wrote; "rewrites" counts the fills that
// dropped the queue and wrote the whole lead again (none while the speaker keeps its pace).
void BM_SoundMixerLead(benchmark::State& state)
{
    fnd::testing::ManualRunLoop loop;
    auto& mixer = av::AudioMixer::shared();
    auto output = std::make_shared<PacedOutput>();
    mixer.setOutput(output);
    auto first = readyPlayer(loop);
    auto second = readyPlayer(loop);
    if (!first || !second) {
        mixer.setOutput(nullptr);
        state.SkipWithError("the stream could not be loaded");
        return;
    }
    first->play();
    second->play();
    loop.runFor(0); // the first fill writes the whole lead
    loop.runUntilIdle();
    const uint64_t framesBefore = mixer.framesWritten();
    const int flushesBefore = output->flushes();
    for (auto _ : state) {
        state.PauseTiming();
        // The clock reaches the mixer's next wake-up; the fill below is that wake-up's work (the
        // wake-up itself then finds nothing to write).
        loop.clock().advance(fnd::fromSeconds(av::AudioMixer::kTickSeconds));
        state.ResumeTiming();
        mixer.fill();
        state.PauseTiming();
        loop.runFor(0);
        if (loop.loop().pendingWorkCount() > 0)
            loop.runUntilIdle();
        state.ResumeTiming();
    }
    state.counters["frames"] = static_cast<double>(mixer.framesWritten() - framesBefore) / static_cast<double>(state.iterations());
    state.counters["rewrites"] = output->flushes() - flushesBefore;
    // Else the figure is not that of the wake-ups' top-ups.
    if (first->rate() == 0 || second->rate() == 0)
        state.SkipWithError("a player stopped playing");
    else if (output->flushes() != flushesBefore)
        state.SkipWithError("the mixer wrote its whole lead again");
    mixer.setOutput(nullptr);
}
BENCHMARK(BM_SoundMixerLead)->Unit(benchmark::kMicrosecond)->Iterations(2000); // a minute of playback

} // namespace
