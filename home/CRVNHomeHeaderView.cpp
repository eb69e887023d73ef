/*
 * Builds the bar at the top of the home screen and animates it between its menu-closed and
 * menu-open looks. Most icons exist twice, plain and coloured or burger and close, with both
 * copies laid over each other, so a change of look is a change of alpha rather than of image.
 * create() makes the views, then their constraints, then the reusable animations, and each step
 * needs the one before it to have run. Taps only go out to the delegate; the animations start when
 * the owner calls the open and close methods. One flag, raised by those calls and cleared when the
 * last animation ends, keeps two runs from overlapping.
 */
#include "home/CRVNHomeHeaderView.h"

#include "platform/graphics/Image.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/AnimationProperties.h"
#include "platform/ui/LayoutConstraint.h"
#include "player_screens/ChromecastManager.h"

#include <initializer_list>

namespace {

// The tinted cast icon's teal, RGB (24, 169, 181) in single-precision components.
const gfx::Color kHeaderTealTint = gfx::Color::rgba(0.0941176488995552, 0.6627451181411743, 0.7098039388656616, 1);

// No width or height constraint is set for these buttons in setupConstraints, so their size is
// left to the image plus this inset on all four sides. A larger inset widens the tap area without
// scaling the icon.
std::shared_ptr<ui::Button> headerImageButton(const char* imageName, double inset, const char* identifier)
{
    auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
    button->setImage(gfx::Image::imageNamed(imageName), ui::ControlStateNormal);
    button->setContentEdgeInsets({ inset, inset, inset, inset });
    button->setAccessibilityIdentifier(identifier);
    return button;
}

// Sets only the curve and the duration. The caller must supply the from and to values, and a begin
// time if the start is to be delayed.
std::shared_ptr<ui::BasicAnimation> headerAnimation(std::shared_ptr<ui::AnimationProperty> property)
{
    auto animation = ui::BasicAnimation::animationWithProperty(std::move(property));
    animation->setTimingFunction(ui::AnimationTimingFunction::easeOut());
    animation->setDuration(CRVNHomeHeaderView::kAnimationDuration);
    return animation;
}

} // namespace

// The setup can't move into the constructor: loadContent and setupConstraints call
// shared_from_this(), which needs a shared_ptr to own the header already.
std::shared_ptr<CRVNHomeHeaderView> CRVNHomeHeaderView::create()
{
    auto header = std::make_shared<CRVNHomeHeaderView>();
    header->loadContent();
    header->setupConstraints();
    header->createAnimations();
    return header;
}

void CRVNHomeHeaderView::loadContent()
{
    setBackgroundColor(gfx::Color::clear());
    // The header owns the buttons and the buttons keep their actions, so a strong capture would
    // form a cycle and the header would never be freed.
    const std::weak_ptr<CRVNHomeHeaderView> weak = std::static_pointer_cast<CRVNHomeHeaderView>(shared_from_this());

    m_corvaneLogo = std::make_shared<ui::ImageView>(gfx::Image::imageNamed("ui_icon_app_logo"));
    m_corvaneLogoGold = std::make_shared<ui::ImageView>(gfx::Image::imageNamed("ui_icon_app_logo-color"));
    // The starting alphas are those of the closed menu, and must match the values from which
    // runMenuAnimations(true) starts its fades.
    m_corvaneLogoGold->setAlpha(0);

    // Burger and close button share this action, and the two search buttons share the next one, so
    // a tap does the same whichever of the stacked pair receives it.
    auto menuAction = [weak](ui::Control&) {
        if (auto self = weak.lock())
            self->toggleMenuTouchUp();
    };
    auto searchAction = [weak](ui::Control&) {
        if (auto self = weak.lock())
            self->searchTouchUp();
    };
    m_burgerButton = headerImageButton("ui-icon-menu", kMenuButtonInset, "home-menu");
    m_burgerButton->addTarget(menuAction, ui::ControlEventTouchUpInside);
    m_closeButton = headerImageButton("ui_icon_close-color", kMenuButtonInset, "home-close");
    m_closeButton->addTarget(menuAction, ui::ControlEventTouchUpInside);
    m_closeButton->setAlpha(0);
    m_searchButton = headerImageButton("search_white", kSearchButtonInset, "home-search");
    m_searchButton->addTarget(searchAction, ui::ControlEventTouchUpInside);
    m_searchButtonTeal = headerImageButton("search", kSearchButtonInset, "home-search-color");
    m_searchButtonTeal->addTarget(searchAction, ui::ControlEventTouchUpInside);
    m_searchButtonTeal->setAlpha(0);

    m_castButton = ChromecastManager::customCastButton();
    m_castButton->setTintColor(gfx::Color::whiteColor());
    m_castButton->setAccessibilityIdentifier("home-cast");
    m_tintedCastButton = ChromecastManager::customCastButton();
    m_tintedCastButton->setTintColor(kHeaderTealTint);
    m_tintedCastButton->setAccessibilityIdentifier("home-cast-color");
    m_tintedCastButton->setAlpha(0);

    // Order matters: later subviews lie on top, and the gold logo and the teal search button fade
    // in over plain twins that runMenuAnimations leaves visible.
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> { m_corvaneLogo, m_corvaneLogoGold, m_burgerButton,
             m_closeButton, m_searchButton, m_searchButtonTeal, m_castButton, m_tintedCastButton }) {
        // Otherwise the view's autoresizing mask would yield constraints of its own that conflict
        // with those of setupConstraints.
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(view);
    }
}

void CRVNHomeHeaderView::setupConstraints()
{
    using ui::LayoutAttribute;
    auto self = shared_from_this();
    auto pin = [this](const std::shared_ptr<ui::View>& view, LayoutAttribute attribute, const std::shared_ptr<ui::View>& other,
                   LayoutAttribute otherAttribute, double constant = 0) {
        addConstraint(ui::LayoutConstraint::constraintWithItem(view, attribute, ui::LayoutRelation::Equal, other, otherAttribute, 1.0, constant));
    };
    auto size = [this](const std::shared_ptr<ui::View>& view, LayoutAttribute attribute, double constant) {
        addConstraint(ui::LayoutConstraint::constraintWithItem(view, attribute, ui::LayoutRelation::Equal, nullptr,
            LayoutAttribute::NotAnAttribute, 1.0, constant));
    };

    for (const auto& logo : { m_corvaneLogo, m_corvaneLogoGold }) {
        pin(logo, LayoutAttribute::Top, self, LayoutAttribute::Top, kLogoTop);
        pin(logo, LayoutAttribute::CenterX, self, LayoutAttribute::CenterX);
    }
    // The row hangs on the plain logo's vertical centre, directly or through a twin, so changing
    // kLogoTop moves all the icons together.
    pin(m_burgerButton, LayoutAttribute::CenterY, m_corvaneLogo, LayoutAttribute::CenterY);
    pin(m_burgerButton, LayoutAttribute::Left, self, LayoutAttribute::Left);
    pin(m_closeButton, LayoutAttribute::CenterX, m_burgerButton, LayoutAttribute::CenterX);
    pin(m_closeButton, LayoutAttribute::CenterY, m_burgerButton, LayoutAttribute::CenterY);

    pin(m_searchButton, LayoutAttribute::CenterY, m_corvaneLogo, LayoutAttribute::CenterY);
    pin(m_searchButton, LayoutAttribute::Right, self, LayoutAttribute::Right);
    pin(m_searchButtonTeal, LayoutAttribute::CenterX, m_searchButton, LayoutAttribute::CenterX);
    pin(m_searchButtonTeal, LayoutAttribute::CenterY, m_searchButton, LayoutAttribute::CenterY);

    pin(m_castButton, LayoutAttribute::CenterY, m_corvaneLogo, LayoutAttribute::CenterY);
    // The constant is added to the search button's left edge, so a positive value pushes the cast
    // button over it.
    pin(m_castButton, LayoutAttribute::Right, m_searchButton, LayoutAttribute::Left, kCastButtonOverlap);
    size(m_castButton, LayoutAttribute::Width, kCastButtonSide);
    size(m_castButton, LayoutAttribute::Height, kCastButtonSide);
    // The tinted button copies the size as well as the centre, so the two stay aligned if
    // kCastButtonSide changes.
    for (auto attribute : { LayoutAttribute::CenterX, LayoutAttribute::CenterY, LayoutAttribute::Width, LayoutAttribute::Height })
        pin(m_tintedCastButton, attribute, m_castButton, attribute);
}

// Each view or layer that moves during a menu run has an animation object of its own, since they
// all run at once.
void CRVNHomeHeaderView::createAnimations()
{
    m_rotationOutAnimation = headerAnimation(ui::AnimationProperties::layerRotation());
    m_fadeoutAnimation = headerAnimation(ui::AnimationProperties::viewAlpha());
    m_fadeInAnimation = headerAnimation(ui::AnimationProperties::viewAlpha());
    m_rotationInAnimation = headerAnimation(ui::AnimationProperties::layerRotation());
    m_goldenLogoFade = headerAnimation(ui::AnimationProperties::viewAlpha());
    m_goldenLiveTvFade = headerAnimation(ui::AnimationProperties::viewAlpha());
    m_castButtonAnimation = headerAnimation(ui::AnimationProperties::viewAlpha());
    m_tintedCastButtonAnimation = headerAnimation(ui::AnimationProperties::viewAlpha());
}

void CRVNHomeHeaderView::toggleMenuTouchUp()
{
    // The locked pointer keeps the delegate alive for the length of the call. Nothing is animated
    // here, and the delegate isn't told which of the two buttons was tapped.
    auto delegate = m_delegate.lock();
    if (delegate && delegate->answers(CRVNHomeHeaderViewDelegate::Operation::homeHeaderViewMenuButtonWasPressed))
        delegate->homeHeaderViewMenuButtonWasPressed();
}

void CRVNHomeHeaderView::searchTouchUp()
{
    auto delegate = m_delegate.lock();
    if (delegate && delegate->answers(CRVNHomeHeaderViewDelegate::Operation::homeHeaderViewSearchButtonWasPressed))
        delegate->homeHeaderViewSearchButtonWasPressed();
}

void CRVNHomeHeaderView::menuOpenAnimation()
{
    // The flag goes up after the call because animateMenuOpen does nothing once it is set. A
    // request made during a run is dropped, not queued.
    animateMenuOpen();
    m_headerTransitioning = true;
}

void CRVNHomeHeaderView::menuCloseAnimation()
{
    animateMenuClose();
    m_headerTransitioning = true;
}

void CRVNHomeHeaderView::animateMenuOpen()
{
    if (!m_headerTransitioning)
        runMenuAnimations(true);
}

void CRVNHomeHeaderView::animateMenuClose()
{
    if (!m_headerTransitioning)
        runMenuAnimations(false);
}

// Swaps the two menu icons as if one turned into the other. On opening, the burger turns from 0 to
// kMenuOpenRotation while fading out; after kTurnInDelay the close button continues from that same
// angle to kCloseOpenRotation while fading in. Closing does likewise through kCloseLeaveRotation
// and ends with the burger at 0.
void CRVNHomeHeaderView::runMenuAnimations(bool open)
{
    auto& engine = ui::AnimationEngine::shared();
    // The icon that leaves and the one that turns in.
    const auto& leaving = open ? m_burgerButton : m_closeButton;
    const auto& arriving = open ? m_closeButton : m_burgerButton;
    // An absolute media time, so it must be computed anew for each run; the previous run's value
    // would already be past and the delay would be lost.
    const double turnIn = ui::AnimationEngine::currentMediaTime() + kTurnInDelay;
    const double golden = open ? 1 : 0;

    // The objects are reused for both directions, so both ends are set on every run.
    m_rotationOutAnimation->setFromValue(ui::AnimationValue(open ? 0 : kCloseOpenRotation));
    m_rotationOutAnimation->setToValue(open ? kMenuOpenRotation : kCloseLeaveRotation);
    engine.addAnimation(leaving->layerPointer(), m_rotationOutAnimation, kRotationKey);

    m_fadeoutAnimation->setFromValue(ui::AnimationValue(1));
    m_fadeoutAnimation->setToValue(0);
    engine.addAnimation(leaving, m_fadeoutAnimation, kFadeKey);

    m_fadeInAnimation->setFromValue(ui::AnimationValue(0));
    m_fadeInAnimation->setToValue(1);
    m_fadeInAnimation->setBeginTime(turnIn);
    engine.addAnimation(arriving, m_fadeInAnimation, kFadeKey);

    m_rotationInAnimation->setFromValue(ui::AnimationValue(open ? kMenuOpenRotation : kCloseLeaveRotation));
    m_rotationInAnimation->setToValue(open ? kCloseOpenRotation : 0);
    m_rotationInAnimation->setBeginTime(turnIn);
    std::weak_ptr<CRVNHomeHeaderView> weak = std::static_pointer_cast<CRVNHomeHeaderView>(shared_from_this());
    // This animation starts last and lasts as long as the others, so its end marks the end of the
    // run. The finished argument is ignored: an interrupted run lowers the flag too. The capture
    // is weak because the header owns the animation that stores this block.
    m_rotationInAnimation->setCompletionBlock([weak, open](ui::Animation&, bool) {
        if (auto self = weak.lock()) {
            self->m_headerTransitioning = false;
            self->m_headerInMenuOpenState = open;
        }
    });
    engine.addAnimation(arriving->layerPointer(), m_rotationInAnimation, kRotationKey);

    // Runs from the opposite alpha to the target. On closing, golden is 0, so the gold logo goes
    // from 1 to 0 and the plain cast button from 0 to 1.
    auto fade = [&engine](const std::shared_ptr<ui::BasicAnimation>& animation, const std::shared_ptr<ui::View>& view, double to) {
        animation->setFromValue(ui::AnimationValue(1 - to));
        animation->setToValue(to);
        engine.addAnimation(view, animation, kFadeKey);
    };
    fade(m_goldenLogoFade, m_corvaneLogoGold, golden);
    fade(m_goldenLiveTvFade, m_searchButtonTeal, golden);
    fade(m_castButtonAnimation, m_castButton, 1 - golden);
    fade(m_tintedCastButtonAnimation, m_tintedCastButton, golden);
}

void CRVNHomeHeaderView::fadeTabletViews(double from, double to)
{
    // One animation object runs on one view at a time: each of the three views gets its own fade,
    // timed as the bar's fades.
    auto& engine = ui::AnimationEngine::shared();
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> { m_corvaneLogo, m_searchButton, m_castButton }) {
        auto fade = headerAnimation(ui::AnimationProperties::viewAlpha());
        fade->setFromValue(ui::AnimationValue(from));
        fade->setToValue(to);
        engine.addAnimation(view, fade, kFadeKey);
    }
}

// Hides the plain logo, search and cast icons and leaves the menu button as it is. The menu flag
// is neither read nor set here.
void CRVNHomeHeaderView::tabletMenuOpenAnimation()
{
    fadeTabletViews(1, 0);
}

void CRVNHomeHeaderView::tabletMenuCloseAnimation()
{
    fadeTabletViews(0, 1);
}
