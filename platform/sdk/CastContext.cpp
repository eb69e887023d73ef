/*
 * Simulates the cast service inside the process. SimulatedCastContext is context, session manager
 * and receiver in one; connecting or resuming gives it a SimulatedSession, which owns a
 * SimulatedMediaClient and the message channels. The media client moves through loading, content
 * and ad breaks with delayed calls on the main run loop, and its ad messages travel through the
 * session's deliver to the connected channels and their delegates. Nothing is locked, so
 * everything must run on the main thread. Ending a session silences its client and disconnects its
 * channels before the session listeners hear of it.
 */
#include "platform/sdk/CastContext.h"

#include "platform/foundation/RunLoop.h"
#include "platform/sdk/SdkCallRecorder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace sdk {

namespace {

void recordCastCall(std::string_view call, nlohmann::json arguments = nlohmann::json::object())
{
    SdkCallRecorder::shared().record(CastContext::kService, call, std::move(arguments));
}

// The content id's query carries the playback session key: never recorded.
std::string redactedContentID(const std::string& contentID)
{
    // "movie?key=abc" becomes "movie?REDACTED"; the question mark stays to show that there was a
    // query. An id without one is recorded whole.
    const auto query = contentID.find('?');
    return query == std::string::npos ? contentID : contentID.substr(0, query + 1) + "REDACTED";
}

nlohmann::json customDataKeys(const nlohmann::json& customData)
{
    // Custom data that is not an object gives an empty list. Values are left out, only the names
    // are recorded.
    auto keys = nlohmann::json::array();
    if (customData.is_object()) {
        for (const auto& [key, value] : customData.items())
            keys.push_back(key);
    }
    return keys;
}

const char* stateName(CastMediaPlayerState state)
{
    switch (state) {
    case CastMediaPlayerState::Unknown: return "unknown";
    case CastMediaPlayerState::Idle: return "idle";
    case CastMediaPlayerState::Playing: return "playing";
    case CastMediaPlayerState::Paused: return "paused";
    case CastMediaPlayerState::Buffering: return "buffering";
    case CastMediaPlayerState::Loading: return "loading";
    }
    return "unknown";
}

double nowSeconds()
{
    // Uses the run loop's own clock, the one the delayed calls are posted on, so that computed
    // positions and scheduled events share one time.
    return fnd::toSeconds(fnd::RunLoop::main().now().time_since_epoch());
}

// Returns strong references in a list of their own, so listeners stay alive and may add or remove
// listeners during the callbacks. One removed during a round is still called in that round.
// Expired entries are dropped on the way.
template <typename Listener>
std::vector<std::shared_ptr<Listener>> liveListeners(std::vector<std::weak_ptr<Listener>>& listeners)
{
    std::vector<std::shared_ptr<Listener>> live;
    std::erase_if(listeners, [](const auto& weak) { return weak.expired(); });
    for (const auto& weak : listeners) {
        if (auto listener = weak.lock())
            live.push_back(std::move(listener));
    }
    return live;
}

template <typename Listener>
void removeListenerFrom(std::vector<std::weak_ptr<Listener>>& listeners, const Listener* listener)
{
    // Matches by address and drops expired entries too. A listener that was added twice loses both
    // entries at once.
    std::erase_if(listeners, [listener](const auto& weak) {
        const auto locked = weak.lock();
        return !locked || locked.get() == listener;
    });
}

// The receiver's player: loading for a second, then the content on the run loop's clock; with ad
// custom data ("cid") on buffered media it plays its own ad breaks (a pre-roll when loaded at the
// start, one ad at each multiple of the mid-roll interval), the content standing still meanwhile.
class SimulatedMediaClient final : public CastRemoteMediaClient {
public:
    using AdMessageSink = std::function<void(const nlohmann::json&)>;

    explicit SimulatedMediaClient(AdMessageSink sendAdMessage)
        : m_sendAdMessage(std::move(sendAdMessage))
    {
    }
    // The pending delayed calls capture a bare `this`, so they must be cancelled before the client
    // goes.
    ~SimulatedMediaClient() override { cancelAll(); }

    void loadMedia(const CastMediaInformation& media, bool autoplay, double playPosition) override
    {
        recordCastCall("loadMedia", loadArguments(media, autoplay, playPosition));
        load(media, autoplay, playPosition);
    }
    void loadMedia(const CastMediaInformation& media) override
    {
        // The record carries no position here because the caller gave none; playback starts at 0
        // with autoplay.
        recordCastCall("loadMedia", loadArguments(media, true, std::nullopt));
        load(media, true, 0);
    }
    void play() override
    {
        recordCastCall("play");
        // The call is recorded even when it has no effect; only a paused player can be resumed.
        if (!m_status || m_status->playerState != CastMediaPlayerState::Paused)
            return;
        settle();
        m_status->playerState = CastMediaPlayerState::Playing;
        changed();
    }
    void pause() override
    {
        recordCastCall("pause");
        if (!m_status || m_status->playerState != CastMediaPlayerState::Playing)
            return;
        // Must come before the state changes, because settle() counts time only while playing.
        // With position 20, anchor 100 and the clock at 107, the position becomes 27 and then
        // stands still. During an ad the elapsed ad time is kept in the same way.
        settle();
        m_status->playerState = CastMediaPlayerState::Paused;
        changed();
    }
    void seekToTimeInterval(double position) override
    {
        recordCastCall("seek", { { "position", position } });
        // A seek is ignored when there is no media, after the end, during an ad break and on live
        // media.
        if (!m_status || m_status->playerState == CastMediaPlayerState::Idle || m_break || isLive())
            return;
        settle();
        m_position = std::clamp(position, 0.0, m_status->mediaInformation->streamDuration);
        // While loading, only the start position moves; the end of loading reports it. In other
        // states changed() reports at once and reschedules, since the next break or the end is now
        // a different time away.
        if (m_status->playerState != CastMediaPlayerState::Loading)
            changed();
    }
    double approximateStreamPosition() const override
    {
        if (!m_status || m_status->playerState == CastMediaPlayerState::Loading)
            return m_status ? m_position : 0;
        // m_position is the value at m_anchor, and the time since then is added only while content
        // runs. Position 20 at anchor 100 reads 23.5 at 103.5, but stays 20 during a break or a
        // pause.
        return m_position + (contentRunning() ? nowSeconds() - m_anchor : 0);
    }
    const CastMediaStatus* mediaStatus() const override
    {
        // Refreshes the position in the stored status, which is why m_status is mutable. The
        // pointer leads to the client's own status, whose contents change with later calls and
        // loads.
        if (m_status)
            m_status->streamPosition = approximateStreamPosition();
        return m_status ? &*m_status : nullptr;
    }
    void addListener(std::weak_ptr<CastRemoteMediaClientListener> listener) override
    {
        recordCastCall("addRemoteMediaClientListener");
        m_listeners.push_back(std::move(listener));
    }
    void removeListener(const CastRemoteMediaClientListener* listener) override
    {
        recordCastCall("removeRemoteMediaClientListener");
        removeListenerFrom(m_listeners, listener);
    }
    // The simulated receiver's status is always current on the sender, so the answer changes nothing.
    void requestStatus() override { recordCastCall("requestStatus"); }
    void setAdInfoParserNone() override { recordCastCall("setAdInfoParser", { { "parser", nullptr } }); }
    void setActiveTrackIDs(std::vector<int64_t> trackIDs) override
    {
        recordCastCall("setActiveTrackIDs", { { "trackIDs", trackIDs } });
        if (m_status) {
            // Reports without changed(), as a track choice does not affect what is due next.
            m_status->activeTrackIDs = std::move(trackIDs);
            notifyStatus();
        }
    }

    // The receiver application's answer to {"get_info":"ad_status"}.
    nlohmann::json adStatus() const
    {
        nlohmann::json status { { "type", "ad_status" }, { "playing_ads", m_break.has_value() } };
        // The slot fields are present only during a break.
        if (m_break) {
            status["slot_time_position"] = m_break->position;
            status["slot_ad_count"] = m_break->adCount;
        }
        return status;
    }

    // The session ended: the receiver stops and nothing more is reported.
    void stop()
    {
        cancelAll();
        m_listeners.clear();
        // The sink captures the session by a bare pointer. Clearing it keeps a client that someone
        // still holds from calling into a session that is gone.
        m_sendAdMessage = {};
    }

private:
    struct Break {
        // The content time at which the break sits; 0 marks the pre-roll.
        double position = 0;
        int adCount = 0;
        // Counts from 1 up to adCount, as the ad messages do.
        int adIndex = 1;
        // Seconds played of the current ad only; it survives a pause and returns to 0 when an ad
        // ends.
        double adElapsed = 0;
    };

    static nlohmann::json loadArguments(const CastMediaInformation& media, bool autoplay, std::optional<double> position)
    {
        nlohmann::json arguments { { "contentID", redactedContentID(media.contentID) },
            { "streamType", media.streamType == CastMediaStreamType::Live ? "live" : "buffered" },
            { "contentType", media.contentType }, { "duration", media.streamDuration },
            { "customDataKeys", customDataKeys(media.customData) }, { "autoplay", autoplay } };
        // Position, metadata and tracks appear only when given. An empty track list is recorded as
        // an empty array, a missing one not at all.
        if (position)
            arguments["position"] = *position;
        if (media.metadata)
            arguments["metadata"] = media.metadata->toJSON();
        if (media.mediaTracks) {
            // Indexed by the track type's numeric value, so the order must match the enum and a
            // new type needs an entry here.
            static constexpr const char* kTrackTypes[] = { "unknown", "text", "audio", "video" };
            auto tracks = nlohmann::json::array();
            for (const auto& track : *media.mediaTracks)
                tracks.push_back({ { "id", track.identifier }, { "type", kTrackTypes[static_cast<int>(track.type)] } });
            arguments["mediaTracks"] = std::move(tracks);
        }
        return arguments;
    }

    bool isLive() const { return m_status && m_status->mediaInformation->streamType == CastMediaStreamType::Live; }
    bool running() const { return m_status && m_status->playerState == CastMediaPlayerState::Playing; }
    // The player state remains Playing during ads, so content advances only when no break is open
    // either.
    bool contentRunning() const { return running() && !m_break; }
    // Needs a loaded media: m_status is not tested here.
    double duration() const { return m_status->mediaInformation->streamDuration; }

    void load(const CastMediaInformation& media, bool autoplay, double playPosition)
    {
        // Calls still pending from the previous media would otherwise act on the new one.
        cancelAll();
        auto information = std::make_shared<const CastMediaInformation>(media);
        m_status = CastMediaStatus {};
        m_status->mediaInformation = information;
        m_status->mediaSessionID = ++m_lastMediaSessionID;
        m_status->playerState = CastMediaPlayerState::Loading;
        m_autoplay = autoplay;
        m_break.reset();
        m_playedBreaks.clear();
        // Live media starts at 0 whatever was asked, and a negative start becomes 0.
        m_position = media.streamType == CastMediaStreamType::Live ? 0 : std::max(0.0, playPosition);
        m_ads = media.streamType == CastMediaStreamType::Buffered && media.customData.is_object()
            && media.customData.contains("cid");
        // Breaks behind the start position are not played, except the pre-roll of a load at the start.
        if (m_ads) {
            // If the interval were 300, a start at 700 would mark 0, 300 and 600, and a start at 0
            // nothing, leaving the pre-roll due. nextBreakAt passes over breaks behind the
            // playhead anyway; the marks keep them from playing after a seek back.
            for (double at = m_position > 0 ? 0 : kMidRoll; at < m_position; at += kMidRoll)
                m_playedBreaks.insert(at);
        }
        // The receiver reports the new media session on a later turn of the loop, as the service's
        // own does, so that a listener added right after the load hears all of it.
        m_loadReport = fnd::RunLoop::main().postAfter(fnd::Duration::zero(), [this, sessionID = m_status->mediaSessionID, information] {
            m_loadReport.reset();
            // Listeners hear of the session first, then its metadata, then its status. The
            // captured information keeps the metadata alive throughout.
            for (const auto& listener : liveListeners(m_listeners)) {
                listener->didStartMediaSession(*this, sessionID);
                listener->didUpdateMediaMetadata(*this, information->metadata.get());
            }
            notifyStatus();
        });
        // Loading ends through m_next, so a new load or stop() before then cancels it.
        m_next = fnd::RunLoop::main().postAfter(fnd::fromSeconds(SimulatedCastReceiver::kLoadingSeconds), [this] {
            m_status->playerState = m_autoplay ? CastMediaPlayerState::Playing : CastMediaPlayerState::Paused;
            m_anchor = nowSeconds();
            changed();
            // The status is reported before the first ad message. Without autoplay nothing starts
            // here; a break due at the start position then waits for play().
            if (running())
                startDueBreak();
        });
    }

    static constexpr double kMidRoll = SimulatedCastReceiver::kMidRollInterval;

    // Brings the position (content or ad) up to now.
    void settle()
    {
        // The time since the anchor goes to the ad during a break and to the content otherwise,
        // and to neither while not playing. The anchor then moves to now, so a second call at the
        // same moment adds nothing.
        const double now = nowSeconds();
        if (running()) {
            if (m_break)
                m_break->adElapsed += now - m_anchor;
            else
                m_position += now - m_anchor;
        }
        m_anchor = now;
    }

    // The state changed: report it and schedule what falls due next.
    void changed()
    {
        // Callers that change state during playback settle first, because time not yet added to
        // the position is lost when the anchor moves.
        m_anchor = nowSeconds();
        // Listeners are told before scheduling. If one pauses the player in its callback,
        // scheduleNext() sees the paused state and sets no timer.
        notifyStatus();
        scheduleNext();
    }

    void notifyStatus()
    {
        // Needs m_status to be set, which the callers ensure. Going through mediaStatus() brings
        // the position up to date for both the record and the listeners.
        const auto* status = mediaStatus();
        recordCastCall("mediaStatus", { { "playerState", stateName(status->playerState) }, { "position", status->streamPosition } });
        for (const auto& listener : liveListeners(m_listeners))
            listener->didUpdateMediaStatus(*this, m_status ? &*m_status : nullptr);
    }

    std::optional<double> nextBreakAt() const
    {
        if (!m_ads)
            return std::nullopt;
        // Walks the multiples of the interval from the one at or before the playhead. With 300 and
        // a playhead of 700 it skips 600 and gives 900, if the media is longer than that. Reaching
        // the duration ends the loop, so there is no break at the very end and none when the
        // length is unknown.
        for (double at = std::floor(m_position / kMidRoll) * kMidRoll;; at += kMidRoll) {
            if (duration() <= 0 || at >= duration())
                return std::nullopt;
            if (at >= m_position && !m_playedBreaks.contains(at))
                return at;
        }
    }

    void scheduleNext()
    {
        // At most one event is pending: the end of loading, the end of an ad, the next break or
        // the end of the media. Waits are counted from now, so position and ad time must be
        // settled before the call.
        cancelNext();
        if (!running())
            return;
        double in = 0;
        if (m_break) {
            in = SimulatedCastReceiver::kAdSeconds - m_break->adElapsed;
        } else {
            const auto breakAt = nextBreakAt();
            // Live media, and buffered media of unknown length, play on without end.
            if (!breakAt && (isLive() || duration() <= 0))
                return;
            in = (breakAt ? *breakAt : duration()) - m_position;
        }
        // A wait that is already over becomes zero and still runs through the loop rather than
        // directly.
        m_next = fnd::RunLoop::main().postAfter(fnd::fromSeconds(std::max(0.0, in)), [this] { reachedNext(); });
    }

    void reachedNext()
    {
        m_next.reset();
        // Adds the time that has just passed, so the decisions below see the current position.
        settle();
        // A timer during a break means the current ad is over. With two ads the messages run:
        // ad_ended 1, ad_started 2, then ad_ended 2, slot_ended.
        if (m_break) {
            m_break->adElapsed = 0;
            sendAd({ { "type", "ad_ended" }, { "ad_index", m_break->adIndex } });
            if (m_break->adIndex < m_break->adCount) {
                ++m_break->adIndex;
                sendAd({ { "type", "ad_started" }, { "ad_index", m_break->adIndex } });
            } else {
                // The break is closed before slot_ended goes out, so adStatus() no longer reports
                // ads while the message is handled.
                m_break.reset();
                sendAd({ { "type", "slot_ended" } });
            }
            // Content resumes where it stood: settle() has moved the anchor to now, so the ad time
            // is not added to the position.
            scheduleNext();
            return;
        }
        if (startDueBreak())
            return;
        // The end holds the position at exactly the duration. Once the state is Idle, changed()
        // reports it and schedules nothing more.
        if (m_position >= duration()) {
            m_position = duration();
            m_status->playerState = CastMediaPlayerState::Idle;
            m_status->idleReason = CastMediaPlayerIdleReason::Finished;
            changed();
        }
    }

    // Starts the break at the playhead when one is due there; true when it did.
    bool startDueBreak()
    {
        const auto breakAt = nextBreakAt();
        // False also when the next break lies ahead, in which case playback just goes on.
        if (!breakAt || *breakAt > m_position)
            return false;
        m_position = *breakAt;
        // The playhead stays on this point during the break, so without the mark the same break
        // would be found again as soon as it ended.
        m_playedBreaks.insert(*breakAt);
        // A break at 0 is the pre-roll and has its own ad count; others have one ad. The player
        // state stays Playing and no media status is sent, so only the ad messages tell of the
        // break.
        m_break = Break { *breakAt, *breakAt == 0 ? SimulatedCastReceiver::kPreRollAdCount : 1, 1, 0 };
        m_anchor = nowSeconds();
        sendAd({ { "type", "slot_started" }, { "slot_time_position", m_break->position }, { "slot_ad_count", m_break->adCount } });
        sendAd({ { "type", "ad_started" }, { "ad_index", 1 } });
        scheduleNext();
        return true;
    }

    void sendAd(const nlohmann::json& message)
    {
        // Empty once stop() has run.
        if (m_sendAdMessage)
            m_sendAdMessage(message);
    }

    void cancelNext()
    {
        if (m_next)
            m_next->cancel();
        m_next.reset();
    }
    // Nothing more of this media is reported or played.
    void cancelAll()
    {
        cancelNext();
        if (m_loadReport)
            m_loadReport->cancel();
        m_loadReport.reset();
    }

    AdMessageSink m_sendAdMessage;
    std::vector<std::weak_ptr<CastRemoteMediaClientListener>> m_listeners;
    mutable std::optional<CastMediaStatus> m_status;
    int64_t m_lastMediaSessionID = 0;
    bool m_autoplay = true;
    bool m_ads = false;
    // Content seconds as of m_anchor, not as of now; approximateStreamPosition() adds the rest.
    double m_position = 0;
    double m_anchor = 0;
    // Set only while an ad break plays.
    std::optional<Break> m_break;
    // Breaks already played or skipped by the start position; each load empties it.
    std::set<double> m_playedBreaks;
    std::shared_ptr<fnd::DelayedCall> m_next;
    std::shared_ptr<fnd::DelayedCall> m_loadReport;
};

class SimulatedSession final : public CastSession, public std::enable_shared_from_this<SimulatedSession> {
public:
    // The reason a message on a namespace cannot be sent now, or nothing.
    using SendFailure = std::function<std::optional<std::string>(std::string_view)>;

    SimulatedSession(std::string deviceName, SendFailure sendFailure = {})
        : m_deviceName(std::move(deviceName))
        , m_sendFailure(std::move(sendFailure))
    {
        // The bare `this` is needed because weak_from_this() gives nothing inside a constructor.
        // end(), which the destructor also calls, has the client drop this sink.
        m_client = std::make_shared<SimulatedMediaClient>([this](const nlohmann::json& message) {
            deliver(SimulatedCastReceiver::kAdsNamespace, message.dump());
        });
    }
    ~SimulatedSession() override { end(); }

    const std::string& deviceFriendlyName() const override { return m_deviceName; }
    std::shared_ptr<CastRemoteMediaClient> remoteMediaClient() const override { return m_client; }
    void addChannel(std::shared_ptr<CastGenericChannel> channel) override
    {
        recordCastCall("addChannel", { { "namespace", channel->protocolNamespace() } });
        // On an ended session, or for a channel already added, the call is recorded but changes
        // nothing.
        if (!m_client || std::ranges::find(m_channels, channel) != m_channels.end())
            return;
        m_channels.push_back(channel);
        std::weak_ptr<CastGenericChannel> weakChannel = channel;
        // The handler is stored in the channel, so holding the channel strongly would keep it
        // alive for ever. The bare `this` relies on removeChannel() and end() clearing the
        // handler.
        channel->setSendHandler([this, weakChannel](const std::string& message) -> std::optional<std::string> {
            const auto sent = weakChannel.lock();
            if (!sent)
                return std::nullopt;
            // A configured failure is returned to the sender and the message does not reach the
            // receiver.
            if (auto failure = m_sendFailure ? m_sendFailure(sent->protocolNamespace()) : std::nullopt)
                return failure;
            receive(sent, message);
            return std::nullopt;
        });
        // The connection comes up on a later turn of the loop, as the service's own does.
        std::weak_ptr<SimulatedSession> weakSession = weak_from_this();
        fnd::RunLoop::main().post([weakSession, weakChannel] {
            const auto session = weakSession.lock();
            const auto added = weakChannel.lock();
            // The channel may have been removed, or the session ended, between the post and this
            // turn; it must not be connected then.
            if (session && added && std::ranges::find(session->m_channels, added) != session->m_channels.end())
                added->setConnected(true);
        });
    }
    void removeChannel(const std::shared_ptr<CastGenericChannel>& channel) override
    {
        if (!channel)
            return;
        recordCastCall("removeChannel", { { "namespace", channel->protocolNamespace() } });
        const auto found = std::ranges::find(m_channels, channel);
        if (found == m_channels.end())
            return;
        // The channel leaves the list and loses its handler before setConnected(false) calls the
        // delegate, so the delegate already finds it detached.
        m_channels.erase(found);
        channel->setSendHandler({});
        channel->setConnected(false);
    }

    // A message from the receiver application.
    void deliver(std::string_view protocolNamespace, const std::string& message)
    {
        recordCastCall("receiverMessage", { { "namespace", protocolNamespace }, { "message", message } });
        // Iterates over a copy because a delegate may add or remove channels while handling the
        // message. A channel whose connection has not come up yet hears nothing.
        for (const auto& channel : std::vector(m_channels)) {
            if (channel->protocolNamespace() == protocolNamespace && channel->isConnected())
                channel->deliverTextMessage(message);
        }
    }

    void end()
    {
        // A missing client marks an ended session, so the second call, made by the destructor
        // after a disconnect, does nothing.
        if (!m_client)
            return;
        m_client->stop();
        m_client.reset();
        // The list is emptied before the delegates are called, so a removeChannel() from one of
        // them finds nothing left to do.
        for (const auto& channel : std::exchange(m_channels, {})) {
            channel->setSendHandler({});
            channel->setConnected(false);
        }
    }

private:
    // The receiver application answers the ad-status query on the ad channel, on a later turn.
    void receive(const std::shared_ptr<CastGenericChannel>& channel, const std::string& message)
    {
        // Messages on other namespaces are accepted without an answer.
        if (channel->protocolNamespace() != SimulatedCastReceiver::kAdsNamespace)
            return;
        const auto query = nlohmann::json::parse(message, nullptr, false);
        if (!query.is_object() || query.value("get_info", "") != "ad_status")
            return;
        std::weak_ptr<SimulatedSession> weakSession = weak_from_this();
        fnd::RunLoop::main().post([weakSession] {
            // The status is taken when the answer goes out, not when the query arrived, so it
            // includes a break that started in between. An ended session does not answer.
            if (const auto session = weakSession.lock(); session && session->m_client)
                session->deliver(SimulatedCastReceiver::kAdsNamespace, session->m_client->adStatus().dump());
        });
    }

    std::string m_deviceName;
    SendFailure m_sendFailure;
    std::shared_ptr<SimulatedMediaClient> m_client;
    std::vector<std::shared_ptr<CastGenericChannel>> m_channels;
};

// One object serves three interfaces, so sessionManager() and receiver() return the context
// itself, and tests driving the receiver act on the same session the application sees.
class SimulatedCastContext final : public CastContext, public CastSessionManager, public SimulatedCastReceiver {
public:
    // Context.
    void setSharedInstanceWithReceiverApplicationID(std::string_view receiverApplicationID) override
    {
        m_receiverApplicationID = receiverApplicationID;
        recordCastCall("setSharedInstance", { { "receiverApplicationID", receiverApplicationID } });
    }
    const std::string& receiverApplicationID() const override { return m_receiverApplicationID; }
    CastSessionManager& sessionManager() override { return *this; }
    void setUseDefaultExpandedMediaControls(bool use) override
    {
        m_useDefaultExpandedControls = use;
        recordCastCall("setUseDefaultExpandedMediaControls", { { "use", use } });
    }
    bool useDefaultExpandedMediaControls() const override { return m_useDefaultExpandedControls; }
    SimulatedCastReceiver& receiver() override { return *this; }

    // Session manager.
    void addListener(std::weak_ptr<CastSessionManagerListener> listener) override
    {
        m_listeners.push_back(std::move(listener));
        recordCastCall("addSessionListener");
    }
    void removeListener(const CastSessionManagerListener* listener) override
    {
        removeListenerFrom(m_listeners, listener);
        recordCastCall("removeSessionListener");
    }
    std::shared_ptr<CastSession> currentSession() const override { return m_session; }

    // Receiver.
    void setDeviceName(std::string name) override { m_deviceName = std::move(name); }
    void connect() override
    {
        if (m_session)
            return;
        auto session = makeSession();
        recordCastCall("sessionWillStart", { { "device", m_deviceName } });
        CastLogger::sharedInstance().log("SessionManager::startSession", "Connecting to " + m_deviceName);
        // The session is not current yet: currentSession() is still null in willStartSession and
        // gives the new session from didStartSession on.
        for (const auto& listener : liveListeners(m_listeners))
            listener->willStartSession(*session);
        m_session = session;
        recordCastCall("sessionStarted", { { "device", m_deviceName } });
        CastLogger::sharedInstance().log("SessionManager::startSession", "Session started with " + m_deviceName);
        for (const auto& listener : liveListeners(m_listeners))
            listener->didStartSession(*session);
    }
    void failToConnect(std::string error) override
    {
        if (m_session)
            return;
        // This session lives only for this call and never becomes current, so listeners must not
        // keep a reference to it. Ending it at once leaves it without a media client and makes
        // addChannel() do nothing.
        SimulatedSession session(m_deviceName);
        session.end();
        recordCastCall("sessionWillStart", { { "device", m_deviceName } });
        CastLogger::sharedInstance().log("SessionManager::startSession", "Connecting to " + m_deviceName);
        for (const auto& listener : liveListeners(m_listeners))
            listener->willStartSession(session);
        recordCastCall("sessionFailedToStart", { { "device", m_deviceName }, { "error", error } });
        CastLogger::sharedInstance().log("SessionManager::startSession", "Session failed to start: " + error);
        for (const auto& listener : liveListeners(m_listeners))
            listener->didFailToStartSession(session, error);
    }
    void resume() override
    {
        if (m_session)
            return;
        m_session = makeSession();
        // The local copy keeps the session alive through the loop even if a listener disconnects.
        // Unlike connect(), resuming announces no start beforehand.
        const auto session = m_session;
        recordCastCall("sessionResumed", { { "device", m_deviceName } });
        CastLogger::sharedInstance().log("SessionManager::resumeSession", "Session resumed with " + m_deviceName);
        for (const auto& listener : liveListeners(m_listeners))
            listener->didResumeSession(*session);
    }
    void disconnect(std::string error) override
    {
        if (!m_session)
            return;
        // Cleared first, so currentSession() is null in the callbacks below and a nested
        // disconnect() returns at once.
        const auto session = std::exchange(m_session, nullptr);
        // By the time listeners hear didEndSession, the channels are disconnected and
        // remoteMediaClient() is null.
        session->end();
        recordCastCall("sessionEnded", { { "device", session->deviceFriendlyName() }, { "error", error } });
        CastLogger::sharedInstance().log("SessionManager::endSession",
            error.empty() ? "Session ended" : "Session ended: " + error);
        for (const auto& listener : liveListeners(m_listeners))
            listener->didEndSession(*session, error);
    }
    void injectMessage(std::string_view protocolNamespace, const std::string& message) override
    {
        // Without a session the message is dropped and not recorded.
        if (m_session)
            m_session->deliver(protocolNamespace, message);
    }
    void setSendFailure(std::string_view protocolNamespace, std::optional<std::string> error) override
    {
        // Sessions look failures up at each send, so a change also affects the current one; no
        // error removes the failure.
        if (error)
            m_sendFailures[std::string(protocolNamespace)] = std::move(*error);
        else
            m_sendFailures.erase(std::string(protocolNamespace));
    }

private:
    std::shared_ptr<SimulatedSession> makeSession()
    {
        return std::make_shared<SimulatedSession>(m_deviceName, [this](std::string_view protocolNamespace) -> std::optional<std::string> {
            const auto found = m_sendFailures.find(std::string(protocolNamespace));
            return found == m_sendFailures.end() ? std::nullopt : std::optional(found->second);
        });
    }

    std::string m_receiverApplicationID;
    std::string m_deviceName { kDefaultDeviceName };
    std::vector<std::weak_ptr<CastSessionManagerListener>> m_listeners;
    std::shared_ptr<SimulatedSession> m_session;
    std::map<std::string, std::string> m_sendFailures;
    bool m_useDefaultExpandedControls = false;
};

} // namespace

std::optional<std::string> CastMediaMetadata::stringForKey(std::string_view key) const
{
    const auto found = m_values.find(std::string(key));
    // A value of another type is treated like a missing key.
    return found != m_values.end() && found->is_string() ? std::optional(found->get<std::string>()) : std::nullopt;
}

std::optional<int64_t> CastMediaMetadata::integerForKey(std::string_view key) const
{
    const auto found = m_values.find(std::string(key));
    // Fractional numbers do not count, not even 3.0.
    return found != m_values.end() && found->is_number_integer() ? std::optional(found->get<int64_t>()) : std::nullopt;
}

nlohmann::json CastMediaMetadata::toJSON() const
{
    // Indexed by the type's numeric value, so it must keep the enum's order. The two keys written
    // below replace entries of the same name in the copied values.
    static constexpr const char* kTypes[] = { "generic", "movie", "tvShow" };
    auto json = m_values;
    json["metadataType"] = kTypes[static_cast<int>(m_type)];
    auto images = nlohmann::json::array();
    for (const auto& image : m_images)
        images.push_back({ { "url", image.url }, { "width", image.width }, { "height", image.height } });
    json["images"] = std::move(images);
    return json;
}

bool CastGenericChannel::sendTextMessage(const std::string& message, std::string* error)
{
    std::optional<std::string> failure;
    if (!m_connected || !m_sendHandler)
        failure = "The channel is not connected";
    else
        failure = m_sendHandler(message);
    nlohmann::json arguments { { "namespace", m_namespace }, { "message", message } };
    if (failure)
        arguments["error"] = *failure;
    recordCastCall("sendTextMessage", std::move(arguments));
    // The caller's text is written only on failure, and the pointer may be null.
    if (failure && error)
        *error = *failure;
    return !failure;
}

void CastGenericChannel::setConnected(bool connected)
{
    // Repeating the current state is silent, so the delegate hears each change once. The new state
    // is stored before the delegate is called, which lets it use the channel at once when
    // connecting.
    if (m_connected == connected)
        return;
    m_connected = connected;
    if (const auto delegate = m_delegate.lock()) {
        if (connected)
            delegate->castChannelDidConnect(*this);
        else
            delegate->castChannelDidDisconnect(*this);
    }
}

void CastGenericChannel::deliverTextMessage(const std::string& message)
{
    // Without a living delegate the message is dropped.
    if (const auto delegate = m_delegate.lock())
        delegate->castChannelDidReceiveTextMessage(*this, message);
}

CastLogger& CastLogger::sharedInstance()
{
    static CastLogger logger;
    return logger;
}

void CastLogger::setDelegate(std::weak_ptr<CastLoggerDelegate> delegate)
{
    m_delegate = std::move(delegate);
    // Asks the stored pointer, since the parameter has been moved from; an empty pointer is
    // recorded as not set.
    recordCastCall("setLoggerDelegate", { { "set", !m_delegate.expired() } });
}

void CastLogger::log(std::string_view function, std::string_view message)
{
    // The delegate takes the message first and the function second, the reverse of this method's
    // order.
    if (const auto delegate = m_delegate.lock())
        delegate->logMessage(std::string(message), std::string(function));
}

CastContext& CastContext::shared()
{
    static SimulatedCastContext context;
    return context;
}

} // namespace sdk
