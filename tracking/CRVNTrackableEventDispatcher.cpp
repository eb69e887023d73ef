/*
 * Announces tracking events as notifications whose user info is JSON. JSON cannot hold a record
 * pointer, so post lists the record in a process-wide table and sends its integer handle;
 * listeners exchange the handle for the record through trackDataFromUserInfo while the
 * notification is being delivered. The shortcut methods fix an event type and pass through a
 * dispatch method that picks the notification name, and these end in post. Custom events carry
 * their data directly and do not use the table.
 */
#include "tracking/CRVNTrackableEventDispatcher.h"

#include "platform/foundation/NotificationCenter.h"

namespace {

// Records of the notifications being delivered, by handle. Delivery is synchronous and on the main
// thread, so a record is listed exactly while its notification is posted (nested posts included).
struct InFlightRecords {
    std::map<int64_t, CRVNTrackableEventDispatcher::Record> records;
    // Handles count upwards and are not reused, so a handle kept past its delivery finds nothing
    // instead of another event's record.
    int64_t nextHandle = 1;
};

InFlightRecords& inFlight()
{
    static InFlightRecords records;
    return records;
}

// Ties a table entry to a scope: the constructor lists the record and the destructor removes it,
// also when a listener throws. The table holds its own copy of the pointer, so the record stays
// alive during delivery even if others let go of it.
class InFlightRecord {
public:
    explicit InFlightRecord(const CRVNTrackableEventDispatcher::Record& record) : m_handle(inFlight().nextHandle++)
    {
        inFlight().records.emplace(m_handle, record);
    }
    ~InFlightRecord() { inFlight().records.erase(m_handle); }
    // A copy would share the handle, and whichever object was destroyed first would remove the
    // entry while the other still needed it.
    InFlightRecord(const InFlightRecord&) = delete;
    InFlightRecord& operator=(const InFlightRecord&) = delete;

    int64_t handle() const { return m_handle; }

private:
    int64_t m_handle;
};

// Each event family has its own enum, and just the number travels in the user info. The same
// number can mean different events in different families, so a listener has to read it together
// with the notification name.
template<typename E>
int32_t value(E type)
{
    return static_cast<int32_t>(type);
}

} // namespace

CRVNTrackableEventDispatcher& CRVNTrackableEventDispatcher::sharedDispatcher()
{
    static CRVNTrackableEventDispatcher dispatcher; // thread-safe once-only creation
    return dispatcher;
}

// Gives null when the key is absent, when its value is not an integer, and when the delivery is
// over. If a listener for handle 5 posts another event with handle 6, both resolve during the
// inner delivery; once that returns, 6 gives null and 5 still works. A listener that needs the
// record later must keep the returned pointer, not the user info.
CRVNTrackableEventDispatcher::Record CRVNTrackableEventDispatcher::trackDataFromUserInfo(const nlohmann::json& userInfo)
{
    const auto found = userInfo.find(kTRACK_DATA_KEY);
    if (found == userInfo.end() || !found->is_number_integer())
        return nullptr;
    const auto record = inFlight().records.find(found->get<int64_t>());
    return record == inFlight().records.end() ? nullptr : record->second;
}

void CRVNTrackableEventDispatcher::post(std::string_view name, const Record& record, int32_t type)
{
    nlohmann::json userInfo = nlohmann::json::object();
    userInfo[kEVENT_TYPE_KEY] = type;
    // An event without a record has no handle key at all, so trackDataFromUserInfo answers null
    // for it; listeners must expect that.
    if (!record) {
        fnd::NotificationCenter::defaultCenter().postNotificationName(name, this, std::move(userInfo));
        return;
    }
    // This has to be a named object: a temporary would be destroyed at the end of its statement
    // and the record would be gone before the listeners ran.
    InFlightRecord listed(record);
    userInfo[kTRACK_DATA_KEY] = listed.handle();
    fnd::NotificationCenter::defaultCenter().postNotificationName(name, this, std::move(userInfo));
}

// The type is forwarded unchecked here and in the five methods below, so a caller that uses them
// directly must take the number from the enum of the same family.
void CRVNTrackableEventDispatcher::dispatchAppNavigationEventWithTrackData(const Record& record, int32_t type)
{
    post(kAPP_NAVIGATION_TRACKABLE_EVENT_NOTIFICATION, record, type);
}
void CRVNTrackableEventDispatcher::dispatchVideoEventWithTrackData(const Record& record, int32_t type)
{
    post(kVIDEO_TRACKABLE_EVENT_NOTIFICATION, record, type);
}
void CRVNTrackableEventDispatcher::dispatchAdEventWithTrackData(const Record& record, int32_t type)
{
    post(kAD_TRACKABLE_EVENT_NOTIFICATION, record, type);
}
void CRVNTrackableEventDispatcher::dispatchLiveEventWithTrackData(const Record& record, int32_t type)
{
    post(kLIVE_TRACKABLE_EVENT_NOTIFICATION, record, type);
}
void CRVNTrackableEventDispatcher::dispatchMVPDEventWithTrackData(const Record& record, int32_t type)
{
    post(kMVPD_TRACKABLE_EVENT_NOTIFICATION, record, type);
}
void CRVNTrackableEventDispatcher::dispatchErrorEventWithTrackData(const Record& record, int32_t type)
{
    post(kERROR_TRACKABLE_EVENT_NOTIFICATION, record, type);
}

void CRVNTrackableEventDispatcher::dispatchCustomEvent(const std::optional<std::string>& name,
    const std::optional<std::map<std::string, std::string>>& data)
{
    // An event without a name is dropped. Absent data leaves the data key out, whereas an empty
    // map is sent as {}, so a listener can tell the two apart.
    if (!name)
        return;
    nlohmann::json userInfo = nlohmann::json::object();
    userInfo[kCUSTOM_EVENT_TYPE_KEY] = *name;
    if (data)
        userInfo[kCUSTOM_DATA_KEY] = *data;
    fnd::NotificationCenter::defaultCenter().postNotificationName(kCUSTOM_EVENT_NOTIFICATION, this, std::move(userInfo));
}

// A player error is announced twice: first as a video event of type Error, then as an error event
// of type PlayerError. A listener to both notifications gets the same record under two different
// handles. Errors outside the player go out just once, in the error family.
void CRVNTrackableEventDispatcher::dispatchPlayerErrorEventWithTrackData(const ErrorRecord& record)
{
    dispatchVideoErrorEventWithTrackData(record);
    dispatchErrorEventWithTrackData(record, value(CRVNErrorTrackEventType::PlayerError));
}
void CRVNTrackableEventDispatcher::dispatchNonPlayerErrorEventWithTrackData(const ErrorRecord& record)
{
    dispatchErrorEventWithTrackData(record, value(CRVNErrorTrackEventType::NonPlayerError));
}

void CRVNTrackableEventDispatcher::dispatchAppNavigationPresentedNewScreenWithTrackData(
    const std::shared_ptr<const CRVNAppNavigationTrackData>& record)
{
    dispatchAppNavigationEventWithTrackData(record, value(CRVNAppNavigationTrackEventType::PresentedNewScreen));
}

// Each use defines one member function that forwards its record with a fixed event type. The
// record type is a parameter because the Error shortcut takes an ErrorRecord where the others take
// a VideoRecord. A new shortcut also needs its declaration in the class and an enumerator of that
// name.
#define CRVN_VIDEO_SHORTCUT(method, recordType, type) \
    void CRVNTrackableEventDispatcher::method(const recordType& record) \
    { \
        dispatchVideoEventWithTrackData(record, value(CRVNVideoTrackEventType::type)); \
    }
CRVN_VIDEO_SHORTCUT(dispatchVideoAssetStartEventWithTrackData, VideoRecord, AssetStart)
CRVN_VIDEO_SHORTCUT(dispatchVideoStartEventWithTrackData, VideoRecord, Start)
CRVN_VIDEO_SHORTCUT(dispatchVideoPauseEventWithTrackData, VideoRecord, Pause)
CRVN_VIDEO_SHORTCUT(dispatchVideoUserPauseEventWithTrackData, VideoRecord, UserPause)
CRVN_VIDEO_SHORTCUT(dispatchVideoResumeEventWithTrackData, VideoRecord, Resume)
CRVN_VIDEO_SHORTCUT(dispatchVideoStopEventWithTrackData, VideoRecord, Stop)
CRVN_VIDEO_SHORTCUT(dispatchVideoEndEventWithTrackData, VideoRecord, End)
CRVN_VIDEO_SHORTCUT(dispatchVideoSegStartEventWithTrackData, VideoRecord, SegStart)
CRVN_VIDEO_SHORTCUT(dispatchVideoSegEndEventWithTrackData, VideoRecord, SegEnd)
CRVN_VIDEO_SHORTCUT(dispatchVideoBufferStartEventWithTrackData, VideoRecord, BufferStart)
CRVN_VIDEO_SHORTCUT(dispatchVideoBufferEndEventWithTrackData, VideoRecord, BufferEnd)
CRVN_VIDEO_SHORTCUT(dispatchVideoProgressEventWithTrackData, VideoRecord, Progress)
CRVN_VIDEO_SHORTCUT(dispatchVideoShareEventWithTrackData, VideoRecord, Share)
CRVN_VIDEO_SHORTCUT(dispatchVideoAppWillDismiss, VideoRecord, AppWillDismiss)
CRVN_VIDEO_SHORTCUT(dispatchVideoAppWillBecomeActive, VideoRecord, AppWillBecomeActive)
CRVN_VIDEO_SHORTCUT(dispatchVideoErrorEventWithTrackData, ErrorRecord, Error)
CRVN_VIDEO_SHORTCUT(dispatchVideoCastEventWithTrackData, VideoRecord, Cast)
#undef CRVN_VIDEO_SHORTCUT

#define CRVN_AD_SHORTCUT(method, type) \
    void CRVNTrackableEventDispatcher::method(const AdRecord& record) \
    { \
        dispatchAdEventWithTrackData(record, value(CRVNAdTrackEventType::type)); \
    }
CRVN_AD_SHORTCUT(dispatchAdBreakEndEventWithTrackData, BreakEnd)
CRVN_AD_SHORTCUT(dispatchAdIndivStartEventWithTrackData, IndivStart)
CRVN_AD_SHORTCUT(dispatchAdIndivEndEventWithTrackData, IndivEnd)
CRVN_AD_SHORTCUT(dispatchAdErrorEventWithTrackData, Error)
CRVN_AD_SHORTCUT(dispatchAdPauseEventWithTrackData, Pause)
CRVN_AD_SHORTCUT(dispatchAdResumeEventWithTrackData, Resume)
CRVN_AD_SHORTCUT(dispatchAdBreakStartEventWithTrackData, BreakStart)
CRVN_AD_SHORTCUT(dispatchAdBufferStartEventWithTrackData, BufferStart)
CRVN_AD_SHORTCUT(dispatchAdBufferStopEventWithTrackData, BufferStop)
CRVN_AD_SHORTCUT(dispatchAdProgressEventWithTrackData, Progress)
CRVN_AD_SHORTCUT(dispatchAdAppWillDismiss, AppWillDismiss)
CRVN_AD_SHORTCUT(dispatchAdAppWillBecomeActive, AppWillBecomeActive)
#undef CRVN_AD_SHORTCUT

#define CRVN_LIVE_SHORTCUT(method, type) \
    void CRVNTrackableEventDispatcher::method(const VideoRecord& record) \
    { \
        dispatchLiveEventWithTrackData(record, value(CRVNLiveTrackEventType::type)); \
    }
CRVN_LIVE_SHORTCUT(dispatchLiveShowStartEventWithTrackData, ShowStart)
CRVN_LIVE_SHORTCUT(dispatchLiveShowEndEventWithTrackData, ShowEnd)
CRVN_LIVE_SHORTCUT(dispatchLiveShowResumeEventWithTrackData, ShowResume)
CRVN_LIVE_SHORTCUT(dispatchLiveAdStartEventWithTrackData, AdStart)
CRVN_LIVE_SHORTCUT(dispatchLiveAdEndEventWithTrackData, AdEnd)
CRVN_LIVE_SHORTCUT(dispatchLiveVideoLoadedEventWithTrackData, VideoLoaded)
CRVN_LIVE_SHORTCUT(dispatchLiveVideoPlayEventWithTrackData, VideoPlay)
#undef CRVN_LIVE_SHORTCUT

void CRVNTrackableEventDispatcher::dispatchLiveVideoStopEvent()
{
    // The stop of the live stream carries no record, so its user info holds the event type alone.
    dispatchLiveEventWithTrackData(nullptr, value(CRVNLiveTrackEventType::VideoStop));
}

// The sign-in shortcuts follow the same pattern with the provider record. The pointer converts to
// the general Record on the way, so a listener has to cast it back to reach the provider fields.
#define CRVN_MVPD_SHORTCUT(method, type) \
    void CRVNTrackableEventDispatcher::method(const std::shared_ptr<const CRVNMVPDTrackData>& record) \
    { \
        dispatchMVPDEventWithTrackData(record, value(CRVNMVPDTrackEventType::type)); \
    }
CRVN_MVPD_SHORTCUT(dispatchMVPDItemClickedEventWithTrackData, ItemClicked)
CRVN_MVPD_SHORTCUT(dispatchMVPDPickerShownEventWithTrackData, PickerShown)
CRVN_MVPD_SHORTCUT(dispatchMVPDAuthenticatedEventWithTrackData, Authenticated)
CRVN_MVPD_SHORTCUT(dispatchMVPDSignOutEventWithTrackData, SignOut)
#undef CRVN_MVPD_SHORTCUT
