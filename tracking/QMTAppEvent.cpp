/*
 * Builds application lifecycle events and keeps the persistent launch counter. The code picks the
 * type text and decides which of the two fields are set. Constructing a launch event has a lasting
 * side effect, as it advances the counter in the user defaults; restoring one from an archive only
 * reads back the number it was given.
 */
#include "tracking/QMTAppEvent.h"

#include "platform/foundation/UserDefaults.h"
#include "tracking/QMTEventInput.h"

#include <array>

namespace {

// Indexed by QMTAppEventCode, so the order must match the enum: code 6 is
// "app_feedback_submitted".
constexpr std::array<std::string_view, 8> kEventTypes = {
    "app_launched", "app_initialized", "app_background", "app_foreground",
    "app_forced_update", "app_optional_update", "app_feedback_submitted", "app_deep_link",
};
constexpr std::array<std::string_view, 2> kFieldKeys = { "description", "launch_number" };

[[maybe_unused]] const bool registeredForArchiving = [] {
    fnd::KeyedUnarchiver::registerClass<QMTAppEvent>(QMTAppEvent::kArchiveClassName);
    return true;
}();

// The number of this launch: the stored count plus one (1 when none is stored), stored back.
int64_t nextLaunchNumber()
{
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    int64_t count = 1;
    // A stored count of 4 gives 5, which is both saved and returned. Widening to 64 bits before
    // the addition keeps 2147483647 + 1 from overflowing.
    if (auto stored = defaults.objectForKey(QMTAppEvent::kLaunchNumberKey); stored && !stored->is_null())
        count = int64_t { qmt::int32Value(*stored) } + 1;
    defaults.setInteger(count, QMTAppEvent::kLaunchNumberKey);
    return count;
}

} // namespace

std::optional<std::string> QMTAppEvent::eventTypeForCode(int64_t code)
{
    return qmt::eventTypeFromTable(kEventTypes, code);
}

QMTAppEvent::QMTAppEvent(QMTEventSource& source, int64_t code, const nlohmann::json& dictionary)
    : QMTEvent(source)
{
    m_eventCode = code;
    setEvent_type(eventTypeForCode(code));
    if (code == QMTAppEventCodeAppLaunched || code == QMTAppEventCodeAppFeedbackSubmitted)
        setField("description", qmt::inputValue(dictionary, "description"));
    // The counter is touched for this code alone, so each launch event that is constructed counts
    // as one launch; building a second one for the same launch would raise the number again.
    if (code == QMTAppEventCodeAppLaunched)
        setField("launch_number", nextLaunchNumber());
}

nlohmann::json QMTAppEvent::toMutableDictionary() const
{
    return wrappedDictionary(kWrapperKey);
}

void QMTAppEvent::encodeWithCoder(fnd::KeyedArchiver& coder) const
{
    QMTEvent::encodeWithCoder(coder);
    encodeFields(coder);
}

std::shared_ptr<QMTAppEvent> QMTAppEvent::initWithCoder(const fnd::KeyedUnarchiver& coder)
{
    std::shared_ptr<QMTAppEvent> event(new QMTAppEvent());
    event->restoreBase(coder);
    event->restoreFields(coder, kFieldKeys);
    return event;
}
