#include "show/CRVNShowEpisodeListViewController.h"

#include "content/QMVideo.h"
#include "show/CRVNShowEpisodeListController.h"

std::shared_ptr<CRVNShowListController> CRVNShowEpisodeListViewController::makeListController(QMDataMediator& store)
{
    return std::make_shared<CRVNShowEpisodeListController>(store);
}

void CRVNShowEpisodeListViewController::didItemClicked(const std::shared_ptr<QMContent>& item)
{
    // Only videos (movies included) play, and only with an id: the player cannot play without one.
    auto video = std::dynamic_pointer_cast<QMVideo>(item);
    if (!video || video->partner_api_id().empty())
        return;
    setPresentedMovie(true);
    presentPlayerWithVideoId(video->partner_api_id(), true);
}
