// Internal to platform/graphics: the pango and fontconfig set-up shared by fonts, text layout and
// drawing, and where resources are looked for. Not for use outside this folder.
#pragma once

#include "platform/graphics/Font.h"

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

typedef struct _PangoContext PangoContext;
typedef struct _PangoFontDescription PangoFontDescription;

namespace gfx::detail {

struct FontDescriptionDeleter {
    void operator()(PangoFontDescription* description) const;
};
using FontDescriptionPtr = std::unique_ptr<PangoFontDescription, FontDescriptionDeleter>;

// The description of a font at its size in user-space units (absolute size: 1 pt = 1 unit).
FontDescriptionPtr fontDescription(const Font& font);

// This thread's pango context for measuring: no hinting, unrounded glyph positions, so that a text
// measures the same at every scale and on every machine with the same fonts. Layouts drawn into a
// cairo context use a context of their own made by newDrawingContext().
PangoContext* measuringContext();
// A new context on this thread's font map with the same options; the caller unrefs it.
PangoContext* newDrawingContext();

// Makes the fonts of resources/fonts known to fontconfig (once per process).
void registerBundledFonts();

// The folders where resources of the given kind ("images", "fonts") are looked for, in order: the
// source tree's resources folder, then resources/ next to the executable, then the executable's
// own folder. Only folders that exist are listed.
std::vector<std::filesystem::path> resourceDirectories(std::string_view kind);

} // namespace gfx::detail
