// Feeds the performance-monitoring client: starts it with the application token (a deployment
// secret), records playback errors, other errors and ad problems as custom events with flat
// attribute dictionaries, and attaches ids of the other analytics services and the interactive
// overlay's test group to the monitoring session. Main thread only.
#pragma once

#include "tracking/CRVNAdTrackData.h"
#include "tracking/CRVNErrorTrackData.h"
#include "tracking/CRVNGeoTrackData.h"
#include "tracking/CRVNVideoTrackData.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class CRVNNewRelicTracker {
public:
    using ErrorRecord = std::shared_ptr<const CRVNErrorTrackData>;
    using AdRecord = std::shared_ptr<const CRVNAdTrackData>;

    // Starts the client with the deployment's performance-monitoring token.
    CRVNNewRelicTracker();

    // "vodError", "liveTVError" and "appError"; nothing without a record.
    void reportVODPlayerErrorWithErrorTrackData(const ErrorRecord& record);
    void reportLivePlayerErrorWithErrorTrackData(const ErrorRecord& record);
    void reportErrorWithErrorTrackData(const ErrorRecord& record);

    static nlohmann::json errorDictionaryWithErrorTrackData(const CRVNErrorTrackData& record);
    static nlohmann::json videoErrorDictionaryWithErrorTrackData(const CRVNErrorTrackData& record);
    static nlohmann::json infoErrorDictionaryWithErrorDictioanry(nlohmann::json dictionary, const CRVNErrorTrackData& record);
    static nlohmann::json videoInfoErrorDictionaryWithErrorDictioanry(nlohmann::json dictionary,
        const std::shared_ptr<const CRVNVideoTrackData>& record);
    static nlohmann::json geoInfoErrorDictionaryWithErrorDictioanry(nlohmann::json dictionary,
        const std::shared_ptr<const CRVNGeoTrackData>& record);
    // The attributes of an ad problem; "Error message" only when `withErrorMessage`.
    static nlohmann::json adDictionaryWithTrackData(const CRVNAdTrackData& record, bool withErrorMessage);
    // "homeScreen" ... "loadingScreen" for the codes 1 to 7; nothing for the others.
    static std::optional<std::string> screenName(CRVNAppScreen screen);

    // "Ad error", "Ad too big" and "Ad buffering"; nothing without a record.
    static void reportAdErroWithTrackData(const AdRecord& record);
    static void reportAdTooBigWithTrackData(const AdRecord& record);
    static void reportAdBufferWithTrackData(const AdRecord& record);

    // "Watchwith Test Group" (when a group is given), then "Watchwith Reduced Ad State".
    static void setWatchWithTestGroup(const std::optional<std::string>& group, const nlohmann::json& reducedAdState);
    // "zolt": the video platform's identity cookie user id; nothing set when there is none.
    static void setZOLT();
    // "amplitude_id": the product-analytics service's id, handed in by the caller.
    static void setAmplitudeId(std::string_view amplitudeId);
    // "newrelic_id": getNewRelicId().
    static void setNewRelicId();
    static std::string getNewRelicId();
};
