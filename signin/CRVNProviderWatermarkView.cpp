/*
 * Fills a view with either a provider's logo or its name. Both setters work out what to show at
 * once but change the view in a block on the main run loop. There removeCurrentView takes away the
 * old subview with its recorded constraints before a new one goes in. A logo starts transparent
 * and is finished by logoArrived when the image cache answers, which may be after another fill has
 * replaced it. Taps from either kind of view end in providerButtonTapped, which passes the stored
 * id to the weakly held delegate.
 */
#include "signin/CRVNProviderWatermarkView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/Label.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewAnimation.h"
#include "signin/CRVNDistributorsDistributorItem.h"
#include "signin/CRVNDistributorsLink.h"
#include "signin/CRVNDistributorsThumbnails.h"
#include "util/CRVNValidURL.h"
#include "util/ImageView+CRVNDownloadManager.h"

namespace {

// Whether the provider has a web address to open: its link text is a valid URL.
bool hasValidLink(const std::shared_ptr<const CRVNDistributorsDistributorItem>& item)
{
    // Each step can be absent (item, link, text), and the order of the tests guards the
    // dereferences after them.
    return item && item->link() && item->link()->text() && validURL(*item->link()->text());
}

} // namespace

std::shared_ptr<CRVNProviderWatermarkView> CRVNProviderWatermarkView::create()
{
    return std::make_shared<CRVNProviderWatermarkView>();
}

std::weak_ptr<CRVNProviderWatermarkView> CRVNProviderWatermarkView::weakSelf()
{
    return std::static_pointer_cast<CRVNProviderWatermarkView>(shared_from_this());
}

void CRVNProviderWatermarkView::setWaterMarkWithProviderId(const std::optional<std::string>& providerId,
    const std::shared_ptr<const CRVNDistributorsDistributorItem>& item)
{
    // The id changes at once, whereas the view changes on a later turn of the loop. A missing id
    // is stored as an empty string.
    m_providerId = providerId.value_or(std::string());
    std::optional<fnd::URL> logo;
    if (item && item->thumbnails())
        logo = item->thumbnails()->thumbnailURLWithType(CRVNDistributorThumbnailTypeMain);
    fnd::RunLoop::main().post([weak = weakSelf(), logo, item] {
        auto self = weak.lock();
        if (!self)
            return;
        if (logo)
            self->addProviderWithURL(logo, item);
        else
            self->addProviderWithDistributorItem(item);
        // Without an item nothing was added and the pointer is null. For a name button this switch
        // alone decides whether taps get through, as its target is always attached.
        if (self->m_currentProviderView)
            self->m_currentProviderView->setUserInteractionEnabled(hasValidLink(item));
    });
}

void CRVNProviderWatermarkView::setWaterMarkWithImageURL(const std::optional<std::string>& url)
{
    auto parsed = url ? fnd::URL::parse(*url) : std::nullopt;
    fnd::RunLoop::main().post([weak = weakSelf(), parsed] {
        auto self = weak.lock();
        if (!self)
            return;
        self->addProviderWithURL(parsed, nullptr);
        // No null test is needed: addProviderWithURL sets the current view whatever the address
        // is.
        self->m_currentProviderView->setUserInteractionEnabled(false);
    });
}

void CRVNProviderWatermarkView::removeCurrentView()
{
    if (m_currentProviderView)
        m_currentProviderView->removeFromSuperview();
    // The constraints belong to this view, not to the removed subview, so they are taken off here.
    // m_providerImageView and m_providerButton are left alone and keep the last view of their kind
    // alive.
    removeConstraints(m_currentConstraints);
    m_currentConstraints.clear();
    m_currentProviderView.reset();
    m_aspectRatioConstraint.reset();
}

void CRVNProviderWatermarkView::addProviderWithURL(const std::optional<fnd::URL>& url,
    const std::shared_ptr<const CRVNDistributorsDistributorItem>& item)
{
    removeCurrentView();
    auto imageView = ui::ImageView::create();
    imageView->setTranslatesAutoresizingMaskIntoConstraints(false);
    imageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    // Unlike the name button, a logo gets its tap handler only when there is a link, so enabling
    // interaction in logoArrived does not make other logos report taps.
    if (hasValidLink(item)) {
        imageView->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak = weakSelf()](ui::GestureRecognizer&) {
            if (auto self = weak.lock())
                self->providerButtonTapped();
        }));
    }
    m_providerImageView = imageView;
    m_currentProviderView = imageView;
    imageView->setAlpha(0);
    addSubview(imageView);

    const ui::LayoutConstraint::ViewMap views { { "imageView", imageView } };
    addCurrentConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:|[imageView]|", 0, {}, views));
    // Left and Right pin one side only, leaving the width open until logoArrived adds the ratio
    // constraint; Fill pins both sides and needs no ratio.
    const char* horizontal = m_alignment == CRVNProviderWatermarkAlignmentLeft ? "H:|[imageView]"
        : m_alignment == CRVNProviderWatermarkAlignmentFill                    ? "H:|[imageView]|"
                                                                               : "H:[imageView]|";
    addCurrentConstraints(ui::LayoutConstraint::constraintsWithVisualFormat(horizontal, 0, {}, views));

    std::weak_ptr<ui::ImageView> weakImageView = imageView;
    crvn_image_view::useCachedImage(imageView, url, [weak = weakSelf(), weakImageView](const std::shared_ptr<gfx::Image>& image) {
        auto self = weak.lock();
        auto shown = weakImageView.lock();
        if (self && shown)
            self->logoArrived(shown, image);
    });
}

void CRVNProviderWatermarkView::logoArrived(const std::shared_ptr<ui::ImageView>& imageView, const std::shared_ptr<gfx::Image>& image)
{
    if (m_alignment != CRVNProviderWatermarkAlignmentFill && image) {
        // A 300 by 100 logo gives a ratio of 3, so in a view 40 high it becomes 120 wide.
        const float ratio = aspectRatioOf(image->size());
        auto constraint = ui::LayoutConstraint::constraintWithItem(imageView, ui::LayoutAttribute::Width,
            ui::LayoutRelation::Equal, imageView, ui::LayoutAttribute::Height, ratio, 0);
        // A name fill may have replaced this logo while m_providerImageView still kept it alive.
        // Its constraint must not be added then, because the image view is no longer a subview of
        // this one.
        if (imageView != m_currentProviderView)
            return;
        addCurrentConstraints({ constraint });
        m_aspectRatioConstraint = constraint;
    }
    if (m_blackTint && image) {
        // Drawn as a template in the tint colour: a black silhouette of the logo.
        imageView->setTintColor(gfx::Color::black());
        imageView->setImage(blackTintedImage(*image));
    }
    std::weak_ptr<CRVNProviderWatermarkView> weak = weakSelf();
    ui::ViewAnimation::animateWithDuration(kFadeInDuration, [weak, imageView] {
        auto self = weak.lock();
        if (!self)
            return;
        // Applies the new width within the animation, together with the fade. A null image skips
        // the ratio and the tint but still reaches this block.
        if (self->m_alignment != CRVNProviderWatermarkAlignmentFill)
            self->layoutIfNeeded();
        imageView->setAlpha(1);
        imageView->setUserInteractionEnabled(true);
    });
}

void CRVNProviderWatermarkView::addProviderWithDistributorItem(const std::shared_ptr<const CRVNDistributorsDistributorItem>& item)
{
    removeCurrentView();
    if (!item)
        return;
    auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    button->setContentHorizontalAlignment(ui::ControlContentHorizontalAlignment::Left);
    button->setTitleColor(gfx::Color::whiteColor(), ui::ControlStateNormal);
    // When the font cannot be found, the button keeps its default one.
    if (auto font = gfx::Font::fontWithName("FlamaSemicondensed-Medium", kNameFontSize))
        button->titleLabel()->setFont(*font);
    button->setTitle(item->name().value_or(std::string()), ui::ControlStateNormal);
    button->addTarget([weak = weakSelf()](ui::Control&) {
        if (auto self = weak.lock())
            self->providerButtonTapped();
    },
        ui::ControlEventTouchUpInside);
    m_providerButton = button;
    m_currentProviderView = button;
    addSubview(button);
    auto self = shared_from_this();
    using ui::LayoutAttribute;
    // Left, top, bottom and width all equal the container's, so the name button covers the whole
    // view whatever the alignment is.
    for (auto attribute : { LayoutAttribute::Left, LayoutAttribute::Top, LayoutAttribute::Bottom, LayoutAttribute::Width }) {
        addCurrentConstraints({ ui::LayoutConstraint::constraintWithItem(button, attribute, ui::LayoutRelation::Equal, self, attribute, 1, 0) });
    }
}

void CRVNProviderWatermarkView::addCurrentConstraints(const std::vector<std::shared_ptr<ui::LayoutConstraint>>& constraints)
{
    addConstraints(constraints);
    m_currentConstraints.insert(m_currentConstraints.end(), constraints.begin(), constraints.end());
}

void CRVNProviderWatermarkView::providerButtonTapped()
{
    if (auto delegate = m_delegate.lock())
        delegate->providerWatermarkButtonTappedWithId(m_providerId);
}

float CRVNProviderWatermarkView::aspectRatioOf(gfx::Size size)
{
    const auto width = static_cast<float>(size.width);
    const auto height = static_cast<float>(size.height);
    // A 160 by 80 image gives 2; an image with a zero side gives the default of 3, which also
    // avoids dividing by zero.
    return width > 0 && height > 0 ? width / height : kDefaultAspectRatio;
}

std::shared_ptr<gfx::Image> CRVNProviderWatermarkView::blackTintedImage(const gfx::Image& image)
{
    // Not opaque, so the clear parts of the logo stay clear, and at the image's own scale, so no
    // detail is lost.
    gfx::ImageContext canvas(image.size(), false, image.scale());
    auto& context = canvas.context();
    const gfx::Rect whole { 0, 0, image.size().width, image.size().height };
    context.drawImage(image, whole);
    // Source-atop paints only where the logo was already drawn, in proportion to its alpha: a
    // half-covered edge pixel becomes half-transparent black. The logo must therefore be drawn
    // before this mode is set.
    context.setBlendMode(gfx::BlendMode::SourceAtop);
    context.setFillColor(gfx::Color::black());
    context.fillRect(whole);
    return canvas.image();
}
