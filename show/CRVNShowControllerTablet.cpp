/*
 * Builds the tablet show page on top of the base controller's views and joins three flows: layout,
 * sign-in and side-menu choices. Loading adds the page's own views, constrains them, forces a
 * layout pass so that the hero can load at known sizes, and then makes the menu. Sign-in answers
 * hop to the main thread before they touch the menu or the authenticating flag, which
 * userIsNotAuthenticated consults to drop stale results. Menu choices are mostly passed straight
 * on to the page's delegate. The menu may be absent, so its users test for it first.
 */
#include "show/CRVNShowControllerTablet.h"

#include "content/QMContent.h"
#include "content/QMDataMediator.h"
#include "home/CRVNMenuControllerTablet.h"
#include "platform/foundation/Log.h"
#include "platform/sdk/CastButton.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewAnimation.h"
#include "show/CRVNShowBrushView.h"
#include "show/CRVNShowHeroFrameScrollContainerView.h"
#include "show/CRVNShowHeroView.h"
#include "show/CRVNShowLayout.h"
#include "util/CRVNViewAdditions.h"

namespace {

using Attribute = ui::LayoutAttribute;
using HostOperation = CRVNShowControllerDelegate::Operation;
using MenuOperation = CRVNMenuControllerDelegate::Operation;

using show_layout::fixed;
using show_layout::pin;

// The height constraint of "V:[item(==height)]".
std::shared_ptr<ui::LayoutConstraint> visualHeight(const std::shared_ptr<ui::View>& view, int height)
{
    // The height is an int so that the format reads "==60" and not "==60.000000". A fraction would
    // be cut off: the cast slot's 0.1 would become 0, so that height goes through fixed instead.
    // The format describes one constraint, hence front(); an empty result becomes null, which the
    // caller's add drops.
    auto constraints = ui::LayoutConstraint::constraintsWithVisualFormat("V:[item(==" + std::to_string(height) + ")]", 0, {}, { { "item", view } });
    return constraints.empty() ? nullptr : constraints.front();
}

} // namespace

CRVNShowControllerTablet::~CRVNShowControllerTablet() = default;

// Needs the page to be owned by a shared_ptr already, so it can't be called from a constructor or
// destructor. The static cast holds because the object is at least a CRVNShowControllerTablet.
std::shared_ptr<CRVNShowControllerTablet> CRVNShowControllerTablet::self()
{
    return std::static_pointer_cast<CRVNShowControllerTablet>(shared_from_this());
}

// MARK: - Building the page

void CRVNShowControllerTablet::loadContent()
{
    // The base must run first: the content view, hero, list and cast container used below are read
    // from it.
    CRVNShowController::loadContent();
    const auto selection = store().currentSelectedContent();
    const auto& page = contentView();
    // Without a content view the burger button, brush bar and menu stay null, which is why the
    // other methods test for them.
    if (!page)
        return;
    page->setBackgroundColor(gfx::Color::rgb255(237, 237, 239));
    page->setAlpha(1);

    m_burgerButton = std::make_shared<ui::Button>();
    m_burgerButton->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The button is pinned to the page's corner, so these insets both hold the icon away from the
    // edges and enlarge the area that takes touches.
    m_burgerButton->setContentEdgeInsets({ 20, 25, 25, 25 });
    // The shadow falls outside the button's bounds and would be cut off by clipping.
    m_burgerButton->setClipsToBounds(false);
    setupDropShadow(m_burgerButton->layer());
    m_burgerButton->setImage(gfx::Image::imageNamed(std::string(kBurgerImageName)), ui::ControlStateNormal);
    m_burgerButton->setAccessibilityIdentifier(std::string(kBurgerButtonIdentifier));
    // The page owns the button and the button owns its action, so a strong pointer here would form
    // a cycle that keeps the page alive.
    std::weak_ptr<CRVNShowControllerTablet> weak = self();
    m_burgerButton->addTarget([weak](ui::Control&) {
        if (auto page = weak.lock())
            page->toggleMenu();
    }, ui::ControlEventTouchUpInside);

    // With nothing selected the bar is created without a tune-in text; setBrushBarTuneInText can
    // supply one later.
    m_brushBarView = CRVNShowBrushView::create(brushBarType(), selection ? std::optional<std::string>(selection->tuneIn()) : std::nullopt);
    m_brushBarView->setTranslatesAutoresizingMaskIntoConstraints(false);

    // Later subviews lie above earlier ones, so the burger button goes last. The tab view can be
    // null and is then skipped.
    for (const std::shared_ptr<ui::View>& view : { std::shared_ptr<ui::View>(tabView()), std::shared_ptr<ui::View>(m_brushBarView),
             std::shared_ptr<ui::View>(m_burgerButton) }) {
        if (view)
            page->addSubview(view);
    }
    // The views just added would otherwise cover the cast container.
    if (miniCastControllerContainer())
        page->bringSubviewToFront(*miniCastControllerContainer());

    // The order matters: constraints need their views to be in the page's hierarchy already, and
    // the layout pass then turns them into real frames before the hero is told to load for its
    // size.
    setupConstraints();
    page->layoutIfNeeded();
    loadWhenSizeAvailable();

    m_menuController = m_menuFactory ? m_menuFactory(page, gfx::Image::imageNamed(std::string(kMenuLeftButtonImageName)))
                                     : CRVNMenuControllerTablet::create(page, gfx::Image::imageNamed(std::string(kMenuLeftButtonImageName)));
    if (m_menuController) {
        // The page owns the menu, so the menu gets only a weak pointer back.
        m_menuController->setDelegate(std::weak_ptr<CRVNMenuControllerDelegate>(self()));
        m_menuController->setupConstraints();
    }
}

void CRVNShowControllerTablet::setupConstraints()
{
    const auto& page = contentView();
    const auto& hero = heroView();
    const auto& list = tableView();
    const auto& tabs = tabView();
    const auto& castSlot = miniCastControllerContainer();
    // The layout hangs on these four views. If one is missing, no constraint is added and the
    // hero's own setup isn't run either.
    if (!page || !hero || !list || !castSlot)
        return;
    std::vector<std::shared_ptr<ui::LayoutConstraint>> constraints;
    // Drops null constraints, so a visualHeight call that yields nothing needs no check of its
    // own.
    auto add = [&constraints](std::shared_ptr<ui::LayoutConstraint> constraint) {
        if (constraint)
            constraints.push_back(std::move(constraint));
    };

    if (const auto& sharing = sharingButton()) {
        // The constant is negative because it is added to the hero's right edge: -25 puts the
        // button's right side 25 points inside the hero.
        add(pin(sharing, Attribute::Right, hero, Attribute::Right, 1, -kHeroButtonRightMargin));
        add(pin(sharing, Attribute::Top, page, Attribute::Top, 1, kSharingButtonTop));
    }
    if (const std::shared_ptr<ui::View> cast = castButton()) {
        add(pin(cast, Attribute::Right, hero, Attribute::Right, 1, -kHeroButtonRightMargin));
        add(pin(cast, Attribute::Top, page, Attribute::Top, 1, kCastButtonTop));
        add(fixed(cast, Attribute::Width, kCastButtonSide));
        add(fixed(cast, Attribute::Height, kCastButtonSide));
    }
    // The burger button takes its size from its image and insets.
    add(pin(m_burgerButton, Attribute::Top, page, Attribute::Top));
    add(pin(m_burgerButton, Attribute::Left, page, Attribute::Left));

    add(pin(hero, Attribute::Top, page, Attribute::Top));
    add(pin(hero, Attribute::Left, page, Attribute::Left));
    // The hero has no width or height of its own; it fills what the list and the brush bar leave.
    // On a 1024 by 768 page the list is 1024 * 0.366 = 374.8 wide, leaving the hero about 649.2,
    // and its height is 768 - 125 - 0.1 = 642.9.
    add(pin(hero, Attribute::Right, list, Attribute::Left));
    add(pin(hero, Attribute::Bottom, m_brushBarView, Attribute::Top));

    if (tabs) {
        add(pin(tabs, Attribute::Left, hero, Attribute::Right));
        add(pin(tabs, Attribute::Right, page, Attribute::Right));
        add(pin(tabs, Attribute::Top, page, Attribute::Top));
        // Brush bar type 1 starts with the tab bar collapsed to 0, so the list begins at the
        // page's top; other types give it 60. The constraint is kept because hideTabView later
        // changes its constant.
        m_tabViewHeightConstraint = visualHeight(tabs, brushBarType() == 1 ? 0 : static_cast<int>(kTabBarHeight));
        add(m_tabViewHeightConstraint);
    }

    add(pin(list, Attribute::Right, page, Attribute::Right));
    add(pin(list, Attribute::Width, page, Attribute::Width, kListWidthShare));
    add(tabs ? pin(list, Attribute::Top, tabs, Attribute::Bottom) : pin(list, Attribute::Top, page, Attribute::Top));
    // The list and the brush bar both end at the cast slot's top, so a change to the slot's height
    // constraint moves both, and the hero with them.
    add(pin(list, Attribute::Bottom, castSlot, Attribute::Top));

    if (const std::shared_ptr<ui::View> container = transparentScrollContainerView()) {
        add(fixed(container, Attribute::Height, 0));
        add(pin(container, Attribute::Width, page, Attribute::Width, kListWidthShare));
        add(pin(container, Attribute::Right, page, Attribute::Right));
    }

    add(pin(m_brushBarView, Attribute::Left, page, Attribute::Left));
    add(pin(m_brushBarView, Attribute::Right, list, Attribute::Left));
    add(pin(m_brushBarView, Attribute::Bottom, castSlot, Attribute::Top));
    add(visualHeight(m_brushBarView, static_cast<int>(kBrushBarHeight)));

    add(pin(castSlot, Attribute::Bottom, page, Attribute::Bottom));
    for (auto& constraint : ui::LayoutConstraint::constraintsWithVisualFormat("H:|[item]|", 0, {}, { { "item", castSlot } }))
        add(std::move(constraint));
    // Stored through the base's setter and then added from its getter, so the base holds the very
    // constraint that is active and can change the slot's height through it.
    setMiniCastControllerHeightConstraint(fixed(castSlot, Attribute::Height, kCastSlotHeight));
    add(miniCastControllerHeightConstraint());

    if (const auto& background = tableViewBackgroundView()) {
        for (auto attribute : { Attribute::Top, Attribute::Right, Attribute::Bottom, Attribute::Left })
            add(pin(background, attribute, list, attribute));
    }
    // The page is the common ancestor of the constrained views, so it can hold constraints between
    // any two of them. The hero arranges its inside only after its own edges are fixed.
    page->addConstraints(constraints);
    hero->setupConstraints();
}

void CRVNShowControllerTablet::loadWhenSizeAvailable()
{
    if (const auto& hero = heroView())
        hero->loadWhenSizesAvailable();
}

void CRVNShowControllerTablet::hideTabView()
{
    const auto page = contentView();
    const auto tabs = tabView();
    // Settles any pending layout first, so the animation covers only the collapse and not
    // unrelated changes.
    if (page)
        page->layoutIfNeeded();
    // Changing the constant moves nothing until the next layout pass, which runs inside the
    // animation block. With a 60 point tab bar the list's top thus glides from 60 to 0 and the
    // list grows by 60. Without a tab view the method stops after this step.
    if (m_tabViewHeightConstraint)
        m_tabViewHeightConstraint->setConstant(0);
    if (!tabs)
        return;
    ui::ViewAnimation::animateWithDuration(
        kHideTabViewDuration,
        [page, tabs] {
            tabs->setAlpha(0);
            if (page)
                page->layoutIfNeeded();
        },
        [tabs](bool) { tabs->setHidden(true); });
}

void CRVNShowControllerTablet::setBrushBarTuneInText(const std::string& tuneIn)
{
    // Before loadContent there is no brush bar, and the text is dropped, not stored; the bar is
    // then built with the selected content's text.
    if (m_brushBarView)
        m_brushBarView->setTuneInLabelText(tuneIn);
}

void CRVNShowControllerTablet::toggleMenu()
{
    if (m_menuController)
        m_menuController->toggleMenu();
}

// MARK: - Sign-in state

void CRVNShowControllerTablet::verifyIfUserIsAuthenticated()
{
    fnd::logMessage("verifyIfUserIsAuthenticated");
    if (m_menuController)
        m_menuController->beganAuthentication();
    // The answer keeps the page until it arrives.
    signIn().getAuthenticationStatus([page = self()](CRVNAuthStatus status) {
        onMainThread([page, status] {
            // Every status other than Authenticated counts as not signed in here. During a running
            // sign-in that result has no effect, because userIsNotAuthenticated returns early.
            if (status != CRVNAuthStatus::Authenticated) {
                page->userIsNotAuthenticated();
                return;
            }
            if (page->m_menuController)
                page->m_menuController->setUserIsAuthenticated(true);
            page->updateMenuWatermarkFromSelectedProvider();
        });
    });
}

void CRVNShowControllerTablet::updateMenuWatermarkFromSelectedProvider()
{
    std::weak_ptr<CRVNShowControllerTablet> weak = self();
    signIn().getSelectedProviderUsingBlock([weak](const std::optional<std::string>& providerId, const std::optional<std::string>&) {
        // The provider id is copied into the block, since the reference may be gone when the main
        // thread gets to it. The page is locked only there, as it can go away between the answer
        // and the update.
        onMainThread([weak, providerId] {
            auto page = weak.lock();
            if (!page || !page->m_menuController)
                return;
            const auto& distributor = page->signIn().cableProviderDistributor;
            page->m_menuController->setWaterMarkWithProviderId(providerId, distributor ? distributor() : nullptr);
        });
    });
}

void CRVNShowControllerTablet::updateAuthenticationDependentUIWithUserAuthenticated(bool authenticated)
{
    CRVNShowController::updateAuthenticationDependentUIWithUserAuthenticated(authenticated);
    // The base has already handled the change; this adds the menu's part. The watermark is
    // requested for both values of authenticated, so the menu follows the provider after a
    // sign-out too.
    onMainThread([page = self(), authenticated] {
        if (page->m_menuController)
            page->m_menuController->setUserIsAuthenticated(authenticated);
        page->updateMenuWatermarkFromSelectedProvider();
    });
}

// While a sign-in runs, a "not signed in" result is expected and may come from an earlier check,
// so it must not reach the base and reset the page.
void CRVNShowControllerTablet::userIsNotAuthenticated()
{
    if (m_userIsAuthenticating)
        return;
    CRVNShowController::userIsNotAuthenticated();
}

void CRVNShowControllerTablet::didClickOnSignIn()
{
    // Set before the service is called, so that an early answer which clears the flag isn't
    // overwritten afterwards.
    m_userIsAuthenticating = true;
    // Both the page's row and the menu's button end up in this method, so the open menu is what
    // tells the two sources apart.
    const bool fromMenu = m_menuController && m_menuController->isMenuOn();
    signIn().setAuthenticationAttemptSource(std::string(fromMenu ? kMenuAttemptSource : kPageAttemptSource));
    // Every answer keeps the page until it arrives.
    signIn().authenticateUsingBlock([page = self()](CRVNAuthStatus status, const std::optional<nlohmann::json>& info) {
        onMainThread([page, status, info] { page->signInDidReport(status, info); });
    });
}

void CRVNShowControllerTablet::signInDidReport(CRVNAuthStatus status, const std::optional<nlohmann::json>& info)
{
    // One sign-in can come through here several times. Steps that need a screen leave the
    // authenticating flag set, while success and the default case end the attempt and clear it. A
    // new intermediate status needs its own case, or it would be taken for a failure.
    switch (status) {
    case CRVNAuthStatus::Authenticated:
        if (m_menuController)
            m_menuController->setUserIsAuthenticated(true);
        m_userIsAuthenticating = false;
        updateMenuWatermarkFromSelectedProvider();
        break;
    case CRVNAuthStatus::NavigateToURLNeeded:
    case CRVNAuthStatus::DisplayProvidersNeeded:
        // The flow goes on in the screens the delegate presents; the service answers again at its end.
        relaySignInStepToDelegate(status, info);
        break;
    default:
        m_userIsAuthenticating = false;
        if (m_menuController)
            m_menuController->setUserIsAuthenticated(false);
        break;
    }
}

// MARK: - Side menu

bool CRVNShowControllerTablet::answers(CRVNMenuControllerDelegate::Operation operation) const
{
    // A menu callback overridden by this class must also be listed here, or it is reported as
    // unanswered. Because of the default case the compiler won't point out a new operation that
    // was left out.
    switch (operation) {
    case MenuOperation::didClickOnLeftButton:
    case MenuOperation::didOpenMenu:
    case MenuOperation::didCloseMenu:
    case MenuOperation::didClickOnSignIn:
    case MenuOperation::didClickOnSchedule:
    case MenuOperation::didClickOnSettings:
    case MenuOperation::didClickOnLiveTvButton:
    case MenuOperation::didClickOnSearch:
    case MenuOperation::didSelectMenuItemWithContent:
    case MenuOperation::didClickOnSignOut:
    case MenuOperation::didClickOnSignOutFromSSO:
    case MenuOperation::didClickOnProviderWatermarkWithProviderId:
    case MenuOperation::didClickOnResumeWatching:
        return true;
    default:
        return false;
    }
}

void CRVNShowControllerTablet::didClickOnLeftButton()
{
    sendToDelegate(HostOperation::shouldGoBack, [](CRVNShowControllerDelegate& host) { host.shouldGoBack(); });
}

void CRVNShowControllerTablet::didOpenMenu()
{
    sendToDelegate(HostOperation::didOpenMenu, [](CRVNShowControllerDelegate& host) { host.didOpenMenu(); });
}

void CRVNShowControllerTablet::didCloseMenu()
{
    sendToDelegate(HostOperation::didCloseMenu, [](CRVNShowControllerDelegate& host) { host.didCloseMenu(); });
}

void CRVNShowControllerTablet::didClickOnSchedule()
{
    sendToDelegate(HostOperation::didClickOnSchedule, [](CRVNShowControllerDelegate& host) { host.didClickOnSchedule(); });
}

void CRVNShowControllerTablet::didClickOnSettings()
{
    sendToDelegate(HostOperation::didClickOnSettings, [](CRVNShowControllerDelegate& host) { host.didClickOnSettings(); });
}

void CRVNShowControllerTablet::didClickOnLiveTvButton()
{
    sendToDelegate(HostOperation::didClickOnTvLive, [](CRVNShowControllerDelegate& host) { host.didClickOnTvLive(); });
}

void CRVNShowControllerTablet::didClickOnSearch()
{
    sendToDelegate(HostOperation::didClickOnSearch, [](CRVNShowControllerDelegate& host) { host.didClickOnSearch(); });
}

void CRVNShowControllerTablet::didSelectMenuItemWithContent(const std::shared_ptr<QMContent>& content)
{
    // The content is captured by reference, which relies on sendToDelegate running the block
    // before it returns.
    sendToDelegate(HostOperation::didSelectContent, [&content](CRVNShowControllerDelegate& host) { host.didSelectContent(content); });
}

void CRVNShowControllerTablet::didClickOnSignOutFromSSO()
{
    sendToDelegate(HostOperation::didLogOutFromSSO, [](CRVNShowControllerDelegate& host) { host.didLogOutFromSSO(); });
}

void CRVNShowControllerTablet::didClickOnProviderWatermarkWithProviderId(const std::string& providerId)
{
    sendToDelegate(HostOperation::didClickOnProviderWatermarkWithProviderId,
        [&providerId](CRVNShowControllerDelegate& host) { host.didClickOnProviderWatermarkWithProviderId(providerId); });
}

void CRVNShowControllerTablet::didClickOnSignOut()
{
    // The menu's footer is reset first, then the delegate hears of the sign-out, and the service's
    // logout runs last, so the delegate's handler runs before that logout is called. The setLogout
    // hook is optional and is tested before the call.
    if (m_menuController) {
        m_menuController->setUserIsAuthenticated(false);
        m_menuController->setWaterMarkWithProviderId(std::string(), nullptr);
    }
    sendToDelegate(HostOperation::didLogOut, [](CRVNShowControllerDelegate& host) { host.didLogOut(); });
    if (signIn().setLogout)
        signIn().setLogout();
}
