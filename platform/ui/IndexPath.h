// The place of a row (tables) or an item (collections): a section and a row within it. Index paths
// order by section, then row, as the lists lay them out.
#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <string>

namespace ui {

struct IndexPath {
    int section = 0;
    int row = 0;

    static IndexPath indexPathForRow(int row, int section) { return { section, row }; }
    static IndexPath indexPathForItem(int item, int section) { return { section, item }; }

    // Collections call the row an item.
    int item() const { return row; }

    auto operator<=>(const IndexPath&) const = default;
    bool operator==(const IndexPath&) const = default;

    // "[section, row]", for traces and test messages.
    std::string description() const { return "[" + std::to_string(section) + ", " + std::to_string(row) + "]"; }
};

} // namespace ui

template<>
struct std::hash<ui::IndexPath> {
    size_t operator()(const ui::IndexPath& p) const noexcept
    {
        return std::hash<long long>()((static_cast<long long>(p.section) << 32) ^ static_cast<unsigned>(p.row));
    }
};
