// The stream-quality preferences screen, titled "PREFERENCES": its controller builds the preferences
// view (the Wi-Fi and cellular cells, which write PREFERENCE_QUALITY_STREAM_WIFI and
// PREFERENCE_QUALITY_STREAM_CELLULAR). Pushed on the settings stack, its back item pops it; presented
// alone by a player screen, it dismisses the navigation controller made to present it and tells the
// delegate settingsPreferencesDidClose once the dismissal completed; shown in a panel (nothing
// presented), it leaves the closing to the delegate and tells it at once. Main thread only.
#pragma once

#include "settings/CRVNSettingsPreferencesController.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string_view>

class CRVNSettingsPreferencesViewControllerDelegate {
public:
    virtual ~CRVNSettingsPreferencesViewControllerDelegate() = default;
    virtual void settingsPreferencesDidClose() = 0;
};

class CRVNSettingsPreferencesViewController : public ui::ViewController {
public:
    static constexpr std::string_view kTitle = "PREFERENCES";
    static constexpr std::string_view kBackIdentifier = "preferences-back";
    static constexpr std::string_view kBackImageName = "ui-icon-back-color.png";

    static constexpr std::string_view kPageName = "preferences";

    std::string className() const override { return "CRVNSettingsPreferencesViewController"; }

    std::shared_ptr<CRVNSettingsPreferencesViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNSettingsPreferencesViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // The back item: dismissed when presented, else popped; then the delegate hears of it.
    void backButtonClicked();
    // The back item's work for whoever shows the screen in a panel that closes by other gestures
    // too; it holds the screen weakly.
    std::function<void()> closeRequest();

    const std::shared_ptr<CRVNSettingsPreferencesController>& preferencesController() const { return m_preferencesController; }

private:
    std::shared_ptr<CRVNSettingsPreferencesController> m_preferencesController;
    std::weak_ptr<CRVNSettingsPreferencesViewControllerDelegate> m_delegate;
};
