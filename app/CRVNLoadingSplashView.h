// The launch splash: the background artwork filling the view, the logo near its centre, in the
// phone or tablet variant, and the signed-in TV provider's logo near the bottom (the logo URL the
// sign-in service keeps in the standard user defaults, read once when the splash is made). Also
// covers the window during a screen reset. While nothing shows it, it may let its two pictures go
// (the background is a screen's worth of pixels) and take them again before it shows.
#pragma once

#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "signin/CRVNProviderWatermarkView.h"

#include <memory>

class CRVNLoadingSplashView : public ui::View {
public:
    static constexpr double kLogoWidth = 289;
    static constexpr double kLogoHeight = 186;
    static constexpr double kTabletLogoCenterMultiplier = 1.0;
    static constexpr double kPhoneLogoCenterMultiplier = 0.9;
    static constexpr double kWatermarkWidth = 160;
    static constexpr double kWatermarkHeight = 53;
    static constexpr double kWatermarkBottomMargin = 30;

    // Builds and lays out the subviews.
    static std::shared_ptr<CRVNLoadingSplashView> create();

    const std::shared_ptr<ui::ImageView>& splashBackgroundImageView() const { return m_splashBackgroundImageView; }
    const std::shared_ptr<ui::ImageView>& splashLogoImageView() const { return m_splashLogoImageView; }
    const std::shared_ptr<CRVNProviderWatermarkView>& providerWatermarkView() const { return m_providerWatermarkView; }

    // Lets the background and logo pictures go, from the views and from the named images kept, and
    // takes them again (decoded anew).
    void releasePictures();
    void restorePictures();

    // The watermark of the provider the sign-in service has selected, or none. Nothing calls these.
    void setupUserAuthenticated();
    void setupUserNotAuthenticated();

private:
    void setupViews();
    const char* backgroundName() const;
    const char* logoName() const;

    std::shared_ptr<ui::ImageView> m_splashBackgroundImageView;
    std::shared_ptr<ui::ImageView> m_splashLogoImageView;
    std::shared_ptr<CRVNProviderWatermarkView> m_providerWatermarkView;
};
