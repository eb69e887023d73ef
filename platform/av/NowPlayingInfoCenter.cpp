#include "platform/av/NowPlayingInfoCenter.h"

#include "platform/sdk/SdkCallRecorder.h"

namespace av {

NowPlayingInfoCenter& NowPlayingInfoCenter::defaultCenter()
{
    static auto* center = new NowPlayingInfoCenter; // lives for the process
    return *center;
}

void NowPlayingInfoCenter::setNowPlayingInfo(nlohmann::json info)
{
    if (!info.is_object())
        info = nullptr;
    sdk::SdkCallRecorder::shared().record("nowPlaying", "setNowPlayingInfo", { { "info", info } });
    m_info = std::move(info);
}

} // namespace av
