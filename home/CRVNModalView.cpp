/*
 * Pins a page's content container to the page, fades the page in and out, and tells its delegate
 * when its size can be read. Subclasses hang their own views and constraints on the container
 * through setupConstraints, which runs last. Two flags decide which layout passes reach the
 * delegate.
 */
#include "home/CRVNModalView.h"

#include "platform/ui/AnimationEngine.h"
#include "platform/ui/AnimationProperties.h"
#include "platform/ui/LayoutConstraint.h"
#include "util/CRVNDeviceUtil.h"

#include <algorithm>

namespace {

using Attribute = ui::LayoutAttribute;

std::shared_ptr<ui::LayoutConstraint> pinToPage(const std::shared_ptr<ui::View>& view, Attribute attribute,
    const std::shared_ptr<ui::View>& page, Attribute pageAttribute, double multiplier = 1)
{
    return ui::LayoutConstraint::constraintWithItem(view, attribute, ui::LayoutRelation::Equal, page, pageAttribute, multiplier, 0);
}

} // namespace

CRVNModalView::CRVNModalView()
    : m_modalContainerView(ui::View::create())
    , m_modalAlphaAnimation(ui::BasicAnimation::animationWithProperty(ui::AnimationProperties::viewAlpha()))
{
    // With this left on, constraints derived from the container's frame would compete with the
    // ones setupModalConstraints adds.
    m_modalContainerView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_modalAlphaAnimation->setTimingFunction(ui::AnimationTimingFunction(1.0, 0.01, 0.71, 0.77));
}

std::shared_ptr<CRVNModalView> CRVNModalView::create()
{
    auto page = std::make_shared<CRVNModalView>();
    page->attachContainer();
    return page;
}

// Safe to repeat: create calls it and setupModalConstraints calls it again, and the superview
// check makes the second call do nothing.
void CRVNModalView::attachContainer()
{
    // Not in the constructor: a view joins its superview through the superview's shared_ptr.
    if (m_modalContainerView->superview().get() != this)
        addSubview(m_modalContainerView);
}

void CRVNModalView::setupModalConstraints()
{
    attachContainer();
    auto self = shared_from_this();
    const auto& container = m_modalContainerView;
    addConstraint(pinToPage(container, Attribute::Top, self, Attribute::Top));
    addConstraint(pinToPage(container, Attribute::Bottom, self, Attribute::Bottom));
    if (isIPadDevice()) {
        addConstraint(pinToPage(container, Attribute::CenterX, self, Attribute::CenterX));
        // A share of 0.6 on a page 1000 points wide gives a 600 point container; a subclass
        // returning 1.4 is held to the full width.
        addConstraint(pinToPage(container, Attribute::Width, self, Attribute::Width, std::clamp(maxTabletModalWidthPercentage(), 0.0, 1.0)));
    } else {
        addConstraint(pinToPage(container, Attribute::Left, self, Attribute::Left));
        addConstraint(pinToPage(container, Attribute::Right, self, Attribute::Right));
    }
    setupConstraints();
}

void CRVNModalView::runCustomModalAnimationOfType(CRVNModalAnimationType type, double duration)
{
    double from = 0, to = 0;
    switch (type) {
    case CRVNModalAnimationType::Opening:
        from = 0.5, to = 1.0;
        break;
    case CRVNModalAnimationType::Closing:
        from = 1.0, to = 0.0;
        break;
    default:
        // An unknown type leaves the alpha and any running fade untouched.
        return;
    }
    m_modalAlphaAnimation->setDuration(duration);
    m_modalAlphaAnimation->setFromValue(ui::AnimationValue(from));
    m_modalAlphaAnimation->setToValue(ui::AnimationValue(to));
    // The page itself takes the start value before the engine gets the animation. One animation
    // object, under one key, serves both directions, so its values are set anew on each run.
    setAlpha(from);
    ui::AnimationEngine::shared().addAnimation(std::static_pointer_cast<ui::View>(shared_from_this()), m_modalAlphaAnimation, kModalAlphaAnimationKey);
}

void CRVNModalView::layoutSubviews()
{
    // The overlay hears of the page's size on the first pass after it became the delegate, and
    // on the pass after the page asked to be placed again.
    if (!m_firstLayoutSubview && !m_placementPending)
        return;
    // The flags are cleared only when a delegate is alive, so a pass without one leaves the report
    // owed. Clearing them before the call lets a placement request made inside the callback
    // survive.
    if (auto delegate = m_delegate.lock()) {
        m_firstLayoutSubview = false;
        m_placementPending = false;
        delegate->modalViewSizeAvailable();
    }
}

void CRVNModalView::setNeedsModalPlacement()
{
    // Both steps are needed: without the flag layoutSubviews would return early, and without the
    // layout request there might be no pass to report.
    m_placementPending = true;
    setNeedsLayout();
}
