// How a paragraph of text is set: alignment, the spacing between its lines and after it, and how
// lines break or are cut short. Values as the platform numbers them, so that stored or traced
// values read the same.
#pragma once

namespace gfx {

enum class TextAlignment {
    Left = 0,
    Center = 1,
    Right = 2,
    Justified = 3,
    Natural = 4, // left for the left-to-right texts this application shows
};

enum class LineBreakMode {
    WordWrapping = 0,
    CharWrapping = 1,
    Clipping = 2,
    TruncatingHead = 3,
    TruncatingTail = 4,
    TruncatingMiddle = 5,
};

struct ParagraphStyle {
    TextAlignment alignment = TextAlignment::Natural;
    // Extra space between the lines of a paragraph (not after its last line), in points.
    double lineSpacing = 0;
    // Extra space after each paragraph except the last, in points.
    double paragraphSpacing = 0;
    LineBreakMode lineBreakMode = LineBreakMode::WordWrapping;

    bool operator==(const ParagraphStyle&) const = default;
};

} // namespace gfx
