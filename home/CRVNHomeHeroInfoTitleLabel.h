// The hero page's title label: it draws the image "HomeHero-underline" under each of its text lines,
// as wide as the line's glyphs and centred under it, mirrored. It is 9 points taller than its text
// needs, which is where the last underline goes. Main thread only.
#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/ui/Label.h"

#include <optional>
#include <vector>

namespace gfx {
class Image;
}

class CRVNHomeHeroInfoTitleLabel : public ui::Label {
public:
    static constexpr std::string_view kUnderlineImageName = "HomeHero-underline";
    // Room for the last underline below the text, in points.
    static constexpr double kUnderlineRoom = 9;
    // The title's line spacing, which separates one underline from the next.
    static constexpr double kLineSpacing = 10;

    static std::shared_ptr<CRVNHomeHeroInfoTitleLabel> create() { return std::make_shared<CRVNHomeHeroInfoTitleLabel>(); }

    std::string className() const override { return "CRVNHomeHeroInfoTitleLabel"; }

    gfx::Size intrinsicContentSize() const override;

    // The height of the attributed text's first character laid out for the width (unlimited
    // height); 0 without text.
    double singleLineHeightWithContainerSize(gfx::Size size) const;
    // One rectangle a line of the plain text set out in the label's font within the rectangle's
    // width: x = (w - A) / 2, y = rect.y + (lineHeight + 10) i + lineHeight - 2, width A (the
    // line's ink width), height the image's.
    std::vector<gfx::Rect> underlineRectsWithContainerRect(const gfx::Rect& rect, const gfx::Image* image) const;

    // The text in the rectangle less 9 points at the bottom, then the underlines, turned left to right.
    void drawTextInRect(gfx::Context& context, const gfx::Rect& rect) const override;
    gfx::Rect drawnTextExtent(const gfx::Rect& rect) const override;

private:
    // The font the text is set in: that of the attributed text's first character, else the label's.
    gfx::Font textFont() const;

    // The last rectangles worked out, with what they were worked out from:
    // the title is drawn again and again with the same text, and laying it out is most of drawing it.
    struct Underlines {
        gfx::AttributedString text;
        gfx::TextAttributes defaults;
        double width = 0;
        double imageHeight = 0;
        double lineHeight = 0;
        std::vector<gfx::Rect> rects; // at y 0
    };
    mutable std::optional<Underlines> m_underlines;
};
