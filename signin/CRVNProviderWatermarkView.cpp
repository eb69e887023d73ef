#include "signin/CRVNProviderWatermarkView.h"

#include "platform/foundation/URL.h"
#include "platform/graphics/ImageContext.h"
#include "signin/CRVNDistributorsDistributorItem.h"
#include "signin/CRVNDistributorsThumbnails.h"
#include "util/ImageView+CRVNDownloadManager.h"

#include <algorithm>

namespace {

constexpr double kNameFontSize = 14;

gfx::TextAlignment textAlignmentFor(CRVNProviderWatermarkAlignment alignment)
{
    switch (alignment) {
    case CRVNProviderWatermarkAlignmentFill:
        return gfx::TextAlignment::Center;
    case CRVNProviderWatermarkAlignmentRight:
        return gfx::TextAlignment::Right;
    case CRVNProviderWatermarkAlignmentLeft:
        break;
    }
    return gfx::TextAlignment::Left;
}

} // namespace

std::shared_ptr<CRVNProviderWatermarkView> CRVNProviderWatermarkView::create()
{
    auto view = std::make_shared<CRVNProviderWatermarkView>();
    view->setupViews();
    return view;
}

void CRVNProviderWatermarkView::setupViews()
{
    m_logoImageView = ui::ImageView::create();
    m_logoImageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    addSubview(m_logoImageView);
    m_nameLabel = ui::Label::create();
    m_nameLabel->setFont(gfx::Font::boldSystemFontOfSize(kNameFontSize));
    m_nameLabel->setHidden(true);
    addSubview(m_nameLabel);
    setAlignment(m_alignment);
    setBlackTint(m_blackTint);
}

void CRVNProviderWatermarkView::setWaterMarkWithImageURL(const std::optional<std::string>& url)
{
    setUserInteractionEnabled(false);
    showLogo(url);
}

void CRVNProviderWatermarkView::setWaterMarkWithProviderId(const std::optional<std::string>& providerId,
    const std::shared_ptr<const CRVNDistributorsDistributorItem>& item)
{
    if (item && item->thumbnails()) {
        if (auto logo = item->thumbnails()->thumbnailURLWithType(CRVNDistributorThumbnailTypeMain)) {
            showLogo(logo->absoluteString());
            return;
        }
    }
    std::string name = item && item->name() ? *item->name() : std::string();
    if (name.empty())
        name = providerId.value_or(std::string());
    if (name.empty()) {
        clear();
        return;
    }
    showName(name);
}

void CRVNProviderWatermarkView::clear()
{
    m_logo.reset();
    crvn_image_view::useCachedImage(m_logoImageView, std::nullopt, {}); // clears it, and drops a logo still on its way
    m_nameLabel->setText({});
    m_nameLabel->setHidden(true);
    setNeedsLayout();
}

void CRVNProviderWatermarkView::showLogo(const std::optional<std::string>& url)
{
    clear();
    auto parsed = url ? fnd::URL::parse(*url) : std::nullopt;
    if (!parsed)
        return;
    std::weak_ptr<CRVNProviderWatermarkView> weak = std::static_pointer_cast<CRVNProviderWatermarkView>(shared_from_this());
    crvn_image_view::useCachedImage(m_logoImageView, parsed, [weak](const std::shared_ptr<gfx::Image>& image) {
        auto self = weak.lock();
        if (!self)
            return;
        self->m_logo = image;
        self->applyLogo();
    });
}

void CRVNProviderWatermarkView::showName(const std::string& name)
{
    clear();
    m_nameLabel->setText(name);
    m_nameLabel->setHidden(false);
}

void CRVNProviderWatermarkView::applyLogo()
{
    if (!m_logo)
        return;
    m_logoImageView->setImage(m_blackTint ? blackTintedImage(*m_logo) : m_logo);
    setNeedsLayout();
}

void CRVNProviderWatermarkView::setAlignment(CRVNProviderWatermarkAlignment alignment)
{
    m_alignment = alignment;
    m_nameLabel->setTextAlignment(textAlignmentFor(alignment));
    setNeedsLayout();
}

void CRVNProviderWatermarkView::setBlackTint(bool blackTint)
{
    m_blackTint = blackTint;
    m_nameLabel->setTextColor(blackTint ? gfx::Color::black() : gfx::Color::whiteColor());
    applyLogo();
}

void CRVNProviderWatermarkView::layoutSubviews()
{
    const auto area = bounds();
    m_nameLabel->setFrame(area);
    const auto& image = m_logoImageView->image();
    if (!image || m_alignment == CRVNProviderWatermarkAlignmentFill || image->size().width <= 0 || image->size().height <= 0) {
        m_logoImageView->setFrame(area);
        return;
    }
    // The logo's own proportions, as large as the view allows, against the chosen side.
    const double scale = std::min(area.size.width / image->size().width, area.size.height / image->size().height);
    const double width = image->size().width * scale;
    const double height = image->size().height * scale;
    const double x = m_alignment == CRVNProviderWatermarkAlignmentRight ? area.size.width - width : 0;
    m_logoImageView->setFrame({ x, (area.size.height - height) / 2, width, height });
}

std::shared_ptr<gfx::Image> CRVNProviderWatermarkView::blackTintedImage(const gfx::Image& image)
{
    gfx::ImageContext canvas(image.size(), false, image.scale());
    auto& context = canvas.context();
    const gfx::Rect whole { 0, 0, image.size().width, image.size().height };
    context.drawImage(image, whole);
    context.setBlendMode(gfx::BlendMode::SourceAtop);
    context.setFillColor(gfx::Color::black());
    context.fillRect(whole);
    return canvas.image();
}
