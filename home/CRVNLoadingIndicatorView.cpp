/*
 * Covers a view with a dimming overlay that fades in and out, using the covered view's own subview
 * list as the only record of whether one is there. Showing and hiding both begin by searching that
 * list, so callers must pass the same view to each. The hiding flag and the fade counter live on
 * the overlay and let a late fade-out callback tell whether its removal still stands.
 */
#include "home/CRVNLoadingIndicatorView.h"

#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewAnimation.h"

std::shared_ptr<CRVNLoadingIndicatorView> CRVNLoadingIndicatorView::create()
{
    auto overlay = std::make_shared<CRVNLoadingIndicatorView>();
    overlay->loadContent();
    // Comes after loadContent, which makes the indicator to be centred, and stays out of the
    // constructor because shared_from_this needs an owning shared_ptr.
    overlay->setupConstraints();
    return overlay;
}

void CRVNLoadingIndicatorView::loadContent()
{
    setBackgroundColor(gfx::Color::black().withAlpha(kBackgroundAlpha));
    setAlpha(0);
    m_indicatorView = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::White);
    m_indicatorView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_indicatorView->startAnimating();
    addSubview(m_indicatorView);
}

void CRVNLoadingIndicatorView::setupConstraints()
{
    auto self = shared_from_this();
    for (auto attribute : { ui::LayoutAttribute::CenterX, ui::LayoutAttribute::CenterY })
        addConstraint(ui::LayoutConstraint::constraintWithItem(m_indicatorView, attribute, ui::LayoutRelation::Equal, self, attribute, 1.0, 0));
}

std::shared_ptr<CRVNLoadingIndicatorView> CRVNLoadingIndicatorView::loadingViewForView(const ui::View& view)
{
    const auto& subviews = view.subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (auto overlay = std::dynamic_pointer_cast<CRVNLoadingIndicatorView>(*it))
            return overlay;
    }
    return nullptr;
}

void CRVNLoadingIndicatorView::showLoadingForView(const std::shared_ptr<ui::View>& view)
{
    if (!view)
        return;
    if (auto overlay = loadingViewForView(*view)) {
        if (overlay->m_hiding) // taken back before its fade-out ends
            overlay->fadeIn();
        return;
    }
    auto overlay = create();
    overlay->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The "|" in the formats below stands for the superview, so the overlay has to be attached
    // before its constraints are built.
    view->addSubview(overlay);
    ui::LayoutConstraint::ViewMap views { { "activity", overlay } };
    for (const char* format : { "H:|[activity]|", "V:|[activity]|" }) {
        auto constraints = ui::LayoutConstraint::constraintsWithVisualFormat(format, 0, {}, views);
        overlay->m_fillConstraints.insert(overlay->m_fillConstraints.end(), constraints.begin(), constraints.end());
        view->addConstraints(constraints);
    }
    overlay->fadeIn();
}

void CRVNLoadingIndicatorView::fadeIn()
{
    m_hiding = false;
    ++m_fade;
    ui::ViewAnimation::animateWithDuration(kFadeDuration, [this] { setAlpha(1); });
}

void CRVNLoadingIndicatorView::hideLoadingForView(const std::shared_ptr<ui::View>& view)
{
    if (!view)
        return;
    auto overlay = loadingViewForView(*view);
    if (!overlay || overlay->m_hiding)
        return;
    overlay->m_hiding = true;
    const uint64_t fade = ++overlay->m_fade;
    std::weak_ptr<CRVNLoadingIndicatorView> weakOverlay = overlay;
    ui::ViewAnimation::animateWithDuration(kFadeDuration, [&overlay] { overlay->setAlpha(0); }, [weakOverlay, fade](bool) {
        auto overlay = weakOverlay.lock();
        // Example: a hide takes m_fade to 2, a show to 3 and a second hide to 4. The first hide's
        // callback then finds m_hiding true but 2 against 4, and leaves the removal to the second.
        if (!overlay || !overlay->m_hiding || overlay->m_fade != fade)
            return;
        // The constraints were added to the superview, which can be reached from here only while
        // the overlay is still attached.
        if (auto superview = overlay->superview())
            superview->removeConstraints(overlay->m_fillConstraints);
        overlay->m_fillConstraints.clear();
        overlay->removeFromSuperview();
    });
}
