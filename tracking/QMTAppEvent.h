// The application event: launch, initialisation, background and foreground, updates, feedback and
// deep links, under "app_event" with "description" (launch and feedback only) and "launch_number"
// (launch only). Every launch event counts the launches in the standard user defaults under
// "launch_number", the first launch being 1.
#pragma once

#include "tracking/QMTEvent.h"

enum QMTAppEventCode : int64_t {
    QMTAppEventCodeAppLaunched = 0,
    QMTAppEventCodeAppInitialized = 1,
    QMTAppEventCodeAppBackground = 2,
    QMTAppEventCodeAppForeground = 3,
    QMTAppEventCodeAppForcedUpdate = 4,
    QMTAppEventCodeAppOptionalUpdate = 5,
    QMTAppEventCodeAppFeedbackSubmitted = 6,
    QMTAppEventCodeAppDeepLink = 7,
};

class QMTAppEvent : public QMTEvent {
public:
    static constexpr std::string_view kArchiveClassName = "QMTAppEvent";
    static constexpr std::string_view kWrapperKey = "app_event";
    // The standard user-defaults key of the launch counter.
    static constexpr std::string_view kLaunchNumberKey = "launch_number";

    // `dictionary` may be empty; only "description" is read.
    QMTAppEvent(QMTEventSource& source, int64_t code, const nlohmann::json& dictionary = nlohmann::json::object());

    static std::optional<std::string> eventTypeForCode(int64_t code);

    int64_t eventCode() const { return m_eventCode.value_or(0); }
    const nlohmann::json& eventDescription() const { return field("description"); }
    const nlohmann::json& launch_number() const { return field("launch_number"); }

    nlohmann::json toMutableDictionary() const override;
    std::string archiveClassName() const override { return std::string(kArchiveClassName); }
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
    static std::shared_ptr<QMTAppEvent> initWithCoder(const fnd::KeyedUnarchiver& coder);

private:
    QMTAppEvent() = default;
};
