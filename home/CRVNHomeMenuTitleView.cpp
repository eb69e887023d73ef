/*
 * Builds a title strip from a label and an underline image and keeps the two equally wide.
 * create() makes both subviews but adds no constraints, so whoever uses the strip must call
 * setupConstraints() as well; autoresizing translation is off for both views, and nothing else
 * ties them to the strip's edges. The width match is held twice, by constraints and by
 * layoutSubviews() copying it from the label's frame.
 */
#include "home/CRVNHomeMenuTitleView.h"

#include "platform/foundation/Format.h"
#include "platform/graphics/Font.h"
#include "platform/ui/LayoutConstraint.h"
#include "util/CRVNAppFonts.h"
#include "util/CRVNTextCase.h"

namespace {

const gfx::Color kMenuTitleColor = gfx::Color::rgb255(9, 183, 194);

} // namespace

std::shared_ptr<CRVNHomeMenuTitleView> CRVNHomeMenuTitleView::create(const std::string& title, std::shared_ptr<gfx::Image> underlineImage)
{
    auto view = std::make_shared<CRVNHomeMenuTitleView>();
    view->loadContentWithTitle(title, std::move(underlineImage));
    return view;
}

void CRVNHomeMenuTitleView::loadContentWithTitle(const std::string& title, std::shared_ptr<gfx::Image> image)
{
    setBackgroundColor(gfx::Color::clear());
    m_titleLabel = ui::Label::create();
    m_titleLabel->setText(upperCasedString(title));
    m_titleLabel->setTextColor(kMenuTitleColor);
    // The label keeps its default font when this one can't be loaded.
    if (auto font = gfx::Font::fontWithName(CRVNAppFonts::kUniversLTUltraCondensed, kTitleFontSize))
        m_titleLabel->setFont(*font);
    m_titleLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_underlineImageView = std::make_shared<ui::ImageView>(std::move(image));
    m_underlineImageView->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The image's own width must never widen the label it follows.
    m_underlineImageView->setContentCompressionResistancePriority(ui::kLayoutPriorityFittingSizeLevel, ui::LayoutConstraintAxis::Horizontal);
    m_underlineImageView->setContentHuggingPriority(ui::kLayoutPriorityFittingSizeLevel, ui::LayoutConstraintAxis::Horizontal);
    addSubview(m_titleLabel);
    addSubview(m_underlineImageView);
}

void CRVNHomeMenuTitleView::setupConstraints()
{
    // The list holds what the previous call added, so emptying it first keeps a repeated call from
    // stacking duplicates.
    removeConstraints(m_titleConstraints);
    m_titleConstraints.clear();
    const ui::LayoutConstraint::ViewMap views { { "titleLabel", m_titleLabel }, { "underline", m_underlineImageView } };
    // The vertical format has no leading bar: the two views stack upward from the bottom edge, and
    // the strip's top stays free.
    for (const auto& format : { fnd::format("H:|-%d-[titleLabel]", kTitleLeft), std::string("V:[titleLabel][underline]|") }) {
        auto constraints = ui::LayoutConstraint::constraintsWithVisualFormat(format, 0, {}, views);
        m_titleConstraints.insert(m_titleConstraints.end(), constraints.begin(), constraints.end());
    }
    // The underline follows the label's x and width (layoutSubviews does the same for a pass that
    // moved the label by other means).
    for (auto attribute : { ui::LayoutAttribute::Left, ui::LayoutAttribute::Width }) {
        m_titleConstraints.push_back(ui::LayoutConstraint::constraintWithItem(m_underlineImageView, attribute, ui::LayoutRelation::Equal,
            m_titleLabel, attribute, 1.0, 0));
    }
    addConstraints(m_titleConstraints);
}

void CRVNHomeMenuTitleView::layoutSubviews()
{
    // A label at x 15 that is 80 wide puts the underline at x 15 with width 80; its y and height
    // stay as the constraints left them.
    const gfx::Rect label = m_titleLabel->frame();
    const gfx::Rect underline = m_underlineImageView->frame();
    m_underlineImageView->setFrame({ label.x(), underline.y(), label.width(), underline.height() });
}
