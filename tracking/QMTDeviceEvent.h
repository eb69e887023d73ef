// The device event that opens every telemetry session, under "device_event": brand, device id (the
// geolocation reply's "device", else "002" on a tablet and "003" on a phone), device family, model,
// system, screen size in points, application name, version and build, environment, the browser
// user agent the geolocation service saw, the advertising identifier (only while ad tracking is
// allowed) and the identifier for vendor.
#pragma once

#include "tracking/QMTEvent.h"

class QMTDeviceEvent : public QMTEvent {
public:
    static constexpr std::string_view kArchiveClassName = "QMTDeviceEvent";
    static constexpr std::string_view kWrapperKey = "device_event";
    static constexpr std::string_view kEventType = "device_event";

    explicit QMTDeviceEvent(QMTEventSource& source);

    const nlohmann::json& brand_id() const { return field("brand_id"); }
    const nlohmann::json& device_id() const { return field("device_id"); }
    const nlohmann::json& device_family() const { return field("device_family"); }
    const nlohmann::json& device_model() const { return field("device_model"); }
    const nlohmann::json& os() const { return field("os"); }
    const nlohmann::json& os_version() const { return field("os_version"); }
    const nlohmann::json& screen_resolution() const { return field("screen_resolution"); }
    const nlohmann::json& app_name() const { return field("app_name"); }
    const nlohmann::json& app_version() const { return field("app_version"); }
    const nlohmann::json& app_build_number() const { return field("app_build_number"); }
    const nlohmann::json& environment() const { return field("environment"); }
    const nlohmann::json& user_agent() const { return field("user_agent"); }
    const nlohmann::json& advertiser_id() const { return field("advertiser_id"); }
    const nlohmann::json& vendor_id() const { return field("vendor_id"); }

    nlohmann::json toMutableDictionary() const override;
    std::string archiveClassName() const override { return std::string(kArchiveClassName); }
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
    static std::shared_ptr<QMTDeviceEvent> initWithCoder(const fnd::KeyedUnarchiver& coder);

private:
    QMTDeviceEvent() = default;
};
