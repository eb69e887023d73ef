// The ad request of an on-demand playback: the wait for the show value, the request's context, the
// reply (cue points, pre-roll queue) and the reports of ad failures.
#include "playback/CRVNVideoPlayerController.h"

#include "config/CRVNConfiguration.h"
#include "content/CRVNWatchService.h"
#include "content/QMDataMediator.h"
#include "content/QMVideo.h"
#include "platform/av/Player.h"
#include "platform/av/PlayerItem.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UncaughtFailure.h"
#include "platform/sdk/AdDecisioning.h"
#include "platform/ui/Screen.h"
#include "playback/CRVNFreeWheelAdManager.h"
#include "playback/CRVNVideoPlayerView.h"
#include "playback/Watchwith.h"
#include "tracking/CRVNAmplitudeTracker.h"
#include "tracking/CRVNGeoTrackData.h"
#include "tracking/CRVNNewRelicTracker.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/QMAnalyticsTracker.h"
#include "tracking/QMOmnitureTracker.h"
#include "tracking/QMTelemetryTracker.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kAdParameterLevel = 5;
constexpr int64_t kAdErrorEventCode = 1;

double secondsSinceReferenceDate()
{
    return fnd::Date::now().timeIntervalSinceReferenceDate();
}

// The notification's object is the context itself, compared by address.
bool isFromContext(const fnd::Notification& notification, const std::shared_ptr<sdk::AdContext>& context)
{
    // Without a context nothing matches, not even a notification whose object is null.
    return context && notification.object == context.get();
}

} // namespace

CRVNFreeWheelAdManager& CRVNVideoPlayerController::freeWheelAdManager() const
{
    return CRVNFreeWheelAdManager::sharedManager();
}

// Expresses a height of 40 as a whole percentage of the screen height, rounded to the nearest: 800
// gives 40 / 800 * 100 = 5, so "5%", and 667 gives about 5.997, so "6%". The height is a divisor
// and must be above zero.
std::string CRVNVideoPlayerController::navigationBarHeightForScreenHeight(double screenHeight)
{
    const float percent = 40.0F / static_cast<float>(screenHeight) * 100.0F;
    return fnd::format("%ld%%", static_cast<long>(std::lround(percent)));
}

// Starts the ad request for a new asset, at once if the show value is settled either way,
// otherwise when the wrapper announces it. The last two arguments are ignored: the request reads
// m_videoDuration and m_accessLevel, which must be set by the time it is sent.
void CRVNVideoPlayerController::submitAdRequestWithVideoAssetId(const std::string& assetId, int /*duration*/, const std::string& /*accessLevel*/)
{
    // onAdRequestCompleted appends to this queue, so pre-rolls left from an earlier asset would
    // otherwise come before the new ones.
    m_temporalSlots.clear();
    m_videoAssetId = assetId;
    // Reset here and not in onCShowAvailable, because a repeat also goes through that method; a
    // reset there would let empty replies repeat without end.
    m_adRequestRepeats = 0;
    m_showValueObservations.clear();
    auto& wrapper = freeWheelAdManager();
    if (wrapper.freeWheelCShowUnavailable()) {
        onCShowUnavailable();
        return;
    }
    if (wrapper.freeWheelCShow()) {
        onCShowAvailable();
        return;
    }
    // Either announcement starts the request once: the observers go when it is sent.
    auto& center = fnd::NotificationCenter::defaultCenter();
    std::weak_ptr<CRVNVideoPlayerController> weak = weak_from_this();
    m_showValueObservations.push_back(center.addObserverForName(kFreeWheelCShowAvailable, &wrapper, [weak](const fnd::Notification&) {
        if (auto self = weak.lock())
            self->onCShowAvailable();
    }));
    m_showValueObservations.push_back(center.addObserverForName(kFreeWheelCShowUnavailable, &wrapper, [weak](const fnd::Notification&) {
        if (auto self = weak.lock())
            self->onCShowUnavailable();
    }));
}

// A missing show value does not cancel the ads: the given-up constant takes its place and the
// request goes out as usual.
void CRVNVideoPlayerController::onCShowUnavailable()
{
    // Setting the value announces it; the request below is the only one it makes.
    m_showValueObservations.clear();
    freeWheelAdManager().setFreeWheelCShow(std::string(kFreeWheelCShowGivenUp));
    onCShowAvailable();
}

// Builds a fresh context and submits it, for the first request and again for each repeat from
// onAdRequestCompleted. The context has to be filled completely before submitRequest at the end.
void CRVNVideoPlayerController::onCShowAvailable()
{
    m_showValueObservations.clear();
    auto& wrapper = freeWheelAdManager();
    m_adObservations.clear();
    m_adClickThroughObservations.clear();
    m_adContext = wrapper.generateVideoAdContextWithSectionId(std::nullopt, m_accessLevel);
    if (!m_adContext)
        return;
    auto& context = *m_adContext;

    const auto& configuration = CRVNConfiguration::sharedConfiguration();
    context.setParameter("desiredBitrate", QMDataMediator::sharedMediator().bandwithAverage(), kAdParameterLevel);
    context.setParameter("extension.inAppView.navigationBarBackgroundColor", "0xF8F8F8", kAdParameterLevel);
    context.setParameter("extension.inAppView.toolbarSurfaceRender", configuration.htmlWebViewBarString(), kAdParameterLevel);
    context.setParameter("extension.inAppView.navigationBarHeight",
        navigationBarHeightForScreenHeight(ui::Screen::mainScreen().bounds().size.height), kAdParameterLevel);
    context.setParameter("renderer.video.clickDetection", "NO", kAdParameterLevel);

    context.setVideoAsset(m_videoAssetId, 0, m_videoDuration, 0, std::nullopt, true, 0, 0, "0");
    if (m_videoView)
        context.setVideoDisplayBase(m_videoView->videoPlayer());
    // Has to follow the assignment of m_adContext, since the observers filter on its address, and
    // precede submitRequest, so that the completion finds its observer.
    addAdNotifications();
    context.loadExtension(sdk::kInteractiveAdRendererName);

    auto& overlay = Watchwith::sharedInstance();
    const std::optional<std::string> pattern = m_video ? std::optional<std::string>(m_video->cbp()) : std::optional<std::string>("1");
    const bool exclusion = m_video ? m_video->fullAdLoad() : false;
    // The targeting keys in their documented order, then anything else the overlay adds.
    auto targeting = overlay.getFreewheelContext(pattern, exclusion);
    // Each key found is erased after it is added, so the loop below does not add it twice. With
    // "cbp", "t_grp" and "x" in the map the context receives t_grp, cbp, then x; the absent
    // "reduced" is passed over.
    for (const char* key : { "t_grp", "reduced", "cbp" }) {
        if (auto found = targeting.find(key); found != targeting.end()) {
            context.addKeyValue(found->first, found->second);
            targeting.erase(found);
        }
    }
    for (const auto& [key, value] : targeting)
        context.addKeyValue(key, value);

    if (auto cookie = CRVNWatchService::sharedService().ZOLTForGeoLocationCookie()) {
        const std::string ip = m_geoTrackData ? m_geoTrackData->ipAddress().value_or("") : std::string();
        fnd::logMessage(fnd::format(kAdsIPAddressLogFormat, ip));
        context.setVisitor(*cookie, ip, 0, "");
    }

    if (auto state = overlay.getReducedAdsState(); state && state->group()) {
        QMAnalyticsTracker::setUserWatchWithTestGroup(*state->group());
        CRVNNewRelicTracker::setWatchWithTestGroup(state->group(), state->adState().value_or(nlohmann::json()));
    }

    // Taken last, so the reported duration leaves out the setup above. A repeat overwrites it, and
    // the telemetry then covers the last exchange alone.
    m_adRequestStartTime = secondsSinceReferenceDate();
    context.submitRequest(kAdRequestTimeout);
}

// Wraps a member function as a handler that holds the controller weakly. The registration lasts as
// long as the returned token, so the caller has to store it.
fnd::NotificationToken CRVNVideoPlayerController::observe(std::string_view name, const void* object, NotificationHandler handler)
{
    std::weak_ptr<CRVNVideoPlayerController> weak = weak_from_this();
    return fnd::NotificationCenter::defaultCenter().addObserverForName(name, object, [weak, handler](const fnd::Notification& notification) {
        if (auto self = weak.lock())
            ((*self).*handler)(notification);
    });
}

void CRVNVideoPlayerController::addAdNotifications()
{
    const void* context = m_adContext.get();
    // The completion must stay first: onAdRequestCompleted removes its observer by erasing the
    // first element. That also relies on onCShowAvailable having emptied m_adObservations before
    // this runs.
    const std::pair<std::string_view, NotificationHandler> handlers[] = {
        { sdk::kAdRequestCompleteNotification, &CRVNVideoPlayerController::onAdRequestCompleted },
        { sdk::kAdContentPauseRequestNotification, &CRVNVideoPlayerController::onContentPauseRequest },
        { sdk::kAdContentResumeRequestNotification, &CRVNVideoPlayerController::onContentResumeRequest },
        { sdk::kAdRendererEventNotification, &CRVNVideoPlayerController::onAdEvent },
    };
    for (const auto& [name, handler] : handlers)
        m_adObservations.push_back(observe(name, context, handler));
    // Kept in a list of their own, so clearing m_adObservations after an unusable reply leaves the
    // click-through observers in place.
    m_adClickThroughObservations.push_back(observe(sdk::kAdInAppViewOpenNotification, context, &CRVNVideoPlayerController::onAdOpenView));
    m_adClickThroughObservations.push_back(observe(sdk::kAdInAppViewCloseNotification, context, &CRVNVideoPlayerController::onAdCloseView));
    // One cue-point observer per controller, whatever the number of requests.
    if (!m_observesCuePoints && m_videoView) {
        m_observesCuePoints = true;
        m_cuePointObservation = observe(CRVNVideoPlayer::kCuePointReachedNotification, m_videoView.get(), &CRVNVideoPlayerController::onCuePoint);
    }
}

// A reply has three outcomes. One that is not from the current context, or that comes after the
// back button, is reported and starts no playback. One without pre-rolls is asked for again while
// repeats remain. Any other is accepted and the movie starts, even with no pre-roll once the
// repeats are used up.
void CRVNVideoPlayerController::onAdRequestCompleted(const fnd::Notification& notification)
{
    if (!isFromContext(notification, m_adContext) || m_backButtonClicked) {
        reportUnusableAdReply();
        // Reported once: the context's observers go with it.
        if (isFromContext(notification, m_adContext))
            m_adObservations.clear();
        return;
    }
    auto& context = *m_adContext;
    auto preRolls = context.slotsByTimePositionClass(sdk::AdTimePositionClass::PreRoll);
    if (preRolls.empty() && m_adRequestRepeats < kMaxAdRequestRepeats) {
        // Counted before the new request. The method ends after it, because onCShowAvailable
        // replaces m_adContext and the reference taken above no longer stands for the current one.
        ++m_adRequestRepeats;
        onCShowAvailable();
        return;
    }

    context.setParameter("renderer.video.timeout", "5", kAdParameterLevel);
    const auto& info = notification.userInfo;
    const auto success = info.is_object() ? info.find(std::string(sdk::kAdInfoSuccessKey)) : info.end();
    // A failed exchange has no status or size to report.
    if (success != info.end() && success->is_boolean() && success->get<bool>()) {
        const auto milliseconds = static_cast<int64_t>((secondsSinceReferenceDate() - m_adRequestStartTime) * 1000.0);
        QMTelemetryTracker::sharedManager().trackApiEventWithDictionary({
            { "service_type", "ads" },
            { "request_url", CRVNConfiguration::sharedConfiguration().freeWheelServerURL() },
            { "response_status", "200" },
            { "response_duration", milliseconds },
            { "response_size", static_cast<int64_t>(context.replySize()) },
        });
    }
    // Only the completion goes: the slots' playback notifications still come from this context.
    m_adObservations.erase(m_adObservations.begin());

    for (const auto& slot : context.slotsByTimePositionClass(sdk::AdTimePositionClass::MidRoll))
        addCuePointForSlot(*slot);
    m_temporalSlots.insert(m_temporalSlots.end(), preRolls.begin(), preRolls.end());
    if (!m_temporalSlots.empty())
        m_temporalSlots.front()->preload();
    playMovie();
}

// Keeps m_middleSlots and m_names as parallel lists, latest position first, where an index means
// the same slot in both. With positions 900 and 300, a slot at 600 is pushed to the end, sorted to
// index 1, and its name inserted at index 1 too.
void CRVNVideoPlayerController::addCuePointForSlot(const sdk::AdSlot& slot)
{
    const double position = slot.timePosition();
    auto& slots = *m_middleSlots;
    slots.push_back(position);
    std::stable_sort(slots.begin(), slots.end(), std::greater<>());
    // The new position sorts after the equal ones already there: its name goes to the same place,
    // so slots at one position keep the reply's order in both lists.
    const auto index = std::find(slots.rbegin(), slots.rend(), position).base() - 1 - slots.begin();
    // The search above runs from the back to hit the last equal entry: adding 600 to 900, 600, 300
    // gives index 2. The bound keeps the insertion inside m_names should it be the shorter list.
    m_names.insert(m_names.begin() + std::min<std::ptrdiff_t>(index, static_cast<std::ptrdiff_t>(m_names.size())), slot.customId());
}

// Looks the slot up by name and drops the same index from both lists, so the remaining pairs still
// match. An unknown name changes nothing, and of several equal names the first in the list goes.
void CRVNVideoPlayerController::removeCuePointForSlot(const sdk::AdSlot& slot)
{
    const auto found = std::find(m_names.begin(), m_names.end(), slot.customId());
    if (found == m_names.end())
        return;
    const auto index = found - m_names.begin();
    m_names.erase(found);
    if (index < static_cast<std::ptrdiff_t>(m_middleSlots->size()))
        m_middleSlots->erase(m_middleSlots->begin() + index);
}

// Serves replies that cannot be used as well as errors of a single ad. The call stack is joined
// into one line, its frames parted by single spaces.
void CRVNVideoPlayerController::reportUnusableAdReply()
{
    CRVNAmplitudeTracker::sharedManager().trackBugOrErrorWithInfo({ { "Bug Type", "ads" }, { "Bug Detail", kAdErrorMessage } });
    std::string stack;
    for (const auto& line : fnd::callStackSymbols()) {
        if (!stack.empty())
            stack += ' ';
        stack += line;
    }
    QMTelemetryTracker::sharedManager().trackErrorEventWithCode(kAdErrorEventCode,
        { { "message", kAdErrorMessage }, { "error_code", kAdErrorCode }, { "stacktrace", stack } });
}

// One record is filled first and then shared by the dispatcher and New Relic, so its description
// and message must be complete before the first dispatch.
void CRVNVideoPlayerController::onAdError(const fnd::Notification& notification)
{
    const auto slot = currentSlot();
    auto record = adTrackRecord(m_currentAdInstanceIndex);
    const auto instance = slot ? slot->currentAdInstance() : nullptr;
    describeCurrentAd(*record);
    const auto& info = notification.userInfo;
    const auto errorInfo = info.is_object() ? info.find(std::string(sdk::kAdInfoErrorInfoKey)) : info.end();
    if (errorInfo != info.end() && errorInfo->is_string())
        record->setErrorMessage(errorInfo->get<std::string>());

    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchAdErrorEventWithTrackData(record);

    float duration = 0;
    float position = 0;
    if (m_videoView && m_videoView->videoPlayer()) {
        if (const auto& player = m_videoView->videoPlayer()->player(); player && player->currentItem()) {
            // A duration that is not finite, as for an item of unknown length, is reported as 0.
            const double itemDuration = player->currentItem()->duration().seconds();
            duration = std::isfinite(itemDuration) ? static_cast<float>(itemDuration) : 0.0F;
            // The view's time, not the player's: a stop leaves the player's playhead where the last
            // video stood until the next play goes back to the start.
            position = static_cast<float>(contentPosition());
        }
    }
    QMOmnitureTracker::trackAdErrorForContent(m_video, m_currentAdBreakIndex, m_currentAdInstanceIndex,
        instance ? static_cast<int64_t>(instance->uniqueId()) : 0, m_startType, duration, position, m_videoBingeCount);
    CRVNNewRelicTracker::reportAdErroWithTrackData(record);
    reportUnusableAdReply();
    m_addErrorFired = true;
}
