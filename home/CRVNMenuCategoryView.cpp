/*
 * Builds a menu category header from a full-height title and an arrow at its right edge, and keeps
 * the arrow in step with the open state. Setting the state and hiding the arrow both go through
 * setRightButtonImage, so the last call decides what is seen. A caller that wants no arrow
 * therefore hides it after setting the state.
 */
#include "home/CRVNMenuCategoryView.h"

#include "platform/foundation/Format.h"
#include "platform/graphics/Font.h"
#include "platform/ui/LayoutConstraint.h"
#include "util/CRVNAppFonts.h"

std::shared_ptr<CRVNMenuCategoryView> CRVNMenuCategoryView::create()
{
    auto view = std::make_shared<CRVNMenuCategoryView>();
    view->loadContent();
    view->setupConstraints();
    return view;
}

void CRVNMenuCategoryView::loadContent()
{
    setBackgroundColor(gfx::Color::clear());
    m_categoryTitle = ui::Label::create();
    m_categoryTitle->setTextColor(gfx::Color::whiteColor());
    m_categoryTitle->setBackgroundColor(gfx::Color::clear());
    // When the font can't be found, the label keeps the one it has.
    if (auto font = gfx::Font::fontWithName(CRVNAppFonts::kAvenirLTProBook, kTitleFontSize))
        m_categoryTitle->setFont(*font);
    m_categoryTitle->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(m_categoryTitle);

    m_rightItem = ui::Button::buttonWithType(ui::ButtonType::Custom);
    m_rightItem->setUserInteractionEnabled(false);
    m_rightItem->setHidden(true);
    m_rightItem->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(m_rightItem);
}

void CRVNMenuCategoryView::setupConstraints()
{
    const ui::LayoutConstraint::ViewMap views { { "title", m_categoryTitle }, { "arrow", m_rightItem } };
    addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat(fnd::format("H:|-%d-[title]-%d-|", kSideMargin, kSideMargin), 0, {}, views));
    addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:|[title]|", 0, {}, views));
    // The arrow gets no width or height here, so its intrinsic size decides them. In a header 320
    // points wide the title runs from 15 to 305 and the arrow also ends at 305, lying over the
    // title's end.
    addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat(fnd::format("H:[arrow]-%d-|", kSideMargin), 0, {}, views));
    addConstraint(ui::LayoutConstraint::constraintWithItem(m_rightItem, ui::LayoutAttribute::CenterY, ui::LayoutRelation::Equal,
        shared_from_this(), ui::LayoutAttribute::CenterY, 1.0, 0));
}

void CRVNMenuCategoryView::setCategoryTitleText(const std::string& text)
{
    m_categoryTitle->setText(text);
}

void CRVNMenuCategoryView::setExpanded(bool expanded)
{
    m_expanded = expanded;
    setRightButtonImage(gfx::Image::imageNamed(expanded ? "ui-icon-menu-arrow-up" : "ui-icon-menu-arrow-down"));
}

void CRVNMenuCategoryView::setRightButtonImage(std::shared_ptr<gfx::Image> image)
{
    // Tested before the move on the next line, which leaves image empty.
    m_rightItem->setHidden(image == nullptr);
    m_rightItem->setImage(std::move(image), ui::ControlStateNormal);
    m_rightItem->invalidateIntrinsicContentSize();
}

void CRVNMenuCategoryView::hideRightButtonImage()
{
    setRightButtonImage(nullptr);
}
