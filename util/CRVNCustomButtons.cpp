/*
 * Builds image buttons and wraps them as bar items whose widths are meant to match across a bar.
 * imageButtonWithFrame makes the button, and the left items widen it by 30 points and hand it to
 * itemsWithButton, which puts it in a container behind a -15 spacer. The empty right items take
 * the same path without image or action. The clear item needs no spacer: its 15 extra points equal
 * 30 - 15, so a 24-point image takes 39 points either way.
 */
#include "util/CRVNCustomButtons.h"

#include "platform/ui/Button.h"

namespace {

std::vector<std::shared_ptr<ui::BarButtonItem>> itemsWithButton(std::shared_ptr<ui::Button> button)
{
    // The container copies the button's size, so the button must have its final frame before it
    // gets here.
    auto container = ui::View::create({ 0, 0, button->frame().width(), button->frame().height() });
    container->addSubview(button);
    // The spacer must come first, as it shifts the item after it.
    return { ui::BarButtonItem::fixedSpaceItemOfWidth(-15), std::make_shared<ui::BarButtonItem>(container) };
}

gfx::Size sizeOf(const std::shared_ptr<gfx::Image>& image)
{
    // A missing image counts as 0 x 0, which leaves the left button 30 points wide and 0 high.
    return image ? image->size() : gfx::Size {};
}

} // namespace

std::shared_ptr<ui::Button> imageButtonWithFrame(const std::shared_ptr<gfx::Image>& image, const gfx::Rect& frame,
    std::string_view identifier, ui::Control::Action action)
{
    auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, frame);
    button->setImage(image, ui::ControlStateNormal);
    if (!identifier.empty())
        button->setAccessibilityIdentifier(std::string(identifier));
    // An empty action registers no target, so the button shows but does nothing when tapped.
    if (action)
        button->addTarget(std::move(action), ui::ControlEventTouchUpInside);
    return button;
}

std::shared_ptr<ui::Button> closeButtonWithImageNamed(std::string_view imageName, std::string_view identifier, ui::Control::Action action)
{
    const auto image = gfx::Image::imageNamed(imageName);
    // The fallback size keeps a close button tappable when its image is missing.
    const gfx::Size size = image ? image->size() : gfx::Size { 24, 24 };
    return imageButtonWithFrame(image, { 0, 0, size.width, size.height }, identifier, std::move(action));
}

std::vector<std::shared_ptr<ui::BarButtonItem>> leftBarButtonItemsWithImage(const std::shared_ptr<gfx::Image>& image,
    ui::Control::Action action, std::string_view identifier)
{
    gfx::Size size = sizeOf(image);
    auto button = imageButtonWithFrame(image, { 0, 0, size.width + 30, size.height }, identifier, std::move(action));
    // The negative top inset extends the content area one point above the button; the other sides
    // stay.
    button->setContentEdgeInsets({ -1, 0, 0, 0 });
    return itemsWithButton(std::move(button));
}

std::vector<std::shared_ptr<ui::BarButtonItem>> emptyRightBarButtonItemsWithWidth(double width)
{
    // Pass the left image's width to balance it: 24 gives a 54-point button, as on the left.
    return itemsWithButton(std::make_shared<ui::Button>(ui::ButtonType::Custom, gfx::Rect(0, 0, width + 30, 1)));
}

std::shared_ptr<ui::BarButtonItem> clearBarButtonItemWithImage(const std::shared_ptr<gfx::Image>& image)
{
    gfx::Size size = sizeOf(image);
    return std::make_shared<ui::BarButtonItem>(ui::View::create({ 0, 0, size.width + 15, size.height }));
}
