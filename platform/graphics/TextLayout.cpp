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
// a text of megabytes costs what a text of a few lines costs. A shown line holds at most this many
// bytes: at the narrowest glyphs (a fifth of the font size) and 4 bytes a character, a line of 800
// points at 10 points holds under 2 KiB, so ordinary text is never cut short of its shown lines.
constexpr std::size_t kBytesPerShownLine = 16 * 1024;

// The index of the character holding the byte at `index` (the start of a UTF-8 sequence).
std::size_t characterStart(const std::string& text, std::size_t index)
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

// The part of a long text that a layout of at most `maximumLines` lines can show, with one line
// more so that truncation is seen as it is with the whole text; nothing for a text short enough to
// be laid out whole. Lines that wrap to a width show a beginning of the text (and, truncated at the
// head or in the middle, its end); lines that do not wrap each show the beginning of one line of it.
std::optional<AttributedString> shownPart(const AttributedString& text, const TextLayoutOptions& options, LineBreakMode breakMode)
{
    const int maximumLines = std::max(0, options.numberOfLines);
    const std::size_t budget = (static_cast<std::size_t>(maximumLines) + 1) * kBytesPerShownLine;
    if (maximumLines == 0 || text.length() <= budget)
        return std::nullopt;
    const std::string& string = text.string();
    if (std::isfinite(options.width) && options.width >= 0) {
        if (breakMode == LineBreakMode::TruncatingHead || breakMode == LineBreakMode::TruncatingMiddle) {
            AttributedString part = text.attributedSubstringFromRange({ 0, characterStart(string, budget - kBytesPerShownLine) });
            const std::size_t tail = characterStart(string, string.size() - kBytesPerShownLine);
            part.append(text.attributedSubstringFromRange({ tail, string.size() - tail }));
            return part;
        }
        return text.attributedSubstringFromRange({ 0, characterStart(string, budget) });
    }
    AttributedString part;
    std::size_t start = 0;
    for (int line = 0; line <= maximumLines && start < string.size(); ++line) {
        std::size_t end = start, breakLength = 0;
        while (end < string.size() && (breakLength = lineBreakLength(string, end)) == 0)
            ++end;
        const std::size_t kept = end - start <= kBytesPerShownLine ? end - start : characterStart(string, start + kBytesPerShownLine) - start;
        part.append(text.attributedSubstringFromRange({ start, kept }));
        part.append(text.attributedSubstringFromRange({ end, breakLength }));
        start = end + breakLength;
    }
    return part;
}

} // namespace

TextLayout::TextLayout(const AttributedString& text, TextLayoutOptions options)
    : m_options(std::move(options))
{
    ParagraphStyle paragraph = m_options.defaultAttributes.paragraphStyle.value_or(ParagraphStyle {});
    if (!text.empty()) {
        if (auto style = m_options.defaultAttributes.mergedWith(text.attributesAtIndex(0)).paragraphStyle)
            paragraph = *style;
    }
    // With a line limit, a text longer than those lines can show is laid out as far as they show it:
    // text() is then that part, and the layout counts as truncated.
    std::optional<AttributedString> part = shownPart(text, m_options, m_options.lineBreakMode.value_or(paragraph.lineBreakMode));
    const bool shortened = part.has_value();
    m_text = part ? std::move(*part) : text;
    build();
    m_truncated = m_truncated || shortened;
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
