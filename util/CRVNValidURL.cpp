#include "util/CRVNValidURL.h"

std::optional<fnd::URL> validURL(std::string_view text)
{
    auto url = fnd::URL::parse(text);
    if (!url || !url->scheme() || url->scheme()->empty())
        return std::nullopt;
    // A host written non-empty decodes non-empty: no need to decode it here.
    if (!url->hasAuthority() || url->percentEncodedHost().empty())
        return std::nullopt;
    return url;
}
