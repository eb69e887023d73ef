/*
 * Runs the ad client. A manager creates contexts; a context gathers request values as JSON, posts
 * them once to the ad server and turns the reply into slots; a slot plays its ads one after
 * another or, for the display class, shows a picture. Manager and contexts share one ManagerState,
 * while slots and ads refer to their context weakly because the context owns them. Outcomes are
 * reported as notifications on the main loop and recorded in SdkCallRecorder. Slots exist only
 * once a reply has been read, so playing follows the request-complete notification.
 */
#include "platform/sdk/AdDecisioning.h"

#include "platform/av/Player.h"
#include "platform/av/PlayerItem.h"
#include "platform/av/PlayerLayer.h"
#include "platform/av/URLAsset.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/net/HttpSession.h"
#include "platform/net/RawResponseDecoder.h"
#include "platform/sdk/AdReply.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sdk {

namespace {

int g_adLogLevel = 0;
std::vector<std::string> g_adRenderers;

void recordAdCall(std::string_view call, nlohmann::json arguments = nlohmann::json::object())
{
    SdkCallRecorder::shared().record(kAdDecisioningService, call, std::move(arguments));
}

// Notifications reach their observers on the main loop after the work that caused them, so that an
// observer never runs inside the client's own calls.
void postAdNotificationLater(std::string_view name, const void* object, nlohmann::json userInfo = nlohmann::json::object())
{
    // The name is copied because the view may not outlive this call. The object pointer is only
    // passed on as the sender that observers filter by.
    fnd::RunLoop::main().post([name = std::string(name), object, userInfo = std::move(userInfo)] {
        fnd::NotificationCenter::defaultCenter().postNotificationName(name, object, userInfo);
    });
}

nlohmann::json optionalAdText(const std::optional<std::string>& text)
{
    // An absent text becomes JSON null, so its key stays in the request; an empty string remains
    // an empty string.
    return text ? nlohmann::json(*text) : nlohmann::json();
}

// "<server>/ad/request"; a server without a scheme is reached over http.
std::string requestURLForServer(std::string server)
{
    // Stays empty, which submitRequest() takes as "no server set" and reports as a failure.
    if (server.empty())
        return {};
    if (server.find("://") == std::string::npos)
        server = "http://" + server;
    // Trailing slashes go first so that the path is joined with exactly one: "host//" ends as
    // "host/ad/request" behind its scheme.
    while (!server.empty() && server.back() == '/')
        server.pop_back();
    return server + "/ad/request";
}

// "10 s", "2.5 s".
std::string secondsText(double seconds)
{
    // %g keeps six significant digits and drops trailing zeros. Its longest output, such as
    // "-1.23457e+308 s", is 15 characters, well within the buffer.
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}

// The picture of an ad player, covering the view it is added to.
class AdPictureView final : public ui::View {
public:
    explicit AdPictureView(std::shared_ptr<av::Player> player)
        : m_pictureLayer(av::PlayerLayer::playerLayerWithPlayer(std::move(player)))
    {
        layer().addSublayer(m_pictureLayer);
    }
    std::string className() const override { return "AdPictureView"; }
    void cover(const gfx::Rect& bounds)
    {
        // The view takes the given rectangle in its parent's coordinates, while the layer needs
        // the view's own bounds. Setting the layer here gives the picture its size without waiting
        // for a layout pass.
        setFrame(bounds);
        m_pictureLayer->setFrame(this->bounds());
    }

protected:
    void layoutSubviews() override { m_pictureLayer->setFrame(bounds()); }

private:
    std::shared_ptr<av::PlayerLayer> m_pictureLayer;
};

// The advertiser's page an ad's click opens: the page under a bar with a close button, presented
// over the screen the manager was given. Its close button tells the context, which takes it away.
class InAppPage final : public ui::ViewController {
public:
    static constexpr double kBarHeight = 44;

    InAppPage(std::string url, std::function<void()> close) : m_url(std::move(url)), m_close(std::move(close)) {}
    std::string className() const override { return "AdInAppPage"; }

    void viewDidLoad() override
    {
        ui::ViewController::viewDidLoad();
        const auto& root = view();
        root->setBackgroundColor(gfx::Color::whiteColor());
        m_closeButton = ui::Button::buttonWithType(ui::ButtonType::System);
        m_closeButton->setTitle(std::string(kAdInAppViewCloseTitle), ui::ControlStateNormal);
        m_closeButton->setAccessibilityIdentifier(kAdInAppViewCloseIdentifier);
        // The page owns the button and the button owns this handler, so a strong reference would
        // keep the page alive for good.
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        m_closeButton->addTarget([weak](ui::Control&) {
            if (auto self = std::static_pointer_cast<InAppPage>(weak.lock()); self && self->m_close)
                self->m_close();
        }, ui::ControlEventTouchUpInside);
        m_webView = ui::WebView::create();
        m_webView->setAccessibilityIdentifier(kAdInAppViewPageIdentifier);
        root->addSubview(m_webView);
        // Added after the web view so that the button lies on top of it.
        root->addSubview(m_closeButton);
        m_webView->loadURL(m_url);
    }
    void viewDidLayoutSubviews() override
    {
        ui::ViewController::viewDidLayoutSubviews();
        const auto bounds = view()->bounds();
        m_closeButton->setFrame({ 0, 0, 88, kBarHeight });
        // The page fills what the bar leaves: a height of 600 gives 556. On a view lower than the
        // bar the height stops at 0 instead of going negative.
        m_webView->setFrame({ 0, kBarHeight, bounds.width(), std::max(0.0, bounds.height() - kBarHeight) });
    }

private:
    std::string m_url;
    std::function<void()> m_close;
    std::shared_ptr<ui::Button> m_closeButton;
    std::shared_ptr<ui::WebView> m_webView;
};

// Shared by the manager and all its contexts, so a server or network id set after newContext()
// still reaches a context that has not submitted yet. A context keeps this state alive after the
// manager is gone. The presenter is weak, so the client does not keep a screen alive.
struct ManagerState {
    uint64_t networkId = 0;
    std::string serverURL;
    std::weak_ptr<ui::ViewController> presenter;
    std::shared_ptr<net::HttpSession> session;
};

class ContextImpl;

// One ad of a slot: the reply's data plus a weak link to the player that currently shows it. The
// slot sets the player when the ad starts and calls markEnded() when it plays to its end.
class AdImpl final : public AdInstance {
public:
    AdImpl(AdReplyAd data, std::weak_ptr<ContextImpl> context)
        : m_data(std::move(data))
        , m_context(std::move(context))
    {
    }

    uint64_t uniqueId() const override { return m_data.uniqueId; }
    uint64_t creativeId() const override { return m_data.creativeId; }
    double duration() const override { return m_data.duration; }
    double playheadTime() const override
    {
        // An ended ad has let go of its player, so its full length stands for the position.
        // Without a player, before the start or after a failure, the answer is 0.
        if (m_ended)
            return m_data.duration;
        auto player = m_player.lock();
        // Clamped, so a player running slightly past the duration the server stated never reports
        // more than that duration.
        return player ? std::clamp(player->currentSeconds(), 0.0, m_data.duration) : 0.0;
    }
    const std::optional<AdRendition>& primaryCreativeRendition() const override { return m_data.rendition; }
    const std::vector<std::string>& clickThroughURLs() const override { return m_data.clickThroughURLs; }
    void defaultClick() override;

    void setPlayer(std::weak_ptr<av::Player> player) { m_player = std::move(player); }
    void markEnded()
    {
        m_ended = true;
        m_player.reset();
    }

private:
    AdReplyAd m_data;
    std::weak_ptr<ContextImpl> m_context;
    std::weak_ptr<av::Player> m_player;
    bool m_ended = false;
};

// Plays its ads in order as a small state machine: startAd() loads and starts one, evaluate() and
// adDidEnd() react to its item, moveOn() leaves it and posts the next start, and finish() closes
// the slot once the index passes the last ad. Display slots skip all this and fetch one picture
// into m_base.
class SlotImpl final : public AdSlot, public std::enable_shared_from_this<SlotImpl> {
public:
    SlotImpl(const AdReplySlot& data, const std::weak_ptr<ContextImpl>& context, const void* owner, gfx::Size baseSize)
        : m_customId(data.customId)
        , m_class(data.timePositionClass)
        , m_timePosition(data.timePosition)
        , m_context(context)
        , m_owner(owner)
    {
        for (const auto& ad : data.ads)
            m_ads.push_back(std::make_shared<AdImpl>(ad, context));
        // A vector of AdImpl pointers does not convert to a vector of AdInstance pointers, so a
        // second list of the same objects is kept to be returned by reference.
        m_instances.assign(m_ads.begin(), m_ads.end());
        // Only display slots have a base view of their own; for the others slotBase() answers null
        // and the picture goes over the context's display base.
        if (m_class == AdTimePositionClass::Display)
            m_base = std::make_shared<ui::View>(gfx::Rect { 0, 0, baseSize.width, baseSize.height });
    }
    // Releasing here removes the ad's view from the display base, which would otherwise go on
    // holding it, and pauses the players.
    ~SlotImpl() override { release(); }

    const std::string& customId() const override { return m_customId; }
    AdTimePositionClass timePositionClass() const override { return m_class; }
    double timePosition() const override { return m_timePosition; }
    double totalDuration() const override
    {
        double total = 0;
        for (const auto& ad : m_ads)
            total += ad->duration();
        return total;
    }
    double playheadTime() const override
    {
        // Earlier ads count with their full length and the current one with its position. For ads
        // of 15, 30 and 15 seconds, 12 seconds into the second, that is 15 + 12 = 27. Once the
        // index is past the last ad, the sum equals totalDuration().
        double played = 0;
        for (size_t index = 0; index < m_ads.size() && index <= m_index; ++index)
            played += index < m_index ? m_ads[index]->duration() : m_ads[index]->playheadTime();
        return played;
    }
    const std::vector<std::shared_ptr<AdInstance>>& adInstances() const override { return m_instances; }
    std::shared_ptr<AdInstance> currentAdInstance() const override
    {
        // Null unless the slot is playing. Between two ads the index has not moved yet, so the ad
        // just left is still the answer.
        return m_playing && m_index < m_ads.size() ? m_ads[m_index] : nullptr;
    }
    void play() override;
    void stop() override;
    void preload() override;
    void pause() override;
    void resume() override;
    std::shared_ptr<ui::View> slotBase() const override { return m_base; }

    bool isPlaying() const { return m_playing; }

private:
    // Everything that belongs to one loaded ad. Observers, end token and view are filled in only
    // when the ad starts; a preloaded one has just its item and player.
    struct Playback {
        size_t index = 0;
        std::shared_ptr<av::Player> player;
        std::shared_ptr<av::PlayerItem> item;
        std::vector<av::Observation> observations;
        fnd::NotificationToken endToken;
        std::shared_ptr<AdPictureView> view;
    };

    std::unique_ptr<Playback> load(size_t index) const;
    void startAd(size_t index);
    // The current ad's state changed: buffering, impression or failure.
    void evaluate();
    void adDidEnd();
    // Leaves the current ad and starts the next one on the next turn of the loop.
    void moveOn();
    void finish();
    void release();
    void rendererEvent(std::string_view event, nlohmann::json extra = nlohmann::json::object()) const;
    void playDisplayAd();
    std::shared_ptr<ui::View> displayBase() const;

    std::string m_customId;
    AdTimePositionClass m_class;
    double m_timePosition;
    std::vector<std::shared_ptr<AdImpl>> m_ads;
    std::vector<std::shared_ptr<AdInstance>> m_instances; // m_ads, as the interface hands them out
    std::weak_ptr<ContextImpl> m_context;
    const void* m_owner;
    std::shared_ptr<ui::View> m_base;

    bool m_playing = false;
    // Outlives the single ad: a pause that falls between two ads is kept here, and startAd() then
    // leaves the next player stopped until resume().
    bool m_paused = false;
    // Reset by play(), finish() and stop(), but not between ads, so one buffering start and its
    // end may span two ads.
    bool m_buffering = false;
    // Reset at each ad start, so an ad reports its impression at most once per start.
    bool m_impressed = false;
    size_t m_index = 0;
    uint64_t m_generation = 0; // moves on with every start and stop; posted steps of an older one are dropped
    std::unique_ptr<Playback> m_current;
    // The ad loaded ahead, by preload() or while the one before it plays. Playback::index says
    // which ad it belongs to.
    std::unique_ptr<Playback> m_next;
};

// The setters only fill JSON fields and record the call; submitRequest() sends them in one body,
// so values set later do not reach the server. The reply, the timeout or a missing server each end
// in complete(), which reports the outcome.
class ContextImpl final : public AdContext, public std::enable_shared_from_this<ContextImpl> {
public:
    explicit ContextImpl(std::shared_ptr<ManagerState> manager) : m_manager(std::move(manager)) {}
    ~ContextImpl() override
    {
        // Drops the pending timeout and the running request, neither of which has anyone left to
        // report to.
        if (m_timeout)
            m_timeout->cancel();
        m_task.cancel();
    }

    void setProfile(std::string_view playerProfile, std::optional<std::string> temporal, std::optional<std::string> videoPlayer,
        std::optional<std::string> siteSection) override
    {
        m_profile = { { "player", playerProfile }, { "temporal_slot", optionalAdText(temporal) }, { "video_player_slot", optionalAdText(videoPlayer) },
            { "site_section_slot", optionalAdText(siteSection) } };
        recordAdCall("setProfile", m_profile);
    }
    void setSiteSection(std::string_view id, int idType, uint64_t pageViewRandom, uint64_t networkId, std::string_view fallbackId) override
    {
        m_siteSection = { { "id", id }, { "id_type", idType }, { "page_view_random", pageViewRandom }, { "network_id", networkId },
            { "fallback_id", fallbackId } };
        recordAdCall("setSiteSection", m_siteSection);
    }
    void addKeyValue(std::string_view key, std::string_view value) override
    {
        // Pairs are appended, so a key added twice is sent twice, unlike setParameter(), which
        // replaces.
        m_keyValues.push_back({ { "key", key }, { "value", value } });
        recordAdCall("addKeyValue", { { "key", key }, { "value", value } });
    }
    void setParameter(std::string_view name, std::string_view value, int level) override
    {
        nlohmann::json entry = { { "name", name }, { "value", value }, { "level", level } };
        recordAdCall("setParameter", entry);
        // A parameter has one entry per name. Setting it again replaces the whole entry, level
        // included, at its old place in the list.
        for (auto& parameter : m_parameters) {
            if (parameter["name"] == name) {
                parameter = std::move(entry);
                return;
            }
        }
        m_parameters.push_back(std::move(entry));
    }
    std::optional<std::string> parameter(std::string_view name) const override
    {
        for (const auto& parameter : m_parameters) {
            if (parameter["name"] == name)
                return parameter["value"].get<std::string>();
        }
        return std::nullopt;
    }
    void setVideoAsset(std::string_view id, int idType, double duration, int durationType, std::optional<std::string> location, bool autoPlay,
        uint64_t videoPlayRandom, uint64_t networkId, std::string_view fallbackId) override
    {
        m_videoAsset = { { "id", id }, { "id_type", idType }, { "duration", duration }, { "duration_type", durationType },
            { "location", optionalAdText(location) }, { "auto_play", autoPlay }, { "video_play_random", videoPlayRandom }, { "network_id", networkId },
            { "fallback_id", fallbackId } };
        recordAdCall("setVideoAsset", m_videoAsset);
    }
    void setVideoDisplayBase(std::weak_ptr<ui::View> view) override
    {
        m_displayBase = std::move(view);
        // The view is held weakly, so the call records whether it was alive at this moment; it may
        // be gone by the time an ad starts.
        recordAdCall("setVideoDisplayBase", { { "set", !m_displayBase.expired() } });
    }
    void loadExtension(std::string_view name) override
    {
        m_extensions.push_back(name);
        recordAdCall("loadExtension", { { "name", name } });
    }
    void setVisitor(std::string_view id, std::string_view ipV4Address, uint64_t bandwidth, std::string_view bandwidthSource) override
    {
        m_visitor = { { "id", id }, { "ip", ipV4Address }, { "bandwidth", bandwidth }, { "bandwidth_source", bandwidthSource } };
        recordAdCall("setVisitor", m_visitor);
    }
    void addSiteSectionNonTemporalSlot(std::string_view customId, std::optional<std::string> adUnit, unsigned width, unsigned height,
        std::optional<std::string> slotProfile, bool acceptCompanion, int initialAdOption, std::optional<std::string> acceptPrimaryContentType,
        std::optional<std::string> acceptContentType, std::vector<std::string> compatibleDimensions) override
    {
        nlohmann::json slot = { { "custom_id", customId }, { "ad_unit", optionalAdText(adUnit) }, { "width", width }, { "height", height },
            { "slot_profile", optionalAdText(slotProfile) }, { "accept_companion", acceptCompanion }, { "initial_ad_option", initialAdOption },
            { "accept_primary_content_type", optionalAdText(acceptPrimaryContentType) }, { "accept_content_type", optionalAdText(acceptContentType) },
            { "compatible_dimensions", compatibleDimensions } };
        recordAdCall("addSiteSectionNonTemporalSlot", slot);
        m_nonTemporalSlots.push_back(std::move(slot));
    }

    void submitRequest(double timeoutSeconds) override;
    nlohmann::json requestDescription() const override
    {
        // Built anew at each call from the current fields, with the network id read from the
        // shared manager state. submitRequest() sends exactly this object.
        return { { "network_id", m_manager->networkId }, { "profile", m_profile }, { "site_section", m_siteSection },
            { "key_values", m_keyValues }, { "parameters", m_parameters }, { "video_asset", m_videoAsset }, { "visitor", m_visitor },
            { "extensions", m_extensions }, { "non_temporal_slots", m_nonTemporalSlots } };
    }

    std::optional<std::string> transactionId() const override { return m_transactionId; }
    std::vector<std::shared_ptr<AdSlot>> slotsByTimePositionClass(AdTimePositionClass timePositionClass) const override
    {
        std::vector<std::shared_ptr<AdSlot>> slots;
        for (const auto& slot : m_slots) {
            if (slot->timePositionClass() == timePositionClass)
                slots.push_back(slot);
        }
        return slots;
    }
    std::shared_ptr<AdSlot> slotByCustomId(std::string_view customId) const override
    {
        // Returns the first slot with the id in reply order; before a reply has been read there
        // are no slots and the answer is null.
        for (const auto& slot : m_slots) {
            if (slot->customId() == customId)
                return slot;
        }
        return nullptr;
    }
    size_t replySize() const override { return m_replySize; }

    void setVideoState(AdVideoState state) override { recordAdCall("setVideoState", { { "state", static_cast<int>(state) } }); }
    void requestTimelinePause() override
    {
        recordAdCall("requestTimelinePause");
        // Display slots never count as playing, so the pause passes over them and reaches just the
        // slots that play video.
        for (const auto& slot : m_slots) {
            if (slot->isPlaying())
                slot->pause();
        }
    }
    void requestTimelineResume() override
    {
        recordAdCall("requestTimelineResume");
        for (const auto& slot : m_slots) {
            if (slot->isPlaying())
                slot->resume();
        }
    }
    void closeInAppView() override
    {
        // The flag is cleared first, so a repeated close, by button or by the application, neither
        // dismisses nor notifies again.
        if (!std::exchange(m_inAppViewOpen, false))
            return;
        recordAdCall("closeInAppView");
        // The page may already be gone or off screen; it is dismissed only while something still
        // presents it, but the close notification is posted either way.
        if (auto page = std::exchange(m_inAppPage, {}).lock(); page && page->presentingViewController())
            page->dismissViewControllerAnimated(true);
        postAdNotificationLater(kAdInAppViewCloseNotification, this);
    }

    // The page opens over the screen the manager was given, when that screen is on screen with
    // nothing over it; otherwise no page opens and the ad plays on.
    void openInAppView(const std::string& url)
    {
        auto presenter = m_manager->presenter.lock();
        const auto presenterView = presenter ? presenter->viewIfLoaded() : nullptr;
        // viewIfLoaded() avoids loading a view just to ask, and a view without a window is not on
        // screen. m_inAppViewOpen also covers a page of this context that has not been closed
        // through closeInAppView().
        if (m_inAppViewOpen || !presenterView || !presenterView->window() || presenter->presentedViewController()) {
            recordAdCall("inAppViewUnavailable", { { "url", url } });
            return;
        }
        m_inAppViewOpen = true;
        // The page can outlive the context, so its close button must not hold the context or call
        // into one that is gone.
        std::weak_ptr<ContextImpl> weak = weak_from_this();
        auto page = std::make_shared<InAppPage>(url, [weak] {
            if (auto self = weak.lock())
                self->closeInAppView();
        });
        // Weak, because the presentation keeps the page alive; the context only needs it to
        // dismiss it.
        m_inAppPage = page;
        recordAdCall("openInAppView", { { "url", url } });
        presenter->presentViewController(page, true);
        postAdNotificationLater(kAdInAppViewOpenNotification, this, { { std::string(kAdInfoURLKey), url } });
    }
    std::shared_ptr<ui::View> displayBase() const { return m_displayBase.lock(); }
    const std::shared_ptr<ManagerState>& manager() const { return m_manager; }

private:
    void didReceive(net::HttpReply reply);
    void complete(std::optional<std::string> error);

    std::shared_ptr<ManagerState> m_manager;
    nlohmann::json m_profile = nlohmann::json::object();
    // Goes out as null until set, as do the video asset and the visitor, while the profile starts
    // as an empty object and the lists as empty arrays.
    nlohmann::json m_siteSection = nullptr;
    nlohmann::json m_keyValues = nlohmann::json::array();
    nlohmann::json m_parameters = nlohmann::json::array();
    nlohmann::json m_videoAsset = nullptr;
    nlohmann::json m_visitor = nullptr;
    nlohmann::json m_extensions = nlohmann::json::array();
    nlohmann::json m_nonTemporalSlots = nlohmann::json::array();
    std::weak_ptr<ui::View> m_displayBase;

    // Set at the first submit and never cleared, so a context serves one request; a new request
    // needs a new context.
    bool m_submitted = false;
    // Set by complete(). A reply or a timeout that comes later checks it and does nothing.
    bool m_completed = false;
    net::HttpTask m_task;
    std::shared_ptr<fnd::DelayedCall> m_timeout;
    std::optional<std::string> m_transactionId;
    std::vector<std::shared_ptr<SlotImpl>> m_slots;
    size_t m_replySize = 0;
    bool m_inAppViewOpen = false;
    std::weak_ptr<ui::ViewController> m_inAppPage;
};

void AdImpl::defaultClick()
{
    if (m_data.clickThroughURLs.empty())
        return;
    // The click is recorded even when the context is gone and no page can open. Only the first
    // click-through URL is used.
    recordAdCall("defaultClick", { { "url", m_data.clickThroughURLs.front() } });
    if (auto context = m_context.lock())
        context->openInAppView(m_data.clickThroughURLs.front());
}

// MARK: - Slot playback

void SlotImpl::rendererEvent(std::string_view event, nlohmann::json extra) const
{
    // Event name and slot id are written over the caller's extra values, so both are present and
    // correct in each event. The sender is m_owner, the context, which lets an application observe
    // all slots of a context at once.
    extra[std::string(kAdInfoEventKey)] = event;
    extra[std::string(kAdInfoCustomIdKey)] = m_customId;
    recordAdCall("rendererEvent", extra);
    postAdNotificationLater(kAdRendererEventNotification, m_owner, std::move(extra));
}

std::shared_ptr<ui::View> SlotImpl::displayBase() const
{
    auto context = m_context.lock();
    return context ? context->displayBase() : nullptr;
}

std::unique_ptr<SlotImpl::Playback> SlotImpl::load(size_t index) const
{
    // Null means there is nothing to play, either no rendition or one without a URL; startAd()
    // reports that and moves on. Loading creates the item and its player but does not start them.
    const auto& rendition = m_ads[index]->primaryCreativeRendition();
    if (!rendition || rendition->url.empty())
        return nullptr;
    auto playback = std::make_unique<Playback>();
    playback->index = index;
    playback->item = av::PlayerItem::playerItemWithAsset(av::URLAsset::assetWithURL(rendition->url));
    playback->player = av::Player::playerWithPlayerItem(playback->item);
    return playback;
}

void SlotImpl::play()
{
    recordAdCall("playSlot", { { "customId", m_customId } });
    // A slot that is already playing is left as it is; the call is still recorded.
    if (m_playing)
        return;
    if (m_class == AdTimePositionClass::Display)
        return playDisplayAd();
    m_playing = true;
    m_paused = false;
    m_buffering = false;
    // These two classes interrupt the content, so the application is asked to pause it. finish()
    // posts the matching resume request for the same classes.
    if (m_class == AdTimePositionClass::MidRoll || m_class == AdTimePositionClass::PostRoll)
        postAdNotificationLater(kAdContentPauseRequestNotification, m_owner);
    startAd(0);
}

void SlotImpl::startAd(size_t index)
{
    // Makes steps posted for an earlier ad out of date before anything else happens.
    ++m_generation;
    m_index = index;
    m_impressed = false;
    // Also the way out for a slot without ads, which finishes immediately from play().
    if (index >= m_ads.size())
        return finish();
    // Takes the ad loaded ahead when it is the one wanted: after preload() that is ad 0, and
    // during playback the following ad. Anything else in m_next is dropped by the reset below.
    std::unique_ptr<Playback> playback = m_next && m_next->index == index ? std::move(m_next) : load(index);
    m_next.reset();
    if (!playback) {
        rendererEvent(kAdEventError, { { std::string(kAdInfoErrorInfoKey), "The ad has no rendition to play" } });
        return moveOn();
    }
    m_current = std::move(playback);
    m_ads[index]->setPlayer(m_current->player);

    // The observers are stored inside this slot's own Playback, so strong references would form a
    // cycle.
    std::weak_ptr<SlotImpl> weak = weak_from_this();
    auto changed = [weak] {
        if (auto self = weak.lock())
            self->evaluate();
    };
    for (const char* keyPath : { "status", "playbackLikelyToKeepUp", "playbackBufferEmpty" })
        m_current->observations.push_back(m_current->item->observe(keyPath, av::ObservingOptionNew, changed));
    // Observing this item alone keeps the end of another player's item, such as the content's,
    // from ending the ad.
    m_current->endToken = fnd::NotificationCenter::defaultCenter().addObserverForName(av::AVPlayerItemDidPlayToEndTimeNotification,
        m_current->item.get(), [weak](const fnd::Notification&) {
            if (auto self = weak.lock())
                self->adDidEnd();
        });
    // Without a display base the ad still plays, just without a picture. The size is that of the
    // base at this moment.
    if (auto base = displayBase()) {
        m_current->view = std::make_shared<AdPictureView>(m_current->player);
        m_current->view->cover(base->bounds());
        base->addSubview(m_current->view);
    }
    if (!m_paused)
        m_current->player->play();
    // The next ad reads its start while this one plays.
    if (index + 1 < m_ads.size())
        m_next = load(index + 1);
    // A preloaded item may have become ready or failed before the observers were attached, and no
    // further change would announce it, so the present state is read once here.
    evaluate();
}

void SlotImpl::evaluate()
{
    // A change may arrive after the ad was left; with no current playback there is nothing to
    // judge.
    if (!m_current)
        return;
    const auto& item = m_current->item;
    if (item->status() == av::PlayerItemStatus::Failed) {
        const std::string reason = item->error() ? item->error()->localizedDescription() : std::string("The ad could not be played");
        rendererEvent(kAdEventError, { { std::string(kAdInfoErrorInfoKey), reason } });
        return moveOn();
    }
    // The tolerance below is a millisecond: a 15 second ad at 14.9995 is treated as ended, and
    // adDidEnd() takes over from there.
    const bool ready = item->status() == av::PlayerItemStatus::ReadyToPlay;
    // At its end the item stops keeping up; that is not a stall.
    if (ready && m_current->player->currentSeconds() >= item->duration().seconds() - 1e-3)
        return;
    if (ready && item->isPlaybackLikelyToKeepUp()) {
        // The exchange reports the buffering end only if a start was reported, and the one below
        // limits the impression to the first time the ad is ready and keeps up.
        if (std::exchange(m_buffering, false))
            rendererEvent(kAdEventBufferingEnd);
        if (!std::exchange(m_impressed, true))
            rendererEvent(kAdEventDefaultImpression);
    } else if (!m_buffering) {
        // Also reached while the item is still loading, so an ad that is not ready at its start
        // begins with a buffering start. Further changes in that state are not reported again.
        m_buffering = true;
        rendererEvent(kAdEventBufferingStart);
    }
}

void SlotImpl::adDidEnd()
{
    if (!m_current)
        return;
    // A very short ad can end before evaluate() ever sees it keep up; its impression is then
    // reported here, ahead of the end event.
    if (!m_impressed) {
        m_impressed = true;
        rendererEvent(kAdEventDefaultImpression);
    }
    // Done before moveOn() so that the ad keeps its full length in playheadTime() after its player
    // is released.
    m_ads[m_index]->markEnded();
    rendererEvent(kAdEventAdEnd);
    moveOn();
}

void SlotImpl::moveOn()
{
    // The ad's player and observers go now, outside their own callbacks' use of them.
    if (m_current) {
        // Emptying m_current makes later calls of evaluate() and adDidEnd() return early, so the
        // ad is not left twice. The shared pointer lets the posted step keep the player and view
        // until the next turn of the loop.
        auto leaving = std::shared_ptr<Playback>(std::move(m_current));
        fnd::RunLoop::main().post([leaving] {
            if (leaving->view)
                leaving->view->removeFromSuperview();
            leaving->player->pause();
        });
        leaving->observations.clear();
        leaving->endToken.reset();
    }
    // Guards against a stop followed by a new play before the posted step runs. Say ad 0 ends at
    // generation 1: stop() makes it 2 and play() makes it 3, so the step that captured 1 is
    // dropped. m_playing alone would be true again and the slot would skip to ad 1.
    const uint64_t generation = m_generation;
    std::weak_ptr<SlotImpl> weak = weak_from_this();
    fnd::RunLoop::main().post([weak, generation] {
        auto self = weak.lock();
        if (self && self->m_playing && self->m_generation == generation)
            self->startAd(self->m_index + 1);
    });
}

void SlotImpl::finish()
{
    m_playing = false;
    m_buffering = false;
    // m_index stays past the last ad, so playheadTime() reads the full duration from now on.
    release();
    if (m_class == AdTimePositionClass::MidRoll || m_class == AdTimePositionClass::PostRoll)
        postAdNotificationLater(kAdContentResumeRequestNotification, m_owner);
    recordAdCall("slotEnded", { { "customId", m_customId } });
    postAdNotificationLater(kAdSlotEndedNotification, m_owner, { { std::string(kAdInfoCustomIdKey), m_customId } });
}

void SlotImpl::release()
{
    // Handles the running and the preloaded ad alike; only the running one can have a view.
    // Resetting a Playback also drops its observers, and empty ones are skipped, so repeated calls
    // do no harm.
    for (auto* playback : { &m_current, &m_next }) {
        if (*playback) {
            if ((*playback)->view)
                (*playback)->view->removeFromSuperview();
            (*playback)->player->pause();
            playback->reset();
        }
    }
}

void SlotImpl::stop()
{
    recordAdCall("stopSlot", { { "customId", m_customId } });
    // Invalidates a start that moveOn() may already have posted. Unlike finish(), stopping posts
    // neither the slot-ended nor the content-resume notification.
    ++m_generation;
    m_playing = false;
    m_buffering = false;
    // The same position a slot has after its last ad, so playheadTime() reads the total duration
    // after a stop too.
    m_index = m_ads.size();
    release();
}

void SlotImpl::preload()
{
    recordAdCall("preloadSlot", { { "customId", m_customId } });
    // Does nothing while playing, since startAd() then loads ahead itself, or when an ad is
    // already waiting. Display slots have no player to prepare, and without ads load(0) would have
    // no element to read.
    if (m_playing || m_next || m_class == AdTimePositionClass::Display || m_ads.empty())
        return;
    m_next = load(0);
}

void SlotImpl::pause()
{
    if (!m_playing || m_paused)
        return;
    // Kept even when there is no current ad, so a pause between two ads holds back the next one.
    m_paused = true;
    if (m_current)
        m_current->player->pause();
    rendererEvent(kAdEventPause);
}

void SlotImpl::resume()
{
    if (!m_playing || !m_paused)
        return;
    // Resuming between two ads only clears the flag; startAd() then starts the next player itself.
    // No renderer event is sent for it.
    m_paused = false;
    if (m_current)
        m_current->player->play();
}

void SlotImpl::playDisplayAd()
{
    auto context = m_context.lock();
    // Only the first ad is shown. The pointer leads to an optional inside the ad, hence the double
    // dereference in the test below.
    const auto* rendition = m_ads.empty() ? nullptr : &m_ads.front()->primaryCreativeRendition();
    if (!context || !rendition || !*rendition) {
        rendererEvent(kAdEventError, { { std::string(kAdInfoErrorInfoKey), "The display slot has no ad to show" } });
        return;
    }
    net::HttpRequest request;
    request.url = (*rendition)->url;
    // The slot may go away while the picture loads; the reply is then dropped without an event.
    std::weak_ptr<SlotImpl> weak = weak_from_this();
    context->manager()->session->send(std::move(request), [weak](net::HttpReply reply) {
        auto self = weak.lock();
        if (!self)
            return;
        auto image = reply.ok() && reply.response ? gfx::Image::imageWithData(reply.response->body) : fnd::Result<std::shared_ptr<gfx::Image>>(*reply.error);
        if (!image.ok()) {
            self->rendererEvent(kAdEventError, { { std::string(kAdInfoErrorInfoKey), image.error().localizedDescription() } });
            return;
        }
        auto picture = std::make_shared<ui::ImageView>(image.value());
        // The picture fills the base view, whose size was taken from the request's slot of the
        // same id. The impression is reported only after the picture is in place.
        picture->setFrame(self->m_base->bounds());
        self->m_base->addSubview(picture);
        self->rendererEvent(kAdEventDefaultImpression);
    });
}

// MARK: - Request

void ContextImpl::submitRequest(double timeoutSeconds)
{
    // Only the first call sends anything, and later ones return without being recorded.
    if (std::exchange(m_submitted, true))
        return;
    const std::string url = requestURLForServer(m_manager->serverURL);
    recordAdCall("submitRequest", { { "timeout", timeoutSeconds }, { "url", url } });
    // Reported through the same completion path as a server failure, so the application waits for
    // one notification in either case.
    if (url.empty()) {
        complete("No ad server is set");
        return;
    }
    net::HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers.set("Content-Type", "application/json");
    request.body = requestDescription().dump();
    std::weak_ptr<ContextImpl> weak = weak_from_this();
    m_task = m_manager->session->send(std::move(request), [weak](net::HttpReply reply) {
        if (auto self = weak.lock())
            self->didReceive(std::move(reply));
    });
    // NaN, infinity, zero and negative values become 0, which means a timeout with no delay and
    // not an unlimited wait.
    const double limit = std::isfinite(timeoutSeconds) && timeoutSeconds > 0 ? timeoutSeconds : 0;
    m_timeout = fnd::RunLoop::main().postAfter(fnd::fromSeconds(limit), [weak, limit] {
        // The timer does not keep the context alive, and if the reply came first m_completed makes
        // it do nothing.
        auto self = weak.lock();
        if (!self || self->m_completed)
            return;
        self->m_task.cancel();
        self->complete("The ad server did not answer within " + secondsText(limit));
    });
}

void ContextImpl::didReceive(net::HttpReply reply)
{
    // The timeout has already been reported, so a late reply must not add slots or report a second
    // outcome.
    if (m_completed)
        return;
    if (!reply.ok()) {
        complete(reply.error->localizedDescription());
        return;
    }
    // A reply without a response counts as an empty body and is left to parseAdReply() to judge.
    const std::string& body = reply.response ? reply.response->body : std::string();
    auto parsed = parseAdReply(body);
    if (!parsed.ok()) {
        complete(parsed.error().localizedDescription());
        return;
    }
    // Size, transaction id and slots are stored only once the body has parsed, so a failed request
    // leaves them at their initial values.
    m_replySize = body.size();
    m_transactionId = parsed.value().transactionId;
    std::weak_ptr<ContextImpl> weak = weak_from_this();
    for (const auto& slot : parsed.value().slots) {
        gfx::Size baseSize;
        // The reply names slots by id and the size comes from what was asked for. If an id was
        // added twice, the later size wins, and a slot that was not asked for keeps the default
        // size. The size matters only to display slots.
        for (const auto& asked : m_nonTemporalSlots) {
            if (asked["custom_id"] == slot.customId)
                baseSize = gfx::Size { asked["width"].get<double>(), asked["height"].get<double>() };
        }
        m_slots.push_back(std::make_shared<SlotImpl>(slot, weak, this, baseSize));
    }
    complete(std::nullopt);
}

void ContextImpl::complete(std::optional<std::string> error)
{
    // Set before anything is reported, so both the timeout and a late reply find the request
    // closed.
    m_completed = true;
    if (m_timeout)
        m_timeout->cancel();
    // The success flag is present in either outcome, while the error text is added only on
    // failure.
    nlohmann::json info = { { std::string(kAdInfoSuccessKey), !error } };
    if (error)
        info[std::string(kAdInfoErrorKey)] = *error;
    recordAdCall("requestComplete", { { "success", !error }, { "slots", m_slots.size() }, { "error", optionalAdText(error) } });
    postAdNotificationLater(kAdRequestCompleteNotification, this, std::move(info));
}

// MARK: - Manager

class ManagerImpl final : public AdManager {
public:
    ManagerImpl() : m_state(std::make_shared<ManagerState>())
    {
        m_state->session = std::make_shared<net::HttpSession>();
        // One session serves both the ad request and the pictures of display slots, so bodies are
        // taken raw and read by parseAdReply() or the image decoder.
        m_state->session->setResponseDecoder(std::make_shared<net::RawResponseDecoder>(net::kMaximumDocumentBodySize)); // a JSON document
    }

    uint64_t networkId() const override { return m_state->networkId; }
    void setNetworkId(uint64_t networkId) override
    {
        m_state->networkId = networkId;
        recordAdCall("setNetworkId", { { "networkId", networkId } });
    }
    const std::string& serverURL() const override { return m_state->serverURL; }
    void setServerURL(std::string url) override
    {
        // Recorded before the move, which leaves url without its text.
        recordAdCall("setServerURL", { { "url", url } });
        m_state->serverURL = std::move(url);
    }
    void setCurrentViewController(std::weak_ptr<ui::ViewController> controller) override
    {
        m_state->presenter = std::move(controller);
        recordAdCall("setCurrentViewController", { { "set", !m_state->presenter.expired() } });
    }
    std::shared_ptr<ui::ViewController> currentViewController() const override { return m_state->presenter.lock(); }
    std::shared_ptr<AdContext> newContext() override
    {
        recordAdCall("newContext");
        // The context shares the manager's state, not a copy of it, so it may outlive the manager.
        return std::make_shared<ContextImpl>(m_state);
    }

private:
    std::shared_ptr<ManagerState> m_state;
};

} // namespace

std::shared_ptr<AdManager> AdManager::create()
{
    recordAdCall("createManager");
    return std::make_shared<ManagerImpl>();
}

// Process-wide, not per manager. The level is stored and handed back by logLevel().
void AdManager::setLogLevel(int level)
{
    g_adLogLevel = level;
    recordAdCall("setLogLevel", { { "level", level } });
}

int AdManager::logLevel()
{
    return g_adLogLevel;
}

// Process-wide too. Names are kept in order of registration, and one registered twice is listed
// twice.
void AdManager::registerRenderer(std::string_view name)
{
    g_adRenderers.emplace_back(name);
    recordAdCall("registerRenderer", { { "name", name } });
}

std::vector<std::string> AdManager::registeredRenderers()
{
    // Returns a copy, so later registrations do not change a list already handed out.
    return g_adRenderers;
}

} // namespace sdk
