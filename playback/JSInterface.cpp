/*
 * Lets a script drive the player and read playback and ad data through functions called by name.
 * call() takes the name and a JSON argument list, converts the first argument where one is needed,
 * and runs the matching method. The player is held weakly and locked for each use, so once it is
 * gone commands do nothing and queries answer 0 or false. Active areas set by the script stay here
 * for isInActiveArea() to test points against.
 */
#include "playback/JSInterface.h"

#include "platform/av/Player.h"
#include "platform/foundation/Device.h"
#include "playback/Watchwith.h"

#include <cmath>
#include <cstdlib>

namespace {

// A script value as a number, as the script engine converts it for a double parameter.
double numberValue(const nlohmann::json& value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_null())
        return 0;
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        char* end = nullptr;
        double number = std::strtod(text.c_str(), &end);
        // The whole text has to be a number: "12.5" gives 12.5, while "12px" gives NaN, which
        // seekTimeForSeconds() later turns down.
        return end && *end == '\0' ? number : std::nan("");
    }
    return std::nan("");
}

} // namespace

const std::vector<std::string_view>& JSInterface::exportedFunctionNames()
{
    // These names have to match the comparisons in call(); a name listed here without a branch
    // there would answer null and do nothing.
    static const std::vector<std::string_view> names { "getCurrentTime", "pause", "resume", "seekToTime", "isPlaying", "getPlaybackRate",
        "getMediaId", "setActiveArea", "getDeviceInfo", "debugTouchable", "getAnalyticsData", "updateReducedAds" };
    return names;
}

JSInterface::JSInterface(std::weak_ptr<av::Player> mediaPlayer, std::string airingId)
    : m_mediaPlayer(std::move(mediaPlayer))
    , m_airingId(std::move(airingId))
{
}

double JSInterface::getCurrentTime() const
{
    auto player = m_mediaPlayer.lock();
    if (!player)
        return 0;
    double seconds = player->currentSeconds();
    return std::isfinite(seconds) ? seconds : 0;
}

void JSInterface::pause()
{
    if (auto player = m_mediaPlayer.lock())
        player->pause();
}

void JSInterface::resume()
{
    if (auto player = m_mediaPlayer.lock())
        player->play();
}

std::optional<av::Time> JSInterface::seekTimeForSeconds(double seconds)
{
    // The limit lies just under 2 to the 53rd, so whole seconds are still exact in a double and
    // the cast to int64_t cannot overflow.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 9.0e15)
        return std::nullopt;
    // A timescale of 1 holds whole seconds only, and the fraction is cut toward zero: 12.9 becomes
    // 12 and -3.7 becomes -3.
    return av::Time::make(static_cast<int64_t>(std::trunc(seconds)), 1);
}

void JSInterface::seekToTime(double seconds)
{
    auto player = m_mediaPlayer.lock();
    auto time = seekTimeForSeconds(seconds);
    if (player && time)
        player->seekToTime(*time);
}

bool JSInterface::isPlaying() const
{
    // A negative rate counts as not playing, though getPlaybackRate() still reports it.
    return getPlaybackRate() > 0;
}

double JSInterface::getPlaybackRate() const
{
    auto player = m_mediaPlayer.lock();
    return player ? player->rate() : 0;
}

void JSInterface::setActiveArea(std::string_view json)
{
    // Cleared before parsing, so malformed text or anything but an array leaves no active areas
    // rather than the previous ones.
    m_activeAreaArray.clear();
    auto parsed = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !parsed.is_array())
        return;
    m_activeAreaArray.reserve(parsed.size());
    for (const auto& element : parsed)
        m_activeAreaArray.emplace_back(element);
}

std::string JSInterface::getAnalyticsData() const
{
    auto state = Watchwith::sharedInstance().getReducedAdsState();
    // The advertising identifier goes to the page only while the viewer allows ad tracking.
    const bool tracking = fnd::Device::currentDevice().isAdvertisingTrackingEnabled();
    nlohmann::json data = {
        { "advertisingId", tracking ? state->advertisingId() : std::string() },
        { "group", state->group().value_or("") },
        { "reducedAds", state->adState().value_or(nlohmann::json(false)) },
    };
    // The result is JSON text, not an object, so the caller has to parse it.
    return data.dump();
}

void JSInterface::updateReducedAds()
{
    Watchwith::sharedInstance().updateReducedAdsState();
}

nlohmann::json JSInterface::call(std::string_view name, const nlohmann::json& arguments)
{
    // A missing argument becomes null, which numberValue() reads as 0. The reference keeps the
    // temporary alive until the function returns.
    const nlohmann::json& first = arguments.is_array() && !arguments.empty() ? arguments[0] : nlohmann::json();
    if (name == "getCurrentTime")
        return getCurrentTime();
    if (name == "pause")
        pause();
    else if (name == "resume")
        resume();
    else if (name == "seekToTime")
        seekToTime(numberValue(first));
    else if (name == "isPlaying")
        return isPlaying();
    else if (name == "getPlaybackRate")
        return getPlaybackRate();
    else if (name == "getMediaId")
        return getMediaId();
    else if (name == "setActiveArea")
        setActiveArea(first.is_string() ? first.get_ref<const std::string&>() : std::string());
    else if (name == "getDeviceInfo")
        return getDeviceInfo();
    else if (name == "debugTouchable")
        return debugTouchable();
    else if (name == "getAnalyticsData")
        return getAnalyticsData();
    else if (name == "updateReducedAds")
        updateReducedAds();
    // Functions without a result answer null, and so does an unknown name.
    return nullptr;
}

bool JSInterface::isInActiveArea(double x, double y) const
{
    // Areas may overlap; the first one that holds the point settles it, and an empty list answers
    // false.
    for (const auto& area : m_activeAreaArray) {
        if (area.isIncluded(x, y))
            return true;
    }
    return false;
}
