// The modal page of a photo gallery: one image URL and one caption per photo, the side of the card's
// square photo frame (the shape its opening grows from) and the photo the card shows.
#pragma once

#include "home/CRVNModalView.h"
#include "platform/foundation/URL.h"

#include <memory>
#include <string>
#include <vector>

class CRVNFeedModalGalleryView : public CRVNModalView {
public:
    CRVNFeedModalGalleryView(std::vector<fnd::URL> photosURL, std::vector<std::string> captions, float clipSideSize, int currentPhotoIndex);
    // initWithPhotosURL:andCaptions:andClipSideSize:andCurrentPhotoIndex:
    static std::shared_ptr<CRVNFeedModalGalleryView> create(std::vector<fnd::URL> photosURL, std::vector<std::string> captions,
        float clipSideSize, int currentPhotoIndex);

    std::string className() const override { return "CRVNFeedModalGalleryView"; }

    const std::vector<fnd::URL>& photosURL() const { return m_photosURL; }
    const std::vector<std::string>& captions() const { return m_captions; }
    float clipSideSize() const { return m_clipSideSize; }
    int currentPhotoIndex() const { return m_currentPhotoIndex; }

private:
    std::vector<fnd::URL> m_photosURL;
    std::vector<std::string> m_captions;
    float m_clipSideSize;
    int m_currentPhotoIndex;
};
