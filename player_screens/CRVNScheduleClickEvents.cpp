/*
 * Turns taps on the schedule into custom analytics events: each function starts a text map with
 * the tap's source, adds what it knows of the episode or show, and hands it to the shared
 * dispatcher.
 */
#include "player_screens/CRVNScheduleClickEvents.h"

#include "content/CRVNScheduleVideoItemViewModel.h"
#include "content/QMContent.h"
#include "tracking/CRVNTrackableEventDispatcher.h"

#include <map>
#include <optional>
#include <string>

void dispatchEpisodeClicked(const CRVNScheduleVideoItemViewModel& item, std::string_view source)
{
    std::map<std::string, std::string> data { { "source", std::string(source) } };
    // An unset value adds no key at all, so an item with only a video id sends just source and
    // episode_id.
    const auto put = [&data](const char* key, const std::optional<std::string>& value) {
        if (value)
            data[key] = *value;
    };
    put("episode_id", item.videoId());
    put("episode_name", item.videoTitle());
    put("show_id", item.showId());
    put("show_name", item.showName());
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchCustomEvent("EpisodeClicked", data);
}

void dispatchShowClicked(const std::shared_ptr<QMContent>& show, std::string_view source)
{
    std::map<std::string, std::string> data { { "source", std::string(source) } };
    if (show) {
        data["show_name"] = show->name();
        data["show_id"] = show->_id();
    }
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchCustomEvent("ShowClicked", data);
}
