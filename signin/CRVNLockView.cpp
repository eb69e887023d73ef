/*
 * Builds a badge from an icon and a label and switches both between the locked and unlocked look.
 * The style is fixed before the content is built, as it picks the text colour there and the icon's
 * colour on each later switch. Constraints place the label beside the icon, and setLocked then
 * changes just the words and the image.
 */
#include "signin/CRVNLockView.h"

#include "platform/graphics/Image.h"
#include "platform/ui/LayoutConstraint.h"

std::shared_ptr<CRVNLockView> CRVNLockView::create(CRVNLockViewStyle style, bool locked)
{
    auto view = std::make_shared<CRVNLockView>();
    view->m_style = style;
    // Run after make_shared because the constraints need shared_from_this(), which doesn't work
    // inside a constructor. setLocked has to follow, since it uses the label and image view made
    // here.
    view->setupContent();
    view->setLocked(locked);
    return view;
}

void CRVNLockView::setupContent()
{
    setClipsToBounds(true);
    m_iconImageView = ui::ImageView::create();
    m_iconImageView->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(m_iconImageView);
    m_textLabel = ui::Label::create();
    m_textLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Without this font the label keeps the one it already has.
    if (auto font = gfx::Font::fontWithName("AvenirLTPro-Heavy", kFontSize))
        m_textLabel->setFont(*font);
    switch (m_style) {
    case CRVNLockViewStyleLight:
        m_textLabel->setTextColor(gfx::Color::whiteColor());
        m_textLabel->setAlpha(0.7);
        break;
    case CRVNLockViewStyleGrey:
        m_textLabel->setTextColor(gfx::Color::rgba(0.6, 0.6, 0.6, 1));
        break;
    case CRVNLockViewStyleWhite:
        m_textLabel->setTextColor(gfx::Color::whiteColor());
        break;
    }
    addSubview(m_textLabel);

    using ui::LayoutAttribute;
    using ui::LayoutConstraint;
    using ui::LayoutRelation;
    const LayoutConstraint::ViewMap views { { "iconImageView", m_iconImageView }, { "text", m_textLabel } };
    // The cast to int makes the format read "-4-"; to_string on the double would give "4.000000".
    addConstraints(LayoutConstraint::constraintsWithVisualFormat(
        "H:|[iconImageView]-" + std::to_string(static_cast<int>(kIconTextSpacing)) + "-[text]", 0, {}, views));
    auto right = LayoutConstraint::constraintWithItem(m_textLabel, LayoutAttribute::Right, LayoutRelation::Equal,
        shared_from_this(), LayoutAttribute::Right, 1, 0);
    // Below Auto Layout's required 1000, so this edge can give way when the badge is held to
    // another width.
    right->setPriority(750);
    addConstraint(right);
    addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:|[iconImageView]|", 0, {}, views));
    // The icon's centre sits one point above the label's: with the icon centred at 8, the text is
    // centred at 9. Nothing else places the label vertically.
    addConstraint(LayoutConstraint::constraintWithItem(m_iconImageView, LayoutAttribute::CenterY, LayoutRelation::Equal,
        m_textLabel, LayoutAttribute::CenterY, 1, -1));
}

std::string CRVNLockView::iconNameFor(CRVNLockViewStyle style, bool locked)
{
    // The light and white styles share icons: light and unlocked gives "ui-icon-unlocked-white".
    const std::string colour = style == CRVNLockViewStyleGrey ? "grey" : "white";
    return std::string(locked ? "ui-icon-locked-" : "ui-icon-unlocked-") + colour;
}

void CRVNLockView::setLocked(bool locked)
{
    m_locked = locked;
    m_textLabel->setText(locked ? "SIGN IN" : "UNLOCKED");
    m_iconImageView->setImage(gfx::Image::imageNamed(iconNameFor(m_style, locked)));
    setNeedsLayout();
    // The two texts differ in length, so layout runs at once and the frames fit the new words on
    // return.
    layoutIfNeeded();
}
