#include "home/CRVNMenuControllerPhone.h"

#include "platform/foundation/Clock.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/AnimationProperties.h"
#include "platform/ui/AnimationTimingFunction.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"

#include <cmath>
#include <string>

using PhoneMenuOperation = CRVNMenuControllerDelegate::Operation;

namespace {

using Attr = ui::LayoutAttribute;
constexpr auto kEqual = ui::LayoutRelation::Equal;

std::shared_ptr<ui::BasicAnimation> easeOutAnimation(std::shared_ptr<ui::AnimationProperty> property)
{
    auto animation = ui::BasicAnimation::animationWithProperty(std::move(property));
    animation->setTimingFunction(ui::AnimationTimingFunction::easeOut());
    return animation;
}

// Starts `animation` on `object` from the object's current value to `to`, over `duration`.
template<typename T>
void startMenuAnimation(const std::shared_ptr<T>& object, const std::shared_ptr<ui::BasicAnimation>& animation,
    const ui::AnimationValue& to, float duration, std::string_view key)
{
    animation->setFromValue(animation->property()->read(object.get()));
    animation->setToValue(to);
    animation->setDuration(duration);
    ui::AnimationEngine::shared().addAnimation(object, animation, std::string(key));
}

} // namespace

std::shared_ptr<CRVNMenuControllerPhone> CRVNMenuControllerPhone::create(std::shared_ptr<ui::View> openViewContainer,
    std::shared_ptr<ui::View> closedViewContainer, std::shared_ptr<ui::View> lastAddedFeed, Sources sources)
{
    std::shared_ptr<CRVNMenuControllerPhone> controller(new CRVNMenuControllerPhone(
        std::move(openViewContainer), std::move(closedViewContainer), std::move(lastAddedFeed), std::move(sources)));
    controller->attach();
    controller->addOpenMenuTapRecognizer();
    controller->createMenuAnimations();
    return controller;
}

CRVNMenuControllerPhone::CRVNMenuControllerPhone(std::shared_ptr<ui::View> openViewContainer,
    std::shared_ptr<ui::View> closedViewContainer, std::shared_ptr<ui::View> lastAddedFeed, Sources sources)
    : CRVNMenuController(CRVNMenuView::create(), CRVNMenuFooterView::create(), std::move(sources))
    , m_afterLastFeedMenuContainer(ui::View::create())
    , m_openViewContainer(std::move(openViewContainer))
    , m_closedViewContainer(std::move(closedViewContainer))
    , m_lastAddedFeed(std::move(lastAddedFeed))
{
    m_afterLastFeedMenuContainer->setTranslatesAutoresizingMaskIntoConstraints(false);
    setMenuIsTransitioning(false);
    setMenuOn(false);
}

CRVNMenuControllerPhone::~CRVNMenuControllerPhone()
{
    if (m_pendingPullEnd)
        m_pendingPullEnd->cancel();
}

std::weak_ptr<CRVNMenuControllerPhone> CRVNMenuControllerPhone::weakSelf()
{
    return std::static_pointer_cast<CRVNMenuControllerPhone>(shared_from_this());
}

// MARK: - Placement

void CRVNMenuControllerPhone::setupConstraints()
{
    m_openViewContainer->addSubview(menuFooterView());
    m_closedViewContainer->addSubview(m_afterLastFeedMenuContainer);
    setupConstraintsAfterLastAddedFeed();
    m_closedViewContainer->layoutIfNeeded();
    setupMenuConstraints();
    const gfx::Rect container = m_openViewContainer->bounds();
    menuFooterView()->setFrame({ 0, container.size.height, container.size.width, kFooterHeight });
    menuFooterView()->setupConstraints();
    menuView()->setupConstraints();
}

void CRVNMenuControllerPhone::setupConstraintsAfterLastAddedFeed()
{
    const auto& placeholder = m_afterLastFeedMenuContainer;
    std::vector<std::shared_ptr<ui::LayoutConstraint>> constraints {
        ui::LayoutConstraint::constraintWithItem(placeholder, Attr::Left, kEqual, m_openViewContainer, Attr::Left, 1, 0),
        ui::LayoutConstraint::constraintWithItem(placeholder, Attr::Right, kEqual, m_openViewContainer, Attr::Right, 1, 0),
        ui::LayoutConstraint::constraintWithItem(placeholder, Attr::Height, kEqual, m_openViewContainer, Attr::Height, 1, 0),
        ui::LayoutConstraint::constraintWithItem(placeholder, Attr::Bottom, kEqual, m_closedViewContainer, Attr::Bottom, 1, 0),
    };
    if (m_lastAddedFeed)
        constraints.push_back(ui::LayoutConstraint::constraintWithItem(placeholder, Attr::Top, kEqual, m_lastAddedFeed, Attr::Bottom, 1, 0));
    else
        constraints.push_back(ui::LayoutConstraint::constraintWithItem(placeholder, Attr::Top, kEqual, m_closedViewContainer, Attr::Top, 1, 0));
    if (auto host = m_openViewContainer->superview())
        host->addConstraints(constraints);
    else
        ui::LayoutConstraint::activateConstraints(constraints);
}

void CRVNMenuControllerPhone::setupMenuConstraints()
{
    const auto& menu = menuView();
    menu->removeFromSuperview();
    m_openViewContainer->addSubview(menu);
    m_topMenuViewConstraint = ui::LayoutConstraint::constraintWithItem(
        menu, Attr::Top, kEqual, m_openViewContainer, Attr::Top, 1, m_openViewContainer->bounds().size.height);
    m_openViewContainer->addConstraints({
        ui::LayoutConstraint::constraintWithItem(menu, Attr::Left, kEqual, m_openViewContainer, Attr::Left, 1, 0),
        ui::LayoutConstraint::constraintWithItem(menu, Attr::Width, kEqual, m_openViewContainer, Attr::Width, 1, 0),
        ui::LayoutConstraint::constraintWithItem(menu, Attr::Height, kEqual, m_openViewContainer, Attr::Height, 1, 0),
        m_topMenuViewConstraint,
    });
}

gfx::Point CRVNMenuControllerPhone::afterLastFeedMenuPositionRelativeToView(const ui::View* view) const
{
    const gfx::Point origin = m_afterLastFeedMenuContainer->frame().origin;
    if (auto parent = m_afterLastFeedMenuContainer->superview())
        return parent->convertPointToView(origin, view);
    return origin;
}

double CRVNMenuControllerPhone::restingPosition() const
{
    auto host = m_openViewContainer->superview();
    return afterLastFeedMenuPositionRelativeToView(host.get()).y;
}

double CRVNMenuControllerPhone::topConstant() const
{
    return m_topMenuViewConstraint ? m_topMenuViewConstraint->constant() : 0;
}

void CRVNMenuControllerPhone::setTopConstant(double constant)
{
    if (m_topMenuViewConstraint)
        m_topMenuViewConstraint->setConstant(constant);
}

void CRVNMenuControllerPhone::updateMenuPositionRelativeToLastFeedMenuPosition()
{
    if (!m_openingViaToggle)
        setTopConstant(restingPosition());
}

// MARK: - Drag

void CRVNMenuControllerPhone::menuDidStartOpeningByDragdWithInitialTouchLocation(gfx::Point location)
{
    m_openingViaToggle = false;
    setMenuIsTransitioning(true);
    m_lastYLocation = location.y;
    m_yOffsetAccumulatedDrag = 0;
    setTopConstant(restingPosition());
    m_openViewContainer->bringSubviewToFront(*menuFooterView());
}

void CRVNMenuControllerPhone::menuIsBeingOpenedByDragWithCurrentTouchLocation(gfx::Point location)
{
    const double delta = location.y - m_lastYLocation;
    const double constant = topConstant();
    if (constant + delta < 0) {
        setTopConstant(0);
    } else {
        setTopConstant(constant + delta);
        m_yOffsetAccumulatedDrag += delta;
        const double resting = restingPosition();
        // A resting place at the container's very top leaves no way to go: the drag counts as all of it.
        const double progress = resting > 0 ? std::fabs(m_yOffsetAccumulatedDrag) / resting : 1;
        updateTransitionElementsWithProgress(static_cast<float>(progress));
    }
    m_lastYLocation = location.y;
}

void CRVNMenuControllerPhone::menuDidStopOpeningByDragWithEndTouchLocation(gfx::Point)
{
    setMenuIsTransitioning(false);
    setTopConstant(restingPosition());
}

void CRVNMenuControllerPhone::checkMenuStateForOpenDragThreshold(float threshold)
{
    if (std::fabs(m_yOffsetAccumulatedDrag) > threshold)
        openMenu();
    else
        closeMenu();
}

void CRVNMenuControllerPhone::updateTransitionElementsWithProgress(float progress)
{
    menuView()->menuTitleView()->setAlpha(1 - progress);
    menuView()->fadeMaskView()->setAlpha(kClosedMaskAlpha - kClosedMaskAlpha * progress);
    const auto& footer = menuFooterView();
    const gfx::Rect frame = footer->frame();
    footer->setFrame({ 0, m_openViewContainer->bounds().size.height - kFooterHeight * progress, frame.size.width, frame.size.height });
}

// MARK: - Opening and closing

void CRVNMenuControllerPhone::openMenu()
{
    removeOpenMenuTapRecognizer();
    playOpenMenuAnimationWithDuration(kToggleDuration);
    if (!isMenuOn())
        sendToDelegate(PhoneMenuOperation::didOpenMenu, [](auto& delegate) { delegate.didOpenMenu(); });
    setMenuOn(true);
}

void CRVNMenuControllerPhone::closeMenu()
{
    playCloseMenuAnimationWithDuration(kToggleDuration);
    if (isMenuOn())
        sendToDelegate(PhoneMenuOperation::didCloseMenu, [](auto& delegate) { delegate.didCloseMenu(); });
    setMenuOn(false);
    m_openingViaToggle = false;
}

void CRVNMenuControllerPhone::openMenuWithDuration(float duration)
{
    if (!menuIsTransitioning())
        m_openViewContainer->bringSubviewToFront(*menuFooterView());
    sendToDelegate(PhoneMenuOperation::menuTransitionOpenDidStart, [](auto& delegate) { delegate.menuTransitionOpenDidStart(); });
    playOpenMenuAnimationWithDuration(duration);
}

void CRVNMenuControllerPhone::closeMenuWithDuration(float duration)
{
    playCloseMenuAnimationWithDuration(duration);
}

void CRVNMenuControllerPhone::toggleMenu()
{
    toggleMenuWithDuration(kToggleDuration);
}

void CRVNMenuControllerPhone::toggleMenuWithDuration(float duration)
{
    const bool wasOn = isMenuOn();
    m_closingViaToggle = wasOn;
    m_openingViaToggle = !wasOn;
    if (wasOn) {
        closeMenuWithDuration(duration);
        sendToDelegate(PhoneMenuOperation::didCloseMenu, [](auto& delegate) { delegate.didCloseMenu(); });
    } else {
        openMenuWithDuration(duration);
        removeOpenMenuTapRecognizer();
        sendToDelegate(PhoneMenuOperation::didOpenMenu, [](auto& delegate) { delegate.didOpenMenu(); });
    }
    setMenuOn(!wasOn);
}

void CRVNMenuControllerPhone::playOpenMenuAnimationWithDuration(float duration)
{
    removeAnimations();
    const auto& menu = menuView();
    const auto& footer = menuFooterView();
    const double height = m_openViewContainer->bounds().size.height;
    const gfx::Rect footerFrame = footer->frame();
    startMenuAnimation(menu->fadeMaskView(), m_maskFadeAnimation, 0.0, duration, kMaskAnimationKey);
    startMenuAnimation(std::static_pointer_cast<ui::View>(menu->menuTitleView()), m_menuTitleFadeAnimation, 0.0, duration, kTitleAnimationKey);
    setPositionCompletion(&CRVNMenuControllerPhone::openMenuPositionAnimationCompletion);
    startMenuAnimation(menu, m_positionAnimation, 0.0, duration, kPositionAnimationKey);
    startMenuAnimation(std::static_pointer_cast<ui::View>(footer), m_menuFooterPositionAnimation,
        gfx::Rect { 0, height - kFooterHeight, footerFrame.size.width, footerFrame.size.height }, duration, kFooterAnimationKey);
}

void CRVNMenuControllerPhone::playCloseMenuAnimationWithDuration(float duration)
{
    // The menu never travels past the bottom of the screen, even when the last row ends further down.
    const float resting = static_cast<float>(restingPosition());
    const float screenHeight = static_cast<float>(ui::Screen::mainScreen().bounds().size.height);
    const double target = resting < screenHeight ? resting : screenHeight;
    removeAnimations();
    const auto& menu = menuView();
    const auto& footer = menuFooterView();
    const double height = m_openViewContainer->bounds().size.height;
    const gfx::Rect footerFrame = footer->frame();
    startMenuAnimation(menu->fadeMaskView(), m_maskFadeAnimation, kClosedMaskAlpha, duration, kMaskAnimationKey);
    startMenuAnimation(std::static_pointer_cast<ui::View>(menu->menuTitleView()), m_menuTitleFadeAnimation, 1.0, duration, kTitleAnimationKey);
    setPositionCompletion(&CRVNMenuControllerPhone::closeMenuPositionAnimationCompletion);
    startMenuAnimation(menu, m_positionAnimation, target, duration, kPositionAnimationKey);
    startMenuAnimation(std::static_pointer_cast<ui::View>(footer), m_menuFooterPositionAnimation,
        gfx::Rect { 0, height, footerFrame.size.width, footerFrame.size.height }, duration, kFooterAnimationKey);
    startMenuAnimation(menu->showsTableView(), m_resetScrollAnimation, 0.0, duration, kResetScrollAnimationKey);
}

void CRVNMenuControllerPhone::removeAnimations()
{
    auto& engine = ui::AnimationEngine::shared();
    const auto& menu = menuView();
    engine.removeAnimation(static_cast<const void*>(menu.get()), kPositionAnimationKey);
    engine.removeAnimation(static_cast<const void*>(menu->fadeMaskView().get()), kMaskAnimationKey);
    engine.removeAnimation(static_cast<const void*>(static_cast<ui::View*>(menu->menuTitleView().get())), kTitleAnimationKey);
    engine.removeAnimation(static_cast<const void*>(static_cast<ui::View*>(menuFooterView().get())), kFooterAnimationKey);
}

void CRVNMenuControllerPhone::createMenuAnimations()
{
    m_screenHeight = ui::Screen::mainScreen().bounds().size.height;
    m_maskFadeAnimation = easeOutAnimation(ui::AnimationProperties::viewAlpha());
    m_menuTitleFadeAnimation = easeOutAnimation(ui::AnimationProperties::viewAlpha());
    m_menuFooterPositionAnimation = easeOutAnimation(ui::AnimationProperties::viewFrame());

    std::weak_ptr<CRVNMenuControllerPhone> weak = weakSelf();
    // The menu's top: every write first reports how far open the menu is at the current top.
    m_positionAnimation = easeOutAnimation(ui::AnimationProperty::make<CRVNMenuView>(
        "menu.topConstant",
        [weak](CRVNMenuView&) {
            auto self = weak.lock();
            return ui::AnimationValue(self ? self->topConstant() : 0.0);
        },
        [weak](CRVNMenuView&, const ui::AnimationValue& value) {
            auto self = weak.lock();
            if (!self)
                return;
            const double height = self->m_screenHeight;
            if (height > 0)
                self->reportProgress(static_cast<float>(1 - self->topConstant() / height));
            self->setTopConstant(value.toDouble());
        }));
    // The list's offset back to its top, without the list's own animation.
    m_resetScrollAnimation = easeOutAnimation(ui::AnimationProperty::make<ui::TableView>(
        "menu.listOffsetY", [](ui::TableView& table) { return ui::AnimationValue(table.contentOffset().y); },
        [](ui::TableView& table, const ui::AnimationValue& value) { table.setContentOffset({ 0, value.toDouble() }, false); }));

}

void CRVNMenuControllerPhone::setPositionCompletion(void (CRVNMenuControllerPhone::*completion)())
{
    std::weak_ptr<CRVNMenuControllerPhone> weak = weakSelf();
    m_positionAnimation->setCompletionBlock([weak, completion](ui::Animation&, bool finished) {
        auto self = weak.lock();
        if (self && finished)
            ((*self).*completion)();
    });
}

void CRVNMenuControllerPhone::reportProgress(float progress)
{
    sendToDelegate(PhoneMenuOperation::menuTransitionWithProgress, [progress](auto& delegate) { delegate.menuTransitionWithProgress(progress); });
}

void CRVNMenuControllerPhone::openMenuPositionAnimationCompletion()
{
    menuView()->fadeMaskView()->setAlpha(0);
    setMenuIsTransitioning(false);
    m_yOffsetAccumulatedScroll = 0;
    sendToDelegate(PhoneMenuOperation::menuTransitionOpenDidComplete, [](auto& delegate) { delegate.menuTransitionOpenDidComplete(); });
}

void CRVNMenuControllerPhone::closeMenuPositionAnimationCompletion()
{
    menuView()->fadeMaskView()->setAlpha(kClosedMaskAlpha);
    addOpenMenuTapRecognizer();
    setMenuIsTransitioning(false);
    // The closed menu's list is no longer scrolled by anyone: the next opening, by drag or by toggle,
    // tracks its pulls again.
    m_closingViaToggle = false;
    sendToDelegate(PhoneMenuOperation::menuTransitionCloseDidComplete, [](auto& delegate) { delegate.menuTransitionCloseDidComplete(); });
}

// MARK: - Tap on the closed menu

void CRVNMenuControllerPhone::addOpenMenuTapRecognizer()
{
    const auto& menu = menuView();
    if (!menu->gestureRecognizers().empty())
        return;
    std::weak_ptr<CRVNMenuControllerPhone> weak = weakSelf();
    m_openMenuTapRecognizer = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& recognizer) {
        if (auto self = weak.lock())
            self->openMenuTap(recognizer);
    });
    menu->addGestureRecognizer(m_openMenuTapRecognizer);
}

void CRVNMenuControllerPhone::removeOpenMenuTapRecognizer()
{
    if (m_openMenuTapRecognizer)
        menuView()->removeGestureRecognizer(*m_openMenuTapRecognizer);
}

void CRVNMenuControllerPhone::openMenuTap(ui::GestureRecognizer&)
{
    sendToDelegate(PhoneMenuOperation::didTapOnMenuWhileClosed, [](auto& delegate) { delegate.didTapOnMenuWhileClosed(); });
}

// MARK: - Pull-down to close

void CRVNMenuControllerPhone::scrollViewDidScroll(ui::ScrollView& scrollView)
{
    if (m_closingViaToggle || m_pinningList)
        return;
    const double offset = scrollView.contentOffset().y;
    const double previous = m_yOffsetAccumulatedScroll;
    if (offset > 0 && previous < 0)
        m_yOffsetAccumulatedScroll = 0;
    else
        m_yOffsetAccumulatedScroll = previous - offset;

    if (m_yOffsetAccumulatedScroll > 0) {
        setTopConstant(kPullFactor * m_yOffsetAccumulatedScroll);
        if (previous != 0) {
            const double resting = restingPosition();
            const float progress = static_cast<float>(resting > 0 ? 1 - topConstant() / resting : 0);
            updateTransitionElementsWithProgress(progress);
            reportProgress(progress);
        }
        // The list stays pinned at its top while the menu moves down.
        m_pinningList = true;
        scrollView.setContentOffset({ scrollView.contentOffset().x, 0 }, false);
        m_pinningList = false;
    } else {
        setTopConstant(0);
    }

    m_lastYOffset = offset;
    if (m_pendingPullEnd)
        m_pendingPullEnd->cancel();
    std::weak_ptr<CRVNMenuControllerPhone> weak = weakSelf();
    std::weak_ptr<ui::TableView> table = menuView()->showsTableView();
    m_pendingPullEnd = fnd::RunLoop::main().postAfter(fnd::fromSeconds(kPullEndDelay), [weak, table] {
        auto self = weak.lock();
        auto list = table.lock();
        if (self && list)
            self->scrollViewDidEndScrollingAnimation(*list);
    });
}

void CRVNMenuControllerPhone::scrollViewDidEndScrollingAnimation(ui::ScrollView&)
{
    if (m_closingViaToggle)
        return;
    if (topConstant() > kPullCloseDistance)
        closeMenu();
    else
        openMenu();
    m_yOffsetAccumulatedScroll = 0;
}
