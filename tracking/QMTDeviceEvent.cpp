/*
 * Takes a snapshot of the device, the application bundle and the last geolocation reply as one
 * event. The constructor needs no input dictionary: it asks the platform singletons, the watch
 * service and the event source directly. What the geolocation reply contributes depends on whether
 * it has arrived by then, and later replies do not change an event already built.
 */
#include "tracking/QMTDeviceEvent.h"

#include "content/CRVNWatchService.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Format.h"
#include "platform/ui/Screen.h"
#include "util/CRVNDeviceUtil.h"
#include "tracking/QMTEventInput.h"

#include <array>

namespace {

// Read only when restoring; the constructor sets its fields one by one, so a field added there
// must be added here too or it is dropped from restored events.
constexpr std::array<std::string_view, 14> kFieldKeys = {
    "brand_id", "device_id", "device_family", "device_model", "os", "os_version", "screen_resolution",
    "app_name", "app_version", "app_build_number", "environment", "user_agent", "advertiser_id", "vendor_id",
};

[[maybe_unused]] const bool registeredForArchiving = [] {
    fnd::KeyedUnarchiver::registerClass<QMTDeviceEvent>(QMTDeviceEvent::kArchiveClassName);
    return true;
}();

// The last geolocation reply's "device", when it has one.
nlohmann::json geolocationDevice()
{
    const auto& reply = CRVNWatchService::sharedService().geolocationInfo();
    if (!reply || !reply->is_object())
        return nullptr;
    auto device = reply->find("device");
    return device == reply->end() ? nlohmann::json() : *device;
}

} // namespace

QMTDeviceEvent::QMTDeviceEvent(QMTEventSource& source)
    : QMTEvent(source)
{
    setEvent_type(std::string(kEventType));
    auto& device = fnd::Device::currentDevice();
    auto& bundle = fnd::Bundle::mainBundle();

    setField("brand_id", "002");
    auto deviceId = geolocationDevice();
    // The fallback applies only to null; a "device" of another kind in the reply is used as it is.
    if (deviceId.is_null())
        deviceId = isIPadDevice() ? "002" : "003";
    setField("device_id", std::move(deviceId));
    setField("device_family", device.userInterfaceIdiom() == fnd::UserInterfaceIdiom::Pad ? "ios-tablet" : "ios-phone");
    setField("device_model", device.model());
    setField("os", device.systemName());
    setField("os_version", device.systemVersion());
    auto bounds = ui::Screen::mainScreen().bounds();
    // The format prints no decimals and puts an "x" between the sizes: a width of 375 and a height
    // of 667 give "375x667".
    setField("screen_resolution", fnd::format("%.fx%.f", bounds.size.width, bounds.size.height));
    setField("app_name", "Quillmere");
    setField("app_version", qmt::textOrNull(bundle.shortVersionString()));
    setField("app_build_number", qmt::textOrNull(bundle.bundleVersion()));
    setField("environment", qmt::textOrNull(source.app_environment()));
    // A missing user agent becomes null, which setField turns into an absent key.
    setField("user_agent", CRVNWatchService::sharedService().geolocationUserValue("useragent").value_or(nlohmann::json()));
    // Without permission the identifier is not requested, and the key is missing from both the
    // wire form and the archive.
    if (device.isAdvertisingTrackingEnabled())
        setField("advertiser_id", device.advertisingIdentifier());
    setField("vendor_id", device.identifierForVendor());
}

nlohmann::json QMTDeviceEvent::toMutableDictionary() const
{
    return wrappedDictionary(kWrapperKey);
}

void QMTDeviceEvent::encodeWithCoder(fnd::KeyedArchiver& coder) const
{
    QMTEvent::encodeWithCoder(coder);
    encodeFields(coder);
}

std::shared_ptr<QMTDeviceEvent> QMTDeviceEvent::initWithCoder(const fnd::KeyedUnarchiver& coder)
{
    std::shared_ptr<QMTDeviceEvent> event(new QMTDeviceEvent());
    event->restoreBase(coder);
    event->restoreFields(coder, kFieldKeys);
    return event;
}
