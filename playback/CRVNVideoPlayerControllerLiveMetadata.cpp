// The live stream's timed metadata: the measurement service's own ID3 frames go to its tracker,
// and the asset id the stream delivery service writes into the stream tells what is on air. Each
// new asset is looked up at the video platform and becomes live ad and show events on the tracking
// bus (always without a record) and, for a new programme, newShowDidStart to the live screen.
#include "playback/CRVNVideoPlayerController.h"

#include "config/CRVNConfiguration.h"
#include "content/CRVNWatchService.h"
#include "content/QMParser.h"
#include "platform/sdk/VideoMeasurementClient.h"
#include "tracking/CRVNNielsenTracker.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "util/CRVNErrorHandling.h"


using DelegateOperation = CRVNVideoPlayerControllerDelegate::Operation;

namespace {

// The frame that carries the measurement service's data.
constexpr std::string_view kPrivateFrameKey = "PRIV";
// What names the failed look-up in the error catalogue's records.
constexpr std::string_view kAssetInfoErrorParam = "request-assetinfo-for-assetid";

// The info text of an item: its extra attributes' "info", or the attributes themselves when they
// are a text.
std::optional<std::string> infoText(const av::MetadataItem& item)
{
    const auto& attributes = item.extraAttributes;
    if (attributes.is_string())
        return attributes.get<std::string>();
    if (attributes.is_object()) {
        const auto info = attributes.find("info");
        if (info != attributes.end() && info->is_string())
            return info->get<std::string>();
    }
    return std::nullopt;
}

// The asset-information reply's "isAd", read as a boolean.
bool isAdAsset(const nlohmann::json& info)
{
    const auto value = info.is_object() ? info.find(std::string(CRVNWatchService::kAssetIsAdKey)) : info.end();
    return value != info.end() && QMParser::booleanConsistencyCheck(*value);
}

} // namespace

void CRVNVideoPlayerController::hlsStreamMetadataItem(const av::MetadataItem& item)
{
    if (m_playerType != CRVNVideoPlayerTypeLive)
        return;
    const auto info = infoText(item);
    if (item.key == kPrivateFrameKey && info && info->find(sdk::VideoMeasurementClient::kID3Owner) != std::string::npos && !item.valueIsText)
        CRVNNielsenTracker::sharedDispatcher().sendID3(*info);

    if (item.key != CRVNConfiguration::sharedConfiguration().assetUplynkIdHLSKey())
        return;
    const std::string assetId = extractAssetIdFromString(item.value);
    // A frame without an id names no asset to ask about.
    if (assetId.empty() || assetId == m_currentUplynkAssetId)
        return;
    if (!m_currentUplynkAssetId.empty()) {
        const std::string previous = std::exchange(m_currentUplynkAssetId, assetId);
        uplynkAssetDidChangeFrom(previous, assetId);
        return;
    }
    m_currentUplynkAssetId = assetId;
    lookUpLiveAsset(assetId, /*firstAsset=*/true);
}

void CRVNVideoPlayerController::uplynkAssetDidChangeFrom(const std::string&, const std::string& assetId)
{
    lookUpLiveAsset(assetId, /*firstAsset=*/false);
}

void CRVNVideoPlayerController::lookUpLiveAsset(const std::string& assetId, bool firstAsset)
{
    std::weak_ptr<CRVNVideoPlayerController> weak = weak_from_this();
    requestAssetInfo(
        assetId, m_uplynkSessionId,
        [weak, assetId, firstAsset](const nlohmann::json& reply) {
            if (auto self = weak.lock())
                self->liveAssetDidStart(assetId, reply, firstAsset);
        },
        [weak](const std::optional<fnd::Error>& error) {
            if (auto self = weak.lock())
                self->liveAssetInfoDidFail(error);
        });
}

void CRVNVideoPlayerController::liveAssetDidStart(const std::string& assetId, const nlohmann::json& info, bool firstAsset)
{
    auto& bus = CRVNTrackableEventDispatcher::sharedDispatcher();
    auto newShowDidStart = [this] { tellDelegate(DelegateOperation::newShowDidStart, [](auto& delegate) { delegate.newShowDidStart(); }); };
    if (isAdAsset(info)) {
        if (!firstAsset && m_lastUplynkAssetIdIsAd)
            bus.dispatchLiveAdEndEventWithTrackData(nullptr);
        bus.dispatchLiveAdStartEventWithTrackData(nullptr);
        m_lastUplynkAssetIdIsAd = true;
        return;
    }
    if (firstAsset) {
        m_lastNonAdUplynkAssetId = assetId;
        newShowDidStart();
        bus.dispatchLiveShowStartEventWithTrackData(nullptr);
        return;
    }
    // A programme after an ad: the programme's own event (start or resume) closes the ad.
    m_lastUplynkAssetIdIsAd = false;
    const auto replied = info.is_object() ? info.find(std::string(CRVNWatchService::kAssetIdKey)) : info.end();
    const std::string programme = replied != info.end() && replied->is_string() ? replied->get<std::string>() : assetId;
    if (m_lastNonAdUplynkAssetId.empty()) {
        bus.dispatchLiveShowStartEventWithTrackData(nullptr);
        newShowDidStart();
        m_lastNonAdUplynkAssetId = programme;
    } else if (assetId == m_lastNonAdUplynkAssetId) {
        bus.dispatchLiveShowResumeEventWithTrackData(nullptr);
    } else {
        newShowDidStart();
        bus.dispatchLiveShowEndEventWithTrackData(nullptr);
        bus.dispatchLiveShowStartEventWithTrackData(nullptr);
        m_lastNonAdUplynkAssetId = programme;
    }
}

// The look-up only names what is on air: the stream plays on without it. The failure is reported,
// but the error overlay stays away, since nothing would take it off the playing stream again (and a
// shown error would also keep a return from the background from restarting the stream).
void CRVNVideoPlayerController::liveAssetInfoDidFail(const std::optional<fnd::Error>& error)
{
    reportErrorMessage(
        CRVNErrorHandling::shared().getErrorMessageForError(CRVNErrorMessageTypeCannotGet, kAssetInfoErrorParam).value_or(""),
        error.value_or(fnd::Error()));
}

void CRVNVideoPlayerController::requestAssetInfo(const std::string& assetId, const std::string& sessionId, JsonReply onSuccess,
    OptionalErrorReply onFailure)
{
    CRVNWatchService::sharedService().requestAssetInfoForAssetId(assetId, sessionId, std::move(onSuccess), std::move(onFailure));
}

std::string CRVNVideoPlayerController::extractAssetIdFromString(const std::string& text)
{
    // The first underscore and everything after it on its line go (a line ends at "\n" or "\r").
    std::string id;
    id.reserve(text.size());
    bool inSuffix = false;
    for (char c : text) {
        if (c == '\n' || c == '\r')
            inSuffix = false;
        else if (c == '_')
            inSuffix = true;
        if (!inSuffix)
            id += c;
    }
    return id;
}
