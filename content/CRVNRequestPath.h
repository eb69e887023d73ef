// Request paths of the service clients made from templates with tags ("%VideoId%", "{feed_id}",
// "%Url%" ...). A value placed into a path or a query is percent-encoded whole, so that no reply and
// no link can add a path segment, climb the path, or add query fields to the request.
#pragma once

#include <string>
#include <string_view>

class CRVNRequestPath {
public:
    CRVNRequestPath() = delete;

    // The value with every character but letters, digits and "-._~" percent-escaped; a value made
    // of dots only ("." and "..") has its dots escaped too.
    static std::string encodedValue(std::string_view value);
    // The template with every occurrence of the tag replaced by the encoded value.
    static std::string fillingTag(std::string_view pathTemplate, std::string_view tag, std::string_view value);
    // The template with every occurrence of the tag replaced by the text as it is (a URL of its own).
    static std::string replacingTag(std::string_view pathTemplate, std::string_view tag, std::string_view text);
};
