// Decorations of views and layers that many screens share: the drop shadow of cards, clip masks
// over a shape-layer mask, text drawn over an image view's picture, and the rule that every view of
// the application is touch-exclusive. Main thread only.
#pragma once

#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

#include <memory>
#include <string_view>

// Rasterizes the layer at the main screen's scale and gives it a black shadow of radius 1.0,
// opacity 0.5 and offset (0.5, 0).
void setupDropShadow(ui::Layer& layer);

// Clip masks: the caller first gives the view's layer a shape-layer mask; these set the mask's
// path to a rectangle, and do nothing when the layer has no shape-layer mask.
// The rectangle itself.
void clipContentInsideRect(ui::View& view, const gfx::Rect& rect);
// A rectangle of the size centred in the view's frame size.
void clipContentRelativeToCenterWithSize(ui::View& view, gfx::Size size);
// The whole frame size: (0, 0, width, height).
void unclipContent(ui::View& view);

// Sets the image, then replaces it by a picture of the view at its frame size with the text drawn
// over it in white, in the font, centred, in the picture's rectangle moved up 4 points.
void setImageWithText(ui::ImageView& imageView, std::string_view text, const gfx::Font& font, std::shared_ptr<gfx::Image> image);

// Every view of the application is touch-exclusive, so no two views receive touches at the same
// time. The application turns the rule on once at launch.
void makeEveryViewTouchExclusive();
