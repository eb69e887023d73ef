// The tracking bus: producers hand a record and an event type to the shared dispatcher, which posts
// a named notification on the default notification center (sender: the dispatcher). Delivery is
// synchronous, so every observer has run when a dispatch returns. Main thread only.
//
// A typed notification's user info holds "EVENT_TYPE_KEY" (the type as a 32-bit integer) and, when
// a record is given, "TRACK_DATA_KEY": a handle that trackDataFromUserInfo() turns back into the
// record while the notification is being delivered. A custom notification holds
// "CUSTOM_EVENT_TYPE_KEY" (the name) and, when given, "CUSTOM_DATA_KEY" (an object of strings).
#pragma once

#include "tracking/CRVNAdTrackData.h"
#include "tracking/CRVNAppNavigationTrackData.h"
#include "tracking/CRVNErrorTrackData.h"
#include "tracking/CRVNMVPDTrackData.h"
#include "tracking/CRVNTrackData.h"
#include "tracking/CRVNVideoTrackData.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Each family of events has its own notification name, and CRVNTracker::registerListners binds one
// handler to each. The name also decides how the number in the user info is read, because the
// families reuse the same numbers: 3 means UserPause under the video name and Error under the ad
// name.
inline constexpr std::string_view kAPP_NAVIGATION_TRACKABLE_EVENT_NOTIFICATION = "APP_NAVIGATION_TRACKABLE_EVENT_NOTIFICATION";
inline constexpr std::string_view kVIDEO_TRACKABLE_EVENT_NOTIFICATION = "VIDEO_TRACKABLE_EVENT_NOTIFICATION";
inline constexpr std::string_view kAD_TRACKABLE_EVENT_NOTIFICATION = "AD_TRACKABLE_EVENT_NOTIFICATION";
inline constexpr std::string_view kLIVE_TRACKABLE_EVENT_NOTIFICATION = "LIVE_TRACKABLE_EVENT_NOTIFICATION";
inline constexpr std::string_view kMVPD_TRACKABLE_EVENT_NOTIFICATION = "MVPD_TRACKABLE_EVENT_NOTIFICATION";
inline constexpr std::string_view kERROR_TRACKABLE_EVENT_NOTIFICATION = "ERROR_TRACKABLE_EVENT_NOTIFICATION";
inline constexpr std::string_view kCUSTOM_EVENT_NOTIFICATION = "CUSTOM_EVENT_NOTIFICATION";
// readPayload in the tracker looks this key up with at(), so a typed notification posted without
// it throws there and ends up as a log line instead of an event.
inline constexpr std::string_view kEVENT_TYPE_KEY = "EVENT_TYPE_KEY";
inline constexpr std::string_view kTRACK_DATA_KEY = "TRACK_DATA_KEY";
inline constexpr std::string_view kCUSTOM_EVENT_TYPE_KEY = "CUSTOM_EVENT_TYPE_KEY";
inline constexpr std::string_view kCUSTOM_DATA_KEY = "CUSTOM_DATA_KEY";

// The number itself travels in the notification and is cast back to this enum by the receiver, so
// both sides must agree on every value. With the fixed int32_t base, casting an unlisted number is
// well defined, and the tracker's switch lets it fall through to default.
enum class CRVNVideoTrackEventType : int32_t {
    AssetStart = 0,
    Start = 1,
    Pause = 2,
    // Separate from Pause: the tracker stops the audience adapter on 2 but has no branch for 3, so
    // this type by itself reaches no adapter.
    UserPause = 3,
    Resume = 4,
    Stop = 5,
    End = 6,
    SegStart = 7,
    SegEnd = 8,
    BufferStart = 9,
    BufferEnd = 10,
    Progress = 11,
    Share = 12,
    AppWillDismiss = 13,
    AppWillBecomeActive = 14,
    // First half of a player error. The tracker's video handler does nothing with 15; its
    // reporting hangs on the error notification with type 0 that follows.
    Error = 15,
    Cast = 16,
};

// The order is not chronological (BreakEnd is 0, BreakStart is 6), so the values can't be compared
// to tell which event comes earlier. They also differ from the video values for the same words:
// Pause is 4 here and 2 there.
enum class CRVNAdTrackEventType : int32_t {
    BreakEnd = 0,
    IndivStart = 1,
    IndivEnd = 2,
    Error = 3,
    Pause = 4,
    Resume = 5,
    BreakStart = 6,
    BufferStart = 7,
    BufferStop = 8,
    Progress = 9,
    AppWillDismiss = 10,
    AppWillBecomeActive = 11,
};

// The value 5 is unassigned. Keep the explicit numbers, since letting them run on from AdEnd would
// turn VideoLoaded into 5 and shift the three types that the tracker acts on.
enum class CRVNLiveTrackEventType : int32_t {
    ShowStart = 0,
    ShowEnd = 1,
    ShowResume = 2,
    AdStart = 3,
    AdEnd = 4,
    VideoLoaded = 6,
    VideoPlay = 7,
    VideoStop = 8,
};

// The tracker decodes these notifications but doesn't branch on the type, so the four values make
// no difference to its adapters.
enum class CRVNMVPDTrackEventType : int32_t {
    ItemClicked = 0,
    PickerShown = 1,
    Authenticated = 2,
    SignOut = 3,
};

// PlayerError makes the tracker choose between its on-demand and live reports from the video
// record inside the error. NonPlayerError goes to one general report without looking at the video.
enum class CRVNErrorTrackEventType : int32_t {
    PlayerError = 0,
    NonPlayerError = 1,
};

enum class CRVNAppNavigationTrackEventType : int32_t {
    PresentedNewScreen = 0,
};

// The names of the custom events.
inline constexpr std::string_view kCRVNCustomTrackEventShowClicked = "ShowClicked";
inline constexpr std::string_view kCRVNCustomTrackEventLiveClicked = "LiveClicked";
inline constexpr std::string_view kCRVNCustomTrackEventEpisodeClicked = "EpisodeClicked";
inline constexpr std::string_view kCRVNCustomTrackEventMoreEpisodesClicked = "MoreEpisodesClicked";
inline constexpr std::string_view kCRVNCustomTrackEventMoreExtrasClicked = "MoreExtrasClicked";

// The constructor is private, so callers go through sharedDispatcher(). Records are handed over as
// shared pointers to const, which lets an observer hold on to one but not change it for the
// observers after it.
class CRVNTrackableEventDispatcher {
public:
    using Record = std::shared_ptr<const CRVNTrackData>;
    using VideoRecord = std::shared_ptr<const CRVNVideoTrackData>;
    using AdRecord = std::shared_ptr<const CRVNAdTrackData>;
    using ErrorRecord = std::shared_ptr<const CRVNErrorTrackData>;

    static CRVNTrackableEventDispatcher& sharedDispatcher();

    // The record a notification of this bus carries, while it is delivered; null when the user
    // info has no record (or no longer refers to one).
    static Record trackDataFromUserInfo(const nlohmann::json& userInfo);

    // These general forms take the base record and a bare number, so the compiler can't check that
    // the two match. The tracker casts the record dynamically and treats a wrong kind as absent: a
    // non-video record sent as video type 11 (Progress) counts as on demand and yields position 0.
    void dispatchAppNavigationEventWithTrackData(const Record& record, int32_t type);
    void dispatchVideoEventWithTrackData(const Record& record, int32_t type);
    void dispatchAdEventWithTrackData(const Record& record, int32_t type);
    void dispatchLiveEventWithTrackData(const Record& record, int32_t type);
    void dispatchMVPDEventWithTrackData(const Record& record, int32_t type);
    void dispatchErrorEventWithTrackData(const Record& record, int32_t type);

    // Nothing is posted without a name.
    void dispatchCustomEvent(const std::optional<std::string>& name,
        const std::optional<std::map<std::string, std::string>>& data);

    // Video type 15 with the record, then error type 0 with the same record.
    void dispatchPlayerErrorEventWithTrackData(const ErrorRecord& record);
    // Unlike the player error above, this has no video event in its contract; the tracker handles
    // error type 1 with its general error report.
    void dispatchNonPlayerErrorEventWithTrackData(const ErrorRecord& record);

    void dispatchAppNavigationPresentedNewScreenWithTrackData(const std::shared_ptr<const CRVNAppNavigationTrackData>& record);

    void dispatchVideoAssetStartEventWithTrackData(const VideoRecord& record);
    void dispatchVideoStartEventWithTrackData(const VideoRecord& record);
    void dispatchVideoPauseEventWithTrackData(const VideoRecord& record);
    void dispatchVideoUserPauseEventWithTrackData(const VideoRecord& record);
    void dispatchVideoResumeEventWithTrackData(const VideoRecord& record);
    void dispatchVideoStopEventWithTrackData(const VideoRecord& record);
    void dispatchVideoEndEventWithTrackData(const VideoRecord& record);
    void dispatchVideoSegStartEventWithTrackData(const VideoRecord& record);
    void dispatchVideoSegEndEventWithTrackData(const VideoRecord& record);
    void dispatchVideoBufferStartEventWithTrackData(const VideoRecord& record);
    void dispatchVideoBufferEndEventWithTrackData(const VideoRecord& record);
    void dispatchVideoProgressEventWithTrackData(const VideoRecord& record);
    void dispatchVideoShareEventWithTrackData(const VideoRecord& record);
    void dispatchVideoAppWillDismiss(const VideoRecord& record);
    void dispatchVideoAppWillBecomeActive(const VideoRecord& record);
    // Takes an error record where the other video functions take a video record. The video it
    // concerns is reached through the error's videoTrackData().
    void dispatchVideoErrorEventWithTrackData(const ErrorRecord& record);
    void dispatchVideoCastEventWithTrackData(const VideoRecord& record);

    void dispatchAdBreakEndEventWithTrackData(const AdRecord& record);
    void dispatchAdIndivStartEventWithTrackData(const AdRecord& record);
    void dispatchAdIndivEndEventWithTrackData(const AdRecord& record);
    void dispatchAdErrorEventWithTrackData(const AdRecord& record);
    void dispatchAdPauseEventWithTrackData(const AdRecord& record);
    void dispatchAdResumeEventWithTrackData(const AdRecord& record);
    void dispatchAdBreakStartEventWithTrackData(const AdRecord& record);
    void dispatchAdBufferStartEventWithTrackData(const AdRecord& record);
    void dispatchAdBufferStopEventWithTrackData(const AdRecord& record);
    void dispatchAdProgressEventWithTrackData(const AdRecord& record);
    void dispatchAdAppWillDismiss(const AdRecord& record);
    void dispatchAdAppWillBecomeActive(const AdRecord& record);

    // Live events carry video records, not a type of their own, and the tracker casts them back to
    // CRVNVideoTrackData. It acts on the loaded, play and stop types; the show and ad types pass
    // through it without an adapter call.
    void dispatchLiveShowStartEventWithTrackData(const VideoRecord& record);
    void dispatchLiveShowEndEventWithTrackData(const VideoRecord& record);
    void dispatchLiveShowResumeEventWithTrackData(const VideoRecord& record);
    void dispatchLiveAdStartEventWithTrackData(const VideoRecord& record);
    void dispatchLiveAdEndEventWithTrackData(const VideoRecord& record);
    void dispatchLiveVideoLoadedEventWithTrackData(const VideoRecord& record);
    void dispatchLiveVideoPlayEventWithTrackData(const VideoRecord& record);
    // Needs no record, because the tracker's VideoStop branch calls the measurement adapter's
    // dispatchStopEvent() without arguments.
    void dispatchLiveVideoStopEvent();

    void dispatchMVPDItemClickedEventWithTrackData(const std::shared_ptr<const CRVNMVPDTrackData>& record);
    void dispatchMVPDPickerShownEventWithTrackData(const std::shared_ptr<const CRVNMVPDTrackData>& record);
    void dispatchMVPDAuthenticatedEventWithTrackData(const std::shared_ptr<const CRVNMVPDTrackData>& record);
    void dispatchMVPDSignOutEventWithTrackData(const std::shared_ptr<const CRVNMVPDTrackData>& record);

private:
    CRVNTrackableEventDispatcher() = default;

    // The name and the number must belong to the same family. A receiver picks the enum from the
    // name alone, so 6 posted under the ad name is BreakStart, while under the video name it is
    // End.
    void post(std::string_view name, const Record& record, int32_t type);
};
