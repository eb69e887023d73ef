/*
 * Shows one photo behind a mask that can open from a centred square to the whole picture. create()
 * starts the image request, and the arriving image decides the clipping direction and brings in
 * the size rules. From then on setUnclipPercentage() only stores a value and asks for layout, and
 * layoutSubviews() turns that value and the photo's frame into the mask's size.
 * thumbnailScaleForClipSideSize() uses the same direction flag, so it gives a useful answer only
 * after the image is there and laid out.
 */
#include "feed/CRVNGalleryPhoto.h"

#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ShapeLayer.h"
#include "util/CRVNDeviceUtil.h"
#include "util/CRVNHelperFunctions.h"
#include "util/CRVNViewAdditions.h"
#include "util/ImageView+CRVNDownloadManager.h"

#include <cstdio>

namespace {

using Attribute = ui::LayoutAttribute;

std::shared_ptr<ui::LayoutConstraint> photoRule(const std::shared_ptr<ui::View>& view, Attribute attribute, const std::shared_ptr<ui::View>& other,
    Attribute otherAttribute, double multiplier = 1)
{
    return ui::LayoutConstraint::constraintWithItem(view, attribute, ui::LayoutRelation::Equal, other, otherAttribute, multiplier, 0);
}

// Builds a rule such as "V:[item(==512.000000)]". Even the largest float prints in 46 characters,
// so with the 12 around it the text fits in 64.
std::vector<std::shared_ptr<ui::LayoutConstraint>> fixedSize(const char* axis, float value, const std::shared_ptr<ui::View>& item)
{
    char format[64];
    std::snprintf(format, sizeof format, "%s:[item(==%f)]", axis, static_cast<double>(value));
    return ui::LayoutConstraint::constraintsWithVisualFormat(format, 0, {}, { { "item", item } });
}

// The photo's size comes from its rules alone (they fix all four edges), so its image's own size
// takes no part in layout: that keeps a page of many photos cheap to solve.
class GalleryPhotoImageView : public ui::ImageView {
public:
    gfx::Size intrinsicContentSize() const override { return { kNoIntrinsicMetric, kNoIntrinsicMetric }; }
};

} // namespace

std::shared_ptr<CRVNGalleryPhoto> CRVNGalleryPhoto::create(std::optional<fnd::URL> photoURL)
{
    auto page = std::make_shared<CRVNGalleryPhoto>();
    page->loadContentWithPhotoURL(std::move(photoURL));
    return page;
}

void CRVNGalleryPhoto::loadContentWithPhotoURL(std::optional<fnd::URL> photoURL)
{
    m_photoURL = std::move(photoURL);
    // 1 shows the whole photo until someone sets another value.
    m_unclipPercentage = 1.0f;
    m_photoImageView = std::make_shared<GalleryPhotoImageView>();
    m_photoImageView->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The mask starts without a path, which keeps the photo invisible until layoutSubviews()
    // shapes it.
    m_photoImageView->layer().setMask(ui::ShapeLayer::layer());
    addSubview(m_photoImageView);
    if (!m_photoURL)
        return;
    // The image may arrive after the page is gone; the weak pointer lets the callback notice that
    // and do nothing.
    auto weak = std::weak_ptr(std::static_pointer_cast<CRVNGalleryPhoto>(shared_from_this()));
    crvn_image_view::useCachedImage(m_photoImageView, m_photoURL, [weak](const std::shared_ptr<gfx::Image>& image) {
        auto self = weak.lock();
        if (!self || !image)
            return;
        // Set before the rules and the next layout, which reads it. A square photo counts as
        // vertical, which makes no difference as both sides are equal.
        self->m_shoudClipUnclipHorizontally = image->size().width > image->size().height;
        self->setupConstraints();
    });
}

void CRVNGalleryPhoto::setupConstraints()
{
    if (!isIPadDevice()) {
        auto self = shared_from_this();
        const auto& photo = m_photoImageView;
        addConstraint(photoRule(photo, Attribute::Left, self, Attribute::Left));
        addConstraint(photoRule(photo, Attribute::Right, self, Attribute::Right));
        addConstraint(photoRule(photo, Attribute::Top, self, Attribute::Top));
        addConstraint(photoRule(photo, Attribute::Bottom, self, Attribute::Bottom));
        // With all four edges tied to the page, this also fixes the page's own height for a given
        // width.
        addConstraint(photoRule(photo, Attribute::Height, photo, Attribute::Width, heightToWidthRatio(photo->image(), 1.0)));
    } else {
        auto self = shared_from_this();
        // On tablets the photo is only centred; its size comes from the rules added below.
        addConstraint(photoRule(m_photoImageView, Attribute::CenterX, self, Attribute::CenterX));
        addConstraint(photoRule(m_photoImageView, Attribute::CenterY, self, Attribute::CenterY));
        scaleDownPhotoConstraintsIfNeeded();
    }
    setNeedsLayout();
}

void CRVNGalleryPhoto::setUnclipPercentage(float percentage)
{
    // A repeated value costs no layout pass.
    if (m_unclipPercentage == percentage)
        return;
    m_unclipPercentage = percentage;
    setNeedsLayout();
}

// Shrinks to fit and never enlarges. A 2000 x 1000 photo on a 1024 x 768 screen has ratio 0.5: the
// height step gives 1536 x 768, then the width step gives 1024 x 512. The second step only lowers
// the height, so the first limit still holds. An empty size gives 0 x 0 and avoids dividing by
// zero.
gfx::Size CRVNGalleryPhoto::scaledDownPhotoSize(gfx::Size photo, gfx::Size screen)
{
    const float w = static_cast<float>(photo.width), h = static_cast<float>(photo.height);
    const float screenWidth = static_cast<float>(screen.width), screenHeight = static_cast<float>(screen.height);
    if (w <= 0 || h <= 0)
        return { 0, 0 };
    const float ratio = h / w;
    float width = w, height = h;
    if (h > screenHeight)
        width = screenHeight / ratio, height = screenHeight;
    if (width > screenWidth)
        width = screenWidth, height = screenWidth * ratio;
    return { width, height };
}

void CRVNGalleryPhoto::scaleDownPhotoConstraintsIfNeeded()
{
    const auto& image = m_photoImageView->image();
    if (!image)
        return;
    const gfx::Size size = scaledDownPhotoSize(image->size(), ui::Screen::mainScreen().bounds().size);
    m_photoImageView->addConstraints(fixedSize("V", static_cast<float>(size.height), m_photoImageView));
    m_photoImageView->addConstraints(fixedSize("H", static_cast<float>(size.width), m_photoImageView));
}

float CRVNGalleryPhoto::thumbnailScaleForClipSideSize(float side) const
{
    if (!m_photoImageView->image())
        return 0;
    // A photo not laid out yet has no size to map: it counts as one without an image.
    const gfx::Size frame = m_photoImageView->frame().size;
    // The shorter side, which is also the side of the fully clipped square. For a 300 x 200 photo
    // and a side of 50 the scale is 50 / 200 = 0.25.
    const float reference = static_cast<float>(m_shoudClipUnclipHorizontally ? frame.height : frame.width);
    if (reference <= 0)
        return 0;
    return side / reference;
}

// Only the longer side changes. A 300 x 200 frame gives 200 x 200 at 0, 250 x 200 at 0.5 and 300 x
// 200 at 1.
gfx::Size CRVNGalleryPhoto::clipSize(gfx::Size frame, float percentage, bool horizontally)
{
    const float w = static_cast<float>(frame.width), h = static_cast<float>(frame.height);
    if (horizontally)
        return { h + (w - h) * percentage, h };
    return { w, w + (h - w) * percentage };
}

void CRVNGalleryPhoto::layoutSubviews()
{
    ui::View::layoutSubviews();
    // No image, no size rules: the mask keeps no path and nothing shows.
    if (!m_photoImageView->image())
        return;
    // Runs after the base layout so that it reads the photo's new frame; a mask cut from the old
    // one would not match.
    clipContentRelativeToCenterWithSize(*m_photoImageView, clipSize(m_photoImageView->frame().size, m_unclipPercentage, m_shoudClipUnclipHorizontally));
}
