/*
 * Builds a sign-in event from a code, the caller's dictionary and the sign-in state at that
 * moment. The code decides which fields are set, so one constructor serves all the event types.
 * Reading an archive takes the saved fields instead and doesn't consult the sign-in state again.
 */
#include "tracking/QMTMVPDAuthEvent.h"

#include "signin/CRVNAuth.h"
#include "tracking/QMTEventInput.h"

#include <array>

namespace {

// The position is the event code, so the order must follow QMTMVPDAuthEventCode: 4 gives
// "authN_success".
constexpr std::array<std::string_view, 10> kEventTypes = {
    "login_attempt",
    "login_success",
    "login_failure",
    "login_sso",
    "authN_success",
    "authN_failure",
    "authZ_success",
    "authZ_failure",
    "authN_expired",
    "logout",
};
// The names passed to restoreFields when an archive is read; keep them in step with the fields the
// constructor sets.
constexpr std::array<std::string_view, 5> kFieldKeys = {
    "mvpd",
    "authN_type",
    "video_id",
    "error_message",
    "auth_code",
};

// Exists for its initializer, which registers the class under its archive name during static
// initialization.
[[maybe_unused]] const bool registeredForArchiving = [] {
    fnd::KeyedUnarchiver::registerClass<QMTMVPDAuthEvent>(QMTMVPDAuthEvent::kArchiveClassName);
    return true;
}();

} // namespace

std::optional<std::string> QMTMVPDAuthEvent::eventTypeForCode(int64_t code)
{
    return qmt::eventTypeFromTable(kEventTypes, code);
}

QMTMVPDAuthEvent::QMTMVPDAuthEvent(QMTEventSource& source, int64_t code, const nlohmann::json& dictionary)
    : QMTEvent(source)
{
    m_eventCode = code;
    // A code outside 0 to 9 has no table entry, so the event type is set to nothing.
    setEvent_type(eventTypeForCode(code));
    auto& auth = CRVNAuth::sharedAuth();
    if (auto provider = auth.cableProviderDistributor())
        setField("mvpd", qmt::textOrNull(provider->_id()));
    // HBA is tested first and wins if both hold; with neither, even a failed authentication
    // reports "regular".
    if (code == QMTMVPDAuthEventCodeAuthNSuccess || code == QMTMVPDAuthEventCodeAuthNFailure) {
        // How the viewer is signed in at this moment.
        const char* kind = auth.signedInWithHBA() ? "hba" : auth.signedInWithSSO() ? "apple_sso" : "regular";
        setField("authN_type", kind);
    }
    if (code == QMTMVPDAuthEventCodeAuthZSuccess || code == QMTMVPDAuthEventCodeAuthZFailure)
        setField("video_id", qmt::inputValue(dictionary, "video_id"));
    setField("error_message", qmt::inputValue(dictionary, "error_message"));
    if (code == QMTMVPDAuthEventCodeLoginAttempt || code == QMTMVPDAuthEventCodeLoginSuccess)
        setField("auth_code", qmt::inputValue(dictionary, "auth_code"));
}

nlohmann::json QMTMVPDAuthEvent::toMutableDictionary() const
{
    return wrappedDictionary(kWrapperKey);
}

void QMTMVPDAuthEvent::encodeWithCoder(fnd::KeyedArchiver& coder) const
{
    QMTEvent::encodeWithCoder(coder);
    encodeFields(coder);
}

std::shared_ptr<QMTMVPDAuthEvent> QMTMVPDAuthEvent::initWithCoder(const fnd::KeyedUnarchiver& coder)
{
    // The default constructor is private, out of reach of std::make_shared, hence the plain new.
    std::shared_ptr<QMTMVPDAuthEvent> event(new QMTMVPDAuthEvent());
    event->restoreBase(coder);
    event->restoreFields(coder, kFieldKeys);
    return event;
}
