// The TV-provider sign-in event, under "mvpd_auth_event": the selected provider's id ("mvpd"), how
// the viewer is signed in for authentication results ("authN_type": "hba", "apple_sso" or
// "regular", decided when the event is made), the video for authorization results, the input's
// error message, and the auth code for login attempts and successes.
#pragma once

#include "tracking/QMTEvent.h"

enum QMTMVPDAuthEventCode : int64_t {
    QMTMVPDAuthEventCodeLoginAttempt = 0,
    QMTMVPDAuthEventCodeLoginSuccess = 1,
    QMTMVPDAuthEventCodeLoginFailure = 2,
    QMTMVPDAuthEventCodeLoginSso = 3,
    QMTMVPDAuthEventCodeAuthNSuccess = 4,
    QMTMVPDAuthEventCodeAuthNFailure = 5,
    QMTMVPDAuthEventCodeAuthZSuccess = 6,
    QMTMVPDAuthEventCodeAuthZFailure = 7,
    QMTMVPDAuthEventCodeAuthNExpired = 8,
    QMTMVPDAuthEventCodeLogout = 9,
};

class QMTMVPDAuthEvent : public QMTEvent {
public:
    static constexpr std::string_view kArchiveClassName = "QMTMVPDAuthEvent";
    static constexpr std::string_view kWrapperKey = "mvpd_auth_event";

    QMTMVPDAuthEvent(QMTEventSource& source, int64_t code, const nlohmann::json& dictionary = nlohmann::json::object());

    static std::optional<std::string> eventTypeForCode(int64_t code);

    int64_t eventCode() const { return m_eventCode.value_or(0); }
    const nlohmann::json& mvpd() const { return field("mvpd"); }
    const nlohmann::json& authN_type() const { return field("authN_type"); }
    const nlohmann::json& video_id() const { return field("video_id"); }
    const nlohmann::json& error_message() const { return field("error_message"); }
    const nlohmann::json& auth_code() const { return field("auth_code"); }

    nlohmann::json toMutableDictionary() const override;
    std::string archiveClassName() const override { return std::string(kArchiveClassName); }
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
    static std::shared_ptr<QMTMVPDAuthEvent> initWithCoder(const fnd::KeyedUnarchiver& coder);

private:
    QMTMVPDAuthEvent() = default;
};
