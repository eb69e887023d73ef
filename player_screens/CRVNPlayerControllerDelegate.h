// What a player screen's controller asks of its screen (CRVNPlayerViewController answers it): the
// sign-in screens, leaving, the Wi-Fi-only check before playback, the cast ownership, and the
// optional reports a screen may answer. The controller sends an optional operation only to a
// delegate that answers it.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMContent;

namespace ui {
class Button;
}

class CRVNPlayerControllerDelegate {
public:
    // The optional operations.
    enum class Operation {
        didClickShareButton,
        didSelectContent,
        errorDidOccur,
        authorizationError,
    };

    virtual ~CRVNPlayerControllerDelegate() = default;
    virtual bool answers(Operation) const { return true; }

    virtual void displayProviders(const std::vector<nlohmann::json>& providers) = 0;
    virtual void navigateToURL(const std::string& url) = 0;
    virtual void didBackButtonClicked() = 0;
    // Runs the Wi-Fi-only check, then `success` once streaming may go on.
    virtual void checkAllowedConnectionAvailableWithSuccess(std::function<void()> success) = 0;
    virtual void setAsCurrentViewController() = 0;

    virtual void didClickShareButton(ui::Button& /*button*/) {}
    virtual void didSelectContent(const std::shared_ptr<QMContent>& /*content*/) {}
    virtual void errorDidOccur() {}
    virtual void authorizationError() {}
};
