/*
 * Builds the phone layout of the show page and drives its motion: a hero at the top, a tab bar and
 * sponsor strip hung below it, and a list that scrolls over them. The list's top inset leaves room
 * for those parts, so scrolling is measured from that rest position, and the distance scrolled
 * moves the hero, its fades and the navigation bar. Entry and exit animate the same two top
 * constraints that layout and scrolling use. Entry therefore depends on order: the targets are
 * read from the constraints first, then the constraints are pushed off the screen, and the
 * controls appear once the transition is over.
 */
#include "show/CRVNShowControllerPhone.h"

#include "content/QMContent.h"
#include "content/QMDataMediator.h"
#include "home/CRVNAnimator.h"
#include "home/CRVNEffectImageView.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/Image.h"
#include "platform/sdk/CastButton.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/AnimationProperties.h"
#include "platform/ui/AnimationTimingFunction.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SpringAnimation.h"
#include "platform/ui/ViewAnimation.h"
#include "show/CRVNShowHeroFrameScrollContainerView.h"
#include "show/CRVNShowHeroView.h"
#include "show/CRVNShowLayout.h"
#include "util/CRVNViewAdditions.h"

#include <algorithm>
#include <cmath>

namespace {

using show_layout::fixed;
using show_layout::pin;

// The animators of the screens that open the page and of those it returns to.
bool isPhonePageEntry(const CRVNAnimator& animator)
{
    // The match is on the exact class name. An animator whose name is not listed gets only the
    // base controller's handling: no moves, no preparation and no controls shown at the end of the
    // transition.
    const auto name = animator.className();
    return name == "CRVNHomeToShowAnimator" || name == "CRVNLiveToShowAnimator" || name == "CRVNScheduleToShowAnimator";
}

bool isPhonePageExit(const CRVNAnimator& animator)
{
    const auto name = animator.className();
    return name == "CRVNShowToHomeAnimator" || name == "CRVNShowToLiveAnimator" || name == "CRVNShowToScheduleAnimator";
}

double frameHeight(const std::shared_ptr<ui::View>& view)
{
    // A missing view counts as zero height, so the sums of hero, tabs and strip stay valid when
    // one of them does not exist.
    return view ? view->frame().height() : 0;
}

} // namespace

CRVNShowControllerPhone::~CRVNShowControllerPhone() = default;

std::shared_ptr<CRVNShowControllerPhone> CRVNShowControllerPhone::self()
{
    // Needs the page to be owned by a shared_ptr already, so neither this nor loadContent(), which
    // uses it, can run from the constructor.
    return std::static_pointer_cast<CRVNShowControllerPhone>(shared_from_this());
}

// MARK: - Building the page

void CRVNShowControllerPhone::loadContent()
{
    // Without a selection the navigation bar is created with an empty title.
    const auto selection = store().currentSelectedContent();
    m_sponsorView = std::make_shared<CRVNShowSponsorView>();
    m_sponsorView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_sponsorView->setDelegate(std::weak_ptr<CRVNShowSponsorViewDelegate>(self()));
    // The base resets the ad section first, so the strip's ad waits for this page's show value.
    CRVNShowController::loadContent();
    m_sponsorView->loadContent();

    m_navigationBar = CRVNShowNavigationBar::create(selection ? selection->name() : std::string());
    m_navigationBar->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_navigationBar->setHidden(true);

    m_backButton = std::make_shared<ui::Button>();
    m_backButton->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_backButton->setContentEdgeInsets({ 0, 14, 0, 30 });
    m_backButton->setHidden(true);
    // The drop shadow is drawn outside the button's bounds and would be cut off by clipping.
    m_backButton->setClipsToBounds(false);
    setupDropShadow(m_backButton->layer());
    m_backButton->setImage(gfx::Image::imageNamed(std::string(kBackButtonImageName)), ui::ControlStateNormal);
    m_backButton->setAccessibilityIdentifier(std::string(kBackButtonIdentifier));
    // The page holds the button and the button holds this handler; a strong pointer here would
    // close the circle and keep the page alive for ever.
    std::weak_ptr<CRVNShowControllerPhone> weak = self();
    m_backButton->addTarget([weak](ui::Control&) {
        if (auto page = weak.lock())
            page->navigationBarBackButtonWasTapped();
    }, ui::ControlEventTouchUpInside);

    const auto& page = contentView();
    if (!page)
        return;
    page->addSubview(m_sponsorView);
    page->addSubview(m_navigationBar);
    page->addSubview(m_backButton);
    // The navigation bar and back button were just added on top, so the cast button is raised
    // again to stay visible and tappable.
    if (castButton())
        page->bringSubviewToFront(*castButton());

    setupConstraints();
    // updateTableInset() adds up frame heights, which have their real values only after this
    // layout pass.
    page->layoutIfNeeded();
    updateTableInset();
    loadWhenSizeAvailable();
}

void CRVNShowControllerPhone::setupConstraints()
{
    using Attribute = ui::LayoutAttribute;
    const auto& page = contentView();
    const auto& hero = heroView();
    const auto& list = tableView();
    const auto& castSlot = miniCastControllerContainer();
    // These four views anchor the rest, so if one is missing no constraint at all is installed.
    // The scroll and transition methods test the stored constraints for null for this reason.
    if (!page || !hero || !list || !castSlot)
        return;
    std::vector<std::shared_ptr<ui::LayoutConstraint>> constraints;
    auto add = [&constraints](std::shared_ptr<ui::LayoutConstraint> constraint) { constraints.push_back(std::move(constraint)); };
    auto fullWidth = [&](const std::shared_ptr<ui::View>& view) {
        add(pin(view, Attribute::Left, page, Attribute::Left));
        add(pin(view, Attribute::Right, page, Attribute::Right));
    };

    // The back button takes its width from its image and insets.
    add(pin(m_backButton, Attribute::Top, page, Attribute::Top));
    add(pin(m_backButton, Attribute::Left, page, Attribute::Left));
    add(fixed(m_backButton, Attribute::Height, kBackButtonHeight));

    if (const std::shared_ptr<ui::View> cast = castButton()) {
        add(pin(cast, Attribute::Top, page, Attribute::Top));
        add(pin(cast, Attribute::Right, page, Attribute::Right));
        add(fixed(cast, Attribute::Width, kCastButtonSide));
        add(fixed(cast, Attribute::Height, kCastButtonSide));
    }

    fullWidth(m_navigationBar);
    // Starts a full bar height above the page, out of sight. didScroll() raises the constant
    // towards 0 to bring the bar in.
    m_navigationBarTopConstraint = pin(m_navigationBar, Attribute::Top, page, Attribute::Top, 1, -CRVNShowNavigationBar::kBarHeight);
    add(m_navigationBarTopConstraint);

    m_heroViewTopConstraint = pin(hero, Attribute::Top, page, Attribute::Top);
    // The height is a share of the page plus a constant, and the width is the page's plus a
    // constant. The constants are free for didScroll() to stretch the hero: a pull of 60 points
    // adds 60 to each.
    m_heroViewHeightConstraint = pin(hero, Attribute::Height, page, Attribute::Height, kHeroHeightShare);
    m_heroViewWidthConstraint = pin(hero, Attribute::Width, page, Attribute::Width);
    add(m_heroViewTopConstraint);
    add(m_heroViewHeightConstraint);
    add(m_heroViewWidthConstraint);
    add(pin(hero, Attribute::CenterX, page, Attribute::CenterX));

    fullWidth(list);
    m_scrollViewTopConstraint = pin(list, Attribute::Top, page, Attribute::Top);
    add(m_scrollViewTopConstraint);
    // The list ends where the cast slot begins, so a change in the slot's height resizes the list
    // and the slot never covers its last rows.
    add(pin(list, Attribute::Bottom, castSlot, Attribute::Top));

    add(pin(castSlot, Attribute::Bottom, page, Attribute::Bottom));
    fullWidth(castSlot);
    setMiniCastControllerHeightConstraint(fixed(castSlot, Attribute::Height, kCastSlotHeight));
    add(miniCastControllerHeightConstraint());

    if (const auto& background = tableViewBackgroundView()) {
        for (auto attribute : { Attribute::Height, Attribute::Right, Attribute::Bottom, Attribute::Left })
            add(pin(background, attribute, list, attribute));
    }
    if (const std::shared_ptr<ui::View> container = transparentScrollContainerView()) {
        // Has the hero's share of the page but no stretch constant, so its height stays steady
        // while the hero grows under a pull. The inset, the scroll progress and the exit distance
        // are measured from this view for that reason.
        add(pin(container, Attribute::Height, page, Attribute::Height, kHeroHeightShare));
        fullWidth(container);
    }

    fullWidth(m_sponsorView);
    if (const std::shared_ptr<ui::View> tabs = tabView()) {
        // The tabs hang from the hero and the strip from the tabs, so moving the hero's top
        // constraint carries all three together.
        add(pin(tabs, Attribute::Top, hero, Attribute::Bottom));
        fullWidth(tabs);
        m_tabViewHeightConstraint = fixed(tabs, Attribute::Height, kTabBarHeight);
        add(m_tabViewHeightConstraint);
        add(pin(m_sponsorView, Attribute::Top, tabs, Attribute::Bottom));
    }
    page->addConstraints(constraints);
    hero->setupConstraints();
}

void CRVNShowControllerPhone::loadWhenSizeAvailable()
{
    if (const auto& hero = heroView())
        hero->loadWhenSizesAvailable();
}

double CRVNShowControllerPhone::tabBarHeight() const
{
    return frameHeight(tabView());
}

// Leaves room above the first row for the hero, tabs and strip, less the overlap. With heights of
// 400, 40 and 50 and an overlap of 10 the inset is 480 and the offset becomes -480, which
// didScroll() reads as y = 0. Calling this always returns the list to its rest position. The
// frames must be laid out beforehand.
void CRVNShowControllerPhone::updateTableInset()
{
    const auto& list = tableView();
    if (!list)
        return;
    auto insets = list->contentInset();
    insets.top = frameHeight(transparentScrollContainerView()) + tabBarHeight() + frameHeight(m_sponsorView) - kListOverlap;
    list->setContentInset(insets);
    list->setContentOffset({ 0, -insets.top });
}

// The strip's height is part of the inset, so the inset is worked out again once the strip has
// loaded. This also scrolls the list back to its top.
void CRVNShowControllerPhone::sponsorLoaded()
{
    updateTableInset();
}

// Runs once; later calls return at the flag. The tab bar's height constraint goes to zero and the
// list's inset shrinks with it, both carried by one animation, and the tabs are hidden when it
// ends.
void CRVNShowControllerPhone::hideTabView()
{
    if (m_tabViewCollapsed)
        return;
    m_tabViewCollapsed = true;
    const auto page = contentView();
    const auto tabs = tabView();
    const auto list = tableView();
    // Settles any pending layout first. Otherwise those unrelated changes would be animated along
    // with the collapse.
    if (page)
        page->layoutIfNeeded();
    if (m_tabViewHeightConstraint)
        m_tabViewHeightConstraint->setConstant(0);
    if (!list)
        return;
    // The tab height is left out by hand. tabBarHeight() would still give the old value here,
    // because the new constraint constant reaches the frame only at the layout pass inside the
    // animation.
    const double top = frameHeight(transparentScrollContainerView()) + frameHeight(m_sponsorView) - kListOverlap;
    ui::ViewAnimation::animateWithDuration(
        kHideTabViewDuration,
        [page, tabs, list, top] {
            if (tabs)
                tabs->setAlpha(0);
            auto insets = list->contentInset();
            insets.top = top;
            list->setContentInset(insets);
            list->setContentOffset({ 0, -top });
            if (page)
                page->layoutIfNeeded();
        },
        [tabs](bool) {
            if (tabs)
                tabs->setHidden(true);
        });
}

// MARK: - Scrolling

float CRVNShowControllerPhone::filterProgress(float progress)
{
    // Clamps to the range 0 to 1: 1.4 gives 1 and -0.2 gives 0. NaN fails both comparisons, so it
    // is tested by name and counts as no progress.
    if (progress > 1)
        return 1;
    if (progress <= 0 || std::isnan(progress))
        return 0;
    return progress;
}

void CRVNShowControllerPhone::willBeginDragging(ui::ScrollView& scrollView)
{
    // Sets the starting point for the first didScroll() of the drag, which moves the hero by the
    // difference from this value.
    m_lastYPos = static_cast<float>(scrollView.contentOffset().y + scrollView.contentInset().top);
}

// Turns the list's position into the state of the parts behind it. Adding the inset to the offset
// makes y the distance from rest: 0 at rest, negative when pulled down, positive when scrolled up.
// The last position is saved before any early return, so the next call always has a fresh value to
// subtract.
void CRVNShowControllerPhone::didScroll(ui::ScrollView& scrollView)
{
    const float y = static_cast<float>(scrollView.contentOffset().y + scrollView.contentInset().top);
    const float heroHeight = static_cast<float>(frameHeight(transparentScrollContainerView()));
    const float previous = m_lastYPos;
    m_lastYPos = y;
    // A page not laid out yet has no hero to scroll away: nothing has progressed.
    const float progress = filterProgress(heroHeight > 0 ? y / heroHeight : 0);
    if (const auto& hero = heroView()) {
        // As the hero scrolls away its mask darkens up to kMaskShare and the tune-in part fades at
        // its own rate. Both follow the clamped progress, so a pull down leaves them at their rest
        // values.
        hero->setFadeMaskViewAlphaPercentage(progress * static_cast<float>(kMaskShare));
        hero->setTuneInAlphaPercentage(1 - static_cast<float>(kTuneInFadeRate) * progress);
    }

    if (m_navigationBarTopConstraint) {
        const float lead = heroHeight - static_cast<float>(kTitleBarLead);
        const float hidden = static_cast<float>(-CRVNShowNavigationBar::kBarHeight);
        // Past the lead the bar follows the scroll point for point, then stops at the top of the
        // page. With a lead of 340 and a bar 44 high, y = 340 gives -44, y = 360 gives -24, and
        // from y = 384 on it stays at 0.
        m_navigationBarTopConstraint->setConstant(y > lead ? std::min(y - lead + hidden, 0.0f) : hidden);
    }
    if (!m_heroViewTopConstraint)
        return;
    if (y <= 0) {
        // Pulled down: the hero grows by the pull and stays centred under the top of the page.
        if (m_heroViewHeightConstraint)
            m_heroViewHeightConstraint->setConstant(std::fabs(y));
        if (m_heroViewWidthConstraint)
            m_heroViewWidthConstraint->setConstant(std::fabs(y));
        m_heroViewTopConstraint->setConstant(0);
        return;
    }
    // Shifts the hero by the change in y rather than setting it from y: with the constant at -30,
    // going from y = 30 to y = 50 gives -50. A result of 0 or more is dropped, so the hero is
    // never pushed below the top of the page here.
    const float top = previous - y + static_cast<float>(m_heroViewTopConstraint->constant());
    if (top < 0)
        m_heroViewTopConstraint->setConstant(top);
}

// MARK: - Back

void CRVNShowControllerPhone::navigationBarBackButtonWasTapped()
{
    // The operation is named next to the call so that a host whose answers() refuses it can be
    // left out.
    sendToDelegate(CRVNShowControllerDelegate::Operation::shouldGoBack, [](CRVNShowControllerDelegate& host) { host.shouldGoBack(); });
}

// MARK: - Transitions

std::shared_ptr<ui::AnimationProperty> CRVNShowControllerPhone::heroFadeMaskProperty()
{
    // Lets the animation engine read and write the hero's mask like any number. The property is
    // built on first use and shared by every page; the hero to act on is passed in with each call.
    static const auto property = ui::AnimationProperty::make<CRVNShowHeroView>(std::string(kFadeMaskPropertyName),
        [](CRVNShowHeroView& hero) { return ui::AnimationValue(hero.fadeMaskViewAlphaPercentage()); },
        [](CRVNShowHeroView& hero, const ui::AnimationValue& value) { hero.setFadeMaskViewAlphaPercentage(static_cast<float>(value[0])); });
    return property;
}

std::shared_ptr<ui::AnimationProperty> CRVNShowControllerPhone::heroTuneInProperty()
{
    static const auto property = ui::AnimationProperty::make<CRVNShowHeroView>(std::string(kTuneInPropertyName),
        [](CRVNShowHeroView& hero) { return ui::AnimationValue(hero.tuneInAlphaPercentage()); },
        [](CRVNShowHeroView& hero, const ui::AnimationValue& value) { hero.setTuneInAlphaPercentage(static_cast<float>(value[0])); });
    return property;
}

ui::AnimationTimingFunction CRVNShowControllerPhone::moveTimingFunction()
{
    // One curve for the entry and exit moves, so that the list and the hero keep pace with each
    // other.
    return ui::AnimationTimingFunction::functionWithControlPoints(0.70, 0.96, 0.41, 0.98);
}

void CRVNShowControllerPhone::animatorAnimateTransitionType(CRVNAnimator& animator, CRVNTransitionType type)
{
    CRVNShowController::animatorAnimateTransitionType(animator, type);
    if (isPhonePageEntry(animator))
        enter(animator);
    else if (isPhonePageExit(animator))
        exit(animator);
}

void CRVNShowControllerPhone::animatorWillAnimateWithTransitionType(CRVNAnimator& animator, CRVNTransitionType type)
{
    CRVNShowController::animatorWillAnimateWithTransitionType(animator, type);
    if (isPhonePageEntry(animator)) {
        prepareEntry(animator);
    } else if (isPhonePageExit(animator)) {
        if (m_backButton)
            m_backButton->setHidden(true);
        if (m_navigationBar)
            m_navigationBar->setHidden(true);
        // With the page clear, what lies behind it shows through as the hero and the list move
        // apart. showControls() sets the black background again.
        if (const auto& page = contentView())
            page->setBackgroundColor(gfx::Color::clear());
    }
}

void CRVNShowControllerPhone::animatorDidAnimateWithTransitionType(CRVNAnimator& animator, CRVNTransitionType type)
{
    CRVNShowController::animatorDidAnimateWithTransitionType(animator, type);
    if (isPhonePageEntry(animator))
        showControls();
}

void CRVNShowControllerPhone::showControls()
{
    if (m_backButton)
        m_backButton->setHidden(false);
    // Shown, but still above the page until scrolling brings it in.
    if (m_navigationBar)
        m_navigationBar->setHidden(false);
    if (const auto& page = contentView())
        page->setBackgroundColor(gfx::Color::black());
}

void CRVNShowControllerPhone::pageDidAppear()
{
    // After an animated entry there is nothing to do here: enter() has set the flag and scheduled
    // the strip, and the controls wait for the end of the transition.
    if (m_entered)
        return;
    // Without this, a page presented plainly would keep its back button hidden: no way back.
    m_entered = true;
    showControls();
    if (m_sponsorView)
        m_sponsorView->startAnimating();
}

// Sets up the whole entry: the list rises, the hero drops in, the mask fades out, the tune-in part
// springs in, and the flare and sponsor strip start on timers. Only the end of the list's move
// ends the transition.
void CRVNShowControllerPhone::enter(CRVNAnimator& animator)
{
    const auto hero = heroView();
    if (!m_scrollViewTopConstraint || !m_heroViewTopConstraint || !hero) {
        // Nothing to move: end the transition at once, or the window would wait for it for ever.
        animator.endTransition();
        return;
    }
    // Set only once the moves are certain. After the early return above it stays false, so
    // pageDidAppear() still shows the controls and starts the strip.
    m_entered = true;
    // Durations and delays are divided by the speed, so 2 halves them. Zero or a negative speed is
    // taken as 1, which avoids dividing by zero.
    const double speed = animator.transitionSpeed() > 0 ? animator.transitionSpeed() : 1;
    const double now = ui::AnimationEngine::currentMediaTime();
    auto& engine = ui::AnimationEngine::shared();
    auto move = [&](std::string_view name, double to) {
        auto animation = ui::BasicAnimation::animationWithProperty(ui::AnimationProperties::layoutConstraintConstant());
        animation->setName(std::string(name));
        animation->setToValue(to);
        animation->setDuration(kMoveDuration / speed);
        animation->setBeginTime(now + kMoveDelay / speed);
        animation->setTimingFunction(moveTimingFunction());
        return animation;
    };

    // Both moves head for where the layout put the list and the hero; the preparation that follows
    // moves them off the screen, where the moves start.
    auto moveUp = move(kMoveUpKey, m_scrollViewTopConstraint->constant());
    // Held weakly so that the animation does not prolong the animator's life; if the animator has
    // gone, there is no transition left to end.
    std::weak_ptr<CRVNAnimator> transition = animator.weak_from_this();
    moveUp->setCompletionBlock([transition](ui::Animation&, bool) {
        if (auto running = transition.lock())
            running->endTransition();
    });
    auto moveDown = move(kMoveDownKey, m_heroViewTopConstraint->constant());

    const auto& screen = ui::Screen::mainScreen().bounds();
    if (fnd::Device::currentDevice().model() == "iPhone" && screen.height() == kSmallScreenHeight) {
        // The small screen keeps the hero out of sight until it is in place, then fades it in.
        hero->setAlpha(0);
        std::weak_ptr<ui::View> weakHero = hero;
        // The fade lasts as long as the tune-in animation's start delay, computed the same way
        // below.
        const double fade = kTuneInDelay / speed - kTuneInDelayLead;
        moveDown->setCompletionBlock([weakHero, fade](ui::Animation&, bool) {
            ui::ViewAnimation::animateWithDuration(fade, [weakHero] {
                if (auto shown = weakHero.lock())
                    shown->setAlpha(1);
            });
        });
    }

    // No start value is given: prepareEntry() sets the mask to 1 and the tune-in part to 0, and
    // these two animations take them to 0 and 1.
    auto maskFade = ui::BasicAnimation::animationWithProperty(heroFadeMaskProperty());
    maskFade->setName(std::string(kFadeOutKey));
    maskFade->setToValue(0.0);
    maskFade->setDuration(kMaskFadeDuration / speed);
    maskFade->setBeginTime(now + kMaskFadeDelay / speed);

    auto tuneIn = ui::SpringAnimation::animationWithProperty(heroTuneInProperty());
    tuneIn->setName(std::string(kFadeInKey));
    tuneIn->setToValue(1.0);
    tuneIn->setSpringBounciness(kTuneInSpringBounciness);
    tuneIn->setSpringSpeed(kTuneInSpringSpeed);
    // The lead is subtracted after scaling, so it stays the same length at every speed.
    tuneIn->setBeginTime(now + kTuneInDelay / speed - kTuneInDelayLead);

    engine.addAnimation(m_scrollViewTopConstraint, moveUp, std::string(kMoveUpKey));
    engine.addAnimation(m_heroViewTopConstraint, moveDown, std::string(kMoveDownKey));
    engine.addAnimation(hero, maskFade, std::string(kFadeOutKey));
    engine.addAnimation(hero, tuneIn, std::string(kFadeInKey));

    // The timers keep the flare and the strip until they fire.
    if (auto flare = hero->flareEffectImageView()) {
        fnd::Timer::scheduledTimerWithTimeInterval(kFlareDelay / speed, /*repeats=*/false, [flare](fnd::Timer&) { flare->playEffect(); });
    }
    if (auto strip = m_sponsorView) {
        fnd::Timer::scheduledTimerWithTimeInterval(kSponsorDelay / speed, /*repeats=*/false, [strip](fnd::Timer&) { strip->startAnimating(); });
    }
}

// Puts the page in its starting state, off the screen. It must come after enter(), which takes its
// targets from these same constants; the other way round, the list and hero would be animated to
// their hidden positions.
void CRVNShowControllerPhone::prepareEntry(CRVNAnimator& animator)
{
    const auto hero = heroView();
    if (m_scrollViewTopConstraint)
        m_scrollViewTopConstraint->setConstant(ui::Screen::mainScreen().bounds().height());
    // The tabs hang below the hero, so their height is included: with a hero of 400 and tabs of 40
    // the constant is -440, and the lower edge of the tabs sits exactly at the top of the page.
    if (m_heroViewTopConstraint)
        m_heroViewTopConstraint->setConstant(-(frameHeight(hero) + tabBarHeight()));
    if (hero) {
        hero->setFadeMaskViewAlphaPercentage(1);
        hero->setTuneInAlphaPercentage(0);
    }
    const auto& page = contentView();
    if (const auto& container = animator.container(); container && page) {
        // The page joins the transition's container and fills it, so that the moves are seen
        // inside it.
        container->addSubview(page);
        page->setFrame(container->bounds());
    }
}

// Parts the page: the hero goes out at the top while the list drops below the screen. Both moves
// share one begin time, duration and curve, with no delay as on entry.
void CRVNShowControllerPhone::exit(CRVNAnimator& animator)
{
    if (!m_scrollViewTopConstraint || !m_heroViewTopConstraint)
        return;
    const double speed = animator.transitionSpeed() > 0 ? animator.transitionSpeed() : 1;
    const double now = ui::AnimationEngine::currentMediaTime();
    auto move = [&](double to) {
        auto animation = ui::BasicAnimation::animationWithProperty(ui::AnimationProperties::layoutConstraintConstant());
        // The list's exit move carries the hero's animation name too.
        animation->setName(std::string(kMoveDownKey));
        animation->setToValue(to);
        animation->setDuration(kExitDuration / speed);
        animation->setBeginTime(now);
        animation->setTimingFunction(moveTimingFunction());
        return animation;
    };
    // Includes the strip as well as the tabs, since it hangs below them and would otherwise be
    // left showing at the top of the page.
    const double heroOut = -(frameHeight(transparentScrollContainerView()) + tabBarHeight() + frameHeight(m_sponsorView));
    auto& engine = ui::AnimationEngine::shared();
    engine.addAnimation(m_heroViewTopConstraint, move(heroOut), std::string(kMoveDownKey));
    engine.addAnimation(m_scrollViewTopConstraint, move(ui::Screen::mainScreen().bounds().height()), std::string(kMoveUpKey));
}
