#include "platform/ui/Damage.h"

#include "platform/ui/Layer.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ViewRenderer.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

namespace ui {

namespace {

struct State {
    std::vector<gfx::Rect> rects;
    // Marked since the last take: their place after their changes joins the damage then.
    std::vector<std::weak_ptr<const Layer>> marked;
    // The views of view animations and the views playing frames, where the last take found them.
    std::map<const View*, std::pair<std::weak_ptr<const View>, gfx::Rect>> moving;
    std::vector<std::weak_ptr<View>> playing;
    // Layers whose bounds' origin moved since the last take: where they showed, and where their
    // contents could be moved, before the first move.
    struct Scrolled {
        std::weak_ptr<const Layer> layer;
        std::optional<gfx::Rect> extent;
        std::optional<gfx::Rect> area;
        gfx::Point origin;
    };
    std::vector<Scrolled> scrolled;
    std::vector<gfx::Rect> replaced;
    std::function<void()> observer;
    bool told = false; // the observer heard of the damage since the last take
};

State& state()
{
    static auto* s = new State; // main thread only
    return *s;
}

void tell()
{
    auto& s = state();
    if (s.told || !s.observer)
        return;
    s.told = true;
    s.observer();
}

double area(const gfx::Rect& r) { return r.width() * r.height(); }

// At most this many rectangles go to the display: overlapping ones are joined, then the pairs
// whose union adds least.
constexpr size_t kMostRects = 8;

} // namespace

std::vector<gfx::Rect> Damage::joined(std::vector<gfx::Rect> rects)
{
    std::erase_if(rects, [](const gfx::Rect& r) { return r.isEmpty(); });
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t i = 0; i < rects.size() && !joined; ++i) {
            for (size_t j = i + 1; j < rects.size(); ++j) {
                if (rects[i].intersects(rects[j]) || area(rects[i].unionWith(rects[j])) <= area(rects[i]) + area(rects[j])) {
                    rects[i] = rects[i].unionWith(rects[j]);
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    joined = true;
                    break;
                }
            }
        }
    }
    while (rects.size() > kMostRects) {
        size_t bestI = 0, bestJ = 1;
        double bestCost = -1;
        for (size_t i = 0; i < rects.size(); ++i) {
            for (size_t j = i + 1; j < rects.size(); ++j) {
                const double cost = area(rects[i].unionWith(rects[j])) - area(rects[i]) - area(rects[j]);
                if (bestCost < 0 || cost < bestCost)
                    bestCost = cost, bestI = i, bestJ = j;
            }
        }
        rects[bestI] = rects[bestI].unionWith(rects[bestJ]);
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bestJ));
    }
    return rects;
}

namespace {

void addExtent(const Layer& layer)
{
    if (auto extent = ViewRenderer::screenExtent(layer); extent && !extent->isEmpty())
        state().rects.push_back(*extent);
}

} // namespace

void Damage::setTracking(bool tracking)
{
    auto& s = state();
    for (const auto& weak : s.marked) {
        if (auto layer = weak.lock())
            layer->m_damageMarked = false;
    }
    s.rects.clear();
    s.marked.clear();
    s.moving.clear();
    s.playing.clear();
    s.scrolled.clear();
    s.replaced.clear();
    s.told = false;
    damage_detail::tracking = tracking;
}

void Damage::setObserver(std::function<void()> observer)
{
    state().observer = std::move(observer);
}

void Damage::layerWillChange(const Layer& layer)
{
    if (!damage_detail::tracking || layer.m_damageMarked || !ViewRenderer::isInWindow(layer))
        return;
    addExtent(layer);
    // Its place after the change is read when the damage is taken (a layer nobody shares, as a
    // test may make, has only its place before).
    if (auto weak = layer.weak_from_this(); !weak.expired()) {
        layer.m_damageMarked = true;
        state().marked.push_back(std::move(weak));
    }
    tell();
}

void Damage::layerWillBeReplaced(const Layer& layer)
{
    if (!damage_detail::tracking || !ViewRenderer::isInWindow(layer))
        return;
    if (auto extent = ViewRenderer::screenExtent(layer); extent && !extent->isEmpty())
        state().replaced.push_back(*extent);
    layerWillChange(layer);
}

void Damage::layerWillScroll(const Layer& layer)
{
    if (!damage_detail::tracking || layer.m_damageMarked || !ViewRenderer::isInWindow(layer))
        return;
    auto& s = state();
    if (std::any_of(s.scrolled.begin(), s.scrolled.end(), [&](const State::Scrolled& entry) { return entry.layer.lock().get() == &layer; }))
        return;
    auto weak = layer.weak_from_this();
    if (weak.expired()) {
        layerWillChange(layer);
        return;
    }
    s.scrolled.push_back({ std::move(weak), ViewRenderer::screenExtent(layer), ViewRenderer::scrollingArea(layer), layer.bounds().origin });
    tell();
}

void Damage::addRect(const gfx::Rect& rect)
{
    if (!damage_detail::tracking || rect.isEmpty())
        return;
    state().rects.push_back(rect);
    tell();
}

void Damage::addPlayingView(std::weak_ptr<View> view)
{
    if (!damage_detail::tracking)
        return;
    state().playing.push_back(std::move(view));
    tell();
}

bool Damage::hasMotion()
{
    const auto& s = state();
    return !s.moving.empty() || !s.playing.empty() || ViewAnimation::anyAnimating();
}

bool Damage::isClean()
{
    const auto& s = state();
    return s.rects.empty() && s.marked.empty() && s.scrolled.empty() && !hasMotion();
}

Damage::Frame Damage::take(const std::vector<std::shared_ptr<Window>>* windows)
{
    auto& s = state();
    if (!damage_detail::tracking)
        return {};
    // Contents that scrolled where they can be moved, in a place of the screen that stayed, are
    // moved, and what is drawn over them is drawn again; others are drawn again where they showed
    // and show (a layer also changed otherwise is, through its mark).
    struct Candidate {
        std::shared_ptr<const Layer> layer;
        Scroll scroll;
        std::vector<gfx::Rect> over;
    };
    std::vector<Candidate> candidates;
    for (auto& entry : s.scrolled) {
        auto layer = entry.layer.lock();
        if (!layer)
            continue;
        if (!layer->m_damageMarked && entry.area && !(layer->bounds().origin == entry.origin)) {
            std::vector<gfx::Rect> over;
            if (auto area = ViewRenderer::scrollingArea(*layer, &over, windows); area && *area == *entry.area) {
                candidates.push_back({ layer, { *area, entry.origin, layer->bounds().origin, ViewRenderer::blursAmongContents(*layer) }, std::move(over) });
                continue;
            }
        }
        if (entry.extent && !entry.extent->isEmpty())
            s.rects.push_back(*entry.extent);
        if (!layer->m_damageMarked)
            addExtent(*layer);
    }
    s.scrolled.clear();
    Frame frame;
    for (auto& candidate : candidates) {
        // One within another (a scroll view in a scroll view, both scrolled): drawn again.
        const bool alone = std::none_of(candidates.begin(), candidates.end(),
            [&](const Candidate& other) { return &other != &candidate && other.scroll.area.intersects(candidate.scroll.area); });
        if (alone) {
            frame.scrolls.push_back(candidate.scroll);
            s.rects.insert(s.rects.end(), candidate.over.begin(), candidate.over.end());
        } else {
            s.rects.push_back(candidate.scroll.area);
        }
    }
    for (const auto& weak : s.marked) {
        if (auto layer = weak.lock()) {
            layer->m_damageMarked = false;
            addExtent(*layer);
        }
    }
    s.marked.clear();
    // A view in a view animation shows elsewhere at each frame: it is drawn again where the last
    // frame showed it and where it shows now, and once more after its animations end.
    decltype(s.moving) moving;
    for (auto& view : ViewAnimation::animatingViews()) {
        const auto extent = ViewRenderer::screenExtent(view->layer()).value_or(gfx::Rect {});
        moving[view.get()] = { view, extent };
    }
    for (const auto& [key, entry] : s.moving) {
        s.rects.push_back(entry.second);
        if (!moving.contains(key)) {
            if (auto view = entry.first.lock())
                addExtent(view->layer());
        }
    }
    for (const auto& [key, entry] : moving)
        s.rects.push_back(entry.second);
    s.moving = std::move(moving);
    // Image views playing frames: the frame of the moment, and the still picture after the last.
    std::erase_if(s.playing, [&](const std::weak_ptr<View>& weak) {
        auto view = weak.lock();
        if (!view)
            return true;
        addExtent(view->layer());
        return !view->isContentAnimating();
    });
    s.told = false;
    frame.rects = joined(std::exchange(s.rects, {}));
    frame.replaced = std::exchange(s.replaced, {});
    return frame;
}

} // namespace ui
