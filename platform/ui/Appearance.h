// Appearance proxies: settings that every view of a class takes, for all such views or only for
// those inside views of given classes ("when contained in"), as the cast controls are styled. A
// proxy keeps named setters; Appearance::applyTo(view) runs, in order, the setters of the proxy for
// the view's class and then those of each matching "when contained in" proxy (fewer containers
// first, so the narrower rule wins). Views that take appearance call applyTo when they come into a
// window (their didMoveToWindow); views made before a proxy changed keep their looks until then.
//
// Classes are matched by className(); a container matches an ancestor view or the view controller
// whose view that ancestor is. Containers are listed outermost first; each must be inside the one
// before it, not necessarily directly.
#pragma once

#include "platform/graphics/Color.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class View;

class Appearance {
public:
    using Setter = std::function<void(View&)>;

    static Appearance& appearanceForClass(const std::string& className);
    static Appearance& appearanceForClassWhenContainedIn(const std::string& className, const std::vector<std::string>& containerClassNames);

    const std::string& className() const { return m_className; }
    const std::vector<std::string>& containers() const { return m_containers; }

    // The common properties; each replaces its earlier setting.
    void setTintColor(gfx::Color color);
    void setBackgroundColor(gfx::Color color);
    std::optional<gfx::Color> tintColor() const { return m_tintColor; }
    std::optional<gfx::Color> backgroundColor() const { return m_backgroundColor; }
    // Any other property of the class, under a name of its own.
    void setValue(const std::string& key, Setter setter);
    bool hasValue(const std::string& key) const;

    // Runs the matching proxies' setters on the view; answers how many proxies matched.
    static int applyTo(View& view);
    // Forgets every proxy (tests).
    static void resetAll();

    Appearance(std::string className, std::vector<std::string> containers)
        : m_className(std::move(className)), m_containers(std::move(containers))
    {
    }

private:
    bool matches(const View& view) const;

    std::string m_className;
    std::vector<std::string> m_containers;
    std::optional<gfx::Color> m_tintColor;
    std::optional<gfx::Color> m_backgroundColor;
    std::vector<std::pair<std::string, Setter>> m_setters; // in the order first set
};

} // namespace ui
