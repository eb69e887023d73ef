// The session event: a telemetry session started, updated (sign-in or casting changed) or ended,
// under "session_event", with who the viewer is and how they are connected: the identity cookie's
// user id (again as the sender's while playback is on a receiver), the sign-in state and provider,
// and the last geolocation reply's IP address, zip code and internet provider (left out before the
// first geolocation reply).
#pragma once

#include "platform/net/ReachabilityMonitor.h"
#include "tracking/QMTEvent.h"

enum QMTSessionEventCode : int64_t {
    QMTSessionEventCodeSessionStarted = 0,
    QMTSessionEventCodeUpdated = 1,
    QMTSessionEventCodeSessionEnded = 2,
};

class QMTSessionEvent : public QMTEvent {
public:
    static constexpr std::string_view kArchiveClassName = "QMTSessionEvent";
    static constexpr std::string_view kWrapperKey = "session_event";

    QMTSessionEvent(QMTEventSource& source, int64_t code);

    static std::optional<std::string> eventTypeForCode(int64_t code);
    // "wifi", or over a cellular network "2g", "3g" or "4g" by the radio access technology; nothing
    // when not connected or the technology is unknown. Asks the shared reachability monitor and the
    // device.
    static std::optional<std::string> getConnectionType();
    static std::optional<std::string> connectionTypeFor(net::ReachabilityStatus status,
        const std::optional<std::string>& radioAccessTechnology);

    int64_t eventCode() const { return m_eventCode.value_or(0); }
    const nlohmann::json& user_id() const { return field("user_id"); }
    const nlohmann::json& user_id_sender() const { return field("user_id_sender"); }
    const nlohmann::json& user_type() const { return field("user_type"); }
    const nlohmann::json& mvpd_auth_status() const { return field("mvpd_auth_status"); }
    const nlohmann::json& ip() const { return field("ip"); }
    const nlohmann::json& lbs_zip_code() const { return field("lbs_zip_code"); }
    const nlohmann::json& mvpd() const { return field("mvpd"); }
    const nlohmann::json& mvpd_id() const { return field("mvpd_id"); }
    const nlohmann::json& mui() const { return field("mui"); }
    const nlohmann::json& connection_type() const { return field("connection_type"); }
    const nlohmann::json& isp() const { return field("isp"); }

    nlohmann::json toMutableDictionary() const override;
    std::string archiveClassName() const override { return std::string(kArchiveClassName); }
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
    static std::shared_ptr<QMTSessionEvent> initWithCoder(const fnd::KeyedUnarchiver& coder);

private:
    QMTSessionEvent() = default;
};
