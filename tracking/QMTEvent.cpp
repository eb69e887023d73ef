/*
 * Implements the record shared by the event families: creation, JSON output and archiving. A
 * family's constructor runs the base constructor first and then adds its fields through setField,
 * which keeps nulls out of m_fields. For output, wrappedDictionary merges base and family fields.
 * For storage, a family calls the base encodeWithCoder and then encodeFields, and restoring
 * mirrors this with restoreBase and restoreFields on an empty record.
 */
#include "tracking/QMTEvent.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/FieldBounds.h"
#include "platform/foundation/UUID.h"

#include <cmath>

namespace {

// Runs during static initialisation, so the class name is registered without any explicit call
// from the program.
[[maybe_unused]] const bool registeredForArchiving = [] {
    fnd::KeyedUnarchiver::registerClass<QMTEvent>(QMTEvent::kArchiveClassName);
    return true;
}();

void setIfPresent(nlohmann::json& dictionary, std::string_view key, const std::optional<std::string>& value)
{
    if (value)
        dictionary[std::string(key)] = *value;
}

} // namespace

// The session id is fetched in the initialiser list, thus before the body tells the source this
// event's time.
QMTEvent::QMTEvent(QMTEventSource& source)
    : m_event_id(fnd::UUID::create().uuidString())
    , m_event_time(currentTimeInMilliseconds())
    , m_session_id(source.getCurrentSessionId())
    , m_datamodel_version(source.datamodel_version())
    , m_app_environment(source.app_environment())
{
    m_deliveryStatus = QMTDeliveryStatus::Pending;
    // The tracker's last event time is always the creation time of the newest event.
    source.setLastEventTimestamp(m_event_time);
    m_network = std::string(kNetwork);
}

QMTEvent::~QMTEvent() = default;

int64_t QMTEvent::currentTimeInMilliseconds()
{
    // The fraction of a millisecond is cut off, not rounded: 12.3459 seconds become 12345.
    return static_cast<int64_t>(std::trunc(fnd::Date::now().timeIntervalSince1970() * 1000.0));
}

nlohmann::json QMTEvent::toMutableDictionary() const
{
    nlohmann::json dictionary = nlohmann::json::object();
    dictionary["event_id"] = m_event_id;
    setIfPresent(dictionary, "event_type", m_event_type);
    dictionary["event_time"] = m_event_time;
    setIfPresent(dictionary, "session_id", m_session_id);
    setIfPresent(dictionary, "datamodel_version", m_datamodel_version);
    setIfPresent(dictionary, "app_environment", m_app_environment);
    setIfPresent(dictionary, "network", m_network);
    return dictionary;
}

const nlohmann::json& QMTEvent::field(std::string_view key) const
{
    // One shared null serves every missing key, so that the function can return a reference
    // instead of a temporary.
    static const nlohmann::json null;
    auto value = m_fields.find(key);
    return value == m_fields.end() ? null : *value;
}

void QMTEvent::setField(std::string_view key, nlohmann::json value)
{
    // Erasing on null keeps m_fields free of null entries, and it also lets a family withdraw a
    // value it has already set.
    if (value.is_null())
        m_fields.erase(std::string(key));
    else
        m_fields[std::string(key)] = fnd::boundedFieldValue(key, value);
}

nlohmann::json QMTEvent::wrappedDictionary(std::string_view wrapperKey) const
{
    // The qualified name prevents virtual dispatch. Families override toMutableDictionary by
    // calling this method, so an unqualified call would recurse without end.
    auto dictionary = QMTEvent::toMutableDictionary();
    // Family values are written last and would replace a base value of the same name, so family
    // keys must differ from the base's.
    for (const auto& [key, value] : m_fields.items())
        dictionary[key] = value;
    nlohmann::json wrapped = nlohmann::json::object();
    wrapped[std::string(wrapperKey)] = std::move(dictionary);
    return wrapped;
}

// Leaves out the family's fields, which overrides add with encodeFields. Empty optionals write no
// key and therefore come back empty.
void QMTEvent::encodeWithCoder(fnd::KeyedArchiver& coder) const
{
    coder.encodeString(m_event_id, "event_id");
    if (m_event_type)
        coder.encodeString(*m_event_type, "event_type");
    coder.encodeInteger(m_event_time, "event_time");
    if (m_session_id)
        coder.encodeString(*m_session_id, "session_id");
    if (m_datamodel_version)
        coder.encodeString(*m_datamodel_version, "datamodel_version");
    if (m_app_environment)
        coder.encodeString(*m_app_environment, "app_environment");
    coder.encodeInteger(static_cast<int64_t>(m_deliveryStatus), "deliveryStatus");
    if (m_network)
        coder.encodeString(*m_network, "network");
    if (m_eventCode)
        coder.encodeInteger(*m_eventCode, "eventCode");
}

void QMTEvent::restoreBase(const fnd::KeyedUnarchiver& coder)
{
    m_event_id = coder.decodeStringForKey("event_id").value_or("");
    m_event_type = coder.decodeStringForKey("event_type");
    m_event_time = coder.decodeIntegerForKey("event_time").value_or(0);
    m_session_id = coder.decodeStringForKey("session_id");
    m_datamodel_version = coder.decodeStringForKey("datamodel_version");
    m_app_environment = coder.decodeStringForKey("app_environment");
    // A status outside the known ones cannot be trusted: the event is sent again.
    auto status = coder.decodeIntegerForKey("deliveryStatus").value_or(0);
    // A missing status was read as 0, which is Pending; a stored 7 also becomes Pending. The upper
    // bound must grow if the enum gains a value.
    m_deliveryStatus = status >= 0 && status <= 2 ? static_cast<QMTDeliveryStatus>(status) : QMTDeliveryStatus::Pending;
    m_network = coder.decodeStringForKey("network");
    m_eventCode = coder.decodeIntegerForKey("eventCode");
}

std::shared_ptr<QMTEvent> QMTEvent::initWithCoder(const fnd::KeyedUnarchiver& coder)
{
    std::shared_ptr<QMTEvent> event(new QMTEvent());
    event->restoreBase(coder);
    return event;
}

void QMTEvent::encodeFields(fnd::KeyedArchiver& coder) const
{
    // The fields share one key space with the base's entries, so a family key must not be
    // "deliveryStatus" or "eventCode" either.
    for (const auto& [key, value] : m_fields.items())
        coder.encodeJSON(value, key);
}

void QMTEvent::restoreFields(const fnd::KeyedUnarchiver& coder, std::span<const std::string_view> keys)
{
    // Only listed keys are looked up, and absent ones are skipped. Going through setField applies
    // the text bounds again and drops an archived null.
    for (auto key : keys) {
        if (auto value = coder.decodeJSONForKey(key))
            setField(key, std::move(*value));
    }
}
