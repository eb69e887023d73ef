// The sound of a playing episode (the local streams' 440 Hz tone) through SDL's file audio driver
// ("disk", which paces itself as a speaker would and writes what would be heard to a file) for 60 s
// of real time, while the main thread stalls for 100 ms out of every 200 ms (a slow frame after
// each short one). Goal: no silent 10 ms block between the tone's first and last sample
// (counter silent_blocks: 0). Runs once; about a minute. The episode is the sample catalogue's
// first, its stream found as the application finds it (the video information's stream URL).
#include "content/CRVNWatchService.h"
#include "platform/av/AudioMixer.h"
#include "platform/av/Player.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/AudioOutputDevice.h"
#include "tools/local_services/LocalServices.h"
#include "tools/local_services/VideoPlatformReplies.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// The stream of the catalogue's first episode, from the video information the local video platform
// gives for it; nothing when the catalogue has no episode or the reply no stream.
std::optional<std::string> firstEpisodeStream(const qmlocal::LocalServices& services)
{
    using qmlocal::Service;
    const std::string videoPlatform = services.origin(Service::VideoPlatform);
    auto catalogue = qmlocal::SampleCatalogue::load(qmlocal::SampleCatalogue::defaultDirectory(),
        { services.origin(Service::Images), videoPlatform, services.origin(Service::Web) });
    if (!catalogue.ok())
        return std::nullopt;
    const auto index = catalogue.value().searchIndex();
    const auto& shows = qmlocal::catalogueList(index, "shows");
    const auto& seasons = shows.empty() ? shows : qmlocal::catalogueList(shows.front(), "seasons");
    const auto& episodes = seasons.empty() ? seasons : qmlocal::catalogueList(seasons.front(), "episodes");
    if (episodes.empty())
        return std::nullopt;
    const auto reply = qmlocal::videoInformationReply(catalogue.value(), qmlocal::catalogueText(episodes.front(), "partner_api_id"), videoPlatform);
    return CRVNWatchService::selectVideoURLFromAsset(reply.value(nlohmann::json::json_pointer("/videos/video/assets/asset"), nlohmann::json()));
}

void BM_ToneWhileTheMainThreadStalls100msHasNoSilent10msBlock(benchmark::State& state)
{
    const auto file = std::filesystem::temp_directory_path() / ("quillmere-stall-" + std::to_string(getpid()) + ".raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    unsetenv("SDL_DISKAUDIODELAY");
    auto services = qmlocal::LocalServices::start({});
    auto opened = ui::AudioOutputDevice::open();
    if (!services.ok() || !opened.ok()) {
        state.SkipWithError("no local services or no disk audio driver");
        return;
    }
    std::shared_ptr<ui::AudioOutputDevice> device = std::move(opened).value();
    const ui::AudioFormat format = device->format();
    av::AudioMixer::shared().setOutput(device);
    auto& loop = fnd::RunLoop::main();
    const auto stream = firstEpisodeStream(*services.value());
    if (!stream) {
        state.SkipWithError("the sample catalogue names no episode stream");
        return;
    }
    auto asset = av::URLAsset::assetWithURL(*stream + "?pbs=bench");
    auto item = av::PlayerItem::playerItemWithAsset(asset);
    item->setPreferredPeakBitRate(800000);
    auto player = av::Player::playerWithPlayerItem(item);
    loop.runUntil([&] { return item->status() != av::PlayerItemStatus::Unknown; }, std::chrono::seconds(20), std::chrono::seconds(20));
    loop.runUntilIdle();
    if (item->status() != av::PlayerItemStatus::ReadyToPlay) {
        state.SkipWithError(("the stream could not be loaded: " + *stream).c_str());
        return;
    }
    for (auto _ : state) {
        auto stall = fnd::Timer::scheduledTimerWithTimeInterval(0.2, true, [](fnd::Timer&) { std::this_thread::sleep_for(std::chrono::milliseconds(100)); });
        player->play();
        loop.runFor(std::chrono::seconds(60));
        player->pause();
        stall->invalidate();
        loop.runFor(std::chrono::milliseconds(500));
    }
    av::AudioMixer::shared().setOutput(nullptr);
    device.reset();

    std::ifstream in(file, std::ios::binary);
    std::vector<float> left;
    for (std::vector<float> frame(size_t(format.channels)); in.read(reinterpret_cast<char*>(frame.data()), std::streamsize(frame.size() * sizeof(float)));)
        left.push_back(frame[0]);
    std::filesystem::remove(file);
    size_t first = left.size(), last = 0;
    for (size_t i = 0; i < left.size(); ++i) {
        if (std::abs(left[i]) > 1e-4) {
            first = std::min(first, i);
            last = i;
        }
    }
    const size_t block = static_cast<size_t>(format.sampleRate / 100);
    int silent = 0, blocks = 0;
    for (size_t at = first; at + block <= last; at += block, ++blocks) {
        bool heard = false;
        for (size_t i = at; i < at + block && !heard; ++i)
            heard = std::abs(left[i]) > 1e-4;
        silent += !heard;
    }
    state.counters["silent_blocks"] = silent;
    state.counters["blocks"] = blocks;
    state.counters["tone_s"] = first < last ? static_cast<double>(last - first) / format.sampleRate : 0;
}
BENCHMARK(BM_ToneWhileTheMainThreadStalls100msHasNoSilent10msBlock)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
