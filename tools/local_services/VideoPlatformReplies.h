// The replies of the local video platform, made from the sample catalogue: the geolocation check,
// entitlement (play manifest and authorize), the live channel, video and asset information, the
// TV-provider list and the partner schedule. Pure functions of their inputs, so the servers' threads
// call them freely.
#pragma once

#include "platform/foundation/Date.h"
#include "tools/local_services/SampleCatalogue.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace qmlocal {

// The geolocation reply for the viewer with the user id: the catalogue's location, allowed as the
// catalogue says, the time in the viewer's zone ("EE, d LLL yyyy HH:mm:ss Z").
nlohmann::json geolocationReply(const SampleCatalogue& catalogue, std::string_view userId, std::string_view userAgent, const fnd::Date& now);
// `now` moved, in the viewer's zone, to the day ("yyyy-MM-dd") and to the time of day (minutes
// after midnight, 0 to 1439) that are given; what is not given stays as `now` has it. On a day that
// skips that hour, the moment just past the gap.
fnd::Date viewerMoment(const SampleCatalogue& catalogue, const fnd::Date& now, const std::optional<std::string>& day,
    std::optional<int> minutesOfDay);

// The play manifest of the live stream with the session key in the play URL's query.
nlohmann::json playManifestReply(const SampleCatalogue& catalogue, std::string_view sessionKey);
// An authorize grant carrying the session key: the stream's query "pbs=<session>", and the
// video's length in seconds under "video"."duration"."value" when the video has one.
nlohmann::json authorizeReply(std::string_view sessionKey, const nlohmann::json* video = nullptr);

// The entitlement service's refusal of a locked video (catalogue access level other than "0")
// asked for without a token the TV-provider service issued for it: one "errors" entry.
inline constexpr std::string_view kLockedVideoErrorCode = "1203";
inline constexpr std::string_view kLockedVideoErrorMessage = "Sign in with your TV provider to watch this video.";
nlohmann::json lockedVideoErrors();
// Whether a catalogue entry (a video or the live channel) is locked: any access level but "0".
bool isLockedEntry(const nlohmann::json& entry);

nlohmann::json liveChannelReply(const SampleCatalogue& catalogue);

// The video platform's description of one video ("videos"."@count" 0 for an unknown id).
nlohmann::json videoInformationReply(const SampleCatalogue& catalogue, std::string_view videoId, std::string_view videoPlatformOrigin);

// Asset information of an asset of the live stream: the catalogue's ad assets answer "is_ad" true.
nlohmann::json assetInformationReply(const SampleCatalogue& catalogue, std::string_view assetId);

// The TV providers as XML (root "distributors"), with their logos on the images server.
std::string providerListXML(const SampleCatalogue& catalogue, std::string_view imagesOrigin);

// The live line-up for every day from the first to the last day ("yyyyMMdd", both included), each
// programme's start written in the zone (a zone name or a "+hhmm"/"-hhmm" offset; the viewer's zone
// when it is neither). Nothing when a day is not a date.
std::optional<std::string> scheduleXML(const SampleCatalogue& catalogue, std::string_view firstDay, std::string_view lastDay, std::string_view zone);

} // namespace qmlocal
