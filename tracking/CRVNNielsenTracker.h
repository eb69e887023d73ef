// Reports viewing of on-demand videos, their ads and the live stream to the video
// audience-measurement client: turns records into the client's JSON texts, decides when playback
// counts as playing or stopped, passes playhead positions on only while metadata is loaded, and
// stops measurement when buffering lasts 30 s (restarting play when buffering ends).
//
// One shared instance for the process; main thread only. The buffering time-out runs on the main
// run loop.
//
// Content metadata reads the record's air date in the services' date format ("EE, d LLL yyyy
// HH:mm:ss Z"); an air date that does not parse leaves "airdate" out, is logged, and the rest of the
// metadata is sent.
#pragma once

#include "platform/foundation/Timer.h"
#include "tracking/CRVNAdTrackData.h"
#include "tracking/CRVNVideoTrackData.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace sdk {
class VideoMeasurementClient;
}

class CRVNNielsenTracker {
public:
    using VideoRecord = std::shared_ptr<const CRVNVideoTrackData>;
    using AdRecord = std::shared_ptr<const CRVNAdTrackData>;

    static constexpr double kBufferTimeoutSeconds = 30.0;
    // The air date and the content id of a record whose air date does not parse.
    static constexpr std::string_view kUnreadableAirDateLogFormat = "[Nielsen] Air date \"%@\" of %@ does not parse: content metadata sent without it";

    static CRVNNielsenTracker& sharedDispatcher();

    // A tracker of its own (the shared one is made the same way); creates its client from the
    // shared configuration's measurement values.
    CRVNNielsenTracker();
    ~CRVNNielsenTracker();
    CRVNNielsenTracker(const CRVNNielsenTracker&) = delete;
    CRVNNielsenTracker& operator=(const CRVNNielsenTracker&) = delete;

    void dispatchPlayEvent(const VideoRecord& record);
    void dispatchVideoLoadMetaDataEvent(const VideoRecord& record);
    void dispatchLiveLoadMetadataEvent(const VideoRecord& record);
    void dispatchAdLoadMetaDataEvent(const AdRecord& record);
    void dispatchPlayHeadPositionEvent(int64_t seconds);
    void dispatchStopEvent();
    void dispatchEndEvent();
    void dispatchVideoBufferStart(const VideoRecord& record);
    void dispatchVideoBufferEnd(const VideoRecord& record);
    void dispatchAdBufferStart(const AdRecord& record);
    void dispatchAdBufferEnd(const AdRecord& record);
    void dispatchVideoWillBeDismmised(const VideoRecord& record);
    void dispatchVideoWillBeActive(const VideoRecord& record);
    void dispatchAdWillBeDismmised(const AdRecord& record);
    void dispatchAdWillBeActive(const AdRecord& record);

    void sendID3(std::string_view payload);
    std::string optOutURLString() const;
    // True when the client took the text as an opt-out command.
    bool dispatchCommand(std::string_view urlText);

    // Compact JSON.
    static std::string dictionaryToJSON(const nlohmann::json& dictionary);
    // {"channelName" : "<assetURL>"}, built by the JSON writer (quotes and backslashes escaped).
    static std::string buildPlayJSONWithDataTrack(const CRVNVideoTrackData& record);
    // Without "airdate" (and a log line) when the record's air date does not parse.
    static std::string buildVideoLoadMetada(const CRVNVideoTrackData& record);
    static std::string buildLiveLoadMetadata(const CRVNVideoTrackData& record);
    static std::string buildAdLoadMetaData(const CRVNAdTrackData& record);

    void nielsenBufferTimeoutSetup();
    void nielsenBufferTimeout();
    void invalidateNielsenBufferTimeoutTimer();

    bool isPlayOn() const { return m_isPlayOn; }
    bool shouldSendPlayHead() const { return m_shouldSendPlayHead; }
    bool didBufferTimedOut() const { return m_didBufferTimedOut; }
    bool hasBufferTimeoutTimer() const { return m_nielsenBufferTimeoutTimer != nullptr; }
    const VideoRecord& videoTrackData() const { return m_videoTrackData; }

private:
    std::unique_ptr<sdk::VideoMeasurementClient> m_appApi;
    VideoRecord m_videoTrackData;
    std::shared_ptr<fnd::Timer> m_nielsenBufferTimeoutTimer;
    bool m_didBufferTimedOut = false;
    bool m_shouldSendPlayHead = false;
    bool m_isPlayOn = false;
};
