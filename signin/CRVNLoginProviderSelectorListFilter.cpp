#include "signin/CRVNLoginProviderSelectorListFilter.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include <memory>

namespace {

// A word's character, as a word boundary ("\b") of a regular expression takes it: letters, marks,
// decimal digits, connector punctuation and the zero-width joiners.
bool isWordCharacter(UChar32 c)
{
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || c == 0x200C || c == 0x200D)
        return true;
    const int8_t type = u_charType(c);
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK || type == U_DECIMAL_DIGIT_NUMBER
        || type == U_CONNECTOR_PUNCTUATION;
}

// Characters that belong to the one before them (combining, format): never a boundary before them.
bool extendsTheOneBefore(UChar32 c)
{
    return u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND) || u_charType(c) == U_FORMAT_CHAR;
}

// Whether a word starts or ends at `at`: the character there and the last one before it that is
// not combining differ in being a word's.
bool isWordBoundary(const icu::UnicodeString& text, int32_t at)
{
    const UChar32 c = text.char32At(at);
    if (extendsTheOneBefore(c))
        return false;
    bool previousIsWord = false;
    for (int32_t before = at; before > 0;) {
        before = text.moveIndex32(before, -1);
        const UChar32 previous = text.char32At(before);
        if (!extendsTheOneBefore(previous)) {
            previousIsWord = isWordCharacter(previous);
            break;
        }
    }
    return isWordCharacter(c) != previousIsWord;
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
    // Somewhere in the name, at a word boundary, the text as it stands (searched for, not read as a
    // pattern: it is the viewer's).
    const icu::UnicodeString folded = fold(text);
    for (size_t i = 0; i < m_foldedNames.size(); ++i) {
        const icu::UnicodeString& name = m_foldedNames[i];
        // A text that folds to nothing (accents alone) is found at every boundary.
        auto next = [&](int32_t from) {
            if (!folded.isEmpty())
                return name.indexOf(folded, from);
            return from <= name.length() ? from : -1;
        };
        for (int32_t at = next(0); at >= 0; at = next(at < name.length() ? name.moveIndex32(at, 1) : at + 1)) {
            if (isWordBoundary(name, at)) {
                indices.push_back(i);
                break;
            }
        }
    }
    return indices;
}
