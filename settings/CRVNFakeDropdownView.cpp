/*
 * Draws a bordered box with a label and an arrow and places both with constraints. create() runs
 * loadContent before setupConstraints, because the constraints name the image and the label and
 * need them to be subviews already. The box sets no size of its own and handles no taps here; both
 * are left to its owner.
 */
#include "settings/CRVNFakeDropdownView.h"

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Screen.h"

std::shared_ptr<CRVNFakeDropdownView> CRVNFakeDropdownView::create()
{
    auto box = std::make_shared<CRVNFakeDropdownView>();
    box->loadContent();
    box->setupConstraints();
    return box;
}

void CRVNFakeDropdownView::loadContent()
{
    layer().setBorderColor(gfx::Color::rgb255(153, 153, 153));
    // One device pixel: on a screen of scale 2 this is 0.5 points.
    layer().setBorderWidth(1.0 / ui::Screen::mainScreen().scale());
    layer().setCornerRadius(kCornerRadius);
    setClipsToBounds(true);

    m_image = std::make_shared<ui::ImageView>(gfx::Image::imageNamed(std::string(kArrowImageName)));
    m_image->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_label = ui::Label::create();
    if (auto font = gfx::Font::fontWithName(kFontName, kFontSize))
        m_label->setFont(*font);
    m_label->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(m_image);
    addSubview(m_label);
}

void CRVNFakeDropdownView::setupConstraints()
{
    const ui::LayoutConstraint::ViewMap views { { "image", m_image }, { "label", m_label } };
    const ui::LayoutConstraint::MetricMap metrics { { "inset", kInset } };
    for (const char* format : { "H:[image]-inset-|", "H:|-inset-[label]", "V:|[label]|" })
        addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat(format, 0, metrics, views));
    // The formats above give the image no vertical position, so this centres it in the box.
    addConstraint(ui::LayoutConstraint::constraintWithItem(m_image, ui::LayoutAttribute::CenterY, ui::LayoutRelation::Equal,
        shared_from_this(), ui::LayoutAttribute::CenterY, 1, 0));
}
