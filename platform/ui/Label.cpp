#include "platform/ui/Label.h"

#include "platform/graphics/Context.h"
#include "platform/graphics/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace ui {

namespace {

// A label of a few lines shows no more of a plain text than those lines hold: its layouts are handed
// a beginning of the text of at most this many bytes for each line kept and one more, as much as
// the text layout itself ever looks at, so that a text of megabytes is not copied for every measure
// and draw nor kept whole with the layout drawn last. Truncated at the head or in the middle, the
// text's end shows too: such a label hands over its whole text.
constexpr std::size_t kMostBytesPerShownLine = 16 * 1024;

std::string_view shownPlainText(std::string_view text, int lines, gfx::LineBreakMode mode)
{
    if (lines <= 0 || mode == gfx::LineBreakMode::TruncatingHead || mode == gfx::LineBreakMode::TruncatingMiddle)
        return text;
    const std::size_t most = (static_cast<std::size_t>(lines) + 1) * kMostBytesPerShownLine;
    if (text.size() <= most)
        return text;
    std::size_t cut = most;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

} // namespace

Label::Label()
    : Label(gfx::Rect {})
{
}

Label::Label(const gfx::Rect& frame)
    : View(frame), m_font(gfx::Font::systemFontOfSize(17))
{
    setUserInteractionEnabled(false);
    setOpaque(false);
}

void Label::setText(std::string text)
{
    if (!m_attributedText && text == m_text)
        return; // the same text: nothing to lay out or draw again
    setNeedsDisplay();
    m_text = std::move(text);
    m_attributedText.reset();
    invalidateIntrinsicContentSize();
}

void Label::setAttributedText(std::optional<gfx::AttributedString> text)
{
    setNeedsDisplay();
    m_text = text ? text->string() : std::string {};
    m_attributedText = std::move(text);
    invalidateIntrinsicContentSize();
}

gfx::AttributedString Label::attributedText() const
{
    if (m_attributedText)
        return *m_attributedText;
    return gfx::AttributedString(m_text, defaultAttributes());
}

gfx::TextAttributes Label::defaultAttributes() const
{
    gfx::TextAttributes attributes = gfx::TextAttributes::withFont(m_font, m_textColor);
    gfx::ParagraphStyle paragraph;
    paragraph.alignment = m_alignment;
    paragraph.lineBreakMode = m_lineBreakMode;
    attributes.paragraphStyle = paragraph;
    return attributes;
}

void Label::setFont(gfx::Font font)
{
    setNeedsDisplay();
    m_font = std::move(font);
    invalidateIntrinsicContentSize();
}

void Label::setNumberOfLines(int lines)
{
    setNeedsDisplay();
    m_numberOfLines = std::max(0, lines);
    invalidateIntrinsicContentSize();
}

void Label::setLineBreakMode(gfx::LineBreakMode mode)
{
    setNeedsDisplay();
    m_lineBreakMode = mode;
    invalidateIntrinsicContentSize();
}

void Label::setPreferredMaxLayoutWidth(double width)
{
    m_preferredMaxLayoutWidth = width;
    invalidateIntrinsicContentSize();
}

gfx::TextLayout Label::textLayout(double width) const
{
    gfx::TextLayoutOptions options;
    options.width = width;
    options.numberOfLines = m_numberOfLines;
    options.lineBreakMode = m_lineBreakMode;
    options.alignment = m_alignment;
    options.defaultAttributes = defaultAttributes();
    if (m_attributedText)
        return gfx::TextLayout(*m_attributedText, options);
    return gfx::TextLayout(gfx::AttributedString(std::string(shownPlainText(m_text, m_numberOfLines, m_lineBreakMode)), options.defaultAttributes),
        options);
}

gfx::Size Label::textSize(double width) const
{
    if (m_text.empty())
        return { 0, 0 };
    gfx::Size size = textLayout(width).size();
    // Whole points, as the platform rounds text sizes up.
    return { std::ceil(size.width), std::ceil(size.height) };
}

double Label::intrinsicLayoutWidth() const
{
    return m_numberOfLines != 1 && m_preferredMaxLayoutWidth > 0 ? m_preferredMaxLayoutWidth : gfx::TextLayoutOptions::kUnlimited;
}

gfx::Size Label::sizeThatFits(gfx::Size size) const
{
    double width = size.width > 0 && m_numberOfLines != 1 ? size.width : gfx::TextLayoutOptions::kUnlimited;
    if (width == intrinsicLayoutWidth())
        return intrinsicText().size;
    return textSize(width);
}

gfx::Size Label::intrinsicContentSize() const
{
    return intrinsicText().size;
}

void Label::invalidateIntrinsicContentSize()
{
    m_intrinsicText.reset();
    View::invalidateIntrinsicContentSize();
}

const Label::IntrinsicText& Label::intrinsicText() const
{
    if (m_intrinsicText)
        return *m_intrinsicText;
    IntrinsicText measured { { 0, 0 }, { 0, 0 } };
    if (!m_text.empty()) {
        gfx::TextLayout layout = textLayout(intrinsicLayoutWidth());
        const gfx::Size size = layout.size();
        // Whole points, as the platform rounds text sizes up.
        measured.size = { std::ceil(size.width), std::ceil(size.height) };
        if (!layout.lines().empty()) {
            // The label is as tall as its text rounded up to whole points, and draws the text centred in it.
            const double margin = (std::ceil(size.height) - size.height) / 2;
            measured.baselines = { margin + layout.lines().front().baseline, margin + size.height - layout.lines().back().baseline };
        }
    }
    m_intrinsicText = measured;
    return *m_intrinsicText;
}

double Label::firstBaselineOffsetFromTop() const { return intrinsicText().baselines.first; }

double Label::lastBaselineOffsetFromBottom() const { return intrinsicText().baselines.second; }

std::optional<std::string> Label::displayedText() const
{
    return m_text;
}

const gfx::TextLayout* Label::placedLayout(const gfx::Rect& rect, gfx::Point& origin) const
{
    const std::string_view shown = shownPlainText(m_text, numberOfLines(), lineBreakMode());
    gfx::AttributedString text = m_attributedText ? *m_attributedText : gfx::AttributedString(std::string(shown), defaultAttributes());
    if (text.empty())
        return nullptr;
    const gfx::Rect& bounds = rect;
    gfx::TextLayoutOptions options;
    options.width = bounds.width();
    options.numberOfLines = numberOfLines();
    options.lineBreakMode = lineBreakMode();
    options.defaultAttributes = defaultAttributes();
    // A single line of plain text that is too wide shrinks its font to fit, down to the label's
    // minimum scale factor.
    if (adjustsFontSizeToFitWidth() && numberOfLines() == 1 && !hasAttributedText() && bounds.width() > 0) {
        const double width = gfx::TextLayout::sizeOfText(shown, m_font).width;
        if (width > bounds.width()) {
            const double scale = std::max(minimumScaleFactor(), bounds.width() / width);
            options.defaultAttributes.font = font().fontWithSize(font().pointSize() * scale);
            text = gfx::AttributedString(std::string(shown), options.defaultAttributes);
        }
    }
    const gfx::TextLayout& layout = drawnLayout(text, options, bounds.height());
    // The text block is centred vertically.
    origin = { bounds.minX(), bounds.minY() + (bounds.height() - layout.size().height) / 2 };
    return &layout;
}

void Label::drawTextInRect(gfx::Context& context, const gfx::Rect& rect) const
{
    gfx::Point origin;
    const gfx::TextLayout* layout = placedLayout(rect, origin);
    if (!layout)
        return;
    context.saveGState();
    if (shadowColor())
        context.setShadow(gfx::Shadow { shadowOffset(), 0, *shadowColor() });
    if (!isEnabled())
        context.setAlpha(context.alpha() * 0.5);
    context.drawTextLayout(*layout, origin);
    context.restoreGState();
}

gfx::Rect Label::drawnTextExtent(const gfx::Rect& rect) const
{
    gfx::Point origin;
    const gfx::TextLayout* layout = placedLayout(rect, origin);
    if (!layout)
        return {};
    gfx::Rect extent; // in the layout's space, then placed
    for (const auto& line : layout->lines())
        extent = extent.unionWith(line.rect).unionWith(line.glyphBounds);
    for (const auto& attachment : layout->attachments())
        extent = extent.unionWith(attachment.rect);
    if (extent.isEmpty())
        return {};
    extent = extent.offsetBy(origin.x, origin.y);
    if (shadowColor())
        extent = extent.unionWith(extent.offsetBy(shadowOffset().width, shadowOffset().height));
    return extent.insetBy(-1, -1);
}

const gfx::TextLayout& Label::drawnLayout(const gfx::AttributedString& text, const gfx::TextLayoutOptions& options, double height) const
{
    const auto thread = std::this_thread::get_id();
    if (m_drawnLayout && m_drawnLayout->height == height && m_drawnLayout->thread == thread && m_drawnLayout->options == options
        && m_drawnLayout->text == text)
        return m_drawnLayout->layout;
    gfx::TextLayout layout(text, options);
    // Lines that do not fit the height are left out, as the label does, keeping at least one.
    if (layout.size().height > height + 0.5 && layout.lines().size() > 1) {
        int fitting = 0;
        for (const auto& line : layout.lines()) {
            if (line.rect.maxY() > height + 0.5)
                break;
            ++fitting;
        }
        gfx::TextLayoutOptions fitted = options;
        fitted.numberOfLines = std::max(1, fitting);
        layout = gfx::TextLayout(text, fitted);
    }
    m_drawnLayout = std::make_unique<DrawnLayout>(DrawnLayout { text, options, height, thread, std::move(layout) });
    return m_drawnLayout->layout;
}

} // namespace ui
