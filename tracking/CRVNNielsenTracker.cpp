/*
 * Translates playback and ad records into JSON texts and drives the measurement client through
 * play, metadata, playhead and stop. Three flags steer it: one drops repeated plays until a stop,
 * one lets playhead positions through after video or ad metadata until a stop, and one remembers
 * that buffering ran too long. A buffer start arms a single timer; if it fires, measurement stops,
 * and the matching buffer end sends play and metadata again. The video record of the last accepted
 * play is kept for that restart.
 */
#include "tracking/CRVNNielsenTracker.h"

#include "config/CRVNConfiguration.h"
#include "content/CRVNScheduleVideoItem.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/sdk/VideoMeasurementClient.h"

#include <cmath>
#include <stdexcept>

namespace {

// 24-hour clock: a 12-hour pattern without a day-period marker would write 20:15 as 08:15.
constexpr std::string_view kAirDateFormat = "yyyy-MM-dd HH:mm:ss";

const fnd::DateFormatter& airDateSourceFormatter()
{
    static const fnd::DateFormatter formatter { std::string(kCRVNScheduleDateFormat) }; // en_US_POSIX
    return formatter;
}

// POSIX locale, Gregorian calendar, the device's time zone at first use.
const fnd::DateFormatter& videoAirDateFormat()
{
    static const fnd::DateFormatter formatter { std::string(kAirDateFormat) };
    return formatter;
}

// Missing configuration values become "" so that their keys are still present. This runs in the
// constructor's initialiser list, before the tracker is complete, so it may use static members of
// the class but no instance state.
std::string applicationInfoJSON()
{
    const auto& configuration = CRVNConfiguration::sharedConfiguration();
    nlohmann::json info = nlohmann::json::object();
    info["appid"] = configuration.nielsenAppId().value_or("");
    info["appversion"] = configuration.nielsenAppVersion();
    info["appname"] = configuration.nielsenAppName().value_or("");
    info["sfcode"] = configuration.nielsenSfCode().value_or("");
    info["nol_devDebug"] = "true";
    return CRVNNielsenTracker::dictionaryToJSON(info);
}

} // namespace

CRVNNielsenTracker& CRVNNielsenTracker::sharedDispatcher()
{
    static CRVNNielsenTracker tracker; // once-only creation
    return tracker;
}

CRVNNielsenTracker::CRVNNielsenTracker()
    : m_appApi(sdk::VideoMeasurementClient::create(applicationInfoJSON(), CRVNConfiguration::sharedConfiguration().nielsenOptOutURL()))
{
    m_didBufferTimedOut = false;
}

CRVNNielsenTracker::~CRVNNielsenTracker()
{
    // The timer's callback captures a bare this, so a timer left running could call into a
    // destroyed tracker.
    invalidateNielsenBufferTimeoutTimer();
}

void CRVNNielsenTracker::dispatchPlayEvent(const VideoRecord& record)
{
    // A play while one is already on is dropped together with its record, so m_videoTrackData
    // stays that of the first play. A new video therefore needs a stop before its play.
    if (m_isPlayOn)
        return;
    m_isPlayOn = true;
    m_videoTrackData = record;
    // A null record still starts measurement, with an empty channel name, and is remembered as
    // null for a later restart.
    m_appApi->play(record ? buildPlayJSONWithDataTrack(*record) : dictionaryToJSON({ { "channelName", "" } }));
    m_didBufferTimedOut = false;
}

void CRVNNielsenTracker::dispatchVideoLoadMetaDataEvent(const VideoRecord& record)
{
    // Thrown before the client or a flag is touched, so a rejected call leaves the tracker's state
    // as it was.
    if (!record)
        throw std::invalid_argument("content metadata needs a video record");
    m_appApi->loadMetadata(buildVideoLoadMetada(*record));
    m_shouldSendPlayHead = true;
}

void CRVNNielsenTracker::dispatchLiveLoadMetadataEvent(const VideoRecord& record)
{
    if (!record)
        throw std::invalid_argument("live metadata needs a video record");
    // Unlike the video and ad versions, this does not set m_shouldSendPlayHead, so live metadata
    // alone lets no playhead position through.
    m_appApi->loadMetadata(buildLiveLoadMetadata(*record));
}

void CRVNNielsenTracker::dispatchAdLoadMetaDataEvent(const AdRecord& record)
{
    if (!record)
        throw std::invalid_argument("ad metadata needs an ad record");
    m_appApi->loadMetadata(buildAdLoadMetaData(*record));
    m_shouldSendPlayHead = true;
}

void CRVNNielsenTracker::dispatchPlayHeadPositionEvent(int64_t seconds)
{
    // A time-out already closes the second condition through its stop. The first still matters
    // when metadata is loaded before the next play: that reopens the gate, but positions stay
    // blocked until a play clears the time-out.
    if (m_didBufferTimedOut || !m_shouldSendPlayHead)
        return;
    m_appApi->playheadPosition(seconds);
}

// The stop goes to the client even when no play is on. m_videoTrackData is kept, because a buffer
// end after a time-out replays play with it.
void CRVNNielsenTracker::dispatchStopEvent()
{
    m_isPlayOn = false;
    m_appApi->stop();
    m_shouldSendPlayHead = false;
}

void CRVNNielsenTracker::dispatchEndEvent()
{
    // No flag changes here, so a play sent after an end is still dropped until dispatchStopEvent
    // has run.
    m_appApi->end();
}

void CRVNNielsenTracker::dispatchVideoBufferStart(const VideoRecord&)
{
    nielsenBufferTimeoutSetup();
}

void CRVNNielsenTracker::dispatchAdBufferStart(const AdRecord&)
{
    nielsenBufferTimeoutSetup();
}

// Buffering of 12 s just cancels the timer and sends nothing. Buffering of 40 s has sent a stop at
// 30 s, so at 40 s play and then metadata are sent again. In that second case the record must not
// be null, or the metadata call throws after play has gone out.
void CRVNNielsenTracker::dispatchVideoBufferEnd(const VideoRecord& record)
{
    invalidateNielsenBufferTimeoutTimer();
    if (m_didBufferTimedOut) {
        dispatchPlayEvent(m_videoTrackData);
        dispatchVideoLoadMetaDataEvent(record);
        m_didBufferTimedOut = false;
    }
}

void CRVNNielsenTracker::dispatchAdBufferEnd(const AdRecord& record)
{
    invalidateNielsenBufferTimeoutTimer();
    if (m_didBufferTimedOut) {
        // An ad record supplies no channel name, so play is repeated with the remembered video
        // record and the ad is named by the metadata that follows.
        dispatchPlayEvent(m_videoTrackData);
        dispatchAdLoadMetaDataEvent(record);
        m_didBufferTimedOut = false;
    }
}

void CRVNNielsenTracker::dispatchVideoWillBeDismmised(const VideoRecord&)
{
    dispatchStopEvent();
}

void CRVNNielsenTracker::dispatchVideoWillBeActive(const VideoRecord&) {}

void CRVNNielsenTracker::dispatchAdWillBeDismmised(const AdRecord&)
{
    dispatchStopEvent();
}

void CRVNNielsenTracker::dispatchAdWillBeActive(const AdRecord& record)
{
    // After dispatchAdWillBeDismmised has stopped measurement, this starts it again under the
    // video's channel name. If play is still on, the call is dropped and just the ad metadata is
    // sent.
    dispatchPlayEvent(m_videoTrackData);
    dispatchAdLoadMetaDataEvent(record);
}

void CRVNNielsenTracker::sendID3(std::string_view payload)
{
    m_appApi->sendID3(payload);
}

std::string CRVNNielsenTracker::optOutURLString() const
{
    return m_appApi->optOutURLString();
}

bool CRVNNielsenTracker::dispatchCommand(std::string_view urlText)
{
    return m_appApi->userOptOut(urlText);
}

std::string CRVNNielsenTracker::dictionaryToJSON(const nlohmann::json& dictionary)
{
    // Bytes that are not valid UTF-8 are replaced with U+FFFD. With the default handler dump would
    // throw, and one bad title would lose the whole message.
    return dictionary.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string CRVNNielsenTracker::buildPlayJSONWithDataTrack(const CRVNVideoTrackData& record)
{
    // The client reads the channel information with one blank on each side of the colon.
    const std::string name = nlohmann::json(record.assetURL()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return "{\"channelName\" : " + name + "}";
}

std::string CRVNNielsenTracker::buildVideoLoadMetada(const CRVNVideoTrackData& record)
{
    const bool movie = record.isMovie();
    nlohmann::json metadata = nlohmann::json::object();
    metadata["type"] = "content";
    metadata["assetid"] = record.contentID();
    metadata["program"] = movie ? record.title() : record.cshow();
    // A movie uses its title for both "program" and "title". Otherwise "program" is cshow, and
    // "title" is the record's title for type "sf" and cvideo for other types.
    metadata["title"] = (movie || record.type() == "sf") ? record.title() : record.cvideo();
    metadata["crossId1"] = record.crossId();
    // Whole seconds, the fraction cut; a duration that is not a usable number counts as none.
    const double duration = record.duration();
    // The range test comes before the cast because converting NaN, infinity or a value beyond
    // int64_t is undefined; 9.0e18 lies just below the limit of about 9.22e18. A duration of
    // 1325.8 gives "1325".
    metadata["length"] = std::to_string(std::isfinite(duration) && std::fabs(duration) < 9.0e18 ? static_cast<int64_t>(duration) : 0);
    metadata["isfullepisode"] = record.type() == "lf" ? "Y" : "N";
    // An air date that does not parse leaves only its own field out: the service still hears of the
    // content.
    if (const auto airDate = airDateSourceFormatter().dateFromString(record.airDate()))
        metadata["airdate"] = videoAirDateFormat().stringFromDate(*airDate);
    else
        fnd::logMessage(fnd::format(kUnreadableAirDateLogFormat, record.airDate(), record.contentID()));
    metadata["adloadtype"] = "2";
    metadata["segB"] = record.accessLevel();
    metadata["segC"] = record.showTrackCodeGenre();
    return dictionaryToJSON(metadata);
}

std::string CRVNNielsenTracker::buildLiveLoadMetadata(const CRVNVideoTrackData& record)
{
    nlohmann::json metadata = nlohmann::json::object();
    metadata["type"] = "content";
    metadata["adModel"] = "1";
    metadata["assetid"] = record.contentID();
    return dictionaryToJSON(metadata);
}

std::string CRVNNielsenTracker::buildAdLoadMetaData(const CRVNAdTrackData& record)
{
    nlohmann::json metadata = nlohmann::json::object();
    metadata["assetid"] = record.assetId();
    // A context type without a text leaves "type" out, while "assetid" is still sent.
    if (const auto type = record.contextTypeToString())
        metadata["type"] = *type;
    return dictionaryToJSON(metadata);
}

void CRVNNielsenTracker::nielsenBufferTimeoutSetup()
{
    // Video and ad buffering share one timer, and a second start does not extend the wait: starts
    // at 0 s and 20 s still time out at 30 s.
    if (m_nielsenBufferTimeoutTimer)
        return;
    m_nielsenBufferTimeoutTimer = fnd::Timer::scheduledTimerWithTimeInterval(kBufferTimeoutSeconds, false,
        [this](fnd::Timer&) { nielsenBufferTimeout(); });
}

void CRVNNielsenTracker::nielsenBufferTimeout()
{
    // The stop also clears m_isPlayOn, which is what lets the play sent at buffer end pass its
    // guard. Dropping the timer afterwards lets a later buffer start arm a new one.
    dispatchStopEvent();
    invalidateNielsenBufferTimeoutTimer();
    m_didBufferTimedOut = true;
}

void CRVNNielsenTracker::invalidateNielsenBufferTimeoutTimer()
{
    // The member is emptied before the timer is invalidated, so repeated calls do nothing and
    // hasBufferTimeoutTimer is already false.
    if (auto timer = std::exchange(m_nielsenBufferTimeoutTimer, nullptr))
        timer->invalidate();
}
