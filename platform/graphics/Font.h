// Fonts by PostScript-style name and point size, as the screens name them ("Helvetica-Bold",
// "AvenirLTPro-Black", ...), with the metrics layout needs. A name resolves, in this order, to an
// installed face of that PostScript name (the fonts in resources/fonts count as installed), then to
// the stand-in that the substitution table below names for it (the application's brand faces are not
// ours to ship, so each is drawn with a free face of similar build). A name found in neither gives no
// font, as the platform's font lookup does; that is logged once per name. A stand-in whose family is
// not installed either is replaced by the fallback family, also logged once.
//
// A Font is a small value: copy it freely. Metrics come from pango and are cached per face and size.
// Sizes are points; 1 point is one unit of a drawing context's user space.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {

enum class FontStretch {
    UltraCondensed,
    Condensed,
    SemiCondensed,
    Normal,
};

// What pango is asked for: a family with weight (100 thin .. 400 regular .. 700 bold .. 900 black),
// slant and width.
struct FontFace {
    std::string family;
    int weight = 400;
    bool italic = false;
    FontStretch stretch = FontStretch::Normal;
    bool operator==(const FontFace&) const = default;
};

class Font {
public:
    // The family used when a stand-in's family is not installed, and by the system font.
    static constexpr std::string_view kFallbackFamily = "DejaVu Sans";

    // Nothing when the name is neither installed nor a known substitution (logged once per name).
    static std::optional<Font> fontWithName(std::string_view name, double pointSize);
    static Font systemFontOfSize(double pointSize);
    static Font boldSystemFontOfSize(double pointSize);
    static Font italicSystemFontOfSize(double pointSize);
    // A face as a style sheet asks for it, named by its family. The family may be a comma-separated
    // list ("Georgia, DejaVu Serif"): the first installed one draws, else the fallback family.
    static Font fontWithFace(FontFace face, double pointSize);

    // The same face at another size.
    Font fontWithSize(double pointSize) const;

    // The name asked for ("AvenirLTPro-Black"), even when a stand-in draws it.
    const std::string& fontName() const { return m_name; }
    // The face that pango draws.
    const FontFace& face() const { return m_face; }
    const std::string& familyName() const { return m_face.family; }
    double pointSize() const { return m_pointSize; }
    // True when the named face itself is not installed and a stand-in draws it.
    bool isSubstitute() const { return m_substitute; }

    // Metrics in points: ascender above the baseline (positive), descender below it (negative, as
    // the platform reports it), line height (ascender - descender + the face's line gap), the heights
    // of capital and lower-case letters, and the line gap.
    double ascender() const;
    double descender() const;
    double lineHeight() const;
    double capHeight() const;
    double xHeight() const;
    double leading() const;

    // Two fonts are equal when they name the same face at the same size.
    bool operator==(const Font& other) const
    {
        return m_name == other.m_name && m_pointSize == other.m_pointSize && m_face == other.m_face;
    }

    // The substitution table: every name it knows, and what draws each. Exposed for the font
    // catalogue's tests and for a look at what stands in for what.
    static std::vector<std::string> substitutedFontNames();
    static std::optional<FontFace> substituteFaceForName(std::string_view name);

private:
    Font(std::string name, FontFace face, double pointSize, bool substitute)
        : m_name(std::move(name)), m_face(std::move(face)), m_pointSize(pointSize), m_substitute(substitute)
    {
    }

    struct Metrics;
    const Metrics& metrics() const;

    std::string m_name;
    FontFace m_face;
    double m_pointSize = 0;
    bool m_substitute = false;
};

} // namespace gfx
