// The casting service: configured once with the receiver application's id, it runs cast sessions
// with a receiver (a TV), plays media there and carries custom messages to and from the receiver
// application. Its parts, by role: the session manager (listeners, the current session), the
// session (device, remote media client, custom channels), the remote media client (load, play,
// pause, seek, media status, active tracks), media information, tracks and metadata records,
// generic channels, and the service's log, which goes to one delegate.
//
// The implementation in this build holds a simulated receiver (SimulatedCastReceiver below) that
// behaves like a TV on the main run loop's clock, and records every call in SdkCallRecorder under
// the service "cast". Main thread only, like the service's own callbacks.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sdk {

enum class CastMediaStreamType { Buffered, Live };
enum class CastMediaPlayerState { Unknown, Idle, Playing, Paused, Buffering, Loading };
enum class CastMediaPlayerIdleReason { None, Finished, Cancelled, Interrupted, Error };
enum class CastMediaMetadataType { Generic, Movie, TVShow };

struct CastImage {
    std::string url;
    int width = 0;
    int height = 0;
};

class CastMediaMetadata {
public:
    static constexpr std::string_view kTitle = "title";
    static constexpr std::string_view kSeriesTitle = "seriesTitle";
    static constexpr std::string_view kSeasonNumber = "seasonNumber";
    static constexpr std::string_view kEpisodeNumber = "episodeNumber";

    explicit CastMediaMetadata(CastMediaMetadataType type = CastMediaMetadataType::Generic)
        : m_type(type)
    {
    }
    CastMediaMetadataType metadataType() const { return m_type; }
    void setString(std::string_view key, std::string value) { m_values[std::string(key)] = std::move(value); }
    void setInteger(std::string_view key, int64_t value) { m_values[std::string(key)] = value; }
    std::optional<std::string> stringForKey(std::string_view key) const;
    std::optional<int64_t> integerForKey(std::string_view key) const;
    void addImage(CastImage image) { m_images.push_back(std::move(image)); }
    const std::vector<CastImage>& images() const { return m_images; }
    // The values and images as one object (what reaches the receiver).
    nlohmann::json toJSON() const;

private:
    CastMediaMetadataType m_type;
    nlohmann::json m_values = nlohmann::json::object();
    std::vector<CastImage> m_images;
};

enum class CastMediaTrackType { Unknown, Text, Audio, Video };

// A track of the media: text (captions), audio or video.
struct CastMediaTrack {
    int64_t identifier = 0;
    CastMediaTrackType type = CastMediaTrackType::Text;
    std::string language;
    std::string name;
};

struct CastMediaInformation {
    std::string contentID;
    CastMediaStreamType streamType = CastMediaStreamType::Buffered;
    std::string contentType;
    std::shared_ptr<CastMediaMetadata> metadata;
    double streamDuration = 0; // seconds; 0 for live
    nlohmann::json customData; // null, or the object the receiver reads
    // The media's tracks; nothing when the media information lists none (an empty list is a list).
    std::optional<std::vector<CastMediaTrack>> mediaTracks;
};

struct CastMediaStatus {
    CastMediaPlayerState playerState = CastMediaPlayerState::Unknown;
    CastMediaPlayerIdleReason idleReason = CastMediaPlayerIdleReason::None;
    double streamPosition = 0;
    int64_t mediaSessionID = 0;
    std::vector<int64_t> activeTrackIDs;
    std::shared_ptr<const CastMediaInformation> mediaInformation;
};

class CastRemoteMediaClient;

class CastRemoteMediaClientListener {
public:
    virtual ~CastRemoteMediaClientListener() = default;
    // `status` is null when the receiver has no media.
    virtual void didUpdateMediaStatus(CastRemoteMediaClient&, const CastMediaStatus* /*status*/) {}
    virtual void didUpdateMediaMetadata(CastRemoteMediaClient&, const CastMediaMetadata* /*metadata*/) {}
    virtual void didStartMediaSession(CastRemoteMediaClient&, int64_t /*mediaSessionID*/) {}
};

// Plays media on the session's receiver. A load's new media session, its metadata and its first
// status reach the listeners on a later turn of the loop, as the receiver's answer would.
class CastRemoteMediaClient {
public:
    virtual ~CastRemoteMediaClient() = default;
    // Loads with autoplay and a start position (seconds).
    virtual void loadMedia(const CastMediaInformation& media, bool autoplay, double playPosition) = 0;
    // The plain load: autoplay from the start (the live edge for live media).
    virtual void loadMedia(const CastMediaInformation& media) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seekToTimeInterval(double position) = 0;
    // The content position now, in seconds (it stands still during ads and pauses).
    virtual double approximateStreamPosition() const = 0;
    // Null until media was loaded.
    virtual const CastMediaStatus* mediaStatus() const = 0;
    // Asks the receiver for its media status; its answer reaches the listeners as an update when
    // the status changed.
    virtual void requestStatus() = 0;
    // Held weakly.
    virtual void addListener(std::weak_ptr<CastRemoteMediaClientListener> listener) = 0;
    virtual void removeListener(const CastRemoteMediaClientListener* listener) = 0;
    // The sender reads no ad information from the media status.
    virtual void setAdInfoParserNone() = 0;
    virtual void setActiveTrackIDs(std::vector<int64_t> trackIDs) = 0;
};

class CastGenericChannel;

class CastGenericChannelDelegate {
public:
    virtual ~CastGenericChannelDelegate() = default;
    virtual void castChannelDidReceiveTextMessage(CastGenericChannel&, const std::string& /*message*/) {}
    virtual void castChannelDidConnect(CastGenericChannel&) {}
    virtual void castChannelDidDisconnect(CastGenericChannel&) {}
};

// A custom message channel under one namespace; connected while added to a live session.
class CastGenericChannel {
public:
    explicit CastGenericChannel(std::string protocolNamespace)
        : m_namespace(std::move(protocolNamespace))
    {
    }
    virtual ~CastGenericChannel() = default;
    const std::string& protocolNamespace() const { return m_namespace; }
    bool isConnected() const { return m_connected; }
    // Held weakly.
    void setDelegate(std::weak_ptr<CastGenericChannelDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<CastGenericChannelDelegate> delegate() const { return m_delegate.lock(); }
    // Sends to the receiver application; false with `error` set when the channel is not connected
    // or the message could not be sent.
    bool sendTextMessage(const std::string& message, std::string* error = nullptr);

    // The session's side: connection and messages from the receiver. The send handler takes a
    // message and answers the reason it was not sent, or nothing once it was.
    using SendHandler = std::function<std::optional<std::string>(const std::string&)>;
    void setConnected(bool connected);
    void deliverTextMessage(const std::string& message);
    void setSendHandler(SendHandler handler) { m_sendHandler = std::move(handler); }

private:
    std::string m_namespace;
    std::weak_ptr<CastGenericChannelDelegate> m_delegate;
    SendHandler m_sendHandler;
    bool m_connected = false;
};

class CastSession {
public:
    virtual ~CastSession() = default;
    virtual const std::string& deviceFriendlyName() const = 0;
    // Null once the session has ended.
    virtual std::shared_ptr<CastRemoteMediaClient> remoteMediaClient() const = 0;
    virtual void addChannel(std::shared_ptr<CastGenericChannel> channel) = 0;
    virtual void removeChannel(const std::shared_ptr<CastGenericChannel>& channel) = 0;
};

class CastSessionManagerListener {
public:
    virtual ~CastSessionManagerListener() = default;
    virtual void willStartSession(CastSession&) {}
    virtual void didStartSession(CastSession&) {}
    virtual void didResumeSession(CastSession&) {}
    // `error` is empty for an end the user asked for.
    virtual void didEndSession(CastSession&, const std::string& /*error*/) {}
    virtual void didFailToStartSession(CastSession&, const std::string& /*error*/) {}
};

class CastSessionManager {
public:
    virtual ~CastSessionManager() = default;
    // Held weakly.
    virtual void addListener(std::weak_ptr<CastSessionManagerListener> listener) = 0;
    virtual void removeListener(const CastSessionManagerListener* listener) = 0;
    virtual std::shared_ptr<CastSession> currentSession() const = 0;
};

// The stand-in's receiver: tests and the runner connect, fail, resume and disconnect it, name it,
// and inject messages from the receiver application.
class SimulatedCastReceiver {
public:
    static constexpr std::string_view kDefaultDeviceName = "Living Room TV";
    static constexpr std::string_view kAdsNamespace = "urn:x-cast:quillmere-ads";
    static constexpr double kLoadingSeconds = 1.0;
    static constexpr double kAdSeconds = 10.0;
    static constexpr double kMidRollInterval = 600.0;
    static constexpr int kPreRollAdCount = 2;

    virtual ~SimulatedCastReceiver() = default;
    // The name of the next session's device.
    virtual void setDeviceName(std::string name) = 0;
    // Starts a session (will start, then started); nothing when one is current.
    virtual void connect() = 0;
    // A session that fails to start (will start, then failed to start with `error`).
    virtual void failToConnect(std::string error = "Receiver not reachable") = 0;
    // A session the service finds again (resumed); nothing when one is current.
    virtual void resume() = 0;
    // Ends the current session (ended, with `error` when the receiver dropped it).
    virtual void disconnect(std::string error = {}) = 0;
    // A message from the receiver application on the channel of `protocolNamespace`.
    virtual void injectMessage(std::string_view protocolNamespace, const std::string& message) = 0;
    // From now on every message sent on a connected channel of `protocolNamespace` fails with
    // `error` (the link to the receiver broke); std::nullopt lets the sends through again.
    virtual void setSendFailure(std::string_view protocolNamespace, std::optional<std::string> error) = 0;
};

// The service's log: it hands its lines, with the function that wrote them, to one delegate.
class CastLoggerDelegate {
public:
    virtual ~CastLoggerDelegate() = default;
    virtual void logMessage(const std::string& message, const std::string& function) = 0;
};

class CastLogger {
public:
    static CastLogger& sharedInstance();
    // Held weakly.
    void setDelegate(std::weak_ptr<CastLoggerDelegate> delegate);
    std::shared_ptr<CastLoggerDelegate> delegate() const { return m_delegate.lock(); }
    // A line of the service (nothing without a delegate).
    void log(std::string_view function, std::string_view message);

private:
    std::weak_ptr<CastLoggerDelegate> m_delegate;
};

class CastMiniMediaControlsViewController;

class CastContext {
public:
    static constexpr std::string_view kService = "cast";

    static CastContext& shared();

    virtual ~CastContext() = default;

    virtual void setSharedInstanceWithReceiverApplicationID(std::string_view receiverApplicationID) = 0;
    virtual const std::string& receiverApplicationID() const = 0;
    virtual CastSessionManager& sessionManager() = 0;
    // The service's own full-screen controls open when the mini controls are tapped.
    virtual void setUseDefaultExpandedMediaControls(bool use) = 0;
    virtual bool useDefaultExpandedMediaControls() const = 0;
    bool hasCurrentSession() { return sessionManager().currentSession() != nullptr; }
    // New mini media controls that follow this service's sessions.
    std::shared_ptr<CastMiniMediaControlsViewController> createMiniMediaControlsViewController();

    virtual SimulatedCastReceiver& receiver() = 0;
    // A receiver session starts or ends (tests): the receiver's connect and disconnect.
    void startSession() { receiver().connect(); }
    void endSession() { receiver().disconnect(); }
};

} // namespace sdk
