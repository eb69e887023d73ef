// The application menu of the app-settings reply: its rows, each possibly expandable into sub-rows.
#pragma once

#include "content/QMForward.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <vector>

class QMMenu {
public:
    QMMenu() = default;
    // Anything other than an object leaves an empty menu.
    explicit QMMenu(const nlohmann::json& dictionary);

    // An integer here (the feeds carry theirs as text).
    int64_t migration() const { return m_migration; }
    // "build_number"."ios_mobile"; 0 when either is missing or "build_number" is not an object.
    int64_t build_number() const { return m_build_number; }

    // Open to change: the content store inserts a synthetic first row.
    std::vector<std::shared_ptr<QMMenuCategory>>& menuCategories() { return m_menuCategories; }
    const std::vector<std::shared_ptr<QMMenuCategory>>& menuCategories() const { return m_menuCategories; }

private:
    int64_t m_migration = 0;
    int64_t m_build_number = 0;
    std::vector<std::shared_ptr<QMMenuCategory>> m_menuCategories;
};
