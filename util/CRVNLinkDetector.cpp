#include "util/CRVNLinkDetector.h"

#include <algorithm>
#include <cctype>

namespace {

bool isURLCharacter(unsigned char c)
{
    // The parameter is unsigned because isalnum is undefined for negative char values.
    if (std::isalnum(c))
        return true;
    constexpr std::string_view allowed = "-._~:/?#[]@!$&()*+,;=%'";
    return allowed.find(static_cast<char>(c)) != std::string_view::npos;
}

// Only the text is lowered, so the prefix must be passed in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size()
        && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// The length of a scheme followed by "://" at the start of the text, or 0.
size_t schemeLength(std::string_view text)
{
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0])))
        return 0;
    size_t i = 1;
    while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '+' || text[i] == '-' || text[i] == '.'))
        ++i;
    return text.substr(i).starts_with("://") ? i + 3 : 0;
}

// Drops the sentence's punctuation from the end of a link.
size_t trimmedLength(std::string_view link)
{
    size_t length = link.size();
    while (length > 0) {
        char last = link[length - 1];
        std::string_view kept = link.substr(0, length);
        if (std::string_view(".,;:!?'").find(last) != std::string_view::npos) {
            --length;
        } else if (last == ')' && std::count(kept.begin(), kept.end(), '(') < std::count(kept.begin(), kept.end(), ')')) {
            --length;
        } else if (last == ']' && std::count(kept.begin(), kept.end(), '[') < std::count(kept.begin(), kept.end(), ']')) {
            --length;
        } else {
            break;
        }
    }
    return length;
}

} // namespace

std::vector<gfx::TextRange> detectLinks(std::string_view text)
{
    std::vector<gfx::TextRange> links;
    size_t index = 0;
    while (index < text.size()) {
        // A link starts a word: at the text's start or after a character no URL holds.
        bool wordStart = index == 0 || !isURLCharacter(static_cast<unsigned char>(text[index - 1])) || text[index - 1] == '(';
        std::string_view rest = text.substr(index);
        size_t prefix = 0;
        if (wordStart) {
            prefix = schemeLength(rest);
            if (prefix == 0 && startsWithNoCase(rest, "www."))
                prefix = 4;
        }
        if (prefix == 0) {
            ++index;
            continue;
        }
        size_t end = index + prefix;
        while (end < text.size() && isURLCharacter(static_cast<unsigned char>(text[end])))
            ++end;
        size_t length = trimmedLength(text.substr(index, end - index));
        // A bare prefix ("http://", "www.") is no link.
        if (length > prefix && std::isalnum(static_cast<unsigned char>(text[index + prefix])))
            links.push_back({ index, length });
        index = end;
    }
    return links;
}
