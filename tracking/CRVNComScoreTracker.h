// Reports content parts and video ads to the audience-measurement client's streaming measurement:
// one streaming tag per asset, told when a content part or an ad starts playing (with string
// labels) and when playback stops. Each bus observer owns one; main thread only.
//
// Labels need the configuration's audience-measurement values (customer C2, the two stream values);
// when one is missing the labels cannot be built: the call throws std::invalid_argument and reports
// nothing.
#pragma once

#include "platform/sdk/AudienceMeasurementClient.h"
#include "tracking/CRVNAdTrackData.h"
#include "tracking/CRVNVideoTrackData.h"

#include <cstdint>
#include <memory>

class CRVNComScoreTracker {
public:
    // Sets up the client for the process: application context, customer C2 value, publisher secret.
    CRVNComScoreTracker();

    void dispatchNewAsset();
    void dispatchVideoPartWithData(const std::shared_ptr<const CRVNVideoTrackData>& record);
    void dispatchVideoAdWithData(const std::shared_ptr<const CRVNAdTrackData>& record);
    void dispatchStopEvent();

    // The thirteen labels common to content parts and ads.
    static sdk::AudienceLabels commonMetaDataWithVideoTrackData(const CRVNVideoTrackData& record);
    // Seconds to whole milliseconds, halves away from zero, as a signed 32-bit integer.
    static int32_t lengthInMilliseconds(double seconds);

    bool hasStreamingTag() const { return m_comScore != nullptr; }

private:
    std::unique_ptr<sdk::AudienceStreamingTag> m_comScore;
};
