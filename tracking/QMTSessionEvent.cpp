/*
 * Builds the session event from the app's state at the moment it happens, and restores a stored
 * one as it was. The constructor needs only the code from its caller: the viewer's id comes from
 * the watch service, the sign-in state and provider from CRVNAuth, and the address, zip code and
 * internet provider from the geolocation values. Missing values are passed on as JSON null.
 * Archiving writes the base part and then the fields; initWithCoder reads them in the same order
 * into an empty event, without asking those services again.
 */
#include "tracking/QMTSessionEvent.h"

#include "content/CRVNWatchService.h"
#include "platform/foundation/Device.h"
#include "player_screens/ChromecastManager.h"
#include "signin/CRVNAuth.h"
#include "tracking/QMTEventInput.h"

#include <array>

namespace {

constexpr std::array<std::string_view, 3> kEventTypes = { "session_started", "updated", "session_ended" };
// The names initWithCoder restores. A field newly set in the constructor needs its name here too,
// and the array size raised, or restoreFields is never told of it.
constexpr std::array<std::string_view, 11> kFieldKeys = {
    "user_id", "user_id_sender", "user_type", "mvpd_auth_status", "ip", "lbs_zip_code",
    "mvpd", "mvpd_id", "mui", "connection_type", "isp",
};

// Runs during static initialisation, so that the unarchiver knows the class by name before the
// tracker reads its stored queue.
[[maybe_unused]] const bool registeredForArchiving = [] {
    fnd::KeyedUnarchiver::registerClass<QMTSessionEvent>(QMTSessionEvent::kArchiveClassName);
    return true;
}();

nlohmann::json geolocationUserValue(std::string_view key)
{
    return CRVNWatchService::sharedService().geolocationUserValue(key).value_or(nlohmann::json());
}

} // namespace

std::optional<std::string> QMTSessionEvent::eventTypeForCode(int64_t code)
{
    return qmt::eventTypeFromTable(kEventTypes, code);
}

std::optional<std::string> QMTSessionEvent::connectionTypeFor(net::ReachabilityStatus status,
    const std::optional<std::string>& radioAccessTechnology)
{
    if (status == net::ReachabilityStatus::ReachableViaWiFi)
        return "wifi";
    if (status != net::ReachabilityStatus::ReachableViaWWAN || !radioAccessTechnology)
        return std::nullopt;
    // Wi-Fi was settled above, whatever the radio reports. From here the names are compared
    // exactly: HSDPA gives "3g", LTE gives "4g", and a name in none of the lists gives nothing.
    const auto& technology = *radioAccessTechnology;
    for (auto twoG : { fnd::CTRadioAccessTechnologyGPRS, fnd::CTRadioAccessTechnologyEdge, fnd::CTRadioAccessTechnologyCDMA1x }) {
        if (technology == twoG)
            return "2g";
    }
    for (auto threeG : { fnd::CTRadioAccessTechnologyWCDMA, fnd::CTRadioAccessTechnologyHSDPA, fnd::CTRadioAccessTechnologyHSUPA,
             fnd::CTRadioAccessTechnologyCDMAEVDORev0, fnd::CTRadioAccessTechnologyCDMAEVDORevA,
             fnd::CTRadioAccessTechnologyCDMAEVDORevB, fnd::CTRadioAccessTechnologyeHRPD }) {
        if (technology == threeG)
            return "3g";
    }
    if (technology == fnd::CTRadioAccessTechnologyLTE)
        return "4g";
    return std::nullopt;
}

std::optional<std::string> QMTSessionEvent::getConnectionType()
{
    return connectionTypeFor(net::ReachabilityMonitor::shared().status(),
        fnd::Device::currentDevice().currentRadioAccessTechnology());
}

QMTSessionEvent::QMTSessionEvent(QMTEventSource& source, int64_t code)
    : QMTEvent(source)
{
    m_eventCode = code;
    setEvent_type(eventTypeForCode(code));

    auto& auth = CRVNAuth::sharedAuth();
    auto userId = CRVNWatchService::sharedService().ZOLTForGeoLocationCookie();
    setField("user_id", qmt::textOrNull(userId));
    // While playback is on a receiver the sending device names its viewer again.
    if (ChromecastManager::sharedManager().appIsCasting())
        setField("user_id_sender", qmt::textOrNull(userId));
    setField("user_type", "anonymous");
    setField("mvpd_auth_status", auth.isSignedIn() ? "1" : "0");
    setField("ip", geolocationUserValue("ip"));
    setField("lbs_zip_code", geolocationUserValue("zipcode"));
    setField("mvpd", qmt::textOrNull(auth.mvpd()));
    setField("mvpd_id", qmt::textOrNull(auth.mvpdId()));
    setField("mui", qmt::textOrNull(auth.mvpdUserId()));
    setField("connection_type", qmt::textOrNull(getConnectionType()));
    setField("isp", geolocationUserValue("isp"));
}

nlohmann::json QMTSessionEvent::toMutableDictionary() const
{
    return wrappedDictionary(kWrapperKey);
}

void QMTSessionEvent::encodeWithCoder(fnd::KeyedArchiver& coder) const
{
    QMTEvent::encodeWithCoder(coder);
    encodeFields(coder);
}

std::shared_ptr<QMTSessionEvent> QMTSessionEvent::initWithCoder(const fnd::KeyedUnarchiver& coder)
{
    // make_shared cannot reach the private default constructor, hence the plain new.
    std::shared_ptr<QMTSessionEvent> event(new QMTSessionEvent());
    event->restoreBase(coder);
    event->restoreFields(coder, kFieldKeys);
    return event;
}
