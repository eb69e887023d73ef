/*
 * Shows a card's photos in a paged horizontal scroller with a caption footer, and animates the
 * page's opening and closing. create builds the page in a fixed order: container, content,
 * animations. m_galleryIndex ties the parts together: the first layout with a content size scrolls
 * to it, later scrolling updates it and the footer, and the animation scale and the dismissal read
 * it. Each frame of the clip animation stores m_unclipPercentage and forces a layout, which hands
 * the value to the current photo.
 */
#include "feed/CRVNFeedModalGalleryView.h"

#include "feed/QMFeedItemGalleryTableViewCell.h"
#include "platform/foundation/Log.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/AnimationProperties.h"
#include "platform/ui/AnimationProperty.h"
#include "platform/ui/ViewAnimation.h"

#include <cmath>

namespace {

using Attribute = ui::LayoutAttribute;

// Describes view.attribute = other.otherAttribute + constant. It just creates the constraint; the
// caller must add it to a view.
std::shared_ptr<ui::LayoutConstraint> galleryRule(const std::shared_ptr<ui::View>& view, Attribute attribute, const std::shared_ptr<ui::View>& other,
    Attribute otherAttribute, double constant = 0)
{
    return ui::LayoutConstraint::constraintWithItem(view, attribute, ui::LayoutRelation::Equal, other, otherAttribute, 1, constant);
}

} // namespace

// m_currentPhotoIndex keeps the passed value, while m_galleryIndex gets the checked one: with 3
// photos, 5 or -1 becomes 0. With no photos it is also 0, which is no valid position, so later
// code still compares it with the image count.
CRVNFeedModalGalleryView::CRVNFeedModalGalleryView(std::vector<std::optional<fnd::URL>> photosURL, std::vector<std::string> captions,
    float clipSideSize, int currentPhotoIndex)
    : m_photosURL(std::move(photosURL))
    , m_captions(std::move(captions))
    , m_currentPhotoIndex(currentPhotoIndex)
    , m_clipSideSize(clipSideSize)
{
    // A start outside the photos (a card's stale index) starts at the first.
    m_galleryIndex = currentPhotoIndex >= 0 && static_cast<size_t>(currentPhotoIndex) < m_photosURL.size() ? currentPhotoIndex : 0;
}

std::shared_ptr<CRVNFeedModalGalleryView> CRVNFeedModalGalleryView::create(std::vector<std::optional<fnd::URL>> photosURL,
    std::vector<std::string> captions, float clipSideSize, int currentPhotoIndex)
{
    // The steps below cannot move into the constructor: loadContent calls shared_from_this, which
    // needs a shared pointer that already owns the page.
    auto page = std::make_shared<CRVNFeedModalGalleryView>(std::move(photosURL), std::move(captions), clipSideSize, currentPhotoIndex);
    page->attachContainer();
    page->loadContent();
    page->createClippingAnimation();
    return page;
}

void CRVNFeedModalGalleryView::loadContent()
{
    // Stays set until layoutSubviews has scrolled to the start photo; meanwhile
    // scrollViewDidScroll ignores every offset.
    m_firstLayoutSubviewWithAccessToScrollViewContentSize = true;

    m_galleryScrollView = ui::ScrollView::create();
    m_galleryScrollView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_galleryScrollView->setUserInteractionEnabled(true);
    m_galleryScrollView->setShowsVerticalScrollIndicator(false);
    m_galleryScrollView->setShowsHorizontalScrollIndicator(false);
    m_galleryScrollView->setBounces(true);
    m_galleryScrollView->setScrollEnabled(true);
    // Clipping is off at rest. runCustomModalAnimationOfType turns it on for a transition and off
    // again once the opening ends.
    m_galleryScrollView->setClipsToBounds(false);
    m_galleryScrollView->setPagingEnabled(true);
    m_galleryScrollView->setBackgroundColor(gfx::Color::clear());
    m_galleryScrollView->setAccessibilityIdentifier("galleryScrollView");
    // The page owns the scroller, so a strong pointer back to the page would form a cycle and keep
    // both alive.
    m_galleryScrollView->setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(std::static_pointer_cast<CRVNFeedModalGalleryView>(shared_from_this())));

    m_unclipPercentage = 0;

    m_galleryScrollContainer = ui::View::create();
    m_galleryScrollContainer->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_galleryScrollContainer->setBackgroundColor(gfx::Color::clear());
    m_galleryScrollContainer->setClipsToBounds(true);

    modalContainerView()->addSubview(m_galleryScrollView);
    m_galleryScrollView->addSubview(m_galleryScrollContainer);

    // A photo without a URL still gets a view, so m_galleryImages and m_photosURL share the same
    // indexes.
    for (const auto& url : m_photosURL) {
        auto photo = CRVNGalleryPhoto::create(url);
        fnd::logMessage("Gallery Photo url: " + (url ? url->absoluteString() : std::string("(null)")));
        photo->setTranslatesAutoresizingMaskIntoConstraints(false);
        addGalleryImage(photo);
    }

    m_galleryFooter = CRVNGalleryFooter::create();
    m_galleryFooter->setTranslatesAutoresizingMaskIntoConstraints(false);
    setModalFooter(m_galleryFooter);
    // The footer counts from 1 and the index from 0: the first of 4 photos is passed as 1 and 4.
    m_galleryFooter->updateFooterWithIndex(m_galleryIndex + 1, static_cast<int>(m_photosURL.size()));
    updateCaptionWithText(captionAt(m_galleryIndex));
}

// Chains the photos from left to right, each as wide as the page, with half a spacing at both ends
// and a full one between neighbours. With a page 300 wide and a spacing of 20, two photos need 10
// + 300 + 20 + 300 + 10 = 640. That is two pages of a scroller 320 wide, so each page stop centres
// one photo.
void CRVNFeedModalGalleryView::addGalleryImage(const std::shared_ptr<CRVNGalleryPhoto>& photo)
{
    // Read before the push_back, after which back() would be the new photo itself.
    const std::shared_ptr<CRVNGalleryPhoto> previous = m_galleryImages.empty() ? nullptr : m_galleryImages.back();
    m_galleryImages.push_back(photo);
    m_galleryScrollContainer->addSubview(photo);

    auto self = shared_from_this();
    const auto& content = m_galleryScrollContainer;
    addConstraint(galleryRule(photo, Attribute::Width, self, Attribute::Width));
    addConstraint(galleryRule(photo, Attribute::CenterY, content, Attribute::CenterY));
    if (previous)
        addConstraint(galleryRule(photo, Attribute::Left, previous, Attribute::Right, kPhotoSpacing));
    else
        addConstraint(galleryRule(photo, Attribute::Left, content, Attribute::Left, kPhotoSpacing / 2));
    // The new page is the last: it, not the one before, ends the content.
    if (m_galleryScrollContainerRigthMostConstraint)
        removeConstraint(m_galleryScrollContainerRigthMostConstraint);
    // Kept in a member so that the next call can remove it. Two such rules at once would pin two
    // photos to the same right edge and conflict.
    m_galleryScrollContainerRigthMostConstraint = galleryRule(photo, Attribute::Right, content, Attribute::Right, -kPhotoSpacing / 2);
    addConstraint(m_galleryScrollContainerRigthMostConstraint);
}

// Call this once the page has a superview; without one the two rules that give the container its
// height are skipped.
void CRVNFeedModalGalleryView::setupConstraints()
{
    const auto& container = modalContainerView();
    // The content is as high as the view the overlay put the page in.
    if (auto holder = superview()) {
        holder->addConstraint(galleryRule(container, Attribute::Top, holder, Attribute::Top));
        holder->addConstraint(galleryRule(container, Attribute::Bottom, holder, Attribute::Bottom));
    }
    const auto& scroller = m_galleryScrollView;
    // Half a spacing on each side makes the scroller one spacing wider than the container. This
    // matches the step from one photo to the next in addGalleryImage, so changing one without the
    // other would let the photos drift off centre page by page.
    addConstraint(galleryRule(scroller, Attribute::Left, container, Attribute::Left, -kPhotoSpacing / 2));
    addConstraint(galleryRule(scroller, Attribute::Right, container, Attribute::Right, kPhotoSpacing / 2));
    addConstraint(galleryRule(scroller, Attribute::Top, container, Attribute::Top));
    addConstraint(galleryRule(scroller, Attribute::Bottom, container, Attribute::Bottom));

    const auto& content = m_galleryScrollContainer;
    addConstraint(galleryRule(content, Attribute::Left, scroller, Attribute::Left));
    addConstraint(galleryRule(content, Attribute::Right, scroller, Attribute::Right));
    // Top and bottom follow the container rather than the scroller, so the content keeps the
    // container's height and leaves just the horizontal direction to scroll.
    addConstraint(galleryRule(content, Attribute::Top, container, Attribute::Top));
    addConstraint(galleryRule(content, Attribute::Bottom, container, Attribute::Bottom));
}

void CRVNFeedModalGalleryView::setupModalFooterConstraint()
{
    m_galleryFooter->setupConstraints();
}

void CRVNFeedModalGalleryView::layoutSubviews()
{
    CRVNModalView::layoutSubviews();
    // Waits for the first layout in which the scroller has a content size, then runs once. Index 2
    // with a scroller 320 wide gives an offset of 640. Should setting it call scrollViewDidScroll,
    // that method computes 2 again and returns without touching the footer.
    if (m_firstLayoutSubviewWithAccessToScrollViewContentSize && m_galleryScrollView->contentSize() != gfx::Size { 0, 0 }) {
        m_firstLayoutSubviewWithAccessToScrollViewContentSize = false;
        const gfx::Point offset = m_galleryScrollView->contentOffset();
        m_galleryScrollView->setContentOffset({ m_galleryScrollView->frame().width() * m_galleryIndex, offset.y });
    }
    // The check covers an empty gallery, where the index is 0 but there is no photo.
    if (static_cast<size_t>(m_galleryIndex) < m_galleryImages.size())
        m_galleryImages[static_cast<size_t>(m_galleryIndex)]->setUnclipPercentage(m_unclipPercentage);
}

void CRVNFeedModalGalleryView::scrollViewDidScroll(ui::ScrollView& scrollView)
{
    // Until the start offset is set, the offset still reads the first photo.
    if (m_firstLayoutSubviewWithAccessToScrollViewContentSize || m_photosURL.empty())
        return;
    const double width = scrollView.frame().width();
    // A scroller not yet laid out has no width to divide by.
    if (width <= 0)
        return;
    const double x = scrollView.contentOffset().x;
    // Rounds to the nearest page. With a width of 320, an offset of 470 gives floor(0.97) + 1 = 1,
    // and 500 gives floor(1.06) + 1 = 2. Pulling past either end gives a number outside the
    // photos, such as -1 for an offset of -200, hence the clamp.
    const double nearest = std::floor((x - width / 2) / width) + 1;
    // The early return for an empty list keeps this unsigned subtraction from wrapping around.
    const double last = static_cast<double>(m_photosURL.size() - 1);
    const int index = static_cast<int>(std::clamp(nearest, 0.0, last));
    // Many offsets fall on the same page; stopping here restarts the footer animation only when
    // the photo really changes.
    if (index == m_galleryIndex)
        return;
    m_galleryIndex = index;
    onCurrentGalleyIndexChange(index);
}

std::string CRVNFeedModalGalleryView::captionAt(int index) const
{
    // There may be fewer captions than photos; a photo without one gets an empty text, which
    // clears the caption of the photo before it.
    return index >= 0 && static_cast<size_t>(index) < m_captions.size() ? m_captions[static_cast<size_t>(index)] : std::string();
}

void CRVNFeedModalGalleryView::onCurrentGalleyIndexChange(int index)
{
    m_galleryFooter->updateFooterWithIndex(index + 1, static_cast<int>(m_photosURL.size()));
    updateCaptionWithText(captionAt(index));
    // A caption of another height moves the footer's contents smoothly.
    ui::ViewAnimation::removeAllAnimations(*m_galleryFooter);
    // The new texts are already set, so the layout forced inside the block is the change being
    // animated. Removing running animations first keeps quick swipes from overlapping. The block
    // holds its own pointer to the footer and does not depend on the page.
    ui::ViewAnimation::animateWithDuration(kFooterLayoutDuration, [footer = m_galleryFooter] {
        footer->setNeedsLayout();
        footer->layoutIfNeeded();
    });
}

void CRVNFeedModalGalleryView::updateCaptionWithText(const std::string& text)
{
    m_galleryFooter->updateCaptionWithText(text);
}

void CRVNFeedModalGalleryView::setUnclipPercentageAndLayOut(float percentage)
{
    m_unclipPercentage = percentage;
    setNeedsLayout();
    // Runs the pending layout at once, so the photo has the value within the same frame.
    layoutIfNeeded();
}

void CRVNFeedModalGalleryView::createClippingAnimation()
{
    // Each frame writes the page's unclipPercentage and lays the page out, so the current photo
    // follows through the page's layout step.
    auto property = ui::AnimationProperty::make<CRVNFeedModalGalleryView>(
        kUnclipPercentagePropertyName, [](CRVNFeedModalGalleryView&) { return ui::AnimationValue(0.0); },
        [](CRVNFeedModalGalleryView& page, const ui::AnimationValue& value) { page.setUnclipPercentageAndLayOut(static_cast<float>(value.toDouble())); });
    // Both animations are created once and reused, with their ends and duration set on each run.
    // The clip animation relies on that, because its property's getter reports a constant 0.0
    // rather than the current percentage.
    m_clipAnimation = ui::BasicAnimation::animationWithProperty(property);
    m_footerAlphaAnimation = ui::BasicAnimation::animationWithProperty(ui::AnimationProperties::viewAlpha());
}

void CRVNFeedModalGalleryView::runCustomModalAnimationOfType(CRVNModalAnimationType type, double duration)
{
    const bool opening = type == CRVNModalAnimationType::Opening;
    // Types other than opening and closing change nothing, not even the clipping.
    if (!opening && type != CRVNModalAnimationType::Closing)
        return;
    auto& engine = ui::AnimationEngine::shared();
    auto self = std::static_pointer_cast<CRVNFeedModalGalleryView>(shared_from_this());
    // The neighbours stay whole: the scroller hides them while the page grows or shrinks.
    m_galleryScrollView->setClipsToBounds(true);
    // Opening runs from 0 to 1 and closing from 1 to 0, whatever value m_unclipPercentage holds at
    // that moment.
    m_clipAnimation->setFromValue(ui::AnimationValue(opening ? 0.0 : 1.0));
    m_clipAnimation->setToValue(ui::AnimationValue(opening ? 1.0 : 0.0));
    m_clipAnimation->setDuration(duration);
    if (opening) {
        // The page owns the animation and the animation owns this block, so a strong pointer here
        // would keep the page alive in a cycle.
        m_clipAnimation->setCompletionBlock([weak = std::weak_ptr(self)](ui::Animation&, bool) {
            if (auto page = weak.lock())
                page->m_galleryScrollView->setClipsToBounds(false);
        });
    } else {
        // The animation object is shared by both directions. Without this reset the block left
        // from the opening would switch clipping off when the closing ends.
        m_clipAnimation->setCompletionBlock({});
    }
    engine.addAnimation(self, m_clipAnimation, opening ? kUnclipAnimationKey : kClipAnimationKey);

    // Fades the footer's protection image, not the whole footer, in step with the clip animation:
    // in while opening, out while closing.
    m_footerAlphaAnimation->setFromValue(ui::AnimationValue(opening ? 0.0 : 1.0));
    m_footerAlphaAnimation->setToValue(ui::AnimationValue(opening ? 1.0 : 0.0));
    m_footerAlphaAnimation->setDuration(duration);
    engine.addAnimation(std::static_pointer_cast<ui::View>(m_galleryFooter->footerProtectionImageView()), m_footerAlphaAnimation,
        kFooterProtectionAlphaAnimationKey);
}

double CRVNFeedModalGalleryView::animationScale() const
{
    // With no photo at the index there is no thumbnail to scale from, and the result is 0.
    if (static_cast<size_t>(m_galleryIndex) >= m_galleryImages.size())
        return 0;
    return m_galleryImages[static_cast<size_t>(m_galleryIndex)]->thumbnailScaleForClipSideSize(m_clipSideSize);
}

// Tells the card which photo was showing at the end rather than the one it opened with: opened at
// 0 and swiped to 2, it receives 2. When no card is found for the presenting object, nothing is
// updated.
void CRVNFeedModalGalleryView::dismissalCompletedForPresentingObject(const std::shared_ptr<void>& presentingObject)
{
    if (auto card = QMFeedItemGalleryTableViewCell::galleryCardForPresentingObject(presentingObject))
        card->updateThumbnailPhotoWithIndex(m_galleryIndex);
}
