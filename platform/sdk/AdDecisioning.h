// The video-ad decisioning client: a manager (network id, ad server, presenting screen) makes
// contexts; a context carries one ad request (profile, site section, key-values, parameters, video
// asset, visitor, non-temporal slots), is submitted with a time-out and then holds the reply's slots;
// a slot plays its ads.
//
// Wire. submitRequest() posts the context as JSON (requestDescription()) to "<server>/ad/request";
// a server URL without a scheme is taken as "http://<server>". The reply (AdReply.h) lists the slots.
// No reply within the time-out (the run loop's clock), a failed exchange or a reply that is not
// what it should be completes the request with an error and no slots.
//
// Playback. A temporal slot (pre-, mid- or post-roll) plays its ads one after another, each with an
// av::Player whose picture covers the context's video display base view. A mid- or post-roll asks
// for the content pause before its first ad and the content resume after its last. Renderer events
// follow the ad player: buffering start while the ad waits for its data (reported once per stall),
// buffering end when it moves, an impression when an ad starts, ad end when it has played to its
// end, an error (with the reason under "errorInfo") when its rendition cannot be played, after which
// the next ad plays. The next ad is loaded while one plays. A display (non-temporal) slot shows its
// ad's image in the slot's base view.
//
// Notifications go to the default notification center, posted on the main run loop after the call
// or event that caused them, with the context as their object. Every call is recorded in
// SdkCallRecorder under the service "adDecisioning". Main thread only.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {
class View;
class ViewController;
}

namespace sdk {

inline constexpr std::string_view kAdDecisioningService = "adDecisioning";

// Notifications (object: the context).
// The reply has been read or the request failed: {"success": bool}, and {"error": text} on failure.
inline constexpr std::string_view kAdRequestCompleteNotification = "adDecisioningRequestComplete";
// A slot has played all of its ads: {"customId": the slot's custom id}.
inline constexpr std::string_view kAdSlotEndedNotification = "adDecisioningSlotEnded";
inline constexpr std::string_view kAdContentPauseRequestNotification = "adDecisioningContentPauseRequest";
inline constexpr std::string_view kAdContentResumeRequestNotification = "adDecisioningContentResumeRequest";
// The click-through page was opened ({"url"}) or closed.
inline constexpr std::string_view kAdInAppViewOpenNotification = "adDecisioningInAppViewOpen";
inline constexpr std::string_view kAdInAppViewCloseNotification = "adDecisioningInAppViewClose";
// The advertiser's page a click opens: its close button (title and identifier) and its web view.
inline constexpr std::string_view kAdInAppViewCloseTitle = "Close";
inline constexpr const char* kAdInAppViewCloseIdentifier = "ad-page-close";
inline constexpr const char* kAdInAppViewPageIdentifier = "ad-page";
// {"event": one of the events below, "customId": the slot's, and "errorInfo" with an error}.
inline constexpr std::string_view kAdRendererEventNotification = "adDecisioningRendererEvent";

// Payload keys.
inline constexpr std::string_view kAdInfoSuccessKey = "success";
inline constexpr std::string_view kAdInfoErrorKey = "error";
inline constexpr std::string_view kAdInfoCustomIdKey = "customId";
inline constexpr std::string_view kAdInfoEventKey = "event";
inline constexpr std::string_view kAdInfoErrorInfoKey = "errorInfo";
inline constexpr std::string_view kAdInfoURLKey = "url";

// Renderer events.
inline constexpr std::string_view kAdEventBufferingStart = "bufferingStart";
inline constexpr std::string_view kAdEventBufferingEnd = "bufferingEnd";
inline constexpr std::string_view kAdEventDefaultImpression = "defaultImpression";
inline constexpr std::string_view kAdEventAdEnd = "adEnd";
inline constexpr std::string_view kAdEventError = "error";
inline constexpr std::string_view kAdEventPause = "pause";

// The renderers the application registers at start.
inline constexpr std::string_view kLinearAdRendererName = "LinearAdRenderer";
inline constexpr std::string_view kInteractiveAdRendererName = "InteractiveAdRenderer";

enum class AdTimePositionClass { PreRoll = 1, MidRoll = 2, PostRoll = 3, Display = 4 };
// What the content does, as the context is told.
enum class AdVideoState { Playing = 1, Paused = 2, Completed = 4 };

struct AdRendition {
    uint64_t id = 0;
    std::string url;
    uint64_t bytes = 0;
    std::string mimeType;

    // "id= <id>; url= <url>; bytes= <bytes>; mimeType= <type>".
    std::string description() const;
    bool operator==(const AdRendition&) const = default;
};

class AdInstance {
public:
    virtual ~AdInstance() = default;
    virtual uint64_t uniqueId() const = 0;
    virtual uint64_t creativeId() const = 0;
    // Seconds.
    virtual double duration() const = 0;
    // Seconds played of this ad: 0 before it starts, its duration once it has ended.
    virtual double playheadTime() const = 0;
    virtual const std::optional<AdRendition>& primaryCreativeRendition() const = 0;
    virtual const std::vector<std::string>& clickThroughURLs() const = 0;
    // The viewer clicked the ad: its first click-through page opens (in-app view open); nothing
    // without one.
    virtual void defaultClick() = 0;
};

class AdSlot {
public:
    virtual ~AdSlot() = default;
    virtual const std::string& customId() const = 0;
    virtual AdTimePositionClass timePositionClass() const = 0;
    // Seconds into the content.
    virtual double timePosition() const = 0;
    // The sum of its ads' durations.
    virtual double totalDuration() const = 0;
    // Seconds played of the slot: the ads before the current one and the current one's playhead.
    virtual double playheadTime() const = 0;
    virtual const std::vector<std::shared_ptr<AdInstance>>& adInstances() const = 0;
    // The ad playing (or about to); nothing before play() and after the slot has ended.
    virtual std::shared_ptr<AdInstance> currentAdInstance() const = 0;
    virtual void play() = 0;
    // Ends playback without the slot-ended notification (the owner stops it).
    virtual void stop() = 0;
    // Loads the first ad so that it starts without waiting.
    virtual void preload() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // The view a display slot renders into (the size it was asked with); nothing for a temporal slot.
    virtual std::shared_ptr<ui::View> slotBase() const = 0;
};

class AdContext {
public:
    virtual ~AdContext() = default;

    virtual void setProfile(std::string_view playerProfile, std::optional<std::string> defaultTemporalSlotProfile,
        std::optional<std::string> defaultVideoPlayerSlotProfile, std::optional<std::string> defaultSiteSectionSlotProfile)
        = 0;
    virtual void setSiteSection(std::string_view id, int idType, uint64_t pageViewRandom, uint64_t networkId, std::string_view fallbackId) = 0;
    // Key-values keep the order they were added in; a key may occur more than once.
    virtual void addKeyValue(std::string_view key, std::string_view value) = 0;
    virtual void setParameter(std::string_view name, std::string_view value, int level) = 0;
    virtual std::optional<std::string> parameter(std::string_view name) const = 0;
    virtual void setVideoAsset(std::string_view id, int idType, double duration, int durationType, std::optional<std::string> location,
        bool autoPlay, uint64_t videoPlayRandom, uint64_t networkId, std::string_view fallbackId)
        = 0;
    // The view over which video ads play; held weakly.
    virtual void setVideoDisplayBase(std::weak_ptr<ui::View> view) = 0;
    virtual void loadExtension(std::string_view name) = 0;
    virtual void setVisitor(std::string_view id, std::string_view ipV4Address, uint64_t bandwidth, std::string_view bandwidthSource) = 0;
    virtual void addSiteSectionNonTemporalSlot(std::string_view customId, std::optional<std::string> adUnit, unsigned width, unsigned height,
        std::optional<std::string> slotProfile, bool acceptCompanion, int initialAdOption, std::optional<std::string> acceptPrimaryContentType,
        std::optional<std::string> acceptContentType, std::vector<std::string> compatibleDimensions)
        = 0;

    // Sends the request; the completion arrives as kAdRequestCompleteNotification. A second submit
    // of the same context does nothing.
    virtual void submitRequest(double timeoutSeconds) = 0;
    // What submitRequest() posts.
    virtual nlohmann::json requestDescription() const = 0;

    // Known once the reply has been read.
    virtual std::optional<std::string> transactionId() const = 0;
    virtual std::vector<std::shared_ptr<AdSlot>> slotsByTimePositionClass(AdTimePositionClass timePositionClass) const = 0;
    virtual std::shared_ptr<AdSlot> slotByCustomId(std::string_view customId) const = 0;
    // The size in bytes of the reply read; 0 without one.
    virtual size_t replySize() const = 0;

    virtual void setVideoState(AdVideoState state) = 0;
    // Pauses and resumes the slot playing (while the click-through page is open).
    virtual void requestTimelinePause() = 0;
    virtual void requestTimelineResume() = 0;
    // Closes the click-through page an ad opened.
    virtual void closeInAppView() = 0;
};

class AdManager {
public:
    static std::shared_ptr<AdManager> create();
    virtual ~AdManager() = default;

    virtual uint64_t networkId() const = 0;
    virtual void setNetworkId(uint64_t networkId) = 0;
    virtual const std::string& serverURL() const = 0;
    virtual void setServerURL(std::string url) = 0;
    // The screen click-through pages are presented from; held weakly.
    virtual void setCurrentViewController(std::weak_ptr<ui::ViewController> controller) = 0;
    virtual std::shared_ptr<ui::ViewController> currentViewController() const = 0;
    virtual std::shared_ptr<AdContext> newContext() = 0;

    // Process-wide: how much the client logs, and the renderers it plays ads with.
    static void setLogLevel(int level);
    static int logLevel();
    static void registerRenderer(std::string_view name);
    static std::vector<std::string> registeredRenderers();
};

} // namespace sdk
