/*
 * Shows the help topics on the settings stack, opens a topic's answers, and reports both to
 * tracking and to the in-app feedback service. viewDidLoad builds the bar and the controller that
 * owns the list; taps return through openFAQListWithData, which reports the topic's page and then
 * pushes the answers screen. Topic titles arrive in upper case and are lowered again for tracking.
 */
#include "settings/CRVNSettingsHelpAndFaqViewController.h"

#include "platform/graphics/Color.h"
#include "platform/sdk/InAppFeedbackClient.h"
#include "platform/ui/NavigationController.h"
#include "settings/CRVNSettingsFaqListViewController.h"
#include "settings/CRVNSettingsNavigationBar.h"
#include "tracking/CRVNAppNavigationTrackData.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/QMOmnitureTracker.h"
#include "tracking/QMTPageEvent.h"
#include "tracking/QMTelemetryTracker.h"

#include <glib.h>

void CRVNSettingsHelpAndFaqViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(gfx::Color::whiteColor());
    // Captured weakly so that the bar's button does not keep the screen alive.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    crvn_settings::setupNavigationBar(*this, std::string(kTitle), crvn_settings::kBackImageName, crvn_settings::kBackButtonIdentifier,
        [weak](ui::Control&) {
            if (auto self = std::static_pointer_cast<CRVNSettingsHelpAndFaqViewController>(weak.lock()))
                self->backButtonClicked();
        });
    m_helpAndFaqController = std::make_shared<CRVNSettingsHelpAndFaqController>();
    m_helpAndFaqController->setContentView(view());
    // Set before loadContent, which starts the fetch, so the delegate is in place for whatever the
    // fetch leads to.
    m_helpAndFaqController->setDelegate(std::dynamic_pointer_cast<CRVNSettingsHelpAndFaqControllerDelegate>(shared_from_this()));
    m_helpAndFaqController->loadContent();
    m_helpAndFaqController->setupConstraints();
    sdk::InAppFeedbackClient::shared().engage(kOpenedEvent);
}

void CRVNSettingsHelpAndFaqViewController::viewDidAppear(bool animated)
{
    ui::ViewController::viewDidAppear(animated);
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchAppNavigationPresentedNewScreenWithTrackData(
        std::make_shared<CRVNAppNavigationTrackData>(CRVNAppScreen::Help));
    QMOmnitureTracker::trackPageAppeared(std::string(kPageName));
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(QMTPageEventCodePageView,
        { { "page_name", QMTelemetryTracker::pageNameForGenericPage(std::string(kPageName)) }, { "layout_type", "settings" },
            { "module_type", std::string(kPageName) } });
}

void CRVNSettingsHelpAndFaqViewController::viewDidLayoutSubviews()
{
    ui::ViewController::viewDidLayoutSubviews();
    // The list is missing until viewDidLoad has run, and a layout pass before then sets no inset.
    if (auto list = settingsListView())
        list->setTopContentInset(topBelowNavigationBar());
}

void CRVNSettingsHelpAndFaqViewController::backButtonClicked()
{
    // Taken before the pop and kept in a local, because a popped screen may no longer have a
    // navigation controller to ask.
    auto navigation = navigationController();
    if (!navigation)
        return;
    navigation->popViewControllerAnimated(true);
    // The closed event is sent after the pop, when the top controller is the screen being returned
    // to; with no top controller nothing is sent.
    if (navigation->topViewController())
        sdk::InAppFeedbackClient::shared().engage(kClosedEvent);
}

void CRVNSettingsHelpAndFaqViewController::openFAQListWithData(const std::vector<nlohmann::json>& questions, const std::string& title)
{
    auto answers = std::make_shared<CRVNSettingsFaqListViewController>(questions, title);
    // The lowered title forms the tracked page name: "BILLING" gives "help:billing", with
    // "billing" as the module title. The pushed screen keeps the upper-case title.
    const std::string lower = lowercased(title);
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(QMTPageEventCodePageView,
        { { "page_name", QMTelemetryTracker::pageNameForGenericPage(std::string(kPageName) + ":" + lower) }, { "layout_type", "settings" },
            { "module_type", std::string(kPageName) }, { "module_title", lower } });
    if (auto navigation = navigationController())
        navigation->pushViewController(answers, true);
}

std::string CRVNSettingsHelpAndFaqViewController::lowercased(const std::string& text)
{
    // g_utf8_strdown needs valid UTF-8, so other text is lowered byte by byte, changing just A to
    // Z and leaving the remaining bytes as they are. With an explicit length, validation also
    // rejects embedded NUL bytes, so the C string copied below cannot be cut short by one.
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        std::string result = text;
        for (auto& c : result)
            c = static_cast<char>(g_ascii_tolower(c));
        return result;
    }
    // Lowering can change the byte length, so GLib returns a new buffer, which is copied into the
    // result and must be released with g_free.
    gchar* lower = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
    std::string result(lower);
    g_free(lower);
    return result;
}
