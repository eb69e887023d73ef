/*
 * Drives the preferences screen through presentations, control events and simulated taps, then
 * checks the quality values left in the user defaults, what the controls show and how the back
 * button closes the screen. A fixture puts a plain root controller in a key window; the tests
 * present on it and pump a manual run loop before reading frames or labels. Saved values are read
 * through CRVNPreferences or straight from the defaults file. Under these keys 1, 2 and 3 are low,
 * medium and high, and a 4 for cellular means the switch is off.
 */
#include "settings/CRVNSettingsPreferencesViewController.h"

#include "config/CRVNPreferences.h"
#include "settings/CRVNSettingsPreferencesView.h"
#include "SettingsTestSupport.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "support/SnapshotTesting.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>

namespace {

// Passes the closing callback to a function the test supplies, so state can be sampled at that
// very moment. The lambdas given to it capture test locals by reference, so it must not be called
// once those are gone.
class ClosingRecorder : public CRVNSettingsPreferencesViewControllerDelegate {
public:
    explicit ClosingRecorder(std::function<void()> onClose) : m_onClose(std::move(onClose)) {}
    void settingsPreferencesDidClose() override { m_onClose(); }

private:
    std::function<void()> m_onClose;
};

// Application and user defaults are shared by the whole process, so both are cleared before and
// after a test; otherwise one test's stored quality would decide what the next one sees.
class PreferencesScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::Application::sharedApplication().reset();
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(PREFERENCE_QUALITY_STREAM_CELLULAR);
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(PREFERENCE_QUALITY_STREAM_WIFI);
        window = ui::Window::create({ 0, 0, 375, 667 });
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        runLoop.runFor(0.1);
    }
    void TearDown() override
    {
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(PREFERENCE_QUALITY_STREAM_CELLULAR);
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(PREFERENCE_QUALITY_STREAM_WIFI);
        ui::Application::sharedApplication().reset();
    }

    fnd::testing::ManualRunLoop runLoop;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
};

} // namespace

namespace {

int64_t stored(std::string_view key) { return CRVNPreferences::sharedPreferences().qualityForKey(key); }

// The value under the key as it stands in the standard user defaults file (0 when absent).
int64_t storedOnDisk(std::string_view key)
{
    // With exceptions switched off, a missing or malformed file parses to a discarded value, which
    // is not an object and so reads as 0 like an absent key.
    std::ifstream in(fnd::UserDefaults::standardUserDefaults().filePath());
    const auto file = nlohmann::json::parse(in, nullptr, false);
    if (!file.is_object() || !file.contains("values"))
        return 0;
    return file["values"].value(std::string(key), int64_t { 0 });
}

// Returns the tag of the selected button, which the tests compare with its position counted from
// 0, or -1 when none is selected. With several selected the last one wins.
long selectedPosition(const CRVNRadioSettingsSelector& strip)
{
    long selected = -1;
    for (const auto& button : strip.optionsLabels())
        if (button->isSelected())
            selected = button->tag();
    return selected;
}

} // namespace

TEST_F(PreferencesScreenTest, BuildingTheCellsWritesMissingDefaultsAndShowsTheStoredValues)
{
    // Stored values before the screen is built, and what must be shown and stored afterwards. A 0
    // before means the key is absent. A shown position is one less than the stored quality, so 3
    // appears at position 2, and -1 means no selection.
    struct Case {
        int64_t wifi, cellular;
        long wifiShown;
        bool cellularOn;
        long cellularShown;
        int64_t wifiAfter, cellularAfter;
    };
    // The first row has nothing stored: wifi gets 2 and shows position 1, cellular gets 4 and its
    // switch stays off. In the second, 3 and 1 name real options, so both are shown and neither is
    // rewritten.
    const Case cases[] {
        { 0, 0, 1, false, 0, 2, 4 },
        { 3, 1, 2, true, 0, 3, 1 },
        { 2, 4, 1, false, 0, 2, 4 },
        { 7, 9, -1, true, -1, 7, 9 }, // values naming no option stay as they are
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wifi << "," << c.cellular);
        auto& defaults = fnd::UserDefaults::standardUserDefaults();
        for (auto [key, value] : { std::pair { PREFERENCE_QUALITY_STREAM_WIFI, c.wifi }, std::pair { PREFERENCE_QUALITY_STREAM_CELLULAR, c.cellular } }) {
            if (value)
                CRVNPreferences::sharedPreferences().setQuality(value, key);
            else
                defaults.removeObjectForKey(key);
        }
        // A new controller for each row, because missing defaults are written while its cells are
        // built.
        auto preferences = std::make_shared<CRVNSettingsPreferencesViewController>();
        root->presentViewController(ui::NavigationController::create(preferences), false);
        runLoop.runFor(0.5);
        EXPECT_EQ(preferences->navigationItem().title(), "PREFERENCES");
        const auto& view = preferences->preferencesController()->preferencesView();
        const auto& wifi = *view->qualityStreamWifi();
        const auto& cellular = *view->qualityStreamCellular();
        EXPECT_EQ(selectedPosition(*wifi.radioSelector()), c.wifiShown);
        // Only the underline at the shown position is visible; for -1 all of them must be hidden.
        // The cast keeps the comparison signed for that case.
        for (size_t i = 0; i < wifi.radioSelector()->underlineViews().size(); ++i)
            EXPECT_EQ(wifi.radioSelector()->underlineViews()[i]->isHidden(), static_cast<long>(i) != c.wifiShown);
        EXPECT_EQ(cellular.toggle()->isOn(), c.cellularOn);
        EXPECT_EQ(cellular.toggle()->toggleLabel()->text(), c.cellularOn ? "ON" : "OFF");
        EXPECT_EQ(cellular.radioSelectorHeight(), c.cellularOn ? 60 : 0);
        EXPECT_EQ(cellular.radioSelector()->frame().height(), c.cellularOn ? 60 : 0);
        EXPECT_EQ(cellular.listSeparator()->isHidden(), !c.cellularOn);
        EXPECT_FALSE(cellular.listSeparatorTwo()->isHidden());
        if (c.cellularOn) {
            EXPECT_EQ(selectedPosition(*cellular.radioSelector()), c.cellularShown);
        }
        // Reading the file shows that a default was saved and not merely displayed: the row 0, 0
        // must leave 2 and 4 there.
        EXPECT_EQ(storedOnDisk(PREFERENCE_QUALITY_STREAM_WIFI), c.wifiAfter);
        EXPECT_EQ(storedOnDisk(PREFERENCE_QUALITY_STREAM_CELLULAR), c.cellularAfter);
        // Laid out 15 pt in from the sides, 25 pt from the top.
        EXPECT_EQ(view->scrollContainer()->frame().origin.x, 15);
        EXPECT_EQ(wifi.frame().origin.y, 25);
        EXPECT_EQ(wifi.frame().width(), preferences->view()->bounds().width() - 30);
        root->dismissViewControllerAnimated(false);
        runLoop.runFor(0.5);
    }
}

TEST_F(PreferencesScreenTest, TapsAndTheSwitchWriteAtOnce)
{
    CRVNPreferences::sharedPreferences().setQuality(3, PREFERENCE_QUALITY_STREAM_WIFI);
    CRVNPreferences::sharedPreferences().setQuality(4, PREFERENCE_QUALITY_STREAM_CELLULAR);
    auto preferences = std::make_shared<CRVNSettingsPreferencesViewController>();
    root->presentViewController(ui::NavigationController::create(preferences), false);
    runLoop.runFor(0.5);
    const auto& view = preferences->preferencesController()->preferencesView();
    const auto& wifi = *view->qualityStreamWifi();
    const auto& cellular = *view->qualityStreamCellular();
    const auto& wifiButtons = wifi.radioSelector()->optionsLabels();
    const std::vector<std::string> ids { "wifi-low", "wifi-medium", "wifi-high" };
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(wifiButtons[i]->accessibilityIdentifier(), ids[i]);

    // The run loop does not turn between the event and the checks, so the value must be in the
    // file by the time the handler returns.
    wifiButtons[0]->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(storedOnDisk(PREFERENCE_QUALITY_STREAM_WIFI), 1);
    EXPECT_EQ(selectedPosition(*wifi.radioSelector()), 0);
    EXPECT_FALSE(wifi.radioSelector()->underlineViews()[0]->isHidden());

    // The switch on in a fresh screen at 4 stores LOW; a chosen option survives off and on again.
    const auto& toggle = cellular.toggle()->toggleSwitch();
    EXPECT_EQ(toggle->accessibilityIdentifier(), "cellular-switch");
    struct Step {
        const char* what;
        std::function<void()> act;
        int64_t stored;
        bool on;
    };
    // Flips the switch before sending the event, so the handler finds it in its new state, as
    // after a user's touch.
    const auto tapSwitch = [&] {
        toggle->setOn(!toggle->isOn());
        toggle->sendActionsForControlEvents(ui::ControlEventValueChanged);
    };
    // The steps build on each other, starting from 4: on stores 1, the high option 3, off 4, and
    // on again 3. Off overwrites the key, so the chosen 3 has to be remembered outside it.
    const Step steps[] {
        { "on", tapSwitch, 1, true },
        { "high", [&] { cellular.radioSelector()->optionsLabels()[2]->sendActionsForControlEvents(ui::ControlEventTouchUpInside); }, 3, true },
        { "off", tapSwitch, 4, false },
        { "on again", tapSwitch, 3, true },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(storedOnDisk(PREFERENCE_QUALITY_STREAM_CELLULAR), step.stored);
        EXPECT_EQ(cellular.toggle()->toggleLabel()->text(), step.on ? "ON" : "OFF");
        EXPECT_EQ(cellular.radioSelectorHeight(), step.on ? 60 : 0);
    }
    EXPECT_EQ(stored(PREFERENCE_QUALITY_STREAM_CELLULAR), 3);
    // Set from code, the toggle writes nothing.
    cellular.toggle()->setOn(false);
    EXPECT_EQ(storedOnDisk(PREFERENCE_QUALITY_STREAM_CELLULAR), 3);
    EXPECT_EQ(cellular.toggle()->toggleLabel()->text(), "OFF");
}

// Taps sent to the screen: once the switch is on, each cellular option takes its tap (the cell and the
// container above it grow with the strip), and off again the strip takes none.
TEST_F(PreferencesScreenTest, TheViewersTapsReachEveryCellularOptionOnceTheSwitchIsOn)
{
    CRVNPreferences::sharedPreferences().setQuality(4, PREFERENCE_QUALITY_STREAM_CELLULAR);
    auto preferences = std::make_shared<CRVNSettingsPreferencesViewController>();
    root->presentViewController(ui::NavigationController::create(preferences), false);
    runLoop.runFor(0.5);
    ui::TestDriver driver;
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("cellular-switch")) << driver.lastError();
    // The strip has to be laid out at its full height before its options can be hit.
    runLoop.runFor(0.5);
    EXPECT_EQ(stored(PREFERENCE_QUALITY_STREAM_CELLULAR), 1);
    // The cellular taps end on low, which the position check after the loop relies on. Wifi starts
    // from the default 2 written when the screen was built, so a stored 3 proves its tap arrived.
    const struct {
        const char* option;
        std::string_view key;
        int64_t stored;
    } taps[] = { { "cellular-medium", PREFERENCE_QUALITY_STREAM_CELLULAR, 2 }, { "cellular-high", PREFERENCE_QUALITY_STREAM_CELLULAR, 3 },
        { "cellular-low", PREFERENCE_QUALITY_STREAM_CELLULAR, 1 }, { "wifi-high", PREFERENCE_QUALITY_STREAM_WIFI, 3 } };
    for (const auto& tap : taps) {
        SCOPED_TRACE(tap.option);
        ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier(tap.option)) << driver.lastError();
        runLoop.runFor(0.5);
        EXPECT_EQ(stored(tap.key), tap.stored);
    }
    const auto& cellular = *preferences->preferencesController()->preferencesView()->qualityStreamCellular();
    EXPECT_EQ(selectedPosition(*cellular.radioSelector()), 0);

    // Off again: the strip is gone and the cell shrinks back.
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("cellular-switch")) << driver.lastError();
    runLoop.runFor(0.5);
    EXPECT_EQ(stored(PREFERENCE_QUALITY_STREAM_CELLULAR), 4);
    // The tap itself has to fail here; the 4 still stored afterwards confirms that nothing reached
    // the option.
    EXPECT_FALSE(driver.tapViewWithAccessibilityIdentifier("cellular-high"));
    EXPECT_EQ(cellular.frame().height(), cellular.preferredHeight());
    EXPECT_EQ(stored(PREFERENCE_QUALITY_STREAM_CELLULAR), 4);
}

TEST_F(PreferencesScreenTest, BackDismissesAPresentedScreenOrPopsAPushedOneAndThenTellsTheDelegate)
{
    // Presented, the preferences are the navigation's root and back dismisses the whole
    // navigation; pushed, they sit on a plain controller and back pops just them.
    for (bool presented : { true, false }) {
        SCOPED_TRACE(presented ? "presented" : "pushed");
        auto preferences = std::make_shared<CRVNSettingsPreferencesViewController>();
        // The cast gives both branches of the conditional the same pointer type.
        auto navigation = ui::NavigationController::create(presented ? std::static_pointer_cast<ui::ViewController>(preferences)
                                                                     : std::make_shared<ui::ViewController>());
        root->presentViewController(navigation, false);
        if (!presented)
            navigation->pushViewController(preferences, false);
        runLoop.runFor(0.5);
        auto back = preferences->navigationItem().leftBarButtonItems().back()->customView();
        ASSERT_FALSE(back->subviews().empty());
        EXPECT_EQ(back->subviews().front()->accessibilityIdentifier(), "preferences-back");

        // The delegate hears of it once the screen has gone.
        bool gone = false;
        int closes = 0;
        // The state is sampled inside the callback, so a delegate told too early fails the test. A
        // dismissal shows as the navigation having no presenter, a pop as another controller on
        // top.
        auto recorder = std::make_shared<ClosingRecorder>([&] {
            ++closes;
            gone = presented ? !navigation->presentingViewController() : navigation->topViewController() != preferences;
        });
        preferences->setDelegate(recorder);
        preferences->backButtonClicked();
        runLoop.runFor(1);
        EXPECT_EQ(closes, 1);
        EXPECT_TRUE(gone);
        // A pop leaves the navigation itself presented, so it is taken down here by hand.
        if (!presented) {
            EXPECT_EQ(root->presentedViewController(), navigation);
            root->dismissViewControllerAnimated(false);
            runLoop.runFor(0.5);
        }
    }
}

TEST_F(PreferencesScreenTest, BackInAPanelLeavesTheClosingToTheDelegate)
{
    // A player screen, presented, shows the preferences in a side panel (a child, nothing presented).
    auto player = std::make_shared<ui::ViewController>();
    root->presentViewController(player, false);
    auto preferences = std::make_shared<CRVNSettingsPreferencesViewController>();
    // The preferences are the panel's root, so there is nothing to pop, and the presented screen
    // around them is the player, which must not be dismissed.
    auto panel = ui::NavigationController::create(preferences);
    player->addChildViewController(panel);
    player->view()->addSubview(panel->view());
    panel->didMoveToParentViewController(player.get());
    runLoop.runFor(0.5);

    int closes = 0;
    auto recorder = std::make_shared<ClosingRecorder>([&] { ++closes; });
    preferences->setDelegate(recorder);
    preferences->backButtonClicked();
    // Checked before the run loop turns, so the call has to be synchronous; the same count
    // afterwards rules out a second, delayed one.
    EXPECT_EQ(closes, 1) << "told at once";
    runLoop.runFor(1);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(root->presentedViewController(), player) << "the player screen stays";
    EXPECT_EQ(panel->topViewController(), preferences);
}

namespace {

using PreferencesSnapshotTest = settingstest::SettingsScreenTest;

// The preferences opened from the settings list with nothing stored yet, as a phone and a tablet draw
// them (QM_UPDATE_SNAPSHOTS=1 rewrites the references).
TEST_F(PreferencesSnapshotTest, ThePreferencesMatchTheirReferencesOnPhonesAndTablets)
{
    const struct {
        fnd::UserInterfaceIdiom idiom;
        const char* reference;
    } cases[] = {
        { fnd::UserInterfaceIdiom::Phone, "tests/settings/snapshots/settings-preferences-phone.png" },
        { fnd::UserInterfaceIdiom::Pad, "tests/settings/snapshots/settings-preferences-tablet.png" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        // Opening the screen writes defaults for missing keys, so without this the tablet would
        // start from what the phone run stored.
        for (auto key : { PREFERENCE_QUALITY_STREAM_CELLULAR, PREFERENCE_QUALITY_STREAM_WIFI })
            fnd::UserDefaults::standardUserDefaults().removeObjectForKey(key);
        root = std::make_shared<ui::ViewController>(); // each device's settings over a screen of its own
        open(c.idiom);
        ASSERT_TRUE(driver.tapViewWithText("Preferences")) << driver.lastError();
        settle();
        // Stops before the comparison if the tap led somewhere else, so a wrong screen is not
        // mistaken for a drawing difference.
        ASSERT_TRUE(std::dynamic_pointer_cast<CRVNSettingsPreferencesViewController>(top()));
        qmtest::expectMatchesReferenceSnapshot(*ui::ViewRenderer::imageOfView(*window, 1), c.reference);
    }
    // The last run has stored its defaults again, so they are removed once more.
    for (auto key : { PREFERENCE_QUALITY_STREAM_CELLULAR, PREFERENCE_QUALITY_STREAM_WIFI })
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(key);
}

} // namespace
