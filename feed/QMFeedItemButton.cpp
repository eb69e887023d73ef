/*
 * Stacks a centred label on a background image that fills the button. create() is the way in: it
 * makes the object, builds the views and sets a title if one is given; without one the label stays
 * empty until loadContentWithTitle.
 */
#include "feed/QMFeedItemButton.h"

#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/LayoutConstraint.h"
#include "util/CRVNAppFonts.h"

std::shared_ptr<QMFeedItemButton> QMFeedItemButton::create(const std::optional<std::string>& title)
{
    // The shared pointer has to exist before setupView() runs, because that calls
    // shared_from_this(), which fails in a constructor, where nothing owns the object yet.
    auto button = std::make_shared<QMFeedItemButton>();
    button->setupView();
    if (title)
        button->loadContentWithTitle(*title);
    return button;
}

void QMFeedItemButton::setupView()
{
    using ui::LayoutAttribute;
    using ui::LayoutConstraint;
    using ui::LayoutRelation;
    m_backgroundImageView = std::make_shared<ui::ImageView>(gfx::Image::imageNamed(kBackgroundImageName));
    m_backgroundImageView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_buttonLabel = ui::Label::create();
    m_buttonLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_buttonLabel->setTextAlignment(gfx::TextAlignment::Center);
    m_buttonLabel->setTextColor(gfx::Color::rgb255(9, 183, 194));
    if (auto font = gfx::Font::fontWithName(CRVNAppFonts::kAvenirLTProHeavy, 11))
        m_buttonLabel->setFont(*font);
    addSubview(m_backgroundImageView);
    addSubview(m_buttonLabel);
    const LayoutConstraint::ViewMap views { { "item", m_backgroundImageView }, { "label", m_buttonLabel } };
    addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|[item]|", 0, {}, views));
    addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:|[item]|", 0, {}, views));
    addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:|[label]|", 0, {}, views));
    // Across, only the centre is fixed, so the label keeps the width of its text and the title
    // stays in the middle at any button width.
    addConstraint(LayoutConstraint::constraintWithItem(m_buttonLabel, LayoutAttribute::CenterX, LayoutRelation::Equal,
        shared_from_this(), LayoutAttribute::CenterX, 1, 0));
}

void QMFeedItemButton::loadContentWithTitle(const std::string& title)
{
    m_buttonLabel->setText(title);
    setNeedsLayout();
}
