/*
 * Builds a bar's button from an item by copying its look once, so later changes to the item do not
 * reach a button already made; only the tap goes back to the item.
 */
#include "platform/ui/BarButtonItem.h"

#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace ui {

std::shared_ptr<Button> BarButtonItem::buttonForItem(const std::shared_ptr<BarButtonItem>& item)
{
    auto button = std::make_shared<Button>(ButtonType::System);
    button->setTitle(item->title(), ControlStateNormal);
    if (item->style() == BarButtonItemStyle::Done)
        button->titleLabel()->setFont(gfx::Font::boldSystemFontOfSize(button->titleLabel()->font().pointSize()));
    // The item's own title style, where it has one.
    if (auto attributes = item->titleTextAttributes(ControlStateNormal)) {
        // Applied after the bold done font, so a font given in the attributes replaces it.
        if (attributes->font)
            button->titleLabel()->setFont(*attributes->font);
        if (attributes->foregroundColor)
            button->setTitleColor(*attributes->foregroundColor, ControlStateNormal);
    }
    if (item->tintColor())
        button->setTintColor(item->tintColor());
    button->setEnabled(item->isEnabled());
    if (!item->imageName().empty())
        button->setImage(gfx::Image::imageNamed(item->imageName()), ControlStateNormal);
    // The button holds the item weakly: once the item is gone, a tap does nothing. performAction
    // checks the item's own enabled flag as well.
    button->addTarget([weakItem = std::weak_ptr<BarButtonItem>(item)](Control&) {
        if (auto i = weakItem.lock())
            i->performAction();
    }, ControlEventTouchUpInside);
    return button;
}

} // namespace ui
