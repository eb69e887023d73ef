// The record of one ad event: which break (pre-, mid- or post-roll, its index) and which ad in it
// (-1 for events about the whole break), the video's asset id at the ad service, the playhead inside
// the break, a copy of the playing video's record, and what the playback core learns of the ad (id,
// media URL and size, buffering time, error text).
#pragma once

#include "tracking/CRVNTrackData.h"
#include "tracking/CRVNVideoTrackData.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

enum class CRVNAdContextType : int64_t {
    PreRoll = 0,
    MidRoll = 1,
    PostRoll = 2,
};

class CRVNAdTrackData : public CRVNTrackData {
public:
    // Keeps a copy of the video record; an absent asset id is stored as the empty string.
    CRVNAdTrackData(int64_t contextType, int64_t adBreakIndex, int64_t adInstanceIndex, const std::optional<std::string>& assetId,
        const std::shared_ptr<const CRVNVideoTrackData>& currentVideoTrackData, double adDuration);
    CRVNAdTrackData(int64_t contextType, int64_t adBreakIndex, int64_t adInstanceIndex, const std::optional<std::string>& assetId,
        double currentInterval, const std::shared_ptr<const CRVNVideoTrackData>& currentVideoTrackData, double adDuration);

    // "preroll", "midroll" or "postroll"; nothing for another context type.
    std::optional<std::string> contextTypeToString() const;
    // "{contextType: 1, adBreakCount:2, adInstanceCount: 3}".
    std::string description() const;

    int64_t contextType() const { return m_contextType; }
    void setContextType(int64_t value) { m_contextType = value; }
    int64_t adInstanceIndex() const { return m_adInstanceIndex; }
    void setAdInstanceIndex(int64_t value) { m_adInstanceIndex = value; }
    int64_t adBreakIndex() const { return m_adBreakIndex; }
    void setAdBreakIndex(int64_t value) { m_adBreakIndex = value; }
    const std::string& assetId() const { return m_assetId; }
    void setAssetId(std::string value) { m_assetId = std::move(value); }
    // Playhead inside the break, seconds.
    double interval() const { return m_interval; }
    void setInterval(double value) { m_interval = value; }
    std::shared_ptr<const CRVNVideoTrackData> currentVideoTrackData() const { return m_currentVideoTrackData; }
    // Keeps a copy.
    void setCurrentVideoTrackData(const std::shared_ptr<const CRVNVideoTrackData>& record)
    {
        m_currentVideoTrackData = record ? record->copy() : nullptr;
    }
    // Total duration of the break, seconds.
    double adDuration() const { return m_adDuration; }
    void setAdDuration(double value) { m_adDuration = value; }
    // Megabytes of the ad's media file.
    double size() const { return m_size; }
    void setSize(double value) { m_size = value; }
    const std::optional<std::string>& adURL() const { return m_adURL; }
    void setAdURL(std::optional<std::string> value) { m_adURL = std::move(value); }
    const std::optional<std::string>& adId() const { return m_adId; }
    void setAdId(std::optional<std::string> value) { m_adId = std::move(value); }
    double bufferTime() const { return m_bufferTime; }
    void setBufferTime(double value) { m_bufferTime = value; }
    const std::optional<std::string>& errorMessage() const { return m_errorMessage; }
    void setErrorMessage(std::optional<std::string> value) { m_errorMessage = std::move(value); }

private:
    int64_t m_contextType = 0;
    int64_t m_adInstanceIndex = 0;
    int64_t m_adBreakIndex = 0;
    std::string m_assetId;
    double m_interval = 0;
    std::shared_ptr<const CRVNVideoTrackData> m_currentVideoTrackData;
    double m_adDuration = 0;
    double m_size = 0;
    std::optional<std::string> m_adURL;
    std::optional<std::string> m_adId;
    double m_bufferTime = 0;
    std::optional<std::string> m_errorMessage;
};
