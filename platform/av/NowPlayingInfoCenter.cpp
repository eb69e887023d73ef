#include "platform/av/NowPlayingInfoCenter.h"

#include "platform/sdk/SdkCallRecorder.h"

#include <cmath>

namespace av {

namespace {

// The information as a viewer would tell it apart: the elapsed time in whole seconds, no progress.
nlohmann::json toTheWholeSecond(const nlohmann::json& info)
{
    if (!info.is_object())
        return info;
    auto coarse = info;
    coarse.erase(std::string(MPNowPlayingInfoPropertyPlaybackProgress));
    const auto elapsed = coarse.find(std::string(MPNowPlayingInfoPropertyElapsedPlaybackTime));
    if (elapsed != coarse.end() && elapsed->is_number_float() && std::isfinite(elapsed->get<double>()))
        *elapsed = std::floor(elapsed->get<double>());
    return coarse;
}

} // namespace

NowPlayingInfoCenter& NowPlayingInfoCenter::defaultCenter()
{
    static auto* center = new NowPlayingInfoCenter; // lives for the process
    return *center;
}

void NowPlayingInfoCenter::setNowPlayingInfo(nlohmann::json info)
{
    if (!info.is_object())
        info = nullptr;
    auto coarse = toTheWholeSecond(info);
    if (!m_recorded || *m_recorded != coarse) {
        sdk::SdkCallRecorder::shared().record("nowPlaying", "setNowPlayingInfo", { { "info", info } });
        m_recorded = std::move(coarse);
    }
    m_info = std::move(info);
}

} // namespace av
