/*
 * Builds the event that reports one API request and its outcome. The constructor copies the listed
 * input fields but takes "env" from the shared environment object. Restoring bypasses that
 * constructor, so an archived event keeps the "env" it was created with even if the current
 * environment differs.
 */
#include "tracking/QMTApiEvent.h"

#include "config/CRVNEnvironment.h"
#include "tracking/QMTEventInput.h"

#include <array>

namespace {

constexpr std::array<std::string_view, 8> kFieldKeys = {
    "error_code",
    "env",
    "service_type",
    "request_url",
    "response_status",
    "response_duration",
    "response_size",
    "source",
};

// Changes only the ASCII letters A to Z, independent of locale: "Staging" becomes "staging", and
// other bytes, including those of multi-byte UTF-8 characters, stay as they are.
std::string lowercaseString(std::string text)
{
    for (auto& character : text) {
        if (character >= 'A' && character <= 'Z')
            character = static_cast<char>(character - 'A' + 'a');
    }
    return text;
}

[[maybe_unused]] const bool registeredForArchiving = [] {
    fnd::KeyedUnarchiver::registerClass<QMTApiEvent>(QMTApiEvent::kArchiveClassName);
    return true;
}();

} // namespace

QMTApiEvent::QMTApiEvent(QMTEventSource& source, const nlohmann::json& dictionary)
    : QMTEvent(source)
{
    setEvent_type(std::string(kEventType));
    for (auto key : kFieldKeys) {
        // Skipping "env" here means that the key stays absent when the environment has no name,
        // instead of falling back to the input's value.
        if (key != "env")
            setField(key, qmt::inputValue(dictionary, key));
    }
    // The environment this build talks to, whatever the caller put under "env".
    if (const auto& name = CRVNEnvironment::sharedEnvironment().environment())
        setField("env", lowercaseString(*name));
}

nlohmann::json QMTApiEvent::toMutableDictionary() const
{
    return wrappedDictionary(kWrapperKey);
}

void QMTApiEvent::encodeWithCoder(fnd::KeyedArchiver& coder) const
{
    QMTEvent::encodeWithCoder(coder);
    encodeFields(coder);
}

std::shared_ptr<QMTApiEvent> QMTApiEvent::initWithCoder(const fnd::KeyedUnarchiver& coder)
{
    std::shared_ptr<QMTApiEvent> event(new QMTApiEvent());
    event->restoreBase(coder);
    event->restoreFields(coder, kFieldKeys);
    return event;
}
