// What the show page controller asks of the screen that hosts it: every navigation that leaves the
// page goes through here. Each operation has an empty default body, so a host answers only what it
// handles; an operation the host leaves alone does nothing. A host that does not take an operation
// at all says so through answers(), and the page then sends it nothing.
#pragma once

#include "content/QMForward.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace ui {
class ViewController;
}

class CRVNShowControllerDelegate {
public:
    // In declared order.
    enum class Operation {
        shouldGoBack,
        didClickOnSchedule,
        didClickOnTvLive,
        didClickOnSearch,
        didClickOnSettings,
        didClickOnProviderWatermarkWithProviderId,
        didSelectContent,
        presentViewControllerAsModal,
        addViewController,
        displayProviders,
        navigateToURL,
        openModalViewController,
        playVideoWithId,
        handleDeepLinking,
        didClickOnResumeWatching,
        didOpenMenu,
        didCloseMenu,
        didLogOut,
        didLogOutFromSSO,
    };

    virtual ~CRVNShowControllerDelegate() = default;
    virtual bool answers(Operation) const { return true; }

    // Leave the page (back button, or the cancel choice of the load-failure alert).
    virtual void shouldGoBack() {}
    virtual void didClickOnSchedule() {}
    virtual void didClickOnTvLive() {}
    virtual void didClickOnSearch() {}
    virtual void didClickOnSettings() {}
    virtual void didClickOnProviderWatermarkWithProviderId(const std::string& /*providerId*/) {}
    virtual void didSelectContent(const std::shared_ptr<QMContent>& /*content*/) {}
    virtual void presentViewControllerAsModal(const std::shared_ptr<ui::ViewController>& /*viewController*/, bool /*asModal*/) {}
    virtual void addViewController(const std::shared_ptr<ui::ViewController>& /*viewController*/) {}
    // The sign-in flow's requests: the provider picker (the callback's provider records), then the
    // provider's sign-in page.
    virtual void displayProviders(const std::vector<nlohmann::json>& /*providers*/) {}
    virtual void navigateToURL(const std::string& /*url*/) {}
    virtual void openModalViewController(const std::shared_ptr<ui::ViewController>& /*viewController*/) {}
    virtual void playVideoWithId(const std::string& /*videoId*/) {}
    virtual void handleDeepLinking(const std::string& /*url*/) {}
    virtual void didClickOnResumeWatching() {}
    virtual void didOpenMenu() {}
    virtual void didCloseMenu() {}
    virtual void didLogOut() {}
    virtual void didLogOutFromSSO() {}
};
