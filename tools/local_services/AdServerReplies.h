// The local ad server's decisions: what POST /ad/request answers for the request the ad client
// posts (the context's JSON, AdDecisioning.h), in the reply form of AdReply.h.
//
// - A request with site-section non-temporal slots gets each of them back as a display slot with
//   one sponsor image of the slot's size (124 x 28 for the show pages' sponsor).
// - A request with a video asset of the catalogue gets: a pre-roll of two ads (15 s, 10 s) unless the
//   video says "ad_preroll": false; a mid-roll of one 15 s ad at each of the video's "cue_points",
//   else every 600 s below its duration; a post-roll of one 10 s ad. An asset unknown to the
//   catalogue is taken with the request's duration.
// - Anything else gets no slots.
// The ads are the catalogue's creatives, played from the ad server's HLS clips; each has a
// click-through page on the ad server. Deterministic apart from the transaction id given.
#pragma once

#include "tools/local_services/SampleCatalogue.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace qmlocal {

inline constexpr double kMidRollSpacingSeconds = 600;

// Nothing when the request is not a JSON object (the server answers 400).
std::optional<nlohmann::json> adRequestReply(const SampleCatalogue& catalogue, const nlohmann::json& request, std::string_view adsOrigin,
    std::string_view transactionId);

// The sponsor image of a display slot, "/ads/sponsors/<width>x<height>.png": a PNG of that size
// (at twice the points); nothing for another path or an unreasonable size.
std::optional<std::string> sponsorImagePNG(std::string_view path);

// The click-through page of a creative, "/ads/advertisers/<creative>.html"; nothing for an unknown
// creative.
std::optional<std::string> advertiserPage(const SampleCatalogue& catalogue, std::string_view creative);

} // namespace qmlocal
