/*
 * Keeps two pieces of state shared by the whole process: a list of weakly held frame sources, and
 * a count of running motions that goes up and down with the lifetime of DisplayRateMotion objects.
 */
#include "platform/ui/FrameSource.h"

#include <algorithm>

namespace ui {

namespace {

std::vector<std::weak_ptr<FrameSource>>& announced()
{
    // Allocated once and not destroyed, so the list stays usable even while other static objects
    // are torn down at exit.
    static auto* sources = new std::vector<std::weak_ptr<FrameSource>>; // main thread only
    return *sources;
}

int g_displayRateMotions = 0; // main thread only

} // namespace

void FrameSource::announce(std::weak_ptr<FrameSource> source)
{
    announced().push_back(std::move(source));
}

std::vector<std::shared_ptr<FrameSource>> FrameSource::announcedSources()
{
    auto& sources = announced();
    std::erase_if(sources, [](const auto& source) { return source.expired(); });
    std::vector<std::shared_ptr<FrameSource>> alive;
    alive.reserve(sources.size());
    for (const auto& weak : sources) {
        if (auto source = weak.lock())
            alive.push_back(std::move(source));
    }
    return alive;
}

DisplayRateMotion::DisplayRateMotion() { ++g_displayRateMotions; }
DisplayRateMotion::~DisplayRateMotion() { --g_displayRateMotions; }
bool DisplayRateMotion::anyRunning() { return g_displayRateMotions > 0; }

} // namespace ui
