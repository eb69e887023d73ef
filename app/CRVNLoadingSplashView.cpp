/*
 * Stacks three subviews in a fixed order, background, logo, then watermark, so that the later ones
 * draw over the artwork, and pins them with constraints relative to the splash itself. The object
 * is constructed first and laid out in a second step. Picture names are worked out from the device
 * kind at each use, so loading, purging and loading again agree on the same two pictures. The
 * watermark takes no part in that release and restore.
 */
#include "app/CRVNLoadingSplashView.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/ui/LayoutConstraint.h"
#include "signin/CRVNAuth.h"
#include "util/CRVNDeviceUtil.h"

#include <string>

std::shared_ptr<CRVNLoadingSplashView> CRVNLoadingSplashView::create()
{
    auto view = std::make_shared<CRVNLoadingSplashView>();
    // Kept out of the constructor because the layout calls shared_from_this(), which works only
    // once a shared_ptr owns the object.
    view->setupViews();
    return view;
}

void CRVNLoadingSplashView::setupViews()
{
    const bool tablet = isIPadDevice();
    m_splashBackgroundImageView = ui::ImageView::create();
    m_splashBackgroundImageView->setImage(gfx::Image::imageNamed(backgroundName()));
    m_splashBackgroundImageView->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(m_splashBackgroundImageView);

    m_splashLogoImageView = ui::ImageView::create();
    m_splashLogoImageView->setImage(gfx::Image::imageNamed(logoName()));
    m_splashLogoImageView->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(m_splashLogoImageView);

    m_providerWatermarkView = CRVNProviderWatermarkView::create();
    m_providerWatermarkView->setAlignment(CRVNProviderWatermarkAlignmentFill);
    m_providerWatermarkView->setBlackTint(true);
    m_providerWatermarkView->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(m_providerWatermarkView);
    // Both branches use the watermark view, so this choice has to follow its creation.
    if (auto logoURL = fnd::UserDefaults::standardUserDefaults().stringForKey(kDistributorSimpleThumbnailKey))
        m_providerWatermarkView->setWaterMarkWithImageURL(logoURL);
    else
        setupUserNotAuthenticated();

    auto self = shared_from_this();
    // The keys are the names used inside the format strings below; rename one and its formats must
    // follow.
    ui::LayoutConstraint::ViewMap views { { "splash", m_splashBackgroundImageView }, { "logo", m_splashLogoImageView },
        { "watermark", m_providerWatermarkView } };
    addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:|[splash]|", 0, {}, views));
    addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|[splash]|", 0, {}, views));
    // The cast keeps decimals out of the format: 289 gives "H:[logo(==289)]", where the double
    // would print as 289.000000. A fractional constant would be cut to its whole part.
    addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat(
        "H:[logo(==" + std::to_string(static_cast<int>(kLogoWidth)) + ")]", 0, {}, views));
    addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat(
        "V:[logo(==" + std::to_string(static_cast<int>(kLogoHeight)) + ")]", 0, {}, views));
    addConstraint(ui::LayoutConstraint::constraintWithItem(m_splashLogoImageView, ui::LayoutAttribute::CenterX,
        ui::LayoutRelation::Equal, self, ui::LayoutAttribute::CenterX, 1.0, 0));
    // The multiplier scales the distance of the centre from the top. In a splash 800 high the
    // centre is at 400: 1.0 leaves a tablet's logo there, 0.9 puts a phone's at 360, 40 higher.
    addConstraint(ui::LayoutConstraint::constraintWithItem(m_splashLogoImageView, ui::LayoutAttribute::CenterY,
        ui::LayoutRelation::Equal, self, ui::LayoutAttribute::CenterY,
        tablet ? kTabletLogoCenterMultiplier : kPhoneLogoCenterMultiplier, 0));
    addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat(
        "H:[watermark(==" + std::to_string(static_cast<int>(kWatermarkWidth)) + ")]", 0, {}, views));
    // Reads "V:[watermark(==53)]-30-|": the lower edge sits 30 above the splash's bottom, the
    // upper edge 83 above it.
    addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:[watermark(=="
            + std::to_string(static_cast<int>(kWatermarkHeight)) + ")]-" + std::to_string(static_cast<int>(kWatermarkBottomMargin)) + "-|",
        0, {}, views));
    addConstraint(ui::LayoutConstraint::constraintWithItem(m_providerWatermarkView, ui::LayoutAttribute::CenterX,
        ui::LayoutRelation::Equal, self, ui::LayoutAttribute::CenterX, 1.0, 0));
}

const char* CRVNLoadingSplashView::backgroundName() const
{
    return isIPadDevice() ? "splash-bg-tablet" : "splash-bg-phone";
}

const char* CRVNLoadingSplashView::logoName() const
{
    return isIPadDevice() ? "splash-lg-tablet" : "splash-lg-phone";
}

// The views are cleared as well as the named images, since a reference left in either place would
// keep the pixels in memory.
void CRVNLoadingSplashView::releasePictures()
{
    m_splashBackgroundImageView->setImage(nullptr);
    m_splashLogoImageView->setImage(nullptr);
    gfx::Image::purgeNamedImage(backgroundName());
    gfx::Image::purgeNamedImage(logoName());
}

// Each view is tested by itself, so a call before the first showing, when setupViews has just set
// both pictures, loads nothing.
void CRVNLoadingSplashView::restorePictures()
{
    if (!m_splashBackgroundImageView->image())
        m_splashBackgroundImageView->setImage(gfx::Image::imageNamed(backgroundName()));
    if (!m_splashLogoImageView->image())
        m_splashLogoImageView->setImage(gfx::Image::imageNamed(logoName()));
}

void CRVNLoadingSplashView::setupUserAuthenticated()
{
    auto& auth = CRVNAuth::sharedAuth();
    m_providerWatermarkView->setWaterMarkWithProviderId(auth.cableProviderId(), auth.cableProviderDistributor());
}

void CRVNLoadingSplashView::setupUserNotAuthenticated()
{
    m_providerWatermarkView->setWaterMarkWithProviderId(std::string(), nullptr);
}
