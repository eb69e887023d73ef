#include "settings/CRVNSettingsPreferencesViewController.h"

#include "config/CRVNPreferences.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace {

class ClosingRecorder : public CRVNSettingsPreferencesViewControllerDelegate {
public:
    explicit ClosingRecorder(std::function<void()> onClose) : m_onClose(std::move(onClose)) {}
    void settingsPreferencesDidClose() override { m_onClose(); }

private:
    std::function<void()> m_onClose;
};

class PreferencesScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::Application::sharedApplication().reset();
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(PREFERENCE_QUALITY_STREAM_CELLULAR);
        window = ui::Window::create({ 0, 0, 375, 667 });
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        runLoop.runFor(0.1);
    }
    void TearDown() override
    {
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(PREFERENCE_QUALITY_STREAM_CELLULAR);
        ui::Application::sharedApplication().reset();
    }

    fnd::testing::ManualRunLoop runLoop;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
};

} // namespace

TEST_F(PreferencesScreenTest, EachCellularChoiceStoresItsValueAndShowsSelected)
{
    CRVNPreferences::sharedPreferences().setQuality(4, PREFERENCE_QUALITY_STREAM_CELLULAR);
    auto preferences = std::make_shared<CRVNSettingsPreferencesViewController>();
    root->presentViewController(ui::NavigationController::create(preferences), false);
    runLoop.runFor(0.5);
    EXPECT_EQ(preferences->navigationItem().title(), "PREFERENCES");
    const auto& buttons = preferences->cellularButtons();
    EXPECT_TRUE(buttons[3]->isSelected()); // the stored OFF
    const std::vector<std::pair<std::string, int64_t>> expected { { "cellular-low", 1 }, { "cellular-medium", 2 }, { "cellular-high", 3 },
        { "cellular-off", 4 } };
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(buttons[i]->accessibilityIdentifier(), expected[i].first);
        buttons[i]->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        EXPECT_EQ(CRVNPreferences::sharedPreferences().qualityForKey(PREFERENCE_QUALITY_STREAM_CELLULAR), expected[i].second);
        for (size_t j = 0; j < buttons.size(); ++j)
            EXPECT_EQ(buttons[j]->isSelected(), i == j);
    }
}

TEST_F(PreferencesScreenTest, BackDismissesAPresentedScreenOrPopsAPushedOneAndThenTellsTheDelegate)
{
    for (bool presented : { true, false }) {
        SCOPED_TRACE(presented ? "presented" : "pushed");
        auto preferences = std::make_shared<CRVNSettingsPreferencesViewController>();
        auto navigation = ui::NavigationController::create(presented ? std::static_pointer_cast<ui::ViewController>(preferences)
                                                                     : std::make_shared<ui::ViewController>());
        root->presentViewController(navigation, false);
        if (!presented)
            navigation->pushViewController(preferences, false);
        runLoop.runFor(0.5);
        auto back = preferences->navigationItem().leftBarButtonItems().back()->customView();
        EXPECT_EQ(back->accessibilityIdentifier(), "preferences-back");

        // The delegate hears of it once the screen has gone.
        bool gone = false;
        int closes = 0;
        auto recorder = std::make_shared<ClosingRecorder>([&] {
            ++closes;
            gone = presented ? !navigation->presentingViewController() : navigation->topViewController() != preferences;
        });
        preferences->setDelegate(recorder);
        preferences->backButtonClicked();
        runLoop.runFor(1);
        EXPECT_EQ(closes, 1);
        EXPECT_TRUE(gone);
        if (!presented) {
            EXPECT_EQ(root->presentedViewController(), navigation);
            root->dismissViewControllerAnimated(false);
            runLoop.runFor(0.5);
        }
    }
}
