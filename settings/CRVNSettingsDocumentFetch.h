// How a settings screen gets its support document: a usable reply goes to the screen's reader, any
// other outcome brings the connection alert, whose Cancel leaves through the screen's delegate and
// whose Retry fetches again. Nothing reaches a screen that went away.
#pragma once

#include "settings/CRVNSettingsSupportClient.h"
#include "util/CRVNAlertViewManager.h"

#include <nlohmann/json.hpp>

#include <memory>

namespace crvn_settings {

template <class Screen>
void fetchSupportDocument(const std::shared_ptr<Screen>& screen, CRVNSettingsSupportClient::Request request,
    void (Screen::*read)(const nlohmann::json&), void (Screen::*alert)())
{
    std::weak_ptr<Screen> weak = screen;
    CRVNSettingsSupportClient::fetchDocument(request,
        [weak, read, alert](CRVNSettingsSupportClient::Outcome outcome, const nlohmann::json& document) {
            auto self = weak.lock();
            if (!self)
                return;
            if (outcome == CRVNSettingsSupportClient::Outcome::Usable)
                ((*self).*read)(document);
            else
                ((*self).*alert)();
        });
}

template <class Screen>
void showSupportDocumentAlert(const std::shared_ptr<Screen>& screen, void (Screen::*retry)())
{
    std::weak_ptr<Screen> weak = screen;
    CRVNAlertViewManager::sharedManager().displayErrorOnCancel(
        [weak] {
            auto self = weak.lock();
            if (!self)
                return;
            if (auto delegate = self->delegate())
                delegate->backButtonClicked();
        },
        [weak, retry] {
            if (auto self = weak.lock())
                ((*self).*retry)();
        });
}

} // namespace crvn_settings
