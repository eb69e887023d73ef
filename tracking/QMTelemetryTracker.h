// The first-party telemetry tracker: the one entry point through which every part of the
// application reports telemetry. Each track* call builds one event record and queues it; the queue
// survives restarts; every 10 s the pending events are posted as one JSON array to the telemetry
// service, once the content server's menu reply has enabled telemetry. The tracker also owns the
// telemetry session (its id, the 30-minute inactivity rule, and the device and session-start
// events that open a new session), and builds the page names and application links of page events.
//
// Telemetry status: 0 undecided (events are queued and kept, nothing is sent), 1 enabled (queued
// and sent), 2 disabled (a new event empties the queue and deletes its stored copy; the next tick
// stops the delivery timer for the rest of the process).
//
// Stored queue: the user defaults key "kAppEventsQueueKey" names an append-only journal file
// (<data>/Library/Telemetry/AppEventsQueue.journal) that holds one keyed archive of one event per
// line, in queue order. Tracking an event appends one line (one write, no rewrite of the queue),
// so a process killed right after a track* call still finds the event at the next launch; a
// delivery or a failed post rewrites the file whole (written aside, then renamed over). A
// damaged or cut-off line is skipped on loading. An older stored form (the keyed archive of the
// whole array stored as data under the key) is read too. Events stored as being sent come back
// pending: no post survives a restart.
//
// Delivery: only pending events are collected and collecting marks them as being sent, so an event
// is never part of two posts; a failed post returns its events to pending. The last delivery at
// termination waits a bounded time for its reply, so that the batch it delivered is not stored as
// pending and posted twice. A session's device and
// "session_started" events are queued like every other event, so a failed post does not lose them.
//
// Main thread only.
#pragma once

#include "config/CRVNEnvironmentTelemetry.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/UserDefaults.h"
#include "tracking/QMTEvent.h"
#include "tracking/QMTEventSource.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum QMTelemetryStatus : int64_t {
    QMTelemetryStatusUndecided = 0,
    QMTelemetryStatusEnabled = 1,
    QMTelemetryStatusDisabled = 2,
};

class QMTelemetryTracker final : public QMTEventSource {
public:
    static constexpr std::string_view kAppEventsQueueKey = "kAppEventsQueueKey";
    // Milliseconds of silence after which the session ends.
    static constexpr int64_t kSessionTimeoutMilliseconds = 1800000;
    static constexpr double kDeliveryInterval = 10.0;

    // The shared instance, created on first use from the shared environment's telemetry section
    // and the standard user defaults.
    static QMTelemetryTracker& sharedManager();

    // A tracker on its own (the shared instance is one): reads the stored queue from `defaults`
    // and starts the repeating delivery timer on the main run loop.
    QMTelemetryTracker(const CRVNEnvironmentTelemetry& telemetry, fnd::UserDefaults& defaults);
    ~QMTelemetryTracker() override;
    QMTelemetryTracker(const QMTelemetryTracker&) = delete;
    QMTelemetryTracker& operator=(const QMTelemetryTracker&) = delete;

    // Tracking operations: each creates one event and queues it.
    void trackAppEventWithCode(int64_t code, const nlohmann::json& dictionary = nlohmann::json::object());
    void trackSessionEventWithCode(int64_t code);
    void trackDeviceEvent();
    void trackPageEventWithCode(int64_t code, const nlohmann::json& dictionary);
    void trackVideoEventWithCode(int64_t code, const nlohmann::json& dictionary);
    void trackAdEventWithCode(int64_t code, const nlohmann::json& dictionary);
    // The dictionary's secrets (partner key, TV-provider token, playback session: see
    // QMTRequestReport::redactedValue) are replaced by "REDACTED" before the event is made.
    void trackErrorEventWithCode(int64_t code, const nlohmann::json& dictionary);
    void trackApiEventWithDictionary(const nlohmann::json& dictionary);
    void trackMVPDAUthEventWithCode(int64_t code, const nlohmann::json& dictionary = nlohmann::json::object());

    int64_t telemetryStatus() const { return m_telemetryStatus; }
    // A plain value: starts or stops nothing by itself.
    void setTelemetryStatus(int64_t status) { m_telemetryStatus = status; }
    bool sessionActive() const { return m_sessionActive; }
    void setSessionActive(bool active) { m_sessionActive = active; }
    bool authNExpirationSent() const { return m_authNExpirationSent; }

    // The delivery step: the session time-out, the sign-in expiry, then one post of every pending
    // event while telemetry is enabled. The timer's action.
    void sendPendingAppEvents();
    // The same at termination, blocking until the post's reply is read, at most `waitLimit` (real
    // time): a delivered batch is recorded as delivered and so is not sent again at the next
    // launch; without a reply in time its events come back at the next launch.
    void sendPendingAppEventsWaitingForReply(fnd::Duration waitLimit);
    // Stops the delivery timer for good; nothing when there is none.
    void invalidateDeliveryTimer();
    bool hasDeliveryTimer() const { return m_deliveryTimer != nullptr; }

    const std::optional<std::string>& endpoint() const { return m_endpoint; }
    std::optional<std::string> datamodel_version() const override { return m_datamodel_version; }
    std::optional<std::string> app_environment() const override { return m_app_environment; }
    std::string getCurrentSessionId() override;
    void setLastEventTimestamp(int64_t milliseconds) override { m_lastEventTime = milliseconds; }
    int64_t lastEventTime() const { return m_lastEventTime; }

    // The queue, oldest first.
    const std::vector<std::shared_ptr<QMTEvent>>& appEventsQueue() const { return m_appEventsQueue; }
    bool appEventsQueueHasPendingEvents() const;
    // Where the queue's journal is kept.
    static std::filesystem::path appEventsJournalPath();

    // Page names and links of page events; an absent argument gives the empty string.
    static std::string pageNameForGenericPage(const std::optional<std::string>& name);
    static std::string pageNameForLandingPageWithName(const std::optional<std::string>& showName);
    static std::string pageNameForVideoPageWithVideoData(const std::optional<std::string>& videoData);
    static std::string deeplinkUrlForShowLandingWithId(const std::optional<std::string>& showId);
    static std::string deeplinkUrlForMovieWithId(const std::optional<std::string>& movieId);
    // Empty when either id is absent.
    static std::string deeplinkUrlForVideoWithId(const std::optional<std::string>& videoId,
        const std::optional<std::string>& showId);
    static std::string deeplinkUrlForLive();

private:
    friend void resetSharedTelemetryTrackerForTesting(const CRVNEnvironmentTelemetry& telemetry);

    void generateSessionId();
    void addEventToAppEventsQueue(std::shared_ptr<QMTEvent> event);
    void loadAppEventsQueue();
    // Rewrites the whole stored queue.
    void saveAppEventsQueue();
    // Appends one event to the stored queue.
    void appendToStoredQueue(const QMTEvent& event);
    void removeStoredQueue();
    bool markStoredQueue();
    void closeJournal();
    void startDeliveryTimer();
    // The delivery step; with a wait, the post is answered before it returns (or the wait ends).
    void deliverPendingAppEvents(std::optional<fnd::Duration> waitForReply);
    void finishPost(const std::vector<std::shared_ptr<QMTEvent>>& batch, bool succeeded);

    fnd::UserDefaults& m_defaults;
    std::string m_session_id;
    std::optional<std::string> m_endpoint;
    std::optional<std::string> m_datamodel_version;
    std::optional<std::string> m_app_environment;
    std::vector<std::shared_ptr<QMTEvent>> m_appEventsQueue;
    std::shared_ptr<fnd::Timer> m_deliveryTimer;
    int64_t m_lastEventTime = 0;
    bool m_authNExpirationSent = false;
    int64_t m_telemetryStatus = QMTelemetryStatusUndecided;
    bool m_sessionActive = true;
    int m_journal = -1; // the journal opened for appending, -1 when closed
    bool m_journalMarked = false; // the defaults key names the journal
    std::shared_ptr<bool> m_alive; // replies of posts in flight check it
};
