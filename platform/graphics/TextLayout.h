// Line layout of an attributed text with pango: where the lines break for a width, each line's
// rectangle, glyph bounds and baseline, the text's size, and which character lies under a point.
// This is what labels measure and draw with, and what the hero title's underlines are placed by.
//
// Coordinates are points with the origin at the top left of the laid-out text, y growing downwards.
// Runs without a font or colour take those of TextLayoutOptions::defaultAttributes (a label's font
// and text colour); without one either, the system font at 17 points and black. The paragraph style
// of the text's first character sets alignment, spacing and line breaking for the whole text;
// options can override the line break mode and the alignment, as a label's own settings do.
#pragma once

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Geometry.h"

#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

typedef struct _PangoLayout PangoLayout;

namespace gfx {

struct TextLayoutOptions {
    static constexpr double kUnlimited = std::numeric_limits<double>::infinity();

    // Lines break to fit this width; kUnlimited keeps every paragraph on one line.
    double width = kUnlimited;
    // At most this many lines (0: no limit). With a truncating line break mode the last line kept
    // ends with an ellipsis where text was cut; otherwise the lines after it are dropped.
    int numberOfLines = 0;
    std::optional<LineBreakMode> lineBreakMode;
    std::optional<TextAlignment> alignment;
    TextAttributes defaultAttributes;

    bool operator==(const TextLayoutOptions&) const = default;
};

// An attachment as laid out: the rectangle its image is drawn in.
struct PlacedAttachment {
    TextAttachment attachment;
    Rect rect;
};

struct TextLine {
    TextRange range; // the bytes of the text this line shows (with its trailing blanks)
    Rect rect; // the line's box: its logical extents, from the top of the line to its bottom
    Rect glyphBounds; // the ink of its glyphs (empty for a blank line)
    double baseline = 0; // y of the baseline
    bool truncated = false; // ends with an ellipsis
};

class TextLayout {
public:
    static constexpr double kDefaultFontSize = 17;

    explicit TextLayout(const AttributedString& text, TextLayoutOptions options = {});
    ~TextLayout();
    TextLayout(TextLayout&&) noexcept;
    TextLayout& operator=(TextLayout&&) noexcept;
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // A single line of plain text in a font (nothing broken, nothing cut).
    static Size sizeOfText(std::string_view text, const Font& font);
    // The size of an attributed text laid out for a width and a number of lines.
    static Size boundingSize(const AttributedString& text, double width, int numberOfLines = 0);

    const AttributedString& text() const { return m_text; }
    const TextLayoutOptions& options() const { return m_options; }
    // The kept lines, top to bottom.
    const std::vector<TextLine>& lines() const { return m_lines; }
    // The size of the kept lines: the widest line's width and the bottom of the last one.
    Size size() const { return m_size; }
    // Whether lines were dropped or cut for the number-of-lines limit.
    bool isTruncated() const { return m_truncated; }

    // The byte index of the character nearest to a point (the text's length for an empty text).
    std::size_t characterIndexAtPoint(Point point) const;
    // The box of the character at a byte index: its advance and its line's height.
    Rect boundingRectForCharacterAtIndex(std::size_t index) const;

    // The attachments on the kept lines, in text order, where their images go.
    const std::vector<PlacedAttachment>& attachments() const { return m_attachments; }

    // For drawing code: the pango layout, and the offset of each kept line's baseline from where
    // pango puts it (paragraph spacing is added by us).
    PangoLayout* pangoLayout() const { return m_layout; }
    double lineOffset(std::size_t lineIndex) const { return m_lineOffsets.at(lineIndex); }

private:
    void build();

    AttributedString m_text;
    TextLayoutOptions m_options;
    PangoLayout* m_layout = nullptr;
    std::vector<TextLine> m_lines;
    std::vector<double> m_lineOffsets;
    std::vector<PlacedAttachment> m_attachments;
    Size m_size;
    bool m_truncated = false;
};

} // namespace gfx
