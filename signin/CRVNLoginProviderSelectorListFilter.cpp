#include "signin/CRVNLoginProviderSelectorListFilter.h"

#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>

#include <cstdio>
#include <memory>

namespace {

// The folded text as a pattern that matches only itself: letters and digits as they are, every
// other character by its code point (a backslash before a digit would be a back-reference).
icu::UnicodeString literalPattern(const icu::UnicodeString& text)
{
    icu::UnicodeString pattern;
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        if (u_isalnum(c)) {
            pattern.append(c);
        } else {
            char escaped[16];
            std::snprintf(escaped, sizeof escaped, "\\x{%X}", static_cast<unsigned>(c));
            pattern.append(icu::UnicodeString(escaped, -1, icu::UnicodeString::kInvariant));
        }
        i += U16_LENGTH(c);
    }
    return pattern;
}

} // namespace

icu::UnicodeString CRVNLoginProviderSelectorListFilter::fold(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    const auto* nfd = icu::Normalizer2::getNFDInstance(status);
    const auto source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    if (U_FAILURE(status))
        return icu::UnicodeString(source).foldCase();
    const auto decomposed = nfd->normalize(source, status);
    if (U_FAILURE(status))
        return icu::UnicodeString(source).foldCase();
    // The accents are the combining marks the decomposition split off.
    icu::UnicodeString bare;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK)
            bare.append(c);
        i += U16_LENGTH(c);
    }
    return bare.foldCase();
}

CRVNLoginProviderSelectorListFilter::CRVNLoginProviderSelectorListFilter(const std::vector<std::string>& names)
{
    m_foldedNames.reserve(names.size());
    for (const auto& name : names)
        m_foldedNames.push_back(fold(name));
}

std::vector<size_t> CRVNLoginProviderSelectorListFilter::matchingIndices(std::string_view text) const
{
    std::vector<size_t> indices;
    if (text.empty())
        return indices;
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError {};
    // Somewhere in the name, at a word boundary, the text.
    icu::UnicodeString source(u"\\b");
    source.append(literalPattern(fold(text)));
    std::unique_ptr<icu::RegexPattern> pattern(icu::RegexPattern::compile(source, 0, parseError, status));
    if (U_FAILURE(status) || !pattern)
        return indices;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(status));
    if (U_FAILURE(status) || !matcher)
        return indices;
    for (size_t i = 0; i < m_foldedNames.size(); ++i) {
        matcher->reset(m_foldedNames[i]);
        if (matcher->find(status) && U_SUCCESS(status))
            indices.push_back(i);
        status = U_ZERO_ERROR;
    }
    return indices;
}
