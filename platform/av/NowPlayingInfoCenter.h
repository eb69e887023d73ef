// What the system shows of the media playing now (lock screen, control centre): one dictionary,
// replaced whole. Every change is recorded in sdk::SdkCallRecorder under the service "nowPlaying".
#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

namespace av {

inline constexpr std::string_view MPMediaItemPropertyTitle = "MPMediaItemPropertyTitle";
inline constexpr std::string_view MPMediaItemPropertyPlaybackDuration = "MPMediaItemPropertyPlaybackDuration";
inline constexpr std::string_view MPNowPlayingInfoPropertyElapsedPlaybackTime = "MPNowPlayingInfoPropertyElapsedPlaybackTime";
inline constexpr std::string_view MPNowPlayingInfoPropertyPlaybackRate = "MPNowPlayingInfoPropertyPlaybackRate";
inline constexpr std::string_view MPNowPlayingInfoPropertyExternalContentIdentifier = "MPNowPlayingInfoPropertyExternalContentIdentifier";
inline constexpr std::string_view MPNowPlayingInfoPropertyPlaybackProgress = "MPNowPlayingInfoPropertyPlaybackProgress";

class NowPlayingInfoCenter {
public:
    static NowPlayingInfoCenter& defaultCenter();

    // An object (or null: nothing plays); anything else is taken as null.
    const nlohmann::json& nowPlayingInfo() const { return m_info; }
    void setNowPlayingInfo(nlohmann::json info);

private:
    NowPlayingInfoCenter() = default;
    nlohmann::json m_info;
};

} // namespace av
