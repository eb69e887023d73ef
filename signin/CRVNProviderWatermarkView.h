// The signed-in TV provider's logo: the provider's main logo fetched through the image file cache, or
// the provider's name as a button when it has no logo, pinned to the left, across the whole view or
// to the right, in its own colours or as a black silhouette. A tap reports the provider id to the
// delegate when the provider has a valid web address. The on-demand player controls and the launch
// splash show it; their owners fill it after asking the sign-in service, and clear it with an empty
// id and no item.
//
// Every fill runs on the main run loop after the call returns and replaces what was shown, so the last
// fill requested is the one that stays; a fill holds the view weakly. A logo is transparent until its
// image arrives, then fades in over 0.5 s; outside Fill it is as wide as its proportions ask.
//
// Main thread only. Views are made with create() and owned by std::shared_ptr.
#pragma once

#include "platform/foundation/URL.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CRVNDistributorsDistributorItem;

// Where the logo sits in the view; any other value places it like Right.
enum CRVNProviderWatermarkAlignment : int64_t {
    CRVNProviderWatermarkAlignmentLeft = 0,
    CRVNProviderWatermarkAlignmentFill = 1,
    CRVNProviderWatermarkAlignmentRight = 2,
};

class CRVNProviderWatermarkViewDelegate {
public:
    virtual ~CRVNProviderWatermarkViewDelegate() = default;
    virtual void providerWatermarkButtonTappedWithId(const std::string& providerId) = 0;
};

class CRVNProviderWatermarkView : public ui::View {
public:
    static constexpr double kFadeInDuration = 0.5;
    static constexpr double kNameFontSize = 20;
    // The logo's width over its height when the image has no size to go by.
    static constexpr float kDefaultAspectRatio = 3;

    static std::shared_ptr<CRVNProviderWatermarkView> create();

    std::string className() const override { return "CRVNProviderWatermarkView"; }

    // Shows the logo at the stored address (nothing for a text that is no URL); it takes no taps.
    void setWaterMarkWithImageURL(const std::optional<std::string>& url);
    // Shows the provider item's main logo, else its name; an item whose link is a valid URL makes
    // it tappable. Without an item the view is left empty.
    void setWaterMarkWithProviderId(const std::optional<std::string>& providerId,
        const std::shared_ptr<const CRVNDistributorsDistributorItem>& item);

    // Set these before filling the view.
    CRVNProviderWatermarkAlignment alignment() const { return m_alignment; }
    void setAlignment(CRVNProviderWatermarkAlignment alignment) { m_alignment = alignment; }
    bool blackTint() const { return m_blackTint; }
    void setBlackTint(bool blackTint) { m_blackTint = blackTint; }
    std::shared_ptr<CRVNProviderWatermarkViewDelegate> delegate() const { return m_delegate.lock(); }
    // Held weakly.
    void setDelegate(std::weak_ptr<CRVNProviderWatermarkViewDelegate> delegate) { m_delegate = std::move(delegate); }

    const std::string& providerId() const { return m_providerId; }
    // The logo view of the last logo fill, the name button of the last name fill.
    const std::shared_ptr<ui::ImageView>& providerImageView() const { return m_providerImageView; }
    const std::shared_ptr<ui::Button>& providerButton() const { return m_providerButton; }
    // Whichever is shown; none when nothing is.
    const std::shared_ptr<ui::View>& currentProviderView() const { return m_currentProviderView; }
    // The width-over-height constraint of the logo, once its image arrived (never for Fill).
    const std::shared_ptr<ui::LayoutConstraint>& aspectRatioConstraint() const { return m_aspectRatioConstraint; }

    // The tap report: the delegate hears the provider id.
    void providerButtonTapped();

    // The image with every pixel black at its own coverage.
    static std::shared_ptr<gfx::Image> blackTintedImage(const gfx::Image& image);
    // Width over height in single precision; the default for an image without a side.
    static float aspectRatioOf(gfx::Size size);

private:
    std::weak_ptr<CRVNProviderWatermarkView> weakSelf();
    void removeCurrentView();
    void addProviderWithURL(const std::optional<fnd::URL>& url, const std::shared_ptr<const CRVNDistributorsDistributorItem>& item);
    void addProviderWithDistributorItem(const std::shared_ptr<const CRVNDistributorsDistributorItem>& item);
    // Constraints of the shown view, removed with it.
    void addCurrentConstraints(const std::vector<std::shared_ptr<ui::LayoutConstraint>>& constraints);
    void logoArrived(const std::shared_ptr<ui::ImageView>& imageView, const std::shared_ptr<gfx::Image>& image);

    std::weak_ptr<CRVNProviderWatermarkViewDelegate> m_delegate;
    std::string m_providerId;
    CRVNProviderWatermarkAlignment m_alignment = CRVNProviderWatermarkAlignmentLeft;
    bool m_blackTint = false;
    std::shared_ptr<ui::ImageView> m_providerImageView;
    std::shared_ptr<ui::Button> m_providerButton;
    std::shared_ptr<ui::View> m_currentProviderView;
    std::shared_ptr<ui::LayoutConstraint> m_aspectRatioConstraint;
    std::vector<std::shared_ptr<ui::LayoutConstraint>> m_currentConstraints;
};
