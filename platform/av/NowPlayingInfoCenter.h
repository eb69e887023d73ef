// What the system shows of the media playing now (lock screen, control centre): one dictionary,
// replaced whole. Changes are recorded in sdk::SdkCallRecorder under the service "nowPlaying":
// players refresh the dictionary many times a second, so a change that only moves the elapsed time
// (and the progress with it) within the same whole second is not recorded again.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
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
    std::optional<nlohmann::json> m_recorded; // what the last recorded change showed, to the whole second
};

} // namespace av
