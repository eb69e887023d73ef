// What a show page tells the screen that presented it. Every operation is optional.
#pragma once

#include <memory>
#include <string>

class QMContent;

class CRVNShowViewControllerDelegate {
public:
    virtual ~CRVNShowViewControllerDelegate() = default;
    // The page closed.
    virtual void checkIfUserIsStillLoggedIn() {}
    // The page closed itself because the viewer picked another show.
    virtual void loadNewShowViewController(const std::shared_ptr<QMContent>& /*content*/) {}
    // The page dismissed itself for the live screen or the search.
    virtual void didClickOnTvLive() {}
    virtual void didClickOnSearch() {}
    // The viewer tapped the TV provider's logo.
    virtual void didClickOnProviderWatermarkWithProviderId(const std::string& /*providerId*/) {}
};
