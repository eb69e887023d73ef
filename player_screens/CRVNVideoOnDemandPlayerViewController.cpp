#include "player_screens/CRVNVideoOnDemandPlayerViewController.h"

#include "content/CRVNWatchService.h"
#include "playback/CRVNFreeWheelAdManager.h"
#include "playback/CRVNVideoPlayerAssetItem.h"
#include "util/CRVNErrorHandling.h"

CRVNVideoOnDemandPlayerViewController::CRVNVideoOnDemandPlayerViewController(std::string videoId, int64_t resumeTime)
    : m_videoId(std::move(videoId))
    , m_resumeTime(resumeTime)
{
}

std::shared_ptr<CRVNVideoPlayerController> CRVNVideoOnDemandPlayerViewController::makeVideoController()
{
    return CRVNVideoPlayerController::initWithTypeResumeTime(CRVNVideoPlayerTypeVideoOnDemand, static_cast<long>(m_resumeTime));
}

void CRVNVideoOnDemandPlayerViewController::configureVideoController(CRVNVideoPlayerController& controller)
{
    CRVNPlayerViewController::configureVideoController(controller);
    controller.setSource(m_source);
    controller.setStartType(m_startType);
    if (!m_amplitudeStartType.empty())
        controller.setAmplitudeStartType(m_amplitudeStartType);
    if (!m_telemetryStartType.empty())
        controller.setTelemetryStartType(m_telemetryStartType);
}

namespace {

constexpr std::string_view kMoviesTrackGenre = "movies";

std::string videoInfoText(const nlohmann::json& info, std::string_view key)
{
    const auto it = info.find(std::string(key));
    if (it == info.end())
        return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

int videoInfoInteger(const nlohmann::json& info, std::string_view key)
{
    const auto it = info.find(std::string(key));
    if (it == info.end())
        return 0;
    if (it->is_number())
        return static_cast<int>(it->get<double>());
    if (it->is_string()) {
        try {
            return static_cast<int>(std::stod(it->get<std::string>()));
        } catch (const std::exception&) {
            return 0;
        }
    }
    return 0;
}

} // namespace

void CRVNVideoOnDemandPlayerViewController::changeFreeWheelCShowIfNeeded()
{
    auto& ads = CRVNFreeWheelAdManager::sharedManager();
    if (m_shouldChangeFreeWheelCShow || ads.freeWheelCShowUnavailable())
        ads.resetFreeWheelSection();
}

void CRVNVideoOnDemandPlayerViewController::startPlayback()
{
    changeFreeWheelCShowIfNeeded();
    if (m_videoId.empty())
        return;
    std::weak_ptr<CRVNVideoOnDemandPlayerViewController> weak
        = std::static_pointer_cast<CRVNVideoOnDemandPlayerViewController>(shared_from_this());
    CRVNWatchService::sharedService().requestVideoInfoForVideoId(
        m_videoId,
        [weak](const nlohmann::json& info) {
            auto self = weak.lock();
            if (!self || !info.is_object())
                return;
            auto controller = self->videoController();
            if (controller->isStopped())
                return;
            using Service = CRVNWatchService;
            CRVNFreeWheelAdManager::sharedManager().setFreeWheelCShowFromVideoInfo(info);
            const auto series = videoInfoText(info, Service::kVideoShowTitleKey);
            const auto episodeName = videoInfoText(info, Service::kVideoShowEpisodeNameKey);
            const auto has = [&info](std::string_view key) { return info.contains(std::string(key)) && !info[std::string(key)].is_null(); };
            if (videoInfoText(info, Service::kShowTrackCodeGenreKey) == kMoviesTrackGenre)
                controller->updateContentWithTitle(episodeName);
            else if (has(Service::kVideoShowEpisodeNameKey) && has(Service::kVideoShowEpisodeKey) && has(Service::kVideoShowSeasonKey))
                controller->updateContentWithSeries(series, episodeName, videoInfoInteger(info, Service::kVideoShowEpisodeKey),
                    videoInfoInteger(info, Service::kVideoShowSeasonKey));
            else
                controller->updateContentWithTitle(series);
            controller->authenticateAndPlayVideoAsset(CRVNVideoPlayerAssetItem::itemWithVideoInfo(info),
                videoInfoText(info, Service::kFreewheelIdKey), videoInfoInteger(info, Service::kVideoDurationKey));
        },
        [weak](const fnd::Error&) {
            auto self = weak.lock();
            if (!self)
                return;
            const auto message = CRVNErrorHandling::shared().getErrorMessageForError(CRVNErrorMessageTypeCannotGet);
            self->videoController()->videoView()->showErrorWithDescription(message.value_or(""));
        });
}
