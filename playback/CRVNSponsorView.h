// A sponsor row: an upper-case caption beside a display ad of a fixed size. The row stays hidden
// until its ad has loaded, then fades in over 0.2 s; an ad that never loads leaves it hidden.
// The owner places the row and reads `sponsorView` and `sponsorSize` for its own layout.
// Main thread only; made with create().
#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Label.h"
#include "playback/CRVNFreeWheelAdView.h"

#include <memory>
#include <string>

class CRVNSponsorView : public ui::View, public CRVNFreeWheelAdViewDelegate {
public:
    static constexpr double kCaptionAlpha = 0.7;
    static constexpr double kFadeInDuration = 0.2;

    // initWithSponsorTitle:withSectionId:withFont:withSponsorSize:withSponsorLabelColor:withGapBetweenLabelAndImage:
    static std::shared_ptr<CRVNSponsorView> create(const std::string& sponsorTitle, std::string sectionId, const gfx::Font& font,
        gfx::Size sponsorSize, const gfx::Color& sponsorLabelColor, double gapBetweenLabelAndImage);
    CRVNSponsorView(gfx::Size sponsorSize, double gapBetweenLabelAndImage);

    std::string className() const override { return "CRVNSponsorView"; }

    const std::shared_ptr<ui::Label>& sponsorLabel() const { return m_sponsorLabel; }
    const std::shared_ptr<CRVNFreeWheelAdView>& sponsorView() const { return m_sponsorView; }
    gfx::Size sponsorSize() const { return m_sponsorSize; }
    double gapBetweenLabelAndImage() const { return m_gapBetweenLabelAndImage; }

    void adLoadedForAdView(CRVNFreeWheelAdView& adView) override;

private:
    void loadContentWithSponsorTitle(const std::string& sponsorTitle, std::string sectionId, const gfx::Font& font,
        const gfx::Color& sponsorLabelColor);
    void setupConstraints();

    std::shared_ptr<ui::Label> m_sponsorLabel;
    std::shared_ptr<CRVNFreeWheelAdView> m_sponsorView;
    gfx::Size m_sponsorSize;
    double m_gapBetweenLabelAndImage = 0;
};
