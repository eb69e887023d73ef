/*
 * Turns notifications from the tracking bus into calls on three analytics adapters. Construction
 * subscribes one handler per notification name; a handler decodes the event type and record from
 * the user info, casts the record to the kind it expects and switches on the type. Records of the
 * wrong kind become null and are still passed on. The video and ad handlers decode once and then
 * guard each adapter call separately, while the simpler handlers run as a whole inside one guard.
 * Failures caught this way are logged and do not travel back to the dispatching code.
 */
#include "tracking/CRVNTracker.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "tracking/CRVNTrackableEventDispatcher.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <typeinfo>

namespace {

// One decoded notification. The record may be null, because events can be sent without one, so
// handlers must check it before reading from it.
struct Payload {
    int32_t type = 0;
    CRVNTrackableEventDispatcher::Record record;
};

// The event type (a 32-bit integer; a missing or damaged one throws) and the record.
Payload readPayload(const fnd::Notification& notification)
{
    Payload payload;
    // at() throws when the key is missing and get() throws when the value can't be converted, for
    // example a string. The callers rely on that and turn the exception into a log line.
    payload.type = notification.userInfo.at(kEVENT_TYPE_KEY).get<int32_t>();
    // The handle in the user info is good only during delivery, so it is resolved here, inside the
    // handler. The shared pointer then keeps the record alive for the rest of the handler.
    payload.record = CRVNTrackableEventDispatcher::trackDataFromUserInfo(notification.userInfo);
    return payload;
}

// Declared ahead of its definition because readPayloadIfWellFormed needs it earlier in the file.
void logAnalyticsException(std::exception_ptr failure);

// The payload, or nothing (and a line in the log) when the notification's type or record is damaged.
std::optional<Payload> readPayloadIfWellFormed(const fnd::Notification& notification)
{
    // Used by handlers that make several adapter calls: decoding must finish before the first of
    // them, and its result has to outlive the try block. An empty result means the failure is
    // already logged, so the caller just returns.
    try {
        return readPayload(notification);
    } catch (...) {
        logAnalyticsException(std::current_exception());
        return std::nullopt;
    }
}

// Gives null both for a null record and for one of another class, so callers can't tell the two
// apart. A successful cast shares ownership with the original pointer.
template<typename T>
std::shared_ptr<const T> as(const CRVNTrackableEventDispatcher::Record& record)
{
    return std::dynamic_pointer_cast<const T>(record);
}

std::string failureText(std::exception_ptr failure)
{
    // An exception_ptr can't be inspected directly, so it is rethrown to recover its type. It must
    // not be null; both places that start this chain pass current_exception() from inside a catch
    // block. Exceptions not derived from std::exception get the fixed text.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown failure";
    }
}

// Runs one adapter call; a failure ends that call only, and is written to the log.
void guarded(const std::function<void()>& call)
{
    // The call runs before this function returns, which is why the handlers' lambdas may capture
    // their locals by reference. Swallowing the exception here lets the next guarded call in the
    // same case still run.
    try {
        call();
    } catch (...) {
        logAnalyticsException(std::current_exception());
    }
}

void logAnalyticsException(std::exception_ptr failure)
{
    fnd::logMessage(fnd::format("Analytics Exception:%@", failureText(failure)));
}

std::string describe(const CRVNTrackData* record)
{
    // Must come first, since the null record is a normal input and each later branch would fall
    // through to the generic text. After it the first matching cast wins, so a class derived from
    // one of those tested has to be placed before its base to get its own description.
    if (!record)
        return "(null)";
    if (const auto* ad = dynamic_cast<const CRVNAdTrackData*>(record))
        return ad->description();
    if (const auto* video = dynamic_cast<const CRVNVideoTrackData*>(record))
        return fnd::format("<CRVNVideoTrackData contentID=%@ title=%@>", video->contentID(), video->title());
    if (const auto* navigation = dynamic_cast<const CRVNAppNavigationTrackData*>(record))
        return fnd::format("<CRVNAppNavigationTrackData appScreen=%ld>", static_cast<int64_t>(navigation->appScreen()));
    if (const auto* error = dynamic_cast<const CRVNErrorTrackData*>(record))
        return fnd::format("<CRVNErrorTrackData errorCode=%ld errorDescription=%@>", error->errorCode(), error->errorDescription());
    // Reached by records that match none of the four casts above; they are logged without any
    // details.
    return "<CRVNTrackData>";
}

} // namespace

CRVNTracker::CRVNTracker() : CRVNTracker(CRVNNielsenTracker::sharedDispatcher()) {}

// The adapter is kept by reference, while the other two are members. Those members are declared
// before m_observations, so they exist before the first subscription and are destroyed after the
// tokens.
CRVNTracker::CRVNTracker(CRVNNielsenTracker& nielsenTracker) : m_nielsenTracker(nielsenTracker)
{
    registerListners();
}

void CRVNTracker::registerListners()
{
    auto& center = fnd::NotificationCenter::defaultCenter();
    // Dropping the old tokens first makes a repeated call harmless. Without it a second call would
    // leave two subscriptions per name, and each event would reach the adapters twice.
    m_observations.clear();
    const auto observe = [&](std::string_view name, void (CRVNTracker::*handler)(const fnd::Notification&)) {
        // The closure holds a raw this, so the subscription must not outlive the tracker. Storing
        // the token in the tracker ties the two lifetimes together, and the deleted copy
        // operations prevent a copy from sharing them.
        m_observations.push_back(center.addObserverForName(name, nullptr,
            [this, handler](const fnd::Notification& notification) { (this->*handler)(notification); }));
    };
    observe(kAPP_NAVIGATION_TRACKABLE_EVENT_NOTIFICATION, &CRVNTracker::handleAppNavigationEventNotification);
    observe(kVIDEO_TRACKABLE_EVENT_NOTIFICATION, &CRVNTracker::handleVideoEventNotification);
    observe(kAD_TRACKABLE_EVENT_NOTIFICATION, &CRVNTracker::handleAdEventNotification);
    observe(kLIVE_TRACKABLE_EVENT_NOTIFICATION, &CRVNTracker::handleLiveEventNotification);
    observe(kMVPD_TRACKABLE_EVENT_NOTIFICATION, &CRVNTracker::handleMVPDEventNotification);
    observe(kERROR_TRACKABLE_EVENT_NOTIFICATION, &CRVNTracker::handleErrorEventNotification);
    observe(kCUSTOM_EVENT_NOTIFICATION, &CRVNTracker::handleCustomEventNotification);
}

bool CRVNTracker::isVideoTrackDataTypeVOD(const CRVNVideoTrackData* record)
{
    // Counting a missing record as on demand decides several cases elsewhere: Progress reports
    // position 0 instead of the clock time, and a player error without a video goes to the
    // on-demand report.
    return !record || record->videoTrackContext() == static_cast<int64_t>(CRVNVideoTrackContext::OnDemand);
}

void CRVNTracker::logTrackMethodName(std::string_view name, const CRVNTrackData* record)
{
    fnd::logMessage(fnd::format("%@ - withTrackData: %@", std::string(name), describe(record)));
}

void CRVNTracker::handleAppNavigationEventNotification(const fnd::Notification& notification)
{
    guarded([&] {
        const auto payload = readPayload(notification);
        if (payload.type == static_cast<int32_t>(CRVNAppNavigationTrackEventType::PresentedNewScreen))
            logTrackMethodName("[Tracker trackAppNavigationEventPresentedScreen]", payload.record.get());
    });
}

void CRVNTracker::handleVideoEventNotification(const fnd::Notification& notification)
{
    // Decoded outside the guarded calls, so a damaged notification is logged once and reaches no
    // adapter, instead of failing again in each call.
    const auto read = readPayloadIfWellFormed(notification);
    if (!read)
        return;
    const auto& payload = *read;
    const auto video = as<CRVNVideoTrackData>(payload.record);
    auto& measurement = m_nielsenTracker;
    auto& audience = m_comScoreTracker;

    switch (static_cast<CRVNVideoTrackEventType>(payload.type)) {
    case CRVNVideoTrackEventType::AssetStart:
        // Play is sent before the metadata, the same order as in Resume. Three separate guards
        // mean that a throw in the first call doesn't cost the other two.
        guarded([&] { measurement.dispatchPlayEvent(video); });
        guarded([&] { measurement.dispatchVideoLoadMetaDataEvent(video); });
        guarded([&] { audience.dispatchNewAsset(); });
        break;
    case CRVNVideoTrackEventType::Start:
        // On-demand video sends its metadata again here, after AssetStart already did. A live
        // record skips that and causes just the audience call.
        if (isVideoTrackDataTypeVOD(video.get()))
            guarded([&] { measurement.dispatchVideoLoadMetaDataEvent(video); });
        guarded([&] { audience.dispatchVideoPartWithData(video); });
        break;
    case CRVNVideoTrackEventType::Pause:
    // Pausing and the end of a segment look the same to the audience adapter. The measurement
    // adapter isn't told of either; it gets its stop from Stop or End.
    case CRVNVideoTrackEventType::SegEnd:
        guarded([&] { audience.dispatchStopEvent(); });
        break;
    case CRVNVideoTrackEventType::Resume:
        guarded([&] { measurement.dispatchPlayEvent(video); });
        guarded([&] { measurement.dispatchVideoLoadMetaDataEvent(video); });
        guarded([&] { audience.dispatchVideoPartWithData(video); });
        break;
    case CRVNVideoTrackEventType::Stop:
    case CRVNVideoTrackEventType::End:
        guarded([&] { measurement.dispatchStopEvent(); });
        guarded([&] { audience.dispatchStopEvent(); });
        break;
    case CRVNVideoTrackEventType::SegStart:
        guarded([&] { audience.dispatchVideoPartWithData(video); });
        break;
    case CRVNVideoTrackEventType::BufferStart:
        guarded([&] { measurement.dispatchVideoBufferStart(video); });
        break;
    case CRVNVideoTrackEventType::BufferEnd:
        guarded([&] { measurement.dispatchVideoBufferEnd(video); });
        break;
    case CRVNVideoTrackEventType::Progress:
        guarded([&] {
            // On demand the position is the playback offset, cut to whole seconds: an interval of
            // 12.9 gives 12, and no record gives 0. Otherwise it is the current time in whole
            // seconds since 1970, whatever interval the record holds.
            const int64_t position = isVideoTrackDataTypeVOD(video.get())
                ? static_cast<int64_t>(video ? video->interval() : 0.0)
                : static_cast<int64_t>(fnd::Date::now().timeIntervalSince1970());
            measurement.dispatchPlayHeadPositionEvent(position);
        });
        break;
    case CRVNVideoTrackEventType::AppWillDismiss:
        guarded([&] { measurement.dispatchVideoWillBeDismmised(video); });
        break;
    case CRVNVideoTrackEventType::AppWillBecomeActive:
        guarded([&] { measurement.dispatchVideoWillBeActive(video); });
        break;
    default:
        break; // user pause, share, error, cast and unknown values
    }
}

void CRVNTracker::handleAdEventNotification(const fnd::Notification& notification)
{
    const auto read = readPayloadIfWellFormed(notification);
    if (!read)
        return;
    const auto& payload = *read;
    const auto ad = as<CRVNAdTrackData>(payload.record);
    auto& measurement = m_nielsenTracker;
    auto& audience = m_comScoreTracker;

    switch (static_cast<CRVNAdTrackEventType>(payload.type)) {
    case CRVNAdTrackEventType::BreakEnd:
        logTrackMethodName("[Tracker trackAdEventBreakEnd]", ad.get());
        break;
    case CRVNAdTrackEventType::IndivStart:
        logTrackMethodName("[Tracker trackAdEventIndivStart]", ad.get());
        // The audience adapter follows single ads, started here and stopped at IndivEnd. The
        // measurement adapter gets its ad metadata per break instead, at BreakStart.
        guarded([&] { audience.dispatchVideoAdWithData(ad); });
        break;
    case CRVNAdTrackEventType::IndivEnd:
        logTrackMethodName("[Tracker trackAdEventIndivEnd]", ad.get());
        guarded([&] { audience.dispatchStopEvent(); });
        break;
    case CRVNAdTrackEventType::Error:
    case CRVNAdTrackEventType::Pause:
        // Stops the measurement adapter alone. The audience adapter's stop comes from IndivEnd or
        // AppWillDismiss.
        guarded([&] { measurement.dispatchStopEvent(); });
        break;
    case CRVNAdTrackEventType::BreakStart:
        logTrackMethodName("[Tracker trackAdEventBreakStart]", ad.get());
        guarded([&] { measurement.dispatchAdLoadMetaDataEvent(ad); });
        break;
    case CRVNAdTrackEventType::BufferStart:
        guarded([&] { measurement.dispatchAdBufferStart(ad); });
        break;
    case CRVNAdTrackEventType::BufferStop:
        guarded([&] { measurement.dispatchAdBufferEnd(ad); });
        break;
    case CRVNAdTrackEventType::Progress:
        // Ads have no live variant here, so the position is the ad's interval cut to whole
        // seconds: 7.8 gives 7, and a missing record gives 0.
        guarded([&] { measurement.dispatchPlayHeadPositionEvent(static_cast<int64_t>(ad ? ad->interval() : 0.0)); });
        break;
    case CRVNAdTrackEventType::AppWillDismiss:
        guarded([&] { measurement.dispatchAdWillBeDismmised(ad); });
        // Leaving the app during an ad also stops the audience adapter, and becoming active starts
        // it again with the ad record. The video handler makes no audience call for the same two
        // moments.
        guarded([&] { audience.dispatchStopEvent(); });
        break;
    case CRVNAdTrackEventType::AppWillBecomeActive:
        guarded([&] { measurement.dispatchAdWillBeActive(ad); });
        guarded([&] { audience.dispatchVideoAdWithData(ad); });
        break;
    default:
        break; // ad resume and unknown values
    }
}

void CRVNTracker::handleLiveEventNotification(const fnd::Notification& notification)
{
    // One guard around everything is enough because each branch makes at most one adapter call. A
    // branch with two calls would need separate guards to keep them independent.
    guarded([&] {
        const auto payload = readPayload(notification);
        const auto video = as<CRVNVideoTrackData>(payload.record);
        switch (static_cast<CRVNLiveTrackEventType>(payload.type)) {
        case CRVNLiveTrackEventType::VideoLoaded:
            m_nielsenTracker.dispatchLiveLoadMetadataEvent(video);
            break;
        case CRVNLiveTrackEventType::VideoPlay:
            m_nielsenTracker.dispatchPlayEvent(video);
            break;
        case CRVNLiveTrackEventType::VideoStop:
            m_nielsenTracker.dispatchStopEvent();
            break;
        default:
            break;
        }
    });
}

void CRVNTracker::handleMVPDEventNotification(const fnd::Notification& notification)
{
    // Nothing is forwarded, but decoding still has an effect: a damaged payload throws and leaves
    // a line in the log.
    guarded([&] { (void)readPayload(notification); });
}

void CRVNTracker::handleErrorEventNotification(const fnd::Notification& notification)
{
    guarded([&] {
        const auto payload = readPayload(notification);
        const auto error = as<CRVNErrorTrackData>(payload.record);
        switch (static_cast<CRVNErrorTrackEventType>(payload.type)) {
        case CRVNErrorTrackEventType::PlayerError:
            // A null error and an error without a video both end up as nullptr and so take the
            // on-demand branch. The raw pointer is used just within this condition.
            if (isVideoTrackDataTypeVOD(error ? error->videoTrackData().get() : nullptr))
                m_relicTracker.reportVODPlayerErrorWithErrorTrackData(error);
            else
                m_relicTracker.reportLivePlayerErrorWithErrorTrackData(error);
            break;
        case CRVNErrorTrackEventType::NonPlayerError:
            m_relicTracker.reportErrorWithErrorTrackData(error);
            break;
        default:
            break;
        }
    });
}

// Never reads the user info, so unlike the typed handlers it logs nothing for a malformed payload.
void CRVNTracker::handleCustomEventNotification(const fnd::Notification&)
{
    // Custom events are for the services that producers call directly.
}

void CRVNTracker::trackSSOAuthenticationSuccessEventWithTrackData(const std::shared_ptr<const CRVNMVPDTrackData>&) {}

void CRVNTracker::trackHBAAuthenticationSuccessEventWithTrackData(const std::shared_ptr<const CRVNMVPDTrackData>&) {}
