// The launch splash: the background artwork filling the view and the logo near its centre, in the
// phone or tablet variant. Also covers the window during a screen reset.
#pragma once

#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <memory>

class CRVNLoadingSplashView : public ui::View {
public:
    static constexpr double kLogoWidth = 289;
    static constexpr double kLogoHeight = 186;
    static constexpr double kTabletLogoCenterMultiplier = 1.0;
    static constexpr double kPhoneLogoCenterMultiplier = 0.9;

    // Builds and lays out the subviews.
    static std::shared_ptr<CRVNLoadingSplashView> create();

    const std::shared_ptr<ui::ImageView>& splashBackgroundImageView() const { return m_splashBackgroundImageView; }
    const std::shared_ptr<ui::ImageView>& splashLogoImageView() const { return m_splashLogoImageView; }

private:
    void setupViews();

    std::shared_ptr<ui::ImageView> m_splashBackgroundImageView;
    std::shared_ptr<ui::ImageView> m_splashLogoImageView;
};
