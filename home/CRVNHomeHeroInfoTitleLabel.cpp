/*
 * Draws a centred title with an underline image below each line, and reports a size and extent
 * that take the underlines in. Drawing and extent go the same way: the base label gets the
 * rectangle less the underline room, then turnedUnderline gives the flipped image and
 * underlineRectsWithContainerRect its places. Those places come from a layout kept in
 * m_underlines, worked out anew when the text, default attributes, width or image height differ.
 * Without text the base label does all the work.
 */
#include "home/CRVNHomeHeroInfoTitleLabel.h"

#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"

#include <limits>
#include <mutex>

namespace {

// The underline is drawn turned left to right: turned once for each image the name gives (one a
// screen scale), not on every frame through a mirrored drawing.
std::shared_ptr<gfx::Image> turnedUnderline()
{
    auto image = gfx::Image::imageNamed(CRVNHomeHeroInfoTitleLabel::kUnderlineImageName);
    if (!image)
        return nullptr;
    static std::mutex mutex;
    static std::shared_ptr<gfx::Image> source, turned;
    std::lock_guard lock(mutex);
    // Compared by pointer. Holding source keeps that image alive, so a new image can't turn up at
    // its address and be taken for it; when imageNamed gives another object, the flip is done
    // again.
    if (image != source) {
        turned = image->imageWithHorizontallyFlippedPixels();
        source = std::move(image);
    }
    return turned;
}

} // namespace

gfx::Size CRVNHomeHeroInfoTitleLabel::intrinsicContentSize() const
{
    gfx::Size size = ui::Label::intrinsicContentSize();
    // Added with or without text; drawTextInRect takes the same room off again before the base
    // label draws a title.
    size.height += kUnderlineRoom;
    return size;
}

gfx::Font CRVNHomeHeroInfoTitleLabel::textFont() const
{
    if (hasAttributedText()) {
        const auto text = attributedText();
        if (!text.empty()) {
            if (const auto& font = text.attributesAtIndex(0).font)
                return *font;
        }
    }
    return font();
}

double CRVNHomeHeroInfoTitleLabel::singleLineHeightWithContainerSize(gfx::Size size) const
{
    const auto text = attributedText();
    if (text.empty())
        return 0;
    // The first character: one UTF-8 sequence.
    std::size_t length = 1;
    // Bytes of the form 10xxxxxx continue a character: for "É" (C3 89), 0x89 & 0xC0 is 0x80, so
    // length becomes 2.
    while (length < text.length() && (static_cast<unsigned char>(text.string()[length]) & 0xC0) == 0x80)
        ++length;
    const auto first = text.attributedSubstringFromRange({ 0, length });
    gfx::TextLayoutOptions options;
    options.width = size.width;
    options.defaultAttributes = defaultAttributes();
    return gfx::TextLayout(first, options).size().height;
}

std::vector<gfx::Rect> CRVNHomeHeroInfoTitleLabel::underlineRectsWithContainerRect(const gfx::Rect& rect, const gfx::Image* image) const
{
    const double width = rect.width();
    const double imageHeight = image ? image->size().height : 0;
    auto text = attributedText();
    auto defaults = defaultAttributes();
    if (!m_underlines || m_underlines->width != width || m_underlines->imageHeight != imageHeight || m_underlines->text != text
        || m_underlines->defaults != defaults) {
        const double lineHeight = singleLineHeightWithContainerSize({ width, rect.height() });
        gfx::TextLayoutOptions options;
        options.width = width;
        const gfx::TextLayout layout(gfx::AttributedString(this->text(), gfx::TextAttributes::withFont(textFont())), options);
        std::vector<gfx::Rect> rects;
        rects.reserve(layout.lines().size());
        for (std::size_t i = 0; i < layout.lines().size(); ++i) {
            const double inkWidth = layout.lines()[i].glyphBounds.width();
            // Centred from the ink width alone: a width of 300 and ink of 120 give x 90.
            rects.push_back({ (width - inkWidth) * 0.5, 0, inkWidth, imageHeight });
        }
        m_underlines = Underlines { std::move(text), std::move(defaults), width, imageHeight, lineHeight, std::move(rects) };
    }
    // Placed in a copy, so the cached rectangles keep y 0 and serve any rect.minY(). With minY 0
    // and a line height of 30, two underlines start at 28 and 68.
    std::vector<gfx::Rect> rects = m_underlines->rects;
    const double lineHeight = m_underlines->lineHeight;
    for (std::size_t i = 0; i < rects.size(); ++i)
        rects[i].origin.y = rect.minY() + (lineHeight + kLineSpacing) * static_cast<double>(i) + lineHeight - 2;
    return rects;
}

void CRVNHomeHeroInfoTitleLabel::drawTextInRect(gfx::Context& context, const gfx::Rect& rect) const
{
    if (text().empty()) {
        ui::Label::drawTextInRect(context, rect);
        return;
    }
    ui::Label::drawTextInRect(context, { rect.minX(), rect.minY(), rect.width(), rect.height() - kUnderlineRoom });
    const auto image = turnedUnderline();
    if (!image)
        return;
    // The rectangles are centred, so the underline turned left to right goes where it went when the
    // drawing was mirrored about the label's middle.
    context.saveGState();
    // Set inside the saved state, so the quality ends with the underlines.
    context.setInterpolationQuality(gfx::InterpolationQuality::High);
    for (const auto& underline : underlineRectsWithContainerRect(rect, image.get()))
        context.drawImage(*image, underline);
    context.restoreGState();
}

gfx::Rect CRVNHomeHeroInfoTitleLabel::drawnTextExtent(const gfx::Rect& rect) const
{
    if (text().empty())
        return ui::Label::drawnTextExtent(rect);
    gfx::Rect extent = ui::Label::drawnTextExtent({ rect.minX(), rect.minY(), rect.width(), rect.height() - kUnderlineRoom });
    if (const auto image = turnedUnderline()) {
        // Takes the same rectangles as drawTextInRect, each grown by a point on every side as a
        // margin around the image's edges.
        for (const auto& underline : underlineRectsWithContainerRect(rect, image.get()))
            extent = extent.unionWith(underline.insetBy(-1, -1));
    }
    return extent;
}
