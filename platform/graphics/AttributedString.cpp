/*
 * Stores text together with a list of attribute runs. The runs are sorted, do not overlap and
 * cover the whole text, with offsets counted in bytes of the string. Attribute edits clamp the
 * range, split runs at both of its ends, change the runs inside and then join equal neighbours
 * with coalesce(). Text edits all end in the replaceCharactersInRange that takes an
 * AttributedString, which rebuilds the run list around the new text.
 */
#include "platform/graphics/AttributedString.h"

#include <algorithm>

namespace gfx {

bool TextAttributes::empty() const
{
    return *this == TextAttributes {};
}

// Values set in `other` win and the rest stay as they are, so merging can replace an attribute but
// not clear one. Custom attributes merge name by name.
TextAttributes TextAttributes::mergedWith(const TextAttributes& other) const
{
    TextAttributes merged = *this;
    if (other.font)
        merged.font = other.font;
    if (other.foregroundColor)
        merged.foregroundColor = other.foregroundColor;
    if (other.backgroundColor)
        merged.backgroundColor = other.backgroundColor;
    if (other.attachment)
        merged.attachment = other.attachment;
    if (other.underlineStyle)
        merged.underlineStyle = other.underlineStyle;
    if (other.underlineColor)
        merged.underlineColor = other.underlineColor;
    if (other.paragraphStyle)
        merged.paragraphStyle = other.paragraphStyle;
    if (other.kern)
        merged.kern = other.kern;
    if (!merged.custom.is_object())
        merged.custom = nlohmann::json::object();
    if (other.custom.is_object()) {
        for (const auto& [name, value] : other.custom.items())
            merged.custom[name] = value;
    }
    return merged;
}

// The pointer refers into `custom` and is valid only until that changes; null means the name is
// absent.
const nlohmann::json* TextAttributes::customAttribute(std::string_view name) const
{
    if (!custom.is_object())
        return nullptr;
    auto it = custom.find(std::string(name));
    return it == custom.end() ? nullptr : &*it;
}

AttributedString::AttributedString(std::string text, TextAttributes attributes)
    : m_text(std::move(text))
{
    // Empty text gets no run, so its attributes are dropped.
    if (!m_text.empty())
        m_runs.push_back({ { 0, m_text.size() }, std::move(attributes) });
}

AttributedString AttributedString::attributedStringWithAttachment(TextAttachment attachment)
{
    TextAttributes attributes;
    attributes.attachment = std::move(attachment);
    return AttributedString(std::string(kAttachmentCharacter), std::move(attributes));
}

// Limits the length by what remains after the location instead of adding the two, so a huge length
// cannot overflow. In a text of 5 bytes, {3, 10} becomes {3, 2} and {7, 1} becomes {5, 0}.
TextRange AttributedString::clamp(TextRange range) const
{
    std::size_t location = std::min(range.location, m_text.size());
    std::size_t length = std::min(range.length, m_text.size() - location);
    return { location, length };
}

// The reference points into the run list, so it must not be kept across an edit.
const TextAttributes& AttributedString::attributesAtIndex(std::size_t index, TextRange* effectiveRange) const
{
    static const TextAttributes none;
    // Finds the first run that ends after the index. With runs 0-3 and 3-5, index 3 skips the
    // first, whose end is not greater than 3, and gets the second. An index at or past the end of
    // the text finds none.
    auto it = std::upper_bound(m_runs.begin(), m_runs.end(), index,
        [](std::size_t value, const Run& run) { return value < run.range.end(); });
    if (it == m_runs.end() || !it->range.contains(index)) {
        if (effectiveRange)
            *effectiveRange = { index, 0 };
        return none;
    }
    if (effectiveRange)
        *effectiveRange = it->range;
    return it->attributes;
}

// Makes `index` a run boundary: splitting 0-5 at 2 gives 0-2 and 2-5. An index already on a
// boundary changes nothing.
void AttributedString::splitAt(std::size_t index)
{
    for (std::size_t i = 0; i < m_runs.size(); ++i) {
        Run& run = m_runs[i];
        if (index > run.range.location && index < run.range.end()) {
            Run tail { { index, run.range.end() - index }, run.attributes };
            run.range.length = index - run.range.location;
            m_runs.insert(m_runs.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(tail));
            // At most one run can contain the index, and the insertion has invalidated `run`, so
            // the loop must not go on.
            return;
        }
    }
}

// Drops empty runs and joins neighbours with equal attributes. Adding the lengths is enough
// because runs follow each other without gaps.
void AttributedString::coalesce()
{
    std::vector<Run> joined;
    for (auto& run : m_runs) {
        if (run.range.length == 0)
            continue;
        if (!joined.empty() && joined.back().attributes == run.attributes)
            joined.back().range.length += run.range.length;
        else
            joined.push_back(std::move(run));
    }
    m_runs = std::move(joined);
}

void AttributedString::setAttributes(const TextAttributes& attributes, TextRange range)
{
    range = clamp(range);
    if (range.length == 0)
        return;
    splitAt(range.location);
    // After both splits each run lies wholly inside or wholly outside the range, so the test below
    // never meets a partial overlap.
    splitAt(range.end());
    for (auto& run : m_runs) {
        if (run.range.location >= range.location && run.range.end() <= range.end())
            run.attributes = attributes;
    }
    coalesce();
}

void AttributedString::addAttributes(const TextAttributes& attributes, TextRange range)
{
    range = clamp(range);
    if (range.length == 0)
        return;
    splitAt(range.location);
    splitAt(range.end());
    for (auto& run : m_runs) {
        // Merged run by run, so each keeps the attributes that are not being set.
        if (run.range.location >= range.location && run.range.end() <= range.end())
            run.attributes = run.attributes.mergedWith(attributes);
    }
    coalesce();
}

void AttributedString::addAttribute(std::string_view name, nlohmann::json value, TextRange range)
{
    TextAttributes attributes;
    attributes.custom[std::string(name)] = std::move(value);
    addAttributes(attributes, range);
}

void AttributedString::removeAttribute(std::string_view name, TextRange range)
{
    range = clamp(range);
    if (range.length == 0)
        return;
    splitAt(range.location);
    splitAt(range.end());
    for (auto& run : m_runs) {
        // Reaches only custom attributes; font, colours and the other fixed ones stay.
        if (run.range.location >= range.location && run.range.end() <= range.end() && run.attributes.custom.is_object())
            run.attributes.custom.erase(std::string(name));
    }
    coalesce();
}

void AttributedString::append(const AttributedString& other)
{
    replaceCharactersInRange({ m_text.size(), 0 }, other);
}

void AttributedString::append(std::string_view text, const TextAttributes& attributes)
{
    append(AttributedString(std::string(text), attributes));
}

// Builds the new runs in three parts: those before the range, the replacement's moved to its
// location, and those after it. Replacing {2, 2} of "abcdef" with "X" turns a run 0-6 into 0-2 and
// 3-5, with X's at 2-3. A run spanning the range contributes to both sides.
void AttributedString::replaceCharactersInRange(TextRange range, const AttributedString& replacement)
{
    range = clamp(range);
    std::vector<Run> runs;
    for (const auto& run : m_runs) {
        if (run.range.location < range.location)
            runs.push_back({ { run.range.location, std::min(run.range.end(), range.location) - run.range.location }, run.attributes });
    }
    for (const auto& run : replacement.m_runs)
        runs.push_back({ { run.range.location + range.location, run.range.length }, run.attributes });
    std::size_t shiftedEnd = range.location + replacement.length();
    for (const auto& run : m_runs) {
        if (run.range.end() > range.end()) {
            std::size_t start = std::max(run.range.location, range.end());
            runs.push_back({ { shiftedEnd + (start - range.end()), run.range.end() - start }, run.attributes });
        }
    }
    // The text changes only after the runs are worked out, so `replacement` may be this same
    // string, as when appending it to itself.
    m_text.replace(range.location, range.length, replacement.m_text);
    m_runs = std::move(runs);
    coalesce();
}

void AttributedString::replaceCharactersInRange(TextRange range, std::string_view text)
{
    range = clamp(range);
    // Plain text takes the attributes of the first replaced character; an insertion takes those of
    // the character before it, or at the very start those of the first character. In an empty
    // string it gets none.
    TextAttributes attributes;
    if (range.length > 0)
        attributes = attributesAtIndex(range.location);
    else if (range.location > 0)
        attributes = attributesAtIndex(range.location - 1);
    else if (!m_text.empty())
        attributes = attributesAtIndex(0);
    replaceCharactersInRange(range, AttributedString(std::string(text), attributes));
}

AttributedString AttributedString::attributedSubstringFromRange(TextRange range) const
{
    range = clamp(range);
    AttributedString result;
    result.m_text = m_text.substr(range.location, range.length);
    for (const auto& run : m_runs) {
        // Keeps the overlap of each run with the range, moved to start at 0: from a run 2-6, the
        // range 4-8 keeps 4-6 as 0-2.
        std::size_t start = std::max(run.range.location, range.location);
        std::size_t end = std::min(run.range.end(), range.end());
        if (start < end)
            result.m_runs.push_back({ { start - range.location, end - start }, run.attributes });
    }
    return result;
}

} // namespace gfx
