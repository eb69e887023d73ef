// What screens report, as a test sees it from the moment the recorder is made: the app screens posted
// on the tracking bus, and the telemetry events queued since.
#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "tracking/CRVNAppNavigationTrackData.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/QMTelemetryTracker.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <vector>

namespace qmtest {

class AppScreenTracking {
public:
    AppScreenTracking()
        : m_firstEvent(QMTelemetryTracker::sharedManager().appEventsQueue().size())
        , m_screens(fnd::NotificationCenter::defaultCenter().addObserverForName(kAPP_NAVIGATION_TRACKABLE_EVENT_NOTIFICATION,
              [this](const fnd::Notification& note) {
                  if (auto record = std::dynamic_pointer_cast<const CRVNAppNavigationTrackData>(
                          CRVNTrackableEventDispatcher::trackDataFromUserInfo(note.userInfo)))
                      screens.push_back(static_cast<int>(record->appScreen()));
              }))
    {
    }
    AppScreenTracking(const AppScreenTracking&) = delete;
    AppScreenTracking& operator=(const AppScreenTracking&) = delete;

    // The queued events' inner dictionaries that `keep` accepts, oldest first.
    std::vector<nlohmann::json> telemetryEvents(const std::function<bool(const nlohmann::json&)>& keep) const
    {
        std::vector<nlohmann::json> events;
        const auto& queue = QMTelemetryTracker::sharedManager().appEventsQueue();
        for (size_t i = m_firstEvent; i < queue.size(); ++i) {
            auto inner = queue[i]->toMutableDictionary().begin().value();
            if (keep(inner))
                events.push_back(std::move(inner));
        }
        return events;
    }

    std::vector<int> screens;

private:
    size_t m_firstEvent;
    fnd::NotificationToken m_screens;
};

} // namespace qmtest
