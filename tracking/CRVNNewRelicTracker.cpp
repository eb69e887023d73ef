/*
 * Turns error and ad records into flat JSON dictionaries and hands them to the shared performance
 * monitor as custom events. An error dictionary starts in withDescription and is moved through a
 * chain of helpers, each of which adds its own keys and returns it. Playback errors pick up video
 * and location keys, while other errors pick up the error code, screen and custom message. Values
 * that a record lacks are mostly left out rather than written as null. The class keeps no state:
 * the static methods write to the same monitor that the constructor starts.
 */
#include "tracking/CRVNNewRelicTracker.h"

#include "config/CRVNDeploymentSettings.h"
#include "content/CRVNWatchService.h"
#include "platform/foundation/Format.h"
#include "platform/sdk/PerformanceMonitor.h"

#include <cstdint>

namespace {

// The error value's debug text: domain, code and description, as the platform's errors describe
// themselves.
std::string debugDescription(const fnd::Error& error)
{
    return fnd::format("Error Domain=%@ Code=%ld \"%@\" UserInfo=%@", error.domain, error.code,
        error.localizedDescription(), error.userInfo);
}

// The three keys appear together or not at all, depending on whether the record holds an error
// value. "debugErrorCode" comes from that value, whereas the "errorCode" of
// infoErrorDictionaryWithErrorDictioanry comes from the record itself, so an "appError" event can
// carry both with different numbers.
nlohmann::json withErrorValue(nlohmann::json dictionary, const CRVNErrorTrackData& record)
{
    if (const auto& error = record.error()) {
        dictionary["debugDescription"] = debugDescription(*error);
        dictionary["debugErrorCode"] = error->code;
        dictionary["errorDomain"] = error->domain;
    }
    return dictionary;
}

nlohmann::json withDescription(const CRVNErrorTrackData& record)
{
    // Starting from an explicit object matters when nothing is added later: a default-constructed
    // json would be null, while this one stays {}.
    nlohmann::json dictionary = nlohmann::json::object();
    if (record.errorDescription())
        dictionary["errorExplanation"] = *record.errorDescription();
    return dictionary;
}

void recordAdEvent(std::string_view eventType, const CRVNNewRelicTracker::AdRecord& record, bool withErrorMessage)
{
    // The check comes before the dictionary is built because adDictionaryWithTrackData takes a
    // reference and needs a real record.
    if (!record)
        return;
    sdk::PerformanceMonitor::shared().recordCustomEvent(eventType,
        CRVNNewRelicTracker::adDictionaryWithTrackData(*record, withErrorMessage));
}

} // namespace

CRVNNewRelicTracker::CRVNNewRelicTracker()
{
    sdk::PerformanceMonitor::shared().startWithApplicationToken(CRVNDeploymentSettings::sharedSettings().performanceMonitoringToken());
}

std::optional<std::string> CRVNNewRelicTracker::screenName(CRVNAppScreen screen)
{
    switch (screen) {
    case CRVNAppScreen::Home:
        return "homeScreen";
    case CRVNAppScreen::ShowLanding:
        return "landingScreen";
    case CRVNAppScreen::OnDemandPlayer:
        return "videoondemandScreen";
    case CRVNAppScreen::LivePlayer:
        return "liveScreen";
    case CRVNAppScreen::Authentication:
        return "mvpdpickerScreen";
    case CRVNAppScreen::Schedule:
        return "scheduleScreen";
    case CRVNAppScreen::Loading:
        return "loadingScreen";
    // None and codes without a name both end here. infoErrorDictionaryWithErrorDictioanry
    // therefore tests for None before it asks for a name, so that an empty answer there can mean
    // just an unnamed code.
    default:
        return std::nullopt;
    }
}

nlohmann::json CRVNNewRelicTracker::infoErrorDictionaryWithErrorDictioanry(nlohmann::json dictionary, const CRVNErrorTrackData& record)
{
    dictionary["errorCode"] = record.errorCode();
    // With None the key is left out. LivePlayer gives "liveScreen", and an unnamed code 9 would
    // give the text "9", so the attribute is a string in either case.
    if (record.appScreen() != CRVNAppScreen::None) {
        // Codes without a name are recorded by number so that no error loses its screen.
        if (const auto name = screenName(record.appScreen()))
            dictionary["errorScreen"] = *name;
        else
            dictionary["errorScreen"] = std::to_string(static_cast<int64_t>(record.appScreen()));
    }
    return dictionary;
}

nlohmann::json CRVNNewRelicTracker::videoInfoErrorDictionaryWithErrorDictioanry(nlohmann::json dictionary,
    const std::shared_ptr<const CRVNVideoTrackData>& record)
{
    if (!record)
        return dictionary;
    // An interval of 0 writes no key, so an event without "playheadPosition" stands for position 0
    // as well as for a missing video record. The cast cuts any fraction.
    if (record->interval() != 0)
        dictionary["playheadPosition"] = static_cast<int64_t>(record->interval());
    dictionary["videoId"] = record->contentID(); // absent ids are stored as ""
    return dictionary;
}

// Each of the four keys depends on its own field, so a partial location still gives a partial
// result. The record's user id and IP address are not copied into the event; keep that in mind
// before adding keys here.
nlohmann::json CRVNNewRelicTracker::geoInfoErrorDictionaryWithErrorDictioanry(nlohmann::json dictionary,
    const std::shared_ptr<const CRVNGeoTrackData>& record)
{
    if (!record)
        return dictionary;
    if (record->country())
        dictionary["userCountry"] = *record->country();
    if (record->state())
        dictionary["userState"] = *record->state();
    if (record->city())
        dictionary["userCity"] = *record->city();
    if (record->zipcode())
        dictionary["userZipcode"] = *record->zipcode();
    return dictionary;
}

// Used for "appError". Video and location data are not added, even when the record carries them.
// The helpers write different keys, so their order does not change the result.
nlohmann::json CRVNNewRelicTracker::errorDictionaryWithErrorTrackData(const CRVNErrorTrackData& record)
{
    auto dictionary = infoErrorDictionaryWithErrorDictioanry(withDescription(record), record);
    dictionary = withErrorValue(std::move(dictionary), record);
    if (record.customMessage())
        dictionary["customMessage"] = *record.customMessage();
    return dictionary;
}

// Shared by "vodError" and "liveTVError", so the two events differ in name alone. It skips
// infoErrorDictionaryWithErrorDictioanry, so "errorCode", "errorScreen" and "customMessage" are
// absent and the code of an error value is found under "debugErrorCode".
nlohmann::json CRVNNewRelicTracker::videoErrorDictionaryWithErrorTrackData(const CRVNErrorTrackData& record)
{
    auto dictionary = videoInfoErrorDictionaryWithErrorDictioanry(withDescription(record), record.videoTrackData());
    dictionary = geoInfoErrorDictionaryWithErrorDictioanry(std::move(dictionary), record.geoTrackData());
    return withErrorValue(std::move(dictionary), record);
}

void CRVNNewRelicTracker::reportVODPlayerErrorWithErrorTrackData(const ErrorRecord& record)
{
    if (record)
        sdk::PerformanceMonitor::shared().recordCustomEvent("vodError", videoErrorDictionaryWithErrorTrackData(*record));
}

void CRVNNewRelicTracker::reportLivePlayerErrorWithErrorTrackData(const ErrorRecord& record)
{
    if (record)
        sdk::PerformanceMonitor::shared().recordCustomEvent("liveTVError", videoErrorDictionaryWithErrorTrackData(*record));
}

void CRVNNewRelicTracker::reportErrorWithErrorTrackData(const ErrorRecord& record)
{
    if (record)
        sdk::PerformanceMonitor::shared().recordCustomEvent("appError", errorDictionaryWithErrorTrackData(*record));
}

// A size of 0 and a break index of 0 count as not set and write no key. For example, a record with
// size 0, break index 2 and an ad id gives "Ad Id" and "Break #": 2 but no "Ad Size".
nlohmann::json CRVNNewRelicTracker::adDictionaryWithTrackData(const CRVNAdTrackData& record, bool withErrorMessage)
{
    nlohmann::json dictionary = nlohmann::json::object();
    if (const auto video = record.currentVideoTrackData())
        dictionary["Video Id"] = video->contentID();
    if (record.adURL())
        dictionary["Ad URL"] = *record.adURL();
    if (record.size() != 0)
        dictionary["Ad Size"] = record.size();
    if (record.adId())
        dictionary["Ad Id"] = *record.adId();
    if (record.adBreakIndex() != 0)
        dictionary["Break #"] = record.adBreakIndex();
    // Both conditions are needed: the flag keeps a message stored in the record out of the "Ad too
    // big" and "Ad buffering" events.
    if (withErrorMessage && record.errorMessage())
        dictionary["Error message"] = *record.errorMessage();
    return dictionary;
}

void CRVNNewRelicTracker::reportAdErroWithTrackData(const AdRecord& record)
{
    recordAdEvent("Ad error", record, true);
}

void CRVNNewRelicTracker::reportAdTooBigWithTrackData(const AdRecord& record)
{
    recordAdEvent("Ad too big", record, false);
}

void CRVNNewRelicTracker::reportAdBufferWithTrackData(const AdRecord& record)
{
    recordAdEvent("Ad buffering", record, false);
}

void CRVNNewRelicTracker::setWatchWithTestGroup(const std::optional<std::string>& group, const nlohmann::json& reducedAdState)
{
    auto& monitor = sdk::PerformanceMonitor::shared();
    // Without a group the attribute is not touched, so a group set earlier is not cleared here.
    // The reduced ad state is written on each call.
    if (group)
        monitor.setAttribute("Watchwith Test Group", *group);
    monitor.setAttribute("Watchwith Reduced Ad State", reducedAdState);
}

void CRVNNewRelicTracker::setZOLT()
{
    if (const auto zolt = CRVNWatchService::sharedService().ZOLTForGeoLocationCookie())
        sdk::PerformanceMonitor::shared().setAttribute("zolt", *zolt);
}

void CRVNNewRelicTracker::setAmplitudeId(std::string_view amplitudeId)
{
    sdk::PerformanceMonitor::shared().setAttribute("amplitude_id", amplitudeId);
}

// The session id is read at the moment of the call and stored as a plain attribute. Nothing here
// refreshes it, so a caller that wants the id of a later session has to call again.
void CRVNNewRelicTracker::setNewRelicId()
{
    sdk::PerformanceMonitor::shared().setAttribute("newrelic_id", getNewRelicId());
}

std::string CRVNNewRelicTracker::getNewRelicId()
{
    return sdk::PerformanceMonitor::shared().currentSessionId();
}
