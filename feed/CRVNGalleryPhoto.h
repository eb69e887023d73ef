// One photo page of the gallery page: an image view under a shape-layer mask that shows the centred
// part of the photo given by `unclipPercentage` (0: the square of the shorter side, the card's
// thumbnail shape; 1: the whole photo). A landscape photo opens sideways, any other up and down.
//
// The image loads through the image cache when the page is made; until it arrives the image view
// has no size rules and the mask no path, so nothing shows. Then, on phones, the photo spans the
// page's width at its own shape (the page is as high as the photo); on tablets it is centred at its
// own size in points, scaled down to fit the screen's height first, then its width. A photo
// without a URL stays such an empty page.
//
// Main thread only. Made with create().
#pragma once

#include "platform/foundation/URL.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>

class CRVNGalleryPhoto : public ui::View {
public:
    // initWithPhotoURL:, which starts loading the photo.
    static std::shared_ptr<CRVNGalleryPhoto> create(std::optional<fnd::URL> photoURL);

    std::string className() const override { return "CRVNGalleryPhoto"; }

    float unclipPercentage() const { return m_unclipPercentage; }
    // A new value marks the page for layout, where the clip follows it.
    void setUnclipPercentage(float percentage);
    const std::shared_ptr<ui::ImageView>& photoImageView() const { return m_photoImageView; }
    bool shoudClipUnclipHorizontally() const { return m_shoudClipUnclipHorizontally; }
    void setShoudClipUnclipHorizontally(bool horizontally) { m_shoudClipUnclipHorizontally = horizontally; }
    const std::optional<fnd::URL>& photoURL() const { return m_photoURL; }

    // The photo's size rules for the image it shows (run when the image has arrived).
    void setupConstraints();
    // Tablets: the fixed width and height rules of the image view, from scaledDownPhotoSize.
    void scaleDownPhotoConstraintsIfNeeded();
    // The photo's size in points on a screen of `screen` points, in single precision: scaled down,
    // keeping its shape, to the screen's height, then to its width; a smaller photo keeps its size.
    static gfx::Size scaledDownPhotoSize(gfx::Size photo, gfx::Size screen);
    // The factor that maps the photo's centred square onto a square of side `side`: the side over the
    // photo's height (landscape) or width; 0 while the photo has no image or no laid-out size.
    float thumbnailScaleForClipSideSize(float side) const;
    // The visible rectangle's size for an image view of `frame` at `percentage`.
    static gfx::Size clipSize(gfx::Size frame, float percentage, bool horizontally);

    // Applies the clip to the image view's mask.
    void layoutSubviews() override;

private:
    void loadContentWithPhotoURL(std::optional<fnd::URL> photoURL);

    float m_unclipPercentage = 1.0f;
    std::shared_ptr<ui::ImageView> m_photoImageView;
    bool m_shoudClipUnclipHorizontally = false;
    std::optional<fnd::URL> m_photoURL;
};
