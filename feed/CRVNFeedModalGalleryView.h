// The modal page of a photo gallery: its photos side by side in a horizontally paging scroller,
// starting at the photo the card showed, above a footer with the position ("n / m") and the
// current photo's caption.
//
// Layout: each photo page is as wide as the page (W), 30 from the next, the first and the last 15
// in from the content's ends; the scroller is 30 wider than the page's content, so one scroller
// page (W + 30) moves one photo, which then sits centred. The start offset is set once, in the
// first layout pass in which the scroller knows its content size; the current photo is the one
// whose centre is nearest, held within the photos.
//
// Opening and closing: the overlay scales the page from animationScale (the current photo's
// square mapped onto the card's photo square) while the current photo unclips from that square
// to its whole shape (the custom property "unclipPercentage", key "unclipAnimation"; back under
// "clipAnimation" when closing) and the footer's shade fades in or out
// ("footerProtectionAlphaAnimation"); the scroller clips its neighbours meanwhile. When the page
// has closed, a gallery card that presented it is told the last photo.
//
// A photo without a URL is an empty page that keeps its place; a start index outside the photos
// starts at the first. Logs "Gallery Photo url: <url>" once per photo when built.
//
// Main thread only. Made with create().
#pragma once

#include "feed/CRVNGalleryFooter.h"
#include "feed/CRVNGalleryPhoto.h"
#include "home/CRVNModalView.h"
#include "platform/foundation/URL.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ScrollView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CRVNFeedModalGalleryView : public CRVNModalView, public ui::ScrollViewDelegate {
public:
    static constexpr double kPhotoSpacing = 30;
    static constexpr double kFooterLayoutDuration = 0.2;
    static constexpr const char* kUnclipPercentagePropertyName = "unclipPercentage";
    static constexpr const char* kUnclipAnimationKey = "unclipAnimation";
    static constexpr const char* kClipAnimationKey = "clipAnimation";
    static constexpr const char* kFooterProtectionAlphaAnimationKey = "footerProtectionAlphaAnimation";

    CRVNFeedModalGalleryView(std::vector<std::optional<fnd::URL>> photosURL, std::vector<std::string> captions, float clipSideSize,
        int currentPhotoIndex);
    // initWithPhotosURL:andCaptions:andClipSideSize:andCurrentPhotoIndex:
    static std::shared_ptr<CRVNFeedModalGalleryView> create(std::vector<std::optional<fnd::URL>> photosURL, std::vector<std::string> captions,
        float clipSideSize, int currentPhotoIndex);

    std::string className() const override { return "CRVNFeedModalGalleryView"; }

    const std::vector<std::optional<fnd::URL>>& photosURL() const { return m_photosURL; }
    const std::vector<std::string>& captions() const { return m_captions; }
    float clipSideSize() const { return m_clipSideSize; }
    // The start photo as given, and the current photo (within the photos).
    int currentPhotoIndex() const { return m_currentPhotoIndex; }
    int galleryIndex() const { return m_galleryIndex; }
    float unclipPercentage() const { return m_unclipPercentage; }
    const std::shared_ptr<ui::ScrollView>& galleryScrollView() const { return m_galleryScrollView; }
    const std::shared_ptr<ui::View>& galleryScrollContainer() const { return m_galleryScrollContainer; }
    const std::vector<std::shared_ptr<CRVNGalleryPhoto>>& galleryImages() const { return m_galleryImages; }
    const std::shared_ptr<CRVNGalleryFooter>& galleryFooter() const { return m_galleryFooter; }
    const std::shared_ptr<ui::BasicAnimation>& clipAnimation() const { return m_clipAnimation; }
    const std::shared_ptr<ui::BasicAnimation>& footerAlphaAnimation() const { return m_footerAlphaAnimation; }
    bool firstLayoutSubviewWithAccessToScrollViewContentSize() const { return m_firstLayoutSubviewWithAccessToScrollViewContentSize; }

    // Appends a photo page after the last one.
    void addGalleryImage(const std::shared_ptr<CRVNGalleryPhoto>& photo);
    void onCurrentGalleyIndexChange(int index);
    void updateCaptionWithText(const std::string& text);

    // CRVNModalView
    void setupConstraints() override;
    void setupModalFooterConstraint() override;
    void runCustomModalAnimationOfType(CRVNModalAnimationType type, double duration) override;
    double animationScale() const override;
    void dismissalCompletedForPresentingObject(const std::shared_ptr<void>& presentingObject) override;
    void layoutSubviews() override;

    // ui::ScrollViewDelegate
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

private:
    void loadContent();
    void createClippingAnimation();
    void setUnclipPercentageAndLayOut(float percentage);
    std::string captionAt(int index) const;

    std::vector<std::optional<fnd::URL>> m_photosURL;
    std::vector<std::string> m_captions;
    int m_galleryIndex = 0;
    int m_currentPhotoIndex;
    float m_clipSideSize;
    float m_unclipPercentage = 0;
    std::shared_ptr<ui::ScrollView> m_galleryScrollView;
    std::shared_ptr<ui::View> m_galleryScrollContainer;
    std::vector<std::shared_ptr<CRVNGalleryPhoto>> m_galleryImages;
    std::shared_ptr<CRVNGalleryFooter> m_galleryFooter;
    std::shared_ptr<ui::BasicAnimation> m_clipAnimation;
    std::shared_ptr<ui::BasicAnimation> m_footerAlphaAnimation;
    std::shared_ptr<ui::LayoutConstraint> m_galleryScrollContainerRigthMostConstraint;
    bool m_firstLayoutSubviewWithAccessToScrollViewContentSize = true;
};
