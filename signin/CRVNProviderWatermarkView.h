// The TV provider's logo as a watermark: the logo fetched through the image file cache, or the
// provider's name when it has no logo, placed to the left, across the whole view or to the right,
// in its own colours or tinted black. The launch splash shows the signed-in provider's logo with it.
//
// Main thread only. Views are made with create() and owned by std::shared_ptr.
#pragma once

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CRVNDistributorsDistributorItem;

// Where the logo sits in the view; the name follows the same alignment.
enum CRVNProviderWatermarkAlignment : int64_t {
    CRVNProviderWatermarkAlignmentLeft = 0,
    CRVNProviderWatermarkAlignmentFill = 1,
    CRVNProviderWatermarkAlignmentRight = 2,
};

class CRVNProviderWatermarkView : public ui::View {
public:
    static std::shared_ptr<CRVNProviderWatermarkView> create();

    std::string className() const override { return "CRVNProviderWatermarkView"; }

    // Shows the logo at the URL (a text that is no URL shows nothing); the view then takes no taps.
    void setWaterMarkWithImageURL(const std::optional<std::string>& url);
    // Shows the provider item's main logo, else its name (the provider id when the item has none);
    // an empty id without an item shows nothing.
    void setWaterMarkWithProviderId(const std::optional<std::string>& providerId,
        const std::shared_ptr<const CRVNDistributorsDistributorItem>& item);

    CRVNProviderWatermarkAlignment alignment() const { return m_alignment; }
    void setAlignment(CRVNProviderWatermarkAlignment alignment);
    bool blackTint() const { return m_blackTint; }
    void setBlackTint(bool blackTint);

    const std::shared_ptr<ui::ImageView>& logoImageView() const { return m_logoImageView; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return m_nameLabel; }

    void layoutSubviews() override;

    // The image with every pixel black at its own coverage.
    static std::shared_ptr<gfx::Image> blackTintedImage(const gfx::Image& image);

private:
    void setupViews();
    void clear();
    void showLogo(const std::optional<std::string>& url);
    void showName(const std::string& name);
    // The logo as it is shown: tinted or as fetched.
    void applyLogo();

    std::shared_ptr<ui::ImageView> m_logoImageView;
    std::shared_ptr<ui::Label> m_nameLabel;
    std::shared_ptr<gfx::Image> m_logo; // as fetched
    CRVNProviderWatermarkAlignment m_alignment = CRVNProviderWatermarkAlignmentLeft;
    bool m_blackTint = false;
};
