/*
 * Puts values into path templates: fillingTag encodes the value and hands it to replacingTag,
 * which does the substitution and is also the direct way in for text that must stay unencoded.
 */
#include "content/CRVNRequestPath.h"

#include "platform/foundation/URL.h"

std::string CRVNRequestPath::encodedValue(std::string_view value)
{
    // The empty value is ruled out first because find_first_not_of gives npos for it as well. As
    // an example, ".." becomes "%2E%2E", while "a.b" goes on to the ordinary encoding.
    if (!value.empty() && value.find_first_not_of('.') == std::string_view::npos) {
        std::string dots;
        for (size_t i = 0; i < value.size(); ++i)
            dots += "%2E";
        return dots;
    }
    return fnd::percentEncode(value, fnd::URLCharacterSet::QueryValueAllowed);
}

std::string CRVNRequestPath::fillingTag(std::string_view pathTemplate, std::string_view tag, std::string_view value)
{
    return replacingTag(pathTemplate, tag, encodedValue(value));
}

std::string CRVNRequestPath::replacingTag(std::string_view pathTemplate, std::string_view tag, std::string_view text)
{
    std::string path(pathTemplate);
    // An empty tag matches at every position, so the loop below would never end.
    if (tag.empty())
        return path;
    // The search resumes behind the inserted text, so a text that itself contains the tag is not
    // expanded again.
    for (auto at = path.find(tag); at != std::string::npos; at = path.find(tag, at + text.size()))
        path.replace(at, tag.size(), text);
    return path;
}
