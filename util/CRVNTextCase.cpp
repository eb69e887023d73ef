/*
 * Recases UTF-8 text by converting it to ICU's UTF-16 string, mapping it under the root locale, so
 * that the device's language changes nothing, and converting it back.
 */
#include "util/CRVNTextCase.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

std::string upperCasedString(std::string_view text)
{
    std::string result;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))).toUpper(icu::Locale::getRoot()).toUTF8String(result);
    return result;
}

std::string lowerCasedString(std::string_view text)
{
    std::string result;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))).toLower(icu::Locale::getRoot()).toUTF8String(result);
    return result;
}
