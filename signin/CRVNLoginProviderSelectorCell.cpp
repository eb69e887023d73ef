/*
 * Fills a collection cell with an image view or a label and sizes whichever is there in
 * layoutSubviews(). Both image loaders share addLogoView(), while the title has its own path. No
 * loader removes what an earlier one added, so prepareForReuse() has to run between two fills.
 */
#include "signin/CRVNLoginProviderSelectorCell.h"

#include "util/CRVNAppFonts.h"
#include "util/CRVNDeviceUtil.h"
#include "util/ImageView+CRVNDownloadManager.h"

#include <algorithm>

void CRVNLoginProviderSelectorCell::addLogoView(std::shared_ptr<gfx::Image> image)
{
    layer().setBorderWidth(1);
    layer().setBorderColor(gfx::Color::rgb255(211, 211, 211).withAlpha(0.3));
    m_logoView = ui::ImageView::create();
    m_logoView->setContentMode(ui::ContentMode::ScaleAspectFit);
    m_logoView->setImage(std::move(image));
    m_logoView->setAccessibilityIdentifier("providerLogo");
    contentView()->addSubview(m_logoView);
    // The new view has no frame yet; it gets one in the layout pass requested here.
    setNeedsLayout();
}

void CRVNLoginProviderSelectorCell::loadContentWithImage(std::shared_ptr<gfx::Image> image)
{
    addLogoView(std::move(image));
}

void CRVNLoginProviderSelectorCell::loadContentWithImageURL(const std::optional<fnd::URL>& url)
{
    // The image view is added empty first, because the download needs it as its target. The border
    // and layout therefore don't wait for the image.
    addLogoView(nullptr);
    crvn_image_view::useCachedImage(m_logoView, url);
}

void CRVNLoginProviderSelectorCell::loadContentWithTitle(const std::string& title)
{
    layer().setBorderWidth(1);
    layer().setBorderColor(gfx::Color::rgb255(241, 241, 241));
    m_labelView = ui::Label::create();
    m_labelView->setText(title);
    m_labelView->setTextColor(gfx::Color::rgb255(9, 183, 194));
    m_labelView->setTextAlignment(gfx::TextAlignment::Center);
    m_labelView->setNumberOfLines(0);
    if (auto font = CRVNAppFonts::fontWithName(CRVNAppFonts::kFlamaSemicondensedMedium, 12, 18))
        m_labelView->setFont(*font);
    contentView()->addSubview(m_labelView);
    setNeedsLayout();
}

void CRVNLoginProviderSelectorCell::prepareForReuse()
{
    ui::CollectionViewCell::prepareForReuse();
    if (m_logoView) {
        crvn_image_view::useCachedImage(m_logoView, std::nullopt); // a logo still on its way is dropped
        m_logoView->removeFromSuperview();
        m_logoView.reset();
    }
    if (m_labelView) {
        m_labelView->removeFromSuperview();
        m_labelView.reset();
    }
}

void CRVNLoginProviderSelectorCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    const auto area = bounds();
    if (m_logoView) {
        // The logo box takes 90% of the cell's width at a 4:1 shape, centred. On a phone, a 160 x
        // 80 cell gives 144, cut to 120, so the box is 120 x 30 at (20, 25).
        double width = area.width() * 0.9;
        if (!isIPadDevice())
            width = std::min(width, kPhoneMaximumLogoWidth);
        const double height = width * 0.25;
        m_logoView->setFrame({ (area.width() - width) / 2, (area.height() - height) / 2, width, height });
    }
    if (m_labelView)
        m_labelView->setFrame({ 0, 0, area.width(), area.height() });
}
