#include "app/CRVNDeepLinkHandler.h"

// Routes arrive with their own change; until then no link is taken.
bool CRVNDeepLinkHandler::handleURL(const std::optional<fnd::URL>&, const std::shared_ptr<ui::Window>&) { return false; }

bool CRVNDeepLinkHandler::handleDynamicUrl(const std::optional<fnd::URL>&, const std::shared_ptr<ui::Window>&)
{
    return false;
}

std::optional<std::map<std::string, std::string>> CRVNDeepLinkHandler::queryDictionaryForURL(const fnd::URL&)
{
    return std::nullopt;
}

std::vector<std::string> CRVNDeepLinkHandler::pathComponentsForString(const std::string&) { return {}; }

void CRVNDeepLinkHandler::deeplinkToHomeWithWindow(const std::shared_ptr<ui::Window>&) {}
