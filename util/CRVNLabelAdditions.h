// Label helpers: the size a label's text needs, and a label text made of several parts in fonts of
// their own (the end slate's header, the player controls' title line). Main thread only.
#pragma once

#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Label.h"

#include <optional>
#include <string>
#include <vector>

// The size of the label's text on one line in a font of the label's font name and point size.
gfx::Size labelSizeContentBased(const ui::Label& label);

// Sets the label's attributed text to the texts one after another, each in the font at its
// position, every text after the first preceded by one blank. A position without a font, without
// a text or without a font given for it is left out (three texts with two fonts show two).
void textWithMultipleTexts(ui::Label& label, const std::vector<std::optional<std::string>>& texts,
    const std::vector<std::optional<gfx::Font>>& fonts);
