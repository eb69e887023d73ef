/*
 * Turns font names into faces that pango can draw, and measures those faces. A lookup by name runs
 * under one process-wide mutex through resolveFace(): first the installed faces, listed once from
 * fontconfig, then the fixed substitution table. The system fonts and fontWithFace() skip that
 * lookup and build their face directly. Each metric accessor calls metrics(), which measures
 * through pango on a first request and answers later ones from a cache keyed by face and size. The
 * mutex also guards that cache and the record of logged messages; it is not recursive, so code
 * running under it must not lock it.
 */
#include "platform/graphics/Font.h"

#include "platform/foundation/Log.h"
#include "platform/graphics/PangoSupport.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

namespace gfx {

namespace {

constexpr int kBook = 400, kBold = 700, kHeavy = 800, kBlack = 900;

struct Substitution {
    // A view, so it must refer to text that outlives the table; the entries use string literals.
    std::string_view name;
    FontFace face;
};

// What draws each face that the application or the platform's conventions name. The brand faces
// get a DejaVu face of similar build and widths: the geometric Avenir family and the condensed
// families become DejaVu Sans Condensed at the same weight (DejaVu Sans runs a tenth wider than
// Avenir, so texts laid out for Avenir would be cut), the other sans families DejaVu Sans, the
// script face DejaVu Serif Italic.
const std::vector<Substitution>& substitutionTable()
{
    // Built on the first call and constant from then on, which is why substitutedFontNames() and
    // substituteFaceForName() can read it without holding fontMutex().
    static const std::vector<Substitution> table = {
        { "AvenirLTPro-Black", { "DejaVu Sans", kBlack, false, FontStretch::SemiCondensed } },
        { "AvenirLTPro-Heavy", { "DejaVu Sans", kHeavy, false, FontStretch::SemiCondensed } },
        { "AvenirLTPro-Book", { "DejaVu Sans", kBook, false, FontStretch::SemiCondensed } },
        { "Avenir-Heavy", { "DejaVu Sans", kHeavy, false, FontStretch::SemiCondensed } },
        { "Avenir-Black", { "DejaVu Sans", kBlack, false, FontStretch::SemiCondensed } },
        { "UniversLT-LightUltraCondensed", { "DejaVu Sans", kBook, false, FontStretch::UltraCondensed } },
        { "UniversLT-UltraCondensed", { "DejaVu Sans", kBold, false, FontStretch::UltraCondensed } },
        { "FlamaSemicondensed-Basic", { "DejaVu Sans", kBook, false, FontStretch::SemiCondensed } },
        // The same face under the capital C that the player's error overlay spells it with.
        { "FlamaSemiCondensed-Basic", { "DejaVu Sans", kBook, false, FontStretch::SemiCondensed } },
        { "FlamaSemicondensed-Medium", { "DejaVu Sans", 500, false, FontStretch::SemiCondensed } },
        { "FlamaSemicondensed-Bold", { "DejaVu Sans", kBold, false, FontStretch::SemiCondensed } },
        { "FranklinGothicLTPro-Bk", { "DejaVu Sans", kBook, false, FontStretch::Normal } },
        { "FranklinGothicLTPro-Dm", { "DejaVu Sans", 600, false, FontStretch::Normal } },
        { "Manus", { "DejaVu Serif", kBook, true, FontStretch::Normal } },
        // The platform's own faces that code names directly.
        { "Helvetica", { "DejaVu Sans", kBook, false, FontStretch::Normal } },
        { "Helvetica-Bold", { "DejaVu Sans", kBold, false, FontStretch::Normal } },
        { "Helvetica-Oblique", { "DejaVu Sans", kBook, true, FontStretch::Normal } },
        { "Helvetica-BoldOblique", { "DejaVu Sans", kBold, true, FontStretch::Normal } },
        { "Helvetica-Light", { "DejaVu Sans", 300, false, FontStretch::Normal } },
        { "HelveticaNeue", { "DejaVu Sans", kBook, false, FontStretch::Normal } },
        { "HelveticaNeue-Bold", { "DejaVu Sans", kBold, false, FontStretch::Normal } },
        { "HelveticaNeue-Medium", { "DejaVu Sans", 500, false, FontStretch::Normal } },
        { "HelveticaNeue-Light", { "DejaVu Sans", 300, false, FontStretch::Normal } },
        { "ArialMT", { "DejaVu Sans", kBook, false, FontStretch::Normal } },
        { "Arial-BoldMT", { "DejaVu Sans", kBold, false, FontStretch::Normal } },
        { "TimesNewRomanPSMT", { "DejaVu Serif", kBook, false, FontStretch::Normal } },
        { "TimesNewRomanPS-BoldMT", { "DejaVu Serif", kBold, false, FontStretch::Normal } },
        { "Georgia", { "DejaVu Serif", kBook, false, FontStretch::Normal } },
        { "Courier", { "DejaVu Sans Mono", kBook, false, FontStretch::Normal } },
        { "Courier-Bold", { "DejaVu Sans Mono", kBold, false, FontStretch::Normal } },
        { "Menlo-Regular", { "DejaVu Sans Mono", kBook, false, FontStretch::Normal } },
    };
    return table;
}

std::mutex& fontMutex()
{
    // Allocated and never freed, so that a font call made while static objects are destroyed at
    // exit still finds a live mutex. The set in logOnce() and the cache in metrics() are kept the
    // same way.
    static auto* mutex = new std::mutex;
    return *mutex;
}

// Logs a message once per key for the life of the process. Callers hold fontMutex().
void logOnce(const std::string& key, const std::string& message)
{
    static auto* logged = new std::set<std::string>;
    // The insertion reports true just for a new key. The prefixes "name:" and "family:" that
    // callers put before their keys keep a font name and a family with the same text apart.
    if (logged->insert(key).second)
        fnd::logMessage(message);
}

int pangoWeightFromFontconfig(int fcWeight)
{
    // Fontconfig counts weights on a scale of its own: its regular, 80, becomes 400 and its bold,
    // 200, becomes 700. The cast drops a fraction, and the clamp bounds what reaches FontFace.
    return std::clamp(static_cast<int>(FcWeightToOpenTypeDouble(fcWeight)), 100, 1000);
}

// Folds fontconfig's widths into the four that FontStretch has: 63 (extra condensed) becomes
// UltraCondensed, 75 Condensed, 87 SemiCondensed. Widths of 100 and more, expanded faces included,
// become Normal.
FontStretch stretchFromFontconfig(int width)
{
    if (width <= FC_WIDTH_EXTRACONDENSED)
        return FontStretch::UltraCondensed;
    if (width <= FC_WIDTH_CONDENSED)
        return FontStretch::Condensed;
    if (width < FC_WIDTH_NORMAL)
        return FontStretch::SemiCondensed;
    return FontStretch::Normal;
}

struct InstalledFonts {
    // Keyed by the exact spelling, so this lookup is case-sensitive, unlike the one in families.
    std::map<std::string, FontFace> byPostScriptName;
    std::set<std::string> families; // lower case
};

// Every installed face, read once from fontconfig after the bundled fonts are registered.
const InstalledFonts& installedFonts()
{
    static const InstalledFonts fonts = [] {
        // Has to come before FcFontList(): the list is taken once, so a font registered later
        // would stay unknown to name lookups until the process ends.
        detail::registerBundledFonts();
        InstalledFonts result;
        FcPattern* pattern = FcPatternCreate();
        // The listed patterns carry just the properties named here; one that the loop is to read
        // must be added to this set first.
        FcObjectSet* objects = FcObjectSetBuild(FC_POSTSCRIPT_NAME, FC_FAMILY, FC_WEIGHT, FC_SLANT, FC_WIDTH, nullptr);
        FcFontSet* set = FcFontList(nullptr, pattern, objects);
        for (int i = 0; set && i < set->nfont; ++i) {
            FcPattern* font = set->fonts[i];
            FcChar8* family = nullptr;
            if (FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch)
                continue;
            // Copied, because the string belongs to the font set that is destroyed below.
            std::string familyName = reinterpret_cast<const char*>(family);
            std::string lower = familyName;
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
            // Recorded before the PostScript name is looked for, so a font without such a name
            // still makes its family count as installed.
            result.families.insert(lower);
            FcChar8* postScriptName = nullptr;
            if (FcPatternGetString(font, FC_POSTSCRIPT_NAME, 0, &postScriptName) != FcResultMatch)
                continue;
            // These defaults stand when a pattern has no such integer value: the calls below then
            // leave the variable as it is.
            int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN, width = FC_WIDTH_NORMAL;
            FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
            FcPatternGetInteger(font, FC_SLANT, 0, &slant);
            FcPatternGetInteger(font, FC_WIDTH, 0, &width);
            // emplace() keeps the first entry, so when two files carry the same PostScript name,
            // the one fontconfig lists first is used.
            result.byPostScriptName.emplace(reinterpret_cast<const char*>(postScriptName),
                FontFace { familyName, pangoWeightFromFontconfig(weight), slant != FC_SLANT_ROMAN, stretchFromFontconfig(width) });
        }
        if (set)
            FcFontSetDestroy(set);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        return result;
    }();
    return fonts;
}

bool familyInstalled(const std::string& family)
{
    // Lower-cased in the same way as the stored families, so "dejavu sans" and "DejaVu Sans"
    // match. The lambda takes an unsigned char because tolower() is undefined for negative values.
    std::string lower = family;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return installedFonts().families.contains(lower);
}

// Resolves a name under fontMutex(); nothing for an unknown name.
std::optional<std::pair<FontFace, bool>> resolveFace(std::string_view name)
{
    const auto& installed = installedFonts();
    // An installed face wins over the table, so installing a font with the real name ends its
    // substitution. The bool in the result becomes isSubstitute().
    if (auto it = installed.byPostScriptName.find(std::string(name)); it != installed.byPostScriptName.end())
        return std::pair { it->second, false };
    auto face = Font::substituteFaceForName(name);
    if (!face)
        return std::nullopt;
    if (!familyInstalled(face->family)) {
        logOnce("family:" + face->family,
            "Font family \"" + face->family + "\" is not installed; drawing with \"" + std::string(Font::kFallbackFamily) + "\" instead");
        // Just the family changes; weight, slant and stretch stay. Without DejaVu Sans Mono,
        // "Courier-Bold" is drawn with DejaVu Sans at weight 700. The table is untouched, since
        // face is a copy.
        face->family = std::string(Font::kFallbackFamily);
    }
    return std::pair { *face, true };
}

} // namespace

// Values in points. The descender is zero or negative for a usual face, so the ascender minus the
// descender gives the full height of the glyph area.
struct Font::Metrics {
    double ascender = 0;
    double descender = 0;
    double lineHeight = 0;
    double capHeight = 0;
    double xHeight = 0;
};

std::optional<Font> Font::fontWithName(std::string_view name, double pointSize)
{
    // Held through the whole lookup, since resolveFace() and logOnce() both rely on the caller
    // having it.
    std::lock_guard lock(fontMutex());
    auto resolved = resolveFace(name);
    if (!resolved) {
        logOnce("name:" + std::string(name), "Font \"" + std::string(name) + "\" is not installed and has no stand-in");
        return std::nullopt;
    }
    return Font(std::string(name), std::move(resolved->first), pointSize, resolved->second);
}

// The three system fonts need no lookup, so they take no lock and always give a font. They report
// a fixed name and count as substitutes.
Font Font::systemFontOfSize(double pointSize)
{
    return Font(".SFUI-Regular", { std::string(kFallbackFamily), kBook, false, FontStretch::Normal }, pointSize, true);
}

Font Font::boldSystemFontOfSize(double pointSize)
{
    return Font(".SFUI-Semibold", { std::string(kFallbackFamily), kBold, false, FontStretch::Normal }, pointSize, true);
}

Font Font::italicSystemFontOfSize(double pointSize)
{
    return Font(".SFUI-Italic", { std::string(kFallbackFamily), kBook, true, FontStretch::Normal }, pointSize, true);
}

// Keeps the family as given for fontName() and appends the fallback to what pango gets: "Georgia"
// is drawn from "Georgia,DejaVu Sans". An empty family becomes the fallback alone, with an empty
// name. Nothing is checked against the installed fonts here, and the font is not marked as a
// substitute.
Font Font::fontWithFace(FontFace face, double pointSize)
{
    std::string name = face.family;
    if (face.family.empty())
        face.family = std::string(kFallbackFamily);
    else
        face.family += "," + std::string(kFallbackFamily);
    return Font(std::move(name), std::move(face), pointSize, false);
}

// Keeps the name and the substitute mark too. No new lookup is needed, as the face does not depend
// on the size; metrics() does, and finds its entry by the new size.
Font Font::fontWithSize(double pointSize) const
{
    Font copy = *this;
    copy.m_pointSize = pointSize;
    return copy;
}

std::vector<std::string> Font::substitutedFontNames()
{
    std::vector<std::string> names;
    for (const auto& entry : substitutionTable())
        names.emplace_back(entry.name);
    return names;
}

// An exact, case-sensitive search that returns a copy, which resolveFace() may then change.
std::optional<FontFace> Font::substituteFaceForName(std::string_view name)
{
    for (const auto& entry : substitutionTable()) {
        if (entry.name == name)
            return entry.face;
    }
    return std::nullopt;
}

const Font::Metrics& Font::metrics() const
{
    using Key = std::tuple<std::string, int, bool, FontStretch, double>;
    static auto* cache = new std::map<Key, Metrics>;
    // The name is left out: two names drawn by the same face at the same size share one entry.
    Key key { m_face.family, m_face.weight, m_face.italic, m_face.stretch, m_pointSize };
    {
        std::lock_guard lock(fontMutex());
        if (auto it = cache->find(key); it != cache->end())
            return it->second;
    }

    // Measured without the lock, so two threads may both measure a face that is not cached yet.
    Metrics metrics;
    PangoContext* context = detail::measuringContext();
    auto description = detail::fontDescription(*this);
    PangoFontMetrics* fontMetrics = pango_context_get_metrics(context, description.get(), pango_language_from_string("en"));
    metrics.ascender = pango_font_metrics_get_ascent(fontMetrics) / double(PANGO_SCALE);
    metrics.descender = -pango_font_metrics_get_descent(fontMetrics) / double(PANGO_SCALE);
    metrics.lineHeight = pango_font_metrics_get_height(fontMetrics) / double(PANGO_SCALE);
    // Pango gives a height of 0 when it does not know the line height; the line then has no gap
    // and leading() is 0.
    if (metrics.lineHeight <= 0)
        metrics.lineHeight = metrics.ascender - metrics.descender;
    pango_font_metrics_unref(fontMetrics);

    // Cap and x heights: the ink top of "H" and "x" above the baseline.
    auto inkHeight = [&](const char* text) {
        PangoLayout* layout = pango_layout_new(context);
        pango_layout_set_font_description(layout, description.get());
        pango_layout_set_text(layout, text, -1);
        PangoRectangle ink;
        pango_layout_get_extents(layout, &ink, nullptr);
        double baseline = pango_layout_get_baseline(layout) / double(PANGO_SCALE);
        g_object_unref(layout);
        // Layout coordinates grow downward from the top: with the baseline at 12 and the ink
        // starting at 3, the height is 9.
        return baseline - ink.y / double(PANGO_SCALE);
    };
    metrics.capHeight = inkHeight("H");
    metrics.xHeight = inkHeight("x");

    std::lock_guard lock(fontMutex());
    // If another thread stored this key meanwhile, its entry stays and is returned. The reference
    // outlives the lock because map entries do not move and this cache never erases any.
    return cache->emplace(key, metrics).first->second;
}

double Font::ascender() const { return metrics().ascender; }
double Font::descender() const { return metrics().descender; }
double Font::lineHeight() const { return metrics().lineHeight; }
double Font::capHeight() const { return metrics().capHeight; }
double Font::xHeight() const { return metrics().xHeight; }
// The part of the line height beyond the glyph area: 15 - (11 - -3) gives 1. A line height smaller
// than that area gives 0, not a negative gap.
double Font::leading() const { return std::max(0.0, metrics().lineHeight - (metrics().ascender - metrics().descender)); }

} // namespace gfx
