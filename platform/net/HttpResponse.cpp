/*
 * Derives the media type and the text from a received response without changing it. text() relies
 * on isValidUtf8, which walks the bytes once, decoding each sequence to check its value as well as
 * its shape.
 */
#include "platform/net/HttpResponse.h"

#include <algorithm>
#include <cctype>

namespace net {

std::string HttpResponse::mimeType() const
{
    auto type = headers.value("Content-Type").value_or("");
    if (auto semicolon = type.find(';'); semicolon != std::string::npos)
        type.resize(semicolon);
    // With parameters cut off, outer blanks go next: " Text/HTML ; charset=utf-8" ends as
    // "text/html". A missing or blank field gives an empty string.
    auto first = type.find_first_not_of(" \t");
    auto last = type.find_last_not_of(" \t");
    type = first == std::string::npos ? std::string() : type.substr(first, last - first + 1);
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return type;
}

std::string HttpResponse::text() const { return isValidUtf8(body) ? body : std::string(); }

bool isValidUtf8(std::string_view bytes)
{
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length;
        uint32_t codePoint;
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            codePoint = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            codePoint = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            codePoint = c & 0x07;
        } else {
            // A continuation byte (0x80 to 0xBF) cannot start a sequence, nor can 0xF8 and above.
            return false;
        }
        // A sequence cut off by the end of the input is rejected before its missing bytes are
        // read.
        if (i + length > n)
            return false;
        for (size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
        if ((length == 2 && codePoint < 0x80) || (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000)
            || (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

} // namespace net
