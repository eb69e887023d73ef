// What the show page's phone and tablet tests set up alike: a content store whose content server (a
// real one on 127.0.0.1) serves the "Lantern Bay" show, and a key window of the device's screen
// holding the content view the page is built into.
#pragma once

#include "config/CRVNEnvironment.h"
#include "content/QMDataMediator.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "show/CRVNShowController.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace show_page_test {

// Three episodes in one season.
inline nlohmann::json lanternBay()
{
    nlohmann::json episodes = nlohmann::json::array();
    for (int i = 1; i <= 3; ++i)
        episodes.push_back({ { "partner_api_id", "QM10" + std::to_string(i) }, { "name", "Episode " + std::to_string(i) }, { "num", i } });
    return { { "id", "lantern-bay" }, { "partner_api_id", "QMS100" }, { "name", "Lantern Bay" }, { "api_endpoint", "/api/shows/lantern-bay" },
        { "tunein", "Thursdays 9/8c" }, { "seasons", nlohmann::json::array({ { { "num", 1 }, { "episodes", episodes } } }) } };
}

// A page that counts how often the table asks it for its sections (every reload does).
class SectionCountingPage : public CRVNShowController {
public:
    using CRVNShowController::CRVNShowController;
    int numberOfSectionsInTableView(ui::TableView& tableView) override
    {
        ++sectionQueries;
        return CRVNShowController::numberOfSectionsInTableView(tableView);
    }
    int sectionQueries = 0;
};

class ShowPageFixture : public ::testing::Test {
protected:
    ShowPageFixture(fnd::UserInterfaceIdiom idiom, gfx::Size screen) : m_idiom(idiom), m_screen(screen) {}

    void SetUp() override
    {
        ui::Application::sharedApplication().reset();
        fnd::Device::currentDevice().setUserInterfaceIdiom(m_idiom);
        CRVNEnvironment environment(nlohmann::json { { "cmsInfo", { { "herokuApiUrl", server.baseURL() } } } });
        store = std::make_unique<QMDataMediator>(environment, fnd::UserDefaults::standardUserDefaults());
        server.reply("GET", "/api/shows/lantern-bay", qmtest::TestHttpReply::json(lanternBay()));
        const gfx::Rect bounds { 0, 0, m_screen.width, m_screen.height };
        window = ui::Window::create(bounds);
        window->makeKeyAndVisible();
        contentView = ui::View::create(bounds);
        window->addSubview(contentView);
    }
    void TearDown() override
    {
        // A presentation still animating holds its screens until it ends: let it end, or the page
        // would outlive the test and hear the next test's notifications.
        loop.runFor(1.0);
        ui::AnimationEngine::shared().reset();
        ui::Application::sharedApplication().reset();
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
    }

    // The store outlives the run loop: a page still loading when the test ends reaches the store from
    // the tasks the loop runs as it goes.
    std::unique_ptr<QMDataMediator> store;
    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::View> contentView;

private:
    fnd::UserInterfaceIdiom m_idiom;
    gfx::Size m_screen;
};

} // namespace show_page_test
