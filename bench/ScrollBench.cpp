// Scrolling screens full of large pictures, a row a step, as the window shows them: each
// iteration is one frame of the main thread (the run loop's 1/60 s turn with the animation's step,
// the layout, and the window drawn into its frame buffer as the display draws it: where the frame's
// changes say, scrolled contents moved as pixels; presenting to the window is not counted). The pictures are feature pictures of
// 1920 x 1080 pixels as the local images service draws them (at full size, as a service that
// ignores the asked size would send them). The argument is the window's pixels per point times
// 100: 200 is the device's own scale, 179 and 156 what a phone's and a tablet's window are fitted
// to on a 1920 x 1200 desktop. Goal: under 8 ms a frame, for the phone home screen
// (BM_ScrollPhoneHomeARowAStep) and the tablet show page (BM_ScrollTabletShowPageARowAStep).
//
// The floor, for the same frames (drawn after them): the pictures each frame shows (each image
// view shown, not under an opaque view drawn after it, with its part inside its clipping
// superviews), drawn once each by cairo itself into a buffer of the same size, from copies made
// beforehand at the size they land at (floor_ms: compositing alone), and scaled from their pixels
// as they are drawn (scaled_floor_ms, every tenth frame). The counters give the main thread's CPU time a frame (frame_ms) and its ratio
// to each (x_floor, x_scaled_floor); goal: within 2x of the floor. The figures are taken with
// `--benchmark_min_time=2` (a frame's time varies with the step of the swipe it falls in).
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
#include "platform/sdk/ProviderAuthenticationClient.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Damage.h"
#include "platform/ui/FrameCanvas.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "show/CRVNShowControllerTablet.h"
#include "signin/CRVNAuth.h"
#include "tools/local_services/PlaceholderImage.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <cairo.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr double kFrame = 1.0 / 60;

std::shared_ptr<gfx::Image> featurePicture(int n)
{
    const auto png = qmlocal::placeholderPNGOfSize("show-" + std::to_string(n), "show-" + std::to_string(n), 1920, 1080);
    return png ? gfx::Image::imageWithData(*png, 2).value() : nullptr;
}

// The window drawn into the screen's frame buffer, which lives on from frame to frame, as the
// display draws it: where the frame's changes say (the first frame whole), scrolled contents moved
// as pixels.
class Frame {
public:
    Frame(const std::shared_ptr<ui::Window>& window, double scale)
        : m_window(window)
    {
        ui::Damage::setTracking(true);
        const gfx::Rect bounds = window->bounds();
        m_buffer.resize(bounds, static_cast<int>(std::ceil(bounds.width() * scale - 1e-9)), static_cast<int>(std::ceil(bounds.height() * scale - 1e-9)), scale);
    }
    ~Frame() { ui::Damage::setTracking(false); }
    void draw()
    {
        m_window->layoutIfNeeded();
        const std::vector<std::shared_ptr<ui::Window>> windows { m_window };
        m_buffer.draw(windows, ui::Damage::take(&windows), std::exchange(m_first, false));
        // As the display does after each frame: pictures that left the screen beyond the budget go.
        ui::ImageView::letGoOfPicturesNotShown();
        benchmark::ClobberMemory();
    }

private:
    std::shared_ptr<ui::Window> m_window;
    ui::FrameCanvas m_buffer;
    bool m_first = true;
};

double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A picture as the window shows it, in the window's points.
struct ShownPicture {
    std::shared_ptr<gfx::Image> image;
    gfx::Rect rect; // where the whole picture goes
    gfx::Rect visible; // the part of the window it shows in
    double alpha;
};

gfx::Rect placedPicture(const ui::ImageView& view, gfx::Size size)
{
    const gfx::Rect bounds = view.bounds();
    if (size.width <= 0 || size.height <= 0 || (view.contentMode() != ui::ContentMode::ScaleAspectFill && view.contentMode() != ui::ContentMode::ScaleAspectFit))
        return bounds;
    const double sx = bounds.width() / size.width, sy = bounds.height() / size.height;
    const double s = view.contentMode() == ui::ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
    return { bounds.midX() - size.width * s / 2, bounds.midY() - size.height * s / 2, size.width * s, size.height * s };
}

// The pictures under `view` that the window shows, back to front.
void collectShownPictures(const ui::View& view, gfx::Rect clip, double alpha, std::vector<ShownPicture>& shown)
{
    if (view.isHidden() || view.alpha() <= 0)
        return;
    alpha *= std::min(1.0, view.alpha());
    if (view.clipsToBounds())
        clip = clip.intersection(view.frameInWindow());
    if (clip.isEmpty())
        return;
    if (const auto* imageView = dynamic_cast<const ui::ImageView*>(&view); imageView && imageView->displayedImage()) {
        const auto image = imageView->displayedImage();
        const gfx::Rect rect = imageView->convertRectToView(placedPicture(*imageView, image->size()), nullptr);
        const gfx::Rect visible = rect.intersection(clip);
        if (!visible.isEmpty())
            shown.push_back({ image, rect, visible, alpha });
    }
    const auto& subviews = view.subviews();
    for (size_t i = 0; i < subviews.size(); ++i) {
        std::vector<const ui::View*> later;
        for (size_t j = i + 1; j < subviews.size(); ++j)
            later.push_back(subviews[j].get());
        const bool covered = ui::ViewRenderer::coverWithOpaqueColour(later, subviews[i]->frame());
        if (!covered)
            collectShownPictures(*subviews[i], clip, alpha, shown);
    }
}

// The floors: the shown pictures drawn by cairo alone into a frame buffer of the window's pixels,
// once scaled from their pixels as they are drawn, once from copies made beforehand at the size they
// land at (whole pixels), which leaves only the compositing.
class Floor {
public:
    Floor(const std::shared_ptr<ui::Window>& window, double scale)
        : m_window(window)
        , m_scale(scale)
        , m_surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(std::ceil(window->bounds().width() * scale)),
              static_cast<int>(std::ceil(window->bounds().height() * scale))))
    {
    }
    ~Floor()
    {
        for (auto& [key, copy] : m_copies)
            cairo_surface_destroy(copy);
        cairo_surface_destroy(m_surface);
    }
    // The pictures the window shows now, kept to be drawn later.
    void record()
    {
        std::vector<ShownPicture> shown;
        collectShownPictures(*m_window, m_window->bounds(), 1, shown);
        m_pictures += shown.size();
        m_recorded.push_back(std::move(shown));
    }
    // The main thread's CPU seconds the recorded frames took, in all, scaled as drawn (every
    // `scaledEvery`th frame: the scaling is slow, the other frames are alike) and from copies (every
    // frame), with the number of frames each is for.
    struct Seconds {
        double scaled = 0;
        size_t scaledFrames = 0;
        double copied = 0;
        size_t copiedFrames = 0;
    };
    Seconds drawRecorded(size_t scaledEvery)
    {
        Seconds seconds;
        for (size_t i = 0; i < m_recorded.size(); i += scaledEvery) {
            seconds.scaled += drawScaled(m_recorded[i]);
            ++seconds.scaledFrames;
        }
        for (const auto& shown : m_recorded) {
            seconds.copied += drawCopied(shown);
            ++seconds.copiedFrames;
        }
        return seconds;
    }
    size_t pictures() const { return m_pictures; }

private:
    double drawScaled(const std::vector<ShownPicture>& shown)
    {
        const double start = threadSeconds();
        cairo_t* cr = begin();
        for (const auto& picture : shown) {
            cairo_save(cr);
            cairo_rectangle(cr, picture.visible.x(), picture.visible.y(), picture.visible.width(), picture.visible.height());
            cairo_clip(cr);
            cairo_translate(cr, picture.rect.x(), picture.rect.y());
            cairo_scale(cr, picture.rect.width() / picture.image->pixelWidth(), picture.rect.height() / picture.image->pixelHeight());
            cairo_set_source_surface(cr, picture.image->cairoSurface(), 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
            cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
            cairo_paint_with_alpha(cr, picture.alpha);
            cairo_restore(cr);
        }
        return end(cr, start);
    }
    double drawCopied(const std::vector<ShownPicture>& shown)
    {
        std::vector<cairo_surface_t*> copies;
        for (const auto& picture : shown)
            copies.push_back(copyAtDrawnSize(picture));
        const double start = threadSeconds();
        cairo_t* cr = begin();
        cairo_identity_matrix(cr);
        for (size_t i = 0; i < shown.size(); ++i) {
            const auto& picture = shown[i];
            cairo_save(cr);
            cairo_rectangle(cr, std::round(picture.visible.x() * m_scale), std::round(picture.visible.y() * m_scale),
                std::round(picture.visible.maxX() * m_scale) - std::round(picture.visible.x() * m_scale),
                std::round(picture.visible.maxY() * m_scale) - std::round(picture.visible.y() * m_scale));
            cairo_clip(cr);
            cairo_set_source_surface(cr, copies[i], std::round(picture.rect.x() * m_scale), std::round(picture.rect.y() * m_scale));
            cairo_paint_with_alpha(cr, picture.alpha);
            cairo_restore(cr);
        }
        return end(cr, start);
    }
    cairo_t* begin()
    {
        cairo_t* cr = cairo_create(m_surface);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_scale(cr, m_scale, m_scale);
        return cr;
    }
    double end(cairo_t* cr, double start)
    {
        cairo_destroy(cr);
        cairo_surface_flush(m_surface);
        benchmark::ClobberMemory();
        return threadSeconds() - start;
    }
    cairo_surface_t* copyAtDrawnSize(const ShownPicture& picture)
    {
        const int width = std::max(1, static_cast<int>(std::lround(picture.rect.width() * m_scale)));
        const int height = std::max(1, static_cast<int>(std::lround(picture.rect.height() * m_scale)));
        const auto key = std::make_tuple(picture.image.get(), width, height);
        if (auto found = m_copies.find(key); found != m_copies.end())
            return found->second;
        cairo_surface_t* copy = cairo_image_surface_create(cairo_image_surface_get_format(picture.image->cairoSurface()), width, height);
        cairo_t* cr = cairo_create(copy);
        cairo_scale(cr, static_cast<double>(width) / picture.image->pixelWidth(), static_cast<double>(height) / picture.image->pixelHeight());
        cairo_set_source_surface(cr, picture.image->cairoSurface(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        m_copies.emplace(key, copy);
        m_keep.push_back(picture.image); // the key's picture stays while its copy does
        return copy;
    }

    std::shared_ptr<ui::Window> m_window;
    double m_scale;
    cairo_surface_t* m_surface;
    size_t m_pictures = 0;
    std::vector<std::vector<ShownPicture>> m_recorded;
    std::map<std::tuple<const gfx::Image*, int, int>, cairo_surface_t*> m_copies;
    std::vector<std::shared_ptr<gfx::Image>> m_keep;
};

// Times a frame and notes, outside the benchmark's own timing, what it shows; the floor for the same
// pictures is drawn after the last frame (drawn between two frames, its scaling would leave the
// frames' data out of the caches).
class FrameAndFloor {
public:
    FrameAndFloor(const std::shared_ptr<ui::Window>& window, double scale) : m_frame(window, scale), m_floor(window, scale) { }
    void draw(benchmark::State& state, double loopStart)
    {
        m_frame.draw();
        m_frameSeconds += threadSeconds() - loopStart;
        state.PauseTiming();
        m_floor.record();
        ++m_frames;
        state.ResumeTiming();
    }
    void report(benchmark::State& state)
    {
        if (m_frames == 0)
            return;
        const auto floor = m_floor.drawRecorded(10);
        const double floorMs = floor.copied * 1000 / static_cast<double>(floor.copiedFrames);
        const double scaledFloorMs = floor.scaled * 1000 / static_cast<double>(floor.scaledFrames);
        const double frameMs = m_frameSeconds * 1000 / static_cast<double>(m_frames);
        state.counters["frame_ms"] = frameMs;
        state.counters["floor_ms"] = floorMs;
        state.counters["x_floor"] = floorMs > 0 ? frameMs / floorMs : 0;
        state.counters["scaled_floor_ms"] = scaledFloorMs;
        state.counters["x_scaled_floor"] = scaledFloorMs > 0 ? frameMs / scaledFloorMs : 0;
        state.counters["floor_pictures"] = static_cast<double>(m_floor.pictures()) / static_cast<double>(m_frames);
    }
    void drawUntimed() { m_frame.draw(); }

private:
    Frame m_frame;
    Floor m_floor;
    double m_frameSeconds = 0;
    size_t m_frames = 0;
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
    FrameAndFloor frame(window, static_cast<double>(state.range(0)) / 100);
    frame.drawUntimed();

    // A swipe a row each half second, three rows up and three back down (short of the last row,
    // past which the menu opens); a frame every 1/60 s.
    int step = 0, frameInStep = 0;
    for (auto _ : state) {
        const double start = threadSeconds();
        if (frameInStep++ == 30) {
            frameInStep = 0;
            const int direction = step++ % 6 < 3 ? 1 : -1;
            const double from = 400, to = from - direction * 150;
            controller->handlePanState(ui::GestureRecognizerState::Began, { 100, from });
            controller->handlePanState(ui::GestureRecognizerState::Changed, { 100, to });
            controller->handlePanState(ui::GestureRecognizerState::Ended, { 100, to });
        }
        loop.runFor(kFrame);
        // The pages that came get their pictures (a download finishing): the benchmark's own search
        // of the window for them is left out of the frame's time.
        const double search = threadSeconds();
        pictureHeroPages();
        frame.draw(state, start + (threadSeconds() - search));
    }
    frame.report(state);
    state.counters["pictures"] = n;
    state.counters["first_row"] = controller->currentFirstFeedViewIndex();
    controller.reset();
    ui::AnimationEngine::shared().reset();
    QMDataMediator::sharedMediator().setFeaturedModel(nullptr);
    sdk::ProviderAuthenticationClient::setStandInAnswers({});
}
BENCHMARK(BM_ScrollPhoneHomeARowAStep)->Arg(200)->Arg(179)->Unit(benchmark::kMillisecond);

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
    FrameAndFloor frame(window, static_cast<double>(state.range(0)) / 100);
    frame.drawUntimed();

    // A row's height further each 20 frames (the scroll animated), back to the top after the end.
    constexpr double kRow = 220;
    int frameInStep = 0;
    for (auto _ : state) {
        double start = threadSeconds();
        if (frameInStep++ == 20) {
            frameInStep = 0;
            const double end = std::max(0.0, table.contentSize().height - table.bounds().height());
            const double next = table.contentOffset().y + kRow > end + 1 ? 0 : std::min(end, table.contentOffset().y + kRow);
            table.setContentOffset({ 0, next }, true);
        }
        loop.runFor(kFrame);
        if (loop.loop().pendingWorkCount() > 0) {
            // A picture on its way: waited for outside the measure.
            const double pausedAt = threadSeconds();
            state.PauseTiming();
            fnd::RunLoop::main().runUntilIdle(std::chrono::seconds(5));
            state.ResumeTiming();
            start += threadSeconds() - pausedAt;
        }
        frame.draw(state, start);
    }
    frame.report(state);
    state.counters["pictures_shown"] = shownPictures();
    page.reset();
    loop.runFor(1);
    ui::AnimationEngine::shared().reset();
    fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
}
BENCHMARK(BM_ScrollTabletShowPageARowAStep)->Arg(200)->Arg(156)->Unit(benchmark::kMillisecond);

} // namespace
