// Text with attributes over runs of it: font, colours, underline, paragraph style, kerning, and
// named attributes of the application's own with JSON values (a tappable link marks its text with an
// attribute named by the link's id). Indices and ranges count UTF-8 bytes of the text; ranges that
// reach past the end are cut at the end.
//
// The runs always cover the whole text, in order, without empty runs, and neighbouring runs never
// carry equal attributes (they are joined), so runs() is the coarsest split of the text.
#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/ParagraphStyle.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {

enum class UnderlineStyle {
    None = 0,
    Single = 1,
    Thick = 2,
    Double = 9,
};

class Image;

// An image standing in the text for one character (kAttachmentCharacter). Its bounds are in points:
// x and width along the line, y up from the baseline (a negative y lowers the image below it) and
// height the image's height. The line makes room for the bounds; the renderer draws the image there.
struct TextAttachment {
    std::shared_ptr<const Image> image;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const TextAttachment&) const = default;
};

// U+FFFC OBJECT REPLACEMENT CHARACTER, the text an attachment takes.
inline constexpr std::string_view kAttachmentCharacter = "\xEF\xBF\xBC";

struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;

    std::size_t end() const { return location + length; }
    bool contains(std::size_t index) const { return index >= location && index < end(); }
    bool operator==(const TextRange&) const = default;
};

// One set of attributes. A field left empty is not given: the drawing default applies (the
// label's font and colour, no underline, the default paragraph style).
struct TextAttributes {
    std::optional<Font> font;
    std::optional<Color> foregroundColor;
    std::optional<Color> backgroundColor;
    std::optional<UnderlineStyle> underlineStyle;
    std::optional<Color> underlineColor;
    std::optional<ParagraphStyle> paragraphStyle;
    std::optional<double> kern; // extra space after each character, in points
    std::optional<TextAttachment> attachment; // on attachment characters only
    nlohmann::json custom = nlohmann::json::object(); // name -> value

    static TextAttributes withFont(Font font, std::optional<Color> color = {})
    {
        TextAttributes attributes;
        attributes.font = std::move(font);
        attributes.foregroundColor = color;
        return attributes;
    }

    bool operator==(const TextAttributes&) const = default;
    bool empty() const;
    // These attributes with `other` laid over them: the fields `other` gives replace, custom
    // attributes are merged by name.
    TextAttributes mergedWith(const TextAttributes& other) const;
    // The value of a named attribute, or nothing.
    const nlohmann::json* customAttribute(std::string_view name) const;
};

class AttributedString {
public:
    struct Run {
        TextRange range;
        TextAttributes attributes;
        bool operator==(const Run&) const = default;
    };

    AttributedString() = default;
    explicit AttributedString(std::string text, TextAttributes attributes = {});
    // One attachment character carrying the attachment.
    static AttributedString attributedStringWithAttachment(TextAttachment attachment);

    const std::string& string() const { return m_text; }
    std::size_t length() const { return m_text.size(); }
    bool empty() const { return m_text.empty(); }
    const std::vector<Run>& runs() const { return m_runs; }

    // The attributes at a byte index, and the run's range through `effectiveRange`. Outside the text:
    // empty attributes and an empty range at the index.
    const TextAttributes& attributesAtIndex(std::size_t index, TextRange* effectiveRange = nullptr) const;

    // Replaces the attributes over a range.
    void setAttributes(const TextAttributes& attributes, TextRange range);
    // Lays attributes over those a range has (see TextAttributes::mergedWith).
    void addAttributes(const TextAttributes& attributes, TextRange range);
    // A named attribute of the application's own over a range.
    void addAttribute(std::string_view name, nlohmann::json value, TextRange range);
    void removeAttribute(std::string_view name, TextRange range);

    void append(const AttributedString& other);
    void append(std::string_view text, const TextAttributes& attributes = {});
    // Replaces a range of the text with another attributed text (keeping the replacement's attributes).
    void replaceCharactersInRange(TextRange range, const AttributedString& replacement);
    // Replaces a range with plain text that takes the attributes of the range's first character
    // (of the character before it when the range is empty).
    void replaceCharactersInRange(TextRange range, std::string_view text);
    AttributedString attributedSubstringFromRange(TextRange range) const;

    bool operator==(const AttributedString&) const = default;

private:
    TextRange clamp(TextRange range) const;
    void splitAt(std::size_t index);
    void coalesce();

    std::string m_text;
    std::vector<Run> m_runs;
};

} // namespace gfx
