/*
 * Builds the header strip and wires its close button to the delegate. Setup takes two steps:
 * create makes the subviews, and a separate call to setupConstraints positions them. Taps travel
 * from the button through a weak reference to the header and on to whichever delegate is set at
 * that moment.
 */
#include "home/CRVNModalHeaderView.h"

#include "platform/ui/LayoutConstraint.h"

namespace {

using Attribute = ui::LayoutAttribute;

// Multiplier 1 and equality are fixed, so the result reads: view's attribute = other's attribute +
// constant.
std::shared_ptr<ui::LayoutConstraint> headerPin(const std::shared_ptr<ui::View>& view, Attribute attribute,
    const std::shared_ptr<ui::View>& other, Attribute otherAttribute, double constant = 0)
{
    return ui::LayoutConstraint::constraintWithItem(view, attribute, ui::LayoutRelation::Equal, other, otherAttribute, 1, constant);
}

} // namespace

std::shared_ptr<CRVNModalHeaderView> CRVNModalHeaderView::create()
{
    // buildViews has to wait until make_shared returns: inside the constructor weak_from_this
    // would still be empty and the button's action could never reach the header.
    auto header = std::make_shared<CRVNModalHeaderView>();
    header->buildViews();
    return header;
}

void CRVNModalHeaderView::buildViews()
{
    // Opaque black from the top down to a tenth of the height, fading out towards the bottom edge.
    m_gradientView = CRVNGradientView::create({ 0, 1 }, { 0, 0.1 });
    m_gradientView->setTranslatesAutoresizingMaskIntoConstraints(false);

    m_titleView = CRVNModalTitleView::create(kDefaultTitle, gfx::Image::imageNamed(kUnderlineImageName));
    m_titleView->setTranslatesAutoresizingMaskIntoConstraints(false);

    m_closeButton = ui::Button::buttonWithType(ui::ButtonType::Custom);
    m_closeButton->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_closeButton->setContentMode(ui::ContentMode::Center);
    m_closeButton->setImage(gfx::Image::imageNamed(kCloseImageName), ui::ControlStateNormal);
    // No constraint here sizes the button, so its content and these insets do. With its left edge
    // at the header's, a 20-pt-wide image starts 21 pt in and the button is 62 pt wide.
    m_closeButton->setContentEdgeInsets({ kCloseButtonInset, kCloseButtonInset, kCloseButtonInset, kCloseButtonInset });
    m_closeButton->setAccessibilityIdentifier(kCloseButtonIdentifier);
    m_closeButton->setAccessibilityLabel("Close");
    // Held weakly because the header owns the button; a strong capture would keep both alive in a
    // cycle.
    std::weak_ptr<ui::View> weakSelf = weak_from_this();
    m_closeButton->addTarget([weakSelf](ui::Control&) {
        auto self = std::static_pointer_cast<CRVNModalHeaderView>(weakSelf.lock());
        if (!self)
            return;
        if (auto delegate = self->m_delegate.lock())
            delegate->modalContainerCloseButtonWasPressed();
    }, ui::ControlEventTouchUpInside);

    // The gradient goes in first so that it lies behind the title and button.
    addSubview(m_gradientView);
    addSubview(m_titleView);
    addSubview(m_closeButton);
}

// Call once, after create: each call adds another full set of constraints.
void CRVNModalHeaderView::setupConstraints()
{
    auto self = shared_from_this();
    addConstraint(headerPin(m_titleView, Attribute::Top, self, Attribute::Top, kTitleTop));
    addConstraint(headerPin(m_titleView, Attribute::CenterX, self, Attribute::CenterX));
    addConstraint(headerPin(m_closeButton, Attribute::CenterY, m_titleView, Attribute::CenterY));
    addConstraint(headerPin(m_closeButton, Attribute::Left, self, Attribute::Left));
    const ui::LayoutConstraint::ViewMap views { { "gradientView", m_gradientView } };
    addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|[gradientView]|", 0, {}, views));
    addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:|[gradientView]|", 0, {}, views));
    m_titleView->setupConstraints();
}

void CRVNModalHeaderView::updateTitleText(const std::optional<std::string>& text)
{
    // Only an absent title is skipped; an empty string does replace the text.
    if (!text)
        return;
    m_titleView->titleLabel()->setText(*text);
}

void CRVNModalHeaderView::layoutSubviews()
{
    m_gradientView->syncLayer();
}
