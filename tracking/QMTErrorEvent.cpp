/*
 * Builds error events from a code and an input dictionary. The constructor first stores the listed
 * fields and then removes request and reply texts that are mere placeholders. Because this happens
 * before archiving, a restored event needs no such filtering and initWithCoder simply reads the
 * fields back.
 */
#include "tracking/QMTErrorEvent.h"

#include "tracking/QMTEventInput.h"

#include <array>

namespace {

// The order follows QMTErrorEventCode: code 4 is "api_error", and the general "error" comes last
// as code 6.
constexpr std::array<std::string_view, 7> kEventTypes = {
    "video_error",
    "ad_error",
    "game_error",
    "page_error",
    "api_error",
    "mvpd_error",
    "error",
};
constexpr std::array<std::string_view, 5> kFieldKeys = {
    "error_code",
    "message",
    "stacktrace",
    "api_request",
    "api_response",
};

[[maybe_unused]] const bool registeredForArchiving = [] {
    fnd::KeyedUnarchiver::registerClass<QMTErrorEvent>(QMTErrorEvent::kArchiveClassName);
    return true;
}();

} // namespace

std::optional<std::string> QMTErrorEvent::eventTypeForCode(int64_t code)
{
    return qmt::eventTypeFromTable(kEventTypes, code);
}

QMTErrorEvent::QMTErrorEvent(QMTEventSource& source, int64_t code, const nlohmann::json& dictionary)
    : QMTEvent(source)
{
    m_eventCode = code;
    setEvent_type(eventTypeForCode(code));
    for (auto key : kFieldKeys)
        setField(key, qmt::inputValue(dictionary, key));
    // The request report's placeholders for "no body" and "no readable reply" are not sent.
    if (api_request() == "")
        setField("api_request", nullptr);
    // The comparison reads the field just stored. A missing reply is JSON null, which does not
    // equal the text and stays absent; setting null on a match erases the key.
    if (api_response() == "no response")
        setField("api_response", nullptr);
}

nlohmann::json QMTErrorEvent::toMutableDictionary() const
{
    return wrappedDictionary(kWrapperKey);
}

void QMTErrorEvent::encodeWithCoder(fnd::KeyedArchiver& coder) const
{
    QMTEvent::encodeWithCoder(coder);
    encodeFields(coder);
}

std::shared_ptr<QMTErrorEvent> QMTErrorEvent::initWithCoder(const fnd::KeyedUnarchiver& coder)
{
    std::shared_ptr<QMTErrorEvent> event(new QMTErrorEvent());
    event->restoreBase(coder);
    event->restoreFields(coder, kFieldKeys);
    return event;
}
