/*
 * Turns a video event code and the caller's JSON input into an event, and restores stored ones.
 * One list of field names drives both ways: the constructor copies those values from the input,
 * and initWithCoder reads the same names back from the archive. The access level alone is
 * converted on the way in; a restored event takes the value already converted.
 */
#include "tracking/QMTVideoEvent.h"

#include "tracking/QMTEventInput.h"

#include <array>

namespace {

// Looked up by code, so the order must match QMTVideoEventCode: 0 gives "intiate", 19 gives
// "seek", 26 gives "end_card_displayed".
constexpr std::array<std::string_view, 27> kEventTypes = {
    "intiate",
    "player_loaded",
    "blocked",
    "playback_started",
    "playback_progress",
    "playback_progress_live",
    "playback_completed",
    "content_completed",
    "playback_pause",
    "playback_stop",
    "playback_resume",
    "playback_interrupt_start",
    "playback_interrupt_end",
    "stalling_started",
    "stalling_ended",
    "cc_on",
    "cc_off",
    "full_screen_on",
    "full_screen_off",
    "seek",
    "casting_started",
    "casting_ended",
    "cont_playback_timeout_prompt",
    "cont_playback_timed_out",
    "cont_playback_timeout_rejected",
    "cont_playback_timer_reset",
    "end_card_displayed",
};
// A name added here is both copied from the input and restored from the archive; the array size
// has to grow with it.
constexpr std::array<std::string_view, 9> kFieldKeys = {
    "duration_watched",
    "video_id",
    "access_level",
    "bitrate",
    "video_position",
    "casting_type",
    "initiation_type",
    "external_source",
    "live",
};

[[maybe_unused]] const bool registeredForArchiving = [] {
    fnd::KeyedUnarchiver::registerClass<QMTVideoEvent>(QMTVideoEvent::kArchiveClassName);
    return true;
}();

} // namespace

std::optional<std::string> QMTVideoEvent::eventTypeForCode(int64_t code)
{
    return qmt::eventTypeFromTable(kEventTypes, code);
}

QMTVideoEvent::QMTVideoEvent(QMTEventSource& source, int64_t code, const nlohmann::json& dictionary)
    : QMTEvent(source)
{
    m_eventCode = code;
    setEvent_type(eventTypeForCode(code));
    for (auto key : kFieldKeys) {
        // Left to the conversion after the loop, which would otherwise overwrite a raw copy.
        if (key != "access_level")
            setField(key, qmt::inputValue(dictionary, key));
    }
    // Always present. The level is read from a number as well as from a text, so that a locked
    // video is never reported as free (0) because its level came as a number.
    setField("access_level", qmt::int32Value(qmt::inputValue(dictionary, "access_level")));
}

nlohmann::json QMTVideoEvent::toMutableDictionary() const
{
    return wrappedDictionary(kWrapperKey);
}

void QMTVideoEvent::encodeWithCoder(fnd::KeyedArchiver& coder) const
{
    QMTEvent::encodeWithCoder(coder);
    encodeFields(coder);
}

std::shared_ptr<QMTVideoEvent> QMTVideoEvent::initWithCoder(const fnd::KeyedUnarchiver& coder)
{
    std::shared_ptr<QMTVideoEvent> event(new QMTVideoEvent());
    event->restoreBase(coder);
    event->restoreFields(coder, kFieldKeys);
    return event;
}
