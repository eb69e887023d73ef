#include "platform/graphics/TextLayout.h"

#include "platform/graphics/PangoSupport.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

namespace gfx {

namespace {

constexpr double kPango = PANGO_SCALE;

int toPango(double points)
{
    return static_cast<int>(std::lround(points * kPango));
}

Rect fromPango(const PangoRectangle& r)
{
    return { r.x / kPango, r.y / kPango, r.width / kPango, r.height / kPango };
}

guint16 colorComponent(double value)
{
    return static_cast<guint16>(std::lround(std::clamp(value, 0.0, 1.0) * 65535));
}

// Pango wants valid UTF-8; outside text may not be. Invalid bytes become '?', one for one, so that
// byte indices keep their meaning.
std::string validUTF8(const std::string& text)
{
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return text;
    std::string result = text;
    const char* start = result.data();
    const char* end = start + result.size();
    const char* cursor = start;
    while (cursor < end) {
        const char* invalid = nullptr;
        if (g_utf8_validate(cursor, end - cursor, &invalid))
            break;
        auto offset = static_cast<std::size_t>(invalid - start);
        result[offset] = '?';
        cursor = result.data() + offset + 1;
        start = result.data();
        end = start + result.size();
    }
    return result;
}

void addAttribute(PangoAttrList* list, PangoAttribute* attribute, const TextRange& range)
{
    attribute->start_index = static_cast<guint>(range.location);
    attribute->end_index = static_cast<guint>(range.end());
    pango_attr_list_insert(list, attribute);
}

PangoEllipsizeMode ellipsizeMode(LineBreakMode mode)
{
    switch (mode) {
    case LineBreakMode::TruncatingHead:
        return PANGO_ELLIPSIZE_START;
    case LineBreakMode::TruncatingMiddle:
        return PANGO_ELLIPSIZE_MIDDLE;
    case LineBreakMode::TruncatingTail:
        return PANGO_ELLIPSIZE_END;
    case LineBreakMode::WordWrapping:
    case LineBreakMode::CharWrapping:
    case LineBreakMode::Clipping:
        break;
    }
    return PANGO_ELLIPSIZE_NONE;
}

// Each attachment character of the range takes the attachment's box: pango keeps the room and
// draws nothing there (the image is drawn by the renderer).
void addAttachmentShapes(PangoAttrList* list, const std::string& text, const TextRange& range, const TextAttachment& attachment)
{
    const PangoRectangle box { toPango(attachment.x), toPango(-(attachment.y + attachment.height)), toPango(attachment.width),
        toPango(attachment.height) };
    for (std::size_t at = text.find(kAttachmentCharacter, range.location); at != std::string::npos && at < range.end();
         at = text.find(kAttachmentCharacter, at + kAttachmentCharacter.size())) {
        PangoRectangle logical { 0, box.y, box.x + box.width, box.height };
        addAttribute(list, pango_attr_shape_new(&box, &logical), { at, kAttachmentCharacter.size() });
    }
}

// A layout limited to some lines lays out no more of a long text than those lines can show, so that
// a text of megabytes costs what a text of a few lines costs. Texts up to kWholeTextBytes are laid
// out whole, as they always were (every title and description a label of a few lines shows). A
// longer text is laid out from a part of it: first as many bytes a line as an average text takes
// (kFirstBytesPerEm for each em of the width, at the smallest font of the text), then twice as many,
// until the part fills the lines kept (see ShownPart::suffices). A line never takes more than
// kMostBytesPerLine: at the narrowest glyphs (a fifth of the font size) and 4 bytes a character, a
// line of 800 points at 10 points holds under 2 KiB; past that, only text without width is left out.
constexpr std::size_t kWholeTextBytes = 4 * 1024;
constexpr double kFirstBytesPerEm = 2;
constexpr std::size_t kMostBytesPerLine = 16 * 1024;
// A line that does not wrap shows at most this wide: twice the widest window in points. Such a line
// cut at least this wide measures wider than anything shows it.
constexpr double kWidestShownLine = 2 * 1366;

// The index of the character holding the byte at `index` (the start of a UTF-8 sequence).
std::size_t characterStart(std::string_view text, std::size_t index)
{
    index = std::min(index, text.size());
    while (index > 0 && index < text.size() && (static_cast<unsigned char>(text[index]) & 0xC0) == 0x80)
        --index;
    return index;
}

// The length of the line break at `index` (CR LF, LF, CR, VT, FF, NEL, LS, PS), or 0.
std::size_t lineBreakLength(std::string_view text, std::size_t index)
{
    switch (text[index]) {
    case '\r':
        return index + 1 < text.size() && text[index + 1] == '\n' ? 2 : 1;
    case '\n':
    case '\v':
    case '\f':
        return 1;
    case '\xC2':
        return text.substr(index, 2) == "\xC2\x85" ? 2 : 0;
    case '\xE2':
        return text.substr(index, 3) == "\xE2\x80\xA8" || text.substr(index, 3) == "\xE2\x80\xA9" ? 3 : 0;
    default:
        return 0;
    }
}

// The parts of a long text that a layout of at most `lines` lines is made from, a budget of bytes
// a line at a time. Lines that wrap to a width show a beginning of the text (and, truncated at the
// head or in the middle, its end); lines that do not wrap each show the beginning of one line of the
// text, among the lines that start within the most the budget may grow to.
class ShownPart {
public:
    ShownPart(const AttributedString& text, const TextLayoutOptions& options, LineBreakMode breakMode, double smallestFontSize)
        : m_text(text)
        , m_lines(static_cast<std::size_t>(std::max(0, options.numberOfLines)))
        , m_wraps(std::isfinite(options.width) && options.width >= 0)
        , m_keepsEnd(breakMode == LineBreakMode::TruncatingHead || breakMode == LineBreakMode::TruncatingMiddle)
        , m_ellipsizes(breakMode == LineBreakMode::TruncatingHead || breakMode == LineBreakMode::TruncatingMiddle
              || breakMode == LineBreakMode::TruncatingTail)
    {
        const double width = m_wraps ? options.width : kWidestShownLine;
        const double ems = width / std::max(1.0, smallestFontSize);
        m_bytesPerLine = std::clamp<std::size_t>(static_cast<std::size_t>(std::ceil(ems * kFirstBytesPerEm)) + 16, 64, kMostBytesPerLine);
    }

    bool applies() const { return m_lines > 0 && m_text.length() > kWholeTextBytes; }
    bool mayGrow() const { return m_bytesPerLine < kMostBytesPerLine; }
    void grow() { m_bytesPerLine = std::min(kMostBytesPerLine, m_bytesPerLine * 2); }

    // The part for the current budget.
    AttributedString part()
    {
        const std::string_view string = m_text.string();
        const std::size_t budget = (m_lines + 1) * m_bytesPerLine;
        m_cutLines.clear();
        if (m_wraps) {
            if (!m_keepsEnd)
                return m_text.attributedSubstringFromRange({ 0, characterStart(string, budget) });
            AttributedString part = m_text.attributedSubstringFromRange({ 0, characterStart(string, budget) });
            const std::size_t tail = characterStart(string, string.size() - std::min(string.size(), m_bytesPerLine));
            if (tail > part.length())
                part.append(m_text.attributedSubstringFromRange({ tail, string.size() - tail }));
            return part;
        }
        // Each line's beginning; lines past the most the budget grows to are not looked for.
        AttributedString part;
        const std::string_view looked = string.substr(0, characterStart(string, (m_lines + 1) * kMostBytesPerLine));
        std::size_t start = 0;
        for (std::size_t line = 0; line <= m_lines && start < looked.size(); ++line) {
            std::size_t end = start, breakLength = 0;
            while (end < looked.size() && (breakLength = lineBreakLength(looked, end)) == 0)
                ++end;
            std::size_t kept = end - start;
            if (kept > m_bytesPerLine) {
                kept = characterStart(string, start + m_bytesPerLine) - start;
                m_cutLines.push_back(line);
            }
            part.append(m_text.attributedSubstringFromRange({ start, kept }));
            part.append(m_text.attributedSubstringFromRange({ end, breakLength }));
            start = end + breakLength;
        }
        return part;
    }

    // Whether the lines kept of the part's layout are those of the whole text's: wrapped lines when
    // the kept lines' text is followed by a whole line more, or the last kept one is cut by the
    // ellipsis; lines that do not wrap when every kept line that was cut short is wider than any
    // shows it.
    bool suffices(const AttributedString& part, PangoLayout* layout, const std::vector<TextLine>& kept) const
    {
        if (part.length() >= m_text.length())
            return true;
        if (m_wraps) {
            const auto count = static_cast<std::size_t>(pango_layout_get_line_count(layout));
            return count >= m_lines + 2 || (m_ellipsizes && count >= m_lines && pango_layout_is_ellipsized(layout));
        }
        for (std::size_t line : m_cutLines) {
            if (line < kept.size() && kept[line].rect.width() < kWidestShownLine)
                return false;
        }
        return true;
    }

private:
    const AttributedString& m_text;
    std::size_t m_lines;
    bool m_wraps;
    bool m_keepsEnd;
    bool m_ellipsizes;
    std::size_t m_bytesPerLine = 0;
    std::vector<std::size_t> m_cutLines;
};

} // namespace

TextLayout::TextLayout(const AttributedString& text, TextLayoutOptions options)
    : m_options(std::move(options))
{
    const TextAttributes& defaults = m_options.defaultAttributes;
    ParagraphStyle paragraph = defaults.paragraphStyle.value_or(ParagraphStyle {});
    if (!text.empty()) {
        if (auto style = defaults.mergedWith(text.attributesAtIndex(0)).paragraphStyle)
            paragraph = *style;
    }
    double smallestFontSize = defaults.font ? defaults.font->pointSize() : kDefaultFontSize;
    for (const auto& run : text.runs()) {
        if (run.attributes.font)
            smallestFontSize = std::min(smallestFontSize, run.attributes.font->pointSize());
    }
    ShownPart shown(text, m_options, m_options.lineBreakMode.value_or(paragraph.lineBreakMode), smallestFontSize);
    if (!shown.applies()) {
        m_text = text;
        build();
        return;
    }
    // A text longer than the lines kept show is laid out as far as they show it: text() is then that
    // part, and the layout counts as truncated.
    for (;;) {
        m_text = shown.part();
        build();
        if (!shown.mayGrow() || shown.suffices(m_text, m_layout, m_lines))
            break;
        shown.grow();
        g_object_unref(m_layout);
        m_layout = nullptr;
        m_lines.clear();
        m_lineOffsets.clear();
        m_attachments.clear();
        m_size = {};
        m_truncated = false;
    }
    m_truncated = m_truncated || m_text.length() < text.length();
}

TextLayout::~TextLayout()
{
    if (m_layout)
        g_object_unref(m_layout);
}

TextLayout::TextLayout(TextLayout&& other) noexcept
    : m_text(std::move(other.m_text))
    , m_options(std::move(other.m_options))
    , m_layout(std::exchange(other.m_layout, nullptr))
    , m_lines(std::move(other.m_lines))
    , m_lineOffsets(std::move(other.m_lineOffsets))
    , m_attachments(std::move(other.m_attachments))
    , m_size(other.m_size)
    , m_truncated(other.m_truncated)
{
}

TextLayout& TextLayout::operator=(TextLayout&& other) noexcept
{
    if (this != &other) {
        if (m_layout)
            g_object_unref(m_layout);
        m_text = std::move(other.m_text);
        m_options = std::move(other.m_options);
        m_layout = std::exchange(other.m_layout, nullptr);
        m_lines = std::move(other.m_lines);
        m_lineOffsets = std::move(other.m_lineOffsets);
        m_attachments = std::move(other.m_attachments);
        m_size = other.m_size;
        m_truncated = other.m_truncated;
    }
    return *this;
}

void TextLayout::build()
{
    m_layout = pango_layout_new(detail::measuringContext());
    std::string text = validUTF8(m_text.string());
    pango_layout_set_text(m_layout, text.data(), static_cast<int>(text.size()));

    const TextAttributes& defaults = m_options.defaultAttributes;
    Font defaultFont = defaults.font.value_or(Font::systemFontOfSize(kDefaultFontSize));
    auto baseDescription = detail::fontDescription(defaultFont);
    pango_layout_set_font_description(m_layout, baseDescription.get());

    PangoAttrList* attributes = pango_attr_list_new();
    for (const auto& run : m_text.runs()) {
        TextAttributes merged = defaults.mergedWith(run.attributes);
        auto description = detail::fontDescription(merged.font.value_or(defaultFont));
        addAttribute(attributes, pango_attr_font_desc_new(description.get()), run.range);
        Color foreground = merged.foregroundColor.value_or(Color::black());
        addAttribute(attributes, pango_attr_foreground_new(colorComponent(foreground.red), colorComponent(foreground.green), colorComponent(foreground.blue)), run.range);
        addAttribute(attributes, pango_attr_foreground_alpha_new(colorComponent(foreground.alpha)), run.range);
        if (merged.backgroundColor && merged.backgroundColor->alpha > 0) {
            const Color& c = *merged.backgroundColor;
            addAttribute(attributes, pango_attr_background_new(colorComponent(c.red), colorComponent(c.green), colorComponent(c.blue)), run.range);
            addAttribute(attributes, pango_attr_background_alpha_new(colorComponent(c.alpha)), run.range);
        }
        UnderlineStyle underline = merged.underlineStyle.value_or(UnderlineStyle::None);
        if (underline != UnderlineStyle::None) {
            PangoUnderline style = underline == UnderlineStyle::Double ? PANGO_UNDERLINE_DOUBLE : PANGO_UNDERLINE_SINGLE;
            addAttribute(attributes, pango_attr_underline_new(style), run.range);
            if (merged.underlineColor) {
                const Color& c = *merged.underlineColor;
                addAttribute(attributes, pango_attr_underline_color_new(colorComponent(c.red), colorComponent(c.green), colorComponent(c.blue)), run.range);
            }
        }
        if (merged.kern && *merged.kern != 0)
            addAttribute(attributes, pango_attr_letter_spacing_new(toPango(*merged.kern)), run.range);
        if (run.attributes.attachment)
            addAttachmentShapes(attributes, text, run.range, *run.attributes.attachment);
    }
    pango_layout_set_attributes(m_layout, attributes);
    pango_attr_list_unref(attributes);

    ParagraphStyle paragraph = defaults.paragraphStyle.value_or(ParagraphStyle {});
    if (!m_text.empty()) {
        if (auto style = defaults.mergedWith(m_text.attributesAtIndex(0)).paragraphStyle)
            paragraph = *style;
    }
    LineBreakMode breakMode = m_options.lineBreakMode.value_or(paragraph.lineBreakMode);
    TextAlignment alignment = m_options.alignment.value_or(paragraph.alignment);
    int maximumLines = std::max(0, m_options.numberOfLines);

    if (std::isfinite(m_options.width) && m_options.width >= 0) {
        pango_layout_set_width(m_layout, std::max(1, toPango(m_options.width)));
        pango_layout_set_wrap(m_layout, breakMode == LineBreakMode::CharWrapping ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
        PangoEllipsizeMode ellipsize = ellipsizeMode(breakMode);
        if (ellipsize != PANGO_ELLIPSIZE_NONE && maximumLines > 0) {
            pango_layout_set_ellipsize(m_layout, ellipsize);
            pango_layout_set_height(m_layout, -maximumLines);
        }
    }
    pango_layout_set_spacing(m_layout, toPango(paragraph.lineSpacing));
    switch (alignment) {
    case TextAlignment::Center:
        pango_layout_set_alignment(m_layout, PANGO_ALIGN_CENTER);
        break;
    case TextAlignment::Right:
        pango_layout_set_alignment(m_layout, PANGO_ALIGN_RIGHT);
        break;
    case TextAlignment::Justified:
        pango_layout_set_justify(m_layout, TRUE);
        [[fallthrough]];
    case TextAlignment::Left:
    case TextAlignment::Natural:
        pango_layout_set_alignment(m_layout, PANGO_ALIGN_LEFT);
        break;
    }

    if (m_text.empty())
        return; // no lines and no size, as the platform measures an empty text

    bool ellipsized = pango_layout_is_ellipsized(m_layout);
    int lineCount = pango_layout_get_line_count(m_layout);
    int kept = maximumLines > 0 ? std::min(lineCount, maximumLines) : lineCount;
    m_truncated = ellipsized || kept < lineCount;

    double offset = 0;
    double width = 0, bottom = 0;
    PangoLayoutIter* iter = pango_layout_get_iter(m_layout);
    for (int index = 0; index < kept; ++index) {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
        if (index > 0 && line->is_paragraph_start)
            offset += paragraph.paragraphSpacing;
        PangoRectangle ink, logical;
        pango_layout_iter_get_line_extents(iter, &ink, &logical);
        TextLine result;
        result.range = { static_cast<std::size_t>(line->start_index), static_cast<std::size_t>(line->length) };
        result.rect = fromPango(logical).offsetBy(0, offset);
        result.glyphBounds = ink.width > 0 && ink.height > 0 ? fromPango(ink).offsetBy(0, offset) : Rect {};
        result.baseline = pango_layout_iter_get_baseline(iter) / kPango + offset;
        result.truncated = ellipsized && index == kept - 1;
        width = std::max(width, result.rect.width());
        bottom = result.rect.maxY();
        m_lines.push_back(result);
        m_lineOffsets.push_back(offset);
        if (!pango_layout_iter_next_line(iter))
            break;
    }
    pango_layout_iter_free(iter);
    m_size = { width, bottom };

    const std::size_t keptEnd = m_lines.empty() ? 0 : m_lines.back().range.end();
    for (const auto& run : m_text.runs()) {
        if (!run.attributes.attachment)
            continue;
        for (std::size_t at = text.find(kAttachmentCharacter, run.range.location); at != std::string::npos && at < run.range.end() && at < keptEnd;
             at = text.find(kAttachmentCharacter, at + kAttachmentCharacter.size())) {
            const TextAttachment& attachment = *run.attributes.attachment;
            const Rect character = boundingRectForCharacterAtIndex(at);
            int lineNumber = 0, x = 0;
            pango_layout_index_to_line_x(m_layout, static_cast<int>(at), FALSE, &lineNumber, &x);
            if (lineNumber < 0 || static_cast<std::size_t>(lineNumber) >= m_lines.size())
                continue;
            const double baseline = m_lines[static_cast<std::size_t>(lineNumber)].baseline;
            m_attachments.push_back({ attachment,
                { character.x() + attachment.x, baseline - (attachment.y + attachment.height), attachment.width, attachment.height } });
        }
    }
}

Size TextLayout::sizeOfText(std::string_view text, const Font& font)
{
    TextAttributes attributes;
    attributes.font = font;
    return TextLayout(AttributedString(std::string(text), attributes)).size();
}

Size TextLayout::boundingSize(const AttributedString& text, double width, int numberOfLines)
{
    TextLayoutOptions options;
    options.width = width;
    options.numberOfLines = numberOfLines;
    return TextLayout(text, options).size();
}

std::size_t TextLayout::characterIndexAtPoint(Point point) const
{
    if (m_lines.empty())
        return m_text.length();
    std::size_t lineIndex = m_lines.size() - 1;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (point.y < m_lines[i].rect.maxY()) {
            lineIndex = i;
            break;
        }
    }
    const TextLine& line = m_lines[lineIndex];
    int index = 0, trailing = 0;
    double y = line.baseline - m_lineOffsets[lineIndex];
    pango_layout_xy_to_index(m_layout, toPango(point.x), toPango(y), &index, &trailing);
    return std::min(static_cast<std::size_t>(std::max(index, 0)), m_text.length());
}

Rect TextLayout::boundingRectForCharacterAtIndex(std::size_t index) const
{
    if (index >= m_text.length())
        return {};
    PangoRectangle position;
    pango_layout_index_to_pos(m_layout, static_cast<int>(index), &position);
    int lineNumber = 0, x = 0;
    pango_layout_index_to_line_x(m_layout, static_cast<int>(index), FALSE, &lineNumber, &x);
    double offset = lineNumber >= 0 && static_cast<std::size_t>(lineNumber) < m_lineOffsets.size() ? m_lineOffsets[static_cast<std::size_t>(lineNumber)] : 0;
    Rect rect = fromPango(position).offsetBy(0, offset);
    if (rect.width() < 0)
        rect = { rect.x() + rect.width(), rect.y(), -rect.width(), rect.height() };
    return rect;
}

} // namespace gfx
