#include "platform/graphics/PangoSupport.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <mutex>
#include <system_error>
#include <unistd.h>

namespace gfx::detail {

void FontDescriptionDeleter::operator()(PangoFontDescription* description) const
{
    pango_font_description_free(description);
}

FontDescriptionPtr fontDescription(const Font& font)
{
    PangoFontDescription* description = pango_font_description_new();
    const FontFace& face = font.face();
    pango_font_description_set_family(description, face.family.c_str());
    pango_font_description_set_weight(description, static_cast<PangoWeight>(face.weight));
    pango_font_description_set_style(description, face.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    PangoStretch stretch = PANGO_STRETCH_NORMAL;
    switch (face.stretch) {
    case FontStretch::UltraCondensed:
        stretch = PANGO_STRETCH_ULTRA_CONDENSED;
        break;
    case FontStretch::Condensed:
        stretch = PANGO_STRETCH_CONDENSED;
        break;
    case FontStretch::SemiCondensed:
        stretch = PANGO_STRETCH_SEMI_CONDENSED;
        break;
    case FontStretch::Normal:
        break;
    }
    pango_font_description_set_stretch(description, stretch);
    pango_font_description_set_absolute_size(description, font.pointSize() * PANGO_SCALE);
    return FontDescriptionPtr(description);
}

namespace {

struct GObjectDeleter {
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};

PangoFontMap* threadFontMap()
{
    thread_local std::unique_ptr<PangoFontMap, GObjectDeleter> fontMap = [] {
        registerBundledFonts();
        return std::unique_ptr<PangoFontMap, GObjectDeleter>(pango_cairo_font_map_new());
    }();
    return fontMap.get();
}

PangoContext* makeContext()
{
    PangoContext* context = pango_font_map_create_context(threadFontMap());
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(context, 72); // sizes are absolute; keep points = units anyway
    pango_context_set_round_glyph_positions(context, FALSE);
    pango_context_set_language(context, pango_language_from_string("en"));
    return context;
}

} // namespace

PangoContext* measuringContext()
{
    thread_local std::unique_ptr<PangoContext, GObjectDeleter> context(makeContext());
    return context.get();
}

PangoContext* newDrawingContext()
{
    return makeContext();
}

void registerBundledFonts()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const auto& directory : resourceDirectories("fonts")) {
            if (directory.filename() != "fonts")
                continue; // the executable's own folder holds no fonts
            FcConfigAppFontAddDir(nullptr, reinterpret_cast<const FcChar8*>(directory.c_str()));
            break; // the first folder found is the application's own
        }
    });
}

std::vector<std::filesystem::path> resourceDirectories(std::string_view kind)
{
    std::vector<std::filesystem::path> candidates;
#ifdef QM_SOURCE_DIR
    candidates.push_back(std::filesystem::path(QM_SOURCE_DIR) / "resources" / kind);
#endif
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        candidates.push_back(executable.parent_path() / "resources" / kind);
        candidates.push_back(executable.parent_path());
    }
    std::vector<std::filesystem::path> existing;
    for (auto& candidate : candidates) {
        if (std::filesystem::is_directory(candidate, error))
            existing.push_back(std::move(candidate));
    }
    return existing;
}

} // namespace gfx::detail

// fontconfig keeps parts of its configuration, read once per process, for good; LeakSanitizer
// would report them from every process that lays out text (the runner and the tests alike). It sits
// here, beside the text layout, so that every program that draws text links it. The same holds
// for libdbus, which SDL's video start-up opens: it keeps a connection buffer until the process ends.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
