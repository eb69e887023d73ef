// The fixture of the player's snapshot tests: a key window the size of a phone held sideways
// (667 x 375) or of a tablet (1024 x 768), the device's idiom to match, and the comparison of the
// window with the reference snapshots in tests/playback/snapshots (QM_UPDATE_SNAPSHOTS=1 writes
// them anew). The parameter is true for the tablet.
#pragma once

#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "support/SnapshotTesting.h"

#include <gtest/gtest.h>

#include <string>

namespace qmtest {

class PlayerSnapshotTest : public ::testing::TestWithParam<bool> {
protected:
    explicit PlayerSnapshotTest(std::string folder = "tests/playback/snapshots")
        : m_folder(std::move(folder))
    {
    }

    void SetUp() override
    {
        ui::Application::sharedApplication().reset();
        ui::AnimationEngine::shared().reset();
        fnd::Device::currentDevice().reset();
        fnd::Device::currentDevice().setUserInterfaceIdiom(tablet() ? fnd::UserInterfaceIdiom::Pad : fnd::UserInterfaceIdiom::Phone);
        window = ui::Window::create(screen());
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        ui::AnimationEngine::shared().reset();
        fnd::Device::currentDevice().reset();
    }

    bool tablet() const { return GetParam(); }
    gfx::Rect screen() const { return tablet() ? gfx::Rect { 0, 0, 1024, 768 } : gfx::Rect { 0, 0, 667, 375 }; }
    std::string device() const { return tablet() ? "tablet" : "phone"; }

    // Compares the window at scale 2 with "<name>-phone.png" or "<name>-tablet.png" in the folder.
    void expectSnapshot(const std::string& name)
    {
        window->layoutIfNeeded();
        auto image = ui::ViewRenderer::imageOfView(*window, 2);
        ASSERT_TRUE(image);
        const std::string reference = m_folder + "/" + name + "-" + device() + ".png";
        if (expectMatchesReferenceSnapshot(*image, reference) == SnapshotResult::Written)
            GTEST_SKIP() << reference << " written";
    }

    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<ui::Window> window;

private:
    std::string m_folder;
};

// Names the two instances "Phone" and "Tablet".
inline std::string playerSnapshotDeviceName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "Tablet" : "Phone";
}

} // namespace qmtest
