// The script interface of the interactive overlay: what the page calls through its global
// "WwInterface" (getCurrentTime, pause, resume, seekToTime, isPlaying, getPlaybackRate, getMediaId,
// setActiveArea, getDeviceInfo, debugTouchable, getAnalyticsData, updateReducedAds), and the
// active areas the page named, which decide where the overlay takes touches.
//
// The player is held weakly: a page that outlives its playback reads time 0 and rate 0 and its
// calls to the player do nothing.
#pragma once

#include "platform/av/Time.h"
#include "playback/ActiveArea.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace av {
class Player;
}

// Answers whether a point of the overlay (its own coordinates) is one where the page takes touches.
class ActiveAreaChecker {
public:
    virtual ~ActiveAreaChecker() = default;
    virtual bool isInActiveArea(double x, double y) const = 0;
};

class JSInterface : public ActiveAreaChecker {
public:
    // The names the page calls, in the order the interface declares them.
    static const std::vector<std::string_view>& exportedFunctionNames();

    JSInterface(std::weak_ptr<av::Player> mediaPlayer, std::string airingId);

    double getCurrentTime() const;
    void pause();
    void resume();
    void seekToTime(double seconds);
    // Where seekToTime goes: the whole seconds, the fraction cut toward zero (timescale 1); nothing
    // for a value that is not a finite number.
    static std::optional<av::Time> seekTimeForSeconds(double seconds);
    bool isPlaying() const;
    double getPlaybackRate() const;
    const std::string& getMediaId() const { return m_airingId; }
    void setActiveArea(std::string_view json);
    std::string getDeviceInfo() const { return {}; }
    bool debugTouchable() const { return false; }
    std::string getAnalyticsData() const;
    void updateReducedAds();

    // One call as the page makes it: `arguments` is the script's argument list.
    nlohmann::json call(std::string_view name, const nlohmann::json& arguments);

    bool isInActiveArea(double x, double y) const override;
    const std::vector<ActiveArea>& activeAreaArray() const { return m_activeAreaArray; }

private:
    std::weak_ptr<av::Player> m_mediaPlayer;
    std::string m_airingId;
    std::vector<ActiveArea> m_activeAreaArray;
};
