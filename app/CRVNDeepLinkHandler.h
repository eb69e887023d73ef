// Turns a link into a screen. Two kinds of link reach it: URLs of the application's own scheme
// (opened by the system or followed inside the application), routed by host, and dynamic or
// universal links resolved by the app-analytics service, routed by their "type" query key.
//
// One link is handled at a time across every handler: the content store's handlingDeeplink flag is
// set when a link passes the guard and cleared when its presentation runs, its failure alert shows
// or the home route reaches the home screen. Main thread only.
#pragma once

#include "platform/foundation/URL.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Window;
}

class CRVNDeepLinkHandler {
public:
    CRVNDeepLinkHandler() = default;

    // When set, the presentation starts at once instead of after 0.8 s.
    bool skipDelay() const { return m_skipDelay; }
    void setSkipDelay(bool skip) { m_skipDelay = skip; }

    // The custom-scheme route: answers whether the link was taken.
    bool handleURL(const std::optional<fnd::URL>& url, const std::shared_ptr<ui::Window>& window);
    // The dynamic-link route: answers whether the link was taken.
    bool handleDynamicUrl(const std::optional<fnd::URL>& url, const std::shared_ptr<ui::Window>& window);

    // The query split at "&" and "="; none for a URL without query pairs. Nothing is percent-decoded.
    static std::optional<std::map<std::string, std::string>> queryDictionaryForURL(const fnd::URL& url);
    // Text split at "/", empty parts dropped.
    static std::vector<std::string> pathComponentsForString(const std::string& text);

    // The home route: unwinds the visible screen to the home screen.
    void deeplinkToHomeWithWindow(const std::shared_ptr<ui::Window>& window);

private:
    bool m_skipDelay = false;
};
