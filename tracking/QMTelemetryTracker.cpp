/*
 * Collects telemetry events in an ordered queue, mirrors the queue on disk and posts it in batches
 * as JSON. The track methods build an event and hand it to addEventToAppEventsQueue, which adds it
 * to memory and then to the journal. A repeating timer runs deliverPendingAppEvents, which marks
 * pending events as sending and posts them; finishPost then drops the delivered ones or makes them
 * pending again. The telemetry status steers both halves: undecided collects without posting,
 * enabled does both, and disabled discards the queue when the next event comes. A marker in the
 * user defaults tells the next launch to read the journal.
 */
#include "tracking/QMTelemetryTracker.h"

#include "config/CRVNEnvironment.h"
#include "platform/foundation/DataDirectory.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/TraceEvents.h"
#include "platform/net/HttpSession.h"
#include "signin/CRVNAuth.h"
#include "tracking/QMTAdEvent.h"
#include "tracking/QMTApiEvent.h"
#include "tracking/QMTAppEvent.h"
#include "tracking/QMTDeviceEvent.h"
#include "tracking/QMTErrorEvent.h"
#include "tracking/QMTMVPDAuthEvent.h"
#include "tracking/QMTPageEvent.h"
#include "tracking/QMTRequestReport.h"
#include "tracking/QMTSessionEvent.h"
#include "tracking/QMTelemetryTrackerTesting.h"
#include "tracking/QMTVideoEvent.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace {

// The marker's "format" value. loadAppEventsQueue reads the journal only when the stored marker
// carries exactly this text, so a changed text makes it pass over journals already on disk.
constexpr std::string_view kJournalFormat = "QuillmereEventJournal";
constexpr std::string_view kPageNamePrefix = "crv";
constexpr std::string_view kLinkScheme = "rivozodorovud://";

// One event is one line, which holds only as long as the archive itself contains no newline byte:
// readJournal splits the file at newlines.
std::string archivedLine(const QMTEvent& event)
{
    auto data = fnd::KeyedArchiver::archivedDataWithRootObject(event);
    std::string line(data.begin(), data.end());
    line.push_back('\n');
    return line;
}

// Writes all of `text`; false on an error.
bool writeAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        // write may take only part of the text: of 100 bytes with 60 written, the next round sends
        // the remaining 40. An interrupted call is simply repeated.
        auto written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

bool endsWithNewlineOrIsEmpty(int fd)
{
    // A failed seek gives -1 and counts as empty, so no newline is added then.
    auto size = ::lseek(fd, 0, SEEK_END);
    if (size <= 0)
        return true;
    char last = 0;
    return ::pread(fd, &last, 1, size - 1) == 1 && last == '\n';
}

// The events of a journal, in order; damaged or cut-off lines are left out.
std::vector<std::shared_ptr<QMTEvent>> readJournal(const std::filesystem::path& path)
{
    std::vector<std::shared_ptr<QMTEvent>> events;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    size_t skipped = 0;
    // getline also hands out a last line that has no newline, so an event that lost only its line
    // end is still read. A journal that doesn't exist gives no lines and an empty result.
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        std::vector<uint8_t> data(line.begin(), line.end());
        if (auto event = fnd::KeyedUnarchiver::unarchivedObjectOfClass<QMTEvent>(data))
            events.push_back(std::move(event));
        else
            ++skipped;
    }
    if (skipped)
        fnd::logMessage("TELEMETRY - Skipped " + std::to_string(skipped) + " unreadable stored events.");
    return events;
}

std::string orEmpty(const std::optional<std::string>& value) { return value.value_or(""); }

} // namespace

QMTelemetryTracker& QMTelemetryTracker::sharedManager()
{
    // Created at the first call and never deleted, so the destructor does not run during process
    // exit, when other statics may already be gone.
    static QMTelemetryTracker* shared = new QMTelemetryTracker(CRVNEnvironment::sharedEnvironment().telemetry(),
        fnd::UserDefaults::standardUserDefaults());
    return *shared;
}

void resetSharedTelemetryTrackerForTesting(const CRVNEnvironmentTelemetry& telemetry)
{
    // sharedManager hands out the same instance for the life of the process, so the settings are
    // replaced in place. The queue, the session id and the telemetry status carry over.
    auto& tracker = QMTelemetryTracker::sharedManager();
    tracker.m_endpoint = telemetry.endpoint();
    tracker.m_datamodel_version = telemetry.datamodel_version();
    tracker.m_app_environment = telemetry.app_environment();
    tracker.saveAppEventsQueue();
    // A termination or a delivery while disabled stopped the timer of an earlier test's launch; a
    // new launch has one, as a new process would.
    tracker.startDeliveryTimer();
}

QMTelemetryTracker::QMTelemetryTracker(const CRVNEnvironmentTelemetry& telemetry, fnd::UserDefaults& defaults)
    : m_defaults(defaults)
    , m_alive(std::make_shared<bool>(true))
{
    generateSessionId();
    m_endpoint = telemetry.endpoint();
    m_datamodel_version = telemetry.datamodel_version();
    m_app_environment = telemetry.app_environment();
    // A new tracker counts its session as open, so the first batch gets no device event and
    // session_started in front. That happens only after a delivered session_ended has set this to
    // false.
    m_sessionActive = true;
    m_authNExpirationSent = false;
    // Until a decision sets the status, events are queued and stored but not posted.
    m_telemetryStatus = QMTelemetryStatusUndecided;
    loadAppEventsQueue();
    startDeliveryTimer();
}

QMTelemetryTracker::~QMTelemetryTracker()
{
    *m_alive = false;
    // The timer's callback holds a plain `this`, so it must be stopped before the tracker goes.
    invalidateDeliveryTimer();
    closeJournal();
}

// MARK: - Session

void QMTelemetryTracker::generateSessionId()
{
    auto vendorId = fnd::Device::currentDevice().identifierForVendor();
    char milliseconds[64];
    // Milliseconds since 1970 with six decimals, such as "1700000000123.456000", are appended to
    // the vendor id before hashing, so ids made at different moments on one device differ. 64
    // characters leave ample room.
    std::snprintf(milliseconds, sizeof milliseconds, "%f", fnd::Date::now().timeIntervalSince1970() * 1000.0);
    m_session_id = fnd::md5(vendorId + milliseconds);
}

std::string QMTelemetryTracker::getCurrentSessionId()
{
    if (m_session_id.empty())
        generateSessionId();
    return m_session_id;
}

// MARK: - Tracking

void QMTelemetryTracker::trackAppEventWithCode(int64_t code, const nlohmann::json& dictionary)
{
    addEventToAppEventsQueue(std::make_shared<QMTAppEvent>(*this, code, dictionary));
}

void QMTelemetryTracker::trackSessionEventWithCode(int64_t code)
{
    addEventToAppEventsQueue(std::make_shared<QMTSessionEvent>(*this, code));
}

void QMTelemetryTracker::trackDeviceEvent()
{
    addEventToAppEventsQueue(std::make_shared<QMTDeviceEvent>(*this));
}

void QMTelemetryTracker::trackPageEventWithCode(int64_t code, const nlohmann::json& dictionary)
{
    addEventToAppEventsQueue(std::make_shared<QMTPageEvent>(*this, code, dictionary));
}

void QMTelemetryTracker::trackVideoEventWithCode(int64_t code, const nlohmann::json& dictionary)
{
    addEventToAppEventsQueue(std::make_shared<QMTVideoEvent>(*this, code, dictionary));
}

void QMTelemetryTracker::trackAdEventWithCode(int64_t code, const nlohmann::json& dictionary)
{
    addEventToAppEventsQueue(std::make_shared<QMTAdEvent>(*this, code, dictionary));
}

void QMTelemetryTracker::trackErrorEventWithCode(int64_t code, const nlohmann::json& dictionary)
{
    // Error events carry request bodies, replies and messages: no secret of them is queued or sent.
    addEventToAppEventsQueue(std::make_shared<QMTErrorEvent>(*this, code, QMTRequestReport::redactedValue(dictionary)));
}

void QMTelemetryTracker::trackApiEventWithDictionary(const nlohmann::json& dictionary)
{
    addEventToAppEventsQueue(std::make_shared<QMTApiEvent>(*this, dictionary));
}

void QMTelemetryTracker::trackMVPDAUthEventWithCode(int64_t code, const nlohmann::json& dictionary)
{
    // The event is given an object even when the caller passes null.
    addEventToAppEventsQueue(std::make_shared<QMTMVPDAuthEvent>(*this, code,
        dictionary.is_null() ? nlohmann::json::object() : dictionary));
}

// MARK: - Queue

void QMTelemetryTracker::addEventToAppEventsQueue(std::shared_ptr<QMTEvent> event)
{
    if (m_telemetryStatus == QMTelemetryStatusUndecided || m_telemetryStatus == QMTelemetryStatusEnabled) {
        // Memory comes first: appendToStoredQueue may fall back to writing out the whole queue,
        // which must already contain this event.
        m_appEventsQueue.push_back(event);
        appendToStoredQueue(*event);
        return;
    }
    // With telemetry disabled the new event is dropped, and everything collected earlier goes with
    // it, in memory and on disk.
    m_appEventsQueue.clear();
    removeStoredQueue();
}

bool QMTelemetryTracker::appEventsQueueHasPendingEvents() const
{
    // Events in a post under way are Sending and don't count, so this can be false while the queue
    // is not empty.
    return std::any_of(m_appEventsQueue.begin(), m_appEventsQueue.end(),
        [](const auto& event) { return event->deliveryStatus() == QMTDeliveryStatus::Pending; });
}

std::filesystem::path QMTelemetryTracker::appEventsJournalPath()
{
    return fnd::applicationDataDirectory() / "Library" / "Telemetry" / "AppEventsQueue.journal";
}

void QMTelemetryTracker::loadAppEventsQueue()
{
    m_appEventsQueue.clear();
    auto stored = m_defaults.objectForKey(kAppEventsQueueKey);
    // The same defaults key holds either the journal marker, an object, or the older archived
    // queue, as data. After the older form m_journalMarked is not set here, so the next stored
    // event moves the whole queue into the journal.
    if (stored && stored->is_object() && stored->value("format", "") == kJournalFormat) {
        m_appEventsQueue = readJournal(appEventsJournalPath());
        m_journalMarked = true;
    } else if (auto data = m_defaults.dataForKey(kAppEventsQueueKey)) {
        // The whole queue archived as one array.
        if (auto events = fnd::KeyedUnarchiver::unarchivedArrayOfObjectsOfClass<QMTEvent>(*data))
            m_appEventsQueue = std::move(*events);
    }
    for (auto& event : m_appEventsQueue) {
        // The post these were in ended with the earlier process and its outcome is unknown. Left
        // as Sending they would never enter a batch again.
        if (event->deliveryStatus() == QMTDeliveryStatus::Sending)
            event->setDeliveryStatus(QMTDeliveryStatus::Pending);
    }
}

bool QMTelemetryTracker::markStoredQueue()
{
    if (m_journalMarked)
        return true;
    // Replaces an older archived queue under the same key, so this may run only once the journal
    // holds those events; saveAppEventsQueue calls it last for that reason.
    m_defaults.setObject(nlohmann::json { { "format", std::string(kJournalFormat) }, { "version", 1 } }, kAppEventsQueueKey);
    // If the defaults can't be written the flag stays false, and the next event goes through a
    // full save and tries again.
    m_journalMarked = m_defaults.synchronize();
    return m_journalMarked;
}

void QMTelemetryTracker::closeJournal()
{
    if (m_journal >= 0)
        ::close(m_journal);
    // -1 means not open; appendToStoredQueue opens the journal again when it next needs it.
    m_journal = -1;
}

void QMTelemetryTracker::appendToStoredQueue(const QMTEvent& event)
{
    if (!m_journalMarked) {
        // The first stored event: whatever an older form held is in memory; write it all out.
        saveAppEventsQueue();
        return;
    }
    if (m_journal < 0) {
        auto path = appEventsJournalPath();
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        // O_APPEND puts each write at the end of the file; reading is needed too, for the check of
        // the last byte. Only the owner may read or write the file.
        m_journal = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        // A line cut off by a crash is ended first, so that the next event gets a line of its own.
        if (m_journal >= 0 && !endsWithNewlineOrIsEmpty(m_journal) && !writeAll(m_journal, "\n"))
            closeJournal();
    }
    if (m_journal < 0 || !writeAll(m_journal, archivedLine(event))) {
        fnd::logMessage("TELEMETRY - Couldn't store the event queue; rewriting it.");
        // The failed write may have left part of a line. The full save replaces the file and
        // includes this event, which is already in memory.
        closeJournal();
        saveAppEventsQueue();
    }
}

void QMTelemetryTracker::saveAppEventsQueue()
{
    // The rename below puts a new file in the journal's place; a descriptor kept open would go on
    // writing to the replaced one.
    closeJournal();
    auto path = appEventsJournalPath();
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    // The queue is written to a neighbouring ".tmp" file and then renamed over the journal. A
    // crash or failed write before the rename leaves the former journal as it was, and the same
    // directory keeps the rename within one file system.
    auto temporary = path;
    temporary += ".tmp";
    std::string text;
    for (const auto& event : m_appEventsQueue)
        text += archivedLine(*event);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_TRUNC | O_CREAT | O_CLOEXEC, 0600);
    bool written = fd >= 0 && writeAll(fd, text);
    if (fd >= 0)
        ::close(fd);
    if (!written) {
        fnd::logMessage("TELEMETRY - Couldn't store the event queue.");
        std::filesystem::remove(temporary, error);
        return;
    }
    std::filesystem::rename(temporary, path, error);
    if (error) {
        fnd::logMessage("TELEMETRY - Couldn't store the event queue: " + error.message());
        return;
    }
    markStoredQueue();
}

void QMTelemetryTracker::removeStoredQueue()
{
    closeJournal();
    // This runs for each event that arrives while telemetry is disabled, so the defaults are
    // written only when there is an entry to remove.
    if (m_defaults.objectForKey(kAppEventsQueueKey)) {
        m_defaults.removeObjectForKey(kAppEventsQueueKey);
        m_defaults.synchronize();
    }
    // If telemetry is enabled later, the first event then writes a fresh journal and marker.
    m_journalMarked = false;
    std::error_code error;
    std::filesystem::remove(appEventsJournalPath(), error);
}

// MARK: - Delivery

void QMTelemetryTracker::startDeliveryTimer()
{
    // A repeated start replaces the running timer; two timers would deliver twice as often.
    invalidateDeliveryTimer();
    m_deliveryTimer = fnd::Timer::scheduledTimerWithTimeInterval(kDeliveryInterval, true,
        [this](fnd::Timer&) { sendPendingAppEvents(); });
}

void QMTelemetryTracker::invalidateDeliveryTimer()
{
    if (!m_deliveryTimer)
        return;
    m_deliveryTimer->invalidate();
    m_deliveryTimer.reset();
}

void QMTelemetryTracker::sendPendingAppEvents()
{
    deliverPendingAppEvents(std::nullopt);
}

void QMTelemetryTracker::sendPendingAppEventsWaitingForReply(fnd::Duration waitLimit)
{
    deliverPendingAppEvents(waitLimit);
}

// The order of the steps matters. The time-out and expiry events are queued before the batch is
// gathered, so they go out with it, and they are queued even while the status is undecided. With
// `waitForReply` the call blocks up to that limit; without it the reply comes to the completion
// handler.
void QMTelemetryTracker::deliverPendingAppEvents(std::optional<fnd::Duration> waitForReply)
{
    // 1. Session time-out, in whole milliseconds.
    int64_t now = QMTEvent::currentTimeInMilliseconds();
    // Exactly at the limit already counts as timed out. The ended event is built before the new id
    // is generated, while the ending session's id is still the current one.
    if (now >= m_lastEventTime + kSessionTimeoutMilliseconds && m_sessionActive) {
        trackSessionEventWithCode(QMTSessionEventCodeSessionEnded);
        generateSessionId();
    }

    // 2. Sign-in expiry.
    const auto& expiration = CRVNAuth::sharedAuth().tokenExpirationDate();
    // The flag keeps the timer from reporting the same expiry on every run. finishPost clears it
    // when a successful sign-in event has been delivered.
    if (!m_authNExpirationSent && expiration
        && expiration->timeIntervalSince1970() < fnd::Date::now().timeIntervalSince1970()) {
        trackMVPDAUthEventWithCode(QMTMVPDAuthEventCodeAuthNExpired);
        m_authNExpirationSent = true;
    }

    // 3. Status.
    if (m_telemetryStatus == QMTelemetryStatusDisabled) {
        // No further timer calls come until startDeliveryTimer runs again.
        invalidateDeliveryTimer();
        return;
    }
    if (m_telemetryStatus != QMTelemetryStatusEnabled)
        return;

    // 4. Batch: every pending event, which is now being sent.
    std::vector<std::shared_ptr<QMTEvent>> batch;
    nlohmann::json body = nlohmann::json::array();
    for (const auto& event : m_appEventsQueue) {
        if (event->deliveryStatus() != QMTDeliveryStatus::Pending)
            continue;
        // Marked before the post, so that a timer run while the reply is outstanding doesn't send
        // the same events twice.
        event->setDeliveryStatus(QMTDeliveryStatus::Sending);
        batch.push_back(event);
        body.push_back(event->toMutableDictionary());
    }
    if (batch.empty())
        return;

    // 5. Serialisation check.
    std::string text;
    try {
        // dump throws on text that is not valid UTF-8. Trying it here lets the events return to
        // pending before a request is built from `body`; the text itself is not used further.
        text = body.dump();
    } catch (const nlohmann::json::exception&) {
        for (const auto& event : batch)
            event->setDeliveryStatus(QMTDeliveryStatus::Pending);
        saveAppEventsQueue();
        fnd::logMessage("TELEMETRY - Couldn't send pending events because of json data error.");
        return;
    }

    // 6. Session opening: the device event, then session_started, ahead of the batch. They are
    // queued too, so that a failed post sends them again.
    if (!m_sessionActive) {
        auto sessionStarted = std::make_shared<QMTSessionEvent>(*this, QMTSessionEventCodeSessionStarted);
        auto device = std::make_shared<QMTDeviceEvent>(*this);
        std::vector<std::shared_ptr<QMTEvent>> opening { device, sessionStarted };
        for (const auto& event : opening)
            event->setDeliveryStatus(QMTDeliveryStatus::Sending);
        batch.insert(batch.begin(), opening.begin(), opening.end());
        // Each insertion goes to the front, so session_started goes in first and the device event
        // lands ahead of it, the same order as in `batch`.
        body.insert(body.begin(), sessionStarted->toMutableDictionary());
        body.insert(body.begin(), device->toMutableDictionary());
        m_appEventsQueue.insert(m_appEventsQueue.begin(), opening.begin(), opening.end());
        // These two bypassed addEventToAppEventsQueue, so they are not in the journal yet.
        saveAppEventsQueue();
        // Set before the reply, so that another run in the meantime doesn't open the session a
        // second time. If the post fails, the two events are pending again at the front of the
        // queue.
        m_sessionActive = true;
    }

    // 7. Post.
    net::HttpSession session;
    session.setRequestEncoding(net::RequestEncoding::Json);
    net::HttpHeaders headers;
    headers.set("Content-Type", "application/json; charset=UTF-8");
    headers.set("Accept", "*/*");
    headers.set("Accept-Encoding", "gzip,deflate");
    auto request = session.makeRequest("POST", orEmpty(m_endpoint), body, headers);
    fnd::logMessage("TELEMETRY - Sending pending events.");
    std::weak_ptr<bool> alive = m_alive;
    // The handler holds its own copy of the batch: the queue may be cleared or grow before the
    // reply, yet finishPost must settle exactly the events that were posted.
    auto completion = [this, alive, batch](net::HttpReply reply) {
        // Must come before any use of `this`: m_alive goes with the tracker, and a reply can
        // arrive after that.
        if (alive.expired())
            return;
        finishPost(batch, reply.ok());
    };
    // A request that can't be built is handled like a failed post, which makes the batch pending
    // again.
    if (!request) {
        finishPost(batch, false);
        return;
    }
    auto& sent = request.value();
    // Counted in bytes from the encoded body, which exists only once makeRequest has run.
    sent.headers.set("Content-Length", std::to_string(sent.body.size()));
    if (waitForReply) {
        // The process is ending: no later turn of the run loop would read the reply, and a batch
        // whose delivery is not recorded is sent again at the next launch.
        auto reply = session.sendAndWait(std::move(sent), *waitForReply);
        // The batch stays marked as Sending in memory; loadAppEventsQueue turns any that were
        // stored that way back into pending.
        if (!reply) {
            fnd::logMessage("TELEMETRY - No reply to the last post in time; its events are sent again at the next launch.");
            return;
        }
        finishPost(batch, reply->ok());
        return;
    }
    session.send(std::move(sent), std::move(completion));
}

void QMTelemetryTracker::finishPost(const std::vector<std::shared_ptr<QMTEvent>>& batch, bool succeeded)
{
    fnd::emitTraceEvent("telemetry-post", { { "events", batch.size() }, { "delivered", succeeded } });
    if (!succeeded) {
        for (const auto& event : batch)
            event->setDeliveryStatus(QMTDeliveryStatus::Pending);
        // Telemetry may have been disabled during the post, and saving would bring back a stored
        // queue that has been removed.
        if (m_telemetryStatus != QMTelemetryStatusDisabled)
            saveAppEventsQueue();
        return;
    }
    for (const auto& event : batch) {
        event->setDeliveryStatus(QMTDeliveryStatus::Delivered);
        // Session events are taken in batch order, so the last one decides: a batch with
        // session_started and later session_ended leaves the session closed, and the next batch
        // opens a new one.
        if (auto* session = dynamic_cast<QMTSessionEvent*>(event.get())) {
            if (session->eventCode() == QMTSessionEventCodeSessionEnded)
                m_sessionActive = false;
            else if (session->eventCode() == QMTSessionEventCodeSessionStarted)
                m_sessionActive = true;
        } else if (auto* auth = dynamic_cast<QMTMVPDAuthEvent*>(event.get())) {
            if (auth->eventCode() == QMTMVPDAuthEventCodeAuthNSuccess)
                m_authNExpirationSent = false;
        }
    }
    // Events queued during the post are still pending and stay.
    std::erase_if(m_appEventsQueue,
        [](const auto& event) { return event->deliveryStatus() == QMTDeliveryStatus::Delivered; });
    // Rewrites the journal without the delivered events; otherwise the next launch would load and
    // send them again.
    if (m_telemetryStatus != QMTelemetryStatusDisabled)
        saveAppEventsQueue();
}

// MARK: - Page names and links

std::string QMTelemetryTracker::pageNameForGenericPage(const std::optional<std::string>& name)
{
    // "home" becomes "crv:home". Without a name the whole result is empty, with no bare prefix;
    // the other page names and links below do the same.
    return name ? std::string(kPageNamePrefix) + ":" + *name : "";
}

std::string QMTelemetryTracker::pageNameForLandingPageWithName(const std::optional<std::string>& showName)
{
    return showName ? std::string(kPageNamePrefix) + ":show:" + *showName : "";
}

std::string QMTelemetryTracker::pageNameForVideoPageWithVideoData(const std::optional<std::string>& videoData)
{
    return videoData ? std::string(kPageNamePrefix) + ":video:" + *videoData : "";
}

std::string QMTelemetryTracker::deeplinkUrlForShowLandingWithId(const std::optional<std::string>& showId)
{
    return showId ? std::string(kLinkScheme) + "show/" + *showId : "";
}

std::string QMTelemetryTracker::deeplinkUrlForMovieWithId(const std::optional<std::string>& movieId)
{
    return movieId ? std::string(kLinkScheme) + "movie/" + *movieId : "";
}

std::string QMTelemetryTracker::deeplinkUrlForVideoWithId(const std::optional<std::string>& videoId,
    const std::optional<std::string>& showId)
{
    // Both ids are needed, since the video's path lies under its show. Video "42" of show "7"
    // gives "show/7/video/42" after the scheme, the reverse of the parameter order.
    if (!videoId || !showId)
        return "";
    return std::string(kLinkScheme) + "show/" + *showId + "/video/" + *videoId;
}

std::string QMTelemetryTracker::deeplinkUrlForLive()
{
    // Appended in place: GCC 12 sees a false out-of-bounds copy in string + short literal here.
    std::string url(kLinkScheme);
    url += "live";
    return url;
}
