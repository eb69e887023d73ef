/*
 * Keeps a process-wide list of appearance proxies, each a set of keyed setters for one view class,
 * optionally limited to views inside given containers. Setting a value only records it; views
 * change when applyTo runs the setters of every proxy that matches them. Views already styled are
 * not revisited when a proxy changes later.
 */
#include "platform/ui/Appearance.h"

#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <algorithm>

namespace ui {

namespace {

// Holding the proxies by pointer keeps the references handed out valid while the vector grows.
std::vector<std::unique_ptr<Appearance>>& registry()
{
    static auto* proxies = new std::vector<std::unique_ptr<Appearance>>; // lives for the process
    return *proxies;
}

// Lets a container be named by its view's class or by the class of the view's controller. The
// styled view itself is matched on its own class name only.
bool isOfClass(const View& view, const std::string& className)
{
    if (view.className() == className)
        return true;
    auto controller = view.viewController();
    return controller && controller->className() == className;
}

} // namespace

Appearance& Appearance::appearanceForClass(const std::string& className)
{
    return appearanceForClassWhenContainedIn(className, {});
}

Appearance& Appearance::appearanceForClassWhenContainedIn(const std::string& className, const std::vector<std::string>& containerClassNames)
{
    auto& proxies = registry();
    for (auto& proxy : proxies) {
        // The order of the containers counts: the same names in another order make a separate
        // proxy.
        if (proxy->m_className == className && proxy->m_containers == containerClassNames)
            return *proxy;
    }
    proxies.push_back(std::make_unique<Appearance>(className, containerClassNames));
    return *proxies.back();
}

void Appearance::setTintColor(gfx::Color color)
{
    m_tintColor = color;
    setValue("tintColor", [color](View& view) { view.setTintColor(color); });
}

void Appearance::setBackgroundColor(gfx::Color color)
{
    m_backgroundColor = color;
    setValue("backgroundColor", [color](View& view) { view.setBackgroundColor(color); });
}

void Appearance::setValue(const std::string& key, Setter setter)
{
    for (auto& [name, existing] : m_setters) {
        if (name == key) {
            // Replaced in place, so the key keeps its position in the order in which setters run.
            existing = std::move(setter);
            return;
        }
    }
    m_setters.emplace_back(key, std::move(setter));
}

bool Appearance::hasValue(const std::string& key) const
{
    return std::any_of(m_setters.begin(), m_setters.end(), [&](const auto& entry) { return entry.first == key; });
}

bool Appearance::matches(const View& view) const
{
    if (view.className() != m_className)
        return false;
    // Innermost container first, each found further up than the one before.
    auto ancestor = view.superview();
    // Containers are listed outermost first: for {A, B} the walk up must meet a B, then an A above
    // it. Other views may lie in between.
    for (auto container = m_containers.rbegin(); container != m_containers.rend(); ++container) {
        while (ancestor && !isOfClass(*ancestor, *container))
            ancestor = ancestor->superview();
        if (!ancestor)
            return false;
        // Moves on so that one ancestor cannot stand for two containers.
        ancestor = ancestor->superview();
    }
    return true;
}

int Appearance::applyTo(View& view)
{
    std::vector<const Appearance*> matching;
    for (const auto& proxy : registry()) {
        if (proxy->matches(view))
            matching.push_back(proxy.get());
    }
    // Proxies with more containers run last and so override the general ones; the stable sort
    // keeps creation order among equals.
    std::stable_sort(matching.begin(), matching.end(), [](const Appearance* a, const Appearance* b) {
        return a->m_containers.size() < b->m_containers.size();
    });
    for (const auto* proxy : matching) {
        // Iterates over a copy, so a setter that changes this proxy's values does not disturb the
        // loop.
        auto setters = proxy->m_setters;
        for (auto& [key, setter] : setters)
            setter(view);
    }
    return static_cast<int>(matching.size());
}

// Destroys the proxies, so references obtained earlier must not be used afterwards.
void Appearance::resetAll()
{
    registry().clear();
}

} // namespace ui
