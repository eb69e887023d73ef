/*
 * Keeps titles, colours and images in maps by control state and shows those for the current state
 * in subviews made on demand. Setters change a map and call updateContent, as does a state change;
 * it creates missing subviews, fills and hides them, then asks for new measurement and layout.
 * Layout places image and title side by side as one group, from the same sizes that
 * intrinsicContentSize adds up.
 */
#include "platform/ui/Button.h"

#include "platform/ui/Appearance.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>
#include <cmath>

namespace ui {

Button::Button(ButtonType type)
    : Button(type, gfx::Rect {})
{
}

Button::Button(ButtonType type, const gfx::Rect& frame)
    : Control(frame), m_type(type)
{
    // The button may leave parts of its bounds undrawn, so what lies behind must show through.
    setOpaque(false);
}

// Tries the exact state, then selected for a highlighted and selected button, then normal. With
// values for normal and selected only, highlighted plus selected gives the selected one, while
// disabled plus selected goes straight to normal.
template<typename T>
std::optional<T> Button::lookUp(const std::map<uint32_t, T>& values, uint32_t state)
{
    if (auto it = values.find(state); it != values.end())
        return it->second;
    // Highlighted while selected falls back to selected, then to normal.
    if ((state & ControlStateSelected) && (state & ControlStateHighlighted)) {
        if (auto it = values.find(ControlStateSelected); it != values.end())
            return it->second;
    }
    if (auto it = values.find(ControlStateNormal); it != values.end())
        return it->second;
    return std::nullopt;
}

void Button::setTitle(std::optional<std::string> title, uint32_t state)
{
    // No title removes the entry, so the state falls back again. An empty string is stored as a
    // value and blocks the fallback.
    if (title)
        m_titles[state] = std::move(*title);
    else
        m_titles.erase(state);
    updateContent();
}

std::optional<std::string> Button::titleForState(uint32_t state) const
{
    // Attributed titles win even through the fallback: one set for normal hides a plain title set
    // for highlighted.
    if (auto attributed = lookUp(m_attributedTitles, state))
        return attributed->string();
    return lookUp(m_titles, state);
}

void Button::setAttributedTitle(std::optional<gfx::AttributedString> title, uint32_t state)
{
    if (title)
        m_attributedTitles[state] = std::move(*title);
    else
        m_attributedTitles.erase(state);
    updateContent();
}

std::optional<gfx::AttributedString> Button::attributedTitleForState(uint32_t state) const
{
    return lookUp(m_attributedTitles, state);
}

void Button::setTitleColor(std::optional<gfx::Color> color, uint32_t state)
{
    if (color)
        m_titleColors[state] = *color;
    else
        m_titleColors.erase(state);
    updateContent();
}

std::optional<gfx::Color> Button::titleColorForState(uint32_t state) const
{
    return lookUp(m_titleColors, state);
}

void Button::didMoveToWindow()
{
    Control::didMoveToWindow();
    // Also called on leaving a window, when there is nothing to apply.
    if (window())
        Appearance::applyTo(*this);
}

// A colour set for the state, or reached by its fallback, comes first. Without one, a system
// button uses its tint, or half-transparent grey when disabled, and a custom button uses white.
gfx::Color Button::currentTitleColor() const
{
    if (auto color = titleColorForState(state()))
        return *color;
    if (m_type == ButtonType::System)
        return isEnabled() ? tintColor() : gfx::Color::white(0.5, 0.5);
    return gfx::Color::whiteColor();
}

void Button::setImage(std::shared_ptr<gfx::Image> image, uint32_t state)
{
    if (image)
        m_images[state] = std::move(image);
    else
        m_images.erase(state);
    updateContent();
}

std::shared_ptr<gfx::Image> Button::imageForState(uint32_t state) const
{
    return lookUp(m_images, state).value_or(nullptr);
}

void Button::setBackgroundImage(std::shared_ptr<gfx::Image> image, uint32_t state)
{
    if (image)
        m_backgroundImages[state] = std::move(image);
    else
        m_backgroundImages.erase(state);
    updateContent();
}

std::shared_ptr<gfx::Image> Button::backgroundImageForState(uint32_t state) const
{
    return lookUp(m_backgroundImages, state).value_or(nullptr);
}

std::shared_ptr<Label> Button::titleLabel()
{
    if (!m_titleLabel) {
        // The member is set before updateContent runs again; that is what ends the mutual calls
        // between the two methods. imageView and backgroundImageView depend on the same order.
        m_titleLabel = Label::create();
        m_titleLabel->setFont(gfx::Font::systemFontOfSize(m_type == ButtonType::System ? 15 : 18));
        m_titleLabel->setTextAlignment(gfx::TextAlignment::Center);
        addSubview(m_titleLabel);
        updateContent();
    }
    return m_titleLabel;
}

std::shared_ptr<ImageView> Button::imageView()
{
    if (!m_imageView) {
        m_imageView = ImageView::create();
        addSubview(m_imageView);
        updateContent();
    }
    return m_imageView;
}

std::shared_ptr<ImageView> Button::backgroundImageView()
{
    if (!m_backgroundImageView) {
        m_backgroundImageView = ImageView::create();
        // Index 0 keeps the background behind a title or image view added earlier.
        insertSubviewAtIndex(m_backgroundImageView, 0);
        updateContent();
    }
    return m_backgroundImageView;
}

// Each early return hands over to a getter that makes one missing view and calls back here. With a
// title and an image set, the first pass makes the label, the second the image view, and the third
// fills both. A view made early by a caller is filled too, even with no values stored.
void Button::updateContent()
{
    // The subviews exist once there is something to show in them.
    if (!m_titleLabel && (!m_titles.empty() || !m_attributedTitles.empty()))
        return void(titleLabel());
    if (!m_imageView && !m_images.empty())
        return void(imageView());
    if (!m_backgroundImageView && !m_backgroundImages.empty())
        return void(backgroundImageView());
    uint32_t s = state();
    if (m_titleLabel) {
        if (auto attributed = attributedTitleForState(s))
            m_titleLabel->setAttributedText(*attributed);
        else
            m_titleLabel->setText(titleForState(s).value_or(""));
        m_titleLabel->setTextColor(currentTitleColor());
        // A hidden label also counts as no size in titleSize, so a state without a title reserves
        // no room.
        m_titleLabel->setHidden(!titleForState(s));
    }
    if (m_imageView) {
        // The view mirrors the map: an image set directly on it is replaced at the next refresh.
        m_imageView->setImage(imageForState(s));
        m_imageView->setHidden(!m_imageView->image());
    }
    if (m_backgroundImageView) {
        m_backgroundImageView->setImage(backgroundImageForState(s));
        m_backgroundImageView->setHidden(!m_backgroundImageView->image());
    }
    // New content can change both the button's preferred size and the place of its parts within
    // the present bounds.
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

void Button::stateDidChange()
{
    updateContent();
}

void Button::setContentEdgeInsets(gfx::EdgeInsets insets)
{
    m_contentInsets = insets;
    invalidateIntrinsicContentSize();
}

// Title and image insets only shift parts inside the bounds. They are not part of
// intrinsicContentSize, so a new layout is enough.
void Button::setTitleEdgeInsets(gfx::EdgeInsets insets)
{
    m_titleInsets = insets;
    setNeedsLayout();
}

void Button::setImageEdgeInsets(gfx::EdgeInsets insets)
{
    m_imageInsets = insets;
    setNeedsLayout();
}

gfx::Size Button::titleSize() const
{
    if (!m_titleLabel || m_titleLabel->isHidden())
        return {};
    return m_titleLabel->intrinsicContentSize();
}

gfx::Size Button::imageSize() const
{
    auto image = currentImage();
    return image ? image->size() : gfx::Size {};
}

namespace {

// With start 10, room 100 and size 30, the result is 10 for leading, 80 for trailing and 45
// otherwise. A centred part larger than its room sticks out equally on both sides.
double alignedOrigin(double start, double room, double size, int alignment)
{
    switch (alignment) {
    case 1: // leading / top
        return start;
    case 2: // trailing / bottom
        return start + room - size;
    default:
        return start + (room - size) / 2;
    }
}

} // namespace

// The image's and the title's insets shrink the content rect for that part alone, and the part is
// aligned within what is left: centred, an inset of 10 on the left moves it 5 to the right; aligned
// to the left, it moves 10. Negative insets grow the rect.
gfx::Rect Button::imageRectForContentRect(const gfx::Rect& contentRect) const
{
    gfx::Size image = imageSize(), title = titleSize();
    const gfx::Rect room = gfx::insetRect(contentRect, m_imageInsets);
    // Image and title are aligned as one group, image first. In 100 points without insets, a 20
    // point image and a 40 point title, centred, start at 20 and 40.
    double total = image.width + title.width;
    double x = alignedOrigin(room.x(), room.width(), total, static_cast<int>(contentHorizontalAlignment()));
    double y = alignedOrigin(room.y(), room.height(), image.height, static_cast<int>(contentVerticalAlignment()));
    return { x, y, image.width, image.height };
}

gfx::Rect Button::titleRectForContentRect(const gfx::Rect& contentRect) const
{
    gfx::Size image = imageSize(), title = titleSize();
    const gfx::Rect room = gfx::insetRect(contentRect, m_titleInsets);
    // The title gets the room the image leaves.
    double width = std::min(title.width, std::max(0.0, room.width() - image.width));
    double total = image.width + width;
    double x = alignedOrigin(room.x(), room.width(), total, static_cast<int>(contentHorizontalAlignment())) + image.width;
    double height = std::min(title.height, std::max(0.0, room.height()));
    double y = alignedOrigin(room.y(), room.height(), height, static_cast<int>(contentVerticalAlignment()));
    return { x, y, width, height };
}

void Button::layoutSubviews()
{
    gfx::Rect content = gfx::insetRect(bounds(), m_contentInsets);
    // The background fills the whole bounds; content insets apply only to image and title.
    if (m_backgroundImageView)
        m_backgroundImageView->setFrame(bounds());
    if (m_imageView)
        m_imageView->setFrame(imageRectForContentRect(content));
    if (m_titleLabel)
        m_titleLabel->setFrame(titleRectForContentRect(content));
}

gfx::Size Button::intrinsicContentSize() const
{
    gfx::Size image = imageSize(), title = titleSize();
    double width = image.width + title.width + m_contentInsets.left + m_contentInsets.right;
    double height = std::max(image.height, title.height) + m_contentInsets.top + m_contentInsets.bottom;
    // A background sets a minimum size and adds nothing: a 20 by 20 image, a 40 by 18 title and
    // insets of 5 give 70 by 30, which an 80 by 25 background widens to 80 by 30.
    if (auto background = currentBackgroundImage()) {
        width = std::max(width, background->size().width);
        height = std::max(height, background->size().height);
    }
    if (m_type == ButtonType::System)
        height = std::max(height, 30.0);
    return { width, height };
}

// The offered size is ignored, so the result can be larger than it.
gfx::Size Button::sizeThatFits(gfx::Size /*size*/) const
{
    return intrinsicContentSize();
}

// The background's name is used only when the state has no foreground image.
std::optional<std::string> Button::displayedImageName() const
{
    if (auto image = currentImage())
        return image->name();
    if (auto background = currentBackgroundImage())
        return background->name();
    return std::nullopt;
}

} // namespace ui
