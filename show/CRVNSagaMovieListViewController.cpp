/*
 * Supplies the list screen with its controller and decides where a tapped item leads: playable
 * kinds open the player over the list, while shows and collections close it and go to the
 * delegate.
 */
#include "show/CRVNSagaMovieListViewController.h"

#include "content/QMContent.h"
#include "show/CRVNSagaMovieListController.h"
#include "show/CRVNShowController.h"

std::shared_ptr<CRVNShowListController> CRVNSagaMovieListViewController::makeListController(QMDataMediator& store)
{
    return std::make_shared<CRVNSagaMovieListController>(store);
}

void CRVNSagaMovieListViewController::didItemClicked(const std::shared_ptr<QMContent>& item)
{
    setPresentedMovie(true);
    if (!item)
        return;
    switch (item->contentType()) {
    case QMContentType::Show:
    case QMContentType::Collection: {
        // Without a delegate nobody could open the item, so the list stays up instead of closing
        // to nothing.
        if (!m_delegate.lock())
            return;
        std::weak_ptr<CRVNSagaMovieListViewController> weak = std::static_pointer_cast<CRVNSagaMovieListViewController>(shared_from_this());
        dismissViewControllerAnimated(true, [weak, item] {
            auto self = weak.lock();
            if (!self)
                return;
            // The delegate is locked again because it may have gone during the dismissal; the
            // captured item stays alive until then.
            if (auto delegate = self->m_delegate.lock())
                delegate->didSelectContent(item);
        });
        return;
    }
    case QMContentType::Movie:
    case QMContentType::Episode:
    case QMContentType::Video: {
        const auto videoId = CRVNShowController::videoIdForItem(*item);
        if (!videoId.empty())
            presentPlayerWithVideoId(videoId, false);
        return;
    }
    default:
        return;
    }
}
