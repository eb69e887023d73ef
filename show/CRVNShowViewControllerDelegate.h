// What a show page tells the screen that presented it. Every operation is optional: an opener that
// does not take one says so through answers(), and the page then sends it nothing.
#pragma once

#include <memory>
#include <string>

class QMContent;

class CRVNShowViewControllerDelegate {
public:
    // In declared order.
    enum class Operation {
        loadNewShowViewController,
        checkIfUserIsStillLoggedIn,
        didClickOnTvLive,
        didClickOnSearch,
        didClickOnProviderWatermarkWithProviderId,
        handleDeepLinking,
    };

    virtual ~CRVNShowViewControllerDelegate() = default;
    virtual bool answers(Operation) const { return true; }

    // The page closed itself because the viewer picked another item; the opener opens it.
    virtual void loadNewShowViewController(const std::shared_ptr<QMContent>& /*content*/) {}
    // The page closed after back navigation; the opener refreshes its own state.
    virtual void checkIfUserIsStillLoggedIn() {}
    // The page dismissed itself for the live screen or the search.
    virtual void didClickOnTvLive() {}
    virtual void didClickOnSearch() {}
    // The page dismissed itself for a tap on the TV provider's logo.
    virtual void didClickOnProviderWatermarkWithProviderId(const std::string& /*providerId*/) {}
    // For openers that route links themselves; the page never sends it.
    virtual void handleDeepLinking(const std::string& /*url*/) {}
};
