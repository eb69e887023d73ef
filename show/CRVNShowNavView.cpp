/*
 * Builds a background image, two buttons and a title in create, then places them in a separate
 * setupConstraints call. The image fills the view, the title is the anchor, and both buttons take
 * their vertical place from the title rather than from the view, so moving the title moves the
 * whole row.
 */
#include "show/CRVNShowNavView.h"

#include "platform/ui/LayoutConstraint.h"
#include "show/CRVNDescriptionViewLayout.h"
#include "util/CRVNAppFonts.h"

std::shared_ptr<CRVNShowNavView> CRVNShowNavView::create(std::shared_ptr<gfx::Image> brushImage)
{
    auto view = std::make_shared<CRVNShowNavView>();
    view->loadWithBurshImage(std::move(brushImage));
    return view;
}

void CRVNShowNavView::loadWithBurshImage(std::shared_ptr<gfx::Image> brushImage)
{
    m_backgroundImageView = ui::ImageView::create();
    m_backgroundImageView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_backgroundImageView->setImage(std::move(brushImage));

    auto button = [](const char* imageName) {
        auto button = std::make_shared<ui::Button>();
        button->setTranslatesAutoresizingMaskIntoConstraints(false);
        button->setImage(gfx::Image::imageNamed(imageName), ui::ControlStateNormal);
        return button;
    };
    m_backButton = button("Show-BackButton");
    m_sharingButton = button("Show-HeroSharing");

    m_titleLabel = crvn_description_layout::label(gfx::Color::whiteColor(),
        gfx::Font::fontWithName(CRVNAppFonts::kFlamaSemicondensedBold, kTitleFontSize), gfx::TextAlignment::Center);
    m_titleLabel->setText(std::string(kSampleShowName));

    // The image goes in first so that the buttons and title added after it draw on top.
    addSubview(m_backgroundImageView);
    addSubview(m_backButton);
    addSubview(m_sharingButton);
    addSubview(m_titleLabel);
}

// Needs a view held by a shared_ptr, as create returns, because shared_from_this fails without an
// owner. A call adds its constraints and removes none, so send it once per view.
void CRVNShowNavView::setupConstraints()
{
    using Attribute = ui::LayoutAttribute;
    using crvn_description_layout::pin;
    const ui::LayoutConstraint::ViewMap views { { "item", m_backgroundImageView } };
    addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|[item]|", 0, {}, views));
    addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:|[item]|", 0, {}, views));
    auto self = shared_from_this();
    pin(*this, m_titleLabel, Attribute::CenterX, self, Attribute::CenterX, 0);
    pin(*this, m_titleLabel, Attribute::CenterY, self, Attribute::CenterY, kTitleCenterOffset);
    pin(*this, m_backButton, Attribute::Left, self, Attribute::Left, kButtonMargin);
    pin(*this, m_backButton, Attribute::CenterY, m_titleLabel, Attribute::CenterY, 0);
    // Negative because offsets grow to the right: in a view 320 points wide the button's right
    // edge lands at 300.
    pin(*this, m_sharingButton, Attribute::Right, self, Attribute::Right, -kButtonMargin);
    pin(*this, m_sharingButton, Attribute::CenterY, m_titleLabel, Attribute::CenterY, 0);
}
