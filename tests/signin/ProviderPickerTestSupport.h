// The provider pickers' test fixture: the manual clock, a device of the test's choosing, a window of
// its screen size, the sign-in service holding a provider list made from XML, and the reference
// snapshots.
#pragma once

#include "app/CRVNStatusBarHandler.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/net/XmlDictionaryParser.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "signin/CRVNAuth.h"
#include "signin/CRVNDistributorsModel.h"
#include "signin/CRVNDistributorsParser.h"
#include "tests/support/SnapshotTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pickertest {

// A provider list item: <distributor> with the id, tier and name, and a "selector" logo when given.
inline std::string provider(const std::string& id, const std::string& tier, const std::string& name, const std::string& selectorURL = {})
{
    std::string xml = "<distributor id=\"" + id + "\" fwid=\"1\" tier=\"" + tier + "\"><name>" + name + "</name>";
    if (!selectorURL.empty())
        xml += "<thumbnails><thumbnail type=\"selector\">" + selectorURL + "</thumbnail></thumbnails>";
    return xml + "</distributor>";
}

inline std::shared_ptr<CRVNDistributorsModel> providerList(const std::vector<std::string>& items)
{
    std::string xml = "<distributors>";
    for (const auto& item : items)
        xml += item;
    xml += "</distributors>";
    auto reply = net::XmlDictionaryParser::parse(xml);
    EXPECT_TRUE(reply.ok());
    CRVNDistributorsParser parser;
    return reply.ok() ? parser.parseDistributors(reply.value()) : nullptr;
}

class PickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::Application::sharedApplication().reset();
        CRVNStatusBarHandler::sharedHandler().hideStatusBar();
        CRVNAuth::sharedAuth().setCableProviderPosition(-1);
    }
    void TearDown() override
    {
        CRVNAuth::sharedAuth().setDistributorsModel(nullptr);
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
        ui::Application::sharedApplication().reset();
    }

    static gfx::Rect screenOf(fnd::UserInterfaceIdiom idiom)
    {
        return idiom == fnd::UserInterfaceIdiom::Pad ? gfx::Rect { 0, 0, 1024, 768 } : gfx::Rect { 0, 0, 375, 667 };
    }

    // A window of the device's screen size showing `root`.
    void show(fnd::UserInterfaceIdiom idiom, const std::shared_ptr<ui::ViewController>& root)
    {
        fnd::Device::currentDevice().setUserInterfaceIdiom(idiom);
        window = ui::Window::create(screenOf(idiom));
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        loop.runFor(0.1);
        window->layoutIfNeeded();
    }

    // The key window, compared with its reference "tests/signin/snapshots/<name>.png".
    std::shared_ptr<gfx::Image> snapshot(const std::string& name)
    {
        window->layoutIfNeeded();
        auto image = ui::ViewRenderer::imageOfView(*window, 1);
        EXPECT_TRUE(image) << name;
        if (image)
            qmtest::expectMatchesReferenceSnapshot(*image, "tests/signin/snapshots/" + name + ".png");
        return image;
    }

    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<ui::Window> window;
};

} // namespace pickertest
