// A button: a title and an image (and a background image) for each control state, normal,
// highlighted, selected and disabled, shown through its title label and image view; content, title
// and image insets; target-action through Control. A state without its own value shows the normal
// state's, as on the platform. The custom type draws nothing else; the system type tints its title.
// Coming into a window, a button runs the appearance proxies of "Button" (an application-wide title
// colour, for one), whose rules fill only what the button's own code has not set.
#pragma once

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Control.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace ui {

class ImageView;
class Label;

enum class ButtonType { Custom = 0, System = 1 };

class Button : public Control {
public:
    explicit Button(ButtonType type = ButtonType::Custom);
    Button(ButtonType type, const gfx::Rect& frame);
    static std::shared_ptr<Button> buttonWithType(ButtonType type) { return std::make_shared<Button>(type); }

    std::string className() const override { return "Button"; }
    ButtonType buttonType() const { return m_type; }

    void setTitle(std::optional<std::string> title, uint32_t state);
    std::optional<std::string> titleForState(uint32_t state) const;
    void setAttributedTitle(std::optional<gfx::AttributedString> title, uint32_t state);
    std::optional<gfx::AttributedString> attributedTitleForState(uint32_t state) const;
    void setTitleColor(std::optional<gfx::Color> color, uint32_t state);
    std::optional<gfx::Color> titleColorForState(uint32_t state) const;
    void setImage(std::shared_ptr<gfx::Image> image, uint32_t state);
    std::shared_ptr<gfx::Image> imageForState(uint32_t state) const;
    void setBackgroundImage(std::shared_ptr<gfx::Image> image, uint32_t state);
    std::shared_ptr<gfx::Image> backgroundImageForState(uint32_t state) const;

    // The values for the current state.
    std::optional<std::string> currentTitle() const { return titleForState(state()); }
    gfx::Color currentTitleColor() const;
    std::shared_ptr<gfx::Image> currentImage() const { return imageForState(state()); }
    std::shared_ptr<gfx::Image> currentBackgroundImage() const { return backgroundImageForState(state()); }

    // Made on first use; the button keeps them showing the current state's values.
    std::shared_ptr<Label> titleLabel();
    std::shared_ptr<ImageView> imageView();
    // The view behind the title and image that shows the background image.
    std::shared_ptr<ImageView> backgroundImageView();

    gfx::EdgeInsets contentEdgeInsets() const { return m_contentInsets; }
    void setContentEdgeInsets(gfx::EdgeInsets insets);
    gfx::EdgeInsets titleEdgeInsets() const { return m_titleInsets; }
    void setTitleEdgeInsets(gfx::EdgeInsets insets);
    gfx::EdgeInsets imageEdgeInsets() const { return m_imageInsets; }
    void setImageEdgeInsets(gfx::EdgeInsets insets);
    bool adjustsImageWhenHighlighted() const { return m_adjustsImageWhenHighlighted; }
    void setAdjustsImageWhenHighlighted(bool adjusts) { m_adjustsImageWhenHighlighted = adjusts; }
    bool showsTouchWhenHighlighted() const { return m_showsTouchWhenHighlighted; }
    void setShowsTouchWhenHighlighted(bool shows) { m_showsTouchWhenHighlighted = shows; }

    void layoutSubviews() override;
    gfx::Size sizeThatFits(gfx::Size size) const override;
    gfx::Size intrinsicContentSize() const override;
    std::optional<std::string> displayedText() const override { return currentTitle(); }
    std::optional<std::string> displayedImageName() const override;

    // Where the title and image go within the bounds.
    gfx::Rect titleRectForContentRect(const gfx::Rect& contentRect) const;
    gfx::Rect imageRectForContentRect(const gfx::Rect& contentRect) const;

protected:
    void stateDidChange() override;
    // Takes the application-wide button looks (Appearance) as it comes into a window.
    void didMoveToWindow() override;

private:
    template<typename T>
    static std::optional<T> lookUp(const std::map<uint32_t, T>& values, uint32_t state);
    void updateContent();
    gfx::Size titleSize() const;
    gfx::Size imageSize() const;

    ButtonType m_type;
    std::map<uint32_t, std::string> m_titles;
    std::map<uint32_t, gfx::AttributedString> m_attributedTitles;
    std::map<uint32_t, gfx::Color> m_titleColors;
    std::map<uint32_t, std::shared_ptr<gfx::Image>> m_images;
    std::map<uint32_t, std::shared_ptr<gfx::Image>> m_backgroundImages;
    std::shared_ptr<Label> m_titleLabel;
    std::shared_ptr<ImageView> m_imageView;
    std::shared_ptr<ImageView> m_backgroundImageView;
    gfx::EdgeInsets m_contentInsets;
    gfx::EdgeInsets m_titleInsets;
    gfx::EdgeInsets m_imageInsets;
    bool m_adjustsImageWhenHighlighted = true;
    bool m_showsTouchWhenHighlighted = false;
};

} // namespace ui
