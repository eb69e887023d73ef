/*
 * Builds the header strip and turns its two buttons into delegate calls. create() makes the
 * subviews through loadContent() and then ties them together in setupConstraints(), so the
 * subviews exist before any constraint names them. Each touch runs from the button's target
 * closure to a touch-up method, which asks the weakly held delegate whether it answers the
 * operation before sending it. The cast button has no action attached here.
 */
#include "home/CRVNMenuHeaderView.h"

#include "platform/ui/LayoutConstraint.h"
#include "player_screens/ChromecastManager.h"

#include <initializer_list>

namespace {

// The cast icon's teal, RGB (24, 169, 181).
const gfx::Color kMenuHeaderCastTint = gfx::Color::rgb255(24, 169, 181);

std::shared_ptr<ui::Button> menuHeaderButton(std::shared_ptr<gfx::Image> image, const char* identifier)
{
    auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
    button->setImage(std::move(image), ui::ControlStateNormal);
    const double inset = CRVNMenuHeaderView::kButtonInset;
    // setupConstraints() gives the left and right buttons no size, so these insets widen them
    // around their image: a 20 by 20 image with 15 points on each side makes a 50 by 50 button.
    button->setContentEdgeInsets({ inset, inset, inset, inset });
    button->setAccessibilityIdentifier(identifier);
    return button;
}

} // namespace

// The content is loaded after construction because loadContent() and setupConstraints() call
// shared_from_this(), which needs a shared owner to exist already.
std::shared_ptr<CRVNMenuHeaderView> CRVNMenuHeaderView::create(std::shared_ptr<gfx::Image> leftButtonImage,
    std::shared_ptr<gfx::Image> rightButtonImage)
{
    auto header = std::make_shared<CRVNMenuHeaderView>();
    header->loadContent(std::move(leftButtonImage), std::move(rightButtonImage));
    header->setupConstraints();
    return header;
}

void CRVNMenuHeaderView::loadContent(std::shared_ptr<gfx::Image> leftButtonImage, std::shared_ptr<gfx::Image> rightButtonImage)
{
    setBackgroundColor(gfx::Color::clear());
    // The header owns the buttons and they keep these closures, so a strong capture would form a
    // cycle and keep the header alive.
    const std::weak_ptr<CRVNMenuHeaderView> weak = std::static_pointer_cast<CRVNMenuHeaderView>(shared_from_this());

    m_leftButton = menuHeaderButton(std::move(leftButtonImage), "menuHeaderLeft");
    m_leftButton->addTarget(
        [weak](ui::Control&) {
            if (auto self = weak.lock())
                self->leftButtonTouchUp();
        },
        ui::ControlEventTouchUpInside);
    m_rightButton = menuHeaderButton(std::move(rightButtonImage), "menuHeaderSearch");
    m_rightButton->addTarget(
        [weak](ui::Control&) {
            if (auto self = weak.lock())
                self->rightButtonTouchUp();
        },
        ui::ControlEventTouchUpInside);

    m_corvaneLogo = std::make_shared<ui::ImageView>(gfx::Image::imageNamed("ui_icon_app_logo-color"));
    m_castButton = ChromecastManager::customCastButton();
    m_castButton->setTintColor(kMenuHeaderCastTint);
    m_castButton->setAccessibilityIdentifier("menuHeaderCast");

    // The cast button is added last and so lies above the search button where the two overlap.
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> { m_corvaneLogo, m_leftButton, m_rightButton, m_castButton }) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(view);
    }
}

void CRVNMenuHeaderView::setupConstraints()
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

    // The logo's top is the only vertical tie to the header; the three buttons centre on the logo,
    // so moving it moves the whole row.
    pin(m_corvaneLogo, LayoutAttribute::Top, self, LayoutAttribute::Top, kLogoTop);
    pin(m_corvaneLogo, LayoutAttribute::CenterX, self, LayoutAttribute::CenterX);
    pin(m_leftButton, LayoutAttribute::Left, self, LayoutAttribute::Left);
    pin(m_leftButton, LayoutAttribute::CenterY, m_corvaneLogo, LayoutAttribute::CenterY);
    pin(m_rightButton, LayoutAttribute::Right, self, LayoutAttribute::Right);
    pin(m_rightButton, LayoutAttribute::CenterY, m_corvaneLogo, LayoutAttribute::CenterY);
    pin(m_castButton, LayoutAttribute::CenterY, m_corvaneLogo, LayoutAttribute::CenterY);
    // A positive constant pushes the cast button to the right: with the search button's left edge
    // at 300, the cast button spans 260 to 310. The 10 shared points fall within the search
    // button's 15-point inset, clear of its image.
    pin(m_castButton, LayoutAttribute::Right, m_rightButton, LayoutAttribute::Left, kCastButtonOverlap);
    size(m_castButton, LayoutAttribute::Width, kCastButtonSide);
    size(m_castButton, LayoutAttribute::Height, kCastButtonSide);
}

void CRVNMenuHeaderView::leftButtonTouchUp()
{
    // The locked pointer keeps the delegate alive through the question and the call; with no
    // delegate the tap is dropped.
    auto delegate = m_delegate.lock();
    if (delegate && delegate->answers(CRVNMenuHeaderViewDelegate::Operation::menuHeaderViewLeftButtonWasPressed))
        delegate->menuHeaderViewLeftButtonWasPressed();
}

void CRVNMenuHeaderView::rightButtonTouchUp()
{
    auto delegate = m_delegate.lock();
    if (delegate && delegate->answers(CRVNMenuHeaderViewDelegate::Operation::menuHeaderViewRightButtonWasPressed))
        delegate->menuHeaderViewRightButtonWasPressed();
}
