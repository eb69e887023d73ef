/*
 * Shows one modal page at a time over a superview: a dimming view at the back, the page in a
 * scroll view, a header above it and, if the page has one, a footer at the bottom.
 * presentModalWithScreenPosition() rebuilds this stack, addModalView() wires the page in, and
 * modalViewSizeAvailable() centres the page or pins it under the header. runModalAnimation() grows
 * the scroll view from a screen point and shrinks it back there on closing; the end of the closing
 * scale runs cleanUp(), which tells the page and the delegate. m_isOpen, m_isClosing and
 * m_isTransitioning decide which dismiss requests count.
 */
#include "home/CRVNModalController.h"

#include "platform/ui/AnimationEngine.h"
#include "platform/ui/AnimationProperties.h"
#include "platform/ui/Screen.h"
#include "util/CRVNDeviceUtil.h"
#include "util/CRVNTextCase.h"

#include <algorithm>

namespace {

using Attribute = ui::LayoutAttribute;

// The same four values as the dimming view's fade; change both places together to keep the curves
// alike.
const ui::AnimationTimingFunction kSlideTiming(0.7, 0.96, 0.41, 0.98);

// Only builds the constraint. The caller adds it to a view that contains both ends.
std::shared_ptr<ui::LayoutConstraint> modalPin(const std::shared_ptr<ui::View>& view, Attribute attribute,
    const std::shared_ptr<ui::View>& other, Attribute otherAttribute, double constant = 0)
{
    return ui::LayoutConstraint::constraintWithItem(view, attribute, ui::LayoutRelation::Equal, other, otherAttribute, 1, constant);
}

// The format must call its view "item", the one name in the map.
std::vector<std::shared_ptr<ui::LayoutConstraint>> visualFormat(const std::string& format, const std::shared_ptr<ui::View>& item)
{
    return ui::LayoutConstraint::constraintsWithVisualFormat(format, 0, {}, { { "item", item } });
}

// The scroll view's content area: its size, which the page's constraints give it, is the scroll
// view's content size.
class ModalContentArea : public ui::View {
public:
    std::string className() const override { return "ModalContentArea"; }
    void layoutSubviews() override
    {
        // Runs on each layout pass, so a page that changes height also changes how far the scroll
        // view can scroll. Under any other kind of superview it does nothing.
        if (auto scrollView = std::dynamic_pointer_cast<ui::ScrollView>(superview()))
            scrollView->setContentSize(bounds().size);
    }
};

// Starts `animation` on `target` from `from` to `to`, first setting the model value to `from`.
void slide(const std::shared_ptr<ui::LayoutConstraint>& target, const std::shared_ptr<ui::BasicAnimation>& animation,
    double from, double to, const char* key)
{
    // A missing constraint is skipped, so callers may pass one that has not been made.
    if (!target)
        return;
    target->setConstant(from);
    animation->setFromValue(ui::AnimationValue(from));
    animation->setToValue(ui::AnimationValue(to));
    ui::AnimationEngine::shared().addAnimation(target, animation, key);
}

} // namespace

// The header's delegate is set here because the constructor has no shared owner yet from which to
// take a weak pointer.
std::shared_ptr<CRVNModalController> CRVNModalController::create(const std::shared_ptr<ui::View>& superView)
{
    auto controller = std::make_shared<CRVNModalController>(superView);
    controller->m_modalHeaderView->setDelegate(std::weak_ptr<CRVNModalHeaderViewDelegate>(controller));
    return controller;
}

CRVNModalController::CRVNModalController(std::weak_ptr<ui::View> superView)
    : m_superview(std::move(superView))
    , m_backgroundView(CRVNModalBackgroundView::create())
    , m_modalHeaderView(CRVNModalHeaderView::create())
{
    m_backgroundView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_backgroundView->setAccessibilityIdentifier("modalBackground");
    m_modalHeaderView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_modalHeaderView->setAccessibilityIdentifier("modalHeader");
    m_modalHeaderView->setupConstraints();
    createAnimations();
}

void CRVNModalController::createAnimations()
{
    m_modalScaleAnimation = ui::SpringAnimation::animationWithProperty(ui::AnimationProperties::viewScaleXY());
    // The scale is a spring with no duration set, while the four translations below last
    // kTranslationDuration. Closing is complete when the spring ends, not when the slides do.
    m_modalScaleAnimation->setSpringBounciness(kSpringBounciness);
    m_modalScaleAnimation->setSpringSpeed(kSpringSpeed);
    m_modalYTranslationAnimation = ui::BasicAnimation::animationWithProperty(ui::AnimationProperties::layoutConstraintConstant());
    m_modalXTranslationAnimation = ui::BasicAnimation::animationWithProperty(ui::AnimationProperties::layoutConstraintConstant());
    m_headerTranslationAnimation = ui::BasicAnimation::animationWithProperty(ui::AnimationProperties::layoutConstraintConstant());
    m_modalFooterTranslationAnimation = ui::BasicAnimation::animationWithProperty(ui::AnimationProperties::layoutConstraintConstant());
    for (const auto& animation : { m_modalYTranslationAnimation, m_modalXTranslationAnimation, m_headerTranslationAnimation, m_modalFooterTranslationAnimation })
        animation->setDuration(kTranslationDuration);
    // Only the header and footer get this curve; the page's two translations keep the animation's
    // own timing.
    m_headerTranslationAnimation->setTimingFunction(kSlideTiming);
    m_modalFooterTranslationAnimation->setTimingFunction(kSlideTiming);
}

void CRVNModalController::presentModalWithScreenPosition(gfx::Point screenPosition, std::shared_ptr<CRVNModalView> modalView,
    const std::optional<std::string>& title, std::weak_ptr<void> presentingObject, bool animated)
{
    // A missing superview or page ends the call before the delegate hears anything, so
    // modalWillOpen() is not sent for a presentation that cannot happen.
    auto superView = m_superview.lock();
    if (!superView || !modalView)
        return;
    if (auto delegate = m_delegate.lock())
        delegate->modalWillOpen();

    m_presentingObject = std::move(presentingObject);
    // Remembered for the close as well: dismissModal() and cleanUp() choose their path by it.
    m_hasAnimation = animated;
    // Cancels a close still under way: its completion checks this flag and would otherwise clean
    // up the new page.
    m_isClosing = false;
    // The closing animation uses this point too, so the page shrinks back to where it came from.
    m_lastCurrentModalInitialPosition = screenPosition;
    // Without a title the header keeps the text it had before.
    if (title)
        m_modalHeaderView->updateTitleText(upperCasedString(*title));

    // The pages of an earlier presentation that stayed (closed without animation) go first.
    if (m_scrollView)
        m_scrollView->removeFromSuperview();
    if (m_currentModalFooter)
        m_currentModalFooter->removeFromSuperview();

    // The superview keeps the constraints of views that left it: those of the last presentation
    // would hold the header and background again.
    superView->removeConstraints(m_superviewConstraints);
    m_superviewConstraints.clear();

    // Taking both out and adding them again puts them above anything the superview has gained
    // since, with the dimming below the header.
    m_backgroundView->removeFromSuperview();
    m_modalHeaderView->removeFromSuperview();
    superView->addSubview(m_backgroundView);
    superView->addSubview(m_modalHeaderView);
    holdInSuperview(*superView, visualFormat("H:|[item]|", m_backgroundView));
    holdInSuperview(*superView, visualFormat("V:|[item]|", m_backgroundView));
    holdInSuperview(*superView, visualFormat("H:|[item]|", m_modalHeaderView));
    holdInSuperview(*superView, visualFormat("V:[item(==66)]", m_modalHeaderView));
    // An animated header starts one header height above the top edge and is slid down by
    // runModalAnimation(); otherwise it is in place at once.
    m_modalHeaderTopConstraint = modalPin(m_modalHeaderView, Attribute::Top, superView, Attribute::Top, animated ? -kHeaderHeight : 0);
    holdInSuperview(*superView, { m_modalHeaderTopConstraint });

    addModalView(superView, modalView);
    m_isOpen = true;

    // The page has to be laid out by now, because the animation reads the scroll view's width and
    // the footer's height.
    if (animated)
        runModalAnimation(CRVNModalAnimationType::Opening);
    m_backgroundView->presentModal();
}

void CRVNModalController::addModalView(const std::shared_ptr<ui::View>& superView, const std::shared_ptr<CRVNModalView>& modalView)
{
    // A new scroll view for each presentation starts without the transform, scroll offset or
    // constraints of the previous one.
    m_scrollView = ui::ScrollView::create();
    m_scrollView->setBackgroundColor(gfx::Color::clear());
    m_scrollView->setUserInteractionEnabled(true);
    m_scrollView->setShowsVerticalScrollIndicator(false);
    m_scrollView->setBounces(true);
    m_scrollView->setScrollEnabled(true);
    m_scrollView->setClipsToBounds(false);
    m_scrollView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_scrollView->setAccessibilityIdentifier("modalScrollView");
    m_outsideTap.reset();
    // Tapping beside the page closes it except on iPad, where no recognizer is installed.
    if (!isIPadDevice()) {
        std::weak_ptr<CRVNModalController> weakSelf = weak_from_this();
        m_outsideTap = std::make_shared<ui::TapGestureRecognizer>([weakSelf](ui::GestureRecognizer& recognizer) {
            if (auto self = weakSelf.lock())
                self->outsideTapped(recognizer);
        });
        // Touches still reach the page's own controls while the recognizer watches them.
        m_outsideTap->setCancelsTouchesInView(false);
        m_scrollView->addGestureRecognizer(m_outsideTap);
    }
    m_contentArea = std::make_shared<ModalContentArea>();
    m_contentArea->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The area only measures; with interaction off it does not take touches meant for the scroll
    // view.
    m_contentArea->setUserInteractionEnabled(false);

    m_currentModal = modalView;
    modalView->setDelegate(std::weak_ptr<CRVNModalViewDelegate>(shared_from_this()));
    modalView->setTranslatesAutoresizingMaskIntoConstraints(false);

    // The same page may be shown again while it still sits in an earlier scroll view.
    modalView->removeFromSuperview();
    superView->addSubview(m_scrollView);
    m_scrollView->addSubview(m_contentArea);
    m_scrollView->addSubview(modalView);
    // The scroll view was added above the header and does not clip, so the header is raised to
    // keep scrolled content beneath it.
    superView->bringSubviewToFront(*m_modalHeaderView);

    m_scrollViewLeftConstraint = modalPin(m_scrollView, Attribute::Left, superView, Attribute::Left);
    m_scrollViewTopConstraint = modalPin(m_scrollView, Attribute::Top, superView, Attribute::Top);
    holdInSuperview(*superView, { m_scrollViewLeftConstraint, modalPin(m_scrollView, Attribute::Width, superView, Attribute::Width),
                                    modalPin(m_scrollView, Attribute::Height, superView, Attribute::Height), m_scrollViewTopConstraint });
    // The content area spans the scroll view across; its height is the page's bottom, none without it.
    auto noHeight = ui::LayoutConstraint::constraintWithItem(m_contentArea, Attribute::Height, ui::LayoutRelation::Equal, nullptr, Attribute::NotAnAttribute, 1, 0);
    // At priority 1 this zero height gives way to the page's bottom pin and takes effect only when
    // that pin is removed for a centred page, leaving no content height to scroll.
    noHeight->setPriority(1);
    m_scrollView->addConstraints({ modalPin(m_contentArea, Attribute::Top, m_scrollView, Attribute::Top),
        modalPin(m_contentArea, Attribute::Left, m_scrollView, Attribute::Left), modalPin(m_contentArea, Attribute::Width, m_scrollView, Attribute::Width),
        noHeight });
    m_currentModalCenterYConstraint.reset();
    m_currentModalPlaced = false;
    // Top and bottom are kept in members because modalViewSizeAvailable() removes them to centre
    // the page and may add the same two again.
    m_currentModalTopConstraint = modalPin(modalView, Attribute::Top, m_contentArea, Attribute::Top);
    m_currentModalBottomConstraint = modalPin(modalView, Attribute::Bottom, m_contentArea, Attribute::Bottom);
    m_scrollView->addConstraints({ m_currentModalTopConstraint, m_currentModalBottomConstraint,
        modalPin(modalView, Attribute::CenterX, m_scrollView, Attribute::CenterX) });
    // The width follows the superview, less the margin, and is held there because the superview
    // contains both views.
    holdInSuperview(*superView, { modalPin(modalView, Attribute::Width, superView, Attribute::Width, -kModalWidthMargin) });

    m_currentModalFooter = modalView->modalFooter();
    m_modalFooterBottomConstraint.reset();
    if (m_currentModalFooter) {
        // The footer moves out of the page into the superview, so it stays put while the page
        // scrolls and is not scaled with it.
        m_currentModalFooter->removeFromSuperview();
        m_currentModalFooter->setTranslatesAutoresizingMaskIntoConstraints(false);
        superView->addSubview(m_currentModalFooter);
        holdInSuperview(*superView, visualFormat("H:|[item]|", m_currentModalFooter));
        m_modalFooterBottomConstraint = modalPin(m_currentModalFooter, Attribute::Bottom, superView, Attribute::Bottom);
        holdInSuperview(*superView, { m_modalFooterBottomConstraint });
        modalView->setupModalFooterConstraint();
        m_currentModalFooter->layoutIfNeeded();
    }

    modalView->setupModalConstraints();
    m_scrollView->layoutIfNeeded();
    // The page's placement, once its size is known, changes its constraints: settle them.
    superView->layoutIfNeeded();
}

// Everything added to the superview should go through here: the next presentation removes exactly
// what this list records.
void CRVNModalController::holdInSuperview(ui::View& superView, const std::vector<std::shared_ptr<ui::LayoutConstraint>>& constraints)
{
    superView.addConstraints(constraints);
    m_superviewConstraints.insert(m_superviewConstraints.end(), constraints.begin(), constraints.end());
}

// Places the page by its current height and may be called again as that height changes. In an
// 800-point scroll view with a 66-point header, a 600-point page is centred with 100 points above
// and below, while a 900-point page starts at 66 and makes the content 966 high.
void CRVNModalController::modalViewSizeAvailable()
{
    if (!m_currentModal || !m_scrollView)
        return;
    const double height = m_currentModal->frame().height();
    const double available = m_scrollView->bounds().height() - kHeaderHeight;
    if (height > available) {
        // Below the header, the rest reached by scrolling (a centred page that has grown taller
        // than the screen is pinned to the scrolled content again).
        if (m_currentModalCenterYConstraint) {
            // The centring goes before the two pins return, since together they would demand
            // different positions for the page.
            m_scrollView->removeConstraint(m_currentModalCenterYConstraint);
            m_currentModalCenterYConstraint.reset();
            m_scrollView->addConstraints({ m_currentModalTopConstraint, m_currentModalBottomConstraint });
        }
        if (m_currentModalTopConstraint)
            m_currentModalTopConstraint->setConstant(kHeaderHeight);
    } else if (!m_currentModalPlaced) {
        // Only the first placement centres: a page once pinned under the header stays there, so
        // a page whose height depends on its placement cannot flip between the two.
        if (m_currentModalTopConstraint)
            m_scrollView->removeConstraint(m_currentModalTopConstraint);
        if (m_currentModalBottomConstraint)
            m_scrollView->removeConstraint(m_currentModalBottomConstraint);
        m_currentModalCenterYConstraint = modalPin(m_currentModal, Attribute::CenterY, m_scrollView, Attribute::CenterY);
        m_scrollView->addConstraint(m_currentModalCenterYConstraint);
    }
    // Set on both paths, so a pinned page that later shrinks is not centred, and a centred one
    // that still fits is left alone.
    m_currentModalPlaced = true;
    m_scrollView->setNeedsLayout();
}

// Sets up the opening and closing movements from one set of values, swapping start and end. It
// needs m_scrollView, which addModalView() has made before either caller gets here.
void CRVNModalController::runModalAnimation(CRVNModalAnimationType type)
{
    const bool opening = type == CRVNModalAnimationType::Opening;
    const double scale = m_currentModal ? m_currentModal->animationScale() : CRVNModalView::kDefaultAnimationScale;
    const gfx::Point p = m_lastCurrentModalInitialPosition;
    // These offsets bring the scroll view's centre to the start point: y = 200 on an 800-point
    // screen gives a top of -200, and x = 300 in a 400-point scroll view gives a left of 100.
    const double startTop = p.y - ui::Screen::mainScreen().bounds().height() / 2;
    const double startLeft = p.x - m_scrollView->bounds().width() / 2;
    std::weak_ptr<CRVNModalController> weakSelf = weak_from_this();

    const gfx::Size grown { 1, 1 }, shrunk { scale, scale };
    m_modalScaleAnimation->setFromValue(ui::AnimationValue(opening ? shrunk : grown));
    m_modalScaleAnimation->setToValue(ui::AnimationValue(opening ? grown : shrunk));
    m_modalScaleAnimation->setCompletionBlock([weakSelf, opening](ui::Animation&, bool finished) {
        auto self = weakSelf.lock();
        if (!self)
            return;
        if (opening) {
            // Cleared even if the opening was cut short, otherwise dismissModal() would go on
            // refusing requests.
            self->m_isTransitioning = false;
        } else if (finished && self->m_isClosing) {
            // Reached only when the closing scale ran to its end and no new presentation has reset
            // m_isClosing meanwhile.
            self->cleanUp();
        }
    });
    if (opening)
        m_isTransitioning = true;
    // The transform takes the start value before the animation is added, so the page does not show
    // at the wrong size first.
    m_scrollView->setTransform(opening ? gfx::AffineTransform::makeScale(scale, scale) : gfx::AffineTransform::identity());
    ui::AnimationEngine::shared().addAnimation(std::static_pointer_cast<ui::View>(m_scrollView), m_modalScaleAnimation, kScaleAnimationKey);

    slide(m_scrollViewTopConstraint, m_modalYTranslationAnimation, opening ? startTop : 0, opening ? 0 : startTop, kYTranslationAnimationKey);
    slide(m_scrollViewLeftConstraint, m_modalXTranslationAnimation, opening ? startLeft : 0, opening ? 0 : startLeft, kXTranslationAnimationKey);
    if (m_modalHeaderTopConstraint) {
        // The header starts from wherever it is now, so a change of direction does not make it
        // jump.
        const double current = m_modalHeaderTopConstraint->constant();
        slide(m_modalHeaderTopConstraint, m_headerTranslationAnimation, current, opening ? 0 : -kHeaderHeight, kHeaderTranslationAnimationKey);
    }
    if (m_currentModalFooter && m_modalFooterBottomConstraint) {
        // A bottom constant equal to the footer's height puts it just below the superview's edge;
        // 0 brings it fully into view.
        const double footerHeight = m_currentModalFooter->bounds().height();
        const double current = m_modalFooterBottomConstraint->constant();
        slide(m_modalFooterBottomConstraint, m_modalFooterTranslationAnimation, opening ? footerHeight : current, opening ? 0 : footerHeight,
            kFooterTranslationAnimationKey);
    }
    // The page can add its own movement, given the same duration as the slides.
    if (m_currentModal)
        m_currentModal->runCustomModalAnimationOfType(type, kTranslationDuration);
}

// Closes the page once. The header's button, an outside tap and the page itself all end up here,
// so repeated requests must do no harm.
void CRVNModalController::dismissModal()
{
    // Once closed (or while closing), further requests have nothing left to close.
    if (!m_isOpen || m_isClosing)
        return;
    // With no closing animation there is no completion to wait for, so the clean-up runs directly.
    if (!m_hasAnimation) {
        cleanUp();
        return;
    }
    // A request made while the opening scale is still running is dropped, not queued.
    if (!m_currentModal || m_isTransitioning)
        return;
    // Set before the animation starts because its completion runs cleanUp() only while this is
    // true.
    m_isClosing = true;
    runModalAnimation(CRVNModalAnimationType::Closing);
    m_backgroundView->dismissModal();
}

// Ends a presentation. The flags are cleared before the page is told, so a dismiss request made
// from that callback returns at once; the delegate hears last.
void CRVNModalController::cleanUp()
{
    m_isTransitioning = false;
    m_isClosing = false;
    m_isOpen = false;
    // The local copy keeps the page alive after m_currentModal is reset below.
    auto modal = m_currentModal;
    // The presenting object is held weakly, so the page gets null if it has gone by now.
    if (modal)
        modal->dismissalCompletedForPresentingObject(m_presentingObject.lock());
    // The dimming view is absent from this branch because it removes itself when its own fade
    // finishes.
    if (m_hasAnimation) {
        m_modalHeaderView->removeFromSuperview();
        if (modal)
            modal->removeFromSuperview();
        if (m_scrollView)
            m_scrollView->removeFromSuperview();
        m_currentModal.reset();
        if (m_currentModalFooter) {
            m_currentModalFooter->removeFromSuperview();
            m_currentModalFooter.reset();
        }
    }
    if (auto delegate = m_delegate.lock())
        delegate->modalDidClose();
}

void CRVNModalController::outsideTapped(ui::GestureRecognizer& recognizer)
{
    if (recognizer.state() != ui::GestureRecognizerState::Ended || !m_currentModal || !m_scrollView)
        return;
    // The page is a direct subview of the scroll view, so its frame and this location share
    // coordinates even when the content is scrolled.
    const gfx::Point location = recognizer.locationInView(m_scrollView.get());
    if (!m_currentModal->frame().contains(location))
        dismissModal();
}

// The header's close button takes the same path as the other requests, with the same checks.
void CRVNModalController::modalContainerCloseButtonWasPressed()
{
    dismissModal();
}

void CRVNModalController::modalCloseRequested()
{
    dismissModal();
}

// Opening another controller is left to the delegate; the current page is not closed here, and
// without a delegate the request is dropped.
void CRVNModalController::modalRequestedToOpenModalViewController(const std::shared_ptr<ui::ViewController>& viewController)
{
    if (auto delegate = m_delegate.lock())
        delegate->modalRequestedToOpenModalViewController(viewController);
}
