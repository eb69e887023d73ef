/*
 * Slides a side menu in from the left edge of its superview by animating one constraint, dims what
 * lies behind it and tells the delegate what the viewer chose. Choosing a show, live TV or search
 * first closes the menu, and the delegate hears of the choice from the move's completion. A
 * schedule or settings panel can lie over the menu, and a details area fills the space to its
 * right. Five reusable animations do the motion, a new run taking over from the value reached.
 * create() builds the views; setupConstraints() must follow before the menu can move.
 */
#include "home/CRVNMenuControllerTablet.h"

#include "platform/ui/AnimationEngine.h"
#include "platform/ui/AnimationProperties.h"
#include "platform/ui/AnimationTimingFunction.h"
#include "platform/ui/TableView.h"
#include "tracking/CRVNAmplitudeTracker.h"
#include "tracking/CRVNAppNavigationTrackData.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/QMOmnitureTracker.h"
#include "tracking/QMTPageEvent.h"
#include "tracking/QMTelemetryTracker.h"

#include <optional>
#include <string>

using TabletMenuOperation = CRVNMenuControllerDelegate::Operation;

namespace {

using TabletAttr = ui::LayoutAttribute;

// Reads as view.attribute = other.attribute * multiplier + constant. Neither helper installs the
// constraint: the caller adds it to a view that contains both items.
std::shared_ptr<ui::LayoutConstraint> tabletPin(const std::shared_ptr<ui::View>& view, TabletAttr attribute,
    const std::shared_ptr<ui::View>& other, TabletAttr otherAttribute, double multiplier = 1, double constant = 0)
{
    return ui::LayoutConstraint::constraintWithItem(view, attribute, ui::LayoutRelation::Equal, other, otherAttribute, multiplier, constant);
}

// A fixed size has no second item, so the constant alone decides it.
std::shared_ptr<ui::LayoutConstraint> tabletSize(const std::shared_ptr<ui::View>& view, TabletAttr attribute, double constant)
{
    return ui::LayoutConstraint::constraintWithItem(view, attribute, ui::LayoutRelation::Equal, nullptr, TabletAttr::NotAnAttribute, 1, constant);
}

// Carries no from or to value yet: startTabletAnimation fills both in at each start, so one
// animation object serves opening as well as closing.
std::shared_ptr<ui::BasicAnimation> tabletEaseOutAnimation(std::shared_ptr<ui::AnimationProperty> property, double duration)
{
    auto animation = ui::BasicAnimation::animationWithProperty(std::move(property));
    animation->setTimingFunction(ui::AnimationTimingFunction::easeOut());
    animation->setDuration(duration);
    return animation;
}

// Starts `animation` on `object` from the object's current value to `to`, under `key`. A running
// animation under the key ends first (its completion hears finished = false); then the completion,
// when one is given (an empty one included), becomes this run's, else the animation keeps its own.
template<typename T>
void startTabletAnimation(const std::shared_ptr<T>& object, const std::shared_ptr<ui::BasicAnimation>& animation,
    const ui::AnimationValue& to, std::string_view key, std::optional<ui::Animation::Completion> completion = std::nullopt)
{
    auto& engine = ui::AnimationEngine::shared();
    // Must come before the new completion is set. The other way round, the run that ends here
    // would call the new run's block instead of its own.
    engine.removeAnimation(static_cast<const void*>(object.get()), key);
    if (completion)
        animation->setCompletionBlock(std::move(*completion));
    // Starting from the present value makes a reversal smooth: a menu stopped at 250 on its way
    // from 0 to 400 closes from 250 to 0, not from 400. The animation's property must fit the
    // object, a view for alpha and a constraint for the constant.
    animation->setFromValue(animation->property()->read(object.get()));
    animation->setToValue(to);
    engine.addAnimation(object, animation, std::string(key));
}

} // namespace

std::shared_ptr<CRVNMenuControllerTablet> CRVNMenuControllerTablet::create(std::shared_ptr<ui::View> superview,
    std::shared_ptr<gfx::Image> leftButtonImage, Sources sources)
{
    std::shared_ptr<CRVNMenuControllerTablet> controller(new CRVNMenuControllerTablet(std::move(superview), std::move(sources)));
    // The shared_ptr has to own the controller before this call, because loadContent() uses
    // shared_from_this(), which does not work inside the constructor.
    controller->finishCreation(std::move(leftButtonImage));
    return controller;
}

void CRVNMenuControllerTablet::finishCreation(std::shared_ptr<gfx::Image> leftButtonImage)
{
    attach();
    loadContent(std::move(leftButtonImage));
}

CRVNMenuControllerTablet::CRVNMenuControllerTablet(std::shared_ptr<ui::View> superview, Sources sources)
    : CRVNMenuController(CRVNMenuView::create(), CRVNMenuFooterView::create(), std::move(sources))
    , m_superview(std::move(superview))
{
    menuFooterView()->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Tablets never show the title strip.
    menuView()->menuTitleView()->setAlpha(0);
}

CRVNMenuControllerTablet::~CRVNMenuControllerTablet() = default;

// Callbacks that the controller's own animations and recognizers hold take this weak pointer. A
// strong one would make the controller own itself through them and never be freed.
std::weak_ptr<CRVNMenuControllerTablet> CRVNMenuControllerTablet::weakSelf()
{
    return std::static_pointer_cast<CRVNMenuControllerTablet>(shared_from_this());
}

// Builds the views and animations and puts them in the hierarchy, but gives them no position;
// setupConstraints() does that and relies on the views having been added here.
void CRVNMenuControllerTablet::loadContent(std::shared_ptr<gfx::Image> leftButtonImage)
{
    const auto self = std::static_pointer_cast<CRVNMenuControllerTablet>(shared_from_this());
    const std::weak_ptr<CRVNMenuControllerTablet> weak = self;

    m_menuHeaderView = CRVNMenuHeaderView::create(std::move(leftButtonImage), gfx::Image::imageNamed("search"));
    m_menuHeaderView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_menuHeaderView->setDelegate(std::weak_ptr<CRVNMenuHeaderViewDelegate>(self));

    // Starts transparent and stays so until showDetailsViewController() fades it in with a page.
    m_detailsContentView = ui::View::create();
    m_detailsContentView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_detailsContentView->setBackgroundColor(gfx::Color::clear());
    m_detailsContentView->setAlpha(0);

    m_menuBackFadeView = ui::View::create();
    m_menuBackFadeView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_menuBackFadeView->setBackgroundColor(gfx::Color::black());
    m_menuBackFadeView->setAlpha(0);
    m_menuBackFadeView->setAccessibilityIdentifier("menuBackFade");
    // The controller owns the recognizer and the recognizer owns this block, hence the weak
    // capture.
    m_backFadeTapRecognizer = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& recognizer) {
        if (auto menu = weak.lock())
            menu->didTapMenuBackFadeView(recognizer);
    });
    m_menuBackFadeView->addGestureRecognizer(m_backFadeTapRecognizer);

    createAnimations();
    // The recorded state starts as closed, matching the right edge constant of 0 that
    // setupConstraints() begins with.
    setMenuIsTransitioning(false);
    setMenuOn(false);

    // The order of adding is the stacking order: dimming view at the back, details area above it,
    // menu on top. A left panel is added later and so lies over the menu.
    m_superview->addSubview(m_menuBackFadeView);
    m_superview->addSubview(m_detailsContentView);
    m_superview->addSubview(menuView());
    // As children of the menu, footer and header travel with it and need no animation of their
    // own.
    menuView()->addSubview(menuFooterView());
    menuView()->addSubview(m_menuHeaderView);
}

// Two kinds of target: the alpha animations run on views, the constant ones on the menu's right
// edge and the panel's top edge. Separate objects let the menu, its mask, the dimming, the panel
// and the details area move at the same time.
void CRVNMenuControllerTablet::createAnimations()
{
    m_maskFadeAnimation = tabletEaseOutAnimation(ui::AnimationProperties::viewAlpha(), kMaskFadeDuration);
    m_menuMoveAnimation = tabletEaseOutAnimation(ui::AnimationProperties::layoutConstraintConstant(), kMoveDuration);
    m_menuBackFadeAnimation = tabletEaseOutAnimation(ui::AnimationProperties::viewAlpha(), kBackFadeDuration);
    m_openCloseLeftViewControllerAnimation = tabletEaseOutAnimation(ui::AnimationProperties::layoutConstraintConstant(), kLeftPanelDuration);
    m_detailsFadeAnimation = tabletEaseOutAnimation(ui::AnimationProperties::viewAlpha(), kDetailsFadeDuration);
}

// MARK: - Layout

void CRVNMenuControllerTablet::setupConstraints()
{
    const auto& menu = menuView();
    const auto& footer = menuFooterView();
    // The menu's right edge sits on the superview's left edge at constant 0, which puts the whole
    // menu out of view to the left. This constant is the only thing that opening and closing move.
    m_menuRightConstraint = tabletPin(menu, TabletAttr::Right, m_superview, TabletAttr::Left);
    m_superview->addConstraints({
        m_menuRightConstraint,
        tabletPin(menu, TabletAttr::Top, m_superview, TabletAttr::Top),
        tabletPin(menu, TabletAttr::Bottom, m_superview, TabletAttr::Bottom),
        tabletPin(menu, TabletAttr::Width, m_superview, TabletAttr::Width, kWidthShare),
    });
    menu->addConstraints({
        tabletPin(footer, TabletAttr::Left, menu, TabletAttr::Left),
        tabletPin(footer, TabletAttr::Right, menu, TabletAttr::Right),
        tabletPin(footer, TabletAttr::Bottom, menu, TabletAttr::Bottom),
        tabletSize(footer, TabletAttr::Height, kFooterHeight),
        tabletPin(m_menuHeaderView, TabletAttr::Left, menu, TabletAttr::Left),
        tabletPin(m_menuHeaderView, TabletAttr::Right, menu, TabletAttr::Right),
        tabletPin(m_menuHeaderView, TabletAttr::Top, menu, TabletAttr::Top),
        tabletSize(m_menuHeaderView, TabletAttr::Height, kHeaderHeight),
    });
    for (auto attribute : { TabletAttr::Left, TabletAttr::Right, TabletAttr::Top, TabletAttr::Bottom })
        m_superview->addConstraint(tabletPin(m_menuBackFadeView, attribute, m_superview, attribute));
    // The details area starts where the menu ends, so it follows the menu's slide. If the menu
    // took 400 of 1000 points, the open menu would leave the area the 600 from 400 to 1000.
    m_superview->addConstraints({
        tabletPin(m_detailsContentView, TabletAttr::Top, m_superview, TabletAttr::Top),
        tabletPin(m_detailsContentView, TabletAttr::Bottom, m_superview, TabletAttr::Bottom),
        tabletPin(m_detailsContentView, TabletAttr::Left, menu, TabletAttr::Right),
        tabletPin(m_detailsContentView, TabletAttr::Right, m_superview, TabletAttr::Right),
    });
    menu->setupConstraints();
    footer->setupConstraints();
}

// MARK: - Opening and closing

void CRVNMenuControllerTablet::openMenuAnimation()
{
    // The open position is the menu's width as its constraint makes it (the frame is snapped to
    // whole pixels, the constant is not): lay out first when nothing has placed it yet.
    m_superview->layoutIfNeeded();
    const auto& menu = menuView();
    // The target equals the menu's width, which brings its left edge to 0. With a share of 0.4 and
    // a superview 1000 wide, the constant runs from 0 to 400 and the menu from -400..0 to 0..400.
    if (m_menuRightConstraint)
        startTabletAnimation(m_menuRightConstraint, m_menuMoveAnimation, kWidthShare * m_superview->bounds().size.width, kMoveAnimationKey);
    startTabletAnimation(menu->fadeMaskView(), m_maskFadeAnimation, 0.0, kMaskAnimationKey);
    startTabletAnimation(m_menuBackFadeView, m_menuBackFadeAnimation, kOpenBackFadeAlpha, kBackFadeAnimationKey);
}

// Mirrors the opening. No layout is needed first, since the closed constant is 0 whatever the
// menu's width.
void CRVNMenuControllerTablet::closeMenuAnimation()
{
    if (m_menuRightConstraint)
        startTabletAnimation(m_menuRightConstraint, m_menuMoveAnimation, 0.0, kMoveAnimationKey);
    startTabletAnimation(menuView()->fadeMaskView(), m_maskFadeAnimation, kClosedMaskAlpha, kMaskAnimationKey);
    startTabletAnimation(m_menuBackFadeView, m_menuBackFadeAnimation, 0.0, kBackFadeAnimationKey);
}

void CRVNMenuControllerTablet::toggleMenu()
{
    toggleMenuWithLeftViewController(nullptr);
}

// Starts the move towards the other state. The panel counts only when opening; on closing it is
// ignored. The delegate hears didOpenMenu or didCloseMenu as the motion starts, not when it ends.
void CRVNMenuControllerTablet::toggleMenuWithLeftViewController(const std::shared_ptr<ui::ViewController>& panel)
{
    if (isMenuOn()) {
        closeMenuAnimation();
        sendToDelegate(TabletMenuOperation::didClickOnCloseButton, [](auto& delegate) { delegate.didClickOnCloseButton(); });
        sendToDelegate(TabletMenuOperation::didCloseMenu, [](auto& delegate) { delegate.didCloseMenu(); });
    } else {
        // Put in place without its own slide: the panel is pinned to the menu's edges, so it comes
        // in together with the menu.
        if (panel)
            presentLeftViewController(panel, false);
        // Each opening shows the list from its top, wherever it was left.
        menuView()->showsTableView()->setContentOffset({ 0, 0 }, false);
        openMenuAnimation();
        sendToDelegate(TabletMenuOperation::didOpenMenu, [](auto& delegate) { delegate.didOpenMenu(); });
    }
    // Flips after the delegate calls, so a delegate that asks isMenuOn() from within them still
    // gets the old state. From here on the flag names the state being moved to, even while the
    // menu is still sliding.
    setMenuOn(!isMenuOn());
}

// Puts the completion on the move animation and then toggles. The toggle starts that animation
// without naming a completion, so the one set here stays in force. It runs once the move ends,
// also when the move is cut short, because the finished flag is not looked at. An empty completion
// is allowed.
void CRVNMenuControllerTablet::toggleMenuWithCompletion(std::function<void()> completion)
{
    // A move still running ends here, so that its own completion is heard now and not mistaken for this one's.
    if (m_menuRightConstraint)
        ui::AnimationEngine::shared().removeAnimation(static_cast<const void*>(m_menuRightConstraint.get()), kMoveAnimationKey);
    // Weak because the animation holds the block: a strong pointer in it would keep the animation
    // alive for as long as the block is set.
    std::weak_ptr<ui::BasicAnimation> move = m_menuMoveAnimation;
    m_menuMoveAnimation->setCompletionBlock([move, completion = std::move(completion)](ui::Animation&, bool) {
        // Cleared first: the block runs once, and a later plain move has no completion.
        auto keep = completion;
        // Replacing the block destroys its captures, the completion among them. That is why it was
        // copied to a local before this and is called from there.
        if (auto animation = move.lock())
            animation->setCompletionBlock({});
        if (keep)
            keep();
    });
    toggleMenu();
}

// Runs the given step with the menu closed or closing: at once when it is off already, otherwise
// from the closing move's completion. It never opens the menu. The step must not be empty, since
// the closed case calls it unchecked.
void CRVNMenuControllerTablet::closeMenuThen(std::function<void()> then)
{
    if (isMenuOn())
        toggleMenuWithCompletion(std::move(then));
    else
        then();
}

// MARK: - Selections

void CRVNMenuControllerTablet::closeVisibleLeftViewController()
{
    if (m_leftViewController && !m_leftViewController->view()->isHidden())
        closeLeftViewControllerAnimation();
}

// The order is menu, then left panel, then delegate, so the owner presents the show only after the
// menu's move has ended. The block holds the content by shared pointer, which keeps it alive
// through the animation.
void CRVNMenuControllerTablet::presentShowWithContent(const std::shared_ptr<QMContent>& content)
{
    const auto weak = weakSelf();
    closeMenuThen([weak, content] {
        auto self = weak.lock();
        if (!self)
            return;
        self->closeVisibleLeftViewController();
        self->sendToDelegate(TabletMenuOperation::didSelectMenuItemWithContent, [&](auto& delegate) { delegate.didSelectMenuItemWithContent(content); });
    });
}

// Takes the same path as choosing a show, but with no content to hand over.
void CRVNMenuControllerTablet::presentResumeWatching()
{
    const auto weak = weakSelf();
    closeMenuThen([weak] {
        auto self = weak.lock();
        if (!self)
            return;
        self->closeVisibleLeftViewController();
        self->sendToDelegate(TabletMenuOperation::didClickOnResumeWatching, [](auto& delegate) { delegate.didClickOnResumeWatching(); });
    });
}

void CRVNMenuControllerTablet::openLiveFromMenu()
{
    openLiveTV();
}

void CRVNMenuControllerTablet::openLiveTV()
{
    const auto weak = weakSelf();
    closeMenuThen([weak] {
        if (auto self = weak.lock())
            self->sendToDelegate(TabletMenuOperation::didClickOnLiveTvButton, [](auto& delegate) { delegate.didClickOnLiveTvButton(); });
    });
}

void CRVNMenuControllerTablet::menuFooterViewProviderWatermarkWasPressedWithId(const std::string& providerId)
{
    const auto weak = weakSelf();
    // The id is captured by copy, because the caller's string may be gone by the time the closing
    // move ends.
    closeMenuThen([weak, providerId] {
        if (auto self = weak.lock())
            self->sendToDelegate(TabletMenuOperation::didClickOnProviderWatermarkWithProviderId,
                [&](auto& delegate) { delegate.didClickOnProviderWatermarkWithProviderId(providerId); });
    });
}

void CRVNMenuControllerTablet::menuHeaderViewRightButtonWasPressed()
{
    const auto weak = weakSelf();
    closeMenuThen([weak] {
        if (auto self = weak.lock())
            self->sendToDelegate(TabletMenuOperation::didClickOnSearch, [](auto& delegate) { delegate.didClickOnSearch(); });
    });
}

// The delegate may take the button over by answering didClickOnLeftButton, and then has to close
// the menu itself if it wants that. Otherwise the button toggles the menu.
void CRVNMenuControllerTablet::menuHeaderViewLeftButtonWasPressed()
{
    auto owner = delegate();
    if (owner && owner->answers(TabletMenuOperation::didClickOnLeftButton))
        owner->didClickOnLeftButton();
    else
        toggleMenu();
}

void CRVNMenuControllerTablet::didTapMenuBackFadeView(ui::GestureRecognizer&)
{
    // A panel-only menu (no owner to tell) closes through its panel's own close when the owner gave
    // one: that close reports to whoever opened the panel and closes the menu, so the caller does not
    // wait for a close it never hears of. The guard keeps a tap during the closing fade from toggling
    // the menu open again.
    if (!delegate()) {
        if (!isMenuOn())
            return;
        if (m_panelCloseRequest)
            m_panelCloseRequest();
        else
            toggleMenu();
        return;
    }
    // No check of isMenuOn() is needed here: closeMenuThen() does not toggle a menu that is off,
    // it goes straight to closing the panel.
    const auto weak = weakSelf();
    closeMenuThen([weak] {
        if (auto self = weak.lock())
            self->closeVisibleLeftViewController();
    });
}

// MARK: - Schedule and settings panels

void CRVNMenuControllerTablet::menuFooterViewScheduleButtonWasPressed()
{
    // Made anew on each press, so it never equals the panel already held, and
    // presentLeftViewController() takes that one out first.
    auto schedule = std::make_shared<CRVNScheduleNavigationController>();
    schedule->setScheduleDelegate(std::static_pointer_cast<CRVNScheduleNavigationControllerDelegate>(weakSelf().lock()));
    presentLeftViewController(schedule, true);
}

void CRVNMenuControllerTablet::menuFooterViewSettingsButtonWasPressed()
{
    auto settings = std::make_shared<CRVNSettingsViewController>();
    settings->setSettingsDelegate(std::static_pointer_cast<CRVNSettingsViewControllerDelegate>(weakSelf().lock()));
    presentLeftViewController(settings, true);
}

void CRVNMenuControllerTablet::didClickSettingsCloseButton()
{
    // The details area goes at once, without its fade.
    ui::AnimationEngine::shared().removeAnimation(static_cast<const void*>(m_detailsContentView.get()), kDetailsAnimationKey);
    // Only after the fade has been removed, as a running fade would go on writing its own alpha.
    m_detailsContentView->setAlpha(0);
    // Checked after the removal above, because ending a dismissal's fade runs its completion,
    // which may already have taken the page out and cleared this field.
    if (m_currentDetailsViewController)
        removeDetailsPage(m_currentDetailsViewController);
    closeLeftViewControllerAnimation();
    trackMenuPage();
}

void CRVNMenuControllerTablet::didRequestDetailsViewController(const std::shared_ptr<ui::ViewController>& page)
{
    showDetailsViewController(page);
}

void CRVNMenuControllerTablet::didRequestDetailsViewControllerDismissal()
{
    dismissDetailsViewController();
}

void CRVNMenuControllerTablet::didClickNavigationCloseButton()
{
    closeLeftViewControllerAnimation();
    trackMenuPage();
}

// A show picked in a panel goes the same way as one picked in the menu.
void CRVNMenuControllerTablet::didSelectShowWithContent(const std::shared_ptr<QMContent>& content)
{
    presentShowWithContent(content);
}

void CRVNMenuControllerTablet::didSelectLiveTV()
{
    openLiveTV();
}

// Reports the menu as the current page to four trackers. It is called when the schedule or
// settings panel is closed with its button, which brings the menu back into view.
void CRVNMenuControllerTablet::trackMenuPage()
{
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchAppNavigationPresentedNewScreenWithTrackData(
        std::make_shared<CRVNAppNavigationTrackData>(CRVNAppScreen::Menu));
    QMOmnitureTracker::trackPageAppeared("menu");
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(QMTPageEventCodePageView,
        { { "page_name", QMTelemetryTracker::pageNameForGenericPage(std::string("menu")) }, { "layout_type", "menu" } });
    CRVNAmplitudeTracker::sharedManager().trackPageViewWithInfo(
        { { "Page Name", CRVNAmplitudeTracker::stringForAppScreen(CRVNAppScreen::Menu) } });
}

// MARK: - Left panel

void CRVNMenuControllerTablet::presentLeftViewController(const std::shared_ptr<ui::ViewController>& panel, bool animated)
{
    if (!panel)
        return;
    // A panel already held keeps its view and constraints; adding them again would double the
    // constraints.
    if (m_leftViewController == panel) {
        panel->view()->setHidden(false);
        if (animated)
            openLeftViewControllerAnimation();
        return;
    }
    // The viewer asked for this panel: an earlier one gives way to it.
    if (m_leftViewController)
        removeLeftViewController(m_leftViewController);

    m_leftViewController = panel;
    sendToDelegate(TabletMenuOperation::addViewController, [&](auto& delegate) { delegate.addViewController(panel); });
    const auto view = panel->view();
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->setHidden(false);
    m_superview->addSubview(view);
    setupLeftViewControllerConstraints();
    // The panel's height is known only after this layout, and the start of the slide depends on
    // it.
    m_superview->layoutIfNeeded();
    // Moves the panel down by its own height before the slide begins. At a height of 768 the top
    // constant goes to 768, is laid out there, and then animates to 0. Without animation the
    // constant stays 0 and the panel covers the menu at once.
    if (animated) {
        m_leftViewControllerTopConstraint->setConstant(view->frame().size.height);
        m_superview->layoutIfNeeded();
        openLeftViewControllerAnimation();
    }
}

void CRVNMenuControllerTablet::setupLeftViewControllerConstraints()
{
    if (!m_leftViewController)
        return;
    const auto view = m_leftViewController->view();
    const auto& menu = menuView();
    // Pinned by top and height, not top and bottom, so that changing the top constant moves the
    // whole panel instead of squeezing it.
    m_leftViewControllerTopConstraint = tabletPin(view, TabletAttr::Top, menu, TabletAttr::Top);
    m_superview->addConstraints({
        m_leftViewControllerTopConstraint,
        tabletPin(view, TabletAttr::Height, menu, TabletAttr::Height),
        tabletPin(view, TabletAttr::Left, menu, TabletAttr::Left),
        tabletPin(view, TabletAttr::Right, menu, TabletAttr::Right),
    });
}

void CRVNMenuControllerTablet::openLeftViewControllerAnimation()
{
    if (!m_leftViewControllerTopConstraint)
        return;
    // An empty completion is not the same as none: it clears whatever block the shared animation
    // still holds, so an opening cannot end in a panel's removal.
    startTabletAnimation(m_leftViewControllerTopConstraint, m_openCloseLeftViewControllerAnimation, 0.0, kLeftPanelAnimationKey,
        ui::Animation::Completion {});
}

// Slides the panel down by its own height, for instance from 0 to 768, and takes it out in the
// completion. Without a panel nothing happens.
void CRVNMenuControllerTablet::closeLeftViewControllerAnimation()
{
    if (!m_leftViewController || !m_leftViewControllerTopConstraint)
        return;
    const std::weak_ptr<CRVNMenuControllerTablet> weak = weakSelf();
    const std::weak_ptr<ui::ViewController> closing = m_leftViewController;
    startTabletAnimation(m_leftViewControllerTopConstraint, m_openCloseLeftViewControllerAnimation,
        m_leftViewController->view()->frame().size.height, kLeftPanelAnimationKey, [weak, closing](ui::Animation&, bool) {
            // Locked into locals because removeLeftViewController() clears this animation's
            // completion block, and the captures with it, while the block is still running.
            auto self = weak.lock();
            auto panel = closing.lock();
            if (self && panel)
                self->removeLeftViewController(panel);
        });
}

// The panel is taken by value on purpose: presentLeftViewController() passes m_leftViewController
// itself, which is reset below, and a reference would then be empty. For a panel that is no longer
// the current one, only its view and parent link go; the current panel's slide is left alone.
void CRVNMenuControllerTablet::removeLeftViewController(std::shared_ptr<ui::ViewController> panel)
{
    const bool installed = panel == m_leftViewController;
    if (installed) {
        // Kept in a local, since the field is cleared before the engine is asked to stop the slide
        // on this constraint.
        auto constraint = m_leftViewControllerTopConstraint;
        m_leftViewController.reset();
        m_leftViewControllerTopConstraint.reset();
        // Its slide, if one runs, ends without a further say.
        if (constraint) {
            // Cleared before the removal; otherwise ending a closing slide would run its
            // completion and enter this method again.
            m_openCloseLeftViewControllerAnimation->setCompletionBlock({});
            ui::AnimationEngine::shared().removeAnimation(static_cast<const void*>(constraint.get()), kLeftPanelAnimationKey);
        }
    }
    // Asking for the view could load it, which would be pointless for a panel about to go.
    if (panel->isViewLoaded())
        panel->view()->removeFromSuperview();
    panel->removeFromParentViewController();
}

// MARK: - Details area

void CRVNMenuControllerTablet::showDetailsViewController(const std::shared_ptr<ui::ViewController>& page)
{
    if (!page)
        return;
    // A dismissal still fading ends here (its page goes) before the new page comes in.
    ui::AnimationEngine::shared().removeAnimation(static_cast<const void*>(m_detailsContentView.get()), kDetailsAnimationKey);
    // A different page is swapped out without a fade. The area's alpha is then already 1 if the
    // old page was fully shown, so the new one appears at once instead of fading in.
    if (m_currentDetailsViewController && m_currentDetailsViewController != page)
        removeDetailsPage(m_currentDetailsViewController);
    m_currentDetailsViewController = page;
    startTabletAnimation(m_detailsContentView, m_detailsFadeAnimation, 1.0, kDetailsAnimationKey, ui::Animation::Completion {});
    const auto view = page->view();
    // A page already in the area keeps its constraints. If the same page is asked for again during
    // its own dismissal, ending that fade has just taken it out, so this test puts it back.
    if (view->superview() != m_detailsContentView) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        m_detailsContentView->addSubview(view);
        for (auto attribute : { TabletAttr::Left, TabletAttr::Right, TabletAttr::Top, TabletAttr::Bottom })
            m_detailsContentView->addConstraint(tabletPin(view, attribute, m_detailsContentView, attribute));
    }
    // Gives the page its size now, before the fade makes it visible.
    m_superview->layoutIfNeeded();
}

void CRVNMenuControllerTablet::dismissDetailsViewController()
{
    const std::weak_ptr<CRVNMenuControllerTablet> weak = weakSelf();
    // Remembers the page shown when the dismissal starts, so that the completion removes that page
    // and not one that became current later. With no current page the area still fades and nothing
    // is removed.
    const std::weak_ptr<ui::ViewController> leaving = m_currentDetailsViewController;
    startTabletAnimation(m_detailsContentView, m_detailsFadeAnimation, 0.0, kDetailsAnimationKey, [weak, leaving](ui::Animation&, bool) {
        auto self = weak.lock();
        auto page = leaving.lock();
        if (self && page)
            self->removeDetailsPage(page);
    });
}

void CRVNMenuControllerTablet::removeDetailsPage(std::shared_ptr<ui::ViewController> page)
{
    // The view is removed only while it still sits in the details area; one that has been moved
    // elsewhere stays where it is.
    if (page->isViewLoaded() && page->view()->superview() == m_detailsContentView)
        page->view()->removeFromSuperview();
    // Clears the field only for the page it holds, so removing an older page leaves the current
    // one in place.
    if (page == m_currentDetailsViewController)
        m_currentDetailsViewController.reset();
}
