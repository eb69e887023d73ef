// The stream-quality preferences screen, as far as the player screens need it: titled
// "PREFERENCES", it offers the cellular choices LOW, MEDIUM, HIGH and OFF, which write
// PREFERENCE_QUALITY_STREAM_CELLULAR as 1 to 4 (OFF: streaming over Wi-Fi only); the stored choice
// shows selected. Its back item dismisses the screen when it was presented, or pops it from its
// navigation controller, and then tells its delegate settingsPreferencesDidClose. Main thread only.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"

#include <array>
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

    struct CellularChoice {
        std::string_view title;
        std::string_view identifier;
        int64_t value;
    };
    static constexpr std::array<CellularChoice, 4> kCellularChoices { {
        { "LOW", "cellular-low", 1 },
        { "MEDIUM", "cellular-medium", 2 },
        { "HIGH", "cellular-high", 3 },
        { "OFF", "cellular-off", 4 },
    } };

    std::string className() const override { return "CRVNSettingsPreferencesViewController"; }

    std::shared_ptr<CRVNSettingsPreferencesViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNSettingsPreferencesViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // Stores the choice's value and shows it selected.
    void selectCellularChoice(size_t index);
    // The back item: dismissed when presented, else popped; then the delegate hears of it.
    void backButtonClicked();

    // The choice buttons, in the order of kCellularChoices (after the view loaded).
    const std::array<std::shared_ptr<ui::Button>, 4>& cellularButtons() const { return m_cellularButtons; }

private:
    void showStoredChoice();

    std::weak_ptr<CRVNSettingsPreferencesViewControllerDelegate> m_delegate;
    std::array<std::shared_ptr<ui::Button>, 4> m_cellularButtons;
};
