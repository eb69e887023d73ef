// The provider list's search: keeps the names that hold the typed text at the start of a word, in
// any case and with or without accents ("co" keeps "Cox" and "Blue Co", not "Taco Town"; "ecl"
// keeps "Éclair TV"). The text is taken literally: "(" or "+" match only themselves and never make
// the search fail. Names are folded once, when the filter is made, so that a keystroke only folds
// the text and scans.
#pragma once

#include <unicode/unistr.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class CRVNLoginProviderSelectorListFilter {
public:
    explicit CRVNLoginProviderSelectorListFilter(const std::vector<std::string>& names);

    // The places of the names that match, in order; none for an empty text.
    std::vector<size_t> matchingIndices(std::string_view text) const;

    // The text without accents, case-folded (the form both sides are compared in).
    static icu::UnicodeString fold(std::string_view text);

private:
    std::vector<icu::UnicodeString> m_foldedNames;
};
