#pragma once

#include <memory>
#include <string_view>

class CRVNScheduleVideoItemViewModel;

// "EpisodeClicked" for a programme's watch button, from the given source: each of the episode's and
// show's ids and names that the programme has is sent; a missing one is left out on its own.
void dispatchEpisodeClicked(const CRVNScheduleVideoItemViewModel& item, std::string_view source);
