// Fills the support document's ticket template. A tag is a percent sign, one or more word
// characters (ASCII letters, digits, underscore) and a percent sign ("%EMAIL%"); the template is read
// once from left to right, and each tag found is replaced by its value, or by nothing when the values
// hold no such tag. Tags are found only in the template: a value is copied as it is and never read
// again, so a viewer's text that holds "%USER_IP%" or "%x%" reaches the ticket unchanged. Anything
// that is not a tag ("50%", "a % b", "%-%") stays.
//
// One pass, no regular expression and no recursion: time and memory grow linearly with the template
// and the values, and the stack does not grow with them. Tag names are matched exactly (case counts).
#pragma once

#include <map>
#include <string>
#include <string_view>

class CRVNSettingsTicketTemplate {
public:
    // Tag ("%EMAIL%", percent signs included) to value.
    using Values = std::map<std::string, std::string, std::less<>>;

    CRVNSettingsTicketTemplate() = delete;

    static std::string fill(std::string_view ticketTemplate, const Values& values);
    // The text with every tag removed.
    static std::string removeTags(std::string_view text) { return fill(text, {}); }
    static bool isTagCharacter(char c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    }
};
