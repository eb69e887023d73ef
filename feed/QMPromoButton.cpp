/*
 * Builds a label over a background image and lets the label's size drive the whole view. Both
 * create() functions run the setup before any text or image is set, since the setters write
 * straight into the subviews. Afterwards the text can be replaced alone or together with the
 * image.
 */
#include "feed/QMPromoButton.h"

#include "platform/graphics/Font.h"
#include "platform/ui/LayoutConstraint.h"
#include "util/CRVNAppFonts.h"

std::shared_ptr<QMPromoButton> QMPromoButton::create()
{
    auto button = std::make_shared<QMPromoButton>();
    button->setupView();
    return button;
}

std::shared_ptr<QMPromoButton> QMPromoButton::create(const std::string& text, std::shared_ptr<gfx::Image> image)
{
    auto button = create();
    // Takes its own reference before the pointer is moved into the load call, so backgroundImage()
    // still returns the picture passed in here.
    button->m_backgroundImage = image;
    button->loadContentWithText(text, std::move(image));
    return button;
}

void QMPromoButton::setupView()
{
    // Touches go through to the card under it.
    setUserInteractionEnabled(false);
    m_backgroundImageView = ui::ImageView::create();
    m_backgroundImageView->setTranslatesAutoresizingMaskIntoConstraints(false);

    m_buttonLabel = ui::Label::create();
    m_buttonLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    // If the face is not available the label keeps its default font, and the view's size then
    // follows that font.
    if (auto font = gfx::Font::fontWithName(CRVNAppFonts::kAvenirLTProHeavy, 9))
        m_buttonLabel->setFont(*font);
    m_buttonLabel->setTextColor(gfx::Color::rgb255(9, 183, 194));
    m_buttonLabel->setTextAlignment(gfx::TextAlignment::Center);
    m_buttonLabel->setNumberOfLines(1);

    // Added first so that it is drawn behind the label.
    addSubview(m_backgroundImageView);
    addSubview(m_buttonLabel);
    setupConstraints();
}

// The image is stretched to the edges while fixed margins surround the label, so the text sets the
// size: a text 60 wide and 11 high gives a view 94 wide (17 + 60 + 17) and 29 high (9 + 11 + 9).
void QMPromoButton::setupConstraints()
{
    using ui::LayoutConstraint;
    const LayoutConstraint::ViewMap views { { "item", m_backgroundImageView }, { "label", m_buttonLabel } };
    addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|[item]|", 0, {}, views));
    addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:|[item]|", 0, {}, views));
    addConstraints(LayoutConstraint::constraintsWithVisualFormat(
        "V:|-(" + std::to_string(kVerticalMargin) + ")-[label]-(" + std::to_string(kVerticalMargin) + ")-|", 0, {}, views));
    addConstraints(LayoutConstraint::constraintsWithVisualFormat(
        "H:|-(" + std::to_string(kHorizontalMargin) + ")-[label]-(" + std::to_string(kHorizontalMargin) + ")-|", 0, {}, views));
}

// Replaces both parts; a null image leaves the text without a background.
void QMPromoButton::loadContentWithText(const std::string& text, std::shared_ptr<gfx::Image> image)
{
    m_buttonLabel->setText(text);
    m_backgroundImageView->setImage(std::move(image));
}

// Leaves the background alone and asks for a layout pass, because a text of another length changes
// the width the margins add up to.
void QMPromoButton::updateContentWithText(const std::string& text)
{
    m_buttonLabel->setText(text);
    setNeedsLayout();
}
