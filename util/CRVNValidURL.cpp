#include "util/CRVNValidURL.h"

std::optional<fnd::URL> validURL(std::string_view text)
{
    auto url = fnd::URL::parse(text);
    if (!url || !url->scheme() || url->scheme()->empty())
        return std::nullopt;
    auto host = url->host();
    if (!host || host->empty())
        return std::nullopt;
    return url;
}
