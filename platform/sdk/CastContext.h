// The casting service: configured once with the receiver application's id, it tells listeners when
// cast sessions start and end and answers whether a session is current; its controls take the
// application's style.
//
// The implementation in this build records every call in SdkCallRecorder under the service
// "cast". No receiver is ever found, so no session starts unless startSession plays one (tests).
#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace sdk {

class CastSessionListener {
public:
    virtual ~CastSessionListener() = default;
    virtual void castSessionDidStart() {}
    virtual void castSessionDidEnd() {}
};

class CastContext {
public:
    static constexpr std::string_view kService = "cast";

    static CastContext& shared();

    virtual ~CastContext() = default;

    virtual void setSharedInstanceWithReceiverApplicationID(std::string_view receiverApplicationID) = 0;
    virtual const std::string& receiverApplicationID() const = 0;
    // Held weakly.
    virtual void addSessionListener(std::weak_ptr<CastSessionListener> listener) = 0;
    // `style` names the control parts and their colours.
    virtual void applyControlStyle(const nlohmann::json& style) = 0;
    virtual bool hasCurrentSession() const = 0;

    // A receiver session starts or ends, as the service reports it (tests).
    virtual void startSession() = 0;
    virtual void endSession() = 0;
};

} // namespace sdk
