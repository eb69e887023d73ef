// The show page's "Sponsored by" strip: a light grey band holding, centred, the caption and the
// show's sponsor ad (the show section, at the sponsor size). It stays collapsed (15 points of top
// margin, its centre view held at zero height) until both its ad has loaded and its owner has called
// startAnimating, in either order; then it opens (15 + ad height + 8 points) in a 0.2 s ease-out
// animation that fades the caption and the ad in, and tells its delegate `sponsorLoaded`. An ad
// that never loads leaves it collapsed. Main thread only; made with create(), which runs loadContent.
#pragma once

#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "playback/CRVNFreeWheelAdView.h"

#include <memory>

class CRVNShowSponsorViewDelegate {
public:
    virtual ~CRVNShowSponsorViewDelegate() = default;
    virtual void sponsorButtonClicked() = 0;
    // The strip has finished opening.
    virtual void sponsorLoaded() {}
};

class CRVNShowSponsorView : public ui::View, public CRVNFreeWheelAdViewDelegate {
public:
    static constexpr std::string_view kCaption = "Sponsored by";
    static constexpr double kTopMargin = 15;
    static constexpr double kBottomMargin = 8;
    static constexpr double kCaptionToAdGap = 5;
    static constexpr double kOpenDuration = 0.2;

    static std::shared_ptr<CRVNShowSponsorView> create();
    CRVNShowSponsorView() = default;

    std::string className() const override { return "CRVNShowSponsorView"; }

    // Builds the strip and its constraints.
    void loadContent();
    // Opens the strip now when its ad has loaded, else as soon as it does.
    void startAnimating();
    void adLoadedForAdView(CRVNFreeWheelAdView& adView) override;

    const std::shared_ptr<ui::View>& contentView() const { return m_contentView; }
    const std::shared_ptr<ui::View>& centerView() const { return m_centerView; }
    const std::shared_ptr<ui::Label>& sponsorLabel() const { return m_sponsorLabel; }
    const std::shared_ptr<CRVNFreeWheelAdView>& sponsorView() const { return m_sponsorView; }
    bool canAnimate() const { return m_canAnimate; }
    bool hasLoaded() const { return m_hasLoaded; }
    // The zero height of the collapsed strip; none once it has opened.
    const std::shared_ptr<ui::LayoutConstraint>& centerViewHeightConstraint() const { return m_centerViewHeightConstraint; }

    std::shared_ptr<CRVNShowSponsorViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNShowSponsorViewDelegate> delegate) { m_delegate = std::move(delegate); }

private:
    void setupConstraints();

    std::shared_ptr<ui::View> m_contentView;
    std::shared_ptr<ui::View> m_centerView;
    std::shared_ptr<ui::Label> m_sponsorLabel;
    std::shared_ptr<CRVNFreeWheelAdView> m_sponsorView;
    bool m_canAnimate = false;
    bool m_hasLoaded = false;
    std::shared_ptr<ui::LayoutConstraint> m_centerViewHeightConstraint;
    std::weak_ptr<CRVNShowSponsorViewDelegate> m_delegate;
};
