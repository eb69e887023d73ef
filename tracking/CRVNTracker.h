// The tracking bus observer: listens to every notification of CRVNTrackableEventDispatcher and
// fans each event out to the video audience-measurement adapter (the shared one), an
// audience-measurement adapter and a performance-monitoring adapter of its own. Unregisters when
// destroyed. Main thread only.
//
// Each adapter call is guarded on its own: a failure in one adapter (a missing audience-measurement
// value, a damaged payload) ends that call only and the other adapters still receive the event.
// Every failure is written to the log as "Analytics Exception:<failure>"; nothing reaches the
// producer.
#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "tracking/CRVNComScoreTracker.h"
#include "tracking/CRVNMVPDTrackData.h"
#include "tracking/CRVNNewRelicTracker.h"
#include "tracking/CRVNNielsenTracker.h"
#include "tracking/CRVNTrackData.h"
#include "tracking/CRVNVideoTrackData.h"

#include <memory>
#include <string_view>
#include <vector>

class CRVNTracker {
public:
    // With the shared video measurement adapter.
    CRVNTracker();
    // With the given video measurement adapter, which must outlive the observer.
    explicit CRVNTracker(CRVNNielsenTracker& nielsenTracker);
    ~CRVNTracker() = default;
    CRVNTracker(const CRVNTracker&) = delete;
    CRVNTracker& operator=(const CRVNTracker&) = delete;

    void registerListners();

    void handleAppNavigationEventNotification(const fnd::Notification& notification);
    void handleVideoEventNotification(const fnd::Notification& notification);
    void handleAdEventNotification(const fnd::Notification& notification);
    void handleLiveEventNotification(const fnd::Notification& notification);
    void handleMVPDEventNotification(const fnd::Notification& notification);
    void handleErrorEventNotification(const fnd::Notification& notification);
    void handleCustomEventNotification(const fnd::Notification& notification);

    // True for context 0, and without a record.
    static bool isVideoTrackDataTypeVOD(const CRVNVideoTrackData* record);
    // "<name> - withTrackData: <record's description>" to the log.
    static void logTrackMethodName(std::string_view name, const CRVNTrackData* record);

    // Called by the sign-in service after a single-sign-on or home-based sign-in; nothing to do.
    void trackSSOAuthenticationSuccessEventWithTrackData(const std::shared_ptr<const CRVNMVPDTrackData>& record);
    void trackHBAAuthenticationSuccessEventWithTrackData(const std::shared_ptr<const CRVNMVPDTrackData>& record);

    CRVNNielsenTracker& nielsenTracker() const { return m_nielsenTracker; }
    CRVNComScoreTracker& comScoreTracker() { return m_comScoreTracker; }
    CRVNNewRelicTracker& relicTracker() { return m_relicTracker; }

private:
    CRVNNielsenTracker& m_nielsenTracker;
    CRVNComScoreTracker m_comScoreTracker;
    CRVNNewRelicTracker m_relicTracker;
    std::vector<fnd::NotificationToken> m_observations;
};
