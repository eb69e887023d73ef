/*
 * Builds advertising events from a numeric code and an input dictionary, and moves them to and
 * from the keyed archive. The constructor turns the code into a type text and copies the listed
 * input fields, with the code deciding whether two of them are kept. Wire output and archiving
 * lean on QMTEvent, which holds the fields, while restoring starts from an empty record and reads
 * the same key list.
 */
#include "tracking/QMTAdEvent.h"

#include "tracking/QMTEventInput.h"

#include <array>

namespace {

// Kept in the order of QMTAdEventCode, since the code selects the entry: QMTAdEventCodeAdBeacon is
// 13, and position 13, counting from zero, holds "ad_beacon".
constexpr std::array<std::string_view, 16> kEventTypes = {
    "ad_pod_start",
    "ad_pod_end",
    "ad_start",
    "ad_progress",
    "ad_end",
    "ad_click",
    "ad_pause",
    "ad_resume",
    "ad_skip",
    "ad_stop",
    "ad_blocked",
    "stalling_started",
    "stalling_ended",
    "ad_beacon",
    "ad_impression",
    "ad_bitrate_update",
};
// Drives both construction and restoring; a field that was archived but is not listed here would
// be lost on restore.
constexpr std::array<std::string_view, 19> kFieldKeys = {
    "mvtg_ad_transaction_id",
    "ad_approach",
    "ad_type",
    "ad_count",
    "video_id",
    "show_id",
    "video_position",
    "ad_pod",
    "ad_position",
    "bitrate",
    "duration",
    "asset_size",
    "group_type",
    "creative_id",
    "ad_format",
    "rendition_id",
    "asset",
    "ad_progress_position",
    "beacon_url",
};

[[maybe_unused]] const bool registeredForArchiving = [] {
    fnd::KeyedUnarchiver::registerClass<QMTAdEvent>(QMTAdEvent::kArchiveClassName);
    return true;
}();

} // namespace

std::optional<std::string> QMTAdEvent::eventTypeForCode(int64_t code)
{
    return qmt::eventTypeFromTable(kEventTypes, code);
}

QMTAdEvent::QMTAdEvent(QMTEventSource& source, int64_t code, const nlohmann::json& dictionary)
    : QMTEvent(source)
{
    m_eventCode = code;
    setEvent_type(eventTypeForCode(code));
    // A null given to setField leaves the key out, so a progress event (code 3) has neither
    // "asset" nor "beacon_url" even if the input holds both.
    bool carriesAsset = code == QMTAdEventCodeAdStart || code == QMTAdEventCodeAdEnd || code == QMTAdEventCodeAdClick
        || code == QMTAdEventCodeAdPause || code == QMTAdEventCodeAdBeacon;
    for (auto key : kFieldKeys) {
        if (key == "ad_approach")
            setField(key, "client-side");
        else if (key == "asset")
            setField(key, carriesAsset ? qmt::inputValue(dictionary, key) : nlohmann::json());
        else if (key == "beacon_url")
            setField(key, code == QMTAdEventCodeAdBeacon ? qmt::inputValue(dictionary, key) : nlohmann::json());
        else
            setField(key, qmt::inputValue(dictionary, key));
    }
}

nlohmann::json QMTAdEvent::toMutableDictionary() const
{
    return wrappedDictionary(kWrapperKey);
}

void QMTAdEvent::encodeWithCoder(fnd::KeyedArchiver& coder) const
{
    QMTEvent::encodeWithCoder(coder);
    encodeFields(coder);
}

std::shared_ptr<QMTAdEvent> QMTAdEvent::initWithCoder(const fnd::KeyedUnarchiver& coder)
{
    std::shared_ptr<QMTAdEvent> event(new QMTAdEvent());
    event->restoreBase(coder);
    event->restoreFields(coder, kFieldKeys);
    return event;
}
