#pragma once

// The labels and image views that the tweet card and the tweet page are built of: laid out by
// constraints, left aligned, in a named face (a face the platform does not know leaves the label's
// default font).

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <memory>
#include <string_view>

inline std::shared_ptr<ui::Label> makeTweetLabel(std::string_view fontName, double size, gfx::Color color)
{
    auto label = ui::Label::create();
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setTextAlignment(gfx::TextAlignment::Left);
    label->setTextColor(color);
    if (auto font = gfx::Font::fontWithName(fontName, size))
        label->setFont(*font);
    return label;
}

// An image view showing the named image (none without a name).
inline std::shared_ptr<ui::ImageView> makeTweetImageView(const char* imageName)
{
    auto view = std::make_shared<ui::ImageView>(imageName ? gfx::Image::imageNamed(imageName) : nullptr);
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    return view;
}

// The author's photo: a square whatever the picture's shape, filled without stretching (the part
// outside the square is cut off).
inline std::shared_ptr<ui::ImageView> makeTweetAuthorPhotoView()
{
    auto view = makeTweetImageView(nullptr);
    view->setContentMode(ui::ContentMode::ScaleAspectFill);
    view->setClipsToBounds(true);
    return view;
}
