/*
 * Draws one tab and turns a tap on it into a delegate call. create builds the label and underline,
 * then the constraints; the underline's hidden flag doubles as the selected state, so select and
 * unselect are the two places that change it after loading. Keeping one tab selected at a time is
 * left to the owner, since an item knows nothing of its siblings.
 */
#include "show/CRVNShowTabItemView.h"

#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/LayoutConstraint.h"
#include "util/CRVNAppFonts.h"

// Both subviews exist from construction, so select, unselect and isSelected work before content is
// loaded.
CRVNShowTabItemView::CRVNShowTabItemView() : m_itemLabel(ui::Label::create()), m_underlineImage(ui::ImageView::create()) {}

std::shared_ptr<CRVNShowTabItemView> CRVNShowTabItemView::create(const std::optional<std::string>& text)
{
    auto item = std::make_shared<CRVNShowTabItemView>();
    item->loadContentWithText(text);
    item->setupConstraints();
    return item;
}

void CRVNShowTabItemView::loadContentWithText(const std::optional<std::string>& text)
{
    m_itemLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_itemLabel->setTextAlignment(gfx::TextAlignment::Center);
    if (auto font = gfx::Font::fontWithName(CRVNAppFonts::kAvenirLTProBlack, kFontSize))
        m_itemLabel->setFont(*font);
    m_itemLabel->setTextColor(unselectedTextColor());
    m_underlineImage->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_underlineImage->setImage(gfx::Image::imageNamed(kUnderlineImageName));
    m_underlineImage->setHidden(true);
    // The title decides the underline's width, never the image.
    m_underlineImage->setContentHuggingPriority(1, ui::LayoutConstraintAxis::Horizontal);
    // Lets the underline shrink under a title narrower than the image; the hugging priority above
    // lets it stretch under a wider one.
    m_underlineImage->setContentCompressionResistancePriority(1, ui::LayoutConstraintAxis::Horizontal);
    addSubview(m_itemLabel);
    addSubview(m_underlineImage);
    updateViewDataWithViolatorText(text);
}

// No text means no recogniser and no title. An empty string still counts as text and gets a
// recogniser.
void CRVNShowTabItemView::updateViewDataWithViolatorText(const std::optional<std::string>& text)
{
    if (!text)
        return;
    // The view owns the recogniser, so a strong capture would form a cycle and keep the item
    // alive. The use of shared_from_this also means this can't run from the constructor.
    std::weak_ptr<CRVNShowTabItemView> weak = std::static_pointer_cast<CRVNShowTabItemView>(shared_from_this());
    addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto item = weak.lock())
            item->didClickOnItem();
    }));
    m_itemLabel->setText(*text);
}

void CRVNShowTabItemView::setupConstraints()
{
    using Attribute = ui::LayoutAttribute;
    auto pin = [this](const std::shared_ptr<ui::View>& view, Attribute attribute, const std::shared_ptr<ui::View>& other,
                   Attribute otherAttribute, double constant) {
        addConstraint(ui::LayoutConstraint::constraintWithItem(view, attribute, ui::LayoutRelation::Equal, other, otherAttribute, 1, constant));
    };
    auto self = shared_from_this();
    pin(m_itemLabel, Attribute::CenterX, self, Attribute::CenterX, 0);
    pin(m_itemLabel, Attribute::CenterY, self, Attribute::CenterY, 0);
    pin(m_underlineImage, Attribute::Top, m_itemLabel, Attribute::LastBaseline, kUnderlineOffset);
    pin(m_underlineImage, Attribute::Left, m_itemLabel, Attribute::Left, 0);
    pin(m_underlineImage, Attribute::Width, m_itemLabel, Attribute::Width, 0);
}

void CRVNShowTabItemView::layoutSubviews()
{
    ui::View::layoutSubviews();
    // The underline exactly as wide as the title, keeping its own height and place below it.
    const auto title = m_itemLabel->frame();
    // The frame is written only when x or width differs, so a settled layout is left alone.
    const auto frame = m_underlineImage->frame();
    if (frame.x() != title.x() || frame.width() != title.width())
        m_underlineImage->setFrame({ title.x(), frame.y(), title.width(), frame.height() });
}

void CRVNShowTabItemView::select()
{
    m_itemLabel->setTextColor(selectedTextColor());
    m_underlineImage->setHidden(false);
}

void CRVNShowTabItemView::unselect()
{
    m_itemLabel->setTextColor(unselectedTextColor());
    m_underlineImage->setHidden(true);
}

void CRVNShowTabItemView::didClickOnItem()
{
    // A delegate that is gone, or was never set, makes the tap a no-op.
    if (auto delegate = m_delegate.lock())
        delegate->didClickOnItem(*this);
}
