// A first-party telemetry event: the base record that every event family shares (id, type, time,
// session, data-model version, environment, delivery status, network) and the two forms of a record:
//
// - the wire form (toMutableDictionary): a dictionary with snake_case keys that is posted as JSON.
//   The base's keys are "event_id", "event_type", "event_time", "session_id", "datamodel_version",
//   "app_environment" and "network"; a family adds its own keys and wraps the whole dictionary as
//   the only entry under its wrapper key ({"page_event": {...}}). A key without a value is left out,
//   never sent as null. The delivery status and the family's code never reach the wire.
// - the stored form (keyed archive, class name per family): the base's fields, the family's code
//   under "eventCode" where it has one, and the family's fields under their wire names. Restoring
//   sets exactly the archived fields: it draws no id, reads no clock and tells the tracker nothing.
//
// A family's fields are kept as the JSON values that go on the wire, under their wire keys. Records
// are created by the telemetry tracker, one per tracking call, and change afterwards only in their
// delivery status. Main thread only.
#pragma once

#include "platform/foundation/KeyedArchive.h"
#include "tracking/QMTEventSource.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Where an event stands in delivery.
enum class QMTDeliveryStatus : int64_t {
    Pending = 0, // waiting to be sent
    Sending = 1, // part of a post whose reply has not arrived
    Delivered = 2, // removed from the queue at the next clean-up
};

class QMTEvent : public fnd::Coding {
public:
    static constexpr std::string_view kArchiveClassName = "QMTEvent";
    // Every event's network.
    static constexpr std::string_view kNetwork = "quillmere";

    // A new event: a random id, the current time, the source's session, version and environment,
    // pending; the source is told the event's time. Families set the type afterwards.
    explicit QMTEvent(QMTEventSource& source);
    ~QMTEvent() override;

    // The wire dictionary; the base's own keys, unwrapped (families wrap theirs).
    virtual nlohmann::json toMutableDictionary() const;

    std::string archiveClassName() const override { return std::string(kArchiveClassName); }
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
    // Never null: absent or unreadable keys leave their fields empty.
    static std::shared_ptr<QMTEvent> initWithCoder(const fnd::KeyedUnarchiver& coder);

    const std::string& event_id() const { return m_event_id; }
    void setEvent_id(std::string value) { m_event_id = std::move(value); }
    const std::optional<std::string>& event_type() const { return m_event_type; }
    void setEvent_type(std::optional<std::string> value) { m_event_type = std::move(value); }
    // Milliseconds since 1970-01-01 UTC.
    int64_t event_time() const { return m_event_time; }
    void setEvent_time(int64_t value) { m_event_time = value; }
    const std::optional<std::string>& session_id() const { return m_session_id; }
    void setSession_id(std::optional<std::string> value) { m_session_id = std::move(value); }
    const std::optional<std::string>& datamodel_version() const { return m_datamodel_version; }
    void setDatamodel_version(std::optional<std::string> value) { m_datamodel_version = std::move(value); }
    const std::optional<std::string>& app_environment() const { return m_app_environment; }
    void setApp_environment(std::optional<std::string> value) { m_app_environment = std::move(value); }
    QMTDeliveryStatus deliveryStatus() const { return m_deliveryStatus; }
    void setDeliveryStatus(QMTDeliveryStatus value) { m_deliveryStatus = value; }
    const std::optional<std::string>& network() const { return m_network; }
    void setNetwork(std::optional<std::string> value) { m_network = std::move(value); }

    // The family's wire fields (without the base's), exactly as they are posted.
    const nlohmann::json& fields() const { return m_fields; }
    // One family field; JSON null when the event has none.
    const nlohmann::json& field(std::string_view key) const;

    // Milliseconds since 1970 of the current time, truncated toward zero.
    static int64_t currentTimeInMilliseconds();

protected:
    // An empty record, filled by restoring.
    QMTEvent() = default;
    // Sets the base fields from an archive.
    void restoreBase(const fnd::KeyedUnarchiver& coder);

    // Sets a family field; a null value (or none) leaves the key out. Its texts are bounded
    // (fnd::boundedFieldValue): an identifier's to a kilobyte, any other to half a megabyte.
    void setField(std::string_view key, nlohmann::json value);
    // The base dictionary with the family's fields added, under `wrapperKey`.
    nlohmann::json wrappedDictionary(std::string_view wrapperKey) const;
    // The family's fields into and out of the archive, under their wire names.
    void encodeFields(fnd::KeyedArchiver& coder) const;
    void restoreFields(const fnd::KeyedUnarchiver& coder, std::span<const std::string_view> keys);

    // The family's code, for families that have one.
    std::optional<int64_t> m_eventCode;

private:
    std::string m_event_id;
    std::optional<std::string> m_event_type;
    int64_t m_event_time = 0;
    std::optional<std::string> m_session_id;
    std::optional<std::string> m_datamodel_version;
    std::optional<std::string> m_app_environment;
    QMTDeliveryStatus m_deliveryStatus = QMTDeliveryStatus::Pending;
    std::optional<std::string> m_network;
    nlohmann::json m_fields = nlohmann::json::object();
};
