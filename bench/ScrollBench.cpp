// Scrolling screens full of large pictures, a row a step, as the window shows them: each
// iteration is one frame of the main thread (the run loop's 1/60 s turn with the animation's step,
// the layout, and the window drawn into its frame buffer). The pictures are feature pictures of
// 1920 x 1080 pixels as the local images service draws them (at full size, as a service that
// ignores the asked size would send them). Goal: under 8 ms a frame, for the phone home screen
// (BM_ScrollPhoneHomeARowAStep) and the tablet show page (BM_ScrollTabletShowPageARowAStep).
#include "content/QMDataMediator.h"
#include "content/QMFeed.h"
#include "content/QMShow.h"
#include "home/CRVNHomeController.h"
#include "home/CRVNHomeHeroView.h"
#include "home/CRVNHomeShowFeedView.h"
#include "home/CRVNMenuController.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/ImageContext.h"
#include "platform/sdk/ProviderAuthenticationClient.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "show/CRVNShowControllerTablet.h"
#include "signin/CRVNAuth.h"
#include "tools/local_services/PlaceholderImage.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kFrame = 1.0 / 60;

std::shared_ptr<gfx::Image> featurePicture(int n)
{
    const auto png = qmlocal::placeholderPNGOfSize("show-" + std::to_string(n), "show-" + std::to_string(n), 1920, 1080);
    return png ? gfx::Image::imageWithData(*png, 2).value() : nullptr;
}

// The window drawn into the screen's frame buffer, which lives on from frame to frame.
class Frame {
public:
    explicit Frame(const std::shared_ptr<ui::Window>& window) : m_window(window), m_buffer(window->bounds().size, /*opaque=*/true, 2) { }
    void draw()
    {
        m_window->layoutIfNeeded();
        m_buffer.context().clearRect(m_window->bounds());
        ui::ViewRenderer::drawView(*m_window, m_buffer.context());
        benchmark::ClobberMemory();
    }

private:
    std::shared_ptr<ui::Window> m_window;
    gfx::ImageContext m_buffer;
};

std::vector<ui::ImageView*> imageViewsIn(ui::View& root)
{
    std::vector<ui::ImageView*> found;
    std::vector<ui::View*> pending { &root };
    while (!pending.empty()) {
        ui::View* view = pending.back();
        pending.pop_back();
        if (auto* imageView = dynamic_cast<ui::ImageView*>(view))
            found.push_back(imageView);
        for (const auto& subview : view->subviews())
            pending.push_back(subview.get());
    }
    return found;
}

void BM_ScrollPhoneHomeARowAStep(benchmark::State& state)
{
    fnd::testing::ManualRunLoop loop;
    fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
    ui::AnimationEngine::shared().reset();
    sdk::ProviderAuthenticationStandInAnswers silent;
    silent.neverAnswers = true;
    sdk::ProviderAuthenticationClient::setStandInAnswers(silent);
    auto auth = CRVNAuth::create(sdk::ProviderAuthenticationClient::createStandIn);
    constexpr int kRows = 8;
    nlohmann::json items = nlohmann::json::array();
    for (int i = 0; i < kRows; ++i) {
        const std::string n = std::to_string(i);
        items.push_back({ { "id", "featured-" + n }, { "type", "Show" }, { "display_label", "Label " + n },
            { "content", { { "id", "show-" + n }, { "name", "Show " + n } } } });
    }
    QMDataMediator::sharedMediator().setFeaturedModel(std::make_shared<QMFeed>(nlohmann::json { { "id", "home-featured" }, { "items", items } }));
    const gfx::Rect bounds { 0, 0, 375, 667 };
    auto window = ui::Window::create(bounds);
    auto content = ui::View::create(bounds);
    window->addSubview(content);
    CRVNMenuController::Sources sources;
    sources.signedInWithSSO = [] { return false; };
    sources.openDeepLink = [](const std::string&, const std::shared_ptr<ui::Window>&) {};
    auto controller = CRVNHomeController::create(auth.get(), sources);
    controller->setContentView(content);
    controller->loadContent();
    loop.runFor(0.5);
    window->layoutIfNeeded();
    // Every row and hero page shows a feature picture (the hero's pages come and go as it follows
    // the rows: each new one gets its picture as it comes, as a loaded one would).
    std::vector<std::shared_ptr<gfx::Image>> pictures;
    for (int i = 0; i < kRows; ++i)
        pictures.push_back(featurePicture(i));
    int n = 0;
    for (const auto& row : controller->allFeedViews())
        row->backgroundImageView()->setImage(pictures[static_cast<size_t>(n++) % pictures.size()]);
    auto pictureHeroPages = [&] {
        std::vector<ui::View*> pending { window.get() };
        while (!pending.empty()) {
            ui::View* view = pending.back();
            pending.pop_back();
            if (auto* page = dynamic_cast<CRVNHomeHeroView*>(view); page && !page->backgroundImage()->image())
                page->backgroundImage()->setImage(pictures[static_cast<size_t>(n++) % pictures.size()]);
            for (const auto& subview : view->subviews())
                pending.push_back(subview.get());
        }
    };
    pictureHeroPages();
    loop.runFor(1);
    Frame frame(window);
    frame.draw();

    // A swipe a row each half second, three rows up and three back down (short of the last row,
    // past which the menu opens); a frame every 1/60 s.
    int step = 0, frameInStep = 0;
    for (auto _ : state) {
        if (frameInStep++ == 30) {
            frameInStep = 0;
            const int direction = step++ % 6 < 3 ? 1 : -1;
            const double from = 400, to = from - direction * 150;
            controller->handlePanState(ui::GestureRecognizerState::Began, { 100, from });
            controller->handlePanState(ui::GestureRecognizerState::Changed, { 100, to });
            controller->handlePanState(ui::GestureRecognizerState::Ended, { 100, to });
        }
        loop.runFor(kFrame);
        pictureHeroPages();
        frame.draw();
    }
    state.counters["pictures"] = n;
    state.counters["first_row"] = controller->currentFirstFeedViewIndex();
    controller.reset();
    ui::AnimationEngine::shared().reset();
    QMDataMediator::sharedMediator().setFeaturedModel(nullptr);
    sdk::ProviderAuthenticationClient::setStandInAnswers({});
}
BENCHMARK(BM_ScrollPhoneHomeARowAStep)->Unit(benchmark::kMillisecond)->MinTime(2);

// A picture server: every path is a 1920 x 1080 feature picture.
class PictureServer {
public:
    PictureServer() : m_png(qmlocal::placeholderPNGOfSize("lantern-bay", "lantern-bay", 1920, 1080).value_or(""))
    {
        m_server.Get(R"(/.+\.png)", [this](const httplib::Request&, httplib::Response& response) { response.set_content(m_png, "image/png"); });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~PictureServer()
    {
        m_server.stop();
        m_thread.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    std::string m_png;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

// Five episodes and eight clips, each with its picture.
std::shared_ptr<QMShow> showWithPictures(const PictureServer& pictures)
{
    auto asset = [&](const std::string& folder) {
        return nlohmann::json { { "v1x", pictures.url(folder + "/feature@3x.png") }, { "v2x", pictures.url(folder + "/feature@3x.png") },
            { "v3x", pictures.url(folder + "/feature@3x.png") } };
    };
    auto episodes = nlohmann::json::array();
    for (int e = 1; e <= 5; ++e) {
        // No video id on the first episode, so that the ad value asks no server.
        episodes.push_back({ { "partner_api_id", e == 1 ? "" : "QMB" + std::to_string(e) }, { "name", "Episode " + std::to_string(e) },
            { "num", e }, { "thumbnail", asset("/episodes/" + std::to_string(e)) } });
    }
    auto clips = nlohmann::json::array();
    for (int c = 1; c <= 8; ++c)
        clips.push_back({ { "partner_api_id", "QMC" + std::to_string(c) }, { "name", "Clip " + std::to_string(c) }, { "thumbnail", asset("/clips/" + std::to_string(c)) } });
    return std::make_shared<QMShow>(nlohmann::json { { "id", "bench" }, { "partner_api_id", "QMSB" }, { "name", "Bench Show" },
        { "seasons", { { { "num", 1 }, { "episodes", episodes } } } }, { "shortform", { { "videos", clips } } } });
}

void BM_ScrollTabletShowPageARowAStep(benchmark::State& state)
{
    fnd::testing::ManualRunLoop loop;
    fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Pad);
    ui::AnimationEngine::shared().reset();
    PictureServer pictures;
    const gfx::Rect bounds { 0, 0, 1024, 768 };
    auto window = ui::Window::create(bounds);
    window->makeKeyAndVisible();
    auto content = ui::View::create(bounds);
    window->addSubview(content);
    auto page = std::make_shared<CRVNShowControllerTablet>(QMDataMediator::sharedMediator());
    page->setContentView(content);
    page->loadContent();
    page->contentDidLoad(showWithPictures(pictures), loop.now());
    auto& table = *page->tableView();
    auto shownPictures = [&] {
        window->layoutIfNeeded();
        int shown = 0;
        for (auto* imageView : imageViewsIn(*window))
            shown += imageView->image() && imageView->image()->pixelWidth() == 1920;
        return shown;
    };
    fnd::RunLoop::main().runUntilIdle(std::chrono::seconds(5));
    loop.runFor(1);
    fnd::RunLoop::main().runUntilIdle(std::chrono::seconds(5));
    loop.runFor(1); // the pictures' fades
    Frame frame(window);
    frame.draw();

    // A row's height further each 20 frames (the scroll animated), back to the top after the end.
    constexpr double kRow = 220;
    int frameInStep = 0;
    for (auto _ : state) {
        if (frameInStep++ == 20) {
            frameInStep = 0;
            const double end = std::max(0.0, table.contentSize().height - table.bounds().height());
            const double next = table.contentOffset().y + kRow > end + 1 ? 0 : std::min(end, table.contentOffset().y + kRow);
            table.setContentOffset({ 0, next }, true);
        }
        loop.runFor(kFrame);
        if (loop.loop().pendingWorkCount() > 0) {
            // A picture on its way: waited for outside the measure.
            state.PauseTiming();
            fnd::RunLoop::main().runUntilIdle(std::chrono::seconds(5));
            state.ResumeTiming();
        }
        frame.draw();
    }
    state.counters["pictures_shown"] = shownPictures();
    page.reset();
    loop.runFor(1);
    ui::AnimationEngine::shared().reset();
    fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
}
BENCHMARK(BM_ScrollTabletShowPageARowAStep)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace
