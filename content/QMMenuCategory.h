// One row of the application menu, possibly expandable into sub-rows; the menu keeps the row's open or
// closed state in `expanded`.
#pragma once

#include "content/QMForward.h"
#include "platform/foundation/URL.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMMenuCategory {
public:
    QMMenuCategory() = default;
    // Anything other than an object leaves every field empty.
    explicit QMMenuCategory(const nlohmann::json& dictionary);
    // A row made by the application (the "Resume Watching" row): the label and link type (empty for a
    // missing one), not expandable, without sub-rows; nothing else is set.
    QMMenuCategory(std::optional<std::string> displayLabel, std::optional<std::string> linkType);

    const std::string& displayLabel() const { return m_displayLabel; }
    // "Live" opens the live stream, "ResumeWatching" the resume list.
    const std::string& linkType() const { return m_linkType; }
    bool expandable() const { return m_expandable; }
    const std::optional<fnd::URL>& linkUrl() const { return m_linkUrl; }
    const std::string& deepLink() const { return m_deepLink; }
    bool expanded() const { return m_expanded; }
    void setExpanded(bool value) { m_expanded = value; }
    const std::vector<std::shared_ptr<QMMenuItem>>& menuItems() const { return m_menuItems; }

private:
    std::string m_displayLabel;
    std::string m_linkType;
    bool m_expandable = false;
    std::optional<fnd::URL> m_linkUrl;
    std::string m_deepLink;
    bool m_expanded = false;
    std::vector<std::shared_ptr<QMMenuItem>> m_menuItems;
};
