#pragma once

#include <memory>
#include <string_view>

class CRVNScheduleVideoItemViewModel;
class QMContent;

// "EpisodeClicked" for a programme's watch button, from the given source: each of the episode's and
// show's ids and names that the programme has is sent; a missing one is left out on its own.
void dispatchEpisodeClicked(const CRVNScheduleVideoItemViewModel& item, std::string_view source);

// "ShowClicked" for a show opened from a schedule, from the given source, with the show's name and id
// when there is a show.
void dispatchShowClicked(const std::shared_ptr<QMContent>& show, std::string_view source);
