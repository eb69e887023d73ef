// The tabs of the show page, by index.
#pragma once

enum class CRVNShowTab : int {
    Latest = 0, // "LATEST"
    List = 1, // "EPISODES" for a show, "MOVIES" for a movie or a movie collection, "TITLES" for another collection
    Extras = 2, // "EXTRAS"
};
