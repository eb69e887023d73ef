// Observation of an object's named values, as the player's users watch an item's status or a
// player's rate: observe(keyPath, options, callback) answers a token that keeps the observation
// alive. The callback runs on the main loop right after the value changed (and at once, with
// ObservingOptions::Initial); it reads the new value from the object itself.
#pragma once

#include "platform/foundation/NotificationCenter.h"

#include <functional>
#include <string_view>

namespace av {

enum ObservingOptions : unsigned {
    ObservingOptionNew = 1,
    ObservingOptionInitial = 2,
};

using Observation = fnd::NotificationToken;
using ObservationCallback = std::function<void()>;

// The observers of one object's key paths.
class KeyValueObservers {
public:
    [[nodiscard]] Observation add(std::string_view keyPath, unsigned options, ObservationCallback callback)
    {
        if (!callback)
            return {};
        if (options & ObservingOptionInitial)
            callback();
        return m_center.addObserverForName(keyPath, [callback = std::move(callback)](const fnd::Notification&) { callback(); });
    }
    void didChange(std::string_view keyPath) { m_center.postNotificationName(keyPath); }
    size_t count() const { return m_center.observerCount(); }

private:
    fnd::NotificationCenter m_center;
};

} // namespace av
