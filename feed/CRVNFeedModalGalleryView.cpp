#include "feed/CRVNFeedModalGalleryView.h"

CRVNFeedModalGalleryView::CRVNFeedModalGalleryView(std::vector<fnd::URL> photosURL, std::vector<std::string> captions, float clipSideSize,
    int currentPhotoIndex)
    : m_photosURL(std::move(photosURL))
    , m_captions(std::move(captions))
    , m_clipSideSize(clipSideSize)
    , m_currentPhotoIndex(currentPhotoIndex)
{
}

std::shared_ptr<CRVNFeedModalGalleryView> CRVNFeedModalGalleryView::create(std::vector<fnd::URL> photosURL, std::vector<std::string> captions,
    float clipSideSize, int currentPhotoIndex)
{
    auto page = std::make_shared<CRVNFeedModalGalleryView>(std::move(photosURL), std::move(captions), clipSideSize, currentPhotoIndex);
    page->attachContainer();
    return page;
}
