/*
 * Stacks a one-line title over an underline image and lets the title's width set that of the whole
 * view. create configures both subviews, while setupConstraints must be called separately to tie
 * them together. The width rule is kept twice, by constraints and again in layoutSubviews, so a
 * change to one needs the same change in the other.
 */
#include "home/CRVNModalTitleView.h"

#include "platform/ui/LayoutConstraint.h"
#include "util/CRVNAppFonts.h"

namespace {

using Attribute = ui::LayoutAttribute;

} // namespace

CRVNModalTitleView::CRVNModalTitleView() : m_titleLabel(ui::Label::create()), m_underlineImage(ui::ImageView::create()) {}

std::shared_ptr<CRVNModalTitleView> CRVNModalTitleView::create(const std::string& text, std::shared_ptr<gfx::Image> image)
{
    auto view = std::make_shared<CRVNModalTitleView>();
    auto& label = view->m_titleLabel;
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setTextColor(gfx::Color::whiteColor());
    // When the font can't be found, the label keeps the one it already has.
    if (auto font = gfx::Font::fontWithName(CRVNAppFonts::kAvenirLTProBlack, kFontSize))
        label->setFont(*font);
    label->setText(text);
    auto& underline = view->m_underlineImage;
    underline->setTranslatesAutoresizingMaskIntoConstraints(false);
    underline->setImage(std::move(image));
    // The text decides the width, never the image.
    underline->setContentHuggingPriority(1, ui::LayoutConstraintAxis::Horizontal);
    // With both priorities at 1, a 200-pt-wide image under a 120-pt title gives way and ends up
    // 120 wide.
    underline->setContentCompressionResistancePriority(1, ui::LayoutConstraintAxis::Horizontal);
    view->addSubview(label);
    view->addSubview(underline);
    return view;
}

void CRVNModalTitleView::setupConstraints()
{
    const ui::LayoutConstraint::ViewMap views { { "title", m_titleLabel }, { "underline", m_underlineImage } };
    // The label holds the view's top and the underline its bottom, so the two together determine
    // the view's height.
    addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:|[title]", 0, {}, views));
    addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|[title]|", 0, {}, views));
    addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:[underline]|", 0, {}, views));
    // The -1 overlaps the two by a point: under a 24-pt-high label the underline starts at 23, and
    // if it is 6 high the view is 29 high.
    addConstraint(ui::LayoutConstraint::constraintWithItem(m_underlineImage, Attribute::Top, ui::LayoutRelation::Equal, m_titleLabel, Attribute::Bottom, 1, -1));
    // Across, the underline follows the label (layoutSubviews places it the same way by hand).
    addConstraint(ui::LayoutConstraint::constraintWithItem(m_underlineImage, Attribute::Left, ui::LayoutRelation::Equal, m_titleLabel, Attribute::Left, 1, 0));
    addConstraint(ui::LayoutConstraint::constraintWithItem(m_underlineImage, Attribute::Width, ui::LayoutRelation::Equal, m_titleLabel, Attribute::Width, 1, 0));
}

void CRVNModalTitleView::layoutSubviews()
{
    // The underline as wide as the title, keeping its own height and place below it.
    const auto title = m_titleLabel->frame();
    auto frame = m_underlineImage->frame();
    // Writes the frame only on a difference, so a settled layout changes nothing. A title at x 0,
    // 120 wide, turns an underline frame of (0, 23, 200, 6) into (0, 23, 120, 6).
    if (frame.x() != title.x() || frame.width() != title.width())
        m_underlineImage->setFrame({ title.x(), frame.y(), title.width(), frame.height() });
}
