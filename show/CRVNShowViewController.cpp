#include "show/CRVNShowViewController.h"

#include "content/CRVNWatchService.h"
#include "content/QMDataMediator.h"
#include "content/QMEpisode.h"
#include "content/QMShow.h"
#include "content/QMVideo.h"
#include "platform/foundation/Device.h"
#include "platform/ui/LayoutConstraint.h"
#include "playback/CRVNFreeWheelAdManager.h"

CRVNShowViewController::CRVNShowViewController()
    : CRVNShowViewController(QMDataMediator::sharedMediator().currentSelectedContent())
{
}

CRVNShowViewController::CRVNShowViewController(std::shared_ptr<QMContent> content)
    : m_content(std::move(content))
{
}

void CRVNShowViewController::viewDidLoad()
{
    CRVNAnimatableViewController::viewDidLoad();
    CRVNFreeWheelAdManager::sharedManager().resetFreeWheelSection();
    // Made after the reset, so that its ad waits for this page's show value.
    if (!fnd::Device::currentDevice().isPad()) {
        m_showSponsorView = CRVNShowSponsorView::create();
        m_showSponsorView->setTranslatesAutoresizingMaskIntoConstraints(false);
        view()->addSubview(m_showSponsorView);
        const ui::LayoutConstraint::ViewMap views { { "strip", m_showSponsorView } };
        for (const char* format : { "H:|[strip]|", "V:|[strip]" })
            view()->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat(format, 0, {}, views));
    }
    updateFreeWheelCShowForContent(m_content);
}

void CRVNShowViewController::viewDidAppear(bool animated)
{
    CRVNAnimatableViewController::viewDidAppear(animated);
    if (m_showSponsorView)
        m_showSponsorView->startAnimating();
}

void CRVNShowViewController::updateFreeWheelCShowForContent(const std::shared_ptr<QMContent>& content)
{
    auto show = std::dynamic_pointer_cast<QMShow>(content);
    if (!show) {
        CRVNFreeWheelAdManager::sharedManager().setFreeWheelCShowUnavailable(true);
        return;
    }
    const auto episodes = show->filteredEpisodesArray();
    if (!episodes.empty()) {
        requestFreewheelCShowForContent(episodes.front());
        return;
    }
    if (show->contentType() == QMContentType::Show) {
        if (show->shortformVideos() && !show->shortformVideos()->empty())
            requestFreewheelCShowForContent(show->shortformVideos()->front());
        return;
    }
    CRVNFreeWheelAdManager::sharedManager().setFreeWheelCShowUnavailable(true);
}

void CRVNShowViewController::requestFreewheelCShowForContent(const std::shared_ptr<QMContent>& content)
{
    std::optional<std::string> videoId;
    if (auto episode = std::dynamic_pointer_cast<QMEpisode>(content); episode && episode->video())
        videoId = episode->video()->partner_api_id();
    else if (auto video = std::dynamic_pointer_cast<QMVideo>(content))
        videoId = video->partner_api_id();
    auto& adManager = CRVNFreeWheelAdManager::sharedManager();
    adManager.resetFreeWheelSection();
    if (!videoId || videoId->empty()) {
        adManager.setFreeWheelCShowUnavailable(true);
        return;
    }
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    CRVNWatchService::sharedService().requestVideoInfoForVideoId(videoId,
        [weak](const nlohmann::json& info) {
            if (!weak.expired())
                CRVNFreeWheelAdManager::sharedManager().setFreeWheelCShowFromVideoInfo(info);
        },
        [weak](const fnd::Error&) {
            if (!weak.expired())
                CRVNFreeWheelAdManager::sharedManager().setFreeWheelCShowUnavailable(true);
        });
}
