/*
 * Drives the shared rotation holder inside a simulated application and checks how its mask shapes
 * what the screens report and which way the interface turns. Each test first calls startOn, which
 * resets the application and the holder, launches, and shows one screen in a window. The test then
 * changes the mask or the device orientation and reads the outcome back from the screen and the
 * status bar. The application, the device and the holder are shared by the whole process, so
 * without those resets one test's mask or orientation would leak into the next.
 */
#include "home/CRVNAnimatableViewController.h"
#include "home/CRVNCustomActivityViewController.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "player_screens/CRVNRotationHandler.h"
#include "player_screens/CRVNRotationHandlerTesting.h"

#include <gtest/gtest.h>

namespace {

using ui::DeviceOrientation;
using ui::InterfaceOrientation;

// Each test starts with the holder as its first use makes it for the device the test sets.
class RotationHandlerTest : public ::testing::Test {
protected:
    void startOn(fnd::UserInterfaceIdiom idiom)
    {
        auto& application = ui::Application::sharedApplication();
        application.reset();
        fnd::Device::currentDevice().setUserInterfaceIdiom(idiom);
        // The idiom has to be set by now, because the holder's starting mask depends on it: 2 on a
        // phone, 0 on a tablet.
        resetSharedRotationHandlerForTesting();
        application.launch({}); // upright on a phone, landscape on a tablet
        const bool pad = idiom == fnd::UserInterfaceIdiom::Pad;
        window = ui::Window::create(pad ? gfx::Rect { 0, 0, 1024, 768 } : gfx::Rect { 0, 0, 375, 667 });
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        // Gives work queued while the window was shown time to run before a test reads any
        // orientation.
        runLoop.runFor(0.1);
    }
    void TearDown() override
    {
        // The idiom outlives the fixture, so the tablet test would otherwise leave Pad behind for
        // tests that expect a phone. The holder is not touched here; the next startOn resets it.
        ui::Application::sharedApplication().reset();
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
    }

    fnd::testing::ManualRunLoop runLoop;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<CRVNAnimatableViewController> screen = std::make_shared<CRVNAnimatableViewController>();
};

} // namespace

TEST_F(RotationHandlerTest, APhoneStartsPortraitOnlyAndTurnsOnlyOnceTheHolderAllowsIt)
{
    startOn(fnd::UserInterfaceIdiom::Phone);
    auto& handler = CRVNRotationHandler::sharedHandler();
    auto& application = ui::Application::sharedApplication();
    EXPECT_EQ(handler.allowedInterfaceOrientation(), 2u);
    EXPECT_EQ(screen->supportedInterfaceOrientations(), 2u);

    // A turned device leaves the interface portrait.
    application.setDeviceOrientation(DeviceOrientation::LandscapeLeft);
    EXPECT_EQ(application.statusBarOrientation(), InterfaceOrientation::Portrait);

    // Any orientation: the screens follow the holder at once, and the interface turns at the next
    // attempt (the device's left is the interface's right).
    handler.allowAnyOrientation();
    // 26 is the portrait bit, 2, plus the two landscape bits that make up 24.
    EXPECT_EQ(screen->supportedInterfaceOrientations(), 26u);
    // The device already lies on its left side from the step above, so no new device change will
    // come to turn the interface; the attempt makes it catch up with the widened mask.
    ui::ViewController::attemptRotationToDeviceOrientation();
    EXPECT_EQ(application.statusBarOrientation(), InterfaceOrientation::LandscapeRight);

    // Landscape only: a device held upright keeps the interface in landscape.
    handler.allowOnlyLandscapeOrientation();
    EXPECT_EQ(handler.allowedInterfaceOrientation(), 24u);
    application.setDeviceOrientation(DeviceOrientation::Portrait);
    EXPECT_EQ(application.statusBarOrientation(), InterfaceOrientation::LandscapeRight);

    // The setter takes a raw mask, and the screen reports it unchanged.
    handler.setAllowedInterfaceOrientation(ui::InterfaceOrientationMaskAll);
    EXPECT_EQ(screen->supportedInterfaceOrientations(), ui::InterfaceOrientationMaskAll);
}

TEST_F(RotationHandlerTest, ForcingTurnsTheDeviceAndTheInterfaceFollowsWhereTheMaskAllows)
{
    startOn(fnd::UserInterfaceIdiom::Phone);
    auto& handler = CRVNRotationHandler::sharedHandler();
    auto& application = ui::Application::sharedApplication();
    struct Case {
        void (CRVNRotationHandler::*allow)();
        void (CRVNRotationHandler::*force)();
        DeviceOrientation device;
        InterfaceOrientation interface;
        const char* name;
    };
    // The cases share one holder and run in order without a reset, so each starts from the
    // orientation the last one left. The fourth needs the third before it: device and interface
    // are both upright by then, so a turned device beside an unmoved interface shows that the mask
    // held it back. Device and interface name the landscape sides the opposite way round.
    const Case cases[] = {
        { &CRVNRotationHandler::allowOnlyLandscapeOrientation, &CRVNRotationHandler::forceRotationToRight, DeviceOrientation::LandscapeRight,
            InterfaceOrientation::LandscapeLeft, "landscape, to the right" },
        { &CRVNRotationHandler::allowAnyOrientation, &CRVNRotationHandler::forceRotationToLeft, DeviceOrientation::LandscapeLeft,
            InterfaceOrientation::LandscapeRight, "any, to the left" },
        { &CRVNRotationHandler::allowOnlyPortraitOrientation, &CRVNRotationHandler::forceRotationToPortrait, DeviceOrientation::Portrait,
            InterfaceOrientation::Portrait, "portrait" },
        // Portrait only, forced to the left: the device turns, the interface stays.
        { &CRVNRotationHandler::allowOnlyPortraitOrientation, &CRVNRotationHandler::forceRotationToLeft, DeviceOrientation::LandscapeLeft,
            InterfaceOrientation::Portrait, "portrait only, to the left" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        (handler.*c.allow)();
        (handler.*c.force)();
        // Both orientations are read straight after the force call, without running the loop, so
        // the turn has to be complete when the call returns.
        EXPECT_EQ(application.deviceOrientation(), c.device);
        EXPECT_EQ(application.statusBarOrientation(), c.interface);
    }
}

TEST_F(RotationHandlerTest, TabletScreensAndTheShareSheetAllowBothLandscapesWhateverTheHolderHolds)
{
    startOn(fnd::UserInterfaceIdiom::Pad);
    auto& handler = CRVNRotationHandler::sharedHandler();
    EXPECT_EQ(handler.allowedInterfaceOrientation(), 0u); // never read on tablets
    auto sheet = std::make_shared<CRVNCustomActivityViewController>(std::vector<std::string> { "Watch" });
    // The two calls would give a phone masks of 2 and 26, yet the tablet screen and the sheet
    // answer 24 both times.
    for (auto allow : { &CRVNRotationHandler::allowOnlyPortraitOrientation, &CRVNRotationHandler::allowAnyOrientation }) {
        (handler.*allow)();
        EXPECT_EQ(screen->supportedInterfaceOrientations(), 24u);
        EXPECT_EQ(sheet->supportedInterfaceOrientations(), 24u);
    }
    auto& application = ui::Application::sharedApplication();
    application.setDeviceOrientation(DeviceOrientation::Portrait);
    // Either landscape side passes; what matters is that an upright device does not bring the
    // interface to portrait.
    EXPECT_TRUE(ui::isLandscape(application.statusBarOrientation()));
}
